// The study-mode measures: the weighted edit distance over phone labels and the LCS ratio.
#include "engine/decode/submods/edit_measures.h"

#include <gtest/gtest.h>

#include <cstring>

#include "engine/trellis/trvd_types.h"

namespace {

using edit_measures::costs;
using tokens_t = std::vector<std::string>;

TEST(EditMeasures, DistancesAndRatios) {
  const costs unit{1, 1, 1, 1, 1};
  const costs dear_insert{50, 1, 1, 1, 0};  // insertions dear, except after the last expected token
  struct row {
    const char* what;
    tokens_t recognised, expected;
    costs c;
    float raw, dist, lcs;
  } rows[] = {
      {"equal pair", {"aa", "b"}, {"ah", "b"}, unit, 0, 0, 0.5f},
      {"equal", {"k", "ae", "t"}, {"k", "ae", "t"}, unit, 0, 0, 1},
      {"consonant for consonant", {"k", "ae", "d"}, {"k", "ae", "t"}, unit, 1, 1.0f / 3, 2.0f / 3},
      // A vowel for a consonant costs 1000 times: a deletion and an insertion are cheaper.
      {"vowel for consonant", {"aa"}, {"b"}, unit, 2, 2, 0},
      {"vowel for consonant, dear", {"aa"}, {"b"}, costs{600, 600, 1, 600, 600}, 1000, 1000, 0},
      {"trailing recognised tokens", {"x", "y"}, {"x"}, dear_insert, 0, 0, 1},
      {"leading recognised token", {"y", "x"}, {"x"}, costs{1, 5, 5, 3, 10}, 3, 3, 1},
      {"a token left out", {"k", "t"}, {"k", "ae", "t"}, costs{1, 2, 1, 1, 1}, 2, 2.0f / 3, 2.0f / 3},
      {"nothing recognised", {}, {"a", "b", "c", "d"}, unit, 4, 1, 1},
      {"nothing expected", {"a"}, {}, unit, 0, 0, 0},
      {"both empty", {}, {}, unit, 0, 0, 0},
  };
  for (const auto& r : rows) {
    EXPECT_FLOAT_EQ(edit_measures::raw_distance(r.recognised, r.expected, r.c), r.raw) << r.what;
    EXPECT_FLOAT_EQ(edit_measures::edit_distance(r.recognised, r.expected, r.c), r.dist) << r.what;
    EXPECT_FLOAT_EQ(edit_measures::lcs_ratio(r.recognised, r.expected), r.lcs) << r.what;
  }
}

TEST(EditMeasures, VowelsAndEqualPairs) {
  // A vowel for another label costs 1000 times the replacement, a consonant for a consonant once.
  const costs dear{600, 600, 1, 600, 600};
  for (const char* v : {"aa", "ar", "ax", "ir", "oo", "ur", "uw"})
    EXPECT_FLOAT_EQ(edit_measures::raw_distance({v}, {"b"}, dear), 1000) << v;
  for (const char* c : {"d", "ng", "AA", "aa1"}) EXPECT_FLOAT_EQ(edit_measures::raw_distance({c}, {"b"}, dear), 1) << c;
  for (auto [a, b] : {std::pair{"n", "ng"}, {"ng", "n"}, {"dh", "dz"}, {"th", "s"}, {"er", "ax"}})
    EXPECT_TRUE(edit_measures::equal_pair(a, b)) << a << " " << b;
  for (auto [a, b] : {std::pair{"aa", "aa"}, {"aa", "ae"}, {"s", "z"}, {"dh", "th"}})
    EXPECT_FALSE(edit_measures::equal_pair(a, b)) << a << " " << b;
  // An equal pair costs nothing as a substitution.
  EXPECT_FLOAT_EQ(edit_measures::raw_distance({"th"}, {"s"}, costs{1, 1, 1, 1, 1}), 0);
}

TEST(EditMeasures, TokensOfTheTwoTexts) {
  trvd_word_result words[5] = {};
  const char* texts[] = {"<s>", "k ae", "t", "</s>", "sil"};
  for (int i = 0; i < 5; ++i) std::strncpy(words[i].text, texts[i], sizeof words[i].text);
  // Only the sentence marks leave the recognised text; words with blanks give several tokens.
  EXPECT_EQ(edit_measures::recognised_tokens(words, 5), (tokens_t{"k", "ae", "t", "sil"}));
  std::memset(words[1].text, 'a', sizeof words[1].text);  // a text filling its field
  EXPECT_EQ(edit_measures::recognised_tokens(words, 2), (tokens_t{std::string(28, 'a')}));
  EXPECT_TRUE(edit_measures::recognised_tokens(nullptr, 3).empty());
  EXPECT_EQ(edit_measures::reference_tokens({"sil", "k", "ae\tt", "sp", "fil", "  ", "s"}),
            (tokens_t{"k", "ae", "t", "s"}));
}

}  // namespace
