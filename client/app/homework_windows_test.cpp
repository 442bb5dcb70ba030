// The homework notices' rules against homework rows, the opening of a homework by its id and of a
// reading-writing homework, and the page windows' sizes and flags, with recording shells in place
// of the frames.
#include "client/app/homework_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/account/frame/shell_frame.h"
#include "client/app/frame_factory.h"
#include "client/app/page_windows.h"
#include "client/app/testutil/app_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/testutil/db_fixture.h"
#include "platform/dui/harness.h"

// Runs the homework notices and openers and the page windows against database rows, and checks
// return values, window rectangles, frame arguments and posted messages. The fixture registers
// recording shells under the frames' class names, so a window an opener makes leaves its arguments
// in opened_. Messages reach posted_ through the owner window's procedure, for which that window
// must stand as the main window. A test inserts its rows and registers its shells before it calls
// an opener, and pumps the queue before it counts messages. Openers read process-wide state, which
// the fixture or the test itself puts back.
[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using namespace DuiLib;

// wParam may carry a heap object's address as a bare number, so a record does not free it by
// itself; the fixture's TearDown does.
struct Posted {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// A window procedure is a plain function and cannot see the fixture, so the running test lends its
// list here. Null outside a test, when nothing is recorded.
std::vector<Posted>* g_posted = nullptr;

// Keeps application messages (WM_USER and up) and leaves system ones out of the list, so painting
// or moving the window does not disturb the counts. Recorded messages still go on to the default
// procedure.
LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && g_posted != nullptr) g_posted->push_back({msg, wParam, lParam});
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

// Registers its class on each call and ignores the result: once the name is taken the registration
// fails and the first one goes on serving.
HWND PlainWindow(const char* title, int x, int y, int w, int h) {
  WNDCLASS wc;
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = "HomeworkOwnerTest";
  ::RegisterClass(&wc);
  return ::CreateWindowEx(0, "HomeworkOwnerTest", title, WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

struct Opened {
  std::string frameClass;
  FrameArgs args;
  HWND window = nullptr;
};

class HomeworkWindowsTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    CFrameFactory::Install();
    g_posted = &posted_;
    owner_ = PlainWindow("practice", 100, 100, 800, 600);
  }
  // The order matters. The remaining tasks run while posted_ still records; then the requests
  // carried in wParam are deleted, since the recording procedure only noted them; then the list is
  // withdrawn before the fixture goes. The static makers, flags and main window are reset so that
  // the next test starts without them.
  void TearDown() override {
    if (::IsWindow(owner_)) ::DestroyWindow(owner_);
    ui_.PumpUntilIdle();
    for (const Posted& p : posted_) {
      if (p.msg == WM_MAIN_PAGE_JUMP || p.msg == WM_MAIN_OPEN_MODULE_WORK)
        delete reinterpret_cast<PageJumpRequest*>(p.wParam);
      if (p.msg == 1226) delete reinterpret_cast<MainWndMsgParam*>(p.wParam);
    }
    g_posted = nullptr;
    FrameMakers::Clear();
    FrameUtil::Install(nullptr);
    FrameState::homeworkLaunched = false;
    FrameState::skipHomeworkTiming = false;
    VekGlobal::mainWindow = nullptr;
    DbFixture::TearDown();
  }
  // Registers a maker that notes the arguments and then builds a plain shell. The default
  // closeWith of -100 means the window stays open; any other value closes it with that result. The
  // closing is posted, because the opener has not yet received the window while the maker runs.
  // The maker keeps frameClass as a pointer, so pass a string literal.
  void Shell(const char* frameClass, int closeWith = -100) {
    FrameMaker shell = CShellFrame::Maker({std::string(frameClass) + "Probe", "", false});
    FrameMakers::Register(frameClass, [this, shell, frameClass, closeWith](const FrameArgs& args) {
      MadeFrame made = shell(args);
      opened_.push_back({frameClass, args});
      CWindowWnd* window = made.window;
      if (closeWith != -100) CMessageWindow::Post(nullptr, [window, closeWith] { window->Close(closeWith); });
      return made;
    });
  }
  // Takes one or more parenthesised rows in the column order below. A failed assertion leaves only
  // this helper, and the test goes on without its rows.
  void Homework(const std::string& values) {
    ASSERT_GT(Exec("insert into homeworklist (HomeworkID, FirstColumnID, Type, Complete, PractiseCount, "
                   "CompleteCount, AvgPoint, DifficultyRate, Pass, ParentHWID, Expire) values " +
                   values),
              0);
  }
  int Posts(UINT msg) const {
    int n = 0;
    for (const Posted& p : posted_) n += p.msg == msg ? 1 : 0;
    return n;
  }

  CUiHarness ui_;
  HWND owner_ = nullptr;
  std::vector<Opened> opened_;
  std::vector<Posted> posted_;
};

TEST_F(HomeworkWindowsTest, RepeatPractiseTipsOpenUntilEveryReadingIsDone) {
  Shell("CHomeworkMutilPractiseTipsFrame", 11);
  // Both rows have the same Complete value and ask for three readings; only CompleteCount differs,
  // 2 against 3.
  Homework("('hw2', '4', 1, 99.99995, 3, 2, 0, 0, 1, '', 0), ('hw3', '4', 1, 99.99995, 3, 3, 0, 0, 1, '', 0)");
  // The shell closes with 11, yet the opener answers 2: the close code is not handed through as it
  // is. An answer of -1 goes with no window.
  EXPECT_EQ(HomeworkWindows::ShowHomeworkMultiPractiseTips(owner_, "hw2"), 2);
  EXPECT_EQ(HomeworkWindows::ShowHomeworkMultiPractiseTips(owner_, "hw3"), -1);
  EXPECT_EQ(HomeworkWindows::ShowHomeworkMultiPractiseTips(owner_, "0"), -1);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<CString>(0), "hw2");
}

TEST_F(HomeworkWindowsTest, CountDownNamesTheReadingsUntilOneIsDone) {
  Shell("CCountDownFrame", 0);
  Homework("('c0', '4', 1, 0, 3, 0, 0, 0, 1, '', 0), ('c1', '4', 1, 0, 3, 1, 0, 0, 1, '', 0)");
  // The text is passed empty, so the sentence checked below is the opener's own. The 0 is the
  // shell's close code.
  EXPECT_EQ(HomeworkWindows::ShowCountDown(owner_, "c0", "", false, 3, 5, nullptr), 0);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<CString>(0), "老师要求读3遍哦");
  EXPECT_EQ(opened_[0].args.Get<int>(1), 3);
  // One finished reading of three is enough to suppress the notice, unlike the repeat tips, which
  // open until the count is full.
  EXPECT_EQ(HomeworkWindows::ShowCountDown(owner_, "c1", "", false, 3, 5, nullptr), -1);
  EXPECT_EQ(opened_.size(), 1u);
}

TEST_F(HomeworkWindowsTest, FailNoticeComparesTheAverageWithTheDifficulty) {
  Shell("CHomeworkFailFrame");
  // AvgPoint is on a scale of 100 and DifficultyRate is a fraction: 0.6 stands for 60 points, so
  // 59.9 fails and exactly 60 passes.
  Homework("('f599', '2', 1, 100, 1, 1, 59.9, 0.6, 1, '', 0), ('f60', '2', 1, 100, 1, 1, 60, 0.6, 1, '', 0)");
  EXPECT_EQ(HomeworkWindows::ShowHomeworkFail(owner_, "f599"), -1) << "not while no homework was launched";
  FrameState::homeworkLaunched = true;
  EXPECT_EQ(HomeworkWindows::ShowHomeworkFail(owner_, "f599"), 0);
  EXPECT_EQ(HomeworkWindows::ShowHomeworkFail(owner_, "f60"), -1);
  ASSERT_EQ(opened_.size(), 1u);
  // The frame receives the rate as the fraction, not as 60 points.
  EXPECT_DOUBLE_EQ(opened_[0].args.Get<double>(0), 0.6);
}

TEST_F(HomeworkWindowsTest, FeedbackKeepsItsOwnerAboveTheWorkAreaBottom) {
  Shell("CHomeworkFeedbackFrame");
  Homework("('fb', '2', 1, 100, 1, 1, 0, 0, 1, '', 1)");
  ::SetWindowPos(owner_, nullptr, 50, 900, 800, 300, SWP_NOZORDER);
  HomeworkWindows::ShowHomeworkFeedback(owner_, "fb", 3000);
  const RECT r = apptest::RectOf(owner_);
  // The owner's bottom edge was at 900 + 300 = 1200. It is moved up until its 300 pixels of height
  // and a gap of 40 fit above the work area's bottom; the left edge stays at 50.
  EXPECT_EQ(r.top, CWindowWnd::kWorkAreaHeight - 300 - 40);
  EXPECT_EQ(r.left, 50);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].args.Get<int>(0), 1) << "expired";
  EXPECT_EQ(opened_[0].args.Get<CString>(2), "fb");
  EXPECT_EQ(opened_[0].args.Get<int>(3), 3000);
}

TEST_F(HomeworkWindowsTest, HomeworkOfACourseOpensWithItsParent) {
  VekGlobal::mainWindow = owner_;
  Homework("('child', '5', 1, 0, 1, 0, 0, 0, 1, 'course', 0), ('course', '112', 1, 0, 1, 0, 0, 0, 1, '', 0), "
           "('plain', '5', 1, 0, 1, 0, 0, 0, 1, '', 0)");
  std::vector<std::pair<CString, int>> ended;
  HomeworkSteps steps;
  // The step keeps a reference to the local list, so it must be uninstalled before the test
  // returns.
  steps.setEnd = [&ended](const CString& id, int, int, int c) { ended.emplace_back(id, c); };
  CHomeworkSteps::Install(steps);
  // The flag holds for one opening: the call below clears it and does not report the end of the
  // timing.
  FrameState::skipHomeworkTiming = true;
  EXPECT_TRUE(HomeworkWindows::OpenHomeworkById("child", true));
  EXPECT_FALSE(FrameState::skipHomeworkTiming.load());
  EXPECT_TRUE(ended.empty()) << "skipped once";
  // A row without a ParentHWID and the id "0" both answer false and post no page jump.
  EXPECT_FALSE(HomeworkWindows::OpenHomeworkById("plain", false));
  EXPECT_FALSE(HomeworkWindows::OpenHomeworkById("0", false));
  ui_.PumpUntilIdle();
  ASSERT_EQ(Posts(WM_MAIN_PAGE_JUMP), 1);
  // Borrowed from posted_; TearDown deletes it. It names the parent "course", not the "child" that
  // was asked for.
  auto* request = reinterpret_cast<PageJumpRequest*>(posted_[0].wParam);
  EXPECT_EQ(request->homeworkId, "course");
  EXPECT_EQ(request->flags[2], 1);
  CHomeworkSteps::Install({});
}

TEST_F(HomeworkWindowsTest, EssayHomeworkWithoutEssayPostsNothing) {
  VekGlobal::mainWindow = owner_;
  Homework("('rw8', '8', 1, 0, 1, 0, 0, 0, 1, '', 0), ('rw5', '5', 1, 0, 1, 0, 0, 0, 1, '', 0)");
  // The two rows differ in FirstColumnID: "8" without an essay answers -1, while "5" answers 0.
  // Neither posts module work.
  EXPECT_EQ(HomeworkWindows::OpenReadWriteHomework("rw8", owner_), -1);
  EXPECT_EQ(HomeworkWindows::OpenReadWriteHomework("rw5", owner_), 0);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Posts(WM_MAIN_OPEN_MODULE_WORK), 0);
}

TEST_F(HomeworkWindowsTest, SharedDataIsReplacedOnlyWhenAsked) {
  auto first = GetUISharedData(false);
  // Mode 1 and difficulty -1 are the values before a homework is set; SetHomework turns the mode
  // to 0 and fills in the point.
  EXPECT_EQ(first->mode, 1);
  EXPECT_DOUBLE_EQ(first->difficulty, -1.0);
  EXPECT_EQ(GetUISharedData(false), first);
  tag_HomeworkItem h;
  h.HomeworkID = "s1";
  h.Point = 80;
  h.DifficultyRate = 0.7;
  first->SetHomework(h);
  EXPECT_EQ(first->mode, 0);
  EXPECT_DOUBLE_EQ(first->pointOrNone, 80);
  ASSERT_NE(first->homework, nullptr);
  EXPECT_EQ(first->homework->HomeworkID, "s1");
  EXPECT_NE(GetUISharedData(true), first);
}

// ---- page windows ----------------------------------------------------------------------------------

TEST_F(HomeworkWindowsTest, MockExamFlagsByMode) {
  struct Case {
    int mode;
    bool first, second;
  } cases[] = {{5, true, true}, {4, true, false}, {3, false, false}};
  for (const Case& c : cases) {
    auto flags = PageWindows::MockExamFlags(c.mode);
    EXPECT_EQ(flags.first, c.first) << c.mode;
    EXPECT_EQ(flags.second, c.second) << c.mode;
  }
}

TEST_F(HomeworkWindowsTest, MockExamOfVersionOneCoversTheScreen) {
  VekGlobal::mainWindow = owner_;
  ProgramConfig config = VekGlobal::Config();
  // The configuration outlives the test and TearDown does not restore it, so the last line puts
  // this copy back.
  const ProgramConfig saved = config;
  Shell("CExamineSimModeWnd");
  Shell("CExamineVoiceTestWnd");
  Shell("CWndExamineVoiceTestHYT");
  config.ExamSimModeVersion = "1";
  VekGlobal::SetConfig(config);
  MainWndMsgParam request;
  request.id = "p1";
  CWindowWnd* exam = PageWindows::OpenExamineItem(request, 2, false);
  CWindowWnd* voice = PageWindows::OpenVoiceTest("a", "b", "c", "d");
  for (CWindowWnd* w : {exam, voice}) {
    ASSERT_NE(w, nullptr);
    const RECT r = apptest::RectOf(w->GetHWND());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right - r.left, win::kScreenWidth);
    EXPECT_NE(::GetWindowLongPtr(w->GetHWND(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ::DestroyWindow(w->GetHWND());
  }
  // Index 1, because the exam window was opened first and took index 0.
  EXPECT_EQ(opened_[1].args.Get<CString>(0), "c") << "voice tests get text 3 first";
  config.ExamSimModeVersion = "9";  // any other version: the HYT voice test at the main rectangle
  VekGlobal::SetConfig(config);
  CWindowWnd* hyt = PageWindows::OpenVoiceTest("a", "b", "c", "d");
  ASSERT_NE(hyt, nullptr);
  EXPECT_EQ(opened_.back().frameClass, "CWndExamineVoiceTestHYT");
  // 800 is the width of owner_, which serves as the main window here, in contrast to the full
  // screen width above.
  EXPECT_EQ(apptest::RectOf(hyt->GetHWND()).right - apptest::RectOf(hyt->GetHWND()).left, 800);
  ::DestroyWindow(hyt->GetHWND());
  VekGlobal::SetConfig(saved);
}

TEST_F(HomeworkWindowsTest, SymbolSheetQueuesNoResultCheckWithTheStudyPlanOpen) {
  VekGlobal::mainWindow = owner_;
  Shell("CSymbolNaviFrame");
  Shell("CHomeworkFailFrame");
  Shell("CHomeworkFeedbackFrame");
  Homework("('sy', '2', 1, 100, 1, 1, 0, 0, 1, '', 0)");
  MainWndMsgParam request;
  request.name = "sy";
  {
    WNDCLASS wc;
    wc.lpfnWndProc = &::DefWindowProc;
    wc.lpszClassName = "StudyPlanFrame";
    ::RegisterClass(&wc);
  }
  // Created without WS_VISIBLE and with no shell behind it: the existence of a window of this
  // class is enough to hold back the check.
  HWND plan = ::CreateWindowEx(0, "StudyPlanFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWindowWnd* sheet = PageWindows::OpenSymbolNavi(request, 1);
  ASSERT_NE(sheet, nullptr);
  // Goes past the 100 ms delay, so a queued check would have come due by now; only the sheet
  // itself has been opened.
  ui_.Advance(150);
  EXPECT_EQ(opened_.size(), 1u);
  ::DestroyWindow(plan);
  ::DestroyWindow(sheet->GetHWND());

  opened_.clear();
  sheet = PageWindows::OpenSymbolNavi(request, 1);
  ASSERT_NE(sheet, nullptr);
  ui_.Advance(99);
  EXPECT_EQ(opened_.size(), 1u) << "the check waits 100 ms";
  // 99 + 50 = 149 ms in total, beyond the delay. The loop below then waits in real time, at most
  // 500 rounds of 10 ms, and ends as soon as the second window is recorded.
  ui_.Advance(50);
  // The delayed task is handed over by the task window's timer thread.
  for (int i = 0; i < 500 && opened_.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ui_.PumpUntilIdle();
  }
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1].frameClass, "CHomeworkFeedbackFrame") << "no fail notice outside a launched homework";
  ::DestroyWindow(sheet->GetHWND());
}

TEST_F(HomeworkWindowsTest, LessonWithoutPagesOpensAnEmptyClassroom) {
  Shell("CClassroomMainFrame");
  std::vector<CString> calls;
  ListenClassSteps steps;
  steps.setCurrentLesson = [&calls](const CString& id) { calls.push_back("current " + id); };
  steps.startLessonJob = [&calls](const CString& id) { calls.push_back("job " + id); };
  CListenClassSteps::Install(steps);
  CWindowWnd* room = PageWindows::OpenClassroom("L1");
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(opened_.size(), 1u);
  using Pages = std::vector<std::pair<ClassroomPageEntry, CString>>;
  // No pages were stored for L1, so the frame gets an empty list and the room still opens.
  EXPECT_TRUE(opened_[0].args.Get<Pages>(1).empty());
  // The order is part of the check: the lesson is made current before its job starts.
  EXPECT_EQ(calls, (std::vector<CString>{"current L1", "job L1"}));
  ::DestroyWindow(room->GetHWND());
  // The steps refer to the local calls list and must not stay installed after it is gone.
  CListenClassSteps::Install({});
}

}  // namespace
