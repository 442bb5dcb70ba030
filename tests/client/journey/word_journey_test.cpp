// The word journey through the staged program against the demo school, by real X input
// (tests/client/journey/testutil/journey.h): the study centre's textbook unit and its word module, the
// unit's word list window (the service's word list behind the loading window), the
// practice settings (five words, the full study), and the practice window's four stages: know or
// don't know, the meaning choices, listening and speaking (a spoken word said by espeak-ng through
// the demo microphone and scored by the shipped engine behind the school's online file scoring; the
// first one said wrong twice shows its answer), spelling; then the completion page, whose report
// of the mastered words ("g/word/master") sets the unit's rate. By default it ends with the
// listening and speaking stage; VEK_JOURNEY=full (journey_WordJourney_full) goes on to the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/client/journey/testutil/word_journey.h"

namespace journey {
namespace {

constexpr const char* kWordList = "WordListFrame";
constexpr const char* kSetting = "WordPracSettingFrame";
constexpr const char* kPrac = kWordPrac;

class WordJourney : public WordStudentJourney {
 protected:
  WordJourney() { name_ = "word"; }

  static bool Spelling(const Report& r) { return Shown(r, "EditWord"); }
  static bool Completed(const Report& r) { return Shown(r, "LblPracCompleteTip_1"); }
  // The listening and speaking stage: its progress has begun.
  static bool Listening(const Report& r) {
    const Control* progress = r.Find("WordIdx_2", kPrac);
    return Speaking(r) || (progress != nullptr && progress->text.find("(0/") == std::string::npos);
  }
};

TEST_F(WordJourney, AUnitsWordsArePractisedThroughTheFourStagesToTheMasteredReport) {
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
  ASSERT_FALSE(Failed());
  Step("listening-and-speaking", [&] {
    // Each word's sound to choose the word of, or the word to say. At the first word to say the
    // student says nothing, twice (its answer then shows, and it comes back at the end of the
    // stage); every other take is the word itself, which the engine scores above the pass line.
    bool misSaid = false;
    int spoken = 0, dropped = 0;
    Report r;
    for (int turn = 0; turn < 40; ++turn) {
      ASSERT_TRUE(WaitFor([](const Report& rep) {
        return Choices(rep).size() >= 2 || Speaking(rep) || Spelling(rep) || Shown(rep, "NextWord");
      }, 30000, &r)) << r.Texts();
      if (Spelling(r)) break;
      const std::string question = Question(r);
      const bool answerShown = Shown(r, "NextWord");
      if (answerShown) {
        // An answer shown after two wrong takes: on to the next question.
        ASSERT_TRUE(Click("NextWord", kPrac));
      } else if (Choices(r).size() >= 2) {
        const Control* right = RightChoice(r, words);
        ASSERT_NE(right, nullptr) << "no right choice among:\n" << r.Texts();
        desktop_->Click(right->Centre());
      } else {
        const Control* shown = r.Find("Word", kPrac);
        ASSERT_NE(shown, nullptr) << r.Texts();
        const std::string word = shown->text;
        ASSERT_NE(std::find(words.begin(), words.end(), word), words.end()) << word;
        if (!misSaid) {
          misSaid = true;
          for (int take = 1; take <= 2; ++take) {
            SCOPED_TRACE("\"" + word + "\" not said, take " + std::to_string(take));
            const std::string score = Take("");
            const auto jobs = school_->OnlineScoring().ScoredJobs();
            ASSERT_FALSE(jobs.empty());
            EXPECT_EQ(jobs.back().job.word, word) << "the question's word is the paper";
            EXPECT_EQ(jobs.back().score.scoreCode, 0);
            std::printf("word journey: \"%s\" not said scored %.3f (card \"%s\")\n", word.c_str(),
                        jobs.back().score.score, score.c_str());
            EXPECT_EQ(score, "0") << "nothing said scores nothing";
            if (take == 1) {
              // Below the pass line the recording can be heard again.
              ASSERT_TRUE(Click("BtnReplay_Small", kPrac)) << Query().Texts();
              Report replaying;
              EXPECT_TRUE(WaitFor([](const Report& rep) { return Shown(rep, "GifReplay_Small"); }, 10000, &replaying))
                  << replaying.Texts();
              Shot("speak-wrong");
              Desktop::Pause(1500);
            }
          }
          ASSERT_TRUE(WaitFor([&](const Report& rep) {
            const Control* detail = rep.Find("Word_detail", kPrac);
            return Shown(rep, "NextWord") && detail != nullptr && detail->text == word;
          }, 10000, &r)) << "the answer does not show after two wrong takes:\n" << r.Texts();
          Shot("speak-answer");
          continue;
        }
        const std::string score = Take(word);
        const auto jobs = school_->OnlineScoring().ScoredJobs();
        ASSERT_FALSE(jobs.empty());
        EXPECT_EQ(jobs.back().job.word, word);
        EXPECT_EQ(jobs.back().score.scoreCode, 0);
        std::printf("word journey: \"%s\" scored %.3f (card \"%s\")\n", word.c_str(), jobs.back().score.score,
                    score.c_str());
        if (score != "100") {
          // The engine's read_word total is whether its aligner kept the word (0 or 5): a take it
          // dropped is said again, as a student would.
          ++dropped;
          EXPECT_EQ(score, "0") << "a dropped take scores nothing";
          continue;
        }
        Shot("speak-right");
        ++spoken;
      }
      // The word not said comes back at the end of the stage: when its question was the stage's
      // last, the same question shows again at once, its answer hidden.
      ASSERT_TRUE(WaitFor([&](const Report& rep) {
        return Spelling(rep) || Question(rep) != question || (answerShown && !Shown(rep, "NextWord"));
      }, 20000, &r)) << "the question stays:\n" << r.Texts();
    }
    ASSERT_TRUE(Spelling(r)) << "the spelling stage does not begin:\n" << r.Texts();
    EXPECT_EQ(misSaid, spoken > 0) << "the word not said came back and was said right";
    std::printf("word journey: %d spoken words scored full marks, %d takes of them dropped\n", spoken, dropped);
    EXPECT_LE(dropped, spoken) << "most takes of the word said score";
    const Control* progress = r.Find("WordIdx_2", kPrac);
    ASSERT_NE(progress, nullptr);
    EXPECT_NE(progress->text.find("(5/5)"), std::string::npos) << progress->text;
  });
  ASSERT_FALSE(Failed());
  if (!FullJourney()) {
    // The spelling stage guesses the words it hears by their boxes, seconds a guess: past two
    // minutes on a loaded two-core machine (journey_WordJourney_full, label "slow").
    std::printf("[journey %s] short form: ends with the listening and speaking stage (VEK_JOURNEY=full spells "
                "the words through to the completion page and its report)\n",
                Name().c_str());
    return;
  }
  Step("spelling", [&] {
    // Each word spelt letter by letter: the word of the meaning shown, else (a sound to spell)
    // the practice's words of that many letters, those not spelt yet first, one after the other
    // while the spelling is wrong (a second wrong one shows the answer).
    std::vector<std::string> toSpell = shownWords;
    std::string last;
    size_t tries = 0;
    Report r;
    for (int turn = 0; turn < 30; ++turn) {
      ASSERT_TRUE(WaitFor([](const Report& rep) { return Spelling(rep) || Completed(rep) || Shown(rep, "NextWord"); },
                          30000, &r))
          << r.Texts();
      if (Completed(r)) break;
      const std::string question = Question(r);
      if (Shown(r, "NextWord")) {
        ASSERT_TRUE(Click("NextWord", kPrac));
        // The next question to spell by its sound can read as the last one did: the button's
        // going tells that the practice went on.
        ASSERT_TRUE(WaitFor([&](const Report& rep) {
          return !Shown(rep, "NextWord") || Question(rep) != question || Completed(rep);
        }, 20000, &r)) << r.Texts();
        continue;
      }
      if (question != last) tries = 0;
      last = question;
      const Frame* frame = r.FrameOf(kPrac);
      ASSERT_NE(frame, nullptr);
      size_t boxes = 0;
      for (const Control& c : frame->controls) boxes += c.name == "EditWord" && !c.Empty();
      std::vector<std::string> candidates;
      if (const Control* trans = r.Find("Trans", kPrac); trans != nullptr && !trans->Empty()) {
        const int k = WordOf(trans->text, words);
        if (k >= 0) candidates.push_back(words[k]);
      }
      if (candidates.empty()) {
        // A question spelt right only at its second try comes back at the end of the stage too.
        for (const std::string& w : toSpell)
          if (w.size() == boxes) candidates.push_back(w);
        for (const std::string& w : shownWords)
          if (w.size() == boxes && std::find(toSpell.begin(), toSpell.end(), w) == toSpell.end()) candidates.push_back(w);
      }
      ASSERT_FALSE(candidates.empty()) << boxes << " boxes:\n" << r.Texts();
      // The guesses run through the candidates in a Gray-code order, not round and round: a
      // question spelt right only at its second try comes back at the end of the stage until it
      // is spelt right at the first try, and a plain round of two words (a wrong guess, then the
      // right one) would start every return of it with the same wrong guess.
      const std::string word = candidates[(tries ^ (tries >> 1)) % candidates.size()];
      ++tries;
      EXPECT_EQ(word.size(), boxes) << word;
      Desktop::Pause(1300);  // the first box takes the focus (again) a second after the question shows
      // A click on the middle box brings the focus back to the boxes whatever took it meanwhile
      // (keys typed elsewhere are lost and the question stays); the word is typed from its
      // first box all the same.
      std::vector<const Control*> edits;
      for (const Control& c : frame->controls) {
        if (c.name == "EditWord" && !c.Empty()) edits.push_back(&c);
      }
      if (!edits.empty()) {
        desktop_->Click(edits[edits.size() / 2]->Centre());
        Desktop::Pause(200);
      }
      desktop_->Type(word);
      WaitFor([&](const Report& rep) { return Completed(rep) || Question(rep) != question || Shown(rep, "NextWord"); },
              4000, &r);
      if (Completed(r) || Question(r) != question) {
        auto at = std::find(toSpell.begin(), toSpell.end(), word);
        if (at != toSpell.end()) toSpell.erase(at);
      }
    }
    ASSERT_TRUE(Completed(r)) << r.Texts();
    EXPECT_TRUE(toSpell.empty()) << Joined(toSpell);
  });
  ASSERT_FALSE(Failed());
  Step("completion", [&] {
    // The completion page, and the mastered words reported: the unit's rate is the service's
    // (five of its twelve words grasped: 41).
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return Completed(rep); }, 30000, &r))
        << r.Texts();
    EXPECT_EQ(r.Find("LblPracCompleteTip_1", kPrac)->text, "共掌握5个单词");
    const Control* tip = r.Find("LblPracCompleteTip_2", kPrac);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->text, "本单元未掌握单词 7/12");
    ASSERT_TRUE(WaitFor([&](const Report&) { return !school_->Service().Calls("g/word/master").empty(); }, 20000, &r));
    const fake::ServiceCall master = school_->Service().Calls("g/word/master").back();
    EXPECT_EQ(master.Param("unit_id"), "1");
    for (const std::string& w : shownWords) {
      const int k = WordOf(w, words);
      EXPECT_NE(master.Param("word_ids").find(std::to_string(101 + k)), std::string::npos) << w << " " << master.Param("word_ids");
    }
    EXPECT_TRUE(WaitFor([&](const Report&) { return SqlInt("select complete from WordStruct where id = 1") == 41; }, 20000, &r))
        << SqlRows("select id, complete from WordStruct");
  });
}

}  // namespace
}  // namespace journey
