/*
 * Checks the alignment of a paper's words with the words heard. Each result is reduced to a string
 * with one character a pair, so a whole alignment is compared at once with a short pattern. The
 * table runs the default options and also checks that no word is lost, repeated or moved; the
 * second test changes one option at a time and tries the letter comparisons directly.
 */
#include "engine/decode/ctc/word_align.h"

#include <gtest/gtest.h>

namespace {

using ctc::pair_kind;

// The order of the tests matters: a matched pair that is both joined and near shows as 'j'. The
// longer flag is read on substitutions only, so on a pair of another kind it would not show up in
// a pattern.
std::string kinds(const std::vector<ctc::word_pair>& pairs) {
  std::string out;
  for (const auto& p : pairs) {
    switch (p.kind) {
      case pair_kind::matched: out += p.joined ? 'j' : p.near ? 'n' : 'm'; break;
      case pair_kind::substituted: out += p.longer ? 'l' : 's'; break;
      case pair_kind::deleted: out += 'd'; break;
      case pair_kind::inserted: out += 'i'; break;
    }
  }
  return out;
}

// The "far longer" rows sit at the rule's bounds: "today" against "to" has 5 letters, which is
// just 2 + 3 and more than 2 * 2, so it is 'l'. "and" against "a" has three times the letters but
// only two more, so it stays 's'.
TEST(CtcWordAlign, AlignsTheTableOfCases) {
  struct row {
    std::vector<std::string> paper, heard;
    const char* kinds;
  } rows[] = {
      {{"i", "see", "a", "cat"}, {"i", "see", "a", "cat"}, "mmmm"},
      {{"i", "see", "a", "cat"}, {"i", "see", "a", "dog"}, "mmms"},
      {{"i", "see", "a", "cat"}, {"i", "see", "cat"}, "mmdm"},
      {{"i", "see", "a", "cat"}, {"i", "see", "a", "big", "cat"}, "mmmim"},
      {{"i", "see", "a", "cat"}, {}, "dddd"},
      {{}, {"hello"}, "i"},
      {{"the", "colour", "red"}, {"the", "color", "red"}, "mnm"},
      {{"they", "travelled"}, {"they", "traveled"}, "mn"},
      {{"a", "house"}, {"a", "horse"}, "ms"},   // a replaced letter in a short word is another word
      {{"it", "disables"}, {"it", "disabled"}, "ms"},
      {{"the", "conference"}, {"the", "conferencs"}, "mn"},  // ... not in a long one
      {{"the", "conference"}, {"the", "conferents"}, "ms"},  // two letters are
      {{"the", "cat"}, {"the", "cats"}, "ms"},  // too short for a near spelling
      {{"one", "two", "three"}, {"two", "three", "four"}, "dmmi"},
      // Word breaks: the same letters split or joined otherwise.
      {{"see", "you", "today"}, {"see", "you", "to", "day"}, "mmjj"},
      {{"every", "day", "now"}, {"everyday", "now"}, "jjm"},
      {{"twenty", "one"}, {"twentyone"}, "jj"},
      {{"don't", "go"}, {"dont", "go"}, "jm"},
      {{"to", "day", "we"}, {"today", "we"}, "jjm"},
      // Split at another letter: each pair a substitution, the run a pair longer than them.
      {{"see", "you", "to", "day"}, {"see", "you", "tod", "ay"}, "mmjjj"},
      {{"good", "bye"}, {"goo", "dbye"}, "jjj"},
      {{"a", "cat"}, {"acts"}, "ld"},  // other letters: no join (and "acts" is far longer than "a")
      // Far longer heard words: twice the letters and three more.
      {{"is", "a", "sunny"}, {"is", "garden", "sunny"}, "mlm"},
      {{"reading", "is", "good"}, {"reading", "happier", "good"}, "mlm"},
      {{"go", "to", "school"}, {"go", "today", "school"}, "mlm"},
      {{"is", "a", "cat"}, {"is", "and", "cat"}, "msm"},    // two more letters only
      {{"see", "the", "cat"}, {"see", "music", "cat"}, "msm"},  // not twice
      {{"a", "morning"}, {"a", "more"}, "ms"},  // shorter
  };
  for (const row& r : rows) {
    const auto pairs = ctc::align_words(r.paper, r.heard, {});
    EXPECT_EQ(kinds(pairs), r.kinds) << testing::PrintToString(r.paper) << " / " << testing::PrintToString(r.heard);
    // Every word of both lists once, in order.
    int p = 0, h = 0;
    // A negative index means the pair has no word on that side. This also happens within joined
    // runs: "today" against "to", "day" gives two 'j' pairs for one paper word. The counters move
    // only on a present word, so a skipped or repeated index fails here and a missing last word
    // fails at the size checks.
    for (const auto& pr : pairs) {
      if (pr.paper >= 0) EXPECT_EQ(pr.paper, p++);
      if (pr.heard >= 0) EXPECT_EQ(pr.heard, h++);
    }
    EXPECT_EQ(p, static_cast<int>(r.paper.size()));
    EXPECT_EQ(h, static_cast<int>(r.heard.size()));
  }
}

TEST(CtcWordAlign, NearSpellingFollowsItsOptions) {
  ctc::word_align_options off;
  off.near_spelling = false;
  EXPECT_EQ(kinds(ctc::align_words({"colour"}, {"color"}, off)), "s");
  ctc::word_align_options longer;
  longer.near_min_letters = 6;
  EXPECT_EQ(kinds(ctc::align_words({"colour"}, {"color"}, longer)), "s");
  ctc::word_align_options no_join;
  no_join.join_breaks = false;
  // Only the pair count and the absence of a join are fixed here; which of the two heard words is
  // paired with "today" is left open.
  EXPECT_EQ(kinds(ctc::align_words({"today"}, {"to", "day"}, no_join)).size(), 2u);
  EXPECT_EQ(kinds(ctc::align_words({"today"}, {"to", "day"}, no_join)).find('j'), std::string::npos);
  // One letter apart means one word has a single letter more, at any place; equal words and a
  // replaced letter do not count. Replacement is the separate test below, for words of equal
  // length that differ at exactly one place.
  EXPECT_TRUE(ctc::one_letter_apart("color", "colour"));
  EXPECT_TRUE(ctc::one_letter_apart("abcde", "abcd"));
  EXPECT_TRUE(ctc::one_letter_apart("xabcd", "abcd"));
  EXPECT_FALSE(ctc::one_letter_apart("abcd", "abcd"));
  EXPECT_FALSE(ctc::one_letter_apart("abcd", "abxd"));
  EXPECT_FALSE(ctc::one_letter_apart("abcdef", "abcd"));
  EXPECT_TRUE(ctc::one_letter_replaced("abcd", "abxd"));
  EXPECT_FALSE(ctc::one_letter_replaced("abcd", "abcd"));
  EXPECT_FALSE(ctc::one_letter_replaced("abcd", "axyd"));
  EXPECT_FALSE(ctc::one_letter_replaced("abcd", "abc"));
  ctc::word_align_options replace_shorter;
  replace_shorter.near_replace_min_letters = 5;
  EXPECT_EQ(kinds(ctc::align_words({"house"}, {"horse"}, replace_shorter)), "n");
  EXPECT_EQ(kinds(ctc::align_words({"house"}, {"horse"}, off)), "s");
  ctc::word_align_options no_longer;
  // Zero turns the mark off and does not merely drop the extra letters asked for: "garden" still
  // has far more than twice the letters of "a", yet the pair is a plain substitution.
  no_longer.far_longer_extra = 0;
  EXPECT_EQ(kinds(ctc::align_words({"a"}, {"garden"}, no_longer)), "s");
  EXPECT_EQ(kinds(ctc::align_words({"a"}, {"garden"}, {})), "l");
}

}  // namespace
