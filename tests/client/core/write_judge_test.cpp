// The read-write answers judged locally: one table of judgements by question and item type, the
// matchers' edge cases, the empty answers, and the full-width punctuation in both code pages.
#include <gtest/gtest.h>

#include <string>

#include "client/core/write_judge.h"
#include "platform/win/codepage.h"

namespace {

// An answer array of the values.
std::string Values(std::initializer_list<const char*> values) {
  std::string out = "[";
  bool first = true;
  for (const char* v : values) {
    if (!first) out += ",";
    out += std::string("{\"value\":\"") + v + "\"}";
    first = false;
  }
  return out + "]";
}

TEST(WriteJudge, JudgementsByQuestionAndItemType) {
  const struct {
    int questionType, itemType;
    std::string correct, input, keyword;
    int judgement;
  } cases[] = {
      // Multi-blank filling: trimmed equality, then a part in its place.
      {3, 0, "went", Values({" went "}), "", 2},
      {3, 0, "went", Values({"go"}), "", 0},
      {3, 0, "go to;school", Values({"go to", "home"}), "", 1},
      {3, 0, "go to;school", Values({"go to", "school"}), "", 2},
      {3, 0, "a.m./am", Values({"am"}), "", 2},
      {3, 0, "yes//", Values({"yes"}), "", 2},
      {3, 0, "yes//", Values({"/"}), "", 2},
      {3, 0, "yes//", Values({"no"}), "", 0},
      {10, 7, "big apple", Values({"big pear"}), "", 1},   // the first word in its place
      {3, 0, "went", "went", "", 0},                      // not JSON: nothing to judge
      {3, 0, "went", R"({"value":"went"})", "", 0},        // JSON, but no array
      // Keyword groups with synonyms, case-sensitive.
      {10, 6, "", Values({"He is tall"}), "tall|high;is", 2},
      {10, 6, "", Values({"He is tall"}), "tall|high;she", 1},
      {10, 6, "", Values({"He is tall"}), "short;she", 0},
      {10, 6, "", Values({"He is tall"}), "he is", 0},
      {10, 6, "", Values({"He is", "tall"}), "is;tall", 2},  // joined with ";"
      {10, 6, "", Values({"He is tall"}), "short/tall", 2},  // the second group
      // Other questions: time marks and punctuation set aside where a keyword is given.
      {4, 0, "at 7 a.m.", Values({"At 7 AM"}), "7 am", 1},
      {4, 0, "at 7 a.m.", Values({"at 7 AM"}), "7 am", 2},
      {4, 0, "at 7 a.m.", Values({"at 8"}), "7 am", 0},
      {5, 0, "Hello, world.", Values({"Hello world"}), "", 2},
      {4, 0, "Hello, world.", Values({"Hello world"}), "", 0},
      {4, 0, "Hello world", "Hello world", "", 2},  // not JSON: compared as plain text
      {4, 0, "Hello", Values({"Hel", "lo"}), "", 0},   // joined with a blank
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WriteJudge::JudgeAnswer(c.questionType, c.itemType, c.correct.c_str(), c.input.c_str(), c.keyword.c_str()),
              c.judgement)
        << c.questionType << "/" << c.itemType << " " << c.correct << " | " << c.input << " | " << c.keyword;
  }
}

TEST(WriteJudge, JoiningAndEmptyAnswers) {
  EXPECT_EQ(WriteJudge::JoinAnswerValues(Values({"a", "b"}).c_str(), true), "a;b");
  EXPECT_EQ(WriteJudge::JoinAnswerValues(Values({"a", "b"}).c_str(), false), "a b");
  EXPECT_EQ(WriteJudge::JoinAnswerValues(R"([{"value":"a"},{"other":1},{"value":"c"}])", false), "a c");
  EXPECT_EQ(WriteJudge::JoinAnswerValues("plain text", true), "plain text");
  EXPECT_EQ(WriteJudge::JoinAnswerValues(R"({"value":"x"})", true), R"({"value":"x"})");

  EXPECT_EQ(WriteJudge::MakeEmptyAnswer("a b  c", true), R"([{"value":""},{"value":""},{"value":""},{"value":""}])");
  EXPECT_EQ(WriteJudge::MakeEmptyAnswer("a b  c", false), R"([{"value":""}])");
  EXPECT_EQ(WriteJudge::MakeEmptyAnswer("one two three", true), R"([{"value":""},{"value":""},{"value":""}])");
}

TEST(WriteJudge, MatchersAtTheirEdges) {
  EXPECT_TRUE(WriteJudge::MatchAnswer("/", " / "));
  EXPECT_FALSE(WriteJudge::MatchAnswer("/", "x"));
  EXPECT_TRUE(WriteJudge::MatchAnswer(" dog ", "dog"));
  EXPECT_FALSE(WriteJudge::MatchAnswer("Dog", "dog"));  // case-sensitive
  EXPECT_TRUE(WriteJudge::MatchPartially("on the desk/in the box", "in a bag"));
  EXPECT_FALSE(WriteJudge::MatchPartially("on the desk", "the on table"));
  // Every part of an alternative must be there, as whole words.
  EXPECT_TRUE(WriteJudge::MatchKeywords("I like reading books.", "read;book/like"));
  EXPECT_FALSE(WriteJudge::MatchKeywords("I like reading", "read"));
  EXPECT_TRUE(WriteJudge::MatchKeywords("Yes, I CAN swim!", "i can"));
  EXPECT_EQ(WriteJudge::NormaliseAmPm("at 7 a.m. \r\nand 5 PM"), "at 7 am and 5 pm ");
  EXPECT_EQ(WriteJudge::NormaliseAmPm("AM 7"), "AM 7 ");  // no blank before it: kept
  EXPECT_EQ(WriteJudge::NormalisePunctuation("it's \"ok\": yes; no? a,b.c!"), "it s  ok   yes  no  a b c!");
}

// The full-width marks in the "ANSI" code page: UTF-8 here, GBK when set so.
TEST(WriteJudge, FullWidthPunctuationInEitherCodePage) {
  const std::string utf8 = "好，好。“是”：否；吗？‘a’";
  EXPECT_EQ(WriteJudge::NormalisePunctuation(utf8.c_str()), "好 好  是  否 吗  a ");
  // A character whose UTF-8 bytes hold a GBK pair's bytes stays whole (U+38EC: E3 A3 AC).
  EXPECT_EQ(WriteJudge::NormalisePunctuation("\xE3\xA3\xAC"), "\xE3\xA3\xAC");
  EXPECT_EQ(WriteJudge::JudgeAnswer(5, 0, "Hello，world。", Values({"Hello world"}).c_str(), ""), 2);

  ASSERT_TRUE(win::SetAnsiCodePage(CP_GBK));
  // Full-width comma A3AC and full stop A1A3 as GBK pairs; a GBK character whose trail byte is a
  // letter (C4 41) keeps its case and is not split.
  EXPECT_EQ(WriteJudge::NormalisePunctuation("a\xA3\xAC" "b\xA1\xA3" "c\xA1\xB0" "d"), "a b c d");
  EXPECT_EQ(WriteJudge::NormalisePunctuation("\xC4\x41"), "\xC4\x41");
  EXPECT_TRUE(WriteJudge::MatchKeywords("\xC4\x41 Big", "big"));
  EXPECT_FALSE(WriteJudge::MatchKeywords("\xC4\x41", "\xC4\x61"));
  EXPECT_EQ(WriteJudge::JudgeAnswer(5, 0, "Hello\xA3\xACworld\xA1\xA3", Values({"Hello world"}).c_str(), ""), 2);
  ASSERT_TRUE(win::SetAnsiCodePage(CP_UTF8));
}

}  // namespace
