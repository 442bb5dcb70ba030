// The decision module: each check's rule from the statistics record (one table per check), the
// decision order and its stops, the signal-to-noise arithmetic with its level ratio, and the SVM
// candidate of check 8.
#include <gtest/gtest.h>

#include <libsvm/svm.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/quality/modules/tonal_exp_dtct_mod.h"
#include "tests/engine/quality/testutil/image_record.h"
#include "tests/engine/quality/testutil/svm_image.h"
#include "tests/engine/quality/testutil/test_pool_desc.h"
#include "tests/engine/quality/testutil/vad_resource.h"
#include "engine/quality/tonal_instance.h"

namespace tonal_exp_dtct_mod_test {

// A regression model that predicts `value` for every input: one support vector of no features
// under a linear kernel (its kernel value is 0), so the prediction is -rho.
std::vector<uint8_t> constant_svm(double value) {
  svm_node sv[1] = {{-1, 0.0}};
  svm_node* svs[1] = {sv};
  double coef[1] = {1.0};
  double* coefs[1] = {coef};
  // libsvm subtracts rho from the weighted kernel sum, so for 1234.7 the result is 1.0 * 0 -
  // (-1234.7) = 1234.7.
  double rho[1] = {-value};
  svm_model m{};
  m.param.svm_type = EPSILON_SVR;
  m.param.kernel_type = LINEAR;
  m.nr_class = 2;
  m.l = 1;
  m.SV = svs;
  m.sv_coef = coefs;
  m.rho = rho;
  // The ten ranges run from 0 to 1. Their values do not affect the prediction, as the support
  // vector has no feature for a scaled input to meet.
  return tonal_testutil::image_record(
      tonal_testutil::svm_image_bytes(m, std::vector<double>(10, 1.0), std::vector<double>(10, 0.0)));
}

// An engine and one running instance with the decision module alone; the statistics are set by
// each case and the final step run directly.
struct DecideChain {
  tonal_testutil::PoolUser user;
  TonalPoolDesc desc;
  // Declaration order matters here: `resources` takes the data pointers of `model` and `svm` in
  // its initializer, so both must be built before it. They also have to stay unresized, and the
  // object uncopied, while the engine uses the pointers.
  std::vector<uint8_t> model = tonal_testutil::small_vad_resource();
  std::vector<uint8_t> svm = constant_svm(1234.7);
  uint32_t empty = 4;
  void* resources[3] = {model.data(), &empty, svm.data()};
  TonalEngine e = nullptr;
  TonalInstance i = nullptr;
  explicit DecideChain(const std::string& more = "") : desc(tonal_testutil::chunk_desc(&user)) {
    // The extra settings follow the module list after a comma, and an empty argument adds no
    // trailing comma. Naming only this module makes it entry 0 of the chain, which `decide` relies
    // on.
    const std::string text = "tonal_modules = TonalExpDtctMod" + (more.empty() ? "" : "," + more);
    EXPECT_EQ(tonal::initialize(&e, &desc, resources, 3, text.c_str()), 0);
    EXPECT_EQ(tonal::create_instance(e, &i), 0);
    EXPECT_EQ(tonal::start(i), 0);
    // A quiet, plain recording: 300 frames at level 40 with speech pieces, every check passing.
    std::vector<int16_t> x(160, 100);
    // 160 samples are 320 bytes. This one piece makes the speech list non-empty, and the cases for
    // check 3 clear it to stand for a recording without speech.
    EXPECT_EQ(tonal::audio_list_add(&i->signal.speech, i->owner, x.data(), 320, 1), 0);
    st().frame_count = 0;
    // The first and last 100 frames are at 40 and the middle 100 at 70. The count is set to 0 just
    // before because `level` appends.
    for (int k = 0; k < 300; ++k) level(k < 100 || k >= 200 ? 40.0f : 70.0f);
    st().level_frames = 300;
    // The sum agrees with the frame levels: 200 * 40 + 100 * 70 = 15000 = 300 * 50. Check 3
    // therefore reports a mean level of 50.
    st().level_sum = 300 * 50;
    st().speech_samples = 16000;
    // Sums are written as count times mean so that the mean can be read off. Check 5 reports this
    // 2000 as its extra and the 70 of `speech_db_sum` as its value.
    st().speech_abs_sum = 16000 * 2000;
    st().speech_frames = 100;
    st().speech_db_sum = 100 * 70;
    st().speech_level_sum = 100 * 75.0f;
    st().nonspeech_frames = 200;
    st().nonspeech_level_sum = 200 * 58.0f;
    st().loud_frames = 50;
  }
  // The instance goes before the engine that made it. The chunk list must be empty after both, so
  // every case also tests that all pool memory was given back.
  ~DecideChain() {
    EXPECT_EQ(tonal::destroy_instance(e, i), 0);
    EXPECT_EQ(tonal::uninitialize(e), 0);
    EXPECT_TRUE(user.chunks.empty());
  }
  tonal::statistics& st() { return i->signal.stats; }
  tonal::params& prm() { return i->prm; }
  void level(float v) {
    tonal::statistics& s = st();
    // Levels beyond the capacity are dropped, so a loop that asks for too many frames cannot write
    // past the array.
    if (s.frame_count >= s.frame_capacity) return;
    s.frame_levels[s.frame_count++] = v;
  }
  // Calls the module's final step directly, without feeding audio, so the outcome depends on the
  // statistics and settings a case has written. The module's return code is passed on.
  int32_t decide() {
    tonal::module_block* b = i->chain.modules[0];
    return b->final(b);
  }
  const TonalResultItem& item(int k) const { return i->results.items[k]; }
  // Items are indexed by check number from 1 to 10, so the list comes out in ascending order. Any
  // nonzero `present` counts, including the -1 used for check 9 below.
  std::vector<int> present() const {
    std::vector<int> out;
    for (int k = 1; k <= 10; ++k)
      if (i->results.items[k].present) out.push_back(k);
    return out;
  }
};

// Rows read as check, code, value, extra. In these tables 1000 is a pass and a failing check
// reports 1000 plus its own number, so {4, 1004, 5, 625} is a failure of check 4.
struct Want {
  int index;
  int32_t code, value, extra;
};

void expect_item(const DecideChain& ch, const Want& w, const std::string& name) {
  const TonalResultItem& it = ch.item(w.index);
  EXPECT_TRUE(it.present) << name;
  EXPECT_EQ(it.code, w.code) << name;
  EXPECT_EQ(it.value, w.value) << name;
  EXPECT_EQ(it.extra, w.extra) << name;
}

// The other tests change a few fields of this recording, so if this one fails, look at the shared
// setup before their tables. Item 9 is absent because the rate module that fills it is not in the
// chain.
TEST(TonalExpDtctMod, TheBaselineRecordingPassesEveryCheck) {
  DecideChain ch;
  ASSERT_EQ(ch.decide(), 0);
  EXPECT_EQ(ch.present(), (std::vector<int>{3, 4, 5, 6, 7, 8, 10}));  // time_len 0 skips 1 and 2
  for (int k : ch.present()) EXPECT_EQ(ch.item(k).code, 1000) << k;
}

// The measured rate is half the byte count per `time_len` milliseconds: 34000 bytes in 1000 ms are
// 17000 samples a second. A recording 6 % short is a length failure under check 2 and the later
// checks still run, while a failure of check 1 ends the decision.
TEST(TonalExpDtctMod, RateAndLengthComeFirst) {
  struct Case {
    const char* name;
    int32_t head_rate, sample_rate, time_len;
    uint32_t audio_bytes;
    std::vector<int> present;
    Want want;
  } cases[] = {
      {"wav head 8000 Hz", 8000, 16000, 0, 0, {1}, {1, 1001, 8000, 0}},
      {"8000 samples a second at 16 kHz", 0, 16000, 1000, 16000, {1}, {1, 1001, 8000, 0}},
      {"17000 samples a second", 0, 16000, 1000, 34000, {1}, {1, 1001, 17000, 0}},
      {"within 1 %", 0, 16000, 1000, 32100, {2, 3, 4, 5, 6, 7, 8, 10}, {2, 1000, 0, 0}},
      {"6 % short", 0, 16000, 1000, 30000, {2, 3, 4, 5, 6, 7, 8, 10}, {2, 1002, 6, 0}},
      {"8 kHz declared, 5 % fast", 0, 8000, 1000, 16800, {1}, {1, 1001, 8400, 0}},
      {"8 kHz declared, 12 % short", 0, 8000, 1000, 14080, {2, 3, 4, 5, 6, 7, 8, 10}, {2, 1002, 12, 0}},
  };
  for (const Case& c : cases) {
    DecideChain ch("tonal_sample_rate = " + std::to_string(c.sample_rate));
    // The -1 imitates a result left by the rate module before the decision. It shows whether the
    // final step keeps or clears an item that it did not write itself.
    ch.i->results.items[9].present = -1;  // the rate module's item
    // A head rate of 0 leaves only the measured rate to judge. The first case does the reverse:
    // its `time_len` is 0, so the head's 8000 alone contradicts the 16000 setting.
    ch.i->signal.window.head_rate = c.head_rate;
    ch.prm().time_len = c.time_len;
    ch.st().audio_bytes = c.audio_bytes;
    ASSERT_EQ(ch.decide(), 0) << c.name;
    std::vector<int> want = c.present;
    // Item 9 belongs just before item 10 in the ascending list. A list with check 1 alone is left
    // as it is, so after that stop item 9 must have been cleared.
    if (want.size() > 1) want.insert(want.end() - 1, 9);
    EXPECT_EQ(ch.present(), want) << c.name;
    expect_item(ch, c.want, c.name);
  }
}

// Check 3 fails at level 20 only when the speech list is empty as well, and check 5 still runs
// after that failure. For quiet speech of mean 400, six loud frames fail and seven pass, which
// fixes the edge of that rule.
TEST(TonalExpDtctMod, NoInputAndSpeechLevel) {
  struct Case {
    const char* name;
    std::function<void(DecideChain&)> set;
    Want input, level;
  } cases[] = {
      {"digital silence: level 0, no speech",
       [](DecideChain& ch) {
         ch.i->signal.speech = {};
         ch.st().level_sum = 0;
         // With no speech samples the expected result of check 5 is level 60 and mean 0, although
         // `speech_db_sum` still holds an average of 70.
         ch.st().speech_samples = 0;
       },
       {3, 1003, 0, 0}, {5, 1000, 60, 0}},
      {"no measured frame", [](DecideChain& ch) { ch.st().level_frames = 0; }, {3, 1003, 0, 0}, {5, 1000, 70, 2000}},
      {"level 20 without speech pieces", [](DecideChain& ch) { ch.i->signal.speech = {}, ch.st().level_sum = 20 * 300; },
       {3, 1003, 20, 0}, {5, 1000, 70, 2000}},
      {"level 20 with speech", [](DecideChain& ch) { ch.st().level_sum = 20 * 300; }, {3, 1000, 20, 0}, {5, 1000, 70, 2000}},
      {"quiet speech", [](DecideChain& ch) { ch.st().speech_db_sum = 100 * 55, ch.st().speech_abs_sum = 16000 * 400, ch.st().loud_frames = 6; },
       {3, 1000, 50, 0}, {5, 1005, 55, 400}},
      {"quiet speech with seven loud frames", [](DecideChain& ch) { ch.st().speech_db_sum = 100 * 55, ch.st().speech_abs_sum = 16000 * 400, ch.st().loud_frames = 7; },
       {3, 1000, 50, 0}, {5, 1000, 55, 400}},
      {"quiet speech of mean 410", [](DecideChain& ch) { ch.st().speech_db_sum = 100 * 60, ch.st().speech_abs_sum = 16000 * 410, ch.st().loud_frames = 0; },
       {3, 1000, 50, 0}, {5, 1000, 60, 410}},
      {"speech level 0 under a level of 50", [](DecideChain& ch) { ch.st().speech_db_sum = 0; }, {3, 1000, 50, 0}, {5, 1005, 0, 2000}},
      {"speech level 0 under a level of 65", [](DecideChain& ch) { ch.st().speech_db_sum = 0, ch.st().level_sum = 65 * 300; },
       {3, 1000, 65, 0}, {5, 1000, 0, 2000}},
  };
  for (const Case& c : cases) {
    // Each case starts from a new baseline, so its function states only what differs and nothing
    // carries over to the next row.
    DecideChain ch;
    c.set(ch);
    ASSERT_EQ(ch.decide(), 0) << c.name;
    expect_item(ch, c.input, c.name);
    expect_item(ch, c.level, c.name);
  }
}

// Percentages are of the 16000 speech and 20000 non-speech samples. In the last row 160 is 1 %
// with weight 5 and 1600 is 8 % with weight 1, a score of 13. The extra is the score times 25,
// here 325.
TEST(TonalExpDtctMod, Clipping) {
  struct Case {
    const char* name;
    uint32_t speech_clipped, nonspeech_clipped;
    int16_t speech_peak, nonspeech_peak;
    Want want;
  } cases[] = {
      // 4 % of speech clipped, weight 5: score 20 passes the limit of 4 x 5 when the peak is 30000.
      {"score 20 at peak 30000", 640, 0, 30000, 100, {4, 1000, 4, 500}},
      {"score 25 at peak 30000", 800, 0, 30000, 100, {4, 1004, 5, 625}},
      {"score 5 below peak 30000", 160, 0, 20000, 100, {4, 1000, 1, 125}},
      {"score 10 below peak 30000", 320, 0, 20000, 100, {4, 1004, 2, 250}},
      {"ten clipped samples do not count", 10, 0, 20000, 100, {4, 1000, 0, 0}},
      {"quieter non-speech clipping is dropped", 160, 1600, 20000, 10000, {4, 1000, 1, 125}},
      {"louder non-speech clipping counts", 160, 1600, 20000, 25000, {4, 1004, 1, 125 + 8 * 25}},
  };
  for (const Case& c : cases) {
    DecideChain ch;
    tonal::statistics& st = ch.st();
    st.speech_clipped = c.speech_clipped;
    st.speech_peak = c.speech_peak;
    // Both troughs stay at -100, so the positive peaks decide how loud each part is and whether
    // non-speech clipping counts against the speech.
    st.speech_trough = -100;
    st.nonspeech_samples = 20000;
    st.nonspeech_clipped = c.nonspeech_clipped;
    st.nonspeech_peak = c.nonspeech_peak;
    st.nonspeech_trough = -100;
    ASSERT_EQ(ch.decide(), 0) << c.name;
    expect_item(ch, c.want, c.name);
  }
}

// Each item reports the share as its value and the voiced frames as its extra. Three voiced frames
// of 20 give r = 0.15. Check 7 still passes after check 6 fails, and check 10 after either, so
// these failures do not stop the decision.
TEST(TonalExpDtctMod, FrontTailAndDropout) {
  // Ends as loud as the speech (70 dB throughout): the plain rules of checks 6 and 7.
  struct Case {
    const char* name;
    int16_t front_share, front_voiced, tail_share, tail_voiced;
    int32_t dropout;
    Want front, tail, dropout_item;
  } cases[] = {
      {"clean ends", 0, 0, 0, 0, 0, {6, 1000, 0, 0}, {7, 1000, 0, 0}, {10, 1000, 0, 0}},
      {"13 of 20 front frames voiced", 0, 13, 0, 0, 0, {6, 1006, 0, 13}, {7, 1000, 0, 0}, {10, 1000, 0, 0}},
      {"12 voiced tail frames", 0, 0, 0, 12, 0, {6, 1000, 0, 0}, {7, 1007, 0, 12}, {10, 1000, 0, 0}},
      {"front share 61 with a voiced frame", 61, 1, 0, 0, 0, {6, 1006, 61, 1}, {7, 1000, 0, 0}, {10, 1000, 0, 0}},
      {"front share 50 with one voiced frame", 50, 1, 0, 0, 0, {6, 1000, 50, 1}, {7, 1000, 0, 0}, {10, 1000, 0, 0}},
      {"front share 11, three voiced (r 0.15)", 11, 3, 0, 0, 0, {6, 1006, 11, 3}, {7, 1000, 0, 0}, {10, 1000, 0, 0}},
      {"tail share 11 with two voiced", 0, 0, 11, 2, 0, {6, 1000, 0, 0}, {7, 1007, 11, 2}, {10, 1000, 0, 0}},
      {"tail share 61, one voiced", 0, 0, 61, 1, 0, {6, 1000, 0, 0}, {7, 1007, 61, 1}, {10, 1000, 0, 0}},
      {"a dropout of 4 frames", 0, 0, 0, 0, 4, {6, 1000, 0, 0}, {7, 1000, 0, 0}, {10, 1010, 4, 0}},
  };
  for (const Case& c : cases) {
    DecideChain ch;
    tonal::statistics& st = ch.st();
    // The baseline's ends at 40 would bring in the stricter rules for quiet ends. Raising every
    // frame to 70 removes the level difference, so the plain rules apply.
    for (int k = 0; k < st.frame_count; ++k) st.frame_levels[k] = 70.0f;
    st.front_speech_share = c.front_share;
    st.front_voiced_frames = c.front_voiced;
    st.tail_speech_share = c.tail_share;
    st.tail_voiced_frames = c.tail_voiced;
    st.longest_dropout = c.dropout;
    ASSERT_EQ(ch.decide(), 0) << c.name;
    expect_item(ch, c.front, c.name);
    expect_item(ch, c.tail, c.name);
    expect_item(ch, c.dropout_item, c.name);
  }
}

// 11 voiced frames of 20 give r = 0.55, and with a share of 66 that just exceeds the strict
// limits. The first and third rows differ only in the level of the ends, which isolates its
// effect.
TEST(TonalExpDtctMod, FrontAndTailLevelsAgainstSpeech) {
  // Speech 30 dB above quiet ends: the strict rules apply (share > 65 with r > 0.5, share > 60 with
  // more than ten voiced frames); the same shares fail at loud ends.
  struct Case {
    const char* name;
    float ends;
    int16_t front_share, front_voiced, tail_share, tail_voiced;
    int32_t front_code, tail_code;
  } cases[] = {
      {"quiet ends, shares 61 with one voiced", 40, 61, 1, 61, 1, 1000, 1000},
      {"quiet ends, share 66 with 11 voiced", 40, 66, 11, 66, 11, 1006, 1007},
      {"loud ends, shares 61 with one voiced", 70, 61, 1, 61, 1, 1006, 1007},
  };
  for (const Case& c : cases) {
    DecideChain ch;
    tonal::statistics& st = ch.st();
    // Resetting the count makes `level` overwrite the baseline's 300 values instead of appending
    // to them.
    st.frame_count = 0;
    for (int k = 0; k < 300; ++k) ch.level(k < 100 || k >= 200 ? c.ends : 70.0f);
    st.front_speech_share = c.front_share;
    st.front_voiced_frames = c.front_voiced;
    st.tail_speech_share = c.tail_share;
    st.tail_voiced_frames = c.tail_voiced;
    ASSERT_EQ(ch.decide(), 0) << c.name;
    EXPECT_EQ(ch.item(6).code, c.front_code) << c.name;
    EXPECT_EQ(ch.item(7).code, c.tail_code) << c.name;
  }
}

TEST(TonalExpDtctMod, LevelRatio) {
  struct Case {
    // Both levels are in dB, and 500000 is taken from each energy before dividing. For 70 against
    // 60 that is 9500000 / 500000 = 19, or about 12.79 dB.
    double speech, nonspeech, want;
  } cases[] = {
      {0, 0, 0},           // both missing: equal energies
      {75, 0, 29.888},     // no non-speech frames
      {0, 75, 0},          // no speech energy
      {57.0, 57.0, 0},     // 10^5.7 - 500000 = 1187.2 on both sides
      {70.0, 60.0, 10 * std::log10((1e7 - 500000) / (1e6 - 500000))},
      {70.04, 59.96, 10 * std::log10((1e7 - 500000) / (1e6 - 500000))},  // rounded to 0.1 first
  };
  // The function is called directly, with no engine or instance, because its result depends on the
  // two levels alone.
  for (const Case& c : cases) EXPECT_NEAR(tonal::exp_level_ratio(c.speech, c.nonspeech), c.want, 1e-6) << c.speech << " " << c.nonspeech;
}

TEST(TonalExpDtctMod, SignalToNoise) {
  // The baseline: levels 40 (200 frames) and 70 (100): P15 40, speech level 70, E = 24; with 100
  // speech frames S = (G + H) / 2, H = 2400 halved above 1500 when H - G > 1000.
  const int32_t g = static_cast<int32_t>(100 * tonal::exp_level_ratio(75.0, 58.0) + 0.5);
  // With these levels G is 2376, so H - G is only 24 and H stays at 2400, which makes S = 2388.
  // With few speech frames the halving does apply: (2400 - 1500) / 2 + 1500 = 1950.
  const int32_t h = 2400 - g > 1000 ? (2400 - 1500) / 2 + 1500 : 2400;
  // A value or extra of -1 means that field is not compared. The extra is w times 100, so the
  // noisy case reports 119 and falls just under the limit of 120.
  struct Case {
    const char* name;
    std::string text;
    std::function<void(DecideChain&)> set;
    Want want;
  } cases[] = {
      {"no pitch frames: w from the non-speech level", "", [](DecideChain&) {}, {8, 1000, (g + h) / 2, 281}},
      {"noisy: w 1.19 under tonal_min_snr 120", "tonal_min_snr = 120",
       [](DecideChain& ch) { ch.st().nonspeech_level_sum = 200 * 75.0f; }, {8, 1008, -1, 119}},
      {"few speech frames: S from E alone", "", [](DecideChain& ch) { ch.st().speech_frames = 4; }, {8, 1000, 1950, 281}},
      {"SVM with no pitch frames reports 0", "tonal_calc_snr_svm = 1", [](DecideChain&) {}, {8, 1000, 0, 281}},
      {"SVM prediction with pitch frames", "tonal_calc_snr_svm = 1",
       [](DecideChain& ch) {
         // The model is consulted only when there are pitch frames, so this case supplies 50 with
         // a mean confidence of 40 / 50 = 0.8. Its constant prediction of 1234.7 is expected as
         // 1234, with the fraction dropped.
         ch.st().segment_pitch_frames = 50;
         ch.st().segment_frames = 50;
         ch.st().segment_confidence_sum = 0.8f;
         ch.st().pitch_confidence_sum = 40.0f;
         ch.st().pitch_confidence_frames = 50;
       },
       {8, 1000, 1234, -1}},
      {"key 0 ignores the model", "tonal_calc_snr_svm = 0",
       [](DecideChain& ch) {
         // Pitch frames are present here too, so only the setting of 0 keeps the model out and the
         // result is the computed S.
         ch.st().segment_pitch_frames = 50;
         ch.st().segment_confidence_sum = 0.8f;
       },
       {8, 1000, (g + h) / 2, -1}},
  };
  for (const Case& c : cases) {
    DecideChain ch(c.text);
    c.set(ch);
    ASSERT_EQ(ch.decide(), 0) << c.name;
    const TonalResultItem& it = ch.item(8);
    EXPECT_EQ(it.code, c.want.code) << c.name;
    if (c.want.value != -1) EXPECT_EQ(it.value, c.want.value) << c.name;
    if (c.want.extra != -1) EXPECT_EQ(it.extra, c.want.extra) << c.name;
    // No case touches the frame levels, so the percentiles are the same throughout. Of 300 sorted
    // frames the lowest 200 are at 40, and the 15 % point lies well inside them.
    EXPECT_EQ(ch.st().noise_percentile_level, 40) << c.name;
    EXPECT_EQ(ch.st().speech_percentile_level, 70) << c.name;
  }
}

TEST(TonalExpDtctMod, MissingResultBlockEndsWith3) {
  DecideChain ch;
  tonal::result_block* saved = ch.i->ctx->results;
  ch.i->ctx->results = nullptr;
  // This is an expectation, not an assertion, so a wrong code does not leave the test before the
  // pointer is put back. The destructor then tears down a complete instance.
  EXPECT_EQ(ch.decide(), 3);
  ch.i->ctx->results = saved;
}

}  // namespace tonal_exp_dtct_mod_test
