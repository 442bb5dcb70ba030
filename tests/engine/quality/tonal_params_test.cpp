// Quality-check parameters: the key rules, the number reader and the pair text.
#include "engine/quality/tonal_params.h"

#include <gtest/gtest.h>

#include <string>

namespace tonal_params_test {

// The parameter text the speech module hands to the library.
const char* const speech_module_text =
    "tonal_sample_rate = 16000,tonal_min_energy = 10,tonal_min_speech_energy = 55,tonal_max_cut_rate = 10,"
    "tonal_min_snr = 120,tonal_front_min_frames = 0,tonal_tail_min_frames = 0,tonal_front_check_frames = 20,"
    "tonal_tail_check_frames = 20,tonal_front_nonspeech_energy = 70,tonal_tail_nonspeech_energy = 75,"
    "tonal_use_external_vad = 0,tonal_remove_front_zero = 0,tonal_remove_front_exp = 0,"
    "tonal_remove_front_max_frame_cnt = 10,tonal_nonspeech_offline = 0,tonal_high_pass = 0,"
    "tonal_calc_snr_svm = 0,tonal_modules = TonalVadMod#TonalPropCalcMod#TonalSpeechEvaMod#TonalRateMod#"
    "TonalMlpFeaModEx#TonalExpDtctMod,";

// Sets parameters one key at a time and through a text of pairs, then reads the fields back from a
// record that params_defaults has filled. Code 0 means accepted, 3 a null argument or a value that
// is not a plain number, and 332 an unknown key or something refused by a rule or limit. A text is
// first split into slots inside the record and then applied from left to right, so what an error
// leaves behind depends on which of the two steps failed.
TEST(TonalParams, SetOneKey) {
  struct Case {
    const char* key;
    const char* value;
    int32_t code;
    // Widening to 64 bits lets one table check fields of different types. The lambdas below
    // capture nothing, which is what allows them to convert to this function pointer.
    int64_t (*field)(const tonal::params&);
    int64_t expected;
  };
  auto time_len = [](const tonal::params& p) -> int64_t { return p.time_len; };
  auto rate = [](const tonal::params& p) -> int64_t { return p.sample_rate; };
  auto min_energy = [](const tonal::params& p) -> int64_t { return p.min_energy; };
  auto cut = [](const tonal::params& p) -> int64_t { return p.max_cut_rate; };
  auto snr = [](const tonal::params& p) -> int64_t { return p.min_snr; };
  auto front = [](const tonal::params& p) -> int64_t { return p.front_check_frames; };
  auto speech = [](const tonal::params& p) -> int64_t { return p.min_speech_energy; };
  auto once = [](const tonal::params& p) -> int64_t { return p.max_frames_once_append; };
  auto total = [](const tonal::params& p) -> int64_t { return p.max_frames_total_append; };
  // A 332 leaves the field at its default, but a 3 from a malformed number does not: the reader
  // yields 0 and the key's rule is still applied. So "12a" stores 200, the minimum length, and
  // "--5" turns the default 60 into 0. Rules also differ on negative input: -5 becomes 0 for the
  // minimum energy, -1 is refused for the cut rate, and -7 is kept for the SNR.
  const Case cases[] = {
      {"tonal_time_len", "150", 0, time_len, 200},
      {"tonal_time_len", "4500", 0, time_len, 4500},
      {"tonal_time_len", "12a", 3, time_len, 200},  // letters: 0 under the rule, and 3
      {"tonal_time_len", "99999999999", 332, time_len, 0},  // wider than the field: unchanged
      {"tonal_time_len", "99999999999999999999999", 332, time_len, 0},
      {"tonal_sample_rate", "44100", 332, rate, 16000},
      {"tonal_sample_rate", "8000", 0, rate, 8000},
      {"tonal_sample_rate", "abc", 332, rate, 16000},  // 0 refused by the rule
      {"tonal_min_energy", "-5", 0, min_energy, 0},
      {"tonal_min_energy", " 100", 3, min_energy, 0},  // a blank is no digit here
      {"tonal_min_energy", "", 0, min_energy, 0},
      {"tonal_max_cut_rate", "-1", 332, cut, 5},
      {"tonal_min_snr", "-7", 0, snr, -7},
      {"tonal_front_check_frames", "0", 332, front, 20},
      {"tonal_min_speech_energy", "70000", 332, speech, 60},
      {"tonal_min_speech_energy", "--5", 3, speech, 0},
      {"tonal_max_frames_once_append", "70000", 332, once, 100},
      {"tonal_max_frames_total_append", "0", 332, total, 24000},
      {"Tonal_min_snr", "5", 332, snr, 10},  // keys compare byte for byte
      {"tonal_no_such_key", "5", 332, snr, 10},
  };
  for (const Case& c : cases) {
    // Starts from the defaults again for each case, because the expected value of a refused key is
    // its default.
    tonal::params p;
    tonal::params_defaults(&p);
    EXPECT_EQ(tonal::params_set(&p, c.key, c.value), c.code) << c.key << "=" << c.value;
    EXPECT_EQ(c.field(p), c.expected) << c.key << "=" << c.value;
  }
}

TEST(TonalParams, ModulesKeepTheValuePointerAndNullsAreRefused) {
  tonal::params p;
  tonal::params_defaults(&p);
  EXPECT_EQ(p.modules, nullptr);
  const char* list = "TonalVadMod#TonalExpDtctMod";
  EXPECT_EQ(tonal::params_set(&p, "tonal_modules", list), 0);
  // Compares addresses, not text: the record stores the caller's pointer, so the caller has to
  // keep the string alive while the record is in use.
  EXPECT_EQ(p.modules, list);
  EXPECT_EQ(tonal::params_set(&p, nullptr, "1"), 3);
  EXPECT_EQ(tonal::params_set(&p, "tonal_min_snr", nullptr), 3);
}

TEST(TonalParams, TextOfTheSpeechModuleSetsEveryPair) {
  tonal::params p;
  tonal::params_defaults(&p);
  ASSERT_EQ(tonal::params_apply_text(&p, speech_module_text), 0);
  // 55, 10 and 120 differ from the defaults 60, 5 and 10, so these checks fail if a pair is
  // skipped.
  EXPECT_EQ(p.min_speech_energy, 55);
  EXPECT_EQ(p.max_cut_rate, 10);
  EXPECT_EQ(p.min_snr, 120);
  EXPECT_EQ(p.nonspeech_offline, 0);
  ASSERT_NE(p.modules, nullptr);
  EXPECT_STREQ(p.modules, "TonalVadMod#TonalPropCalcMod#TonalSpeechEvaMod#TonalRateMod#TonalMlpFeaModEx#TonalExpDtctMod");
  // The module list points into the record's own slots, not into the caller's text.
  EXPECT_GE(p.modules, reinterpret_cast<const char*>(p.pairs));
  // Since the pointer aims into this record, a plain memberwise copy of it would still refer to
  // the slots of the source.
  EXPECT_LT(p.modules, reinterpret_cast<const char*>(p.pairs + tonal::param_slots));
  EXPECT_STREQ(p.pairs[0].key, "tonal_sample_rate");
  EXPECT_STREQ(p.pairs[0].value, "16000");
  EXPECT_EQ(p.remove_front_max_frame_cnt, 10);  // a key of 32 bytes fills its slot
  // With 32 bytes the key leaves no room for a terminator, so it is compared by length; a string
  // compare would read on past the key.
  EXPECT_EQ(std::string(p.pairs[14].key, 32), "tonal_remove_front_max_frame_cnt");
}

TEST(TonalParams, TextEdgeCases) {
  // One byte more than the 32 that a key slot holds.
  const std::string long_key(33, 'k');
  const std::string value299(299, 'v');
  // 299 characters are accepted and 300 are not, so these two strings sit on either side of the
  // limit.
  const std::string value300(300, 'v');
  std::string pairs31;
  // Writes the values 0 to 30, which is 31 pairs and one too many.
  for (int i = 0; i < 31; ++i) pairs31 += "tonal_min_snr=" + std::to_string(i) + ",";
  // Cuts off the first pair but keeps its comma, leaving the values 1 to 30. They are applied in
  // order, so the last one, 30, remains.
  std::string pairs30 = pairs31.substr(pairs31.find(',') + 1);
  struct Case {
    std::string text;
    int32_t code;
    int16_t min_energy;  // after the text (default 10)
    int16_t min_snr;     // (default 10)
  };
  // A fault in splitting, such as too many pairs or an overlong key or value, refuses the whole
  // text: with the long key the energy stays 10 although 20 comes first. A fault in applying stops
  // at that pair: with "x" the energy is 20, the SNR has become 0 and the later 40 is not reached.
  const Case cases[] = {
      {" tonal_min_energy = 1 2 , tonal_min_snr= -3 ", 0, 12, -3},  // blanks dropped anywhere
      {"tonal_min_energy=20,tonal_bogus=1,tonal_min_snr=30", 332, 20, 10},  // earlier pairs applied
      {"tonal_min_energy=20,tonal_min_snr=x,tonal_min_energy=40", 3, 20, 0},
      {"tonal_min_energy=20,tonal_min_snr", 0, 20, 10},  // the rest without "=" forms no pair
      {"", 0, 10, 10},
      {pairs31, 332, 10, 10},  // refused whole
      {pairs30, 0, 10, 30},
      {"tonal_min_energy=20," + long_key + "=1", 332, 10, 10},
      {"tonal_modules=" + value299 + ",tonal_min_snr=5", 0, 10, 5},
      {"tonal_modules=" + value300 + ",tonal_min_snr=5", 332, 10, 10},
  };
  for (const Case& c : cases) {
    tonal::params p;
    tonal::params_defaults(&p);
    EXPECT_EQ(tonal::params_apply_text(&p, c.text.c_str()), c.code) << c.text;
    EXPECT_EQ(p.min_energy, c.min_energy) << c.text;
    EXPECT_EQ(p.min_snr, c.min_snr) << c.text;
  }
  tonal::params p;
  tonal::params_defaults(&p);
  // No text at all counts as an empty one and is no error.
  EXPECT_EQ(tonal::params_apply_text(&p, nullptr), 0);
}

TEST(TonalParams, FixedTextsFollowTheRate) {
  tonal::params p;
  tonal::params_defaults(&p);
  EXPECT_NE(std::string(tonal::params_vad_text(p)).find("sample_rate_16k"), std::string::npos);
  // Changing the field directly is enough, as the text is chosen from the record's rate at the
  // time of the call.
  p.sample_rate = 8000;
  const std::string t8 = tonal::params_vad_text(p);
  EXPECT_NE(t8.find("vad_sample_rate = sample_rate_8k"), std::string::npos);
  EXPECT_NE(t8.find("vad_speech_memory_size = 10000,vad_silence_memory_size = 10000"), std::string::npos);
  // The front-end text parses into pairs (its list values keep their "#" items).
  tonal::param_pair pairs[tonal::param_slots];
  int n = 0;
  // Parsing only splits and does not look the keys up, so a text with keys foreign to this record
  // passes too.
  ASSERT_EQ(tonal::params_parse(tonal::params_front_end_text, pairs, &n), 0);
  EXPECT_EQ(n, 17);
  EXPECT_STREQ(pairs[13].key, "ftr_lohifreq");
  EXPECT_STREQ(pairs[13].value, "0~8000");
}

}  // namespace tonal_params_test
