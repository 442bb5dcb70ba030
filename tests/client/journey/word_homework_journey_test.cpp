// The word homework journey through the staged program against the demo school, by real X input
// (tests/client/journey/testutil/journey.h): the homework tab's word homework and its page (the kinds of
// its questions from the homework's structure), its practice in the practice window (meaning
// choices answered right or wrong twice, spoken words said by espeak-ng through the demo
// microphone, or nothing said, scored by the shipped engine behind the school's online file
// scoring), the answers synchronised and the result window (score, answer card, the most wrong
// words first); a card cell opens its question in review and its close comes back to the result;
// a wrong word's detail window records a new attempt, scores it and reports it, and two wrong
// words made favourites there are shown so by the result window when the detail window closes;
// practising again asks only the questions answered wrong.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include <algorithm>
#include <map>

#include "tests/client/journey/testutil/word_journey.h"
#include "tools/fakeservice/demo_word_homework.h"

namespace journey {
namespace {

constexpr const char* kHomeworkPage = "HomeworkHomePageFrame";
constexpr const char* kResult = "CWordResultFrame";
constexpr const char* kDetail = "CWordDetailFrame";

class WordHomeworkJourney : public WordStudentJourney {
 protected:
  WordHomeworkJourney() { name_ = "word-homework"; }

  // The homework's questions in its order: (question id, word), a kind at a time.
  static std::vector<std::pair<int, std::string>> Questions() {
    std::vector<std::pair<int, std::string>> out;
    const std::vector<std::string> words = fake::WordRoutes::UnitWords(1);
    for (int kind : fake::DemoWordHomework::QuestionKinds()) {
      const int k = static_cast<int>(std::find(std::begin(fake::WordRoutes::kQuestionTypes),
                                               std::end(fake::WordRoutes::kQuestionTypes), kind) -
                                     std::begin(fake::WordRoutes::kQuestionTypes));
      for (int id : fake::DemoWordHomework::WordIds()) out.emplace_back(id * 10 + k + 1, words[id % 100 - 1]);
    }
    return out;
  }

  // The shown question's progress ("n/6") and word.
  static std::string Progress(const Report& r) {
    const Control* c = r.Find("WordIdx", kWordPrac);
    return c != nullptr ? c->text : "";
  }
  static std::string ShownWord(const Report& r) {
    const Control* c = r.Find("Word", kWordPrac);
    return c != nullptr && !c->Empty() ? c->text : "";
  }
  // A wrong choice of a choice question: one that is not its right one (the skip-th of them).
  static const Control* WrongChoice(const Report& r, const std::vector<std::string>& words, int skip) {
    const Control* right = RightChoice(r, words);
    for (const Control* c : Choices(r)) {
      if (c != right && skip-- == 0) return c;
    }
    return nullptr;
  }
  // The wrong words the result window lists, in its order.
  static std::vector<std::string> ListedWrongWords(const Report& r) {
    std::vector<std::string> out;
    for (int n = 0; const Control* c = r.Nth("LblItemWordTxt", kResult, n); ++n) out.push_back(c->text);
    return out;
  }
  // Waits until no loading window has shown for a second (a window's own loads can follow its
  // opening).
  void Settle() {
    for (int quiet = 0, turn = 0; quiet < 4 && turn < 100; ++turn) {
      quiet = Query().Has("NorvVekLoadingFrameWnd") ? 0 : quiet + 1;
      Desktop::Pause(250);
    }
  }
  static bool ResultShown(const Report& r) {
    const Control* score = r.Find("LbScore", kResult);
    return score != nullptr && score->text.find("/ 100 分") != std::string::npos && !r.Has("NorvVekLoadingFrameWnd");
  }
};

TEST_F(WordHomeworkJourney, AWordHomeworkIsPractisedToItsResultReviewedAndItsWrongWordsStudied) {
  const std::vector<std::string> words = fake::WordRoutes::UnitWords(1);
  const std::vector<std::pair<int, std::string>> questions = Questions();
  ASSERT_EQ(questions.size(), 6u);
  // What each question ended with in the practice: its score rate.
  std::map<int, double> rates;
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  Step("homework-tab", [&] {
    ASSERT_TRUE(Click("Homework", kMain));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText(fake::DemoWordHomework::kName); }, 30000, &r))
        << "the homework tab lists no word homework:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("homework-page", [&] {
    Report r = Query();
    int row = -1;
    for (int n = 0; r.Nth("Homework_Name", kMain, n) != nullptr; ++n) {
      if (r.Nth("Homework_Name", kMain, n)->text == fake::DemoWordHomework::kName) row = n;
    }
    ASSERT_GE(row, 0) << r.Texts();
    ASSERT_TRUE(ClickNth("Homework_WorkItem", kMain, row));
    // The homework's structure and its (empty) score detail behind the loading window, then its
    // page with the kinds of its questions.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kHomeworkPage) && rep.ShowsText("单词跟读"); }, 30000, &r))
        << "no homework page:\n" << r.Texts();
    ASSERT_FALSE(school_->Service().Calls("m/homework/struct").empty());
    EXPECT_EQ(school_->Service().Calls("m/homework/struct").back().Param("id"), fake::DemoWordHomework::kId);
    EXPECT_FALSE(school_->Service().Calls("g/homework/score-detail").empty());
    EXPECT_EQ(r.Find("LbUnitName", kHomeworkPage)->text, fake::DemoWordHomework::kName);
    EXPECT_TRUE(r.ShowsText("词义选择")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("3个单词")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("practice", [&] {
    ASSERT_TRUE(Click("BtnPractice", kHomeworkPage)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return Progress(rep) == "1/6" && !Choices(rep).empty(); }, 30000, &r))
        << "no practice window on the homework's first question:\n" << r.Texts();
    // The questions in the homework's order: the meaning of apple chosen right, of banana and
    // orange wrong twice (the answer shows); apple and orange said (a take the engine dropped is
    // said again), banana not said, twice.
    for (size_t q = 0; q < questions.size(); ++q) {
      const auto& [id, word] = questions[q];
      SCOPED_TRACE("question " + std::to_string(id) + " (" + word + ")");
      const std::string progress = std::to_string(q + 1) + "/6";
      ASSERT_TRUE(WaitFor([&](const Report& rep) {
        return Progress(rep) == progress && (Speaking(rep) || Choices(rep).size() == 4);
      }, 20000, &r)) << r.Texts();
      const bool rightFirst = word == "apple" || (q >= 3 && word == "orange");
      if (!Speaking(r)) {
        EXPECT_EQ(ShownWord(r), word);
        if (rightFirst) {
          desktop_->Click(RightChoice(r, words)->Centre());
          rates[id] = 1;
          continue;
        }
        for (int wrong = 0; wrong < 2; ++wrong) {
          // The choices are enabled again a second after the first wrong one.
          ASSERT_TRUE(WaitFor([&](const Report& rep) {
            const Control* choice = WrongChoice(rep, words, wrong);
            return choice != nullptr && !choice->Disabled();
          }, 5000, &r));
          if (wrong == 1) Desktop::Pause(1200);
          r = Query();
          desktop_->Click(WrongChoice(r, words, wrong)->Centre());
        }
        ASSERT_TRUE(Click("NextWord", kWordPrac)) << "no answer after two wrong choices:\n" << Query().Texts();
        rates[id] = 0;
        continue;
      }
      EXPECT_EQ(ShownWord(r), word);
      std::string score;
      for (int take = 1; take <= 2 && score != "100"; ++take) {
        score = Take(rightFirst ? word : "");
        std::printf("word homework journey: \"%s\" %s, take %d: card \"%s\"\n", word.c_str(),
                    rightFirst ? "said" : "not said", take, score.c_str());
        ASSERT_FALSE(score.empty());
        ASSERT_EQ(school_->OnlineScoring().ScoredJobs().back().job.word, word) << "the question's word is the paper";
      }
      rates[id] = score == "100" ? 1 : 0;
      if (score != "100") {
        // Two wrong takes: the answer shows, and the student goes on.
        ASSERT_TRUE(Click("NextWord", kWordPrac)) << "no answer after two wrong takes:\n" << Query().Texts();
      }
    }
    // The engine's read_word total keeps or drops the word (docs/models.md): of the two words
    // said, at least one scored full marks.
    EXPECT_GE(rates.at(questions[3].first) + rates.at(questions[5].first), 1) << "a word said scored 100";
  });
  ASSERT_FALSE(Failed());
  double scoreRate = 0;
  for (const auto& [id, rate] : rates) scoreRate += rate / static_cast<double>(questions.size());
  const int shownScore = static_cast<int>((scoreRate + 0.00001) * 100);
  std::vector<std::string> listed;  // the wrong words the result lists
  Step("result", [&] {
    // The answers synchronised as the homework's (type 6), then the result window.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kWordPrac) && ResultShown(rep); }, 30000, &r))
        << "no result window:\n" << r.Texts();
    const std::vector<fake::ServiceCall> syncs = school_->Service().Calls("g/homework/score-sync");
    ASSERT_FALSE(syncs.empty());
    EXPECT_EQ(syncs.back().Param("homework_id"), fake::DemoWordHomework::kId);
    EXPECT_EQ(syncs.back().Param("type"), "6");
    EXPECT_EQ(r.Find("LbScore", kResult)->text, std::to_string(shownScore) + " / 100 分") << r.Texts();
    EXPECT_NE(r.Find("LbFinishTime", kResult)->text, "完成时间: ") << "the attempt's time";
    // The answer card: a group a kind with its count, a cell a question numbered within its group.
    EXPECT_TRUE(r.ShowsText("词义选择(3)")) << r.Texts();
    EXPECT_TRUE(r.ShowsText("单词跟读(3)")) << r.Texts();
    for (int cell = 1; cell <= 3; ++cell) {
      for (int group = 0; group < 2; ++group) {
        const Control* c = r.Nth("TreeChild_" + std::to_string(cell), kResult, group);
        ASSERT_NE(c, nullptr) << cell << " " << group << "\n" << r.Texts();
        EXPECT_EQ(c->text, std::to_string(cell));
      }
    }
    EXPECT_EQ(r.Nth("TreeChild_1", kResult, 2), nullptr) << "one cell a question";
    // The wrong words, the most wrong first: banana (its choice and its take), then orange.
    listed = ListedWrongWords(r);
    ASSERT_GE(listed.size(), 2u) << r.Texts();
    EXPECT_EQ(listed[0], "banana");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "orange"), listed.end());
    EXPECT_EQ(r.Find("LblWrongTitle", kResult)->text, "高频错词(" + std::to_string(listed.size()) + ")");
    EXPECT_TRUE(Shown(r, "BtnPrac", kResult)) << "wrong answers can be practised again";
    // Over the result, the homework's notice after a practice: handed in (a fail notice when the
    // teacher's pass line was missed); it closes itself.
    auto notice = [](const Report& rep) { return rep.Has("NorvaneHomeworkResultFrame") || rep.Has("HomeworkFailFrame"); };
    ASSERT_TRUE(WaitFor(notice, 10000, &r)) << "no homework notice over the result:\n" << r.Texts();
    Shot("homework-notice");
    EXPECT_TRUE(r.ShowsText("恭喜完成作业")) << r.Texts();
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return !notice(rep); }, 15000, &r)) << r.Texts();
    // The homework is listed with its point from now on.
    EXPECT_TRUE(WaitFor([&](const Report&) {
      return SqlInt(std::string("select count(*) from homeworklist where homeworkid = '") + fake::DemoWordHomework::kId +
                    "' and complete > 99.9") == 1;
    }, 10000)) << SqlRows("select homeworkid, point, complete from homeworklist");
  });
  ASSERT_FALSE(Failed());
  Step("review", [&] {
    // The card cell of banana's meaning (the first group's second): its question in review, and
    // back to the result.
    Report r = Query();
    const Control* cell = r.Nth("TreeChild_2", kResult, 0);
    ASSERT_NE(cell, nullptr) << r.Texts();
    desktop_->Click(cell->Centre());
    ASSERT_TRUE(WaitFor([&](const Report& rep) {
      return rep.Has(kWordPrac) && ShownWord(rep) == "banana" && !rep.Has("NorvVekLoadingFrameWnd");
    }, 20000, &r)) << "the cell opens no review of its question:\n" << r.Texts();
    EXPECT_EQ(Progress(r), "2/6");
    Settle();
    Shot("review-question");
    ASSERT_TRUE(Click("CloseBtn", kWordPrac));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kWordPrac) && ResultShown(rep); }, 20000, &r))
        << "the review's close does not come back to the result:\n" << r.Texts();
    EXPECT_EQ(r.Find("LbScore", kResult)->text, std::to_string(shownScore) + " / 100 分");
  });
  ASSERT_FALSE(Failed());
  Step("detail", [&] {
    // The most wrong word's detail window, on the wrong words.
    ASSERT_TRUE(ClickNth("BtnItemTrans", kResult, 0)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* word = rep.Find("Word", kDetail);
      return word != nullptr && word->text == "banana" && Shown(rep, "BtnRecord", kDetail);
    }, 20000, &r)) << "no detail window on banana:\n" << r.Texts();
    const Control* progress = r.Find("ItemIdx", kDetail);
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->text, "当前进度: 1/" + std::to_string(listed.size())) << "the result's wrong words";
  });
  ASSERT_FALSE(Failed());
  Step("detail-attempt", [&] {
    // banana said: scored by the school, reported with its point, and the score window shows.
    fake::OnlineScoreService::ScoredJob job;
    Report r;
    const size_t reports = school_->Service().Calls("g/word/score-report").size();
    ASSERT_TRUE(Record("banana", kDetail, [&](const Report& rep) {
      return school_->Service().Calls("g/word/score-report").size() > reports && rep.Has("ScoreResultFrame");
    }, &job, &r)) << "no score report and window:\n" << r.Texts();
    EXPECT_EQ(job.job.word, "banana");
    const fake::ServiceCall report = school_->Service().Calls("g/word/score-report").back();
    EXPECT_EQ(report.Param("word_id"), "102");
    // The engine's read_word total is out of 5: the word's point is 20 times it.
    char point[32];
    std::snprintf(point, sizeof point, "%.2lf", job.score.score * 20);
    EXPECT_EQ(report.Param("point"), point);
    std::printf("word homework journey: the detail window's banana scored %s\n", point);
  });
  ASSERT_FALSE(Failed());
  Step("favourites", [&] {
    // The score window goes by itself; banana into the notebook, then, the right arrow key on to
    // the next wrong word, that one too: both are kept when the window closes.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("ScoreResultFrame"); }, 20000, &r)) << r.Texts();
    for (size_t n = 0; n < 2; ++n) {
      const std::string word = listed[n];
      SCOPED_TRACE(word);
      if (n > 0) {
        desktop_->Key(XK_Right);
        ASSERT_TRUE(WaitFor([&](const Report& rep) {
          const Control* shown = rep.Find("Word", kDetail);
          return shown != nullptr && shown->text == word;
        }, 10000, &r)) << "the right arrow key does not go on to " << word << ":\n" << r.Texts();
      }
      const size_t adds = school_->Service().Calls("g/word/add-new").size();
      ASSERT_TRUE(Click("BtnAddFav", kDetail));
      ASSERT_TRUE(WaitFor([&](const Report& rep) {
        const Control* fav = rep.Find("BtnAddFav", kDetail);
        return school_->Service().Calls("g/word/add-new").size() > adds && fav != nullptr && fav->text == "已加入生词本";
      }, 20000, &r)) << r.Texts();
      const fake::ServiceCall add = school_->Service().Calls("g/word/add-new").back();
      const auto at = std::find(words.begin(), words.end(), word);
      const std::string material = std::to_string(5101 + (at - words.begin()));
      EXPECT_NE(add.Param("material_id").find(material), std::string::npos) << add.Param("material_id");
      EXPECT_EQ(add.Param("add_new"), "0");
    }
    Shot("detail-favourite");
    ASSERT_TRUE(Click("CloseBtn", kDetail));
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* first = rep.Nth("OpItemFav", kResult, 0);
      const Control* second = rep.Nth("OpItemFav", kResult, 1);
      return !rep.Has(kDetail) && ResultShown(rep) && first != nullptr && first->Selected() && second != nullptr &&
             second->Selected();
    }, 20000, &r)) << "the result window does not show the two words in the notebook:\n" << r.Texts();
    // The switch of all follows when they were all the wrong words.
    const Control* all = r.Find("OpFavAll", kResult);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->Selected(), listed.size() == 2) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("practise-again", [&] {
    // Practising again asks only the questions answered wrong, the first of them first.
    int wrong = 0;
    for (size_t q = 0; q < questions.size(); ++q) wrong += rates.at(questions[q].first) < 0.5;
    ASSERT_TRUE(Click("BtnPrac", kResult));
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report& rep) {
      return rep.Has(kWordPrac) && Progress(rep) == "1/" + std::to_string(wrong) && !rep.Has("NorvVekLoadingFrameWnd");
    }, 20000, &r)) << "no practice of the wrong questions:\n" << r.Texts();
    EXPECT_EQ(ShownWord(r), "banana") << "banana's meaning, the first wrong question";
    EXPECT_EQ(Choices(r).size(), 4u);
    Settle();
  });
}

}  // namespace
}  // namespace journey
