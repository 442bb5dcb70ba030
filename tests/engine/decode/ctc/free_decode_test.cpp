/*
 * Checks the greedy decoder on scripted posteriors, one frame a character: first which words come
 * out, then the frames each word covers and its confidence.
 */
#include "engine/decode/ctc/free_decode.h"

#include <gtest/gtest.h>

#include "tests/engine/decode/ctc/testutil/ctc_world.h"

namespace {

struct heard_row {
  const char* script;
  std::vector<std::string> words;
};

TEST(CtcFreeDecode, BestPathTable) {
  const w2v::letter_set s = ctc_test::english_letters();
  // In "B_OO_O_K||_A_L_L" the touching O frames merge and the blank keeps the next O apart, giving
  // BOOK; the doubled delimiter adds no empty word between BOOK and ALL.
  const heard_row rows[] = {
      {"__HH_EE_LL_LL_OO__", {"HELLO"}},
      {"HELLO", {"HELO"}},  // a repeat without a blank between is one letter
      {"BOOK|ALL", {"BOK", "AL"}},
      {"B_OO_O_K||_A_L_L", {"BOOK", "ALL"}},
      {"_GOOD__MORNING_", {"GODMORNING"}},  // no delimiter: one word
      {"||__||", {}},
      {"", {}},
      {"DON'T|", {"DON'T"}},
  };
  for (const heard_row& r : rows) {
    SCOPED_TRACE(r.script);
    const auto got = ctc::greedy_decoder().decode(ctc_test::posteriors_of(s, r.script), s);
    std::vector<std::string> words;
    for (const auto& h : got) words.push_back(h.text);
    EXPECT_EQ(words, r.words);
  }
}

TEST(CtcFreeDecode, FramesAndConfidence) {
  const w2v::letter_set s = ctc_test::english_letters();
  w2v::letter_posteriors p = ctc_test::posteriors_of(s, "__GO_|_NO__", 0.9);
  // Frame 3 is the O of "GO". Lowering it alone shows that confidence is the mean over the word's
  // frames, (0.9 + 0.5) / 2 = 0.7, and that "NO" keeps its 0.9.
  ctc_test::set_frame(&p, 3, {{ctc_test::token_of(s, 'O'), 0.5}});
  const auto got = ctc::greedy_decoder().decode(p, s);
  // An assert, since the lines below index both words.
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "GO");
  // Spans run from first to last letter frame: the blanks at 0, 1 and 4 stay outside.
  EXPECT_EQ(got[0].first_frame, 2);
  EXPECT_EQ(got[0].last_frame, 3);
  EXPECT_NEAR(got[0].confidence, (0.9 + 0.5) / 2, 1e-6);
  EXPECT_EQ(got[1].text, "NO");
  EXPECT_EQ(got[1].first_frame, 7);
  EXPECT_EQ(got[1].last_frame, 8);
  EXPECT_NEAR(got[1].confidence, 0.9, 1e-6);

  // A set without a word delimiter writes one word.
  w2v::letter_set no_delimiter = s;
  // The "|" token is still in the set, so its frame now comes out as a letter in the text.
  no_delimiter.word_delimiter = -1;
  const auto one = ctc::greedy_decoder().decode(p, no_delimiter);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].text, "GO|NO");
}

}  // namespace
