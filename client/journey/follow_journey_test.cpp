// The follow-reading journey through the staged program against the demo school, by real X input
// (client/journey/testutil/journey.h): the home page's follow-reading entry, the module's column
// and unit, the unit list, the text's package downloaded and unpacked by the download window, the
// study page: the whole text played, the each-sentence view, two sentences recorded from the demo
// microphone (espeak-ng readings), scored by the staged engine host and stored; then the
// challenge: the practice page reads the whole text, its result page, and back to the study page.
#include <gtest/gtest.h>

#include <fstream>

#include "client/journey/testutil/student_journey.h"

namespace journey {
namespace {

constexpr const char* kList = "FollowListFrame";
constexpr const char* kStudy = "UIFollowFrameWnd";
constexpr const char* kPractice = "FollowItemFrameWnd";
constexpr const char* kResult = "UIFollowResultWnd";

class FollowJourney : public StudentJourney {
 protected:
  FollowJourney() { name_ = "follow"; }
  // The student reads the text's sentences in turn, each time one is recorded.
  std::string Microphone() const override { return Path("follow.list"); }
  void WriteMicrophone(const std::vector<int>& sentences) {
    std::ofstream list(Microphone());
    for (int n : sentences) list << VEK_DEMO_DIR << "/audio/fr_6101_" << n << ".wav\n";
  }

  // The row's score badge of a scored sentence of the each-sentence view ("80"), "" until then.
  std::string Badge(const Report& r, int row) const {
    const Control* badge = r.Nth("BtnReplay_Practise", kStudy, row);
    return badge != nullptr ? badge->text : "";
  }
  int Scored() const { return SqlInt("select count(*) from HistoryScore where PaperID = " + Paper()); }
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
  }
};

TEST_F(FollowJourney, ATextIsStudiedSentenceBySentenceThenReadThroughToItsResultPage) {
  WriteMicrophone({1, 2, 1, 2, 3, 1, 2, 3});
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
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
    ASSERT_TRUE(WaitFor([](const Report& rep) {
      const Control* total = rep.Find("LabTotalScore", kResult);
      return total != nullptr && !total->text.empty();
    }, 90000, &r)) << "no result page:\n" << r.Texts();
    std::printf("[journey %s] the text: %s\n", Name().c_str(), r.Find("LabTotalScore", kResult)->text.c_str());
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
}

}  // namespace
}  // namespace journey
