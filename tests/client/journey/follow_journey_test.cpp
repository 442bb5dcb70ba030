// The follow-reading journey through the staged program against the demo school, by real X input
// (tests/client/journey/testutil/journey.h): the home page's follow-reading entry, the module's column
// and unit, the unit list, the text's package downloaded and unpacked by the download window, the
// study page: the whole text played, the each-sentence view, two sentences recorded from the demo
// microphone (espeak-ng readings), scored by the staged engine host and stored; then the
// challenge: the practice page reads the whole text, its result page, and back to the study page.
// The text's sentence homework: read sentence by sentence, uploaded, submitted, its result page
// and the redo, which leads back to the study page: a sentence read again there keeps the better
// score (a silent take is refused with the kept-score notice), and its submission submits nothing.
// After a look at the follow-reading column, the homework's study page opens its practice page in
// its place, which counts down and reads the text to its result page. The engine host ended while
// it scores a study page's sentence, and then one stopped by a signal: the page says the recording
// is kept and stores nothing, and the host started again scores the sentence read again.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "tests/client/exam/testutil/scripted_host.h"
#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kList = "FollowListFrame";
constexpr const char* kStudy = "UIFollowFrameWnd";
constexpr const char* kPractice = "FollowItemFrameWnd";
constexpr const char* kResult = "UIFollowResultWnd";

// The steps of the text "Our Classroom" (6101) on the study page, shared by its free practice and
// its sentence homework; the scores go to the history table of the practice.
class FollowSteps : public StudentJourney {
 protected:
  explicit FollowSteps(const char* scores) : scores_(scores) {}
  // The student reads the text's sentences in turn, each time one is recorded.
  std::string Microphone() const override { return Path("follow.list"); }
  std::vector<std::string> ClientEnvironment() const override { return {HubCache()}; }
  // silentAfter: one silent take after the sentences.
  void WriteMicrophone(const std::vector<int>& sentences, bool silentAfter = false) {
    std::ofstream list(Microphone());
    for (int n : sentences) list << VEK_DEMO_DIR << "/audio/fr_6101_" << n << ".wav\n";
    if (!silentAfter) return;
    std::ofstream(Path("silence.wav"), std::ios::binary) << itemtest::SilentWav(2000);
    list << Path("silence.wav") << "\n";
  }

  // The row's score badge of a scored sentence of the each-sentence view ("80"), "" until then.
  std::string Badge(const Report& r, int row) const {
    const Control* badge = r.Nth("BtnReplay_Practise", kStudy, row);
    return badge != nullptr ? badge->text : "";
  }
  int Scored() const { return SqlInt("select count(*) from " + scores_ + " where PaperID = " + Paper()); }
  // The result page shows its total.
  static bool ResultShown(const Report& rep) {
    const Control* total = rep.Find("LabTotalScore", kResult);
    return total != nullptr && !total->text.empty();
  }
  std::string Paper() const { return "(select PaperID from Paper where Publish_no = '6101')"; }

  // Records the sentence of a row of the each-sentence view: its count-down stops the recording by
  // itself, the engine host scores it, the row shows the score.
  void RecordSentence(int row) {
    const int before = Scored();
    ASSERT_TRUE(ClickNth("BtnRecord_Practise", kStudy, row)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.Nth("BtnStop_Practise", kStudy, 0) != nullptr; }, 10000, &r))
        << "the row does not record:\n" << r.Texts();
    Shot("recording-" + std::to_string(row + 1));
    ASSERT_TRUE(WaitFor([&](const Report&) { return Scored() > before; }, 90000, &r))
        << "sentence " << row + 1 << " was not scored:\n" << r.Texts();
    ASSERT_TRUE(WaitFor([&](const Report& rep) { return !Badge(rep, row).empty(); }, 20000, &r)) << r.Texts();
    std::printf("[journey %s] sentence %d: %s\n", Name().c_str(), row + 1, Badge(r, row).c_str());
    ExpectARightReading(Badge(r, row), "sentence " + std::to_string(row + 1));
  }
  // A score shown of the demo microphone's right readings (0 to 100): clearly above the pass
  // line (60), on the speech network's evidence (the sentences reached 93-96 and the text 95;
  // without the network 55-61 and 53).
  static void ExpectARightReading(const std::string& shown, const std::string& what) {
    EXPECT_GE(std::atoi(shown.c_str()), 75) << what << " read right scored " << shown;
  }

  std::string scores_;
};

class FollowJourney : public FollowSteps {
 protected:
  FollowJourney() : FollowSteps("HistoryScore") { name_ = "follow"; }
};

TEST_F(FollowJourney, ATextIsStudiedSentenceBySentenceThenReadThroughToItsResultPage) {
  WriteMicrophone({1, 2, 1, 2, 3, 1, 2, 3});
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("messages", [&] {
    // The title bar's 消息 opens the message window, which lists the school's notification.
    ASSERT_TRUE(Click("Main_Message", kMain)) << "no message entry:\n" << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("MessageFrame") && rep.ShowsText("新作业"); }, 20000, &r))
        << "the message window lists nothing:\n" << r.Texts();
    Shot("messages");
    ASSERT_TRUE(Click("BtnClose", "MessageFrame"));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has("MessageFrame"); }, 10000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("follow-tab", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenModule("Follow", "Follow_List"));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Follow_WorkItem_6101", kMain) != nullptr; }, 20000, &r))
        << "the column lists no unit:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("Unit 1 My School")) << r.Texts();
    EXPECT_EQ(school_->Service().Calls("g/set/list").back().Param("first_column_id"), "[\"9\"]");
  });
  ASSERT_FALSE(Failed());
  Step("unit-list", [&] {
    ASSERT_TRUE(Click("Follow_WorkItem_6101", kMain));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("Action", kList, 1) != nullptr; }, 20000, &r))
        << "the unit list shows no texts:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("Our Classroom"));
    EXPECT_TRUE(r.ShowsText("Is This Your Pen?"));
    EXPECT_TRUE(r.ShowsText("未练习"));
  });
  ASSERT_FALSE(Failed());
  Step("download", [&] {
    ASSERT_TRUE(ClickNth("Action", kList, 0));
    Report r;
    // The download window fetches the text's two archives and unpacks them; the study page opens.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kStudy); }, 60000, &r))
        << "no study page:\n" << r.Texts();
    EXPECT_EQ(school_->Files().DownloadCount("/files/follow/6101_paper.zip"), 1);
    EXPECT_EQ(school_->Files().DownloadCount("/files/follow/6101_ppr.zip"), 1);
    EXPECT_EQ(SqlInt("select count(*) from Word where PaperID = " + Paper()), 3);
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* play = rep.Find("BtnPlay", kStudy);
      return play != nullptr && !play->Disabled();
    }, 20000, &r)) << r.Texts();
    EXPECT_TRUE(r.ShowsText("Our classroom is big and bright.")) << r.Texts();
    // The whole text reads as written: its sentences parted by their blanks.
    EXPECT_TRUE(r.ShowsText("bright. There are forty desks in it. We read")) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("whole-text", [&] {
    const std::string start = Query().Find("LabTimeChanged", kStudy)->text;
    ASSERT_TRUE(Click("BtnPlay", kStudy));
    Report r;
    // The model recording plays: its time runs on.
    ASSERT_TRUE(WaitFor([&](const Report& rep) {
      const Control* time = rep.Find("LabTimeChanged", kStudy);
      return time != nullptr && time->text != start && time->text.rfind("00:02", 0) == 0;
    }, 20000, &r)) << "the text does not play (" << start << "):\n" << r.Texts();
    Shot("playing");
    ASSERT_TRUE(Click("BtnPause", kStudy));
  });
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  Step("each-view", [&] {
    ASSERT_TRUE(Click("OpEach", kStudy));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnRecord_Practise", kStudy, 2) != nullptr; }, 20000, &r))
        << "no sentence rows:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("first-sentence", [&] { RecordSentence(0); });
  ASSERT_FALSE(Failed());
  Step("second-sentence", [&] { RecordSentence(1); });
  ASSERT_FALSE(Failed());
  // Both sentences stored in the history with their scores and recordings; free practice queues
  // no upload, and the study page writes no mark log (the practice page does).
  const std::string rows = SqlRows("select ItemID, Score, EngineScore, RecordFile from HistoryScore where PaperID = " +
                                   Paper() + " order by ItemID");
  EXPECT_EQ(SqlInt("select count(distinct ItemID) from HistoryScore where PaperID = " + Paper()), 2) << rows;
  EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + Paper() + " and RecordFile = ''"), 0) << rows;
  EXPECT_EQ(SqlInt("select count(*) from RecDataForUpload"), 0);

  Step("challenge", [&] {
    ASSERT_TRUE(Click("BtnChallenge", kStudy));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kPractice); }, 20000, &r))
        << "no practice page:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("practice", [&] {
    // The practice page plays each sentence and records the student's reading after it; the
    // engine host scores them and the result page follows.
    Report r;
    if (WaitFor([](const Report& rep) {
          const Control* play = rep.Find("PlayBtn", kPractice);
          return play != nullptr && !play->Empty() && !play->Disabled();
        }, 5000, &r)) {
      ASSERT_TRUE(Click("PlayBtn", kPractice));
    }
    ASSERT_TRUE(WaitFor(ResultShown, 90000, &r)) << "no result page:\n" << r.Texts();
    std::printf("[journey %s] the text: %s\n", Name().c_str(), r.Find("LabTotalScore", kResult)->text.c_str());
    ExpectARightReading(r.Find("LabTotalScore", kResult)->text, "the text");
    // Every sentence scored; the practice page logs its marks.
    EXPECT_EQ(SqlInt("select count(distinct ItemID) from HistoryScore where PaperID = " + Paper()), 3);
    EXPECT_GE(SqlInt("select count(*) from MarkLog"), 3);
  });
  ASSERT_FALSE(Failed());
  Step("back", [&] {
    // Free practice has no redo on its result page (a homework's has): its close leads back to
    // the text's study page, where the challenge can start again.
    ASSERT_TRUE(Click("BtnClose", kResult)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* challenge = rep.Find("BtnChallenge", kStudy);
      return !rep.Has(kResult) && !rep.Has(kPractice) && challenge != nullptr && !challenge->Empty();
    }, 20000, &r)) << "the result page leads nowhere:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("list-after", [&] {
    // The study page's close leads back to the unit list: the text read is no longer new, and the
    // follow tab's row is still the unit's, under the unit's title.
    ASSERT_TRUE(Click("BtnClose", kStudy)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.Has(kStudy) && rep.Nth("Score", kList, 1) != nullptr; },
                        20000, &r))
        << "no unit list after the study page:\n" << r.Texts();
    // The text read is no longer new; the other still is.
    int badges = 0;
    if (const Frame* list = r.FrameOf(kList)) {
      for (const Control& c : list->controls) badges += c.name == "New" && !c.Empty();
    }
    EXPECT_EQ(badges, 1) << r.Texts()
                         << SqlRows("select PaperPubNo, IsNew, Point, CompleteRate from ResourceDetail where Type = '9'");
    EXPECT_TRUE(r.ShowsText("Unit 1 My School")) << r.Texts();
    if (const Frame* main = r.FrameOf(kMain)) {
      for (const Control& c : main->controls) {
        if (c.name.rfind("Follow_ItemTag_", 0) == 0) EXPECT_EQ(c.text, "Unit 1 My School") << c.name;
      }
    }
    Shot("list-after");
  });
}

// ---- the text's sentence homework ---------------------------------------------------------------

constexpr const char* kHomeworkPage = "HomeworkHomePageFrame";
constexpr const char* kHomework = "7003";

class FollowHomeworkJourney : public FollowSteps {
 protected:
  FollowHomeworkJourney() : FollowSteps("HistoryScore_HW") { name_ = "follow-homework"; }
  // The homework's recordings still waiting for their upload.
  int PendingUploads() const {
    return SqlInt(std::string("select count(*) from RecDataForUpload where IsUploadRec = 0 and HomeworkID = '") +
                  kHomework + "'");
  }
  // The score badges of the three rows of the each-sentence view.
  std::vector<std::string> Badges(const Report& r) const { return {Badge(r, 0), Badge(r, 1), Badge(r, 2)}; }
  // Submits from the study page (the bottom button, then the question) and waits for the result
  // page.
  void SubmitToTheResultPage(Report* r) {
    ASSERT_TRUE(ClickText("提交", kStudy)) << Query().Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("ConfirmFrame"); }, 10000, r)) << r->Texts();
    EXPECT_TRUE(r->ShowsText("是否确定提交练习结果?")) << r->Texts();
    // The question's first click may go nowhere on a loaded machine: clicked again as a person would.
    ASSERT_TRUE(ClickUntil("OKButton", "ConfirmFrame", [](const Report& rep) { return !rep.Has("ConfirmFrame"); }, 20000, r))
        << r->Texts();
    ASSERT_TRUE(WaitFor(ResultShown, 30000, r)) << "no result page:\n" << r->Texts();
  }
  // The homework tab, the homework's own "去完成", its page and its 开始作业: the study page on its
  // each-sentence view.
  void OpenTheHomeworkStudyPage() {
    Step("homework-tab", [&] {
      ASSERT_TRUE(Click("Homework", kMain));
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("逐句跟读作业 Our Classroom"); }, 30000, &r))
          << r.Texts();
      const Frame* main = r.FrameOf(kMain);
      const Control* name = main->WithText("逐句跟读作业 Our Classroom");
      ASSERT_NE(name, nullptr) << r.Texts();
      // The homework's own "去完成": the one nearest its name.
      const Control* work = nullptr;
      const auto gap = [&](const Control& c) { return std::abs(c.Centre().y - name->Centre().y); };
      for (const Control& c : main->controls) {
        if (c.name == "Homework_WorkItem" && !c.Empty() && (work == nullptr || gap(c) < gap(*work))) work = &c;
      }
      ASSERT_NE(work, nullptr) << r.Texts();
      desktop_->Click(work->Centre());
    });
    ASSERT_FALSE(Failed());
    Step("homework-page", [&] {
      // The text's two archives come first (its set row the homework list wrote); then the
      // homework's page.
      Report r;
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kHomeworkPage); }, 60000, &r)) << r.Texts();
      EXPECT_EQ(school_->Files().DownloadCount("/files/follow/6101_ppr.zip"), 1);
      EXPECT_EQ(school_->Files().DownloadCount("/files/follow/6101_paper.zip"), 1);
      EXPECT_TRUE(r.ShowsText("逐句跟读作业 Our Classroom")) << r.Texts();
    });
    ASSERT_FALSE(Failed());
    Step("study-page", [&] {
      ASSERT_TRUE(Click("BtnPractice", kHomeworkPage)) << Query().Texts();
      Report r;
      // A sentence homework opens on the each-sentence view.
      ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnRecord_Practise", kStudy, 2) != nullptr; }, 40000, &r))
          << "no sentence rows:\n" << r.Texts();
    });
  }
  std::vector<std::string> scored_;  // the rows' badges once every sentence is scored
};

TEST_F(FollowHomeworkJourney, ASentenceHomeworkIsReadSubmittedThenRedoneWithoutASecondSubmission) {
  WriteMicrophone({1, 2, 3}, true);
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  OpenTheHomeworkStudyPage();
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  for (int row = 0; row < 3; ++row) {
    Step("sentence-" + std::to_string(row + 1), [&] { RecordSentence(row); });
    ASSERT_FALSE(Failed());
  }
  Step("uploads", [&] {
    // Each accepted sentence is stored under the homework and queued; the upload loops send the
    // recordings and the scores of set 6101 before the homework may be submitted.
    EXPECT_EQ(SqlInt("select count(distinct ItemID) from HistoryScore_HW where PaperID = " + Paper()), 3);
    EXPECT_EQ(SqlInt(std::string("select count(*) from RecDataForUpload where HomeworkID = '") + kHomework + "'"), 3);
    const auto start = Clock::now();
    while (PendingUploads() > 0) {
      ASSERT_LT(MsSince(start), 60000) << "recordings still wait for their upload:\n"
                                       << SqlRows("select Entity_Id, IsUploadData, IsUploadXml, IsUploadRec, IsMissed "
                                                  "from RecDataForUpload");
      Desktop::Pause(250);
    }
    size_t synced = 0;
    for (const auto& call : school_->Service().Calls("m/audio/sync-v2")) synced += call.Param("set_id") == "6101";
    EXPECT_EQ(synced, 3u);
    scored_ = Badges(Query());
  });
  ASSERT_FALSE(Failed());
  Step("submit", [&] {
    Report r;
    ASSERT_NO_FATAL_FAILURE(SubmitToTheResultPage(&r));
    EXPECT_EQ(school_->Service().Calls("m/homework/submit").size(), 1u);
    EXPECT_EQ(school_->Service().Calls("m/homework/submit").back().Param("id"), kHomework);
    // One row per sentence with its score; the total is their mean (the point the school gave the
    // homework handed in: its sentences' mean).
    const Frame* result = r.FrameOf(kResult);
    int rows = 0;
    for (const Control& c : result->controls) rows += c.name == "TxtFollowItemScore";
    EXPECT_EQ(rows, 3) << r.Texts();
    double sum = 0;
    for (const std::string& badge : scored_) sum += std::atof(badge.c_str());
    EXPECT_NEAR(std::atof(r.Find("LabTotalScore", kResult)->text.c_str()), sum / 3, 1.0) << r.Texts();
    // The homework's buttons follow the page's opening: a sentence homework's is the redo.
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* redo = rep.Find("BtnRedone", kResult);
      return redo != nullptr && !redo->Empty();
    }, 10000, &r)) << "a sentence homework's result page offers the redo:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("redo", [&] {
    // The redo leads back to the study page, its rows showing the stored scores. (The page's first
    // press can be lost while the homework's completion notice takes the focus: pressed again.)
    Report r;
    const auto redone = [](const Report& rep) {
      return !rep.Has(kResult) && rep.Nth("BtnRecord_Practise", kStudy, 2) != nullptr;
    };
    bool done = false;
    for (int press = 0; press < 3 && !done; ++press) {
      ASSERT_TRUE(Click("BtnRedone", kResult)) << Query().Texts();
      done = WaitFor(redone, 8000, &r);
    }
    ASSERT_TRUE(done) << "the redo leads nowhere:\n" << r.Texts();
    EXPECT_EQ(Badges(r), scored_) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("redo-record", [&] {
    // The first sentence read again, in silence: the homework is finished, so only a better score
    // counts. The engine host's answer reaches the page, the kept-score notice shows, the
    // loading window goes and the stored score and the row's badge stay.
    const std::string scores = "select group_concat(Score, ' ') from (select Score from HistoryScore_HW where PaperID = " +
                               Paper() + " order by ItemID, Score)";
    const std::string stored = SqlRows(scores);
    const int queued = SqlInt("select count(*) from RecDataForUpload");
    ASSERT_TRUE(ClickNth("BtnRecord_Practise", kStudy, 0)) << Query().Texts();
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnStop_Practise", kStudy, 0) != nullptr; }, 10000, &r))
        << "the row does not record:\n" << r.Texts();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has("ScoreBestTipsFrame"); }, 25000, &r))
        << "no kept-score notice:\n" << r.Texts();
    EXPECT_TRUE(r.ShowsText("未超过上次，已保留最佳成绩")) << r.Texts();
    Shot("redo-kept");
    // The notice closes by itself (it holds the page until then).
    EXPECT_TRUE(WaitFor([](const Report& rep) {
      return !rep.Has("ScoreBestTipsFrame") && !rep.Has("NorvVekLoadingFrameWnd");
    }, 10000, &r)) << "the notice or the loading window stays:\n" << r.Texts();
    EXPECT_EQ(Badge(r, 0), scored_.at(0)) << r.Texts();
    EXPECT_EQ(SqlRows(scores), stored);
    EXPECT_EQ(SqlInt("select count(*) from RecDataForUpload"), queued);
  });
  ASSERT_FALSE(Failed());
  Step("redo-submit", [&] {
    // The redo's submission submits nothing: it keeps the use time as the homework's (its time
    // and last time alike, in the client's homework list) and shows the result page.
    Desktop::Pause(1200);  // a measurable use time
    Report r;
    ASSERT_NO_FATAL_FAILURE(SubmitToTheResultPage(&r));
    EXPECT_EQ(school_->Service().Calls("m/homework/submit").size(), 1u);
    const std::string times = SqlRows(std::string("select Use_time, lastusetime from HomeworkList where HomeworkID = '") +
                                      kHomework + "'");
    const int used = SqlInt(std::string("select Use_time from HomeworkList where HomeworkID = '") + kHomework + "'");
    EXPECT_GT(used, 0) << times;
    EXPECT_EQ(SqlInt(std::string("select lastusetime from HomeworkList where HomeworkID = '") + kHomework + "'"), used)
        << times;
    EXPECT_EQ(SqlInt("select count(distinct ItemID) from HistoryScore_HW where PaperID = " + Paper()), 3);
  });
}

// A journey of its own (CTest journey_FollowHomeworkPracticeJourney).
class FollowHomeworkPracticeJourney : public FollowHomeworkJourney {};

TEST_F(FollowHomeworkPracticeJourney, TheHomeworksPracticePageCountsDownThenReadsTheTextToItsResultPage) {
  // The student looks at the follow-reading column first, then does the homework: the study
  // page's 逐句跟读 opens the practice page of the homework's text in its place, its count-down
  // first, then the text read sentence by sentence to its result page.
  WriteMicrophone({1, 2, 3});
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("follow-tab", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenModule("Follow", "Follow_List"));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Follow_WorkItem_6101", kMain) != nullptr; }, 20000))
        << Query().Texts();
  });
  ASSERT_FALSE(Failed());
  OpenTheHomeworkStudyPage();
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  Step("practice-page", [&] {
    ASSERT_TRUE(ClickText("逐句跟读", kStudy)) << Query().Texts();
    Report r;
    // The practice page replaces the study page.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kPractice) && !rep.Has(kStudy); }, 20000, &r))
        << "no practice page:\n" << r.Texts();
  });
  ASSERT_FALSE(Failed());
  Step("practice-read", [&] {
    // The page lives on after its count-down: it reads the text sentence by sentence to the
    // result page.
    Report r;
    ASSERT_TRUE(WaitFor(ResultShown, 120000, &r)) << "the practice page did not read the text:\n" << r.Texts();
    std::printf("[journey %s] the text: %s\n", Name().c_str(), r.Find("LabTotalScore", kResult)->text.c_str());
    ExpectARightReading(r.Find("LabTotalScore", kResult)->text, "the text");
    EXPECT_FALSE(client_.Ended()) << client_.HowItEnded();
  });
}

// The engine host ends while it scores a sentence of the study page, and later a host stopped by a
// signal takes no task: each time the page says the recording is kept, stores no score, and the
// host started again scores the sentence read again.
class FollowHostLossJourney : public FollowSteps {
 protected:
  FollowHostLossJourney() : FollowSteps("HistoryScore") { name_ = "follow-host-loss"; }

  // The journey's engine host processes.
  std::vector<pid_t> Hosts() const {
    std::vector<pid_t> out;
    std::error_code ec;
    for (pid_t pid : Others()) {
      const std::filesystem::path exe = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
      if (!ec && exe.filename().string().rfind("EvalHost", 0) == 0) out.push_back(pid);
      ec.clear();
    }
    return out;
  }
  // How often the client logged an engine host's engine ready.
  int EngineStarts() const {
    const std::string log = LogTail(1 << 30);
    int n = 0;
    for (std::size_t at = log.find("RidiruVI started"); at != std::string::npos; at = log.find("RidiruVI started", at + 1))
      ++n;
    return n;
  }
  int Sends() const {
    const std::string log = LogTail(1 << 30);
    int n = 0;
    for (std::size_t at = log.find("Send task to engine["); at != std::string::npos;
         at = log.find("Send task to engine[", at + 1))
      ++n;
    return n;
  }
  // One engine host runs, not `old`, and has its engine ready (the starts logged past `starts`).
  void WaitForANewHost(pid_t old, int starts, pid_t* host) {
    const auto start = Clock::now();
    for (;;) {
      const std::vector<pid_t> hosts = Hosts();
      if (hosts.size() == 1 && hosts[0] != old && EngineStarts() > starts) {
        *host = hosts[0];
        return;
      }
      ASSERT_LT(MsSince(start), 120000) << "no new engine host was started";
      Desktop::Pause(250);
    }
  }
  // The row records its sentence and the page says the host is gone: no score stored for it.
  void RecordAndHearTheHostIsGone(int row, const std::function<void()>& whileScoring) {
    const int before = Scored();
    ASSERT_TRUE(ClickNth("BtnRecord_Practise", kStudy, row)) << Query().Texts();
    Report r;
    whileScoring();
    const auto from = Clock::now();
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("评分引擎意外退出, 录音已保留, 请稍后重试"); }, 30000,
                        &r))
        << "no word of the engine host's loss:\n" << r.Texts() << LogTail(30);
    Figure("row_" + std::to_string(row + 1) + "_host_lost_to_message", MsSince(from));
    Shot("host-lost-" + std::to_string(row + 1));
    EXPECT_EQ(Scored(), before) << "a score was stored for an answer no host judged";
    EXPECT_TRUE(Badge(r, row).empty()) << Badge(r, row);
    // The message closes by itself; the page takes input again.
    ASSERT_TRUE(WaitFor([](const Report& rep) { return !rep.ShowsText("评分引擎意外退出, 录音已保留, 请稍后重试"); }, 10000,
                        &r))
        << r.Texts();
  }
};

TEST_F(FollowHostLossJourney, TheStudentIsToldTheRecordingIsKeptAndTheHostStartedAgainScoresTheSentence) {
  WriteMicrophone({1, 1, 2, 2});
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("study-page", [&] {
    ASSERT_NO_FATAL_FAILURE(OpenModule("Follow", "Follow_List"));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("Follow_WorkItem_6101", kMain) != nullptr; }, 20000, &r))
        << r.Texts();
    ASSERT_TRUE(Click("Follow_WorkItem_6101", kMain));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("Action", kList, 1) != nullptr; }, 20000, &r))
        << r.Texts();
    ASSERT_TRUE(ClickNth("Action", kList, 0));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kStudy); }, 60000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  Step("each-view", [&] {
    ASSERT_TRUE(Click("OpEach", kStudy));
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Nth("BtnRecord_Practise", kStudy, 2) != nullptr; }, 20000))
        << Query().Texts();
  });
  ASSERT_FALSE(Failed());
  pid_t host = -1;
  Step("one-host", [&] {
    const std::vector<pid_t> hosts = Hosts();
    ASSERT_EQ(hosts.size(), 1u) << "one engine host runs";
    host = hosts[0];
  });
  ASSERT_FALSE(Failed());
  Step("host-ends-mid-task", [&] {
    const int starts = EngineStarts();
    RecordAndHearTheHostIsGone(0, [&] {
      // The row's count-down ends the recording and hands it to the host: it ends as soon as the
      // task was sent to it.
      const int sent = Sends();
      Report r;
      ASSERT_TRUE(WaitFor([&](const Report& rep) { return rep.Nth("BtnStop_Practise", kStudy, 0) != nullptr; }, 10000,
                          &r))
          << "the row does not record:\n" << r.Texts();
      const auto start = Clock::now();
      while (Sends() == sent) {
        ASSERT_LT(MsSince(start), 60000) << "the sentence was never sent to the engine host";
        Desktop::Pause(50);
      }
      ASSERT_EQ(::kill(host, SIGKILL), 0);
    });
    ASSERT_NO_FATAL_FAILURE(WaitForANewHost(host, starts, &host));
  });
  ASSERT_FALSE(Failed());
  Step("first-sentence-again", [&] { RecordSentence(0); });
  ASSERT_FALSE(Failed());
  Step("host-stopped", [&] {
    // Stopped before the next sentence: its window answers nothing, so the task is never taken.
    const int starts = EngineStarts();
    ASSERT_EQ(::kill(host, SIGSTOP), 0);
    RecordAndHearTheHostIsGone(1, [] {});
    // The stopped host is ended and a new one started.
    ASSERT_NO_FATAL_FAILURE(WaitForANewHost(host, starts, &host));
  });
  ASSERT_FALSE(Failed());
  Step("second-sentence-again", [&] { RecordSentence(1); });
  ASSERT_FALSE(Failed());
  const std::string rows =
      SqlRows("select ItemID, Score, EngineScore, RecordFile from HistoryScore where PaperID = " + Paper());
  EXPECT_EQ(SqlInt("select count(distinct ItemID) from HistoryScore where PaperID = " + Paper()), 2) << rows;
  EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + Paper() + " and EngineScore <= 0"), 0) << rows;
}

}  // namespace
}  // namespace journey
