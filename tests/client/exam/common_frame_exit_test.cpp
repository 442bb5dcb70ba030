// Leaving the item window and its homework and wrong-book bars: the scoring guard and the
// confirmation texts, the return request of each origin, the redo button of a practice homework,
// the wrong-book correction bar, the wait for score uploads before a redo, and the wrong-book
// entry that counts only the candidates.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client/core/window_messages.h"
#include "tests/client/exam/testutil/item_window_fixture.h"
#include "client/exam/upload_wait.h"

using namespace DuiLib;
using itemtest::ItemWindowFixture;
using itemtest::TestItemWnd;

namespace {

class ItemExitTest : public ItemWindowFixture {
 protected:
  // Origins are compared as whole page titles, so the product's name has to stand before the
  // suffix.
  CString Title(const char* suffix) { return ProductTexts::Name() + suffix; }
  // The practice window of a homework.
  TestItemWnd* OpenPracticeHomework(const char* homeworkId) {
    // The opening is copied, changed in one field and set back, so the fixture's other values stay
    // as they were. The later tests change theirs the same way.
    return Open([homeworkId](TestItemWnd& t) {
      ItemWindowOpening open = t.Opening();
      open.homeworkId = homeworkId;
      t.SetOpening(open);
      t.SetKind(TestItemWnd::WindowKind::Practice);
    });
  }
};

TEST_F(ItemExitTest, CloseWhileScoringWarnsAndStays) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  // With the question switched on, a confirmation would be due; that none is counted below shows
  // that the scoring guard comes first.
  w->m_run.askBeforeExit = true;
  // The visible loading picture is what marks scoring as running.
  Control("ScoreLoadingGif")->SetVisible(true);
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "Common_CloseBtn"));
  ASSERT_EQ(factory_.Count("ShowWarning"), 1);
  EXPECT_EQ(factory_.calls.back().text, "评分中, 请稍候");
  EXPECT_EQ(factory_.calls.back().a, 1);
  EXPECT_EQ(factory_.calls.back().b, 2000);
  EXPECT_EQ(factory_.Count("ShowConfirm"), 0);
  // The return request is posted and not sent, so the queue has to run before its absence means
  // anything.
  Pump();
  EXPECT_TRUE(MainGot(WM_RETURN_TO_MAIN).empty());
}

TEST_F(ItemExitTest, TheConfirmationTextFollowsTheModuleAndTheRedoFlag) {
  // The wrong-book flag picks the correction text. Otherwise the redo flag decides: a redo is
  // asked about plainly, while a first run of a paper also says that the progress is kept. The
  // Special text has no paragraph tag around it.
  struct Case {
    const char* module;
    bool wrongbook;
    bool redo;
    const char* text;
  } cases[] = {
      {"Practice", true, false, "{p 10}{g 1}退出将不保存本次订正记录, \n确定退出错题订正?{/g}{/p}"},
      // The item window of a paper plays it in 练习模式: its question names the practice.
      {"Examine", false, true, "{p 10}{g 1}是否退出练习？{/g}{/p}"},
      {"Examine", false, false, "{p 10}{g 1}确定退出练习？退出后将保存进度, 下次可继续练习{/g}{/p}"},
      {"Special", false, true, "{g 1}是否退出练习？{/g}"},
  };
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  w->m_run.askBeforeExit = true;
  // 0 is a cancelled question, so the window survives each round and one window serves all the
  // cases.
  factory_.confirmResult = 0;
  for (const Case& c : cases) {
    // The kind is read from the run's record at each exit, so changing it there is enough and the
    // window need not be reopened.
    run_.itemWindowKind.SetKind(c.module);
    w->m_open.wrongbookMode = c.wrongbook;
    w->m_run.redo = c.redo;
    // Cleared in each round, so the count of 1 belongs to this case alone.
    factory_.calls.clear();
    w->ExitItemWindow(false);
    ASSERT_EQ(factory_.Count("ShowConfirm"), 1) << c.text;
    EXPECT_EQ(factory_.calls.back().text, c.text);
  }
  Pump();
  EXPECT_TRUE(MainGot(WM_RETURN_TO_MAIN).empty()) << "a cancelled confirmation stays";
  // 1 is a confirmed question; the single request counted below comes from this exit, as none had
  // been posted before.
  factory_.confirmResult = 1;
  w->ExitItemWindow(false);
  Pump();
  EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), 1u);
}

TEST_F(ItemExitTest, EachOriginGetsItsReturnRequest) {
  // Two resources under one parent. The 1202 case expects the one of Type 9, P109; the other cases
  // that name a paper expect P100.
  Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, ParentID) values ('R1', 'P100', '4', 'U1'), "
       "('R1', 'P109', '9', 'U1')");
  // For Listen the module alone picks the message, even with an empty origin; for Practice the
  // origin does. Only the 1301 and 1311 cases carry a follow-up message, and the 1311 case names
  // no paper.
  struct Case {
    std::string module;
    CString origin;
    UINT message;
    const char* firstText;
    bool recreate;
    bool closeCurrent;
    unsigned followUp;
  } cases[] = {
      {"Listen", "", 1211, "P100", true, true, 0},
      {"Practice", Title("-同步练习-列表页"), 1262, "P100", true, true, 0},
      {"Practice", Title("-同步课文-列表"), 1301, "P100", true, true, 1310},
      {"Practice", Title("-课文跟读-学习页"), 1202, "P109", true, false, 0},
      {"Practice", "ZxxlDetailFrame", 1311, "", false, false, 1310},
  };
  for (const Case& c : cases) {
    TestItemWnd* w = Open([&c](TestItemWnd& t) {
      ItemWindowOpening open = t.Opening();
      open.origin = c.origin;
      t.SetOpening(open);
    });
    ASSERT_NE(w, nullptr);
    run_.itemWindowKind.SetKind(c.module);
    // Drops what the opening and the case before have left, so the count below is this exit's own.
    mainGot_.clear();
    // This message skips the confirmation. The handler posts its request, which reaches the main
    // window's record only through the Pump.
    w->SendMessage(WM_EXIT_WITHOUT_ASKING, 0, 0);
    Pump();
    auto got = MainGot(c.message);
    ASSERT_EQ(got.size(), 1u) << c.message;
    EXPECT_EQ(got[0].request.id, c.firstText) << c.message;
    EXPECT_EQ(got[0].request.recreate, c.recreate) << c.message;
    EXPECT_EQ(got[0].request.closeCurrent, c.closeCurrent) << c.message;
    EXPECT_EQ(got[0].request.followUpMsg, c.followUp) << c.message;
    // A specific request replaces the general one; if both came, the main window would be asked to
    // return twice.
    EXPECT_TRUE(MainGot(WM_RETURN_TO_MAIN).empty()) << c.message;
    ::DestroyWindow(w->GetHWND());
    // The window is gone, so the fixture must not keep its pointer into the next round or the
    // tear-down.
    wnd_ = nullptr;
    Pump();
  }
}

TEST_F(ItemExitTest, WithoutAnOriginTheMainWindowClosesItsFrames) {
  // "0" and an empty id both mean that nothing follows, so only the return request comes. "F9"
  // adds a refresh of the wrong book, unless an open homework takes the exit over: then neither is
  // posted.
  struct Case {
    const char* followUp;
    bool homeworkTakesIt;
    size_t closeFrames;
    size_t followUps;
  } cases[] = {{"0", false, 1, 0}, {"", false, 1, 0}, {"F9", false, 1, 1}, {"F9", true, 0, 0}};
  for (const Case& c : cases) {
    TestItemWnd* w = Open([&c](TestItemWnd& t) {
      ItemWindowOpening open = t.Opening();
      open.followUpId = c.followUp;
      t.SetOpening(open);
    });
    ASSERT_NE(w, nullptr);
    // Sets what the factory answers when the window asks whether a homework takes the exit.
    factory_.openHomework = c.homeworkTakesIt;
    mainGot_.clear();
    w->SendMessage(WM_EXIT_WITHOUT_ASKING, 0, 0);
    Pump();
    EXPECT_EQ(MainGot(WM_RETURN_TO_MAIN).size(), c.closeFrames) << c.followUp;
    EXPECT_EQ(MainGot(WM_WRONGBOOK_REFRESH).size(), c.followUps) << c.followUp;
    ::DestroyWindow(w->GetHWND());
    wnd_ = nullptr;
    Pump();
  }
}

TEST_F(ItemExitTest, TheRedoButtonOfAPracticeHomework) {
  // One of three rounds is complete, so the next is number 1 + 1 = 2: both the button's text and
  // its data below come from this.
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, PractiseCount, CompleteCount) values "
       "('H1', 'P100', '4', 3, 1)");
  TestItemWnd* w = OpenPracticeHomework("H1");
  ASSERT_NE(w, nullptr);
  w->m_bars.ShowBottomPanel(true);
  // Asking for the bottom panel does not bring it up in the practice window of a homework.
  EXPECT_FALSE(Control("BottomControlPanel")->IsVisible());
  w->UpdateRedoButton();
  CControlUI* redo = Control("BtnRedone");
  EXPECT_TRUE(redo->IsVisible());
  EXPECT_EQ(std::string(redo->GetText()), "开始第2遍练习");
  EXPECT_EQ(std::string(redo->GetUserData()), "2");

  // The same homework in an examine window keeps the button, but its data is "0" and no longer the
  // number of a round.
  w->SetKind(TestItemWnd::WindowKind::Examine);
  w->UpdateRedoButton();
  EXPECT_TRUE(redo->IsVisible());
  EXPECT_EQ(std::string(redo->GetUserData()), "0");
}

TEST_F(ItemExitTest, TheCorrectionBarJudgesTheSection) {
  // The limit belongs to the passing side: 8.0 of 10 is exactly 80 % and passes, 7.99 of 10 is
  // 79.9 % and has to be corrected.
  struct Case {
    double score;
    const char* text;
    const char* data;
    int correct;
  } cases[] = {{8.0, "下一题", "next", 1}, {7.99, "订 正", "fix", 0}};  // a reading passes from 80 %
  for (const Case& c : cases) {
    // Removes the row of the case before, which has the same paper, section and item and would
    // compete with the new score.
    Exec("delete from HistoryScore");
    Exec("insert into HistoryScore (PaperID, SecID, ItemID, Score, MaxScore) values (1, 1, 1, " +
         std::to_string(c.score) + ", 10)");
    TestItemWnd* w = Open([](TestItemWnd& t) {
      ItemWindowOpening open = t.Opening();
      open.wrongbookMode = true;
      open.wrongbookDetail = false;
      t.SetOpening(open);
    });
    ASSERT_NE(w, nullptr);
    factory_.calls.clear();
    w->m_wrongbook.ShowFixBar(true, w->CurrentItem());
    CControlUI* fix = Control("BtnFix");
    EXPECT_EQ(std::string(fix->GetText()), c.text);
    EXPECT_EQ(std::string(fix->GetUserData()), c.data);
    // The judgement is also shown once as a response, with 1 for passed and 0 for failed.
    ASSERT_EQ(factory_.Count("ShowWrongbookFixResp"), 1);
    EXPECT_EQ(factory_.calls.back().a, c.correct);
    ::DestroyWindow(w->GetHWND());
    wnd_ = nullptr;
    Pump();
  }
}

TEST_F(ItemExitTest, TheNextWrongItemGoesToTheMainWindow) {
  TestItemWnd* w = Open([](TestItemWnd& t) {
    ItemWindowOpening open = t.Opening();
    open.followUpId = "F7";
    t.SetOpening(open);
  });
  ASSERT_NE(w, nullptr);
  // Not in wrong-book mode: the bar shows, the button keeps its data.
  w->m_wrongbook.ShowFixBar(true, w->CurrentItem());
  // Planted by hand: the button's data decides what its click does, and "next" asks for the
  // following mistake.
  Control("BtnFix")->SetUserData("next");
  ASSERT_TRUE(harness_->Click(w->PaintManager(), "BtnFix"));
  // Nothing of the mistake waits for its submission: the next one is asked for at once.
  ASSERT_TRUE(PumpUntil([this] { return !MainGot(WM_WRONGBOOK_TEXT).empty(); }));
  auto got = MainGot(WM_WRONGBOOK_TEXT);
  ASSERT_EQ(got.size(), 1u);
  // The text handed over is the opening's followUpId.
  EXPECT_EQ(got[0].text, "F7");
}

TEST_F(ItemExitTest, TheUseTimeLabelShowsForAHomeworkOutsideReview) {
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  CControlUI* label = Control("UseTime");
  w->m_bars.ShowUseTime(true);
  EXPECT_FALSE(label->IsVisible()) << "no homework, no use time";

  // The bars read the opening at each call, so a homework set on the open window takes effect at
  // the next ShowUseTime.
  ItemWindowOpening open = w->Opening();
  open.homeworkId = "H1";
  w->SetOpening(open);
  w->m_bars.ShowUseTime(true);
  EXPECT_TRUE(label->IsVisible());
  w->m_bars.ShowUseTime(false);
  EXPECT_FALSE(label->IsVisible());

  run_.homeworkReview = true;  // the run's review flag the window and its bars were handed
  w->m_bars.ShowUseTime(true);
  EXPECT_FALSE(label->IsVisible()) << "a homework under review counts no time";
}

// A completed practice homework's result puts the run in review: the flag is the run's, which the
// window's bars then read (no use time); an incomplete one leaves the run as it was.
TEST_F(ItemExitTest, ACompletedPracticeHomeworkPutsTheRunInReview) {
  // H1 is complete at 100 and H2 only half done. H2 is tried first, because the flag would already
  // be set after H1 and could prove nothing about H2.
  Exec("insert into homeworklist (HomeworkID, Set_ID, FirstColumnID, Complete) values ('H1', 'P100', '4', 100), "
       "('H2', 'P100', '4', 50)");
  TestItemWnd* w = OpenPracticeHomework("H2");
  ASSERT_NE(w, nullptr);
  w->FinishHomeworkResult();
  EXPECT_FALSE(run_.homeworkReview.load()) << "an incomplete homework is not reviewed";

  // The same window is moved to the completed homework, so only the homework differs between the
  // two results.
  ItemWindowOpening open = w->Opening();
  open.homeworkId = "H1";
  w->SetOpening(open);
  w->FinishHomeworkResult();
  EXPECT_TRUE(run_.homeworkReview.load());
  EXPECT_TRUE(Control("BottomControlPanel_Invisible")->IsVisible());
  w->m_bars.ShowUseTime(true);
  EXPECT_FALSE(Control("UseTime")->IsVisible());
}

TEST_F(ItemExitTest, RedoWaitsForTheUploads) {
  // Without a homework the redo comes at once.
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  w->RedoAfterUpload();
  Pump();
  EXPECT_TRUE(w->m_run.redoRequested);
  EXPECT_EQ(w->Count("ShowResult(1)"), 1);

  // Nothing pending: 1220 to the window.
  w->m_run.redoRequested = false;
  // With no upload pending this returns without waiting for the clock, so it can be called on the
  // test's own thread.
  EXPECT_TRUE(UploadWait::ThenRedo(w->GetHWND(), "H1", ""));
  Pump();
  EXPECT_TRUE(w->m_run.redoRequested);
  EXPECT_NE(Log().find("[5.1.0] All score uploaded"), std::string::npos);

  // Still pending after every check: logged, nothing posted.
  Exec("insert into RecDataForUpload (UserID, HomeworkID, IsUploadRec, IsMissed) values ('', 'H1', 0, 0)");
  // Reset, so that a redo seen further down could only come from the call that follows.
  w->m_run.redoRequested = false;
  std::atomic<bool> done{false};
  bool posted = true;
  // With an upload pending ThenRedo waits on the clock between its checks, and only this test
  // moves that clock; called directly, it would hold up the very thread that has to advance it.
  std::thread waiter([&] {
    posted = UploadWait::ThenRedo(w->GetHWND(), "H1", "");
    done = true;
  });
  // Each round moves the clock by one check interval and gives the waiter 1 ms of real time to run
  // its check. The bound keeps the loop itself from running on forever.
  for (int i = 0; i < 4000 && !done; ++i) {
    harness_->Clock().Advance(UploadWait::kCheckMs);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The plain bool posted may be read only after the join, which makes the thread's write visible
  // here.
  waiter.join();
  EXPECT_FALSE(posted);
  // A request posted by mistake would be handled here, so the flag below is checked only after the
  // queue has run.
  Pump();
  EXPECT_FALSE(w->m_run.redoRequested);
  EXPECT_NE(Log().find("Fail to upload score, homeworkid=H1"), std::string::npos);

  // The window gone: nothing.
  Exec("delete from RecDataForUpload");
  // The handle is taken while the window still lives. The pending row is deleted as well, so the
  // false result can come only from the missing window.
  HWND gone = w->GetHWND();
  ::DestroyWindow(gone);
  wnd_ = nullptr;
  EXPECT_FALSE(UploadWait::ThenRedo(gone, "H1", ""));
}

// The scores are 1, 2 and 9 of 10, so E1 and E2 are weak and E3 is not.
TEST_F(ItemExitTest, TheWrongBookEntryCountsOnlyTheCandidates) {
  Exec("insert into Paper (PaperID, Publish_no) values (1, 'P100')");
  Exec("insert into Item (ItemID, PaperID, Publish_no, Category) values (1, 1, 'E1', 'read'), "
       "(2, 1, 'E2', 'read'), (3, 1, 'E3', 'read')");
  Exec("insert into HistoryScore (PaperID, SecID, ItemID, Score, MaxScore) values (1, 1, 1, 1, 10), "
       "(1, 1, 2, 2, 10), (1, 1, 3, 9, 10)");
  TestItemWnd* w = Open();
  ASSERT_NE(w, nullptr);
  // E1 is weak too but is no candidate, so it must not bring the button up.
  w->m_wrongbook.SetCandidates({"E3", "X"});
  w->m_wrongbook.UpdateEntry(w->CanShowAnswer());
  EXPECT_FALSE(Control("BtnWrongbook")->IsVisible()) << "E3 is not weak, X is not in the paper";
  // UpdateEntry uses the candidates up even when it shows nothing, so they have to be set again
  // before each update.
  EXPECT_TRUE(w->m_wrongbook.Candidates().empty());

  // A single candidate that is both in the paper and weak, with 2 of 10, is enough for the entry.
  w->m_wrongbook.SetCandidates({"E2"});
  w->m_wrongbook.UpdateEntry(w->CanShowAnswer());
  EXPECT_TRUE(Control("BtnWrongbook")->IsVisible());
  EXPECT_TRUE(w->m_wrongbook.Candidates().empty());
}

}  // namespace
