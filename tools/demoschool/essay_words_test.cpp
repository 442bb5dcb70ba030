// The words the demo school's essay marking takes as spelt right: the spelling word lists', never
// a pronunciation dictionary's (that one holds "freind", a name with a reading, so a misspelt
// "friend" scored as right).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tools/demoschool/school.h"
#include "tools/fakeservice/demo_essay_marking.h"

namespace {

namespace fs = std::filesystem;

TEST(DemoEssayWords, TheSpellingListsKnowEveryRightSpellingAndNoMisspelling) {
  std::string error;
  const std::string words =
      demoschool::SpellingWords({demoschool::kSpellingLists[0], demoschool::kSpellingLists[1]}, &error);
  ASSERT_FALSE(words.empty()) << error;
  const fs::path file = fs::path(testing::TempDir()) / "essay_words.txt";
  std::ofstream(file) << words;
  fake::EssayMarking marking;
  ASSERT_TRUE(marking.LoadDictionary(file.string()));
  fake::EssayRubric rubric;
  rubric.words = 10;
  const fake::EssayMarkResult mark = marking.Mark(
      "<P>My best freind is Tom. I don't like colour or color.</P><P>We play footbal becuase it's fun.</P>", rubric);
  EXPECT_EQ(mark.misspelt, (std::vector<std::string>{"freind", "footbal", "becuase"}));
  EXPECT_EQ(mark.spelt, mark.words - 3);
  fs::remove(file);
}

TEST(DemoEssayWords, EachWordOnceInLowerCaseAndAMissingListIsAnError) {
  const fs::path dir = fs::path(testing::TempDir()) / "essay_lists";
  fs::create_directories(dir);
  std::ofstream(dir / "a") << "Tom\r\nfriend\nfriend's\n";
  std::ofstream(dir / "b") << "friend\ncolour\ntom\n";
  std::string error;
  EXPECT_EQ(demoschool::SpellingWords({(dir / "a").string(), (dir / "b").string()}, &error),
            "colour\nfriend\nfriend's\ntom\n");
  EXPECT_EQ(demoschool::SpellingWords({(dir / "a").string(), (dir / "missing").string()}, &error), "");
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  fs::remove_all(dir);
}

}  // namespace
