// The voice-activity library's ten operations: states and codes of the exports, frame labels and
// the end of input, the stores, time-outs, pools against descriptors, and the configuration inputs
// (texts, keys, ranges, what a text may hold).
#include "engine/quality/voxgate/voxgate_ops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace voxgate_test {

constexpr double kPi = 3.14159265358979323846;

// Quiet noise, then a 500 Hz tone of `speech` frames, then quiet noise (16 kHz).
std::vector<int16_t> vx_signal(int lead, int speech, int tail, unsigned seed = 4) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> n(0, 20);
  std::vector<int16_t> x(static_cast<size_t>(lead + speech + tail) * 160 + 240);
  for (size_t i = 0; i < x.size(); ++i) {
    const bool on = i >= static_cast<size_t>(lead) * 160 && i < static_cast<size_t>(lead + speech) * 160;
    x[i] = static_cast<int16_t>(std::lround((on ? 3000 * std::sin(2 * kPi * 500 * static_cast<double>(i) / 16000) : 0) + n(rng)));
  }
  return x;
}

struct Vox {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  scVoxEngine e = nullptr;
  scVoxInstance i = nullptr;
  explicit Vox(const char* text, const char* instance_text = nullptr, const scVoxResource* res = nullptr)
      : desc(tonal_testutil::chunk_desc(&user)) {
    EXPECT_EQ(voxgate::initialize(&e, &desc, res, text), 0);
    EXPECT_EQ(voxgate::create_instance(e, &i, instance_text), 0);
  }
  ~Vox() {
    if (i) EXPECT_EQ(voxgate::destroy_instance(e, i), 0);
    EXPECT_EQ(voxgate::uninitialize(e), 0);
    EXPECT_TRUE(user.chunks.empty());
  }
  tonal::vad_session* s() const { return reinterpret_cast<tonal::vad_session*>(i); }
  int32_t write(const std::vector<int16_t>& x, int32_t status, scVoxWriteResult* r = nullptr) {
    scVoxAudioChunk block{const_cast<int16_t*>(x.data()), static_cast<uint32_t>(x.size() * 2), 0, status};
    scVoxWriteResult local{};
    return voxgate::write_data(i, &block, r ? r : &local);
  }
};

const char* const k16k = "vad_type = four_threshold,vad_sample_rate = sample_rate_16k,vad_bos_margine = 200";

TEST(Voxgate, StatesAndCodesOfTheExports) {
  Vox v(k16k);
  int16_t label = -1;
  EXPECT_EQ(voxgate::get_frame_state(v.i, 0, &label), 10);  // created
  EXPECT_EQ(voxgate::stop(v.i), 10);
  ASSERT_EQ(voxgate::start(v.i), 0);
  EXPECT_EQ(voxgate::start(v.i), 10);  // a second start without stop
  EXPECT_EQ(voxgate::set_param(v.i, "vad_bos_margine", "0"), 10);  // started
  const auto x = vx_signal(80, 100, 100);
  const std::vector<int16_t> head(x.begin(), x.begin() + 150 * 160);
  ASSERT_EQ(v.write(head, 0), 0);
  EXPECT_EQ(voxgate::start(v.i), 10);
  EXPECT_EQ(voxgate::set_param(v.i, "vad_bos_margine", "0"), 10);  // running
  // The frame at `labelled` while the input is open: 3; a frame before it: its label.
  const int32_t labelled = v.s()->labelled;
  ASSERT_GT(labelled, 0);
  EXPECT_EQ(voxgate::get_frame_state(v.i, labelled, &label), 3);
  EXPECT_EQ(voxgate::get_frame_state(v.i, -1, &label), 3);
  EXPECT_EQ(voxgate::get_frame_state(v.i, 0, &label), 0);
  EXPECT_EQ(label, 0);
  // The last block: every frame labelled, and 101 at the frame count.
  const std::vector<int16_t> rest(x.begin() + 150 * 160, x.end());
  ASSERT_EQ(v.write(rest, 2), 0);
  EXPECT_EQ(v.s()->labelled, v.s()->frame_count);
  EXPECT_EQ(voxgate::get_frame_state(v.i, v.s()->frame_count, &label), SCVOX_END);
  EXPECT_EQ(voxgate::get_frame_state(v.i, 120, &label), 0);
  EXPECT_EQ(label, 1);
  // Reads: null destination, limit 0, another kind; the copy and the empty flag.
  std::vector<uint8_t> buf(1 << 20);
  scVoxReadBuffer rb{buf.data(), 0, 0, 0};
  EXPECT_EQ(voxgate::read_data(v.i, &rb, 0, 1), 3);
  EXPECT_EQ(voxgate::read_data(v.i, &rb, 10, 2), 3);
  EXPECT_EQ(voxgate::read_data(v.i, &rb, 10, 0x10001), 0);  // the kind is read as 16 bits: 1
  EXPECT_EQ(rb.copied, 10u);
  EXPECT_EQ(rb.status, 0);
  EXPECT_EQ(voxgate::read_data(v.i, &rb, static_cast<uint32_t>(buf.size()), 1), 0);
  EXPECT_EQ(rb.status, 2);
  scVoxReadBuffer none{nullptr, 0, 0, 0};
  EXPECT_EQ(voxgate::read_data(v.i, &none, 10, 1), 3);
  // Stopped: a key takes effect at once and the state stays 4.
  ASSERT_EQ(voxgate::stop(v.i), 0);
  EXPECT_EQ(voxgate::read_data(v.i, &rb, 10, 1), 10);
  ASSERT_EQ(voxgate::set_param(v.i, "vad_sample_rate", "sample_rate_8k"), 0);
  EXPECT_EQ(v.s()->state, 4);
  EXPECT_EQ(v.s()->input.capacity, 400);
  ASSERT_EQ(voxgate::start(v.i), 0);
  // A block of 0 bytes with status 2 only runs the final labelling.
  ASSERT_EQ(v.write(std::vector<int16_t>(4000, 0), 1), 0);
  const int32_t frames = v.s()->frame_count;
  ASSERT_EQ(v.write(std::vector<int16_t>(), 2), 0);
  EXPECT_EQ(v.s()->frame_count, frames);
  EXPECT_EQ(voxgate::get_frame_state(v.i, frames, &label), SCVOX_END);
}

TEST(Voxgate, HandlesTagsAndPools) {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
  scVoxEngine e = nullptr, other = nullptr;
  EXPECT_EQ(voxgate::initialize(nullptr, &desc, nullptr, nullptr), 3);
  EXPECT_EQ(voxgate::initialize(&e, nullptr, nullptr, nullptr), 3);
  EXPECT_EQ(voxgate::initialize(&e, &desc, nullptr, "vad_gmm_win_size = 50"), 3);
  EXPECT_EQ(e, nullptr);
  ASSERT_EQ(voxgate::initialize(&e, &desc, nullptr, nullptr), 0);  // a private pool from the descriptor
  // An engine on a pool the caller made (told from a descriptor by its marker).
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &desc, 0), 0);
  ASSERT_EQ(voxgate::initialize(&other, p, nullptr, nullptr), 0);
  scVoxInstance mine = nullptr, theirs = nullptr;
  ASSERT_EQ(voxgate::create_instance(e, &mine, nullptr), 0);
  ASSERT_EQ(voxgate::create_instance(other, &theirs, nullptr), 0);
  EXPECT_EQ(voxgate::create_instance(e, &mine, "vad_type = model,vad_sensitivity = 11"), 3);  // refused: nothing made
  EXPECT_EQ(mine, nullptr);
  ASSERT_EQ(voxgate::create_instance(e, &mine, nullptr), 0);
  EXPECT_EQ(voxgate::destroy_instance(e, theirs), 3);  // of another engine's pool
  EXPECT_EQ(voxgate::destroy_instance(nullptr, mine), 3);
  // Engines and instances carry the same tag: one is not taken for the other.
  EXPECT_EQ(voxgate::start(reinterpret_cast<scVoxInstance>(e)), 3);
  EXPECT_EQ(voxgate::uninitialize(reinterpret_cast<scVoxEngine>(mine)), 3);
  EXPECT_EQ(voxgate::uninitialize(reinterpret_cast<scVoxEngine>(&desc)), 3);
  int32_t bad_tag[8] = {};
  EXPECT_EQ(voxgate::start(reinterpret_cast<scVoxInstance>(bad_tag)), 3);
  EXPECT_EQ(voxgate::destroy_instance(other, theirs), 0);
  EXPECT_EQ(voxgate::destroy_instance(e, mine), 0);
  EXPECT_EQ(voxgate::uninitialize(other), 0);
  EXPECT_EQ(voxgate::uninitialize(e), 0);
  tonal::pool_destroy(p);
  EXPECT_TRUE(user.chunks.empty());
}

// Decider types, time-outs and stores.
TEST(Voxgate, TypesTimeOutsAndStores) {
  {
    Vox v(k16k, "vad_type = model");
    EXPECT_EQ(voxgate::start(v.i), 3);  // no decider for "model"
  }
  {
    // Types 3 and 4 without a resource: the first speech frame fails the write.
    Vox v(k16k, "vad_type = four_threshold_model");
    ASSERT_EQ(voxgate::start(v.i), 0);
    EXPECT_EQ(v.write(vx_signal(80, 100, 50), 2), 3);
  }
  {
    // A response time-out ends the utterance: 13 until the instance starts again.
    Vox v(k16k, "vad_response_time_out = 600");
    ASSERT_EQ(voxgate::start(v.i), 0);
    scVoxWriteResult r{};
    ASSERT_EQ(v.write(vx_signal(150, 0, 0), 0, &r), 0);
    EXPECT_EQ(r.result, 2);
    EXPECT_EQ(v.write(vx_signal(10, 0, 0), 1), SCVOX_E_ENDED);
    ASSERT_EQ(voxgate::stop(v.i), 0);
    ASSERT_EQ(voxgate::start(v.i), 0);
    EXPECT_EQ(v.write(vx_signal(10, 0, 0), 0), 0);
  }
  {
    // No speech store: reading it gives 10, and its frames' audio stays in the history, so a long
    // recording ends in 4.
    Vox v(k16k, "vad_speech_memory_size = 0");
    ASSERT_EQ(voxgate::start(v.i), 0);
    ASSERT_EQ(v.write(vx_signal(80, 200, 80), 0), 0);
    std::vector<uint8_t> buf(4096);
    scVoxReadBuffer rb{buf.data(), 0, 0, 0};
    EXPECT_EQ(voxgate::read_data(v.i, &rb, static_cast<uint32_t>(buf.size()), 1), 10);
    int32_t rc = 0;
    for (int k = 0; k < 20 && rc == 0; ++k) rc = v.write(vx_signal(0, 300, 0, 5 + static_cast<unsigned>(k)), 1);
    EXPECT_EQ(rc, 4);
  }
}

// The configuration inputs (one table): milliseconds to frames, ranges, names, blanks, unknown
// keys, and texts the scratch slots cannot hold.
TEST(Voxgate, ConfigurationTextsAndKeys) {
  struct Case {
    const char* text;
    int32_t code;
    int field;  // 0 min silence, 1 gmm window, 2 time-out, 3 sensitivity, 4 type, 5 rate, 6 window, 7 shift
    int want;
  } cases[] = {
      {"vad_min_silence_len = 750", 0, 0, 75},
      {"vad_min_silence_len = 7", 0, 0, 7},
      {"vad_gmm_win_size = 500", 0, 1, 50},
      {"vad_gmm_win_size = 25", 3, 1, 50},
      {"vad_gmm_win_size = 50", 3, 1, 50},
      {"vad_response_time_out = -1", 0, 2, -1},
      {"vad_response_time_out = -20", 3, 2, -1},
      {"vad_sensitivity = 11", 3, 3, 0},
      {"vad_sensitivity = 10", 0, 3, 10},
      {"  vad_type =  four_threshold , vad_sample_rate = sample_rate_16k ,", 0, 4, 1},
      {" vad_type = four_threshold,vad_sample_rate =  sample_rate_16k", 0, 5, 16000},
      {"vad_sample_rate = sample_rate_16k", 0, 6, 800},
      {"vad_sample_rate = sample_rate_16k", 0, 7, 320},
      {"vad_sample_rate = 16000", 3, 5, 8000},
      {"vad_min_silence_len = 750,vad_not_a_key = 3", 0, 0, 75},
      {"", 3, 0, 75},
      {"vad_min_silence_len", 3, 0, 75},
      {"vad_min_silence_len = 750,vad_sensitivity = 1x", 3, 0, 75},
  };
  for (const auto& c : cases) {
    tonal_testutil::PoolUser user;
    TonalPoolDesc desc = tonal_testutil::chunk_desc(&user);
    scVoxEngine e = nullptr;
    scVoxInstance i = nullptr;
    ASSERT_EQ(voxgate::initialize(&e, &desc, nullptr, nullptr), 0);
    EXPECT_EQ(voxgate::create_instance(e, &i, c.text), c.code) << c.text;
    if (i == nullptr) ASSERT_EQ(voxgate::create_instance(e, &i, nullptr), 0);
    // The same text into the engine's record gives the same code.
    scVoxEngine e2 = nullptr;
    EXPECT_EQ(voxgate::initialize(&e2, &desc, nullptr, c.text), c.code) << c.text;
    if (e2) voxgate::uninitialize(e2);
    const tonal::vad_params& p = reinterpret_cast<tonal::vad_session*>(i)->prm;
    if (c.code == 0) {
      const int got[] = {p.min_silence, p.gmm_window, p.response_timeout, p.sensitivity, p.type, p.sample_rate,
                         p.window_bytes, p.shift_bytes};
      EXPECT_EQ(got[c.field], c.want) << c.text;
    }
    EXPECT_EQ(voxgate::destroy_instance(e, i), 0);
    EXPECT_EQ(voxgate::uninitialize(e), 0);
  }
  // A key outside the table is ignored by set as well; a refused value keeps the field.
  Vox v(nullptr);
  EXPECT_EQ(voxgate::set_param(v.i, "vad_not_a_key", "x"), 0);
  EXPECT_EQ(voxgate::set_param(v.i, "vad_bos_margine", "2010"), 3);
  EXPECT_EQ(v.s()->prm.bos_margin, 20);
  // More than 30 pairs, a key of 32 bytes or more, a value of 300 bytes or more: refused.
  std::string many;
  for (int k = 0; k < 31; ++k) many += "vad_sensitivity = 1,";
  const std::string long_key = std::string(32, 'k') + " = 1";
  const std::string long_value = "vad_type = " + std::string(300, 'x');
  for (const std::string& t : std::vector<std::string>{many, long_key, long_value}) {
    scVoxInstance i = nullptr;
    EXPECT_EQ(voxgate::create_instance(v.e, &i, t.c_str()), 3) << t.substr(0, 40);
    EXPECT_EQ(i, nullptr);
  }
  std::string thirty;
  for (int k = 0; k < 30; ++k) thirty += "vad_sensitivity = 2,";
  scVoxInstance i = nullptr;
  EXPECT_EQ(voxgate::create_instance(v.e, &i, thirty.c_str()), 0);
  EXPECT_EQ(voxgate::destroy_instance(v.e, i), 0);
}

// A model resource record: the model check's front end and mixture (the library's own small model).
TEST(Voxgate, ResourceRecordsBuildTheModelCheck) {
  const auto record = tonal_testutil::small_vad_resource();
  Vox v(k16k, "vad_type = four_threshold_model", reinterpret_cast<const scVoxResource*>(record.data()));
  ASSERT_NE(v.s()->front, nullptr);
  ASSERT_EQ(voxgate::start(v.i), 0);
  EXPECT_EQ(v.write(vx_signal(80, 100, 80), 2), 0);
  auto cut = record;
  cut.resize(cut.size() - 8);
  const uint32_t length = static_cast<uint32_t>(cut.size());
  std::memcpy(cut.data(), &length, 4);
  scVoxEngine e = nullptr;
  EXPECT_EQ(voxgate::initialize(&e, &v.desc, reinterpret_cast<const scVoxResource*>(cut.data()), nullptr), 3);
  EXPECT_EQ(e, nullptr);
}

}  // namespace voxgate_test
