// The syllable-error check on hand-built recognised papers with hand-made threshold lists and
// error lists: the means, the marks and what each strategy looks up.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/checks/detectcalc/paper_access.h"
#include "engine/checks/detectcalc/syll_error.h"
#include "tests/engine/checks/detectcalc/testutil/detectcalc_world.h"
#include "platform/win/file.h"

namespace {

using detectcalc_test::world;

// One phone of a hand-built syllable; best defaults to the content.
struct ph {
  const char* content;
  float gwpp;
  const char* best = nullptr;
  std::int32_t dp = 0;
  bool has_gwpp = true;
  std::int32_t index = -1;
  const char* noself = "";
};
using syll = std::vector<ph>;

struct check_world : world {
  explicit check_world(const char* strategy) {
    u.cfg.syll_error.detectcalc_stg_name = strategy;
    sentence = t.sentence();
    se.set_submod_data(&d);
  }
  // A word of the sentence with its syllables; their nodes are appended to sylls, the phones' to
  // phones.
  DOMElement* word(const char* content, const std::vector<syll>& syllables) {
    DOMElement* w = t.add(sentence, "word", {{"content", std::string(content)}});
    for (const syll& s : syllables) {
      DOMElement* y = t.add(w, "syll", {});
      sylls.push_back(y);
      for (const ph& p : s) {
        DOMElement* n = t.add(y, "phone",
                              {{"content", std::string(p.content)},
                               {"first_best", std::string(p.best ? p.best : p.content)},
                               {"first_best_noself", std::string(p.noself)},
                               {"dp_message", p.dp},
                               {"phone_dp_message", p.dp},
                               {"index", p.index}});
        if (p.has_gwpp) t.set(n, {{"gwpp", p.gwpp}});
        phones.push_back(n);
      }
    }
    return w;
  }
  // init, ready, first_run, final_run: the first non-zero code.
  int run() {
    int rc = se.init();
    if (rc == 0) rc = se.ready();
    if (rc == 0) rc = se.first_run(0);
    if (rc == 0) rc = se.final_run(0);
    return rc;
  }
  float gwpp(std::size_t i) { return t.float_of(sylls.at(i), "gwpp"); }
  std::int32_t serr(std::size_t i) { return t.int_of(sylls.at(i), "serr_msg"); }

  DOMElement* sentence = nullptr;
  detectcalc::syll_error se;
  std::vector<DOMElement*> sylls, phones;
};

constexpr const char* k_thresholds =
    "cat\t-3\n1_phone\t-1\n2_phone\t-0.8\n3_phone\t-1\n5_phone\t-1\n";

TEST(SedSentEn, MarksEachSyllableAgainstItsThreshold) {
  struct row {
    const char* what;
    const char* word;
    std::vector<syll> syllables;
    float gwpp;
    std::int32_t serr;
  } rows[] = {
      // A one-syllable word with its own threshold (-3) uses it; without one the "3_phone" (-1).
      {"own threshold", "cat", {{{"k", -2, "t"}, {"ae", -2, "eh"}, {"t", -2, "k"}}}, -2.0f, 0},
      {"phone-count threshold", "dog", {{{"d", -2, "t"}, {"ao", -2, "aa"}, {"g", -2, "k"}}}, -2.0f, 1},
      // 7 phones: no "7_phone", so "5_phone".
      {"fallback passes", "strengths", {syll(7, ph{"s", -0.5f, "z"})}, -0.5f, 0},
      {"fallback fails", "strengths", {syll(7, ph{"s", -2.0f, "z"})}, -2.0f, 1},
      // A phone aligned with code 32: sum = n * T - 1.
      {"code 32", "a", {{{"ax", 0.5f, "ax", 32}}}, -2.0f, 1},
      // Recognised as itself: -3 counts -1, -0.5 stays: (-1 - 0.5) / 2 = -0.75 passes -0.8.
      {"self floor", "at", {{{"ae", -3.0f}, {"t", -0.5f}}}, -0.75f, 0},
      // Without phones: mean 0, not marked.
      {"empty syllable", "hm", {{}}, 0.0f, 0},
      // A phone without goodness is left out of the mean.
      {"missing gwpp", "on", {{{"aa", 0.0f, "ao", 0, false}, {"n", -2.0f, "m"}}}, -2.0f, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    check_world w("sed_sent_en");
    w.m.weights("syll_threshold", k_thresholds);
    w.m.errors("syll_error_list", "x+y|z\n");
    w.word(r.word, r.syllables);
    ASSERT_EQ(w.run(), 0);
    EXPECT_FLOAT_EQ(w.gwpp(0), r.gwpp);
    EXPECT_EQ(w.serr(0), r.serr);
  }
}

TEST(SedSentEn, AnAcceptedConfusionCountsLowerAndIsMarkedOnThePhone) {
  check_world w("sed_sent_en");
  w.m.weights("syll_threshold", "2_phone\t-0.6\n");
  w.m.errors("syll_error_list", "k+ae|ih|eh\n");
  // Mean (-0.2 - 1.2) / 2 = -0.7 fails -0.6; the check excuses "eh" after "k": -1.5.
  w.word("cat", {{{"k", -0.2f}, {"ae", -1.2f, "eh"}}});
  ASSERT_EQ(w.run(), 0);
  EXPECT_EQ(w.serr(0), 1);                // (-0.2 - 1.5) / 2 still fails
  EXPECT_FLOAT_EQ(w.gwpp(0), -0.7f);      // the first pass's mean stays
  EXPECT_FLOAT_EQ(w.t.float_of(w.phones[1], "wpp"), -1.5f);
  EXPECT_FLOAT_EQ(w.t.float_of(w.phones[0], "wpp"), -999.0f);  // not excused: nothing written
}

TEST(SedSentEn, WithoutAnyPhoneCountThresholdThePassEndsAndEarlierMarksStay) {
  pexapi_test::test_log log;
  check_world w("sed_sent_en");
  w.m.weights("syll_threshold", "1_phone\t-1\n");
  w.m.errors("syll_error_list", "x+y|z\n");
  w.word("a", {{{"ax", -2.0f, "ih"}}});
  w.word("two", {{{"t", -0.1f}, {"uw", -0.1f}}});
  EXPECT_EQ(w.run(), 52);
  EXPECT_EQ(w.serr(0), 1);
  EXPECT_EQ(w.serr(1), -999);
  EXPECT_NE(log.text().find("detectcalc::syll_error::final_run detectcalc_strategy process failed!"),
            std::string::npos);
}

TEST(SedWordEn, PhoneAndPositionThresholdsMarkASyllableWhoseMeanPasses) {
  check_world w("sed_word_en");
  // "apple": 2 + 3 phones; the second syllable's phone of index 1 is position 3 of the word.
  w.m.weights("syll_threshold", "2_phone\t-1\n3_phone\t-1\napple_5E3_x\t-0.3\n");
  w.m.weights("phone_threshold", "ae\t-0.3\n");
  w.word("apple", {{{"ae", -0.2f, "ae", 0, true, 0, "eh"}, {"p", -0.5f, "p", 0, true, 1, "x"}},
                   {{"ax", -0.5f, "ax", 0, true, 0, "x"}, {"p", -0.5f, "p", 0, true, 1, "x"}, {"l", -0.1f}}});
  // "at": the phone threshold of "ae" (-0.3) is above its gwpp (-0.5).
  w.word("at", {{{"ae", -0.5f, "eh"}, {"t", 0.0f}}});
  ASSERT_EQ(w.run(), 0);
  EXPECT_EQ(w.serr(0), 0);  // position 1 ("apple_5E1_x") has no threshold; "ae" -0.2 is above -0.3
  EXPECT_EQ(w.serr(1), 1);
  EXPECT_FLOAT_EQ(w.gwpp(1), -1.1f / 3.0f);
  EXPECT_EQ(w.serr(2), 1);
  EXPECT_FLOAT_EQ(w.gwpp(2), -0.25f);
}

// A read word the phone ear judged, or one the recognition heard as another: its syllables' marks
// are the ear's whatever the aligner's goodness says, and a marked phone is named as what it
// sounded like; a word the ear did not judge keeps the aligner's marks, and so does a skipped one
// (its marked phones named all the same). Both strategies.
TEST(SyllError, ThePhoneEarsJudgementDecidesTheMarksOfReadWords) {
  struct phone_row {
    const char* content;
    float gwpp;
    int ear_mark;  // -1: no judgement on the phone
    const char* heard;
  };
  struct row {
    const char* what;
    std::int32_t word_code;
    int word_ear_mark;  // -1: the ear did not judge the word
    std::vector<phone_row> phones;
    std::int32_t serr;
    const char* first_best_of_second;  // the second phone's first best after the check
  } rows[] = {
      // The aligner's goodness fails the syllable (mean -3 below -1); the ear heard it right.
      {"ear clears a right word", 0, 0, {{"th", -3, 0, "s"}, {"ih", -3, 0, "iy"}, {"n", -3, 0, "ng"}}, 0, "zz"},
      // The aligner passes it (mean -0.1); the ear is sure the vowel was another.
      {"ear marks and names", 0, 1, {{"th", -0.1f, 0, "s"}, {"ih", -0.1f, 1, "iy"}, {"n", -0.1f, 0, "m"}}, 1, "iy"},
      {"no ear: the aligner's mark", 0, -1, {{"th", -3, -1, ""}, {"ih", -3, -1, ""}, {"n", -3, -1, ""}}, 1, "zz"},
      // A word heard as another that the ear hears right (a right word the letters misheard).
      {"misread word: ear clears it", 128, 0, {{"th", -3, 0, "s"}, {"ih", -3, 0, "iy"}, {"n", -3, 0, "ng"}}, 0, "zz"},
      {"misread word: ear marks and names", 128, 1,
       {{"th", -0.1f, 0, "s"}, {"ih", -0.1f, 1, "iy"}, {"n", -0.1f, 0, "m"}}, 1, "iy"},
      {"skipped word: the aligner's mark", 16, 0, {{"th", -3, 0, "s"}, {"ih", -3, 0, "iy"}, {"n", -3, 0, "ng"}}, 1, "zz"},
      // ... its phone the ear marks named all the same.
      {"skipped word: the ear names its phone", 16, 1,
       {{"th", -3, 0, "s"}, {"ih", -3, 1, "iy"}, {"n", -3, 0, "ng"}}, 1, "iy"},
  };
  for (const char* strategy : {"sed_sent_en", "sed_word_en"})
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(strategy) + ": " + r.what);
      check_world w(strategy);
      w.m.weights("syll_threshold", "3_phone\t-1\n5_phone\t-1\n");
      w.m.weights("phone_threshold", "zz\t-9\n");
      w.m.errors("syll_error_list", "x+y|z\n");
      DOMElement* word = w.t.add(w.sentence, "word", {{"content", std::string("thin")}, {"dp_message", r.word_code}});
      if (r.word_ear_mark >= 0) w.t.set(word, {{"ear_mark", std::int32_t{r.word_ear_mark}}});
      DOMElement* y = w.t.add(word, "syll", {});
      w.sylls.push_back(y);
      for (const phone_row& p : r.phones) {
        DOMElement* n = w.t.add(y, "phone",
                                {{"content", std::string(p.content)},
                                 {"first_best", std::string("zz")},  // the aligner heard another
                                 {"first_best_noself", std::string("x")},
                                 {"gwpp", p.gwpp},
                                 {"index", std::int32_t{-1}}});
        if (p.ear_mark >= 0)
          w.t.set(n, {{"ear_mark", std::int32_t{p.ear_mark}}, {"ear_heard", std::string(p.heard)}});
        w.phones.push_back(n);
      }
      ASSERT_EQ(w.run(), 0);
      EXPECT_EQ(w.serr(0), r.serr);
      std::string best, noself;
      detectcalc::read_text(w.phones[1], "first_best", &best);
      detectcalc::read_text(w.phones[1], "first_best_noself", &noself);
      EXPECT_EQ(best, r.first_best_of_second);
      // Only a marked phone is renamed.
      EXPECT_EQ(noself, r.serr == 1 && r.word_ear_mark == 1 ? r.first_best_of_second : "x");
    }
}

TEST(SyllError, StrategyAndResourceFailures) {
  struct row {
    const char* strategy;
    bool resources;
    int rc;
    const char* line;
  } rows[] = {
      {"no_such_strategy", true, static_cast<int>(0x80000000u), "sed_strategy init new detectcalc strategy failed!"},
      {"sed_word_en", false, 1294, "sed_word_en::init Cannot find resource syll_threshold."},
      {"sed_sent_en", false, 1294, "sed_sent_en::init Cannot find resource syll_threshold."},
      // The base strategy succeeds and writes nothing.
      {"err_detectcalc_base", false, 0, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.strategy);
    pexapi_test::test_log log;
    check_world w(r.strategy);
    if (r.resources) w.m.weights("syll_threshold", k_thresholds);
    w.word("a", {{{"ax", -5.0f, "ih"}}});
    EXPECT_EQ(w.run(), r.rc);
    EXPECT_EQ(w.serr(0), -999);
    EXPECT_FLOAT_EQ(w.gwpp(0), -999.0f);
    if (r.line) {
      EXPECT_NE(log.text().find(r.line), std::string::npos) << log.text();
      EXPECT_NE(log.text().find("detectcalc::syll_error::first_run detectcalc_strategy init failed!"),
                std::string::npos);
    }
  }
  // After clear there is no strategy until the next init.
  check_world w("err_detectcalc_base");
  ASSERT_EQ(w.run(), 0);
  ASSERT_EQ(w.se.clear(), 0);
  EXPECT_EQ(w.se.first_run(0), static_cast<int>(0x80000000u));
}

}  // namespace

namespace {

// The debug output of the word variant goes to this instance's folder under the engine's log
// folder, and only when configured.
TEST(SedWordEn, DebugFilesOnlyWhenConfiguredInTheInstancesLogFolder) {
  for (const bool output : {false, true}) {
    SCOPED_TRACE(output);
    detectcalc_test::scratch_home home;
    {
      check_world w("sed_word_en");
      w.u.cfg.syll_error.is_output_file = output;
      w.m.weights("syll_threshold", "1_phone\t-1\n");
      w.m.weights("phone_threshold", "zz\t0\n");
      put_heap_string(&w.t.heap, "answer.wav", w.t.tree.get_root(), "wav_name", 0x101);
      w.word("ago", {{{"ax", -0.5f}}, {{"g", -3.0f}}});
      EXPECT_EQ(w.run(), 0);
    }
    const std::string folder = home.debug_folder();
    EXPECT_EQ(std::filesystem::exists(folder), output);
    if (output) {
      EXPECT_EQ(testutil::ReadText(folder + "/syll_erro_sign.txt"), "answer.wav\t01 \n");
      EXPECT_TRUE(std::filesystem::exists(folder + "/detectcalc_paper.xml"));
    }
    EXPECT_FALSE(std::filesystem::exists("syll_erro_sign.txt"));
  }
}

}  // namespace
