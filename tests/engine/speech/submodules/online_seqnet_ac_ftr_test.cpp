// The recurrent acoustic-scores sub-module over scripted worked filter-bank frames and speech
// bounds, with a block-RNN record of tools/netblob behind an online resource of package "en" and
// the build's seqnet: the network's delay (padding and dropping), the voice-activity limit of
// run and the final run, skip mode's parities, the section lists, the list form's released
// arrays and the refused frame width. Rows are compared with the record's oracle.
#include "engine/speech/submodules/online_seqnet_ac_ftr.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/res/models/dbn_res.h"
#include "engine/speech/bindings/seqnet_lib.h"
#include "engine/speech/featbuf/feature_buffers.h"
#include "engine/speech/submodules/dnn_buffers.h"
#include "engine/speech/submodules/feature_frames.h"
#include "tests/engine/speech/submodules/testutil/mfcc_world.h"
#include "tests/engine/speech/submodules/testutil/record_res.h"
#include "tools/netblob/ubrnn_record.h"

namespace {

namespace fs = std::filesystem;
using segs = std::vector<vad_ns::vad_endpoint::segment>;
constexpr int k_width = 120;  // the filter bank's frame: 40 values in 3 streams

netblob::ubrnn_shape shape() {
  netblob::ubrnn_shape s;
  s.fea_dim = k_width;
  return s;
}

using speech_test::record_res;

struct rnn_world {
  speech_test::mfcc_world m{0};
  netblob::ubrnn_record net{shape()};
  record_res res{&net};
  ftbk_buffer* ftbk = nullptr;
  vad_ns::vad_endpoint* vad = nullptr;
  speechproc::online_seqnet_ac_ftr a;
  std::vector<std::vector<float>> in;

  rnn_world() {
    std::error_code ec;
    fs::create_directories(m.home() + "/bin", ec);
    for (const char* f : {"libseqnet.so", "libseqnet_avx2.so"})
      fs::create_symlink(std::string(VEK_ENGINE_HOME) + "/bin/" + f, m.home() + "/bin/" + f, ec);
    // The engine interface initialises the library once per process; here the test does.
    static const bool ready = [] {
      auto init = rnn_online_ns::seqnet_mngr::instance().lib().initialize_entry();
      return init && init(nullptr) == 0;
    }();
    EXPECT_TRUE(ready);
    m.add_resource("rnn_fix", &res);
    m.set("sub_module\\res", "rnn_res", "rnn_fix");
    mfcc_buffer* mfcc = nullptr;
    alloc_custom_type(&m.w.heap, &mfcc);
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_MFCC"), nullptr, static_cast<feature_buffer<float>*>(mfcc));
    alloc_custom_type(&m.w.heap, &ftbk);
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_FTBK"), nullptr, static_cast<feature_buffer<float>*>(ftbk));
    alloc_pooled(&m.w.heap, &vad);
    put_slot_data(&m.w.heap, m.w.make_node("NODE_WORKED_VAD_BOUND"), nullptr, vad);
    sections("2");
    strategy("rnn_delay", "0");
    strategy("do_softmax", "0");
  }
  // Sections that keep the network's outputs as they are (no prior, scale 1).
  void sections(const std::string& max_ids) {
    const int n = static_cast<int>(std::count(max_ids.begin(), max_ids.end(), '|')) + 1;
    auto list = [&](const char* v) {
      std::string s = v;
      for (int i = 1; i < n; ++i) s += std::string("|") + v;
      return s;
    };
    for (const auto& [key, value] : std::vector<std::pair<const char*, std::string>>{
             {"section_max_id", max_ids}, {"softmax_weight", list("1.0")}, {"pri_scaling", list("0")},
             {"lift_like", list("0")}, {"ac_scaling", list("1.0")}, {"fil_penalty", list("0")},
             {"sil_penalty", list("0")}, {"sil_id_set", list("99")}, {"sp_id", list("-1")}, {"fil_id", list("-1")},
             {"restrict_type", list("0")}, {"max_score", list("0")}, {"min_score", list("0")}})
      m.set("online_seqnet_ac_ftr\\softmax", key, value);
  }
  void strategy(const char* key, const char* value) { m.set("online_seqnet_ac_ftr\\strategy", key, value); }
  int start() {
    EXPECT_EQ(m.load_cfg(), 0);
    a.set_submod_data(&m.data);
    if (const int rc = a.init()) return rc;
    EXPECT_EQ(a.ready(), 0);
    return a.first_run(0);
  }
  void add_frames(int count, unsigned seed) {
    std::vector<float> values;
    for (int i = 0; i < count; ++i) {
      in.emplace_back(static_cast<std::size_t>(k_width));
      for (float& v : in.back()) {
        seed = seed * 1103515245u + 12345u;
        v = static_cast<float>((seed >> 9) % 2000) / 500.0f - 2.0f;
      }
      values.insert(values.end(), in.back().begin(), in.back().end());
    }
    speechproc::append_frames(ftbk, values);
  }
  // The oracle's rows for the input padded by delay copies of its last frame.
  std::vector<std::vector<double>> want(int delay) {
    auto padded = in;
    for (int k = 0; k < delay; ++k) padded.push_back(in.back());
    return netblob::ubrnn_reference(*net.record(), padded);
  }
  std::vector<std::vector<float>> rows() {
    std::vector<std::vector<float>> out;
    const std::vector<float> all = m.frames("NODE_DNN_STATESCORE");
    for (std::size_t i = 0; i + 3 <= all.size(); i += 3) out.emplace_back(all.begin() + i, all.begin() + i + 3);
    return out;
  }
  std::int32_t node_int(const char* node) {
    std::int32_t* v = nullptr;
    get_slot_data(static_cast<eva_data_mgr_i*>(&m.w.tree), m.w.node(node), &v);
    return v ? *v : -999;
  }
};

void expect_rows(const std::vector<std::vector<float>>& got, const std::vector<std::vector<double>>& want, int from) {
  ASSERT_EQ(got.size() + static_cast<std::size_t>(from), want.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    for (std::size_t k = 0; k < 3; ++k) ASSERT_NEAR(got[i][k], want[i + static_cast<std::size_t>(from)][k], 1e-4) << i;
}

TEST(OnlineSeqnetAcFtr, DelayPadsAndDropsAndRunWaitsForTheDetector) {
  for (int delay : {3, 0}) {
    SCOPED_TRACE(delay);
    rnn_world t;
    t.strategy("rnn_delay", std::to_string(delay).c_str());
    t.m.set("online_seqnet_ac_ftr", "save_rnn", "1");
    t.m.make_log_folder();
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.node_int("NODE_SKIP_FLAG"), 1);  // W = 4
    t.add_frames(70, 11);
    // Speech decided up to frame 20, nothing settled beyond: run feeds frames 0 .. 20 only.
    t.vad->last_speech_frame = 20;
    ASSERT_EQ(t.a.run(0), 0);
    EXPECT_EQ(t.a.frames_fed(), 21);
    ASSERT_EQ(t.a.final_run(0), 0);
    EXPECT_EQ(t.a.frames_fed(), 70 + delay);  // the last frame fed delay + 1 times
    EXPECT_EQ(t.node_int("NODE_DNN_CALCU_SIZE"), 70 + delay);
    expect_rows(t.rows(), t.want(delay), delay);  // row k from output k + delay
    EXPECT_TRUE(fs::exists(t.m.log_file(std::to_string(t.a.instance()) + "_rnn_result.mfc")));
    EXPECT_EQ(t.a.clear(), 0);
  }
}

TEST(OnlineSeqnetAcFtr, SkipModeKeepsOneParityByTheWindow) {
  for (int window : {4, 6}) {
    SCOPED_TRACE(window);
    rnn_world t;
    t.res.window = window;
    t.strategy("is_skip_frame", "1");
    ASSERT_EQ(t.start(), 0);
    EXPECT_EQ(t.node_int("NODE_SKIP_FLAG"), window == 4 ? 1 : 0);
    t.add_frames(31, 3);
    ASSERT_EQ(t.a.final_run(0), 0);
    const auto got = t.rows();
    const auto want = t.want(0);
    // W = 4: odd frames and the newest (30) at the final run; W = 6: even frames.
    std::vector<int> kept;
    for (int i = 0; i < 31; ++i)
      if (window == 4 ? i % 2 == 1 || i == 30 : i % 2 == 0) kept.push_back(i);
    ASSERT_EQ(got.size(), kept.size());
    for (std::size_t r = 0; r < kept.size(); ++r)
      EXPECT_NEAR(got[r][0], want[static_cast<std::size_t>(kept[r])][0], 1e-4) << kept[r];
  }
}

TEST(OnlineSeqnetAcFtr, SectionListsAndRefusals) {
  {
    rnn_world t;
    t.sections("0|2");
    ASSERT_EQ(t.start(), 0);
    ASSERT_EQ(t.a.sections().size(), 2u);
    EXPECT_EQ(t.a.sections()[1].section_max_id, 2);
  }
  {
    rnn_world t;
    t.m.set("online_seqnet_ac_ftr\\softmax", "section_max_id", "");
    EXPECT_EQ(t.start(), 23);
  }
  {
    rnn_world t;
    t.m.set("online_seqnet_ac_ftr\\softmax", "section_max_id", "|");
    EXPECT_EQ(t.start(), 23);  // two sections against lists of one element
  }
  {
    rnn_world t;
    t.res.fea_dim = 40;  // the scorer would read past every 120-wide frame... or short of it
    EXPECT_EQ(t.start(), 23);
  }
  {
    rnn_world t;
    t.m.set("sub_module\\res", "rnn_res", "absent");
    EXPECT_EQ(t.start(), 1294);
  }
}

TEST(OnlineSeqnetAcFtr, TheListFormFreesDroppedGapsAndConsumedFrames) {
  rnn_world t;
  t.strategy("is_use_vec_buf", "1");
  t.strategy("rnn_delay", "2");
  t.m.set("online_seqnet_ac_ftr", "save_rnn", "1");
  t.m.make_log_folder();
  ASSERT_EQ(t.start(), 0);
  t.vad->segments = {{10, 20}, {40, 50}};
  t.vad->settled_frame = 70;
  t.add_frames(80, 5);
  // The recogniser has consumed 12 frames.
  std::int32_t* consumed = speechproc::take_cell(&t.m.w.heap);
  ASSERT_NE(consumed, nullptr);
  *consumed = 12;
  put_slot_data(&t.m.w.heap, t.m.w.make_node("NODE_REC_CALCU_SIZE"), nullptr, consumed);
  ASSERT_EQ(t.a.final_run(0), 0);
  const auto& list = t.a.frame_outputs();
  ASSERT_EQ(list.size(), 82u);
  // Null: the network's delay (0, 1), the frames consumed (up to 11), the gaps but one frame
  // beside each segment (22 .. 38, 52 .. 69).
  for (int i : {0, 1, 2, 8, 11, 22, 38, 52, 69}) EXPECT_EQ(list[static_cast<std::size_t>(i)], nullptr) << i;
  for (int i : {12, 20, 21, 39, 51, 70, 81}) EXPECT_NE(list[static_cast<std::size_t>(i)], nullptr) << i;
  EXPECT_FALSE(fs::exists(t.m.log_file(std::to_string(t.a.instance()) + "_rnn_result.mfc")));
}

}  // namespace
