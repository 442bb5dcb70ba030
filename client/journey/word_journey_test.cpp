// The word journey through the staged program against the demo school, by real X input
// (client/journey/testutil/journey.h): the study centre's textbook unit and its word module, the
// unit's word list window (the service's word list behind the loading window), the
// practice settings (five words, the full study), the practice window's first stage (know or
// don't know) and its meaning stage answered question by question, up to the listening and
// speaking stage.
#include <gtest/gtest.h>

#include <algorithm>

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

  // The shown choices of a choice question.
  static std::vector<const Control*> Choices(const Report& r) {
    std::vector<const Control*> out;
    for (int n = 1; n <= 4; ++n) {
      const Control* c = r.Find("WordChoice_" + std::to_string(n), kPrac);
      if (c != nullptr && !c->Empty() && !c->text.empty()) out.push_back(c);
    }
    return out;
  }
  // The spoken stage's page: its record button.
  static bool Speaking(const Report& r) {
    const Control* record = r.Find("BtnRecord", kPrac);
    return record != nullptr && !record->Empty() && Choices(r).empty();
  }
  // What tells one question from the next: its progress, word, meaning and choices.
  static std::string Question(const Report& r) {
    std::string out;
    for (const char* name : {"WordIdx", "Word", "Trans"}) {
      if (const Control* c = r.Find(name, kPrac)) out += c->text + "|";
    }
    for (const Control* c : Choices(r)) out += c->text + "|";
    return out;
  }
  // The listening and speaking stage: its progress has begun.
  static bool Listening(const Report& r) {
    const Control* progress = r.Find("WordIdx_2", kPrac);
    return Speaking(r) || (progress != nullptr && progress->text.find("(0/") == std::string::npos);
  }
  // The right choice of a meaning question: the service's meaning of a word is "词<word id>"
  // (word ids 101.. of unit 1 in the words' order).
  static const Control* RightChoice(const Report& r, const std::vector<std::string>& words) {
    int current = -1;
    const Control* word = r.Find("Word", kPrac);
    const Control* trans = r.Find("Trans", kPrac);
    for (size_t k = 0; k < words.size(); ++k) {
      if (word != nullptr && !word->Empty() && word->text == words[k]) current = static_cast<int>(k);
      if (trans != nullptr && !trans->Empty() && trans->text == Meaning(k)) current = static_cast<int>(k);
    }
    if (current < 0) return nullptr;
    for (const Control* c : Choices(r)) {
      if (c->text == words[current] || c->text == Meaning(current)) return c;
    }
    return nullptr;
  }
  static std::string Meaning(size_t k) { return "词" + std::to_string(101 + k); }
};

TEST_F(WordJourney, AUnitsWordsAreListedAndPractisedUpToTheListeningStage) {
  const std::vector<std::string> words = fake::WordRoutes::UnitWords(1);
  ASSERT_FALSE(words.empty());
  std::vector<std::string> shownWords;  // the words the first stage shows
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("textbook-unit", [&] {
    // The study centre's textbook: its only book chosen, its first unit shown with its modules.
    ASSERT_TRUE(Click("OpStudyCenter", kMain)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* unit = rep.Find("LblTbUnitList", kMain);
      const Control* module = rep.Find("BtnWorkItem", kMain);
      return unit != nullptr && unit->text == "Unit 1 Food and Drinks" && module != nullptr && !module->Empty();
    }, 30000, &r)) << "the study centre shows no textbook unit:\n" << r.Texts();
    const Control* book = r.Find("BtnTbBook", kMain);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->text, "八年级上册");
    EXPECT_TRUE(r.ShowsText("单词")) << r.Texts();
    const Control* next = r.Find("BtnTbUnitRight", kMain);
    ASSERT_NE(next, nullptr);
    EXPECT_FALSE(next->Disabled()) << "a second unit follows";
  });
  ASSERT_FALSE(Failed());
  Step("word-list", [&] {
    // The unit's word module: its sets behind the loading window, then the unit's words.
    ASSERT_TRUE(Click("BtnWorkItem", kMain));
    Report r;
    // The unit's list from the service, behind the loading window, in a window of its own.
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.Has(kWordList) && rep.ShowsText(words.front()); }, 30000, &r))
        << "no word list:\n" << r.Texts();
    EXPECT_FALSE(school_->Service().Calls("g/set/word-list").empty());
    EXPECT_EQ(school_->Service().Calls("g/set/word-list").back().Param("unit_id"), "1");
    ASSERT_FALSE(school_->Service().Calls("g/set/list-v2").empty());
    EXPECT_EQ(school_->Service().Calls("g/set/list-v2").back().Param("unit_id"), "1");
    EXPECT_EQ(school_->Service().Calls("g/set/list-v2").back().Param("book_id"), "301");
  });
  ASSERT_FALSE(Failed());
  Step("settings", [&] {
    ASSERT_TRUE(Click("BtnPrac", kWordList));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kSetting); }, 20000, &r)) << r.Texts();
    // Five words: the count box takes the focus and the up key goes to the first count ("5个",
    // two above the default "全部").
    ASSERT_TRUE(Click("CbWordCount", kSetting));
    for (int n = 0; n < 2; ++n) desktop_->Key(XK_Up);
    desktop_->Key(XK_Return);
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* count = rep.Find("CbWordCount", kSetting);
      return count != nullptr && count->text == "5个";
    }, 10000, &r)) << r.Texts();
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
  Step("known-words", [&] {
    // Each word known in turn; after the fifth the stage's count page waits for the next stage.
    Report r;
    for (int n = 0; n < 5; ++n) {
      const std::string now = Query().Find("Word", kPrac)->text;
      shownWords.push_back(now);
      ASSERT_TRUE(Click("BtnKnow", kPrac)) << Query().Texts();
      ASSERT_TRUE(WaitFor([&](const Report& rep) {
        const Control* word = rep.Find("Word", kPrac);
        const Control* count = rep.Find("KnowOrNotCount", kPrac);
        return (count != nullptr && !count->Empty()) || (word != nullptr && word->text != now);
      }, 20000, &r)) << "the practice stays on \"" << now << "\":\n" << r.Texts();
    }
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* count = rep.Find("KnowOrNotCount", kPrac);
      return count != nullptr && !count->Empty();
    }, 10000, &r)) << r.Texts();
    EXPECT_EQ(r.Find("KnowOrNotCount", kPrac)->text, "本次完成学习5个单词");
    // Five different words of the unit.
    std::vector<std::string> distinct = shownWords;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), 5u) << Joined(shownWords);
    for (const std::string& w : shownWords) EXPECT_NE(std::find(words.begin(), words.end(), w), words.end()) << w;
  });
  ASSERT_FALSE(Failed());
  Step("choices", [&] {
    ASSERT_TRUE(Click("BtnPrac", kPrac));
    // The meaning questions of the five words, each answered with its right choice (a word's
    // meaning, or the word of a meaning), until the listening and speaking stage begins.
    int answered = 0;
    Report r;
    for (int turn = 0; turn < 20; ++turn) {
      ASSERT_TRUE(WaitFor([](const Report& rep) { return Choices(rep).size() >= 2 || Speaking(rep); }, 20000, &r))
          << r.Texts();
      if (Listening(r)) break;
      const std::string question = Question(r);
      const Control* right = RightChoice(r, words);
      ASSERT_NE(right, nullptr) << "no right choice among:\n" << r.Texts();
      desktop_->Click(right->Centre());
      ++answered;
      ASSERT_TRUE(WaitFor([&](const Report& rep) { return Listening(rep) || Question(rep) != question; }, 20000, &r))
          << "the question stays:\n" << r.Texts();
    }
    EXPECT_EQ(answered, 5) << "one meaning question of each of the five words, each right the first time";
    ASSERT_TRUE(Listening(r)) << r.Texts();
    const Control* progress = r.Find("WordIdx_1", kPrac);
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(progress->text.find("(5/5)"), std::string::npos) << progress->text;
    // The stage's questions are the five words': a sound to choose the word of, among the words.
    if (!Speaking(r)) {
      for (const Control* c : Choices(r)) EXPECT_NE(std::find(words.begin(), words.end(), c->text), words.end()) << c->text;
    }
  });
}

}  // namespace
}  // namespace journey
