// The follow-reading study page on the manual clock (testutil/study_frame.h). The model player's
// time events are scripted through the frame's own handler of them once the real first event has
// given the length.
#include "client/practice/follow/follow_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/resource_tables.h"
#include "client/db/score_tables.h"
#include "client/db/tbl_opr.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/resource_rows.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/practice/follow/follow_base_handler.h"
#include "tests/client/practice/follow/testutil/study_frame.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_error_text.h"
#include "client/core/score_wait_times.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "client/ui/frame_makers.h"
#include "client/ui/own_controls.h"
#include "client/ui/sound_wave_ui.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/dui/harness.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/http_server.h"
#include "tools/streamserver/fake_protocol.pb.h"
#include "tools/streamserver/fake_stream_server.h"

namespace follow_frame_test {

class StudyFrameTest : public followtest::StudyFrameFixture<DbFixture> {};

TEST_F(StudyFrameTest, TheMakerMakesTheStudyPage) {
  // The maker keeps the services by reference: none, for the rest of the program.
  static const JobServices kNoServices;
  FrameMakers makers;
  CFollowFrameWnd::RegisterMaker(makers, kNoServices, homeworkTime_, openers_);
  MainWndMsgParam r;
  r.id = "7101";
  r.name = "HW9";
  r.option4 = true;
  const MadeFrame made = makers.Make("CFollowFrameWnd", FrameArgs::Of(r));
  auto* frame = dynamic_cast<CFollowFrameWnd*>(made.window);
  ASSERT_NE(frame, nullptr);
  EXPECT_STREQ(frame->GetWindowClassName(), "UIFollowFrameWnd");
  EXPECT_EQ(frame->Request().id, "7101");
  EXPECT_EQ(frame->Request().name, "HW9");
  EXPECT_TRUE(frame->Request().option4);
  EXPECT_FALSE(frame->HomeworkSerial().IsEmpty());  // a homework's attempt has a serial
  delete frame;
}

// The page controller shows a page at the main window's corner: the study page (1000 x 680, larger
// than the 960 x 630 main window) then stands centred on the main window, as the item windows do;
// a page the student moved, or one no larger than the main window, keeps its place.
TEST_F(StudyFrameTest, APageShownAtTheMainWindowsCornerStandsCentredOnIt) {
  wintest::Handler mainFn;
  const HWND main = wintest::MakeWindow(&mainFn, "main", nullptr, WS_POPUP);
  ::SetWindowPos(main, nullptr, 480, 205, 960, 630, SWP_NOZORDER);
  mainWindow_.Set(main);
  Open("7101");
  const HWND page = frame_->GetHWND();
  struct Case {
    const char* what;
    int x, y, width, height;  // where the controller put the page
    int atX, atY;             // where it stands once shown
  } cases[] = {
      {"at the main window's corner", 480, 205, 1000, 680, 460, 180},
      {"moved by the student", 300, 100, 1000, 680, 300, 100},
      {"no larger than the main window", 480, 205, 960, 630, 480, 205},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::ShowWindow(page, SW_HIDE);
    ::SetWindowPos(page, nullptr, c.x, c.y, c.width, c.height, SWP_NOZORDER | SWP_NOACTIVATE);
    ::ShowWindow(page, SW_SHOW);
    RECT at{};
    ASSERT_TRUE(::GetWindowRect(page, &at));
    EXPECT_EQ(at.left, c.atX);
    EXPECT_EQ(at.top, c.atY);
    EXPECT_EQ(at.right - at.left, c.width) << "the size is kept";
  }
  mainWindow_.Set(nullptr);
  ::DestroyWindow(main);
}

TEST_F(StudyFrameTest, OpensPausedAtTheStartWithTheLengthShown) {
  Open("7101", "0", false);
  EXPECT_FALSE(frame_->Control("BtnPlay")->IsEnabled());  // until the first time event
  ASSERT_TRUE(Until([&] { return frame_->LengthKnown(); }));
  EXPECT_TRUE(frame_->Control("BtnPlay")->IsEnabled());
  EXPECT_EQ(frame_->FollowType(), 1);
  const std::int64_t seconds = frame_->ModelLength() / 1000;
  char expected[32];
  std::snprintf(expected, sizeof expected, "00:00/%02lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  EXPECT_EQ(frame_->TextOf("LabTimeChanged"), expected);
  EXPECT_GT(seconds, 0);
  EXPECT_EQ(frame_->MarkedSentence(), 0);
  EXPECT_FALSE(frame_->ModelPlayer()->IsPlaying());
  EXPECT_EQ(frame_->FindTabLayoutForTest("TabMain")->GetCurSel(), 0);
}

TEST_F(StudyFrameTest, TheTitleNamesTheTextsParent) {
  // A text without a parent row names itself; one of a group names its parent.
  Open("7101");
  EXPECT_EQ(frame_->TextOf("LabPaperName"), essay_.text.name);
  Close();
  Exec("update ResourceDetail set ParentID='G1' where PaperPubNo='7101'");
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName) values ('R7101', 'G1', '1', 'Unit 1  课文')");
  Open("7101");
  EXPECT_EQ(frame_->TextOf("LabPaperName"), "Unit 1  课文");
}

TEST_F(StudyFrameTest, WholeTextPlaybackMarksSentencesPausesAndRestarts) {
  Open("7101");
  frame_->Click("BtnPlay");
  harness_->PumpUntilIdle();
  EXPECT_EQ(frame_->TextOf("LabTipText"), "原文音频试听中");
  EXPECT_FALSE(frame_->Control("OpTranslate")->IsEnabled());
  // The times of the sentences, by the rows: each marks its sentence; between two, nothing new.
  const auto& times = essay_.track.times;
  ASSERT_GE(times.size(), 2u);
  std::vector<int> ids;
  for (std::size_t i = 0; i < times.size(); ++i) {
    const auto mid = static_cast<std::int64_t>((times[i].first + times[i].second) / 2 * 1000);
    frame_->OnModelTime(mid, frame_->ModelLength());
    EXPECT_NE(frame_->MarkedSentence(), 0) << i;
    if (!ids.empty()) EXPECT_NE(frame_->MarkedSentence(), ids.back()) << i;
    ids.push_back(frame_->MarkedSentence());
  }
  const int last = frame_->MarkedSentence();
  const auto gap = static_cast<std::int64_t>((times[0].second + times[1].first) / 2 * 1000);
  frame_->OnModelTime(gap, frame_->ModelLength());
  EXPECT_EQ(frame_->MarkedSentence(), last);  // between sentences only the time changes
  char shown[16];
  std::snprintf(shown, sizeof shown, "%02lld:%02lld/", static_cast<long long>(gap / 1000 / 60),
                static_cast<long long>(gap / 1000 % 60));
  EXPECT_EQ(frame_->TextOf("LabTimeChanged").substr(0, 6), shown);

  // Pause and continue: the same media goes on.
  frame_->Click("BtnPause");
  EXPECT_EQ(frame_->TextOf("LabTipText"), "暂停中");
  EXPECT_TRUE(frame_->ModelPlayer()->IsPaused());
  frame_->Click("BtnPlay");
  EXPECT_FALSE(frame_->ModelPlayer()->IsPaused());
  EXPECT_EQ(frame_->TextOf("LabTipText"), "原文音频试听中");

  // After the end: the next play starts the run again from the start.
  frame_->OnModelAudioEnded();
  EXPECT_EQ(frame_->TextOf("LabTipText"), "点击播放原文");
  EXPECT_TRUE(frame_->Control("OpTranslate")->IsEnabled());
  EXPECT_TRUE(frame_->Control("BtnPlay")->IsVisible());
  frame_->Click("BtnPlay");
  ASSERT_TRUE(Until([&] { return frame_->ModelPlayer()->IsPlaying(); }));
  EXPECT_LT(frame_->ModelPlayer()->GetTime(), 2000);
}

TEST_F(StudyFrameTest, SeekingWhilePausedResumesThere) {
  Open("7101");
  frame_->Click("BtnPlay");
  ASSERT_TRUE(Until([&] { return frame_->ModelPlayer()->IsPlaying(); }));
  frame_->Click("BtnPause");
  auto* bar = dynamic_cast<DuiLib::CProgressUI*>(frame_->Control("PrgPositionChanged"));
  ASSERT_NE(bar, nullptr);
  bar->SetValue(bar->GetMaxValue() / 2);
  frame_->Send("valuechanged", bar);
  EXPECT_FALSE(frame_->ModelPlayer()->IsPaused());
  EXPECT_TRUE(frame_->Control("BtnPause")->IsVisible());
  EXPECT_EQ(frame_->TextOf("LabTipText"), "原文音频试听中");
  ASSERT_TRUE(Until([&] { return frame_->ModelPlayer()->GetTime() > 0; }));
  EXPECT_GE(frame_->ModelPlayer()->GetTime(), frame_->ModelLength() / 2 - 1500);
}

TEST_F(StudyFrameTest, ADialogueOpensInTheEachSentenceView) {
  // The study page knows a dialogue by FollowType 2 only.
  Open("7102");
  EXPECT_EQ(frame_->FollowType(), 1);
  Close();
  Exec("update ResourceDetail set FollowType=2 where PaperPubNo='7102'");
  Open("7102");
  ASSERT_TRUE(Until([&] { return !frame_->Practise().Items().empty(); }));
  EXPECT_EQ(frame_->FollowType(), 2);
  EXPECT_TRUE(dynamic_cast<DuiLib::COptionUI*>(frame_->Control("OpEach"))->IsSelected());
  EXPECT_EQ(frame_->FindTabLayoutForTest("TabMain")->GetCurSel(), 1);
  EXPECT_EQ(frame_->Practise().Items().size(), dialogue_.text.sentences.size());
  // The role's head and name are shown on a dialogue's rows.
  EXPECT_TRUE(frame_->RowControl(FirstId(), "IconHead")->IsVisible());
  EXPECT_FALSE(frame_->RowControl(FirstId(), "LblName")->GetText().IsEmpty());
}

TEST_F(StudyFrameTest, ATwoSecondSentenceCountsDownAndScoresItself) {
  Exec("update Word set BeginTime=1.0, EndTime=3.0 where ItemID=(select min(ItemID) from Word where PaperID=" +
       std::to_string(essay_.text.paperId) + ")");
  Open("7101");
  EachView();
  ASSERT_FALSE(frame_->Practise().Items().empty());
  const int id = FirstId();
  ASSERT_NE(frame_->RowControl(id, "item"), nullptr);
  frame_->ClickRow(id, "BtnRecord_Practise");
  harness_->PumpUntilIdle();
  ASSERT_EQ(frame_->started.size(), 1u);
  EXPECT_TRUE(frame_->Practise().IsBusy());
  EXPECT_EQ(frame_->RecordTab(id), 1);
  harness_->Advance(3780, 10);
  EXPECT_TRUE(frame_->Practise().IsBusy()) << "stopped before 190 steps";
  auto* ring = dynamic_cast<DuiLib::CCircularUI*>(frame_->RowControl(id, "CirRecording"));
  ASSERT_NE(ring, nullptr);
  EXPECT_NEAR(ring->GetPercent(), 189.0f / 190 * 100, 0.01f);
  harness_->Advance(20, 10);
  harness_->PumpUntilIdle();
  EXPECT_FALSE(frame_->Practise().IsBusy());
  EXPECT_EQ(frame_->RecordTab(id), 0);
  EXPECT_EQ(frame_->stopped, 1);
  // Handed to scoring: the time-out armed and the loading window over the page.
  EXPECT_EQ(frame_->Practise().WaitingTaskId(), frame_->Practise().Tasks().at(id)->id);
  EXPECT_EQ(Calls("ShowLoading"), 1);
}

TEST_F(StudyFrameTest, RecordingAnotherRowStopsTheFirstWithoutScoring) {
  Open("7101");
  EachView();
  frame_->ClickRow(FirstId(), "BtnRecord_Practise");
  harness_->PumpUntilIdle();
  // While it records every click but its stop button only warns.
  frame_->Click("OpOri");
  EXPECT_EQ(LastWarning(), "录音中, 请稍候");
  EXPECT_EQ(frame_->FindTabLayoutForTest("TabMain")->GetCurSel(), 1);
  frame_->ClickRow(SecondId(), "BtnPlay_Practise");
  EXPECT_EQ(Calls("ShowWarning"), 2);
  EXPECT_EQ(frame_->Practise().Selected(), FirstId());

  // The row's own stop button is no click of another control; a record click of another row
  // (after the stop) ends the first without scoring.
  frame_->ClickRow(FirstId(), "BtnStop_Practise");
  harness_->PumpUntilIdle();
  EXPECT_EQ(Calls("ShowLoading"), 1);
  frame_->ClickRow(SecondId(), "BtnRecord_Practise");
  harness_->PumpUntilIdle();
  // A second recording with the first still running is stopped by the frame itself.
  const int loadingBefore = Calls("ShowLoading");
  frame_->Practise().StopRecord(0, false);
  frame_->Practise().StartRecordAndScore(FirstId());
  harness_->PumpUntilIdle();
  EXPECT_EQ(frame_->RecordTab(SecondId()), 0);
  EXPECT_EQ(frame_->RecordTab(FirstId()), 1);
  EXPECT_EQ(Calls("ShowLoading"), loadingBefore);  // the second row was not handed to scoring
  EXPECT_EQ(frame_->stopped, 2);
}

// The row holds the sentence's points out of its full marks (the text's progress sums them: a
// reading of 3.5 of 5 held as 70 points of 2 made the text's share 3500 %); the page shows them
// out of 100.
TEST_F(StudyFrameTest, RepliesStoreTheSentencesPointsAndShowThemOutOfHundred) {
  Open("7101");
  EachView();
  const int id = FirstId();
  const TaskResourcePtr task = RecordToEnd(id);
  ASSERT_TRUE(task);
  EXPECT_EQ(frame_->OnCopyData("not json"), -1);
  EXPECT_EQ(frame_->OnCopyData(Reply("SCORE_unknown", "resultmark", "3.5").c_str()), 0);
  EXPECT_EQ(Calls("CloseLoading"), 0);  // the loading window stays
  EXPECT_FALSE(frame_->Practise().WaitingTaskId().IsEmpty());

  EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "3.5", "0", "http://files.example/r.wav").c_str()), 1);
  EXPECT_EQ(Calls("CloseLoading"), 1);
  EXPECT_TRUE(frame_->Practise().WaitingTaskId().IsEmpty());
  HistoryScoreRow stored;
  ASSERT_EQ(CHistoryScoreTable::getItemRow(task->paperId, task->sectionId, id, stored, homeworkTables_.load()), 1);
  ASSERT_GT(stored.MaxScore, 0);
  EXPECT_DOUBLE_EQ(stored.Score, stored.MaxScore * 3.5 / 5);
  EXPECT_DOUBLE_EQ(stored.EngineScore, 3.5);
  double point = 0, total = 0, average = 0, complete = 0;
  ASSERT_TRUE(CTblOpr::readStoredProgress("7101", point, total, average, complete, homeworkTables_.load()));
  EXPECT_DOUBLE_EQ(point, stored.Score);
  EXPECT_NEAR(average, 70, 0.01) << "the text's share of its full marks";
  EXPECT_DOUBLE_EQ(stored.RawEngineScore, 3.5);
  EXPECT_EQ(stored.RecordFileUrl, "http://files.example/r.wav");
  EXPECT_EQ(frame_->RowControl(id, "BtnReplay_Practise")->GetText(), "70");
  EXPECT_EQ(std::string(frame_->RowControl(id, "BtnReplay_Practise")->GetBkImage().GetData()),
            "Follow\\Icon_Orange_Score.png");
  // Free practice: the row is stored and shown, not queued for upload.
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
}

// A score the database refuses (its row, or in a sentence homework its upload) is neither shown
// nor queued: the sentence keeps its earlier score and stays unscored, the page says the score
// was not saved, and the next reading of it is stored and queued.
TEST_F(StudyFrameTest, ARefusedScoreIsNotShownNorQueued) {
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence, Complete, PractiseCount, "
       "CompleteCount) values ('H8', '7101', '9', 1, 0, 1, 0)");
  Open("7101", "H8");
  ASSERT_TRUE(frame_->SentenceHomework());
  EachView();
  const int id = FirstId();
  const CString badge = frame_->RowControl(id, "BtnReplay_Practise")->GetText();
  for (const char* table : {"HistoryScore", "RecDataForUpload"}) {
    SCOPED_TRACE(table);
    Exec(std::string("create trigger refuse_row before insert on ") + table +
         " begin select raise(abort, 'refused'); end");
    const TaskResourcePtr task = RecordToEnd(id);
    EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "3.5").c_str()), 1);
    EXPECT_EQ(Calls("CloseLoading") > 0, true);
    EXPECT_EQ(LastWarning(), "成绩保存失败, 请重新练习");
    EXPECT_FALSE(task->scored);
    EXPECT_EQ(StoredRows(id), 0);
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
    EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(id), 0);
    EXPECT_EQ(frame_->RowControl(id, "BtnReplay_Practise")->GetText(), badge);
    Exec("drop trigger refuse_row");
  }
  const TaskResourcePtr task = RecordToEnd(id);
  EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "3.5").c_str()), 1);
  EXPECT_TRUE(task->scored);
  EXPECT_EQ(StoredRows(id), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  EXPECT_EQ(frame_->RowControl(id, "BtnReplay_Practise")->GetText(), "70");
}

// A reply without a score stores the sentence's zero as before and says why there is none.
TEST_F(StudyFrameTest, AnEngineErrorIsStoredAsZeroWithItsMessage) {
  Open("7101");
  EachView();
  const TaskResourcePtr task = RecordToEnd(FirstId());
  EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "", "28683").c_str()), 1);
  EXPECT_EQ(StoredRows(FirstId()), 1);
  EXPECT_EQ(LastWarning().rfind("录音格式有误", 0), 0u) << LastWarning();
}

// An answer the engine could not judge (its host ended or was stopped with the task, its network
// busy, its model unavailable) stores no row, not even 0: the page says so and the wait ends, and
// the sentence read again is scored as any other.
TEST_F(StudyFrameTest, AnAnswerNotJudgedStoresNothingAndSaysWhy) {
  Open("7101");
  EachView();
  for (const char* code : {"-5", "8207", "1282"}) {
    SCOPED_TRACE(code);
    const TaskResourcePtr task = RecordToEnd(FirstId());
    EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "", code).c_str()), 1);
    EXPECT_EQ(StoredRows(FirstId()), 0);
    EXPECT_FALSE(task->scored);
    EXPECT_EQ(LastWarning(), ScoreErrorText(std::atoi(code)).str());
    EXPECT_TRUE(frame_->Practise().WaitingTaskId().IsEmpty()) << "the wait ends";
  }
  const TaskResourcePtr task = RecordToEnd(FirstId());
  EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "3.5").c_str()), 1);
  EXPECT_EQ(StoredRows(FirstId()), 1);
}

TEST_F(StudyFrameTest, ACallbackClosesTheLoadingWindowAndEndsTheWait) {
  Open("7101");
  EachView();
  const TaskResourcePtr task = RecordToEnd(FirstId());
  EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "callback", "0").c_str()), 1);
  EXPECT_EQ(Calls("CloseLoading"), 1);
  EXPECT_EQ(StoredRows(FirstId()), 0);
  // No time-out follows: nothing is handed to the stream route later, no warning shows.
  harness_->Advance(scoreRoute_.ActiveWaits().follow + 1000, 100);
  EXPECT_FALSE(scoreRoute_.StreamScoreOn());
  EXPECT_EQ(Calls("ShowWarning"), 0);
}

TEST_F(StudyFrameTest, TimeOutsGoToTheStreamRouteThenWarn) {
  Open("7101");
  EachView();
  RecordToEnd(FirstId());
  frame_->OnScoreTimeout();
  harness_->PumpUntilIdle();
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  EXPECT_EQ(Calls("CloseLoading"), 1);
  EXPECT_EQ(Calls("ShowLoading"), 2);  // handed over again
  EXPECT_FALSE(frame_->Practise().WaitingTaskId().IsEmpty());
  frame_->OnScoreTimeout();
  EXPECT_EQ(LastWarning(), "评分异常, 请重试");
  EXPECT_EQ(StoredRows(FirstId()), 0);
}

TEST_F(StudyFrameTest, AShortRecordNameWritesNoResultXml) {
  Open("7101");
  EachView();
  const TaskResourcePtr task = RecordToEnd(FirstId());
  task->recordFile = "a.wa";
  std::string reply = Reply(task->id, "resultmark", "4");
  const std::string xml = R"(<?xml version=\"1.0\"?><result></result>)";
  reply.replace(reply.find(R"("resultxml":"")"), 14, R"("resultxml":")" + xml + "\"");
  EXPECT_EQ(frame_->OnCopyData(reply.c_str()), 1);
  EXPECT_EQ(StoredRows(FirstId()), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir_ + "/userdata/xml"));
}

TEST_F(StudyFrameTest, AFinishedHomeworkTakesOnlyABetterScoreAndTipsAfterTheReply) {
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence, Complete, PractiseCount, "
       "CompleteCount) values ('H7', '7101', '9', 1, 100, 1, 1)");
  Open("7101", "H7");
  EXPECT_TRUE(frame_->SentenceHomework());
  EachView();
  const int id = FirstId();
  HistoryScoreRow best;
  best.ItemID = id;
  best.EngineScore = 4;
  best.Score = 80;
  frame_->Practise().SetSentenceScore(best);

  struct Case {
    const char* fs;
    const char* code;
    double tipScore;
  } refused[] = {{"4", "0", 80}, {"0", "28673", 0}};
  for (const Case& c : refused) {
    const TaskResourcePtr task = RecordToEnd(id);
    const std::size_t before = frames_.calls.size();
    EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", c.fs, c.code).c_str()), 1);
    // The sender has its answer before the tips window opens.
    for (std::size_t i = before; i < frames_.calls.size(); ++i) EXPECT_NE(frames_.calls[i].name, "ShowScoreBestTips");
    harness_->PumpUntilIdle();
    ASSERT_EQ(frames_.calls.back().name, "ShowScoreBestTips") << c.fs;
    EXPECT_DOUBLE_EQ(frames_.calls.back().score, c.tipScore);
    EXPECT_EQ(frames_.calls.back().b, 0);  // not better
    EXPECT_EQ(StoredRows(id), 0);
    EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(id), 4);
  }
  // A better one is stored, queued for upload and counted by the bottom button.
  const TaskResourcePtr task = RecordToEnd(id);
  EXPECT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "4.5").c_str()), 1);
  harness_->PumpUntilIdle();
  EXPECT_EQ(frames_.calls.back().b, 1);
  EXPECT_EQ(StoredRows(id), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(id), 4.5);
  EXPECT_EQ(std::string(frame_->Control("BtnActionForEachOnly")->GetUserData().GetData()), "next");
  EXPECT_TRUE(frame_->Control("BtnActionForEachOnly")->IsEnabled());
}

TEST_F(StudyFrameTest, TheBottomButtonSubmitsOnceEveryRowHasAScore) {
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence) values ('H8', '7101', '9', 1)");
  Open("7101", "H8");
  EachView();
  auto* button = frame_->Control("BtnActionForEachOnly");
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_EQ(button->GetText(), "下一句");
  for (const auto& [id, item] : frame_->Practise().Items()) {
    const TaskResourcePtr task = RecordToEnd(id);
    ASSERT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "3").c_str()), 1);
  }
  EXPECT_EQ(button->GetText(), "提交");
  EXPECT_EQ(std::string(button->GetUserData().GetData()), "submit");
  // A row recorded again without an answer yet keeps its earlier score: still "提交".
  RecordToEnd(FirstId());
  EXPECT_EQ(button->GetText(), "提交");
  // Its click asks before it submits (the answer here: no).
  frame_->Click("BtnActionForEachOnly");
  EXPECT_EQ(Last("ShowConfirm"), "{g 1}是否确定提交练习结果?{/g}");
}

// A row's recording with stream scoring on: the study engine (and its region, none) whatever
// the account chooses for the category, the stream keyed by the homework and the sentence's
// publish id.
TEST_F(StudyFrameTest, ARowsStreamIsOnTheStudyEngineKeyedByTheHomework) {
  streamserver::FakeStreamServer server;
  ASSERT_TRUE(server.Start());
  route_test::UseLoopbackStream(server.port());
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence) values ('H9', '7101', '9', 1)");
  this->homeworkTables_ = true;
  Open("7101", "H9");
  EachView();
  const int id = FirstId();
  // The account scores the sentence's category on the engine of its area.
  ResourceRow account;
  account.EngineArea = "guangdong";
  account.EngineType = (R"([{"score_category":")" + CTblOpr::getItemCategory(id).str() + R"(","engine_type":2}])").c_str();
  this->resourceRows_.SetCurrentUserInfo(account);
  const CString engine = EngineUtil::CategoryEngineType(CTblOpr::getItemCategory(id), this->services_.scores);
  ASSERT_EQ(std::string(engine.GetString()), "EnginePEXA");
  // The sentence's paper file: without one the stream does not start.
  const std::string ppr =
      win::ResolvePath(AppPaths::GetPprPath(this->config_.Get().dataFolder, "7101", id, JobServices::Tables()).str());
  std::filesystem::create_directories(std::filesystem::path(ppr).parent_path());
  ASSERT_TRUE(win::WriteFileBytes(ppr, "paper"));
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  frame_->ClickRow(id, "BtnRecord_Practise");
  harness_->PumpUntilIdle();
  ASSERT_TRUE(server.WaitUntil([&] { return server.FramesOf(5).size() == 1; }, 20000));
  vekfake::AudioStreamScore start;
  ASSERT_TRUE(start.ParseFromString(server.FramesOf(5)[0].body));
  EXPECT_EQ(start.set_id(), "H9");
  EXPECT_EQ(start.entity_id(), frame_->Practise().Items().at(id)->Publishid.str());
  EXPECT_EQ(start.region(), "");
  EXPECT_EQ(frame_->Practise().Tasks().at(id)->engineType, "RidiruVI");
  frame_->Practise().StopRecord(0, false);
  harness_->PumpUntilIdle();
  if (lgr::IsStreamScoreBusy() == 1) lgr::SuspendStreamScore();
  lgr::LogoutStreamScore();
  scoreRoute_.SetStreamScoreOn(false);
  scoreRoute_.SetStreamEngineOn(false);
  server.Stop();
  livegrade::SetStreamSettings(livegrade::StreamSettings{});
  this->resourceRows_.SetCurrentUserInfo(ResourceRow{});
}

TEST_F(StudyFrameTest, ANewHomeworkRoundClearsTheEarlierScores) {
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, OnSentence) values ('H9', '7101', '9', 1)");
  homeworkTables_ = true;  // a homework's scores go to its own tables
  Open("7101", "H9");
  EachView();
  const int id = FirstId();
  const TaskResourcePtr task = RecordToEnd(id);
  ASSERT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "5").c_str()), 1);
  ASSERT_EQ(StoredRows(id), 1);
  Close();

  // The same homework again: its scores come back.
  Open("7101", "H9");
  EachView();
  EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(id), 5);
  EXPECT_EQ(frame_->RowControl(id, "BtnReplay_Practise")->GetText(), "100");
  Close();

  // A new round: nothing shown, nothing kept.
  MainWndMsgParam r;
  r.id = "7101";
  r.name = "H9";
  r.option3 = true;
  Open(r, false);
  EachView();
  EXPECT_DOUBLE_EQ(frame_->Practise().GetSentenceScore(id), 0);
  EXPECT_EQ(StoredRows(id), 0);
}

TEST_F(StudyFrameTest, ReplayPlaysOnlyRecordingsItMay) {
  Open("7101");
  EachView();
  EXPECT_FALSE(frame_->PlayAudioUrl("a.w", "B1"));
  EXPECT_EQ(Calls("ShowWarning"), 0);  // too short: nothing at all
  EXPECT_FALSE(frame_->PlayAudioUrl("/etc/passwd", "B1"));
  EXPECT_FALSE(frame_->PlayAudioUrl("file:///etc/passwd", "B1"));
  EXPECT_EQ(LastWarning(), "录音文件不存在");

  // A scored recording whose file is gone replays from its stored address (the fake file host).
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::FileHost files(server);
  const std::string url = files.AddFile("/rec/r1.wav", itemtest::SilentWav(300));
  const int id = FirstId();
  const TaskResourcePtr task = RecordToEnd(id);
  ASSERT_EQ(frame_->OnCopyData(Reply(task->id, "resultmark", "4", "0", url.c_str()).c_str()), 1);
  EXPECT_EQ(frame_->Practise().GetRecordPath(id), url.c_str());
  frame_->ClickRow(id, "BtnReplay_Practise");
  ASSERT_TRUE(Until([&] { return frame_->SentencePlayer()->GetMediaPath() == ("B" + std::to_string(id)).c_str(); }));
  EXPECT_EQ(files.DownloadCount("/rec/r1.wav"), 1);
  frame_->ClickRow(id, "BtnReplaying_Practise");

  // A recording that is there replays from its file.
  win::WriteFileBytes(win::ResolvePath(task->wavPath.GetString()), itemtest::SilentWav(300));
  HistoryScoreRow row;
  row.ItemID = id;
  row.Score = 80;
  row.Reserved2 = task->wavPath;
  row.RecordFileUrl = url.c_str();
  frame_->Practise().ShowSentenceScore(id, row);
  EXPECT_EQ(frame_->Practise().GetRecordPath(id), task->wavPath);
  EXPECT_TRUE(frame_->PlayAudioUrl(task->wavPath, "B1"));
  EXPECT_EQ(frame_->SentencePlayer()->GetMediaPath(), "B1");
  server.Stop();
}

}  // namespace follow_frame_test
