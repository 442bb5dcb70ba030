// The end of a follow-reading text on a copy of the built database: the service reset skipped
// for resource type "103", the rows stored and queued, a homework whose uploads fail twice and
// are given up (rows missed, no result page), and free practice posting 1140 then 1207 only.
#include "client/practice/follow/follow_completion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/homework_time.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/homework_practice_state.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "tests/client/practice/follow/testutil/follow_frames.h"
#include "tests/platform/win/testutil/fn_window.h"

namespace {

using ScriptedFrames = followtest::FollowFrames;

class FollowCompletionTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    CMessageWindow::Instance();
    mainFn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_PAPER_ROW_REFRESH) {
        char* copy = reinterpret_cast<char*>(w);
        posted_.push_back("1140 " + std::string(copy != nullptr ? copy : "(none)"));
        delete[] copy;
        return 0;
      }
      if (m == WM_OPEN_FOLLOW_RESULT) {
        auto* r = reinterpret_cast<MainWndMsgParam*>(w);
        auto* e = reinterpret_cast<MainWndMsgExtra*>(l);
        posted_.push_back("1207 " + r->id.str() + " " + e->text.str() + " " + std::to_string(r->mode));
        delete r;
        delete e;
        return 0;
      }
      if (m >= 1000 && m < 2000) posted_.push_back(std::to_string(m));
      return DefWindowProc(h, m, w, l);
    };
    main_ = wintest::MakeWindow(&mainFn_);
    mainWindow_.Set(main_);
    page_.openers = WindowOpeners(&frames_, &mainWindow_);
    page_.textId = "7001";
    page_.homeworkId = "0";
    page_.services.tables.homeworkScoreTables = &homeworkTables_;  // the run's switch (the fixture's)
    page_.services.requests.homeworkPractice = &practice_;         // the run's practice state (the same)
    page_.startTime = "2026-12-18 10:00:00";
    // The upload wait ends the loading window, as the real one does.
    page_.uploadWait = [this](const CString& id, int ms) {
      waits_.push_back(ms);
      frames_.CloseLoading(0);
    };
    for (int i = 0; i < 3; ++i) {
      auto s = std::make_shared<FollowSentenceInfo>();
      s->PaperID = 5;
      s->SecID = 9;
      s->ItemID = 101 + i;
      s->FullScore = 2;
      s->ItemPubID.Format("W%d", 101 + i);
      s->Score.Score = 1.5;
      s->Score.RecordFile.Format("W%d_20261218100000.wav", 101 + i);
      if (i < 2) {  // the last sentence was never answered: its row keeps the keys
        s->Score.PaperID = 5;
        s->Score.SecID = 9;
        s->Score.ItemID = 101 + i;
        s->Score.MaxScore = 2;
      }
      page_.sentences.push_back(s);
    }
  }
  void TearDown() override {
    EXPECT_TRUE(frames_.Settled());
    DestroyWindow(main_);
    wintest::Pump();
    DbFixture::TearDown();
  }
  std::vector<std::string> Posted() {
    wintest::Pump();
    return posted_;
  }

  ScriptedFrames frames_;
  wintest::Handler mainFn_;
  HWND main_ = nullptr;
  // The run's main window's handle the completion reads through the page's openers.
  MainWindowRecord mainWindow_;
  // The run's homework practice state the completion hands a homework at its readings to.
  HomeworkPracticeState practice_;
  FollowCompletionPage page_;
  // The run's homework use-time keeper the completion's upload rows read (nothing timed).
  CHomeworkTime keeper_;
  std::vector<std::string> posted_;
  std::vector<int> waits_;
};

TEST_F(FollowCompletionTest, FreePracticePostsTheRowRefreshThenTheResultPageOnly) {
  EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::ResultPage);
  EXPECT_EQ(frames_.Count("ShowLoading"), 1);  // the service reset
  EXPECT_EQ(Posted(), (std::vector<std::string>{"1140 7001",
                                                "1207 7001 " + ProductTexts::PageTitle("-课文跟读-学习页").str() + " 0"}));
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 3);
  EXPECT_EQ(Int("select count(*) from HistoryScore where PaperID=5 and SecID=9 and ItemID=103 and MaxScore=2"), 1);
  EXPECT_EQ(Int("select count(*) from HistoryScore_HW"), 0);
  EXPECT_TRUE(waits_.empty());
}

TEST_F(FollowCompletionTest, ResourceType103SkipsTheServiceReset) {
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName) values ('R1', '7001', '103', 'Lesson 1')");
  EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::ResultPage);
  EXPECT_EQ(frames_.Count("ShowLoading"), 0);
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 3);
  EXPECT_EQ(Posted().size(), 2u);
}

// A sentence's row or upload the database refuses (a full disk, a corrupt page) inside the
// text's transaction undoes every row: nothing stored or queued, no result page on scores that are
// not there, and the page says so; the same text completes once the database takes the rows.
TEST_F(FollowCompletionTest, ARowTheDatabaseRefusesStoresNoneAndOpensNoResultPage) {
  for (const char* table : {"HistoryScore", "RecDataForUpload"}) {
    SCOPED_TRACE(table);
    Exec(std::string("create trigger refuse_row before insert on ") + table +
         " when (select count(*) from " + table + ") = 1 begin select raise(abort, 'refused'); end");
    EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::NotStored);
    EXPECT_EQ(frames_.LastWarning(), "成绩保存失败, 请重新练习");
    EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 0);
    EXPECT_TRUE(Posted().empty());
    Exec("drop trigger refuse_row");
  }
  EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::ResultPage);
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 3);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 3);
  EXPECT_EQ(Posted().size(), 2u);
}

TEST_F(FollowCompletionTest, ExpiredHomeworkOnResetStoresNothing) {
  frames_.loading = {91007};
  EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::HomeworkGone);
  EXPECT_EQ(Posted(), (std::vector<std::string>{std::to_string(WM_HOMEWORK_EXPIRED)}));
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
}

TEST_F(FollowCompletionTest, HomeworkUploadFailingTwiceThenCancelledMarksTheRowsMissed) {
  page_.homeworkId = "HW9";
  homeworkTables_ = true;  // as while a homework is practised
  for (auto& s : page_.sentences) s->HomeworkID = "HW9";
  Exec("insert into RecDataForUpload (HomeworkID, IsUploadRec) values ('HW8', 0)");  // another homework's row
  frames_.loading = {0, -1, -1};  // the reset, then two failed waits
  frames_.confirms = {1, 0};      // retry, then cancel
  EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::UploadGivenUp);
  EXPECT_EQ(waits_, (std::vector<int>{30000, 30000}));
  EXPECT_EQ(frames_.Count("ShowConfirm"), 2);
  EXPECT_EQ(frames_.LastConfirm(), "{g 1}分数上传失败{/g}");
  EXPECT_EQ(Int("select count(*) from HistoryScore_HW"), 3);  // stored locally
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='HW9'"), 3);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload where HomeworkID='HW9' and IsMissed=1"), 3);
  EXPECT_EQ(Int("select IsMissed from RecDataForUpload where HomeworkID='HW8'"), 1);  // marked by the retry
  EXPECT_TRUE(Posted().empty());  // no result page, no success
}

// The rows go to the tables of the page's own homework (or of free practice), whatever the
// run's switch of the homework's tables says: making a paper ready from the study page
// synchronises it as free practice and clears the switch, and a homework's reading stored then went where the
// homework's pages never look (its sentence rows empty until the homework was opened again).
TEST_F(FollowCompletionTest, RowsGoToTheTablesOfThePagesHomeworkWhateverTheFlagSays) {
  struct Case {
    const char* homework;
    bool flag;
    int free, homework_rows;
  } cases[] = {{"HW9", false, 0, 3}, {"HW9", true, 0, 3}, {"0", true, 3, 0}, {"0", false, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.homework) + (c.flag ? " flag set" : " flag clear"));
    Exec("delete from HistoryScore");
    Exec("delete from HistoryScore_HW");
    posted_.clear();
    page_.homeworkId = c.homework;
    homeworkTables_ = c.flag;
    frames_.loading = {0, 0};  // the reset, the upload wait
    EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::ResultPage);
    EXPECT_EQ(Int("select count(*) from HistoryScore"), c.free);
    EXPECT_EQ(Int("select count(*) from HistoryScore_HW"), c.homework_rows);
    EXPECT_EQ(homeworkTables_.load(), std::string(c.homework) != "0") << "the switch stays on the page's tables";
    Posted();
  }
}

TEST_F(FollowCompletionTest, HomeworkUploadDoneOpensTheResultPageWithTheProductTitle) {
  page_.homeworkId = "HW9";
  frames_.loading = {0, 0};
  EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::ResultPage);
  EXPECT_EQ(Posted(), (std::vector<std::string>{"1140 7001", "1207 7001 " + ProductTexts::BareName().str() + " 0"}));
}


// A homework that has reached its readings: its record goes to the practice state and it is
// refreshed from the service behind a loading window before the result page opens.
TEST_F(FollowCompletionTest, HomeworkAtItsReadingsIsHandedToThePracticeStateAndRefreshed) {
  struct Case {
    int practise, complete;
    bool refreshed;
  } cases[] = {{2, 2, true}, {3, 4, true}, {2, 1, false}, {1, 1, false}};
  page_.homeworkId = "HW9";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.practise * 10 + c.complete);
    practice_.Reset();
    frames_.calls.clear();
    posted_.clear();
    Exec("delete from homeworklist");
    Exec("insert into homeworklist (HomeworkID, PractiseCount, CompleteCount, FirstColumnID) values ('HW9', " +
         std::to_string(c.practise) + ", " + std::to_string(c.complete) + ", '9')");
    frames_.loading = {0, 0};  // the reset, the upload wait; the refresh closes its own
    EXPECT_EQ(CompleteFollowText(page_, keeper_), FollowCompletionResult::ResultPage);
    EXPECT_TRUE(frames_.Settled());
    EXPECT_EQ(frames_.Count("ShowLoading"), c.refreshed ? 3 : 2);
    EXPECT_EQ(practice_.GetPractiseHomework().HomeworkID, c.refreshed ? "HW9" : "");
    EXPECT_EQ(Posted().size(), 2u);  // 1140, 1207
  }
}

}  // namespace
