// Which of the ear's judgements are marks a student can act on: a phone said as another at the
// bound, not a native variant of the paper's (the reduced vowels, the dictionary's voiced stops
// after S), and surer across vowels and consonants.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/nn/phone/phone_variants.h"

namespace {

TEST(PhoneVariants, MarksConfidentChangesOnly) {
  struct row {
    const char* what;
    const char* expected;
    const char* heard;
    const char* previous;
    double gop;
    bool marked;
    const char* next = "";
  } rows[] = {
      {"a vowel changed at the bound", "IH", "AE", "", -6.0, true},
      {"a vowel changed, above the bound", "IH", "AE", "", -5.9, false},
      {"a consonant changed", "TH", "S", "", -7.0, true},
      {"a learner's AE for EH", "EH", "AE", "", -9.0, true},
      {"a learner's EH for AE", "AE", "EH", "B", -9.0, true, "D"},
      {"a learner's EH for AE at a word's end", "AE", "EH", "B", -9.0, true},
      {"and: AE raised before N", "AE", "EH", "", -15.0, false, "N"},
      {"camping: AE raised before M", "AE", "EH", "K", -15.0, false, "M"},
      {"thank: AE raised before NG", "AE", "EH", "TH", -15.0, false, "NG"},
      {"AE heard as IH before N", "AE", "IH", "", -15.0, true, "N"},
      {"a reduced vowel: the", "IY", "AH", "DH", -20.0, false},
      {"a reduced vowel: us", "EH", "AH", "", -12.0, false},
      {"a reduced final vowel", "OW", "AH", "T", -9.0, false},
      {"IY changed to UW", "IY", "UW", "L", -20.0, true},
      {"sky: G after S said K", "G", "K", "S", -20.0, false},
      {"stay: D after S said T", "D", "T", "S", -15.0, false},
      {"spy: B after S said P", "B", "P", "S", -15.0, false},
      {"G said K elsewhere", "G", "K", "IH", -8.0, true},
      {"a word's first G said K", "G", "K", "", -8.0, true},
      {"G after S said D", "G", "D", "S", -8.0, true},
      {"a vowel heard as a consonant below the deeper bound", "IY", "Z", "L", -10.0, true},
      {"a vowel heard as a consonant above it", "IY", "Z", "L", -9.9, false},
      {"a consonant heard as a vowel above it", "T", "AH", "", -7.0, false},
      {"a consonant heard as a vowel below it", "T", "AH", "", -12.0, true},
  };
  for (const row& r : rows)
    EXPECT_EQ(phone::confident_change(r.expected, r.heard, r.previous, r.gop, 6.0, r.next), r.marked) << r.what;
  // The deeper bound follows the mark's bound.
  EXPECT_TRUE(phone::confident_change("IY", "Z", "", -8.0, 4.0));
  EXPECT_FALSE(phone::confident_change("IY", "Z", "", -7.9, 4.0));
}

TEST(PhoneVariants, VariantsHoldOneWayWhereTheyAreOneWay) {
  EXPECT_TRUE(phone::native_variant("G", "K", "S"));
  EXPECT_FALSE(phone::native_variant("K", "G", "S"));  // a K voiced after S is a change
  EXPECT_TRUE(phone::native_variant("EH", "AH"));
  EXPECT_FALSE(phone::native_variant("AH", "EH"));
  EXPECT_FALSE(phone::native_variant("XX", "AH"));
  EXPECT_TRUE(phone::native_variant("AE", "EH", "", "N"));
  EXPECT_FALSE(phone::native_variant("EH", "AE", "", "N"));  // EH lowered before a nasal is a change
}

// The runs a native reading says one change away from the dictionary's: reduced vowels, a
// flapped t inside the word (never its first phone), an r after a vowel left out (not before a
// vowel, not at the word's start); the reading itself never among them.
TEST(PhoneVariants, NativeReadingsOneChangeAway) {
  const auto text = [](const std::vector<std::string>& run) {
    std::string out;
    for (const std::string& p : run) out += (out.empty() ? "" : " ") + p;
    return out;
  };
  const struct {
    const char* what;
    std::vector<std::string> reading;
    std::vector<const char*> among, not_among;
  } cases[] = {
      {"to", {"T", "UW"}, {"T AH", "T UH"}, {"D UW", "T UW", "T"}},
      {"enter", {"EH", "N", "T", "ER"}, {"EH N T AH", "EH N D ER", "AH N T ER"}, {"EH N T ER", "EH N T"}},
      {"or", {"AO", "R"}, {"AO", "AA R"}, {"R", "AO R"}},
      {"red", {"R", "EH", "D"}, {"R AH D", "R EH T"}, {"EH D", "R EH"}},
      {"very", {"V", "EH", "R", "IY"}, {"V EH R IH"}, {"V EH IY"}},
      {"sky", {"S", "G", "AY"}, {"S K AY"}, {"S G"}},
      {"man", {"M", "AE", "N"}, {"M EH N", "M AA N"}, {"M IH N"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> got;
    for (const auto& run : phone::native_readings(c.reading)) got.push_back(text(run));
    for (const char* run : c.among) EXPECT_NE(std::find(got.begin(), got.end(), run), got.end()) << run;
    for (const char* run : c.not_among) EXPECT_EQ(std::find(got.begin(), got.end(), run), got.end()) << run;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end()) << "a run twice";
  }
  EXPECT_TRUE(phone::native_readings({}).empty());
}

}  // namespace
