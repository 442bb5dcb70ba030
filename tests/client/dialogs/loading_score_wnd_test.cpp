// The score loading cover: the owner's reports, the upload check on a copy of the database, the
// buttons and the end of the window.
#include "client/dialogs/loading_score_wnd.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/client/dialogs/testutil/dialog_fixture.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/homework_time.h"
#include "client/core/window_messages.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"

namespace {

using dialogtest::DialogTest;

class LoadingScoreTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    scores_.route = &scoreRoute_;
    ResourceRow user;
    user.ID = "77";
    user.Account = "stu1";
    resourceRows_.SetCurrentUserInfo(user);
  }
  void TearDown() override { DialogTest::TearDown(); }
  // The run's route record (its score-while-recording switch) the window's score services point at.
  ScoreRouteRecord scoreRoute_;
  JobServices::Scores scores_;
  // The run's resource rows the window is handed (their active item the test's session's).
  SignedInSessionRecord session_;
  ResourceRows resourceRows_{&session_};
  CLoadingScoreWnd* Open(const char* homeworkId, bool checkUploads = false) {
    auto* frame = new CLoadingScoreWnd("set9", homeworkId, owner_, checkUploads, openers_, scores_, resourceRows_);
    Create(frame, 960, 630);
    return frame;
  }
  static int AddPending(const char* user, const char* homeworkId) {
    UploadRecRow row;
    row.UserID = user;
    row.HomeworkID = homeworkId;
    row.PaperID = "p1";
    CHomeworkTime idle;  // no homework timed
    return CRecDataForUpload::insert(row, idle);
  }
  // Advances the platform clock in pauses of the check, pumping and giving the worker real
  // time, until pred holds (bounded).
  template <class Pred>
  bool AdvanceUntil(Pred pred) {
    for (int i = 0; i < 400; ++i) {
      ui_.Advance(100);
      usleep(2000);
      ui_.PumpUntilIdle();
      if (pred()) return true;
    }
    return pred();
  }
};

TEST_F(LoadingScoreTest, FinishedScoringWithoutAHomeworkClosesAtOnce) {
  for (const char* id : {"", "0"}) {
    posted_.clear();
    Open(id);
    ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, 0);
    ui_.PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(hwnd_)) << id;
    ASSERT_EQ(PostedOf(WM_SCORE_CONFIRMED).size(), 1u) << id;
    EXPECT_EQ(PostedOf(WM_SCORE_CONFIRMED)[0].lParam, 1);
  }
}

TEST_F(LoadingScoreTest, AnimationStepsThroughFifteenPictures) {
  auto* frame = Open("hw1");
  EXPECT_EQ(frame->Page(), 0);
  ui_.Advance(40 * 14);
  EXPECT_EQ(frame->AnimationFrame(), 15);
  ui_.Advance(40);
  EXPECT_EQ(frame->AnimationFrame(), 1);
}

TEST_F(LoadingScoreTest, FirstFailureScoresAgainWithTheFlagSetASecondShowsTheFailurePage) {
  auto* frame = Open("hw1");
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, -1);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  EXPECT_EQ(PostedOf(WM_SCORE_AGAIN).size(), 1u);
  EXPECT_EQ(Page(frame, "tabLayout"), 0);
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, -1);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Page(frame, "tabLayout"), 1);
  EXPECT_EQ(PostedOf(WM_SCORE_AGAIN).size(), 1u);
  // Another lParam changes nothing.
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, 5);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Page(frame, "tabLayout"), 1);
  EXPECT_TRUE(::IsWindow(hwnd_));
}

TEST_F(LoadingScoreTest, CloseWhileScoringShowsTheToastAndOnTheFailurePageAsksLikeCancel) {
  auto* frame = Open("hw1");
  ASSERT_TRUE(ui_.Click(frame->PaintManager(), "close"));
  ui_.PumpUntilIdle();
  ASSERT_EQ(CallsNamed("ShowWarning"), 1);
  EXPECT_EQ(frames_.calls.back().text, "评分中, 请稍候");
  EXPECT_EQ(frames_.calls.back().b, 3000);
  EXPECT_TRUE(::IsWindow(hwnd_));
  scoreRoute_.SetStreamScoreOn(true);
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, -1);
  ui_.PumpUntilIdle();
  frames_.confirmResult = 0;  // the student keeps waiting
  ASSERT_TRUE(ui_.Click(frame->PaintManager(), "close"));
  ui_.PumpUntilIdle();
  ASSERT_EQ(CallsNamed("ShowConfirm"), 1);
  EXPECT_EQ(frames_.calls.back().text, "{g 1}{p 10}确定取消评分? \n评分失败的题目将记为0分{/p}{/g}");
  EXPECT_EQ(frames_.calls.back().a, 0);
  EXPECT_TRUE(::IsWindow(hwnd_));
  EXPECT_TRUE(PostedOf(WM_EXIT_WITHOUT_ASKING).empty());
}

TEST_F(LoadingScoreTest, CancelConfirmedMarksTheHomeworksRowsMissedAndPostsGaveUp) {
  ASSERT_EQ(AddPending("stu1", "hw1"), 1);
  ASSERT_EQ(AddPending("stu1", "hw2"), 1);
  auto* frame = Open("hw1");
  scoreRoute_.SetStreamScoreOn(true);
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, -1);
  ui_.PumpUntilIdle();
  frames_.confirmResult = 1;
  ASSERT_TRUE(ui_.Click(frame->PaintManager(), "cancel"));
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  EXPECT_EQ(PostedOf(WM_EXIT_WITHOUT_ASKING).size(), 1u);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='hw1' and IsMissed=1"), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='hw2' and IsMissed=1"), 0);
}

TEST_F(LoadingScoreTest, RetryWithoutTheCheckFlagMarksOtherHomeworksMissedAndScoresAgain) {
  ASSERT_EQ(AddPending("stu1", "hw1"), 1);
  ASSERT_EQ(AddPending("stu1", "hw2"), 1);
  auto* frame = Open("hw1");
  scoreRoute_.SetStreamScoreOn(true);
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, -1);
  ui_.PumpUntilIdle();
  scoreRoute_.SetStreamScoreOn(false);
  ASSERT_TRUE(ui_.Click(frame->PaintManager(), "retry"));
  ui_.PumpUntilIdle();
  EXPECT_TRUE(scoreRoute_.StreamScoreOn());
  EXPECT_EQ(PostedOf(WM_SCORE_AGAIN).size(), 1u);
  EXPECT_EQ(Page(frame, "tabLayout"), 0);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='hw2' and IsMissed=1"), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='hw1' and IsMissed=1"), 0);
}

TEST_F(LoadingScoreTest, UploadCheckEndsWhenTheQueueEmptiesOrShowsTheFailurePageAfterTwentyChecks) {
  ASSERT_EQ(AddPending("stu1", "hw1"), 1);
  ASSERT_EQ(AddPending("other", "hw1"), 1);  // another account's rows are not waited for
  auto* frame = Open("hw1", true);
  ui_.Advance(2000);  // timer 1032 starts the check
  ui_.Advance(1000);
  usleep(20000);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(hwnd_));
  EXPECT_TRUE(PostedOf(WM_SCORE_CONFIRMED).empty());
  // The test uploads the row: the next check finds the queue empty.
  ASSERT_GT(Exec("update RecDataForUpload set IsUploadRec=1, IsUploadData=1, IsUploadXml=1 where UserID='stu1'"), -1);
  ASSERT_TRUE(AdvanceUntil([&] { return !::IsWindow(hwnd_); }));
  ASSERT_EQ(PostedOf(WM_SCORE_CONFIRMED).size(), 1u);
  EXPECT_EQ(PostedOf(WM_SCORE_CONFIRMED)[0].lParam, 1);
  (void)frame;

  // Rows that never go: after the twenty checks the failure page offers retry and cancel.
  posted_.clear();
  ASSERT_EQ(AddPending("stu1", "hw3"), 1);
  auto* second = Open("hw3");
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, 0);
  ASSERT_TRUE(AdvanceUntil([&] { return second->Page() == 1; }));
  EXPECT_EQ(Page(second, "tabLayout"), 1);
  EXPECT_TRUE(::IsWindow(hwnd_));
  EXPECT_TRUE(PostedOf(WM_SCORE_CONFIRMED).empty());
}

TEST_F(LoadingScoreTest, DestroyedWhileTheCheckPausesEndsWithoutWaitingForTheClock) {
  ASSERT_EQ(AddPending("stu1", "hw1"), 1);
  Open("hw1");
  ::PostMessage(hwnd_, WM_SCORE_WAIT_END, 0, 0);
  ui_.PumpUntilIdle();
  usleep(20000);  // the worker is in its pause, which only the (manual) clock would end
  ::DestroyWindow(hwnd_);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(hwnd_));
  // Destroyed before any check started: nothing to wait for.
  Open("hw1", true);
  ::DestroyWindow(hwnd_);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(PostedOf(WM_SCORE_CONFIRMED).empty());
}

}  // namespace
