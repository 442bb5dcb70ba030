/*
 * Checks the detect target from its answer set through to its files. The tests take the
 * swapped-vowel sentences apart again, compare equal-error points with hand-worked ones, send
 * table lines through writing and reading, fit models on rows made up in memory, and load the
 * written texts with the engine's resource classes. The made-up rows go through fit_detect, whose
 * thresholds then feed the marking and rate functions. Goodness values are chosen so that the
 * expected cuts can be worked out by hand, so changing a row usually means reworking the numbers
 * expected below it.
 */
#include "tools/scorefit/detect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "engine/res/lexical/list_res.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/testutil/load_resource.h"

namespace {

using scorefit_road::load_resource;

using scorefit::phone_obs;
using scorefit::syll_row;

// Undoes each swap in the spoken text and compares the result with the sentence. A swap names its
// word by index and text, and the word must occur once so that it is clear which one was replaced.
TEST(ScorefitDetect, EveryPhoneSwapReplacesAWordOfItsSentenceThatOccursOnce) {
  const std::vector<scorefit::detect_answer> set = scorefit::detect_set();
  ASSERT_EQ(set.size(), static_cast<std::size_t>(scorefit::k_set_sentences) + scorefit::k_phone_swap_count);
  int clean = 0;
  for (const auto& a : set) {
    const std::vector<std::string> words = scorefit::words_of(scorefit::k_set_texts[a.sentence]);
    if (a.swap < 0) {
      ++clean;
      EXPECT_EQ(a.spoken, scorefit::k_set_texts[a.sentence]);
      continue;
    }
    const scorefit::phone_swap& s = scorefit::k_phone_swaps[a.swap];
    ASSERT_EQ(s.sentence, a.sentence);
    ASSERT_LT(static_cast<std::size_t>(s.word), words.size());
    EXPECT_EQ(words[s.word], s.text);
    EXPECT_EQ(std::count(words.begin(), words.end(), s.text), 1) << s.text;
    // The sentence as written, the word spoken as its phonemes.
    const std::size_t at = a.spoken.find("[[" + std::string(s.phonemes) + "]]");
    ASSERT_NE(at, std::string::npos) << a.spoken;
    std::string back = a.spoken;
    // The 4 covers the two brackets on either side of the phonemes, so the whole "[[...]]" gives
    // way to the written word.
    back.replace(at, std::strlen(s.phonemes) + 4, s.text);
    // A space after the phonemes and before punctuation belongs to the phoneme input, not to the
    // sentence. For "[[...]] ." the replacement leaves "word .", and erasing one space gives
    // "word.". A space before a letter or digit is an ordinary word gap and stays.
    if (back.size() > at + std::strlen(s.text) + 1 && back[at + std::strlen(s.text)] == ' ' &&
        !std::isalnum(static_cast<unsigned char>(back[at + std::strlen(s.text) + 1])))
      back.erase(at + std::strlen(s.text), 1);
    EXPECT_EQ(scorefit::words_of(back), words) << a.spoken;
    // words_of ignores punctuation and spacing, so the length check catches a stray or lost
    // character that the word comparison lets through.
    EXPECT_EQ(back.size(), std::string(scorefit::k_set_texts[a.sentence]).size()) << a.spoken;
  }
  EXPECT_EQ(clean, scorefit::k_set_sentences);
  // The first sentences' answers are the first answers of the whole set.
  const std::vector<scorefit::detect_answer> four = scorefit::detect_set(4);
  // A smaller set has to be a prefix of the full one, or recordings named by index would stand for
  // other answers.
  for (std::size_t i = 0; i < four.size(); ++i) EXPECT_EQ(four[i].spoken, set[i].spoken);
  // One list line a recording, voice and rate in their columns.
  const std::string list = scorefit::detect_speech_list();
  // The list has one line more than there are answers. The next check expects the answer at index
  // 1 under the name d001, so names count from 0.
  EXPECT_EQ(static_cast<std::size_t>(std::count(list.begin(), list.end(), '\n')), set.size() + 1);
  EXPECT_NE(list.find("\nd001\t" + set[1].voice + "\t" + std::to_string(set[1].wpm) + "\ttext\t" + set[1].spoken + "\n"),
            std::string::npos);
}

TEST(ScorefitDetect, EqualErrorPoints) {
  struct row {
    const char* what;
    std::vector<double> positives, negatives;
    double threshold, missed, false_marks;
  };
  // In the overlapping case the cut -1.4 is the midpoint of -2 and -0.8. The positive -0.8 lies
  // above it and is missed, the negative -2.2 lies below it and is marked, so both shares are 1/3.
  // With equal values on both sides only the two ends are candidates, and both are equally
  // unbalanced: the lower one marks nothing, so missed is 1 and false_marks 0.
  const row cases[] = {
      {"apart: the midpoint between the groups", {-3, -2.5}, {-1, -0.5, 0}, -1.75, 0, 0},
      {"overlapping: one of each on the wrong side", {-3, -2, -0.8}, {-2.2, -0.5, 0}, -1.4, 1.0 / 3, 1.0 / 3},
      {"equal values cannot be split: the lower cut on a tie", {-1, -1}, {-1, -1}, -2, 1, 0},
      {"no positives", {}, {-1}, 0, 0, 0},
      {"no negatives", {-1}, {}, 0, 0, 0},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(c.what);
    const scorefit::eer_point p = scorefit::equal_error(c.positives, c.negatives);
    // Midpoints such as -1.4 have no exact binary form, so thresholds are compared as floats with
    // a small tolerance.
    EXPECT_FLOAT_EQ(static_cast<float>(p.threshold), static_cast<float>(c.threshold));
    EXPECT_DOUBLE_EQ(p.missed, c.missed);
    EXPECT_DOUBLE_EQ(p.false_marks, c.false_marks);
  }
}

TEST(ScorefitDetect, TableLinesRoundTripAndBadLinesAreSkipped) {
  syll_row r;
  r.answer = 7;
  r.word = "boat";
  r.syllable = 0;
  r.phones = 3;
  r.substituted = true;
  r.mean = -2.125;
  r.mark = 1;
  // The goodness values are exact in binary, so they can be compared exactly after the trip
  // through text. The last phone has no goodness and is written as "-"; its 0.0 must not come back
  // as a value.
  r.phone_list = {{"", "b", "b", true, -0.25}, {"b", "ow", "iy", true, -3.5}, {"ow", "t", "", false, 0.0}};
  const std::string good = scorefit::syll_table_line(r);
  // Each line breaks one field of an otherwise valid row, so a rejection points at the check for
  // that field.
  const std::string bad[] = {
      "7\tboat\t0\t3\t1\t0\t-2.1\t1\n",                  // no phone field
      "x\tboat\t0\t3\t1\t0\t-2.1\t1\t:b:b:-1,\n",        // answer
      "7\t\t0\t3\t1\t0\t-2.1\t1\t:b:b:-1,\n",            // word
      "7\tboat\t0\t3\t2\t0\t-2.1\t1\t:b:b:-1,\n",        // substituted not 0/1
      "7\tboat\t0\t3\t1\t0\tnan\t1\t:b:b:-1,\n",         // mean
      "7\tboat\t0\t3\t1\t0\t-2.1\t1\t:b:b,\n",           // phone of three parts
      "7\tboat\t0\t3\t1\t0\t-2.1\t1\t::b:-1,\n",         // phone without content
      "7\tboat\t0\t3\t1\t0\t-2.1\t1\t:b:b:low,\n",       // goodness
  };
  // A phone count of 0 with an empty last field is a valid row, unlike the first bad line, where
  // the field and its tab are absent.
  std::string text = good + "3\tthe\t0\t0\t0\t0\t0\t0\t\n";  // a syllable without phones
  for (const std::string& b : bad) text += b;
  std::size_t skipped = 0;
  const std::vector<syll_row> rows = scorefit::read_syll_table(text, &skipped);
  EXPECT_EQ(skipped, std::size(bad));
  ASSERT_EQ(rows.size(), 2u);
  // Writing the parsed row again and comparing the text covers the fields that are not checked one
  // by one below.
  EXPECT_EQ(scorefit::syll_table_line(rows[0]), good);
  ASSERT_EQ(rows[0].phone_list.size(), 3u);
  EXPECT_EQ(rows[0].phone_list[1].first_best, "iy");
  EXPECT_EQ(rows[0].phone_list[1].gwpp, -3.5);
  EXPECT_FALSE(rows[0].phone_list[2].has_gwpp);
  EXPECT_TRUE(rows[1].phone_list.empty());
}

// A syllable of a word: n phones, each "p<k>" recognised as itself with goodness mean.
syll_row syllable(std::size_t answer, int n, double mean, bool substituted, bool skipped = false) {
  syll_row r;
  r.answer = answer;
  r.word = "w";
  r.phones = n;
  r.mean = mean;
  r.substituted = substituted;
  r.skipped = skipped;
  // The first phone has an empty previous; after that each phone names the one before it, so n = 2
  // gives ("", p0) and (p0, p1). With n = 0 the list stays empty.
  for (int k = 0; k < n; ++k) r.phone_list.push_back({k ? "p" + std::to_string(k - 1) : "", "p" + std::to_string(k), "p" + std::to_string(k), true, mean});
  return r;
}

TEST(ScorefitDetect, ThresholdsByPhoneCountFallBackToThePooledPoint) {
  std::vector<syll_row> rows;
  // Three-phone syllables: substituted below -2, read as written above -1.5.
  for (int i = 0; i < 6; ++i) {
    // The substituted means run from -2.5 down to -3.0 and the others from -1.0 up to -0.5.
    // Nothing overlaps, so the point is the midpoint of -2.5 and -1.0, which is -1.75.
    rows.push_back(syllable(0, 3, -2.5 - 0.1 * i, true));
    rows.push_back(syllable(0, 3, -1.0 + 0.1 * i, false));
  }
  // Two-phone syllables: too few substituted ones for a point of their own.
  for (int i = 0; i < 2; ++i) rows.push_back(syllable(0, 2, -4.0, true));
  for (int i = 0; i < 6; ++i) rows.push_back(syllable(0, 2, -0.5, false));
  // Seven phones count as five; skipped syllables and rows left out do not move the points.
  for (int i = 0; i < 5; ++i) {
    // Five of each kind is exactly k_min_class, enough for a point of their own: the midpoint of
    // -3.0 and -2.0 is -2.5.
    rows.push_back(syllable(0, 7, -3.0, true));
    rows.push_back(syllable(0, 7, -2.0, false));
  }
  // If this skipped row counted, the three-phone cut would move to the midpoint of -2.5 and -1.2,
  // which is -1.85. The next row, at -9.0, is the one that use leaves out.
  rows.push_back(syllable(0, 3, -1.2, false, true));
  rows.push_back(syllable(1, 3, -9.0, false));
  std::vector<bool> use(rows.size(), true);
  use.back() = false;

  const scorefit::detect_models m = scorefit::fit_detect(rows, use);
  ASSERT_EQ(m.syll.size(), 5u);
  EXPECT_FLOAT_EQ(static_cast<float>(m.syll.at("3_phone")), -1.75f);
  EXPECT_FLOAT_EQ(static_cast<float>(m.syll.at("5_phone")), -2.5f);
  // The pooled point serves the counts without a point of their own.
  const double pooled = m.syll.at("1_phone");
  EXPECT_EQ(m.syll.at("2_phone"), pooled);
  EXPECT_EQ(m.syll.at("4_phone"), pooled);
  EXPECT_EQ(m.syll_text, scorefit::fit_detect(rows, use).syll_text);

  // A skipped syllable is marked whatever its mean; the rates count what the thresholds mark.
  EXPECT_TRUE(scorefit::threshold_marks(m, rows[rows.size() - 2]));
  // A syllable without phones has no threshold to fall below, so even -9.0 leaves it unmarked.
  EXPECT_FALSE(scorefit::threshold_marks(m, syllable(0, 0, -9.0, false)));
  const scorefit::syll_rates r = scorefit::syll_rates_of(m, rows, use);
  EXPECT_EQ(r.substituted, 6 + 2 + 5);
  EXPECT_EQ(r.substituted_marked, 13);
  // The 1 is the skipped row, which counts as clean here although the fit passes over it. The row
  // left out by use is not counted.
  EXPECT_EQ(r.clean, 6 + 6 + 5 + 1);
  EXPECT_EQ(r.clean_marked, 1);  // the skipped one
}

TEST(ScorefitDetect, ConfusionsOfReadingsAsWrittenAreAcceptedUnlessASubstitutionShowsThem) {
  auto with = [](bool substituted, const std::string& previous, const std::string& content, const std::string& best,
                 double g) {
    syll_row r = syllable(0, 1, g, substituted);
    // Replaces the phone that syllable() made, so the row holds just the context, phone and
    // recognition under test.
    r.phone_list = {{previous, content, best, true, g}};
    return r;
  };
  std::vector<syll_row> rows = {
      with(false, "t", "ah", "ax", -2.0), with(false, "t", "ah", "ax", -1.5),  // twice: accepted
      with(false, "t", "ah", "eh", -2.0),                                     // once only
      with(false, "k", "iy", "ih", -2.0), with(false, "k", "iy", "ih", -2.0),
      with(true, "k", "iy", "ih", -3.0),                                      // a substitution shows it
      with(false, "s", "ow", "ao", -0.5), with(false, "s", "ow", "ao", -0.8),  // goodness at or above -1
  };
  const scorefit::detect_models m = scorefit::fit_detect(rows);
  // One key remains: "eh" for t+ah was seen once, "ih" for k+iy also occurs in a substituted row,
  // and the s+ow rows have too high a goodness.
  ASSERT_EQ(m.confusions.size(), 1u);
  EXPECT_EQ(m.confusions.at("t+ah"), std::vector<std::string>{"ax"});
  EXPECT_NE(m.list_text.find("data_size = 1\n[data]\nt+ah|ax\n"), std::string::npos) << m.list_text;
  // Too few readings of any phone for a phone threshold.
  EXPECT_TRUE(m.phone.empty());
}

TEST(ScorefitDetect, PhoneThresholdsAreALowQuantileOfPhonesReadAsWritten) {
  std::vector<syll_row> rows;
  for (int i = 0; i < 101; ++i) {
    syll_row r = syllable(0, 1, 0.0, false);
    // The "aa" goodness values run from 0 to -5 in steps of 0.05, while "t" is constant, so its
    // quantile must be that constant.
    r.phone_list = {{"", "aa", "aa", true, -0.05 * i}, {"aa", "t", "t", true, -1.0}};
    rows.push_back(r);
  }
  for (int i = 0; i < 5; ++i) {
    syll_row r = syllable(0, 1, 0.0, true);
    // Five values of -40 would fill the low end of the "aa" values and pull the 2 % quantile down
    // to -40 if they were counted.
    r.phone_list = {{"", "aa", "iy", true, -40.0}};  // substituted phones teach no phone threshold
    rows.push_back(r);
  }
  const scorefit::detect_models m = scorefit::fit_detect(rows);
  ASSERT_EQ(m.phone.size(), 2u);
  // Sorted upwards the values start -5, -4.95, -4.9; 0.02 of the 100 steps between 101 values is
  // 2, which picks the third.
  EXPECT_FLOAT_EQ(static_cast<float>(m.phone.at("aa")), -4.9f);  // the 2 % quantile of 0 ... -5
  EXPECT_FLOAT_EQ(static_cast<float>(m.phone.at("t")), -1.0f);
}

TEST(ScorefitDetect, TheFilesLoadAsTheEnginesResources) {
  std::vector<syll_row> rows;
  for (int i = 0; i < 6; ++i) {
    // Six rows of each kind give the two-phone count its own point, and the t+ah row, read six
    // times as "ax", is frequent enough to become an accepted confusion.
    rows.push_back(syllable(0, 2, -2.5 - 0.1 * i, true));
    rows.push_back(syllable(0, 2, -1.0 + 0.1 * i, false));
    syll_row c = syllable(0, 1, -2.0, false);
    c.phone_list = {{"t", "ah", "ax", true, -2.0}};
    rows.push_back(c);
  }
  // These rows bring p0 over k_min_phone, so that the phone file has an entry to load.
  for (int i = 0; i < 20; ++i) rows.push_back(syllable(0, 1, -0.1 * i, false));
  const scorefit::detect_models m = scorefit::fit_detect(rows);
  ASSERT_FALSE(m.phone.empty());
  ASSERT_FALSE(m.confusions.empty());
  testutil::ScratchDir dir{"/tmp/vek-scorefit-detect-XXXXXX"};
  const std::string syll = dir.path() + "/syll_threshold.txt", phone = dir.path() + "/phone_threshold.txt",
                    list = dir.path() + "/syll_error_list.txt";
  testutil::WriteText(syll, m.syll_text);
  testutil::WriteText(phone, m.phone_text);
  testutil::WriteText(list, m.list_text);

  sres::cost_weight_res s;
  ASSERT_EQ(load_resource(s, syll), 0);
  for (const auto& [key, t] : m.syll) {
    const auto* item = static_cast<const sres::cost_weight_item*>(s.item_by_key(key.c_str()));
    ASSERT_NE(item, nullptr) << key;
    // Compared exactly: the text must carry enough digits for the engine to read back the same
    // float that the fitted double narrows to.
    EXPECT_EQ(item->weight, static_cast<float>(t));
  }
  sres::cost_weight_res p;
  ASSERT_EQ(load_resource(p, phone), 0);
  for (const auto& [key, t] : m.phone) {
    const auto* item = static_cast<const sres::cost_weight_item*>(p.item_by_key(key.c_str()));
    ASSERT_NE(item, nullptr) << key;
    EXPECT_EQ(item->weight, static_cast<float>(t));
  }
  sres::err_list_res e;
  ASSERT_EQ(load_resource(e, list), 0);
  const auto* item = static_cast<const sres::err_list_item*>(e.item_by_key("t+ah"));
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(item->count, 1);
  EXPECT_STREQ(item->entries[0], "ax");
}

}  // namespace
