// The shipped voice-activity model (data/common/AccousticModel_16k.bin, fitted by tools/tonalgmm)
// and the detector on its held-out recordings: the record holds together and carries the engine's
// front-end text, TonalInitialize takes it (and refuses a cut copy, keeping nothing); types 1 and
// 4 place the begin and the end of speech within 15 frames on the held-out set; the model check
// turns away a burst of noise that the thresholds alone take for speech.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/quality/testutil/heldout_set.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/vad/tonal_vad_engine.h"

namespace {

std::vector<uint8_t> shipped_model() {
  std::ifstream in(VEK_TONAL_MODEL, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t word(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The detector's settings measured here (begin margin 200 ms: the four-threshold decider confirms
// an onset 20 frames after it; end margin 0; minimum speech 100 ms; minimum silence 500 ms).
std::string measured_text(const char* type) {
  return std::string("vad_type = ") + type +
         ",vad_sample_rate = sample_rate_16k,vad_bos_margine = 200,vad_eos_margine = 0,vad_min_speech_len = 100,"
         "vad_min_silence_len = 500";
}

TEST(TonalVadModel, ShippedRecordHoldsTogetherAndInitialisesTheEngine) {
  auto model = shipped_model();
  ASSERT_GT(model.size(), 1136u) << VEK_TONAL_MODEL;
  EXPECT_EQ(word(model, 0), model.size());
  const std::string text(reinterpret_cast<const char*>(model.data()) + word(model, 4), word(model, 8));
  EXPECT_EQ(text, tonal::params_front_end_text);
  tonal_testutil::PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  // Only the voice-activity model: the other resources hold nothing (empty records).
  uint32_t empty = 4;
  void* resources[4] = {model.data(), &empty, &empty, nullptr};
  TonalEngine e = nullptr;
  ASSERT_EQ(tonal::initialize(&e, &d, resources, 4, nullptr), 0);
  const tonal::vad_model_data* m = e->models.vad->model;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->gmm.classes, 3);  // silence, noise, speech
  EXPECT_EQ(e->models.front_model, m->front);
  for (int g = 0; g < 24; ++g)
    for (int dim = 13; dim < 16; ++dim) {
      int16_t inv = 0;
      std::memcpy(&inv, m->gmm.gaussians + 96 * g + 48 + 2 * dim, 2);
      EXPECT_EQ(inv, 0) << g << "/" << dim;  // dimensions 14 to 16 carry no weight
    }
  EXPECT_EQ(tonal::uninitialize(e), 0);
  EXPECT_TRUE(user.chunks.empty());

  // A null resource 0, and a cut file whose length word says what was read: 3, nothing kept.
  void* none[1] = {nullptr};
  EXPECT_EQ(tonal::initialize(&e, &d, none, 1, nullptr), 3);
  std::vector<uint8_t> cut(model.begin(), model.begin() + static_cast<long>(model.size() / 2));
  const uint32_t read = static_cast<uint32_t>(cut.size());
  std::memcpy(cut.data(), &read, 4);
  void* truncated[1] = {cut.data()};
  EXPECT_EQ(tonal::initialize(&e, &d, truncated, 1, nullptr), 3);
  EXPECT_TRUE(user.chunks.empty());
  EXPECT_EQ(user.locks, user.unlocks);
}

// Types 1 and 4 on the held-out set (each utterance over dithered silence and in 20 dB noise):
// begin and end within 15 frames of the known bounds on at least 90 % of the recordings (the
// level reached, 61 of 64 for both, is pinned), and the speech store within 10 % of the span.
TEST(TonalVadModel, HeldOutSpeechBoundsWithinFifteenFrames) {
  const auto set = tonal_testutil::read_heldout();
  ASSERT_EQ(set.size(), 64u);
  auto model = shipped_model();
  for (const char* type : {"four_threshold", "four_threshold_model"}) {
    tonal_testutil::PoolUser user;
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    tonal::vad_engine* e = nullptr;
    ASSERT_EQ(tonal::vad_engine_create(nullptr, &d, model.data(), measured_text(type).c_str(), &e), 0);
    int both = 0, bytes = 0;
    for (const auto& h : set) {
      const auto r = tonal_testutil::detect(e, h.samples);
      ASSERT_EQ(r.code, 0) << h.name;
      both += std::abs(r.first - h.first) <= 15 && std::abs(r.last - h.last) <= 15;
      const double span = (h.last - h.first + 1) * 320.0;
      bytes += std::abs(static_cast<double>(r.speech_bytes) - span) <= 0.1 * span;
    }
    std::printf("%s: begin and end within 15 frames on %d of %zu, speech bytes within 10 %% on %d\n", type, both,
                set.size(), bytes);
    EXPECT_GE(both, 61) << type;
    EXPECT_GE(bytes, 58) << type;
    EXPECT_EQ(tonal::vad_engine_destroy(e), 0);
  }
}

// A second of white noise over dithered silence: the thresholds take it for speech, the model
// check does not.
TEST(TonalVadModel, ModelCheckTurnsAwayANoiseBurst) {
  std::mt19937 rng(9);
  std::normal_distribution<double> noise(0, 2000);
  std::uniform_int_distribution<int> dither(-1, 1);
  std::vector<int16_t> x(16000 * 3);
  for (size_t i = 0; i < x.size(); ++i)
    x[i] = static_cast<int16_t>(dither(rng) + (i >= 16000 && i < 32000 ? std::lround(noise(rng)) : 0));
  auto model = shipped_model();
  int speech[2] = {};
  int k = 0;
  for (const char* type : {"four_threshold", "four_threshold_model"}) {
    tonal_testutil::PoolUser user;
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    tonal::vad_engine* e = nullptr;
    ASSERT_EQ(tonal::vad_engine_create(nullptr, &d, model.data(), measured_text(type).c_str(), &e), 0);
    const auto r = tonal_testutil::detect(e, x);
    speech[k++] = static_cast<int>(r.speech_bytes / 320);
    EXPECT_EQ(tonal::vad_engine_destroy(e), 0);
  }
  EXPECT_GE(speech[0], 80);
  EXPECT_LE(speech[1], 10);
}

}  // namespace
