// The word journey through the staged program against the demo school, by real X input
// (client/journey/testutil/journey.h): the home page's word entry, the word tab's column and its
// units, a unit's word list window (the service's word list behind the loading window), the
// practice settings, and the practice window's first stage (know or don't know) worked word by
// word.
#include <gtest/gtest.h>

#include "client/journey/testutil/student_journey.h"
#include "tools/fakeservice/word_routes.h"

namespace journey {
namespace {

constexpr const char* kWordList = "WordListFrame";
constexpr const char* kSetting = "WordPracSettingFrame";
constexpr const char* kPrac = "CWordPracFrame";

class WordJourney : public StudentJourney {
 protected:
  WordJourney() { name_ = "word"; }
};

TEST_F(WordJourney, AUnitsWordsAreListedAndTheirPracticeStarts) {
  const std::vector<std::string> words = fake::WordRoutes::UnitWords(1);
  ASSERT_FALSE(words.empty());
  ASSERT_NO_FATAL_FAILURE(StoreModuleColumns());
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("word-tab", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenModule("Word", "Word_List"));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Word_WorkItem_1", kMain) != nullptr; }, 20000, &r))
        << "the column lists no word unit:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("Unit 1 Food and Drinks")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("Unit 2 At School")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("word-list", [&] {
    ASSERT_TRUE(Click("Word_WorkItem_1", kMain));
    Report r;
    // The unit's list from the service, behind the loading window, in a window of its own.
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.Has(kWordList) && rep.ShowsText(words.front()); }, 30000, &r))
        << "no word list:\n" << r.Texts();
    EXPECT_FALSE(school_->Service().Calls("g/set/word-list").empty());
    EXPECT_EQ(school_->Service().Calls("g/set/word-list").back().Param("unit_id"), "1");
  });
  ASSERT_FALSE(Failed());
  Step("settings", [&] {
    ASSERT_TRUE(Click("BtnPrac", kWordList));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kSetting); }, 20000, &r)) << r.Texts();
    ASSERT_TRUE(Click("OpStudyAll", kSetting));
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* all = rep.Find("OpStudyAll", kSetting);
      return all != nullptr && all->Selected();
    }, 10000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("know-or-not", [&] {
    ASSERT_TRUE(Click("BtnOK", kSetting));
    Report r;
    // The practice window opens on the first stage: a word of the unit, known or not.
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* know = rep.Find("BtnKnow", kPrac);
      return !rep.Has(kSetting) && know != nullptr && !know->Empty();
    }, 30000, &r)) << "no practice window:\n" << r.Texts();
    EXPECT_FALSE(school_->Service().Calls("g/word/struct").empty());
    const Control* word = r.Find("Word", kPrac);
    ASSERT_NE(word, nullptr);
    EXPECT_NE(std::find(words.begin(), words.end(), word->text), words.end()) << word->text;
  });
  ASSERT_FALSE(Failed());
  Step("next-word", [&] {
    const std::string first = Query().Find("Word", kPrac)->text;
    ASSERT_TRUE(Click("BtnKnow", kPrac));
    Report r;
    // The word known, the next one comes.
    ASSERT_TRUE(WaitFor([&](const Report& rep) {
      const Control* word = rep.Find("Word", kPrac);
      return word != nullptr && !word->text.empty() && word->text != first;
    }, 20000, &r)) << "the practice stays on \"" << first << "\":\n" << r.Texts();
  });
}

}  // namespace
}  // namespace journey
