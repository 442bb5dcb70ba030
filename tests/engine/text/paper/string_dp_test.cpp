// Word-string alignment: pairings, skips and jumps with their tie order, mode 1's runs and weak
// insertions, the two rates, and the jump-scan shortcut against the full scan.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/text/paper/string_dp.h"

namespace {

using words = std::vector<std::string>;

std::string ops(const dp::string_dp& d) {
  std::string out;
  for (const dp::align_entry& e : d.entries) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.kind) + ":" + e.word + (e.other_word.empty() ? "" : "/" + e.other_word);
  }
  return out;
}

TEST(StringDp, AlignsTheTableOfCases) {
  struct row {
    words first, second;
    std::string entries;
    float accuracy, correct;
    float mismatch = -1.2f;
    std::vector<float> weights = {};
    std::uint8_t mode = 0;
  } rows[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}, "0:a 0:b 0:c", 1.0f, 1.0f},
      {{"a", "b", "c"}, {"a", "x", "c"}, "0:a 128:x/b 0:c", 2.0f / 3, 2.0f / 3},
      {{"a", "b"}, {"a"}, "0:a 16:b", 0.5f, 0.5f},
      {{"a"}, {"a", "b"}, "0:a 32:b", 0.0f, 1.0f},
      {{}, {"x", "y"}, "32:x 32:y", 0.0f, 0.0f},
      {{"x", "y"}, {}, "16:x 16:y", 0.0f, 0.0f},
      {{}, {}, "", 0.0f, 0.0f},
      {{"Word"}, {"word"}, "128:word/Word", 0.0f, 0.0f},
      // With the title costs a jump never wins: b is left unpaired.
      {{"a", "b", "c"}, {"a", "c"}, "0:a 16:b 0:c", 2.0f / 3, 2.0f / 3},
      // A cheaper mismatch makes c's pairing a jump from the cell of a; the back-trace steps
      // diagonally from it, so b and c both come out as 16 and c counts as a match.
      {{"a", "b", "c"}, {"a", "c"}, "0:a 16:b 16:c", 2.0f / 3, 2.0f / 3, -0.5f},
      // A number rewritten into two words: the tie goes to skipping the second-string word first.
      {{"i", "am", "12", "now"}, {"i", "am", "twelve", "years", "now"}, "0:i 0:am 128:twelve/12 32:years 0:now",
       2.0f / 4, 3.0f / 4},
      // Mode 1: runs shape the rewards; an unpaired word above -3 is 64, at -3 or below 32.
      {{"a", "b", "c"}, {"a", "b", "x", "y", "c"}, "0:a 0:b 64:x 32:y 0:c", 1.0f / 3, 1.0f,
       -1.2f, {1.0f, 1.0f, 0.0f, -3.0f, 2.0f}, 1},
      {{"a"}, {"z"}, "128:z/a", 0.0f, 0.0f, -1.2f, {-5.0f}, 1},
  };
  for (const row& r : rows) {
    dp::string_dp d(-1.0f, -1.0f, r.mismatch, 0.1f, 0.1f, 0.1f);
    dp::align_input in;
    in.first = r.first;
    in.second = r.second;
    in.weights = r.weights;
    in.mode = r.mode;
    SCOPED_TRACE(r.entries);
    EXPECT_EQ(d.align(in), 0);
    EXPECT_EQ(ops(d), r.entries);
    EXPECT_FLOAT_EQ(d.accuracy, r.accuracy);
    EXPECT_FLOAT_EQ(d.correct_rate, r.correct);
  }
}

TEST(StringDp, ModeOneWithoutEnoughWeightsIsRefused) {
  dp::string_dp d;
  dp::align_input in;
  in.first = {"a"};
  in.second = {"a"};
  ASSERT_EQ(d.align(in), 0);
  EXPECT_EQ(d.entries.size(), 1u);
  in.second = {"a", "b"};
  in.weights = {1.0f};
  in.mode = 1;
  EXPECT_EQ(d.align(in), 6);
  EXPECT_TRUE(d.entries.empty());
  EXPECT_EQ(d.correct_rate, 0.0f);
  in.mode = 2;  // any value other than 1 is mode 0
  EXPECT_EQ(d.align(in), 0);
  EXPECT_EQ(ops(d), "0:a 32:b");
}

TEST(StringDp, DefaultCostsAndAReplacedResult) {
  dp::string_dp d;
  EXPECT_FLOAT_EQ(d.skip_second_cost, -1.0f);
  EXPECT_FLOAT_EQ(d.skip_first_cost, -1.0f);
  EXPECT_FLOAT_EQ(d.mismatch_cost, -1.2f);
  EXPECT_FLOAT_EQ(d.weight_gain, 0.1f);
  dp::align_input in;
  in.first = {"a", "b"};
  in.second = {"a", "b"};
  d.align(in);
  in.second = {"b"};
  d.align(in);
  EXPECT_EQ(ops(d), "16:a 0:b");
}

// Ties: a pairing only when strictly better than both skips; of two equal skips the first-string
// word's. The reward of an equal pair in mode 0 is weight x gain + 1, so a weight sets it.
TEST(StringDp, TiesLeaveThePairingAndTakeTheFirstStringSkip) {
  struct row {
    float weight;
    const char* entries;
    float accuracy, correct;
  } rows[] = {
      // Pairing 1 + (-3) = -2 equals both skips (-1 - 1): the first-string word is skipped, then
      // the second-string one (written in alignment order).
      {-3.0f, "32:a 16:a", -1.0f, 0.0f},
      // A hair better than the skips: the pair.
      {-2.99f, "0:a", 1.0f, 1.0f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.weight);
    dp::string_dp d(-1.0f, -1.0f, -1.2f, 1.0f, 0.1f, 0.1f);
    dp::align_input in;
    in.first = {"a"};
    in.second = {"a"};
    in.weights = {r.weight};
    ASSERT_EQ(d.align(in), 0);
    EXPECT_EQ(ops(d), r.entries);
    EXPECT_FLOAT_EQ(d.accuracy, r.accuracy);
    EXPECT_FLOAT_EQ(d.correct_rate, r.correct);
  }
  // A mismatch equal to both skips is not taken either.
  dp::string_dp d(-1.0f, -1.0f, -2.0f, 0.1f, 0.1f, 0.1f);
  dp::align_input in;
  in.first = {"a"};
  in.second = {"b"};
  ASSERT_EQ(d.align(in), 0);
  EXPECT_EQ(ops(d), "32:b 16:a");
}

// Where the mismatch is cheaper than skipping a first-string word no jump can win, so leaving the
// scan out changes nothing: compare with the full scan on seeded random pairs.
TEST(StringDp, SkippedJumpScanEqualsTheFullScan) {
  std::mt19937 rng(20261217);
  const char* vocab[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < 1000; ++i) {
    dp::align_input in;
    const int n = static_cast<int>(rng() % 9), m = static_cast<int>(rng() % 9);
    for (int k = 0; k < n; ++k) in.first.push_back(vocab[rng() % 5]);
    for (int k = 0; k < m; ++k) in.second.push_back(vocab[rng() % 5]);
    const bool mode1 = rng() % 2;
    if (mode1 || rng() % 2)
      for (int k = 0; k < m; ++k) in.weights.push_back(static_cast<float>(static_cast<int>(rng() % 9) - 5));
    in.mode = mode1 ? 1 : 0;
    const float mismatch = (i % 3 == 0) ? -1000.0f : -1.0f - 0.1f * static_cast<float>(1 + rng() % 10);
    dp::string_dp fast(-1.0f, -1.0f, mismatch, 0.1f, 0.1f, 0.1f), full(-1.0f, -1.0f, mismatch, 0.1f, 0.1f, 0.1f);
    ASSERT_EQ(fast.align(in), 0);
    ASSERT_EQ(full.align_full_scan(in), 0);
    ASSERT_EQ(ops(fast), ops(full)) << "pair " << i;
    ASSERT_EQ(std::memcmp(&fast.accuracy, &full.accuracy, sizeof(float)), 0);
    ASSERT_EQ(std::memcmp(&fast.correct_rate, &full.correct_rate, sizeof(float)), 0);
  }
}

}  // namespace

namespace {

// The phone alignment of the word-reading check (-1.0 for either unpaired phone, -1.2 for two
// different ones): the table of cases with its vowel rule and tie order.
TEST(StringDpPhones, AlignsTheTableOfCases) {
  struct row {
    words first, second;
    std::string entries;
    float total, accuracy, correct;
    float skip = -1.0f;
  };
  const row rows[] = {
      {{"k", "ae", "t"}, {"k", "ae", "t"}, "0:k 0:ae 0:t", 3.0f, 1.0f, 1.0f},
      {{"k", "ae", "t"}, {"k", "ah", "t"}, "0:k 128:ah/ae 0:t", 0.8f, 2.0f / 3, 2.0f / 3},
      // A vowel is never paired with a consonant: one unpaired phone on each side.
      {{"ae"}, {"t"}, "32:t 16:ae", -2.0f, -1.0f, 0.0f},
      // Equal up and left moves end in the first-string phone unpaired (left): traced back from
      // the last cell, the deletion comes last.
      {{"t"}, {"d"}, "32:d 16:t", -1.0f, -1.0f, 0.0f, -0.5f},
      {{"k", "ae", "t"}, {}, "16:k 16:ae 16:t", -3.0f, 0.0f, 0.0f},
      {{}, {"s", "ih"}, "32:s 32:ih", -2.0f, 0.0f, 0.0f},
      {{"s", "t", "aa", "p"}, {"s", "aa", "p"}, "0:s 16:t 0:aa 0:p", 2.0f, 0.75f, 0.75f},
      {{"b", "ae", "d"}, {"b", "ae", "d", "ah"}, "0:b 0:ae 0:d 32:ah", 2.0f, 2.0f / 3, 1.0f},
  };
  for (const row& r : rows) {
    dp::string_dp d(r.skip, r.skip, -1.2f, 0.1f, 0.1f, 0.1f);
    dp::align_input in;
    in.first = r.first;
    in.second = r.second;
    const float total = d.align_phones(in);
    EXPECT_EQ(ops(d), r.entries) << r.entries;
    EXPECT_NEAR(total, r.total, 1e-5f) << r.entries;
    EXPECT_NEAR(d.accuracy, r.accuracy, 1e-6f) << r.entries;
    EXPECT_NEAR(d.correct_rate, r.correct, 1e-6f) << r.entries;
  }
}

TEST(StringDpPhones, VowelTable) {
  EXPECT_EQ(dp::vowel_index("aa"), 1);
  EXPECT_EQ(dp::vowel_index("ax"), 7);
  EXPECT_EQ(dp::vowel_index("uw"), 20);
  EXPECT_EQ(dp::vowel_index("t"), -1);
  EXPECT_EQ(dp::vowel_index(""), -1);
  EXPECT_EQ(dp::vowel_index("aa0"), -1);
}

}  // namespace
