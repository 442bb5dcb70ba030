#include "engine/text/normalise/window.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/text/normalise/pool.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"

namespace {

using token = std::pair<int, std::string>;

struct window_fixture : fe_test::window_base {
  std::vector<token> tokens() const {
    std::vector<token> got;
    for (int s = w.first; s < w.first + w.count; ++s) got.emplace_back(w.type[s], std::string(window_text(&w, s), w.length[s]));
    return got;
  }
};

struct merge_case {
  const char* name;
  std::string text;
  bool pinyin;
  std::vector<token> tokens;
};

TEST_F(window_fixture, MergeRulesJoinTokensThatBelongTogether) {
  const std::vector<merge_case> cases = {
      {"apostrophe", "don\xa3\xa7t", false, {{5, "don't"}, {0, ""}}},
      {"hyphen", "well\xa3\xadknown", false, {{5, "well-known"}, {0, ""}}},
      {"plural apostrophe before a space", "cats\xa3\xa7\xa1\xa1x", false,
       {{5, "cats"}, {2, "\xa1\xa1"}, {2, "\xa1\xa1"}, {5, "x"}, {0, ""}}},
      {"decimal with two tokens after it", "3\xa3\xae" "14ab\xa3\xac", false,
       {{4, "3.14"}, {5, "ab"}, {2, "\xa3\xac"}, {0, ""}}},
      {"decimal at the end", "3\xa3\xae" "14", false, {{4, "3.14"}, {0, ""}}},
      {"bracketed year and month", "\xa3\xa8" "2008\xa3\xae" "12", false,
       {{2, "\xa3\xa8"}, {3, "2008"}, {2, "\xa3\xae"}, {3, "12"}, {0, ""}}},
      {"dotted digits", "1\xa3\xae" "2\xa3\xae" "3", false,
       {{3, "1"}, {2, "\xa3\xae"}, {3, "2"}, {2, "\xa3\xae"}, {3, "3"}, {0, ""}}},
      {"tone-marked vowel", "h\xa8\xa3o", false, {{7, "hao3"}, {0, ""}}},
      {"tone-marked vowel before a comma", "m\xa8\xa1\xa3\xac", false, {{7, "ma1"}, {2, "\xa3\xac"}, {0, ""}}},
      {"tone digit with pinyin input", "ma3", true, {{7, "ma3"}, {0, ""}}},
      {"tone digit without pinyin input", "ma3", false, {{5, "ma"}, {3, "3"}, {0, ""}}},
      {"pinyin letter with pinyin input", "h\xa8\xa3o", true, {{7, "hao3"}, {0, ""}}},
      {"reading in brackets", "\xd0\xd0\xa3\xdb\xa3\xbdh\xa8\xa2ng\xa3\xdd", false,
       {{6, "\xd0\xd0"}, {1, "\xa3\xdb\xa3\xbdhang2\xa3\xdd"}, {0, ""}}},
  };
  for (const auto& c : cases) {
    start(c.text, c.pinyin);
    EXPECT_EQ(tokens(), c.tokens) << c.name;
    EXPECT_EQ(w.end_of_input, -1) << c.name;
  }
}

TEST_F(window_fixture, TokensKeepTheirReaderPositions) {
  start("ab\xd6\xd0" "12");
  ASSERT_EQ(w.count, 4);
  EXPECT_EQ(w.start[0], 0u);
  EXPECT_EQ(w.end[0], 2u);
  EXPECT_EQ(w.start[1], 2u);
  EXPECT_EQ(w.end[1], 4u);
  EXPECT_EQ(w.end[2], 6u);
  EXPECT_EQ(w.start[3], w.end[3]);
}

TEST_F(window_fixture, EmptyInputAndFullWindow) {
  start("");
  EXPECT_EQ(tokens(), (std::vector<token>{{0, ""}}));
  EXPECT_EQ(w.end_of_input, -1);

  std::string many;
  for (int i = 0; i < 70; ++i) many += "\xa3\xac";
  start(many);
  EXPECT_EQ(w.count, 64);
  EXPECT_EQ(w.end_of_input, 0);
  window_fill(env, &w);  // a full window stays as it is
  EXPECT_EQ(w.count, 64);
}

TEST_F(window_fixture, ConsumingPast128BytesReusesTheBufferStart) {
  std::string text;
  for (int i = 0; i < 25; ++i) text += "abcdef\xa3\xac";
  text += "xyz";
  start(text);
  ASSERT_EQ(w.count, 52);
  window_consume(env, &w, 3);
  EXPECT_EQ(w.consumed, 14);  // below the limit the text stays put
  EXPECT_EQ(w.offset[w.first], 14);
  window_consume(env, &w, 47);
  EXPECT_EQ(w.consumed, 0);  // past 128 the live text moves to the buffer start
  EXPECT_EQ(w.used, 3);
  EXPECT_EQ(w.offset[w.first], 0);
  window_compact(&w);
  EXPECT_EQ(tokens(), (std::vector<token>{{5, "xyz"}, {0, ""}}));
}

TEST_F(window_fixture, CompactMovesLiveSlotsAndFlagsDown) {
  start("ab\xa3\xac" "cd\xa3\xac" "ef");
  for (int s = 0; s < w.count; ++s) w.flags[s] = static_cast<std::uint8_t>(s + 1);
  w.first_unmarked = 4;
  window_consume(env, &w, 2);
  window_compact(&w);
  EXPECT_EQ(w.first, 0);
  EXPECT_EQ(w.first_unmarked, 2);
  EXPECT_EQ(w.flags[0], 3);
  EXPECT_EQ(w.flags[1], 4);
  EXPECT_EQ(w.flags[2], 0);  // from the first unmarked slot on the marks are cleared
  EXPECT_EQ(tokens(), (std::vector<token>{{5, "cd"}, {2, "\xa3\xac"}, {5, "ef"}, {0, ""}}));
  window_mark_begin(&w);
  EXPECT_EQ(w.first_unmarked, 0);
}

}  // namespace
