// The speech module's online chain "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|auto_record" in this
// program, with the engine home's voxgate library and configuration and the staged model VAD,
// stepped as the procedure steps an item while its audio arrives: every worked frame written
// once, the same frames and bounds whether the audio came in 100 ms chunks or in one piece, the
// bounds near the fixture's known span, and the recording-end notices (after the aligner marks
// the last phone, and on a silent recording). The recurrent acoustic scores on the same chain
// ("mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|online_seqnet_ac_ftr" over a block-RNN record of
// tools/netblob and the engine home's seqnet): one score row per MFCC frame, each the record's
// oracle over the chain's filter-bank frames, the same chunked or in one piece, bound by the
// decoding module's sub-module base with decode_type 2 in both buffer forms.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/decode/decinvoke/submod_data.h"
#include "engine/decode/submods/fa_submods.h"
#include "engine/framework/getters.h"
#include "engine/framework/srconf.h"
#include "tests/engine/speech/frontend/testutil/signals.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "tests/engine/speech/module/testutil/staged_vad.h"
#include "engine/speech/bindings/seqnet_lib.h"
#include "engine/speech/submodules/feature_frames.h"
#include "engine/decode/decinvoke/sub_module_base.h"
#include "tests/engine/decode/decinvoke/testutil/decinvoke_units.h"
#include "tests/engine/speech/submodules/testutil/record_res.h"
#include "tools/netblob/ubrnn_record.h"

namespace online_chain_test {

constexpr const char* k_chain = "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|auto_record";

struct notice {
  int a, b, c;
  int chunk;
};
std::vector<notice>& notices() {
  static std::vector<notice> n;
  return n;
}
int current_chunk = 0;
int on_step(int a, int b, int c, void*) {
  notices().push_back({a, b, c, current_chunk});
  return 0;
}

// Starts the module on an item whose audio arrives: its original and worked audio buffers.
std::array<audio_buffer*, 2> begin_item(speech_test::world& w, speechproc::speech_processing& m) {
  EXPECT_EQ(m.init(), 0);
  w.put_item_audio();
  std::array<audio_buffer*, 2> buffers{};
  get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node("NODE_ORI_WAV"), &buffers[0]);
  get_slot_data(static_cast<eva_data_mgr_i*>(&w.tree), w.node("NODE_WORKED_WAV"), &buffers[1]);
  EXPECT_EQ(m.ready(), 0);
  EXPECT_EQ(m.first_run(0), 0);
  return buffers;
}

// The frames of an item's published feature buffer.
std::vector<float> published_frames(eva_data_mgr_i* dm, DOMElement* item, const char* name) {
  feature_buffer<float>* b = nullptr;
  get_slot_data(dm, dm->find_by_path(name, item), &b);
  return speechproc::all_frames(b);
}

struct outcome {
  std::vector<float> mfcc, ftbk;
  std::vector<vad_ns::vad_endpoint::segment> bounds;
  std::vector<std::size_t> written_after_run;
};

// One item through the module: the audio in chunks of `chunk` samples (0: one piece), a run after
// each; mark_end_at: the chunk after which the aligner marks the last phone (-1: never).
outcome run_item(const std::vector<std::int16_t>& samples, std::size_t chunk, int silence_time = 3, int mark_end_at = -1) {
  outcome out;
  notices().clear();
  speech_test::world w;
  w.set_common("sub_module", "value", k_chain);
  w.set_common("auto_record", "silence_time", std::to_string(silence_time));
  auto m = w.make_module();
  m->set_callback(reinterpret_cast<void*>(&on_step));
  const std::array<audio_buffer*, 2> buffers = begin_item(w, *m);
  eva_data_mgr_i* dm = &w.tree;
  DOMElement* item = dm->current_item();
  feature_buffer<float>* worked = nullptr;
  get_slot_data(dm, dm->find_by_path("NODE_WORKED_MFCC", item), &worked);
  decinvoke::submod_data fa_data;
  fa_data.this_eva_data = dm;
  decinvoke::online_fa fa("on_1st_fa");
  fa.set_submod_data(&fa_data);
  const std::size_t step = chunk ? chunk : samples.size();
  current_chunk = 0;
  for (std::size_t at = 0; at < samples.size(); at += step, ++current_chunk) {
    const std::size_t n = std::min(step, samples.size() - at);
    for (audio_buffer* b : buffers) b->write(samples.data() + at, static_cast<std::uint32_t>(n * 2));
    EXPECT_EQ(m->run(0), 0);
    out.written_after_run.push_back(speechproc::all_frames(worked).size() / 39);
    if (current_chunk == mark_end_at) fa.mark_phone_event(5);
  }
  EXPECT_EQ(m->final_run(1), 0);
  auto frames = [&](const char* name) { return published_frames(dm, item, name); };
  out.mfcc = frames("NODE_WORKED_MFCC");
  out.ftbk = frames("NODE_WORKED_FTBK");
  EXPECT_EQ(speechproc::all_frames(worked), out.mfcc);  // the buffer watched is the published one
  vad_ns::vad_endpoint* bounds = nullptr;
  get_slot_data(dm, dm->find_by_path("NODE_WORKED_VAD_BOUND", item), &bounds);
  if (bounds) out.bounds = bounds->segments;
  EXPECT_EQ(m->clear(), 0);
  EXPECT_EQ(m->fini(), 0);
  return out;
}

std::pair<int, int> span_of(const std::string& file) {
  std::ifstream spans(speech_test::fixture_path("spans.txt"));
  std::string line;
  while (std::getline(spans, line)) {
    std::istringstream in(line);
    std::string name;
    int begin = 0, end = 0;
    if (in >> name >> begin >> end && name == file) return {begin, end};
  }
  return {-1, -1};
}

class OnlineChain : public ::testing::Test {
 protected:
  void SetUp() override {
    conf_.set_home(VEK_ENGINE_HOME);
    *pexa::get_srconf() = static_cast<cfg::srconf_i*>(&conf_);
  }
  void TearDown() override { *pexa::get_srconf() = nullptr; }
  speech_test::staged_vad vad_;
  pexapi_test::test_log log_;
  cfg::srconf conf_;
};

TEST_F(OnlineChain, ChunksAndOnePieceGiveTheSameFramesNearTheSpan) {
  for (const std::string file : {"en-us_hello_r150_padded.wav", "en-gb_weather_r210_padded.wav"}) {
    SCOPED_TRACE(file);
    const std::vector<std::int16_t> samples = speech_test::read_wav(speech_test::fixture_path(file));
    ASSERT_FALSE(samples.empty());
    const outcome chunked = run_item(samples, 1600);
    const outcome whole = run_item(samples, 0);
    const std::size_t frames = (samples.size() * 2 - 800) / 320 + 1;
    ASSERT_EQ(chunked.mfcc.size(), frames * 39) << log_.text();
    EXPECT_EQ(chunked.ftbk.size(), frames * 120);
    // The frames leave while the audio arrives, never taken back.
    ASSERT_GE(chunked.written_after_run.size(), 2u);
    for (std::size_t i = 1; i < chunked.written_after_run.size(); ++i)
      EXPECT_GE(chunked.written_after_run[i], chunked.written_after_run[i - 1]);
    EXPECT_GT(chunked.written_after_run[chunked.written_after_run.size() / 2], 0u);
    EXPECT_EQ(chunked.mfcc, whole.mfcc);
    EXPECT_EQ(chunked.ftbk, whole.ftbk);
    EXPECT_EQ(chunked.bounds, whole.bounds);
    const auto [begin, end] = span_of(file);
    ASSERT_FALSE(chunked.bounds.empty());
    // The bounds begin and end within 100 ms of the speech: the leading silence reaches the model
    // VAD normalised with the initial mean of this front end's speech, so it is not taken for
    // speech.
    EXPECT_NEAR(chunked.bounds.front().first, begin / 160, 10);
    EXPECT_NEAR(chunked.bounds.back().second, end / 160, 10);
  }
  EXPECT_EQ(log_.text().find("execute failed"), std::string::npos) << log_.text();
}

TEST_F(OnlineChain, TheHostIsToldWhenTheRecordingMayEnd) {
  {
    // Speech, then a second of silence: the aligner marks the last phone once the speech is over.
    const std::string file = "en-us_hello_r150_padded.wav";
    const std::vector<std::int16_t> samples = speech_test::read_wav(speech_test::fixture_path(file));
    const int after_speech = span_of(file).second / 1600 + 1;
    run_item(samples, 1600, 3, after_speech);
    ASSERT_FALSE(notices().empty()) << log_.text();
    for (const notice& n : notices()) {
      EXPECT_EQ(n.a, 6);
      EXPECT_EQ(n.b, 2);
      EXPECT_EQ(n.c, 1);
      EXPECT_GT(n.chunk, after_speech);
    }
  }
  {
    // Four seconds of quiet noise under silence_time 3: notices from the third second on.
    const std::vector<std::int16_t> quiet = speech_test::white_noise(4.0, 20.0, 7);
    run_item(quiet, 1600, 3);
    ASSERT_FALSE(notices().empty()) << log_.text();
    for (const notice& n : notices()) EXPECT_EQ(std::make_tuple(n.a, n.b, n.c), std::make_tuple(6, 2, 3));
    EXPECT_GE(notices().front().chunk, 29);
    EXPECT_LE(notices().front().chunk, 32);
  }
}

// ---- the recurrent acoustic scores on the online chain -----------------------------------------

constexpr int k_ftbk = 120;  // a worked filter-bank frame

netblob::ubrnn_shape rnn_shape() {
  netblob::ubrnn_shape s;
  s.fea_dim = k_ftbk;
  s.seed = 12;
  return s;
}

using speech_test::record_res;

struct scored {
  std::vector<float> mfcc, ftbk, scores;
  std::int32_t calc_size = -1;
  bool bound_fixed = false, bound_list = false;
};

// One item through the chain with the recurrent scores, then the decoding module's binding of
// them (decode_type 2; the list form when use_vec_buf).
scored run_scored_item(const std::vector<std::int16_t>& samples, std::size_t chunk, bool use_vec_buf) {
  scored out;
  speech_test::world w;
  w.set_common("sub_module", "value", "mfcc_on_evad_cmn|mfcc_on_2mvad_cmn|online_seqnet_ac_ftr");
  w.set_common("sub_module\\res", "rnn_res", "rnn_fix");
  w.set_common("online_seqnet_ac_ftr\\strategy", "rnn_delay", "0");
  w.set_common("online_seqnet_ac_ftr\\strategy", "do_softmax", "0");
  w.set_common("online_seqnet_ac_ftr\\strategy", "is_use_vec_buf", use_vec_buf ? "true" : "false");
  // One section that keeps the network's outputs as they are (no prior, scale 1).
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"section_max_id", "2"}, {"softmax_weight", "1.0"}, {"pri_scaling", "0"}, {"lift_like", "0"},
           {"ac_scaling", "1.0"}, {"fil_penalty", "0"}, {"sil_penalty", "0"}, {"sil_id_set", "99"}, {"sp_id", "-1"},
           {"fil_id", "-1"}, {"restrict_type", "0"}, {"max_score", "0"}, {"min_score", "0"}})
    w.set_common("online_seqnet_ac_ftr\\softmax", key, value);
  auto m = w.make_module();
  const std::array<audio_buffer*, 2> buffers = begin_item(w, *m);
  const std::size_t step = chunk ? chunk : samples.size();
  for (std::size_t at = 0; at < samples.size(); at += step) {
    const std::size_t n = std::min(step, samples.size() - at);
    for (audio_buffer* b : buffers) b->write(samples.data() + at, static_cast<std::uint32_t>(n * 2));
    EXPECT_EQ(m->run(0), 0);
  }
  EXPECT_EQ(m->final_run(1), 0);
  eva_data_mgr_i* dm = &w.tree;
  DOMElement* item = dm->current_item();
  auto frames = [&](const char* name) { return published_frames(dm, item, name); };
  out.mfcc = frames("NODE_WORKED_MFCC");
  out.ftbk = frames("NODE_WORKED_FTBK");
  if (!use_vec_buf) out.scores = frames("NODE_DNN_STATESCORE");
  std::int32_t* count = nullptr;
  if (get_slot_data(dm, dm->find_by_path("NODE_DNN_CALCU_SIZE", item), &count) == 0 && count) out.calc_size = *count;
  // The decoding module's sub-module base binds the scores as decode_type 2 asks.
  decinvoke_test::units units;
  decinvoke_test::put_item(&units.common, "sub_module\\strategy", "decode_type", "2");
  decinvoke_test::put_item(&units.common, "sub_module\\strategy", "is_use_vec_buf", use_vec_buf ? "true" : "false");
  EXPECT_EQ(units.load(), 0);
  decinvoke::submod_data d;
  d.params = &units.cfg;
  d.this_eva_data = dm;
  decinvoke::sub_module_base fa("on_1st_fa");
  fa.set_submod_data(&d);
  EXPECT_EQ(fa.ready(), 0);
  out.bound_fixed = d.dbn_score_buf_ != nullptr && d.calc_size && *d.calc_size == out.calc_size;
  out.bound_list = d.vec_score_buf != nullptr;
  fa.fini();
  EXPECT_EQ(m->clear(), 0);
  EXPECT_EQ(m->fini(), 0);
  return out;
}

TEST_F(OnlineChain, RecurrentScoresFollowTheNetworkOverTheChainsFrames) {
  netblob::ubrnn_record net{rnn_shape()};
  record_res res{&net};
  vad_.pack.resources["rnn_fix"] = &res;
  // The engine interface initialises the library once per process; here the test does.
  auto init = rnn_online_ns::seqnet_mngr::instance().lib().initialize_entry();
  ASSERT_TRUE(init);
  ASSERT_EQ(init(nullptr), 0);
  const std::vector<std::int16_t> samples = speech_test::read_wav(speech_test::fixture_path("en-us_hello_r150_padded.wav"));
  ASSERT_FALSE(samples.empty());
  const scored chunked = run_scored_item(samples, 1600, false);
  const scored whole = run_scored_item(samples, 0, false);
  const std::size_t n = chunked.mfcc.size() / 39;
  ASSERT_GT(n, 100u) << log_.text();
  ASSERT_EQ(chunked.ftbk.size(), n * k_ftbk);
  ASSERT_EQ(chunked.scores.size(), n * 3) << log_.text();
  EXPECT_EQ(chunked.calc_size, static_cast<std::int32_t>(n));
  // Each row is the network's output for its frame, the network fed the chain's filter-bank frames.
  std::vector<std::vector<float>> in(n);
  for (std::size_t i = 0; i < n; ++i) in[i].assign(chunked.ftbk.begin() + i * k_ftbk, chunked.ftbk.begin() + (i + 1) * k_ftbk);
  const auto want = netblob::ubrnn_reference(*net.record(), in);
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t k = 0; k < 3; ++k) ASSERT_NEAR(chunked.scores[i * 3 + k], want[i][k], 1e-4) << "frame " << i;
  EXPECT_EQ(chunked.scores, whole.scores);
  EXPECT_EQ(chunked.ftbk, whole.ftbk);
  EXPECT_TRUE(chunked.bound_fixed);
  // The list form: the decoding module binds the score list.
  const scored listed = run_scored_item(samples, 1600, true);
  EXPECT_TRUE(listed.bound_list) << log_.text();
  EXPECT_EQ(log_.text().find("execute failed"), std::string::npos) << log_.text();
  vad_.pack.resources.erase("rnn_fix");
}

}  // namespace online_chain_test
