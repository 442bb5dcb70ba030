// The rate and noise module: the HMM set of resource 1 (loading, refusals, the frame scorer's
// log-sum), the sample buffers' windows, the model-A count of non-speech frames, the frames moved
// into the stores, and check 9's rule.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/quality/modules/tonal_rate_mod.h"
#include "tests/engine/quality/testutil/hmm_record.h"
#include "tests/engine/quality/testutil/statistics.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_hmm.h"
#include "engine/quality/tonal_instance.h"
#include "engine/res/acoustic/hmm_set.h"

namespace tonal_rate_mod_test {

TEST(TonalHmmSet, LoadsTwoModelsAndRefusesWhatDoesNotFit) {
  hmmimage::Desc thirteen = tonal_testutil::hmm_desc({{std::vector<float>(13, 0)}}, {{std::vector<float>(13, 1)}});
  thirteen.vec = 13;
  thirteen.packed = 16;
  hmmimage::Desc one = tonal_testutil::hmm_desc({{std::vector<float>(39, 0)}}, {{std::vector<float>(39, 1)}});
  one.hmms.pop_back();
  std::vector<uint8_t> past = tonal_testutil::hmm_record();
  past[4 + 2] = 0xFF, past[4 + 3] = 0xFF;  // the image offset past the payload
  const uint32_t empty = 4;
  const uint32_t short_payload[2] = {7, 0};
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
    int32_t rc;
    bool loaded;
  } cases[] = {
      {"two models on 39 values", tonal_testutil::hmm_record(), 0, true},
      {"an empty record holds no set", {reinterpret_cast<const uint8_t*>(&empty), reinterpret_cast<const uint8_t*>(&empty) + 4}, 0, false},
      {"three payload bytes", {reinterpret_cast<const uint8_t*>(short_payload), reinterpret_cast<const uint8_t*>(short_payload) + 7}, -1, false},
      {"vectors of 13 values", tonal_testutil::hmm_record(thirteen), -1, false},
      {"one model", tonal_testutil::hmm_record(one), -1, false},
      {"offset past the payload", past, -1, false},
  };
  for (const Case& c : cases) {
    sres::hmm_set_head* set = nullptr;
    testing::internal::CaptureStdout();
    EXPECT_EQ(tonal::hmm_set_load(c.record.data(), &set), c.rc) << c.name;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(set != nullptr, c.loaded) << c.name;
    if (set) {
      EXPECT_EQ(std::string(set->hmms[0]->name), "A");
      EXPECT_NE(tonal::hmm_first_state(set, 1), nullptr);
      EXPECT_EQ(tonal::hmm_first_state(set, 2), nullptr);
    }
    tonal::hmm_set_release(set);
  }
}

TEST(TonalHmmSet, FrameScoreIsTheLogSumOfTheMixtures) {
  // Two mixtures of weight 1/2 and unit variance: at their common mean the score is
  // ln(1/2) - gconst/2 log-added twice = -gconst/2; a frame far from one mixture keeps the other.
  const std::vector<float> zero(39, 0.0f), far(39, 3.0f);
  sres::hmm_set_head* set = nullptr;
  const std::vector<uint8_t> rec = tonal_testutil::hmm_record(
      tonal_testutil::hmm_desc({{zero, zero}}, {{zero, far}}));
  ASSERT_EQ(tonal::hmm_set_load(rec.data(), &set), 0);
  const float gconst = static_cast<float>(39 * std::log(2 * M_PI));
  float a = 0, b = 0;
  ASSERT_TRUE(tonal::hmm_frame_score(tonal::hmm_first_state(set, 0), zero.data(), &a));
  EXPECT_NEAR(a, -0.5f * gconst, 1e-3);
  ASSERT_TRUE(tonal::hmm_frame_score(tonal::hmm_first_state(set, 1), zero.data(), &b));
  EXPECT_NEAR(b, std::log(0.5f) - 0.5f * gconst, 1e-3);  // the far mixture is 175 nats below
  EXPECT_FALSE(tonal::hmm_frame_score(nullptr, zero.data(), &a));
  tonal::hmm_set_release(set);
  // The log-sum's steps.
  struct Step {
    float running, term, want;
  } steps[] = {{-1e10f, -20.0f, -20.0f}, {-3.0f, -3.0f, -3.0f + std::log(2.0f)}, {-1.0f, -12.0f, -1.0f},
               {-1.0f, -10.5f, -1.0f + std::log1p(std::exp(-9.5f))}, {-6e9f, -7e9f, -1e10f}};
  for (const Step& s : steps) EXPECT_NEAR(tonal::hmm_log_add(s.running, s.term), s.want, 1e-4) << s.running << " " << s.term;
}

// An engine with the small detector model and an HMM set, one instance running TonalRateMod alone.
struct RateChain {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
  std::vector<uint8_t> hmm = tonal_testutil::hmm_record(0.0f, 40.0f);
  void* resources[2] = {model.data(), hmm.data()};
  TonalEngine e = nullptr;
  TonalInstance i = nullptr;
  explicit RateChain(const char* more = "") : desc(tonal_testutil::chunk_desc(&user)) {
    const std::string text = std::string("tonal_modules = TonalRateMod") + more;
    EXPECT_EQ(tonal::initialize(&e, &desc, resources, 2, text.c_str()), 0);
    EXPECT_EQ(tonal::create_instance(e, &i), 0);
    EXPECT_EQ(tonal::start(i), 0);
  }
  ~RateChain() {
    EXPECT_EQ(tonal::destroy_instance(e, i), 0);
    EXPECT_EQ(tonal::uninitialize(e), 0);
    EXPECT_TRUE(user.chunks.empty());
  }
  tonal::module_block* module() { return i->chain.modules[0]; }
  tonal::rate_mod* state() { return tonal_testutil::module_at<tonal::rate_mod>(i, 0); }
  void add(bool speech, const std::vector<int16_t>& x) {
    ASSERT_EQ(tonal::audio_list_add(speech ? &i->signal.speech : &i->signal.nonspeech, i->owner, x.data(),
                                    static_cast<uint32_t>(x.size() * 2), 1),
              0);
  }
  tonal::statistics& stats() { return i->signal.stats; }
};

std::vector<int16_t> noise(int32_t n, int amplitude, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_int_distribution<int> d(-amplitude, amplitude);
  std::vector<int16_t> x(static_cast<size_t>(n));
  for (int16_t& v : x) v = static_cast<int16_t>(d(g));
  return x;
}

TEST(TonalRateMod, BuffersFeedWindowsEvery160Samples) {
  // Bytes held after a run and the windows fed: (held - 800) / 320 + 1 windows while more than 800
  // bytes are held.
  struct Case {
    std::vector<int32_t> pieces;  // samples
    uint32_t held;
    int32_t windows;
  } cases[] = {
      {{500}, 680, 1},         // 1000 bytes: one window, 680 kept
      {{400}, 800, 0},         // exactly 800 bytes wait
      {{400, 1}, 482, 1},      // a second piece tips it over
      {{2000}, 480, 11},
  };
  for (const Case& c : cases) {
    RateChain ch;
    for (int32_t n : c.pieces) ch.add(true, noise(n, 3000, 1));
    ASSERT_EQ(ch.module()->run(ch.module()), 0);
    EXPECT_EQ(ch.state()->speech.held, c.held) << c.pieces.size() << " " << c.pieces[0];
    EXPECT_EQ(ch.stats().model_frames, c.windows) << c.pieces[0];
  }
}

TEST(TonalRateMod, NonSpeechFramesNearModelAAreCountedAndStored) {
  // After the static means are subtracted every frame lies near model A (mean 0) and far from B
  // (mean 40): each scored non-speech frame counts; speech frames are never counted.
  RateChain ch;
  ch.add(false, noise(16000, 2000, 2));
  ch.add(true, noise(16000, 6000, 3));
  ASSERT_EQ(ch.module()->run(ch.module()), 0);
  ASSERT_EQ(ch.module()->final(ch.module()), 0);
  const tonal::statistics& st = ch.stats();
  EXPECT_EQ(st.model_frames, 2 * ((32000 - 800) / 320 + 1));
  EXPECT_EQ(ch.i->signal.nonspeech_frames.count, (32000 - 800) / 320 + 1);
  EXPECT_EQ(ch.i->signal.speech_frames.count, (32000 - 800) / 320 + 1);
  EXPECT_EQ(st.model_a_nonspeech_frames, ch.i->signal.nonspeech_frames.count);
  // The stored frames carry the mean-subtracted statics: over both stores they average 0.
  double sum = 0;
  for (const tonal::frame_store* f : {&ch.i->signal.speech_frames, &ch.i->signal.nonspeech_frames})
    for (int32_t k = 0; k < f->count; ++k) sum += f->frames[static_cast<size_t>(k) * 39 + 12];
  EXPECT_NEAR(sum / (2 * ch.i->signal.speech_frames.count), 0.0, 1e-2);
  // Check 9: speech present with no voiced frame fails through h = 0.
  const TonalResultItem& item = ch.i->results.items[9];
  EXPECT_TRUE(item.present);
  EXPECT_EQ(item.code, 1009);
  // A reset starts the lists and the front ends over.
  ASSERT_EQ(tonal::reset_instance(ch.i), 0);
  EXPECT_EQ(ch.state()->frames, 0);
  EXPECT_TRUE(ch.state()->speech.active);
}

TEST(TonalRateMod, NoiseCheckRules) {
  struct Case {
    const char* name;
    bool speech_piece;
    int16_t model_frames, model_a;
    float nonspeech_level;  // average
    float speech_level;
    int16_t speech_frames, voiced;
    int32_t offline;  // -1: the online voiced frames
    int32_t code, value;
  } cases[] = {
      {"no speech, 90 % model A, level 60", false, 100, 90, 60, 0, 0, 0, -1, 1009, 0},
      {"no speech, 89 % model A", false, 100, 89, 60, 0, 0, 0, -1, 1000, 0},
      {"no speech, level 57", false, 100, 95, 57, 0, 0, 0, -1, 1000, 0},
      {"speech, no voiced frame", true, 100, 0, 60, 70.7f, 100, 0, -1, 1009, 70},
      {"speech, 4 of 100 voiced", true, 100, 0, 60, 70.7f, 100, 4, -1, 1000, 70},
      {"speech, 3 of 100 voiced", true, 100, 0, 60, 70.7f, 100, 3, -1, 1009, 70},
      {"offline count replaces the online one", true, 100, 0, 60, 70.7f, 100, 50, 2, 1009, 70},
      {"speech below tonal_min_energy", true, 100, 0, 60, 9.0f, 100, 50, -1, 1009, 9},
  };
  for (const Case& c : cases) {
    RateChain ch;
    if (c.speech_piece) ch.add(true, noise(160, 100, 4));
    tonal::statistics& st = ch.stats();
    st.model_frames = c.model_frames;
    st.model_a_nonspeech_frames = c.model_a;
    st.nonspeech_frames = 10;
    st.nonspeech_level_sum = 10 * c.nonspeech_level;
    st.speech_frames = c.speech_frames;
    st.speech_level_sum = c.speech_frames * c.speech_level;
    st.voiced_frames = c.voiced;
    ASSERT_EQ(tonal::rate_decide_noise(ch.i->ctx, c.offline), 0) << c.name;
    const TonalResultItem& item = ch.i->results.items[9];
    EXPECT_EQ(item.code, c.code) << c.name;
    EXPECT_EQ(item.value, c.value) << c.name;
    EXPECT_EQ(item.extra, 0) << c.name;
  }
}

}  // namespace tonal_rate_mod_test
