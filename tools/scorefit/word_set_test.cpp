// The read-word target's set, table and fit (tools/scorefit/word_set.h) on small fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tools/scorefit/word_set.h"

namespace {

using scorefit::word_answer;
using scorefit::word_row;

// word_set pushes the right answer and then its wrong partner, so even indexes are right and i + 1
// is the same reading on another paper. Three floors, three routes and two papers make the 18
// answers a word.
TEST(WordSet, EachWordIsReadOnItsOwnPaperAndAnotherUnderEveryFloorOnEveryRoute) {
  const std::vector<word_answer> set = scorefit::word_set();
  ASSERT_EQ(set.size(), 18u * scorefit::k_word_count);
  std::set<std::string> texts(std::begin(scorefit::k_word_texts), std::end(scorefit::k_word_texts));
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(scorefit::k_word_count)) << "no word twice";
  for (std::size_t i = 0; i < set.size(); i += 2) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(set[i].right());
    EXPECT_FALSE(set[i + 1].right());
    EXPECT_EQ(set[i + 1].word, set[i].word) << "the same recording";
    EXPECT_EQ(set[i + 1].floor, set[i].floor);
    EXPECT_EQ(set[i + 1].route, set[i].route);
    EXPECT_EQ(set[i + 1].silence_after, set[i].silence_after);
    // Only the demo microphone leaves digital silence after the reading; the codec's routes are
    // coded.
    EXPECT_EQ(set[i].silence_after > 0, set[i].route == scorefit::route_demo_mic);
    EXPECT_EQ(set[i].coded(), set[i].route != scorefit::route_file);
  }
  // Every word on every route under every floor.
  std::set<std::tuple<int, int, int>> seen;
  for (const word_answer& a : set) seen.insert({a.word, a.floor, a.route});
  // The two answers of a pair share one key, which leaves 3 floors times 3 routes, nine keys a
  // word.
  EXPECT_EQ(seen.size(), 9u * scorefit::k_word_count);
  // A shorter set is the start of the longer one.
  const std::vector<word_answer> short_set = scorefit::word_set(10);
  ASSERT_EQ(short_set.size(), 180u);
  // The other paper wraps at k_word_count and not at the number of words asked for: word 9 gets
  // paper 16 in both sets. Wrapping at the shorter count would break this prefix rule.
  for (std::size_t i = 0; i < short_set.size(); ++i) EXPECT_EQ(short_set[i].paper, set[i].paper);
}

TEST(WordSet, TheSplitKeepsAWordsAnswersTogether) {
  const std::vector<word_answer> set = scorefit::word_set();
  const std::vector<bool> train = scorefit::word_training(set);
  int words_in_training = 0;
  // Steps of 18 rely on the word being the outermost loop of word_set, so each block holds one
  // word's answers.
  for (std::size_t i = 0; i < set.size(); i += 18) {
    for (std::size_t k = 1; k < 18; ++k) EXPECT_EQ(train[i + k], train[i]) << i;
    words_in_training += train[i];
  }
  // 0.7 of 60 words is 42, so 40 to 44 training words pass.
  EXPECT_NEAR(words_in_training, 0.7 * scorefit::k_word_count, 2.0);
}

TEST(WordSet, AnswerSamplesPadTheReadingAndLayTheFloorUnderIt) {
  const std::vector<std::int16_t> speech(1600, 1000);
  const struct {
    int floor;
    double pad;
  } cases[] = {{0, 0.5}, {1, 1.0}, {2, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.floor);
    // Route and silence_after keep their defaults here, so no digital silence is added to the
    // length checked below.
    const word_answer a{0, 0, c.floor, c.pad};
    const std::vector<std::int16_t> out = scorefit::word_answer_samples(speech, a, 3);
    // The lead-in is an integer division, 5333 samples. With a pad of 0.5 the length is 5333 +
    // 1600 + 8000 = 14933.
    ASSERT_EQ(out.size(), 16000u / 3 + speech.size() + static_cast<std::size_t>(c.pad * 16000));
    const int peak = scorefit::k_word_floors[c.floor];
    int most = 0;
    for (std::size_t n = 0; n < 16000 / 3; ++n) most = std::max(most, std::abs(static_cast<int>(out[n])));
    if (peak == 0) {
      EXPECT_EQ(most, 0) << "digital silence";
    } else {
      EXPECT_LE(most, peak);
      // Over 5333 uniform draws the loudest one lies far above half the peak, so this fails if the
      // noise is missing or scaled down.
      EXPECT_GT(most, peak / 2);
    }
    EXPECT_EQ(scorefit::word_answer_samples(speech, a, 3), out) << "seeded by the answer";
  }
  // The demo microphone's digital silence comes after the floor.
  word_answer mic{0, 0, 2, 0.25, scorefit::route_demo_mic, 0.5};
  const std::vector<std::int16_t> heard = scorefit::word_answer_samples(speech, mic, 3);
  // 4000 samples are the 0.25 second pad and the 8000 after them the 0.5 second silence. The
  // silence is appended after the noise loop, which is why it stays exactly zero.
  const std::size_t floor_end = 16000 / 3 + speech.size() + 4000;
  ASSERT_EQ(heard.size(), floor_end + 8000);
  EXPECT_NE(heard[floor_end - 1], 0);
  for (std::size_t n = floor_end; n < heard.size(); ++n) ASSERT_EQ(heard[n], 0) << n;
  // Sums saturate instead of wrapping.
  const std::vector<std::int16_t> loud(100, 32767);
  const std::vector<std::int16_t> out = scorefit::word_answer_samples(loud, word_answer{0, 0, 2, 0.0}, 1);
  ASSERT_EQ(out.size(), 16000u / 3 + loud.size());
  // 32767 plus noise of -300 to 300 is clamped to 32467 to 32767; a wrapped sum would land near
  // -32768.
  for (std::size_t n = 16000 / 3; n < out.size(); ++n) EXPECT_GE(out[n], 32767 - 300);
}

TEST(WordTable, LinesRoundTripAndBadLinesAreSkipped) {
  word_row r;
  r.answer = 7;
  r.total = 4.25;
  // The table keeps a row with an exception code; it is the fit and the rates that pass over it.
  r.exception = 28689;
  r.features = {{"integrity", 1.0}, {"likelihood", -3.4028234663852886e+38}, {"word_gwpp", -0.123456789012345}};
  const std::string line = scorefit::word_table_line(r);
  // Starting from 9 shows that the count is written even when no line is bad.
  std::size_t skipped = 9;
  // The line already ends in a newline, so the extra one makes an empty line, which the reader
  // passes over without counting.
  const std::vector<word_row> back = scorefit::read_word_table(line + "\n" + line, &skipped);
  EXPECT_EQ(skipped, 0u);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].answer, 7u);
  EXPECT_EQ(back[0].total, 4.25);
  EXPECT_EQ(back[0].exception, 28689);
  // Exact equality, so the written digits must bring back the same doubles, the lowest float
  // included.
  EXPECT_EQ(back[0].features, r.features);

  const char* const bad[] = {
      "x\t1\t0\ta=1",           // answer not a number
      "-1\t1\t0\ta=1",          // negative answer
      "1.5\t1\t0\ta=1",         // fractional answer
      "1\tnan\t0\ta=1",         // total not finite
      "1\t1\t0",                // no feature field
      "1\t1\t0\t=1",            // feature without a name
      "1\t1\t0\ta=inf",         // feature not finite
      "1\t1\t0\ta",             // feature without a value
      "1\t1\t2.5\ta=1",         // fractional exception code
  };
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    std::size_t n = 0;
    EXPECT_TRUE(scorefit::read_word_table(b, &n).empty());
    EXPECT_EQ(n, 1u);
  }
}

// Rows of a small set whose feature "word_gwpp" is high for the words read right and low for the
// others, with a constant and a frameless likelihood feature the fit must leave out.
std::vector<word_row> separable_rows(const std::vector<word_answer>& set) {
  std::vector<word_row> rows;
  for (std::size_t i = 0; i < set.size(); ++i) {
    word_row r;
    r.answer = i;
    r.total = 5;
    // Must be set: the default of -1 counts as an exception and would keep the row out of the fit.
    r.exception = 0;
    // The jitter runs from 0 to 0.2, so right rows lie in -0.9 to -0.7 and wrong ones in -2.0 to
    // -1.8. The classes never overlap, and the feature still varies within each.
    const double jitter = 0.05 * static_cast<double>(i % 5);
    r.features = {{"word_gwpp", set[i].right() ? -0.7 - jitter : -2.0 + jitter},
                  {"time_gauss", 1.0},
                  {"sil_len", static_cast<double>(i)},
                  {"likelihood", i % 7 == 0 ? -3.4028234663852886e+38 : -150.0}};
    rows.push_back(r);
  }
  return rows;
}

TEST(WordFit, TellsTheWordReadFromAnotherWordAndRepeatsItsBytes) {
  const std::vector<word_answer> set = scorefit::word_set(10);
  const std::vector<word_row> rows = separable_rows(set);
  const std::vector<bool> use(rows.size(), true);
  const scorefit::word_model m = scorefit::fit_read_word(set, rows, use);
  ASSERT_FALSE(m.text.empty());
  EXPECT_EQ(scorefit::fit_read_word(set, rows, use).text, m.text);
  // One frameless row in seven is enough to drop likelihood for the whole fit, since a feature
  // must stay within 1e6 on every used row.
  EXPECT_EQ(m.lr.names, std::vector<std::string>{"word_gwpp"})
      << "constant features give no weight; frameless ones and those outside the list are left out";
  EXPECT_NE(m.text.find("name = score_item_word_lr"), std::string::npos) << m.text;
  std::vector<double> totals;
  // Totals are matched to rows by index, so one is pushed for each row, in order.
  for (const word_row& r : rows) totals.push_back(scorefit::word_total(m, r));
  for (double t : totals) {
    EXPECT_GE(t, 0.0);
    EXPECT_LE(t, 5.0);
  }
  const scorefit::word_rates r = scorefit::word_rates_of(set, rows, totals, use);
  EXPECT_EQ(r.right, 90);
  EXPECT_EQ(r.wrong, 90);
  // 10 words times 3 floors times 3 routes; a pair counts only when both its right and its wrong
  // row were seen.
  EXPECT_EQ(r.pairs, 90) << "a pair a word, floor and route";
  EXPECT_EQ(r.pairs_ordered, 90);
  EXPECT_EQ(r.right_high, 90);
  const scorefit::word_rates codec = scorefit::word_rates_of(set, rows, totals, use, scorefit::route_codec);
  EXPECT_EQ(codec.right, 30) << "one route's answers";
  EXPECT_EQ(codec.pairs, 30);
  EXPECT_EQ(r.wrong_low, 90);
}

TEST(WordFit, RefusesRowsOfOneKindOrOutsideTheSet) {
  const std::vector<word_answer> set = scorefit::word_set(4);
  std::vector<word_row> rows = separable_rows(set);
  std::vector<bool> right_only(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) right_only[i] = set[i].right();
  // With a single label there is nothing to separate, and the fit returns an empty model before
  // the regression runs.
  EXPECT_TRUE(scorefit::fit_read_word(set, rows, right_only).text.empty());
  EXPECT_TRUE(scorefit::fit_read_word(set, rows, std::vector<bool>(rows.size(), false)).text.empty());
  // Moves the answers from 0 to 71 up to 72 to 143, all past the set's end, so no row is used or
  // looked up.
  for (word_row& r : rows) r.answer += set.size();
  EXPECT_TRUE(scorefit::fit_read_word(set, rows, std::vector<bool>(rows.size(), true)).text.empty());
  // A model without feature names gives 0 whatever the row holds.
  EXPECT_EQ(scorefit::word_total(scorefit::word_model{}, rows[0]), 0.0);
}

}  // namespace
