/*
 * Tests the scans that run over a window of text tokens: recognising addresses and abbreviations,
 * deciding the language, classifying sentences and choosing where to break. Each case loads text
 * with start and then inspects slot numbers or the per-slot flags. The break has to be found
 * before punctuation or languages are marked, and the tests keep to that order.
 */
#include "engine/text/normalise/scans.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/normalise/pool.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"
#include "tests/engine/text/normalise/testutil/text_fixture.h"

namespace {

using fe_test::gbk;

struct scan_fixture : fe_test::window_base {
  // The class is the four bits above the two language bits of a slot's flags, so class 12 is
  // stored as 0x30.
  int cls(int slot) const { return (w.flags[slot] >> 2) & 15; }
};

TEST_F(scan_fixture, AddressesAndAbbreviations) {
  struct unit_case {
    const char* text;
    int (*scan)(const token_window*, int);
    int expected;
  };
  // The expected values count slots, not characters: www, dot, abc, dot, com make 5, and blanks
  // and punctuation take slots too. "No." counts only with a number behind it, which then belongs
  // to the length: 4 slots for "No. 5".
  const std::vector<unit_case> cases = {
      {"www.abc.com x", &url_length, 5},
      {"http://ab.cn x", &url_length, 7},
      {"abc.xyz x", &url_length, 0},
      {"ab.co x", &url_length, 3},  // the start of a suffix counts
      {"me@ab.com x", &email_length, 5},
      {"me@ab x", &email_length, 0},
      {"Dr.Smith", &abbrev_length, 2},
      {"U.S.A.", &abbrev_length, 6},
      {"Co., Ltd.", &abbrev_length, 6},
      {"Co.x", &abbrev_length, 2},
      {"I. ", &abbrev_length, 0},
      {"A. ", &abbrev_length, 2},
      {"No. 5", &abbrev_length, 4},
      {"No. x", &abbrev_length, 0},
      {"Ph.D.", &abbrev_length, 4},
      {"Sept.", &abbrev_length, 2},
      {"Smith.", &abbrev_length, 0},
  };
  for (const auto& c : cases) {
    start(c.text);
    EXPECT_EQ(c.scan(&w, 0), c.expected) << c.text;
  }
}

TEST_F(scan_fixture, PunctuationGroupsAndWordShapes) {
  EXPECT_EQ(punct_group("\xa3\xac", 2), 1);
  EXPECT_EQ(punct_group("\xa1\xa3", 2), 2);
  // The mark is a pair of two-byte codes, and one half alone belongs to no group.
  EXPECT_EQ(punct_group("\xa1\xad\xa1\xad", 4), 2);
  EXPECT_EQ(punct_group("\xa1\xad", 2), 0);
  EXPECT_TRUE(is_blank_like("\xa8\x43", 2));
  EXPECT_FALSE(is_blank_like("\xa1\xa3", 2));
  // Digits are split from letters, so the words tested sit in slots 0, 3, 6 and 9.
  start("NASA2 rocks2 NASA, NASA ok");
  EXPECT_TRUE(is_caps_word(&w, 0));
  EXPECT_FALSE(is_caps_word(&w, 3));  // lower case
  EXPECT_FALSE(is_caps_word(&w, 6));  // followed by a comma
  EXPECT_FALSE(is_caps_word(&w, 9));  // followed by a space
}

TEST_F(scan_fixture, WholeWindowDecisionRemembersChinese) {
  start(gbk("we like this 书 very much"));
  EXPECT_EQ(window_decide_language(&w), 1);
  EXPECT_EQ(w.chinese_seen, -1);
  start("we like this very much", false, false);  // the next window of the same chunk
  EXPECT_EQ(window_decide_language(&w), 1);  // the Chinese of the last window still counts once
  EXPECT_EQ(w.chinese_seen, 0);
  // The text is unchanged since the last call; only the used-up chinese_seen turns the answer from
  // 1 to 2.
  EXPECT_EQ(window_decide_language(&w), 2);
}

TEST_F(scan_fixture, SentenceClassesFromTheirWords) {
  struct class_case {
    const char* text;
    int cls;
  };
  // Opening words decide the class of a question. A leading "And" is passed over, and in "You
  // know, can you?" the clause after the comma decides for all slots.
  const std::vector<class_case> cases = {
      {"Are you ready?", 4}, {"Where are you?", 6}, {"You know, can you?", 4}, {"It is?", 12}, {"Stop!", 3},
      {"And is it?", 4}, {"Fine.", 1},
  };
  for (const auto& c : cases) {
    start(c.text);
    window_find_break(env, &w);
    window_mark_punctuation(env, &w, 1);
    for (int s = 0; s < w.count - 1; ++s) EXPECT_EQ(cls(s), c.cls) << c.text << " slot " << s;
  }
  start(gbk("你好吗？"));
  window_find_break(env, &w);
  window_mark_punctuation(env, &w, 0);
  EXPECT_EQ(cls(0), 12);
  EXPECT_EQ(window_first_is_sentence_end(&w), 0);
  EXPECT_EQ(w.flags[1] & 0x80, 0x80);
}

TEST_F(scan_fixture, BreakSlotChoice) {
  std::string many;
  for (int i = 0; i < 40; ++i) many += "a1";
  start(many);
  ASSERT_EQ(w.end_of_input, 0);
  window_find_break(env, &w);
  // 80 tokens overfill the 64 slots and none is punctuation, so the break falls 20 slots before
  // the end, at 44.
  EXPECT_EQ(w.break_slot, 64 - 20);

  start("a1a1a1");
  w.end_of_input = 0;  // as if more text were pending
  window_find_break(env, &w);
  EXPECT_EQ(w.break_slot, 0);

  start(gbk("好。好，好"));
  window_find_break(env, &w);
  // The comma in slot 3 is newer, but a sentence end takes precedence over it.
  EXPECT_EQ(w.break_slot, 1);  // at the end: the newest sentence end
  start(gbk("好，好"));
  window_find_break(env, &w);
  EXPECT_EQ(w.break_slot, 1);
  EXPECT_EQ(w.flags[1] & 0x40, 0x40);
}

TEST_F(scan_fixture, EnglishRunInsideChineseIsMarkedEnglish) {
  start(gbk("他说I love you very much然后走了。"));
  window_find_break(env, &w);
  window_mark_languages(&w);
  std::string marks;
  for (int s = 0; s < w.count - 1; ++s) marks += static_cast<char>('0' + (w.flags[s] & 3));
  // 他说 I 　 love 　 you 　 very 　 much 然后走了 。
  EXPECT_EQ(marks, "122222222211");
}

}  // namespace
