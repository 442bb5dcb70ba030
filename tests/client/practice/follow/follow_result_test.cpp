// The follow-reading result page on the test essay (testutil/study_frame.h on NetFixture) with
// its sentences' score rows stored: scores, totals and dimensions, the marked words, the buttons
// by opener and homework, where closing returns, and the replays (the model sentence from the
// text's material, a recording gone from disk fetched from the fake file host).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/engine_choice.h"
#include "client/core/frame_state.h"
#include "client/core/product_texts.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/practice/follow/follow_result_wnd.h"
#include "client/db/homework_practice_state.h"
#include "tests/client/practice/follow/testutil/page_sink.h"
#include "tests/client/practice/follow/testutil/study_frame.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/file_host.h"

namespace follow_result_test {

using namespace DuiLib;

class FollowResultTest : public followtest::StudyFrameFixture<NetFixture> {
 protected:
  void SetUp() override {
    StudyFrameFixture::SetUp();
    // The page's configuration and its request services' (their transfer inputs) hold the run's data folder.
    for (ProgramConfigRecord* config : {&this->serviceConfig_, &config_}) {
      config->Update([this](ProgramConfig& c) { c.dataFolder = (this->dir_ + "/Data").c_str(); });
    }
    sink_ = followtest::PageSink::Open(mainWindow_);
  }
  void TearDown() override {
    if (page_ != nullptr && ::IsWindow(page_->GetHWND())) ::DestroyWindow(page_->GetHWND());
    sink_->Close();
    harness_->PumpUntilIdle();
    FrameState::homeworkResultView = false;
    StudyFrameFixture::TearDown();
  }
  struct Score {
    double engine;
    double fluency, integrity, accuracy, standard, accent;
    const char* wordList;
  };
  // One stored score row per sentence of the essay, in order.
  void StoreScores(const std::vector<Score>& scores) {
    const auto& sentences = essay_.text.sentences;
    for (std::size_t i = 0; i < scores.size() && i < sentences.size(); ++i) {
      HistoryScoreRow row;
      row.PaperID = essay_.text.paperId;
      row.SecID = essay_.text.secId;
      row.ItemID = sentences[i].itemId;
      row.EngineScore = scores[i].engine;
      row.Score = scores[i].engine * 20;
      row.Fluency = scores[i].fluency;
      row.Integrity = scores[i].integrity;
      row.Accuracy = scores[i].accuracy;
      row.StandardScore = scores[i].standard;
      row.SyllAccentScore = scores[i].accent;
      row.WordList = scores[i].wordList;
      row.RecordTime = i == 1 ? "2024-05-06 07:08:09" : "2024-05-06 07:01:00";
      CTblOpr::saveItemScore(row, "Follow", false, homeworkTables_.load());
    }
  }
  // The page over the test's request services' transfer inputs (its network test, up), or those given.
  CFollowResultWnd* OpenPage(FollowResultRequest r) { return OpenPage(std::move(r), this->requests_.Transfer()); }
  CFollowResultWnd* OpenPage(FollowResultRequest r, TransferInputs transfer) {
    if (r.textId.IsEmpty()) r.textId = "7101";
    page_ = new CFollowResultWnd(std::move(r), this->homeworkTime_, this->openers_, this->resourceRows_,
                                 this->services_.tables, practice_, config_, std::move(transfer));

    EXPECT_NE(page_->Create(nullptr, CFollowResultWnd::WindowTitle().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0,
                            1000, 680),
              nullptr);
    harness_->PumpUntilIdle();
    return page_;
  }
  void ClosePage() {
    ::DestroyWindow(page_->GetHWND());
    harness_->PumpUntilIdle();
    page_ = nullptr;
  }
  CControlUI* Find(const char* name) { return page_->PaintManager().FindControl(name); }
  std::string TextOf(const char* name) { return Find(name) != nullptr ? std::string(Find(name)->GetText()) : "<missing>"; }
  bool Shown(const char* name) { return Find(name) != nullptr && Find(name)->IsVisible(); }
  // A click as the kit sends it: to the page and to the sentence list.
  void Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    page_->PaintManager().SendNotify(control, "click");
  }
  void Click(const char* name) { Click(Find(name)); }
  // The texts of the dimension blocks.
  std::vector<std::string> Dimensions() {
    std::vector<std::string> out;
    auto* box = static_cast<CContainerUI*>(Find("HorDetailScoreLayout"));
    for (int i = 0; i < box->GetCount(); ++i) {
      auto* block = static_cast<CContainerUI*>(box->GetItemAt(i));
      out.push_back(block->GetItemAt(0)->GetText());
    }
    return out;
  }
  std::vector<UINT> Posted() {
    harness_->PumpUntilIdle();
    return sink_->Messages();
  }
  CControlUI* RowPlayer(int row, const char* name) {
    return page_->PaintManager().FindSubControlByName(page_->Handler().RowControl(row), name);
  }

  followtest::PageSink* sink_ = nullptr;
  // The run's homework practice state the page is handed (the test's own).
  HomeworkPracticeState practice_;
  // The run's configuration the page is handed (the test's own): its client settings.
  ProgramConfigRecord config_;
  CFollowResultWnd* page_ = nullptr;
};

// The total is the text's average rounded as the unit list shows it (90.6 is 91, not 90).
TEST_F(FollowResultTest, TheTotalIsRoundedLikeTheList) {
  StoreScores({{4.5, 4, 4, 4, 0, 5, ""}, {4.56, 4, 4, 4, 0, 5, ""}, {4.53, 4, 4, 4, 0, 5, ""}});
  for (const auto& [average, shown] : {std::pair<double, const char*>{90.6, "91"}, {90.4, "90"}, {0, "91"}}) {
    Exec("update ResourceDetail set AvgPoint=" + std::to_string(average) + " where PaperPubNo='7101'");
    FollowResultRequest r;
    r.returnTitle = ProductTexts::PageTitle("-课文跟读");
    OpenPage(r);
    EXPECT_EQ(TextOf("LabTotalScore"), shown) << average;  // no average: the sentences' mean, 90.6
    ClosePage();
  }
}

TEST_F(FollowResultTest, SentenceScoresTotalAndDimensions) {
  // A fourth sentence of the essay.
  paperfix::FollowSentence fourth = essay_.text.sentences.back();
  fourth.itemId += 100;
  fourth.text = "We like the river.";
  Exec("insert into Word (ItemID, Publishid, PaperID, SecID, Score_max, Content, AudioFilename, BeginTime, EndTime) "
       "values (" + std::to_string(fourth.itemId) + ", 'W4', " + std::to_string(essay_.text.paperId) + ", " +
       std::to_string(essay_.text.secId) + ", 2, 'We like the river.', '" + essay_.text.audioFile + "', 9, 10)");
  essay_.text.sentences.push_back(fourth);
  const std::string third = essay_.text.sentences[2].text;
  const std::string firstWord = third.substr(0, third.find(' '));
  const std::string marks = firstWord + "\x01" "2.00";  // the engine's 0 to 5: 40 %
  StoreScores({{5, 5, 4, 5, 0, 3, ""}, {4, 4, 4, 4, 0, 5, ""}, {3, 3, 2, 3, 0, 5, marks.c_str()}, {0, 0, 0, 0, 0, 5, ""}});
  Exec("update ResourceDetail set AvgPoint=0 where PaperPubNo='7101'");
  FollowResultRequest r;
  r.returnTitle = ProductTexts::PageTitle("-课文跟读");
  OpenPage(r);
  ASSERT_EQ(page_->Handler().RowCount(), 4);
  const char* shown[] = {"{f 4}{c #00CF6B}100分{/c}{/f}", "{f 4}{c #00CF6B}80分{/c}{/f}", "{f 4}{c #FFA70E}60分{/c}{/f}",
                         "{f 4}{c #FA4F4F}0分{/c}{/f}"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(page_->Handler().ScoreLabel(i)->GetText()), shown[i]) << i;
  // No word list: the whole sentence red; a marked word in its colour.
  EXPECT_EQ(std::string(page_->Handler().ContentLabel(0)->GetText()).rfind("{f 4}<c #FA4F4F>", 0), 0u);
  EXPECT_NE(std::string(page_->Handler().ContentLabel(2)->GetText()).find("{c #F2517E}" + firstWord + "{/c}"),
            std::string::npos);
  // Total from the sentences' mean while the text has no average, its stars by bands of 10.
  EXPECT_EQ(TextOf("LabTotalScore"), "60");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(Find("TabStarLayout"))->GetCurSel(), 6);
  // Completeness, fluency, accuracy; no standard score (the setting), never stress.
  EXPECT_EQ(Dimensions(), (std::vector<std::string>{"完整度：50分", "流畅度：60分", "准确度：60分"}));
  EXPECT_FALSE(page_->StandardShown());
  EXPECT_EQ(TextOf("LabResTitle").rfind(essay_.text.name + "    完成时间：05月06日 07:08", 0), 0u) << TextOf("LabResTitle");
  // The score description without the standard score.
  TNotifyUI enter;
  enter.sType = "mouseenter";
  enter.pSender = Find("Desc");
  page_->Notify(enter);
  EXPECT_EQ(Last("ShowNote"), "Note\\ScoreDesc_2|");
  // From the unit list: no finish or fix button.
  EXPECT_FALSE(Shown("BtnFinish"));
  EXPECT_FALSE(Shown("BtnFix"));
  ClosePage();

  // The text's average wins (72.4 shows 72); the standard score with the setting on.
  Exec("update ResourceDetail set AvgPoint=72.4 where PaperPubNo='7101'");
  Exec("update " + EngineChoice::GetHistoryScoreTable("", homeworkTables_.load()).str() + " set StandardScore=4");
  config_.clientSettings.Update([](ClientSettingValues& v) { v.show_standard_score = true; });
  OpenPage(r);
  EXPECT_EQ(TextOf("LabTotalScore"), "72");
  EXPECT_EQ(Dimensions().size(), 4u);
  EXPECT_EQ(Dimensions().back(), "标准度：80分");
  EXPECT_TRUE(page_->StandardShown());
  enter.pSender = Find("Desc");
  page_->Notify(enter);
  EXPECT_EQ(Last("ShowNote"), "Note\\ScoreDesc|");
}

TEST_F(FollowResultTest, DimensionBarsAndTexts) {
  EXPECT_EQ(CFollowResultWnd::DimensionText(3, 90), "重读音：90分");
  EXPECT_EQ(CFollowResultWnd::DimensionText(5, 90), "");
  struct Case {
    double value;
    int width;
  } cases[] = {{100, 116}, {50, 58}, {0.5, 0}, {0, 0}, {99, 114}};
  for (const Case& c : cases) EXPECT_EQ(CFollowResultWnd::BarWidth(c.value, 116), c.width) << c.value;
}

TEST_F(FollowResultTest, CorrectionModeButtonsByThePassMark) {
  StoreScores({{3, 3, 3, 3, 0, 0, ""}});
  struct Case {
    double avg;
    const char* text;
    const char* data;
    int passed;
  } cases[] = {{80, "下一题", "next", 1}, {79.9, "订 正", "fix", 0}};  // a reading passes from 80 %
  for (const Case& c : cases) {
    Exec("update ResourceDetail set AvgPoint=" + std::to_string(c.avg) + " where PaperPubNo='7101'");
    frames_.calls.clear();
    FollowResultRequest r;
    r.correction = true;
    r.showFix = true;
    r.correctionText = "wrong-7";
    OpenPage(r);
    EXPECT_EQ(TextOf("BtnFix"), c.text);
    EXPECT_EQ(std::string(Find("BtnFix")->GetUserData()), c.data);
    EXPECT_EQ(TextOf("LabResTitle"), "错题详情");
    ASSERT_EQ(Calls("ShowWrongbookFixResp"), 1);
    Click("BtnFix");
    if (c.passed == 1) {
      // The next wrong item: the page hides, the wrong-answer book moves on.
      ASSERT_EQ(Posted(), std::vector<UINT>{WM_WRONGBOOK_TEXT});
      EXPECT_EQ(sink_->posted.back().text, "wrong-7");
      EXPECT_FALSE(::IsWindowVisible(page_->GetHWND()));
    } else {
      ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_ITEM});
      const MainWndMsgParam& p = sink_->posted.back().request;
      EXPECT_EQ(p.mode, 4);
      EXPECT_EQ(p.text4, "wrong-7");
      EXPECT_TRUE(p.closeCurrent);
    }
    sink_->posted.clear();
    ClosePage();
  }
}

TEST_F(FollowResultTest, HomeworkButtonsAndRounds) {
  StoreScores({{4, 4, 4, 4, 0, 0, ""}});
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence, PractiseCount, CompleteCount) "
       "values ('HS3', '7101', '9', 1, 3, 1)");
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence, PractiseCount, CompleteCount) "
       "values ('HS1', '7101', '9', 1, 1, 0)");
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, Complete) values ('HW', '7101', '103', 100)");
  FollowResultRequest r;
  r.homeworkId = "HS3";
  OpenPage(r);
  EXPECT_TRUE(Shown("BtnRedone"));
  EXPECT_TRUE(Shown("BtnMutilContinue"));
  EXPECT_EQ(TextOf("BtnMutilContinue"), "开始第2遍练习");
  EXPECT_FALSE(Shown("BtnFinish"));
  // The next round of the sentence homework: the study page, a new round.
  Click("BtnMutilContinue");
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_SENTENCE});
  EXPECT_TRUE(sink_->posted[0].request.option3);
  EXPECT_FALSE(sink_->posted[0].request.option4);
  EXPECT_EQ(sink_->posted[0].request.name, "HS3");
  EXPECT_NE(sink_->posted[0].request.senderWnd, 0);
  ClosePage();

  r.homeworkId = "HS1";
  OpenPage(r);
  EXPECT_TRUE(Shown("BtnRedone"));
  EXPECT_FALSE(Shown("BtnMutilContinue"));
  ClosePage();

  r.homeworkId = "HW";
  OpenPage(r);
  EXPECT_TRUE(Shown("BtnFinish"));
  EXPECT_EQ(TextOf("BtnFinish"), "完成");
  Click("BtnFinish");
  EXPECT_EQ(Last("OpenHomeworkById"), "HW");
}

TEST_F(FollowResultTest, RedoingSingleSentencesByTheHomeworksRules) {
  StoreScores({{4, 4, 4, 4, 0, 0, ""}});
  struct Case {
    const char* id;
    int exam, expire;
    const char* warning;
  } cases[] = {{"HR1", 1, 1, "该练习老师设置只能练习一次，不能重做单句"},
               {"HR2", 0, 1, "该练习已截止，不能重做单句"},
               {"HR3", 0, 0, ""}};
  for (const Case& c : cases) {
    Exec(std::string("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence, Exam, Expire) values ('") +
         c.id + "', '7101', '9', 1, " + std::to_string(c.exam) + ", " + std::to_string(c.expire) + ")");
    frames_.calls.clear();
    sink_->posted.clear();
    FollowResultRequest r;
    r.homeworkId = c.id;
    OpenPage(r);
    Click("BtnRedone");
    EXPECT_EQ(LastWarning(), c.warning) << c.id;
    if (*c.warning == '\0') {
      ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_SENTENCE});
      EXPECT_TRUE(sink_->posted[0].request.option4);
    } else {
      EXPECT_TRUE(Posted().empty()) << c.id;
    }
    ClosePage();
  }
}

TEST_F(FollowResultTest, ClosingReturnsByTheReturnTitle) {
  StoreScores({{4, 4, 4, 4, 0, 0, ""}});
  struct Case {
    CString title;
    bool correction;
    std::vector<UINT> posted;
  } cases[] = {
      {ProductTexts::PageTitle("-课文跟读"), false, {WM_OPEN_FOLLOW_LIST}},
      {ProductTexts::PageTitle("-课文跟读-学习页"), false, {WM_OPEN_FOLLOW_STUDY}},
      {ProductTexts::PageTitle("-同步课文-列表"), false, {WM_OPEN_TEXT_LIST}},
      {ProductTexts::Name(), false, {WM_RETURN_TO_MAIN}},
      {ProductTexts::PageTitle("-课文跟读"), true, {WM_RETURN_TO_MAIN, WM_WRONGBOOK_REFRESH}},
      {"elsewhere", false, {WM_RETURN_TO_MAIN}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title.str());
    sink_->posted.clear();
    FollowResultRequest r;
    r.returnTitle = c.title;
    r.correction = c.correction;
    OpenPage(r);
    Click("BtnClose");
    EXPECT_EQ(Posted(), c.posted);
    if (sink_->posted.front().hasRequest) EXPECT_EQ(sink_->posted.front().request.id, "7101");
    ClosePage();
  }
  // A homework page that takes the return over: nothing else.
  frames_.openHomework = true;
  sink_->posted.clear();
  FollowResultRequest r;
  r.homeworkId = "H1";
  r.returnTitle = ProductTexts::PageTitle("-课文跟读");
  OpenPage(r);
  Click("BtnClose");
  EXPECT_TRUE(Posted().empty());
}

TEST_F(FollowResultTest, ReplaysTheModelSentenceAndARecordingFetchedAgain) {
  StoreScores({{4, 4, 4, 4, 0, 0, ""}, {3, 3, 3, 3, 0, 0, ""}});
  fake::FileHost files(server_);
  const std::string url = files.AddFile("/rec/s1.wav", itemtest::SilentWav(5000));
  const std::string table = EngineChoice::GetHistoryScoreTable("", homeworkTables_.load()).str();
  const int first = essay_.text.sentences[0].itemId;
  const int second = essay_.text.sentences[1].itemId;
  Exec("update " + table + " set RecordFile='W1_20240506070100.wav', RecordFileUrl='" + url + "' where ItemID=" +
       std::to_string(first));
  Exec("update " + table + " set RecordFile='W2_20240506070100.wav', RecordFileUrl='ftp://files.example/s2.wav' "
       "where ItemID=" + std::to_string(second));
  OpenPage(FollowResultRequest());

  // The model sentence: its player shows playing, the text's recording plays from its begin.
  Click(RowPlayer(0, "BtnListen"));
  EXPECT_FALSE(RowPlayer(0, "BtnListen")->IsVisible());
  ASSERT_TRUE(Until([&] { return page_->Player()->IsPlaying(); }));
  // The recording of the same row: the model's player back to idle first.
  Click(RowPlayer(0, "BtnPlayback"));
  EXPECT_TRUE(RowPlayer(0, "BtnListen")->IsVisible());
  ASSERT_TRUE(Until([&] { return files.DownloadCount("/rec/s1.wav") == 1 && page_->Player()->IsPlaying(); }));
  EXPECT_TRUE(win::IsRegularFile(win::ResolvePath(dir_ + "/userdata/Record/W1_20240506070100.wav")));
  EXPECT_EQ(Int("select IsRecordDownload from " + table + " where ItemID=" + std::to_string(first)), 1);
  EXPECT_FALSE(RowPlayer(0, "BtnPlayback")->IsVisible());
  // Only web addresses are fetched: an ftp address leaves the recording gone.
  Click(RowPlayer(1, "BtnPlayback"));
  ASSERT_TRUE(Until([&] { return LastWarning() == "录音已经过期"; }));
  EXPECT_TRUE(RowPlayer(1, "BtnPlayback")->IsVisible());
}

// The recording is fetched over the transfer inputs the page is handed: with their network test
// down nothing is asked of the file host and the recording counts as gone.
TEST_F(FollowResultTest, ARecordingIsNotFetchedWhileTheHandedNetworkIsDown) {
  StoreScores({{4, 4, 4, 4, 0, 0, ""}});
  fake::FileHost files(server_);
  const std::string url = files.AddFile("/rec/s1.wav", itemtest::SilentWav(5000));
  const std::string table = EngineChoice::GetHistoryScoreTable("", homeworkTables_.load()).str();
  Exec("update " + table + " set RecordFile='W1_20240506070100.wav', RecordFileUrl='" + url + "' where ItemID=" +
       std::to_string(essay_.text.sentences[0].itemId));
  const NetworkTest down([] { return false; });
  OpenPage(FollowResultRequest(), TransferInputs::Of(&down, &serviceConfig_, nullptr));
  Click(RowPlayer(0, "BtnPlayback"));
  ASSERT_TRUE(Until([&] { return LastWarning() == "录音已经过期"; }));
  EXPECT_EQ(files.DownloadCount("/rec/s1.wav"), 0);
}

}  // namespace follow_result_test
