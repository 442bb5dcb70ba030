// The homework notices' rules against homework rows, the opening of a homework by its id and of a
// reading-writing homework, the essay window's parameter block, the reading-writing windows and
// their shared data, and the openers over the factory, with recording shells in place of
// the frames.
#include "client/core/window_openers_front.h"
#include "client/app/app_context.h"
#include "client/app/homework_windows.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "client/core/frame_state.h"
#include "tests/client/app/testutil/opener_fixture.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "platform/dui/harness.h"
#include "tests/client/core/testutil/recording_openers.h"

// The initializer registers the environment while statics are set up, which is before the tests
// run, as GoogleTest requires. GoogleTest takes ownership of the object; the variable exists only
// to run the initializer, hence maybe_unused.
[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using namespace DuiLib;
using apptest::g_posted;
using apptest::PlainWindow;
using apptest::Posted;

// Adds nothing to the opener fixture, but gives these tests a name of their own and the essay
// tests a base to extend.
class HomeworkWindowsTest : public apptest::OpenerFixture {};

TEST_F(HomeworkWindowsTest, RepeatPractiseTipsOpenUntilEveryReadingIsDone) {
  Shell("CHomeworkMutilPractiseTipsFrame", 11);
  // The fifth and sixth values are the readings asked for and the readings done. hw2 has 2 of 3
  // and gets the notice; hw3 has all 3 and gets none. 99.99995 counts as complete here although it
  // is below 100.
  Homework("('hw2', '4', 1, 99.99995, 3, 2, 0, 0, 1, '', 0), ('hw3', '4', 1, 99.99995, 3, 3, 0, 0, 1, '', 0)");
  // The shell is registered with 11 but the notice answers 2, while a shell registered with 1
  // gives 1 in the openers' test below. Callers therefore cannot expect the window's own code back
  // in every case.
  EXPECT_EQ(HomeworkWindows::ShowHomeworkMultiPractiseTips(*factory_, owner_, "hw2"), 2);
  EXPECT_EQ(HomeworkWindows::ShowHomeworkMultiPractiseTips(*factory_, owner_, "hw3"), -1);
  EXPECT_EQ(HomeworkWindows::ShowHomeworkMultiPractiseTips(*factory_, owner_, "0"), -1);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<CString>(0), "hw2");
}

TEST_F(HomeworkWindowsTest, CountDownNamesTheReadingsUntilOneIsDone) {
  Shell("CCountDownFrame", 0);
  Homework("('c0', '4', 1, 0, 3, 0, 0, 0, 1, '', 0), ('c1', '4', 1, 0, 3, 1, 0, 0, 1, '', 0)");
  // The text passed is empty, so the notice builds one from the three readings the row asks for.
  // c1 already has one reading done, and the notice answers -1 without making a window.
  EXPECT_EQ(HomeworkWindows::ShowCountDown(*factory_, owner_, "c0", "", false, 3, 5, nullptr), 0);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<CString>(0), "老师要求读3遍哦");
  EXPECT_EQ(opened_[0].args.Get<int>(1), 3);
  EXPECT_EQ(HomeworkWindows::ShowCountDown(*factory_, owner_, "c1", "", false, 3, 5, nullptr), -1);
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(HomeworkWindowsTest, FailNoticeComparesTheAverageWithTheDifficulty) {
  Shell("CHomeworkFailFrame");
  // The difficulty is a rate and the average is out of 100, so 0.6 stands for 60 points. An
  // average of 59.9 is below it and opens the notice; exactly 60 is not below and answers -1.
  Homework("('f599', '2', 1, 100, 1, 1, 59.9, 0.6, 1, '', 0), ('f60', '2', 1, 100, 1, 1, 60, 0.6, 1, '', 0)");
  EXPECT_EQ(HomeworkWindows::ShowHomeworkFail(*factory_, owner_, "f599", homeworkSteps_),
            -1) << "not while no homework was launched";
  // The same homework answered -1 one step earlier, so this flag alone decides whether the notice
  // may appear at all.
  FrameState::homeworkLaunched = true;
  EXPECT_EQ(HomeworkWindows::ShowHomeworkFail(*factory_, owner_, "f599", homeworkSteps_), 0);
  EXPECT_EQ(HomeworkWindows::ShowHomeworkFail(*factory_, owner_, "f60", homeworkSteps_), -1);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_DOUBLE_EQ(opened_[0].args.Get<double>(0), 0.6);
}

TEST_F(HomeworkWindowsTest, FeedbackKeepsItsOwnerAboveTheWorkAreaBottom) {
  Shell("CHomeworkFeedbackFrame");
  Homework("('fb', '2', 1, 100, 1, 1, 0, 0, 1, '', 1)");
  ::SetWindowPos(owner_, nullptr, 50, 900, 800, 300, SWP_NOZORDER);
  // The owner starts at 900 with a height of 300. The notice moves it up until its lower edge is
  // 40 above the bottom of the work area and leaves its left edge at 50.
  HomeworkWindows::ShowHomeworkFeedback(*factory_, owner_, "fb", 3000, homeworkSteps_);
  const RECT r = apptest::RectOf(owner_);
  EXPECT_EQ(r.top, CWindowWnd::kWorkAreaHeight - 300 - 40);
  EXPECT_EQ(r.left, 50);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<int>(0), 1) << "expired";
  EXPECT_EQ(opened_[0].args.Get<CString>(2), "fb");
  EXPECT_EQ(opened_[0].args.Get<int>(3), 3000);
}

TEST_F(HomeworkWindowsTest, HomeworkOfACourseOpensWithItsParent) {
  mainWindow_.Set(owner_);
  Homework("('child', '5', 1, 0, 1, 0, 0, 0, 1, 'course', 0), ('course', '112', 1, 0, 1, 0, 0, 0, 1, '', 0), "
           "('plain', '5', 1, 0, 1, 0, 0, 0, 1, '', 0)");
  // Collects each end of a timing with its last argument, so that an empty vector proves that no
  // timing was ended.
  std::vector<std::pair<CString, int>> ended;
  HomeworkSteps steps;
  steps.setEnd = [&ended](const CString& id, int, int, int c) { ended.emplace_back(id, c); };
  homeworkSteps_ = steps;
  FrameState::skipHomeworkTiming = true;
  // The child's row names "course" as its parent, and that is the homework the jump is for. A
  // homework without a parent and the id "0" both answer false and post nothing, which is why a
  // single jump is counted at the end.
  EXPECT_TRUE(HomeworkWindows::OpenHomeworkById(*factory_, "child", true, mainWindow_.Get(), homeworkSteps_));
  EXPECT_FALSE(FrameState::skipHomeworkTiming.load());
  // This is checked before the next opening because the flag is used up by now, and a later
  // opening may end a timing again.
  EXPECT_TRUE(ended.empty()) << "skipped once";
  EXPECT_FALSE(HomeworkWindows::OpenHomeworkById(*factory_, "plain", false, mainWindow_.Get(), homeworkSteps_));
  EXPECT_FALSE(HomeworkWindows::OpenHomeworkById(*factory_, "0", false, mainWindow_.Get(), homeworkSteps_));
  // The jump is posted, not sent, so it is recorded only once the message loop has run. Counting
  // without the pump would find nothing.
  ui_.PumpUntilIdle();
  ASSERT_EQ(Posts(WM_MAIN_PAGE_JUMP), 1);
  auto* request = reinterpret_cast<PageJumpRequest*>(posted_[0].wParam);
  EXPECT_EQ(request->homeworkId, "course");
  EXPECT_EQ(request->flags[2], 1);
}

TEST_F(HomeworkWindowsTest, EssayHomeworkWithoutEssayPostsNothing) {
  mainWindow_.Set(owner_);
  Homework("('rw8', '8', 1, 0, 1, 0, 0, 0, 1, '', 0), ('rw5', '5', 1, 0, 1, 0, 0, 0, 1, '', 0)");
  RecordingOpeners recorder;
  // The two rows differ only in id and column. Column 8 needs an essay, and without one the answer
  // is -1; column 5 has nothing to open here and answers 0. In neither case does a loading window
  // close or a module message arrive.
  EXPECT_EQ(HomeworkWindows::OpenReadWriteHomework("rw8", owner_, WindowOpeners(&recorder, &mainWindow_), homeworkSteps_, writeShared_), -1);
  EXPECT_EQ(HomeworkWindows::OpenReadWriteHomework("rw5", owner_, WindowOpeners(&recorder, &mainWindow_), homeworkSteps_, writeShared_), 0);
  EXPECT_TRUE(recorder.calls.empty()) << "nothing to prepare: no loading window";
  ui_.PumpUntilIdle();
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK), 0);
}

TEST_F(HomeworkWindowsTest, SharedDataIsReplacedOnlyWhenAsked) {
  // Current(false) hands out the same record until someone asks for a new one, so the test
  // compares pointers and not contents. A fresh record stands for own practice, with -1 as the
  // difficulty that means none.
  auto first = writeShared_.Current(false);
  EXPECT_EQ(first->mode, WriteMode::kOwnPractice);
  EXPECT_DOUBLE_EQ(first->difficulty, -1.0);
  EXPECT_EQ(writeShared_.Current(false), first);
  tag_HomeworkItem h;
  h.HomeworkID = "s1";
  h.Point = 80;
  h.DifficultyRate = 0.7;
  // Setting a homework writes into this very record and switches its mode. Every holder of the
  // pointer sees that, so code that has to leave readers undisturbed publishes another record, as
  // the preparation test further down checks.
  first->SetHomework(h);
  EXPECT_EQ(first->mode, WriteMode::kHomework);
  EXPECT_DOUBLE_EQ(first->pointOrNone, 80);
  ASSERT_NE(first->homework, nullptr);
  EXPECT_EQ(first->homework->HomeworkID, "s1");
  EXPECT_NE(writeShared_.Current(true), first);
}

TEST_F(HomeworkWindowsTest, FeedbackOfAPartSpeaksOfItsParentOnceTheParentIsComplete) {
  Shell("CHomeworkFeedbackFrame");
  // Both parts are at 100, so only their parents decide. whole1 at 99.9999 counts as complete and
  // its feedback opens under the parent's id; whole2 at 99.99 does not count and nothing opens.
  Homework("('part1', '4', 1, 100, 1, 1, 0, 0, 1, 'whole1', 0), ('whole1', '112', 1, 99.9999, 1, 1, 0, 0, 1, '', 0), "
           "('part2', '4', 1, 100, 1, 1, 0, 0, 1, 'whole2', 0), ('whole2', '112', 1, 99.99, 1, 1, 0, 0, 1, '', 0)");
  HomeworkWindows::ShowHomeworkFeedback(*factory_, owner_, "part2", 7, homeworkSteps_);
  EXPECT_TRUE(opened_.empty()) << "the parent is not complete";
  WindowOpeners(factory_).ShowHomeworkFeedback(owner_, "part1", 7);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<CString>(2), "whole1");
  EXPECT_EQ(opened_[0].args.Get<int>(3), 7);
}

TEST_F(HomeworkWindowsTest, LoadingScoreCoverSitsOverItsOwnerAndIsRemembered) {
  Shell("CLoadingScoreWnd");
  // The cover takes the owner's rectangle exactly, 800 by 600 at 100, 100, and the owner's handle
  // is passed to the frame as an argument.
  HWND cover = WindowOpeners(factory_).CreateLoadingScoreWnd(owner_, "set1", "hw1", true);
  ASSERT_NE(cover, nullptr);
  const RECT r = apptest::RectOf(cover);
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 100);
  EXPECT_EQ(r.right - r.left, 800);
  EXPECT_EQ(r.bottom - r.top, 600);
  EXPECT_TRUE(::IsWindowVisible(cover));
  EXPECT_EQ(opened_[0].args.Get<HWND>(2), owner_);
  EXPECT_TRUE(opened_[0].args.Get<bool>(3));
  ::DestroyWindow(cover);
  // After the destroy the remembered handle is only a value to compare and no longer names a
  // window. It lives in a static, so the next line clears it for the tests that follow.
  EXPECT_EQ(WindowOpeners(factory_).GetLoadingScoreWnd(), cover) << "kept after the window went";
  FrameState::loadingScoreWnd = nullptr;
}

TEST_F(HomeworkWindowsTest, ReadingWritingWindowsByKind) {
  mainWindow_.Set(owner_);
  // One row per kind of window. A kind outside 0 and 1, here 2 and -1, has to answer null and must
  // not ask for a frame, which the null frameClass marks.
  struct Case {
    std::function<CWindowWnd*()> open;
    const char* frameClass;  // null: nothing opens
    const char* suffix;
  } cases[] = {
      {[this] { return WindowOpeners(factory_).OpenWriteItem(0); }, "CWriteItemFrame", "-读写同步-练习页"},
      {[this] { return WindowOpeners(factory_).OpenWriteItem(1); }, "CWriteResultItemFrame", "-读写同步-答案页"},
      {[this] { return WindowOpeners(factory_).OpenWriteItem(2); }, nullptr, ""},
      {[this] { return WindowOpeners(factory_).OpenWriteNavi(0); }, "CWriteAnswerSheetFrame", "-读写同步-答题卡"},
      {[this] { return WindowOpeners(factory_).OpenWriteNavi(1); }, "CWriteReportFrame", "-读写同步-报告"},
      {[this] { return WindowOpeners(factory_).OpenWriteNavi(-1); }, nullptr, ""},
      {[this] { return WindowOpeners(factory_).OpenWriteHomePage(); }, "CWriteHomePageFrame", "-读写同步-首页"},
  };
  // Only the named classes get a shell, and all are registered before the first opening, so an
  // opener that asks for the wrong class is caught by the class name check below.
  for (const Case& c : cases)
    if (c.frameClass != nullptr) Shell(c.frameClass);
  for (const Case& c : cases) {
    // The list is cleared for each row, so a count of 1 means that this one call asked for exactly
    // one frame.
    opened_.clear();
    CWindowWnd* frame = c.open();
    if (c.frameClass == nullptr) {
      EXPECT_EQ(frame, nullptr);
      EXPECT_TRUE(opened_.empty());
      continue;
    }
    ASSERT_NE(frame, nullptr) << c.frameClass;
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0].frameClass, c.frameClass);
    char title[256] = {};
    ::GetWindowText(frame->GetHWND(), title, sizeof title);
    EXPECT_EQ(title, ProductTexts::PageTitle(c.suffix).str()) << c.frameClass;
    EXPECT_FALSE(::IsWindowVisible(frame->GetHWND())) << c.frameClass << ": created visible, hidden at once";
    EXPECT_EQ(apptest::RectOf(frame->GetHWND()).right - apptest::RectOf(frame->GetHWND()).left, 800);
    ::DestroyWindow(frame->GetHWND());
  }
}

TEST_F(HomeworkWindowsTest, FailNoticeRules) {
  Shell("CHomeworkFailFrame");
  FrameState::homeworkLaunched = true;
  // Each row is one homework plus the state around it, and expected is the notice's answer: 0 with
  // one window opened, or -1 with none. In the rows for columns 4 and 9 the pass mark decides; the
  // rows for other columns go through completeness, practices, expiry, the skipped timing and the
  // average.
  struct Case {
    const char* name;
    const char* column;
    int practise, done;
    double complete, avg, rate;
    // expire refuses the notice even when everything else would open it: the expired row differs
    // from the passing ones in this value and still expects -1.
    int pass, expire;
    // With the timing skipped, the type and column decide. Type 2 and column 5 stay silent, while
    // column 2 of type 1, column 88 and column 104 still open the notice.
    bool skipTiming;
    // The rows that set this have 3 practices done of 2 asked for. With the same numbers, the
    // answer 0 gives -1 and the answer 1 opens the notice, so the comparison alone decides there.
    int below;  // -1: the record's own comparison (Point 0 < AvgPoint), else the seam's answer
    // The flag keeps the notice of column 2 closed but makes no difference to the scored column 9,
    // as the two rows that set it show.
    bool practiceFlag;
    int expected;
    // Stands last with a default, so that rows which don't depend on the type can leave it out.
    int type = 1;
  } cases[] = {
      {"scored, not passed", "4", 1, 1, 100, 90, 0.6, 0, 0, false, -1, false, 0},
      {"scored, passed", "4", 1, 1, 100, 10, 0.6, 1, 0, false, -1, false, -1},
      {"scored ignores the practice flag", "9", 1, 1, 100, 10, 0.6, 0, 0, false, -1, true, 0},
      {"complete only at 99.9999", "2", 1, 1, 99.9999, 10, 0.6, 0, 0, false, -1, false, -1},
      {"not every practice done", "2", 2, 1, 100, 10, 0.6, 0, 0, false, -1, false, -1},
      {"every practice done", "2", 2, 2, 100, 10, 0.6, 0, 0, false, -1, false, 0},
      {"expired", "2", 1, 1, 100, 10, 0.6, 0, 1, false, -1, false, -1},
      {"skipped timing, type 2", "2", 1, 1, 100, 10, 0.6, 0, 0, true, -1, false, -1, 2},
      {"skipped timing, a resource column of type 1", "2", 1, 1, 100, 10, 0.6, 0, 0, true, -1, false, 0, 1},
      {"skipped timing, a column that needs its set list", "5", 1, 1, 100, 10, 0.6, 0, 0, true, -1, false, -1, 1},
      {"skipped timing, column 88", "88", 1, 1, 100, 10, 0.6, 0, 0, true, -1, false, 0},
      {"skipped timing, column 104", "104", 1, 1, 100, 10, 0.6, 0, 0, true, -1, false, 0},
      {"more practices, not below the average", "2", 2, 3, 100, 10, 0.6, 0, 0, false, 0, false, -1},
      {"more practices, below the average", "2", 2, 3, 100, 10, 0.6, 0, 0, false, 1, false, 0},
      {"practice still flagged", "2", 1, 1, 100, 10, 0.6, 0, 0, false, -1, true, -1},
  };
  int n = 0;
  for (const Case& c : cases) {
    // Each row gets an id of its own, f0, f1 and so on, so a notice can never read the homework of
    // an earlier row.
    const std::string id = "f" + std::to_string(n++);
    char row[512];
    std::snprintf(row, sizeof row,
                  "insert into homeworklist (HomeworkID, FirstColumnID, Type, Complete, PractiseCount, CompleteCount, "
                  "Point, AvgPoint, DifficultyRate, Pass, ParentHWID, Expire) values ('%s', '%s', %d, %f, %d, %d, 0, "
                  "%f, %f, %d, '', %d)",
                  id.c_str(), c.column, c.type, c.complete, c.practise, c.done, c.avg, c.rate, c.pass, c.expire);
    ASSERT_GT(Exec(row), 0) << c.name;
    HomeworkSteps steps;
    // The step is left unset when below is -1, because an unset step makes the notice use the
    // record's own comparison. Installing one that answers false would test something else.
    if (c.below >= 0) steps.isBelowAvgPoint = [&c](const CString&) { return c.below == 1; };
    steps.practiceStateFlag = [&c] { return c.practiceFlag; };
    homeworkSteps_ = steps;
    // Written anew for every row, since the flag is used up by an opening and would otherwise not
    // hold the value the row asks for.
    FrameState::skipHomeworkTiming = c.skipTiming;
    opened_.clear();
    EXPECT_EQ(WindowOpeners(factory_).ShowHomeworkFail(owner_, id.c_str()), c.expected) << c.name;
    EXPECT_EQ(opened_.size(), c.expected == 0 ? 1u : 0u) << c.name;
  }
}

TEST_F(HomeworkWindowsTest, CountDownRulesOfFreeReadingAndSentences) {
  Shell("CCountDownFrame", 4);
  // The free rows already have one reading done, which would refuse a count-down under the normal
  // checks. With OnSentence 1 the checks are back: 'sent' at 50 percent is refused and 'sent0' at
  // 0 is not.
  ASSERT_GT(Exec("insert into homeworklist (HomeworkID, FirstColumnID, Complete, PractiseCount, CompleteCount, "
                 "OnSentence) values ('free1', '9', 50, 1, 1, 0), ('free3', '9', 50, 3, 1, 0), "
                 "('sent', '9', 50, 3, 0, 1), ('sent0', '9', 0, 3, 0, 1)"),
            0);
  struct Case {
    const char* id;
    const char* text;
    bool skip;
    int expected;
    // A null here means that no window opens, while an empty string means that a window opens
    // without a text. The two must not be mixed up: the single free reading is the second case.
    const char* shown;
  } cases[] = {
      {"free1", "", false, 4, ""},  // free reading: no checks, no text for a single reading
      {"free3", "", false, 4, "老师要求读3遍哦"},
      {"free3", "读吧", false, 4, "读吧"},
      {"sent", "", false, -1, nullptr},  // sentence mode follows the checks: already started
      {"sent0", "", false, 4, "老师要求读3遍哦"},
      {"0", "go", true, 4, "go"},  // skipped checks: even without a homework
  };
  for (const Case& c : cases) {
    opened_.clear();
    EXPECT_EQ(WindowOpeners(factory_).ShowCountDown(owner_, c.id, c.text, c.skip, 1, 2, nullptr), c.expected) << c.id << c.text;
    ASSERT_EQ(opened_.size(), c.shown != nullptr ? 1u : 0u) << c.id;
    if (c.shown != nullptr) {
      EXPECT_EQ(opened_[0].args.Get<CString>(0), c.shown) << c.id;
    }
  }
  // Over an anchor: at the anchor's place in the owner, with its size.
  CControlUI anchor;
  // The anchor's place is relative to the owner, which stands at 100, 100. Left 30 and top 40
  // therefore become 130 and 140 on the screen, and the size of 100 by 50 is kept.
  anchor.SetPos(RECT{30, 40, 130, 90}, false);
  RECT placed{};
  // This maker wraps the ordinary shell so that the window can be measured while it is open.
  // ShowCountDown returns only after the window is closed, so the close has to come from inside.
  makers_.Register("CCountDownFrame", [&placed](const FrameArgs& args) {
    MadeFrame made = CShellFrame::Maker({"CountDownProbe", "", false})(args);
    CWindowWnd* window = made.window;
    // Posted instead of run at once: when the maker runs, the window does not yet have its final
    // place. The task runs from the message loop after the opener has placed it, reads the
    // rectangle and then closes with the 0 that the caller gets back.
    CMessageWindow::Post(nullptr, [window, &placed] {
      placed = apptest::RectOf(window->GetHWND());
      window->Close(0);
    });
    return made;
  });
  EXPECT_EQ(WindowOpeners(factory_).ShowCountDown(owner_, "", "x", true, 0, 0, &anchor), 0);
  EXPECT_EQ(placed.left, 130);
  EXPECT_EQ(placed.top, 140);
  EXPECT_EQ(placed.right - placed.left, 100);
  EXPECT_EQ(placed.bottom - placed.top, 50);
}

// ---- reached through the openers ------------------------------------------------------------------------

TEST_F(HomeworkWindowsTest, TheOpenersReachThePageAndHomeworkOpeners) {
  mainWindow_.Set(owner_);
  Shell("CFollowResultWnd");
  Shell("CWriteSelectFrame");
  Shell("CHomeworkMutilPractiseTipsFrame", 1);
  Homework("('t4', '4', 1, 100, 3, 2, 0, 0, 1, '', 0)");
  // A page rectangle different from the owner's 100, 100 shows which of the two the result window
  // uses: its left edge is 10.
  mainWindow_.SetPageRect(RECT{10, 20, 410, 320});
  MainWndMsgParam request;
  request.name = "text3";
  request.idList = {"i1", "i2"};
  request.option5 = true;
  request.sourceTitle = "text9";
  CWindowWnd* result = WindowOpeners(factory_).OpenFollowResult(request, "controller", true, false);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(apptest::RectOf(result->GetHWND()).left, 10) << "at the page rectangle";
  CWindowWnd* select = WindowOpeners(factory_).OpenWriteSelect(request);
  ASSERT_NE(select, nullptr);
  EXPECT_FALSE(::IsWindowVisible(select->GetHWND()));
  EXPECT_EQ(WindowOpeners(factory_).ShowHomeworkMultiPractiseTips(owner_, "t4"), 1);
  EXPECT_EQ(WindowOpeners(factory_).ShowHomeworkMultiPractiseTips(owner_, "0"), -1);
  ASSERT_EQ(opened_.size(), 3u);
  const FrameArgs& r = opened_[0].args;
  EXPECT_EQ(r.Get<CString>(0), "text3");
  // The request's id list and option travel at places 7 and 8, followed by the three further
  // parameters of the call at 9 to 11. The frame reads them by number, so moving one shifts what
  // every later reader gets.
  EXPECT_EQ(r.Get<std::vector<CString>>(7), (std::vector<CString>{"i1", "i2"}));
  EXPECT_TRUE(r.Get<bool>(8));
  EXPECT_EQ(r.Get<CString>(9), "controller");
  EXPECT_TRUE(r.Get<bool>(10));
  // The fallback is true, so a missing argument would fail this check; false proves that the value
  // was really passed.
  EXPECT_FALSE(r.Get<bool>(11, true));
  // The selection window gets the request's source title as its first argument, whereas the result
  // window above gets the name.
  EXPECT_EQ(opened_[1].args.Get<CString>(0), "text9");
  ::DestroyWindow(result->GetHWND());
  ::DestroyWindow(select->GetHWND());

  // Without the factory the openers answer as when no window could be made.
  EXPECT_EQ(WindowOpeners().OpenFollowResult(request, "controller", true, false), nullptr);
  EXPECT_EQ(WindowOpeners().ShowHomeworkMultiPractiseTips(owner_, "t4"), -1);
  EXPECT_FALSE(WindowOpeners().OpenHomeworkById("t4", false));
  EXPECT_EQ(WindowOpeners().ShowLimitTimeTip(owner_, "x"), 0);
  EXPECT_EQ(opened_.size(), 3u);
}

class EssayOpenersTest : public HomeworkWindowsTest {
 protected:
  // The essay e1 has a row in the essay, homework and exam tables, each with its own draft,
  // points, sequence and active child, so every value in the parameter block shows which table it
  // came from. e2 has no name, and e9 is left out on purpose.
  void SetUp() override {
    HomeworkWindowsTest::SetUp();
    mainWindow_.Set(owner_);
    Shell("CEssayPraticeFrame");
    ASSERT_GT(Exec("insert into essay (EssayID, Name, BackendName, Cover, Instruction, [Desc], Draft, MaxScore, "
                   "Point, AvgPoint, SeqID, HasChild, ActiveChildID, ChildIDList) values "
                   "('e1', '作文一', 'back1', 'cover1', 'write it', 'desc1', 'essay draft', 15, 3, 4, 's-essay', 1, "
                   "'ac-essay', 'k1,k2'), "
                   "('e2', '', 'back2', '', '', '', 'draft2', 10, 0, 0, 's2', 0, '', '')"),
              0);
    ASSERT_GT(Exec("insert into Essay_HW (HomeworkID, EssayID, Draft, Point, AvgPoint, SeqID, ActiveChildID) values "
                   "('hw1', 'e1', 'hw draft', 9, 8, 's-hw', 'ac-hw')"),
              0);
    ASSERT_GT(Exec("insert into Essay_Write (ExamID, EssayID, Draft, Point, AvgPoint, SeqID, ActiveChildID) values "
                   "('x1', 'e1', 'exam draft', 12, 11, 's-ex', 'ac-ex')"),
              0);
    // hw1 is of type 2 and has an essay row of its own, hw3 is of type 3 and has none. The type is
    // what later decides whether a missing essay may still open a page.
    ASSERT_GT(Exec("insert into homeworklist (HomeworkID, FirstColumnID, Type, Name, NeedMark, Marked) values "
                   "('hw1', '8', 2, '家庭作文', 1, 1), ('hw3', '10', 3, '', 0, 0)"),
              0);
    HomeworkSteps steps;
    // Records each id the openers ask for and stores nothing, so the values in the block can come
    // only from the rows above.
    steps.getEssayInfo = [this](const CString& id) { asked_.push_back(id); };
    homeworkSteps_ = steps;
  }
  std::vector<CString> asked_;
};

TEST_F(EssayOpenersTest, ParameterBlockComesFromTheEssayAndItsHomeworkOrExamRow) {
  // The expected block for one opening. Mode is 0 for a homework, 1 for an exam and 2 for free
  // practice; the homework id "0" counts as free practice.
  struct Expect {
    int mode;
    const char* exam;
    const char* homework;
    const char* essay;
    // The title comes from the first source that has one: hw1 gives its homework name, an exam
    // gives the title passed in or else the essay's name, and e2, which has no name, gives its
    // BackendName "back2".
    const char* title;
    // The draft, points, sequence and active child follow the homework or exam row where there is
    // one. For e1 that gives "hw draft" under hw1 and "exam draft" under x1, and the essay's own
    // draft without either.
    const char* draft;
    double point, avg;
    const char* seq;
    int needMark, type, marked;
    const char* child;
  };
  struct Case {
    const char* name;
    std::function<CWindowWnd*()> open;
    const char* module;
    bool flag;
    Expect e;
  } cases[] = {
      {"homework essay", [this] { return WindowOpeners(factory_).OpenEssayPage("e1", true, "hw1", "", "Essay"); }, "Essay", true,
       {0, "", "hw1", "e1", "家庭作文", "hw draft", 9, 8, "s-hw", 1, 2, 1, "ac-hw"}},
      {"free practice", [this] { return WindowOpeners(factory_).OpenEssayPage("e2", false, "0", "", ""); }, "", false,
       {2, "", "0", "e2", "back2", "draft2", 0, 0, "s2", 0, 0, 0, ""}},
      {"homework of type 3 without the essay row",
       [this] { return WindowOpeners(factory_).OpenEssayPage("e9", false, "hw3", "", "M"); }, "M", false,
       {0, "", "hw3", "e9", "", "", 0, 0, "", 0, 3, 0, ""}},
      {"exam essay", [this] { return WindowOpeners(factory_).OpenEssayForExam("x1", "e1", true, "考试作文"); }, "", true,
       {1, "x1", "", "e1", "考试作文", "exam draft", 12, 11, "s-ex", 0, 0, 0, "ac-ex"}},
      {"exam essay without a title", [this] { return WindowOpeners(factory_).OpenEssayForExam("x1", "e1", false, ""); }, "", false,
       {1, "x1", "", "e1", "作文一", "exam draft", 12, 11, "s-ex", 0, 0, 0, "ac-ex"}},
  };
  for (const Case& c : cases) {
    opened_.clear();
    CWindowWnd* frame = c.open();
    ASSERT_NE(frame, nullptr) << c.name;
    ASSERT_EQ(opened_.size(), 1u) << c.name;
    const RECT r = apptest::RectOf(frame->GetHWND());
    // The main window is the plain owner at 100, 100 with a width of 800, and the essay page is
    // placed over it.
    EXPECT_EQ(r.left, 100) << c.name << ": at the main rectangle";
    EXPECT_EQ(r.right - r.left, 800) << c.name;
    const FrameArgs& args = opened_[0].args;
    EXPECT_EQ(args.Get<CString>(0), c.module) << c.name;
    EXPECT_EQ(args.Get<bool>(1), c.flag) << c.name;
    const EssayPracParam p = args.Get<EssayPracParam>(2);
    const Expect& e = c.e;
    EXPECT_EQ(p.Mode, e.mode) << c.name;
    EXPECT_EQ(p.ExamID, e.exam) << c.name;
    EXPECT_EQ(p.HomeworkID, e.homework) << c.name;
    EXPECT_EQ(p.EssayID, e.essay) << c.name;
    EXPECT_EQ(p.Title, e.title) << c.name;
    EXPECT_EQ(p.Draft, e.draft) << c.name;
    EXPECT_DOUBLE_EQ(p.Point, e.point) << c.name;
    EXPECT_DOUBLE_EQ(p.AvgPoint, e.avg) << c.name;
    EXPECT_EQ(p.SeqID, e.seq) << c.name;
    EXPECT_EQ(p.NeedMark, e.needMark) << c.name;
    EXPECT_EQ(p.HomeworkType, e.type) << c.name;
    EXPECT_EQ(p.Marked, e.marked) << c.name;
    EXPECT_EQ(p.ActiveChildID, e.child) << c.name;
    ::DestroyWindow(frame->GetHWND());
  }
  // The essay's own values that no homework or exam row replaces.
  opened_.clear();
  // With an empty homework id no other row replaces anything, so the essay's own draft shows up,
  // along with the cover, instruction and child list that the table above does not compare.
  CWindowWnd* frame = WindowOpeners(factory_).OpenEssayPage("e1", false, "", "", "");
  ASSERT_NE(frame, nullptr);
  const EssayPracParam p = opened_[0].args.Get<EssayPracParam>(2);
  EXPECT_EQ(p.Title, "作文一");
  EXPECT_EQ(p.Cover, "cover1");
  EXPECT_EQ(p.Instruction, "write it");
  EXPECT_EQ(p.Desc, "desc1");
  EXPECT_EQ(p.Draft, "essay draft");
  EXPECT_DOUBLE_EQ(p.MaxScore, 15);
  EXPECT_EQ(p.HasChild, 1);
  EXPECT_EQ(p.ChildIDList, "k1,k2");
  ::DestroyWindow(frame->GetHWND());
  // There are six openings but four ids: the two exam openings are missing from the list, so only
  // the page openers ask the service.
  EXPECT_EQ(asked_, (std::vector<CString>{"e1", "e2", "e9", "e1"})) << "the page openers ask the service first";
}

TEST_F(EssayOpenersTest, MissingEssayOpensNothingUnlessTheHomeworkIsOfType3) {
  CWindowWnd* out = nullptr;
  // e9 is unknown and hw1 is not of type 3, so nothing opens and the out parameter stays null
  // along with the result.
  EXPECT_EQ(WindowOpeners(factory_).OpenEssayPractice("e9", false, &out, "hw1", "", ""), nullptr);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(asked_, std::vector<CString>{"e9"}) << "the service is asked even so";
  // The same missing essay opens under hw3 because of its type 3. The window comes back twice, as
  // the result and through the out parameter, and both must be the same.
  CWindowWnd* frame = WindowOpeners(factory_).OpenEssayPractice("e9", false, &out, "hw3", "", "");
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(out, frame);
  ::DestroyWindow(frame->GetHWND());
}

TEST_F(HomeworkWindowsTest, PreparationReplacesTheSharedDataOrClosesTheLoadingWithMinus2) {
  mainWindow_.Set(owner_);
  Homework("('rw', '10', 1, 40, 1, 0, 70, 0.5, 1, '', 0)");
  // Three runs: everything succeeds, the structure request fails, or the information request fails
  // with 3. Both failures end in the same close code of -2, so the loading window does not tell
  // which request failed.
  struct Case {
    int requestStruct;
    int reload;  // -100: not asked
    int code;
  } cases[] = {{0, 0, 0}, {1, -100, -2}, {0, 3, -2}};
  for (const Case& c : cases) {
    posted_.clear();
    // A fresh record for each run, filled with another homework, shows whether the preparation
    // writes into the record readers hold or publishes a new one.
    auto before = writeShared_.Current(true);
    tag_HomeworkItem held;
    held.HomeworkID = "held";
    before->SetHomework(held);
    std::vector<CString> reloaded;
    HomeworkSteps steps;
    steps.requestStruct = [&c](const CString&) { return c.requestStruct; };
    steps.reloadHomeworkInfo = [&c, &reloaded](const CString& id, tag_HomeworkItem& record) {
      // Joins the id asked for with the id in the record handed over. "rw/held" shows that the
      // step gets the homework the shared data held before, not an empty one.
      reloaded.push_back(id + "/" + record.HomeworkID);
      return c.reload;
    };
    homeworkSteps_ = steps;
    RecordingOpeners recorder;
    // The preparation runs away from the UI thread, as behind the loading window. The join comes
    // before the recorder is read, so the plain vectors need no lock, and the pump then delivers
    // what the worker posted.
    std::thread worker([this, &recorder] {
      HomeworkWindows::PrepareReadWriteHomework("rw", WindowOpeners(&recorder, &mainWindow_), homeworkSteps_, writeShared_);
    });
    worker.join();
    ui_.PumpUntilIdle();
    ASSERT_EQ(recorder.calls.size(), 1u) << c.code;
    EXPECT_EQ(recorder.calls[0].name, "CloseLoading");
    EXPECT_EQ(recorder.calls[0].a, c.code);
    EXPECT_EQ(reloaded.size(), c.reload == -100 ? 0u : 1u);
    if (!reloaded.empty()) {
      EXPECT_EQ(reloaded[0], "rw/held") << "reloaded into the record the shared data holds";
    }
    auto after = writeShared_.Current(false);
    EXPECT_EQ(before->homeworkId, "held") << "a reader's copy is never changed under it";
    if (c.code == 0) {
      // Success publishes a different record with the values of the stored row, average 70 and
      // difficulty 0.5. In the failing runs the pointer must be the same as before.
      EXPECT_NE(after, before);
      EXPECT_EQ(after->homeworkId, "rw");
      EXPECT_DOUBLE_EQ(after->averageOrNone, 70);
      EXPECT_DOUBLE_EQ(after->difficulty, 0.5);
      ASSERT_EQ(Posts(1226), 1);
      // The message carries a heap block that its receiver owns. The recording window only notes
      // the message, so the test deletes the block and clears the list, which leaves no pointer
      // behind that could be deleted twice.
      auto* param = reinterpret_cast<MainWndMsgParam*>(posted_[0].wParam);
      EXPECT_TRUE(param->recreate);
      EXPECT_EQ(param->name, "rw");
      // The page opens first and is then sent this second message with 2 as its parameter; both
      // travel in the same block.
      EXPECT_EQ(param->followUpMsg, 1230u);
      EXPECT_EQ(param->followUpWParam, 2);
      delete param;
      posted_.clear();
    } else {
      EXPECT_EQ(after, before);
      EXPECT_EQ(Posts(1226), 0);
    }
  }
}

TEST_F(HomeworkWindowsTest, EssayHomeworkJumpsToTheEssayModule) {
  mainWindow_.Set(owner_);
  // Column 12 of type 1 and column 10 of type 3 both count as essay homework. The preparation test
  // above uses column 10 with type 1, so for that column it is the type that makes the difference.
  ASSERT_GT(Exec("insert into homeworklist (HomeworkID, FirstColumnID, Type, EssayID) values "
                 "('h12', '12', 1, 'es12'), ('h10', '10', 3, 'es10')"),
            0);
  EXPECT_EQ(WindowOpeners(factory_).OpenReadWriteHomework("h12", owner_), 0);
  EXPECT_EQ(WindowOpeners(factory_).OpenReadWriteHomework("h10", owner_), 0);
  ui_.PumpUntilIdle();
  // An essay homework is not prepared behind a loading window: each call answers 0 and posts one
  // jump to the essay module, with the essay as the target and the homework beside it.
  ASSERT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK), 2);
  const char* expected[][2] = {{"es12", "h12"}, {"es10", "h10"}};
  for (int i = 0; i < 2; ++i) {
    auto* request = reinterpret_cast<PageJumpRequest*>(posted_[i].wParam);
    EXPECT_EQ(request->moduleName, "Essay");
    EXPECT_EQ(request->targetId, expected[i][0]);
    EXPECT_EQ(request->homeworkId, expected[i][1]);
    EXPECT_EQ(posted_[i].lParam, 1);
  }
}

// The reading-writing homework with the factory's own loading window, on the system clock: the
// worker prepares, the modal loading window answers the code it was closed with.
class ReadWriteLoadingTest : public DbFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  // Declared after context_ and so destroyed before it. That order matters because the factory is
  // given the addresses of the context's makers, main window, steps and shared data.
  CFrameFactory frameFactory_;  // the test's own window factory
  void SetUp() override {
    DbFixture::SetUp();
    InstallFrameMakers(context_);
    // The task window has to exist on this thread before a worker posts to it, so the first use is
    // made here.
    CMessageWindow::Instance();  // the UI thread's task window
    CFrameFactory& factory = frameFactory_;
    factory.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    factory.UseMainWindow(&context_.mainWindow);
    factory.UseHomeworkSteps(&context_.homeworkSteps);  // as the start-up hands the run's
    factory.UseWriteShared(&context_.writeShared);
    context_.openers = WindowOpeners(&factory, &context_.mainWindow);
    // Set before the window is created, so that its messages land in this fixture's list from the
    // start.
    g_posted = &posted_;
    owner_ = PlainWindow("practice", 100, 100, 800, 600);
    context_.mainWindow.Set(owner_);
  }
  void TearDown() override {
    ::DestroyWindow(owner_);
    // The window goes first, so nothing more is recorded, and then the blocks of the page messages
    // are freed. No receiver took them over here, and this loop is their only owner.
    for (const Posted& p : posted_)
      if (p.msg == 1226) delete reinterpret_cast<MainWndMsgParam*>(p.wParam);
    g_posted = nullptr;
    DbFixture::TearDown();
  }
  HWND owner_ = nullptr;
  std::vector<Posted> posted_;
};

TEST_F(ReadWriteLoadingTest, LoadingWindowAnswersThePreparation) {
  ASSERT_GT(Exec("insert into homeworklist (HomeworkID, FirstColumnID, Type) values ('rw10', '10', 1)"), 0);
  // The failing run comes first, so the successful one also shows that an earlier failure leaves
  // nothing behind that would block the next opening.
  for (int failing : {1, 0}) {
    HomeworkSteps steps;
    // Only the structure step is set. The opening still answers 0 in the second run, so a missing
    // information step is passed over and not treated as a failure.
    steps.requestStruct = [failing](const CString&) { return failing; };
    context_.homeworkSteps = steps;
    // The call returns only when the loading window has been closed, and its answer is the close
    // code: -2 for the failed structure request, 0 for the prepared homework.
    EXPECT_EQ(context_.openers.OpenReadWriteHomework("rw10", owner_), failing != 0 ? -2 : 0);
  }
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  int opened = 0;
  // The messages are counted over both runs, so the total of 1 means that the failed run posted
  // none.
  for (const Posted& p : posted_) opened += p.msg == 1226 ? 1 : 0;
  EXPECT_EQ(opened, 1) << "only the prepared homework is opened";
  EXPECT_EQ(context_.writeShared.Current(false)->homeworkId, "rw10");
}

}  // namespace
