// The essay view: word records with their scores, the line-break and tab markers, and the page
// call with the dictionary's fields.
#include "client/exam/essay_view.h"

#include <algorithm>
#include <cJSON.h>

#include "client/db/user_tables.h"
#include "gtest/gtest.h"

namespace {

// Splits a list with markers inside its records, then parses the page call built from the result
// to check that each marker keeps its place among the words.
TEST(EssayView, WordsScoresAndMarkers) {
  // \x02 ends a record and \x01 parts its text from its score. The literals are broken after \x01
  // because a hex escape would take a following digit or a to f into itself.
  const CString list("Hello\x01" "4.5\x02<br><tab>World\x01" "3\x02noscore\x02" "end.<br><tab>\x01" "5");
  const std::vector<EssayWord> words = SplitEssayWords(list);
  ASSERT_EQ(words.size(), 7u);
  EXPECT_EQ(words[0].text, "Hello");
  // Scores become percent of 5: 4.5 gives 90 and 3 gives 60.
  EXPECT_EQ(words[0].score, "90");
  EXPECT_EQ(words[1].text, "<br>");
  EXPECT_EQ(words[2].text, "<tab>");
  EXPECT_EQ(words[3].text, "World");
  EXPECT_EQ(words[3].score, "60");
  EXPECT_EQ(words[4].text, "end.");  // a record without a score part was skipped
  EXPECT_EQ(words[5].text, "<br>");
  EXPECT_EQ(words[6].text, "<tab>");
  EXPECT_TRUE(SplitEssayWords("").empty());

  // The marks reach the page as the arguments "<br>" and "<tab>" of their own, in place.
  const std::string script = EssayScript(words, nullptr).str();
  // Cuts the 12 characters of "showEssay_2(" and the closing parenthesis, so the bare arguments
  // parse as a JSON array.
  cJSON* args = cJSON_Parse(("[" + script.substr(12, script.size() - 13) + "]").c_str());
  ASSERT_NE(args, nullptr) << script;
  ASSERT_EQ(cJSON_GetArraySize(args), 7);
  const char* expected[] = {nullptr, "<br>", "<tab>", nullptr, nullptr, "<br>", "<tab>"};
  for (int i = 0; i < 7; ++i) {
    const std::string arg = cJSON_GetArrayItem(args, i)->valuestring;
    if (expected[i] != nullptr) {
      EXPECT_EQ(arg, expected[i]) << i;
    } else {
      // Seven separators make eight fields, kept even without a dictionary lookup.
      EXPECT_EQ(std::count(arg.begin(), arg.end(), '\x01'), 7) << i;
    }
  }
  cJSON_Delete(args);
}

TEST(EssayView, ScriptCarriesOutsideTextAsLiterals) {
  std::vector<CString> asked;
  const CString script = EssayScript(SplitEssayWords(CString("It's\x01" "5\x02" "a\"b\\\n\x01" "1")),
                                     [&](const CString& word, WordDictRow& row) {
                                       asked.push_back(word);
                                       // The lookup gets the word in lower case, while the
                                       // argument keeps "It's". The quote in the translation would
                                       // end a single-quoted argument; here it must stay text.
                                       if (word == "it's") row.Trans = "它是');alert(1);//";
                                     });
  ASSERT_EQ(script.Find("showEssay_2("), 0);
  const std::string inner = script.Mid(12, script.GetLength() - 13).str();
  cJSON* args = cJSON_Parse(("[" + inner + "]").c_str());
  ASSERT_NE(args, nullptr) << inner;
  ASSERT_EQ(cJSON_GetArraySize(args), 2);
  EXPECT_EQ(std::string(cJSON_GetArrayItem(args, 0)->valuestring),
            std::string("It's\x01\x01\x01\x01\x01" "100\x01" "100\x01" "它是');alert(1);//"));
  // Five characters once unescaped: a, quote, b, backslash, newline.
  EXPECT_EQ(std::string(cJSON_GetArrayItem(args, 1)->valuestring).substr(0, 5), "a\"b\\\n");
  cJSON_Delete(args);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(EssayScript({}, nullptr).IsEmpty());
}

}  // namespace
