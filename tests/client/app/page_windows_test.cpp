// The page windows with recording shells in place of their frames: the mock-exam flags, the
// sizes of the mock exam and the voice test by version and test.ini, the exam item's title and
// list, the phonetic-symbol answer sheet's result check, the classroom's pages and the special
// training's detail window behind 1311.
#include "client/core/window_openers_front.h"
#include "client/app/page_windows.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/frame/shell_frame.h"
#include "client/app/homework_windows.h"
#include "tests/client/app/testutil/opener_fixture.h"
#include "client/core/product_texts.h"
#include "client/mainframe/page_frame_openers.h"
#include "client/practice/listen/listen_list_frame.h"
#include "platform/win/file.h"

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using namespace DuiLib;

class PageWindowsTest : public apptest::OpenerFixture {};

TEST_F(PageWindowsTest, MockExamFlagsByMode) {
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

TEST_F(PageWindowsTest, MockExamOfVersionOneCoversTheScreen) {
  mainWindow_.Set(owner_);
  ProgramConfig config = config_.Get();
  Shell("CExamineSimModeWnd");
  Shell("CExamineVoiceTestWnd");
  Shell("CWndExamineVoiceTestHYT");
  config.ExamSimModeVersion = "1";
  config_.Set(config);
  MainWndMsgParam request;
  request.id = "p1";
  CWindowWnd* exam = PageWindows::OpenExamineItem(*factory_, request, 2, false, config_, mainWindow_.Get());
  CWindowWnd* voice = PageWindows::OpenVoiceTest(*factory_, "a", "b", "c", "d", config_, mainWindow_.Get());
  for (CWindowWnd* w : {exam, voice}) {
    ASSERT_NE(w, nullptr);
    const RECT r = apptest::RectOf(w->GetHWND());
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right - r.left, win::kScreenWidth);
    EXPECT_NE(::GetWindowLongPtr(w->GetHWND(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ::DestroyWindow(w->GetHWND());
  }
  EXPECT_EQ(opened_[1].args.Get<CString>(0), "c") << "voice tests get text 3 first";
  config.ExamSimModeVersion = "9";  // any other version: the HYT voice test at the main rectangle
  config_.Set(config);
  CWindowWnd* hyt = PageWindows::OpenVoiceTest(*factory_, "a", "b", "c", "d", config_, mainWindow_.Get());
  ASSERT_NE(hyt, nullptr);
  EXPECT_EQ(opened_.back().frameClass, "CWndExamineVoiceTestHYT");
  EXPECT_EQ(apptest::RectOf(hyt->GetHWND()).right - apptest::RectOf(hyt->GetHWND()).left, 800);
  ::DestroyWindow(hyt->GetHWND());
}

TEST_F(PageWindowsTest, SymbolSheetQueuesNoResultCheckWithTheStudyPlanOpen) {
  mainWindow_.Set(owner_);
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
  HWND plan = ::CreateWindowEx(0, "StudyPlanFrame", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CWindowWnd* sheet = PageWindows::OpenSymbolNavi(*factory_, request, 1, mainWindow_.Get(), homeworkSteps_);
  ASSERT_NE(sheet, nullptr);
  ui_.Advance(150);
  EXPECT_EQ(opened_.size(), 1u);
  ::DestroyWindow(plan);
  ::DestroyWindow(sheet->GetHWND());

  opened_.clear();
  sheet = PageWindows::OpenSymbolNavi(*factory_, request, 1, mainWindow_.Get(), homeworkSteps_);
  ASSERT_NE(sheet, nullptr);
  ui_.Advance(99);
  EXPECT_EQ(opened_.size(), 1u) << "the check waits 100 ms";
  ui_.Advance(50);
  // The delayed task is handed over by the task window's timer thread.
  for (int i = 0; i < 3000 && opened_.size() < 2; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ui_.PumpUntilIdle();
  }
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[1].frameClass, "CHomeworkFeedbackFrame") << "no fail notice outside a launched homework";
  ::DestroyWindow(sheet->GetHWND());
}

TEST_F(PageWindowsTest, LessonWithoutPagesOpensAnEmptyClassroom) {
  Shell("CClassroomMainFrame");
  std::vector<CString> calls;
  ListenClassSteps steps;
  steps.setCurrentLesson = [&calls](const CString& id) { calls.push_back("current " + id); };
  steps.startLessonJob = [&calls](const CString& id) { calls.push_back("job " + id); };
  CWindowWnd* room = PageWindows::OpenClassroom(*factory_, "L1", steps);
  ASSERT_NE(room, nullptr);
  ASSERT_EQ(opened_.size(), 1u);
  using Pages = std::vector<std::pair<ClassroomPageEntry, CString>>;
  EXPECT_TRUE(opened_[0].args.Get<Pages>(1).empty());
  EXPECT_EQ(calls, (std::vector<CString>{"current L1", "job L1"}));
  ::DestroyWindow(room->GetHWND());
}

TEST_F(PageWindowsTest, VersionChoosesTheVoiceTestAndTheMockExamSize) {
  mainWindow_.Set(owner_);  // 800 x 600
  ProgramConfig config = config_.Get();
  struct Case {
    const char* version;
    const char* voiceClass;
    int width, height;  // of both windows
  } cases[] = {
      {"2", "CWndExamineVoiceTestUT", 800, 600},
      {"4", "CExamineVoiceTestShenzhenWnd", 1000, 753},
      {"5", "CExamineVoiceTestYunnanWnd", 1024, 768},
      {"", "CWndExamineVoiceTestHYT", 800, 600},
  };
  for (const Case& c : cases) Shell(c.voiceClass);
  Shell("CExamineSimModeWnd");
  for (const Case& c : cases) {
    config.ExamSimModeVersion = c.version;
    config_.Set(config);
    opened_.clear();
    CWindowWnd* voice = PageWindows::OpenVoiceTest(*factory_, "a", "b", "c", "d", config_, mainWindow_.Get());
    CWindowWnd* exam = PageWindows::OpenExamineItem(*factory_, MainWndMsgParam{}, 2, false, config_, mainWindow_.Get());
    ASSERT_NE(voice, nullptr) << c.version;
    ASSERT_NE(exam, nullptr) << c.version;
    EXPECT_EQ(opened_[0].frameClass, c.voiceClass) << c.version;
    for (CWindowWnd* w : {voice, exam}) {
      const RECT r = apptest::RectOf(w->GetHWND());
      EXPECT_EQ(r.right - r.left, c.width) << c.version;
      EXPECT_EQ(r.bottom - r.top, c.height) << c.version;
      EXPECT_EQ(::GetWindowLongPtr(w->GetHWND(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0) << c.version;
      ::DestroyWindow(w->GetHWND());
    }
  }
}

TEST_F(PageWindowsTest, ExamineItemTakesThePaperNameAndTheListOutsideTheMockExam) {
  mainWindow_.Set(owner_);
  Shell("CExamineItemFrameWnd");
  ASSERT_GT(Exec("insert into ResourceDetail (PaperPubNo, PaperName) values ('p7', '试卷七')"), 0);
  struct Case {
    const char* paper;
    int mode;
    int examKind;
    const char* title;
    bool practice;
    bool list;
  } cases[] = {
      {"p7", 3, 1, "试卷七", true, true},
      {"p7", 4, 5, "试卷七", true, false},
      {"none", 3, 0, "", false, true},
  };
  for (const Case& c : cases) {
    opened_.clear();
    MainWndMsgParam request;
    request.id = c.paper;
    request.mode = c.mode;
    request.idList = {"q1", "q2"};
    CWindowWnd* item = PageWindows::OpenExamineItem(*factory_, request, c.examKind, true, config_, mainWindow_.Get());
    ASSERT_NE(item, nullptr);
    const FrameArgs& a = opened_[0].args;
    EXPECT_EQ(a.Get<CString>(0), c.title) << c.paper << c.mode;
    EXPECT_EQ(a.Get<bool>(9), c.practice) << c.mode;
    EXPECT_EQ(a.Get<bool>(10), c.mode == 4) << c.mode;
    EXPECT_EQ(a.size(), c.list ? 14u : 12u) << c.mode;
    if (c.list) {
      EXPECT_TRUE(a.Get<bool>(12));
      EXPECT_EQ(a.Get<std::vector<CString>>(13), request.idList);
    }
    ::DestroyWindow(item->GetHWND());
  }
}

TEST_F(PageWindowsTest, SimWindowsOfVersionOneKeepTheirSizeWhenTestIniSaysSo) {
  mainWindow_.Set(owner_);
  ProgramConfig config = config_.Get();
  config.ExamSimModeVersion = "1";
  config_.Set(config);
  Shell("CExamineSimModeWnd");
  Shell("CExamineVoiceTestWnd");
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/test.ini", "[UI]\nexam_sim_full_screen = 0\n"));
  MainWndMsgParam request;
  request.id = "p1";
  request.subId = "title";
  CWindowWnd* exam = WindowOpeners(factory_).OpenExamineItem(request, 2, true);
  CWindowWnd* voice = WindowOpeners(factory_).OpenVoiceTest("a", "b", "c", "d");
  for (CWindowWnd* w : {exam, voice}) {
    ASSERT_NE(w, nullptr);
    const RECT r = apptest::RectOf(w->GetHWND());
    EXPECT_EQ(r.right - r.left, 1024);
    EXPECT_EQ(r.bottom - r.top, 768);
    EXPECT_EQ(::GetWindowLongPtr(w->GetHWND(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
    ::DestroyWindow(w->GetHWND());
  }
  ASSERT_EQ(opened_.size(), 2u);
  EXPECT_EQ(opened_[0].args.Get<CString>(0), "title");
  EXPECT_EQ(opened_[0].args.Get<CString>(1), "p1");
  EXPECT_TRUE(opened_[0].args.Get<bool>(3)) << "the resume flag";
  EXPECT_EQ(opened_[1].args.Get<CString>(0), "c");
}

// 1311 as the main window's dispatcher hands it on: the detail window of the request's module,
// without an owner, titled with the product name, centred on the screen's work area and shown.
TEST_F(PageWindowsTest, SpecialTrainingDetailOpensCentredForTheModule) {
  mainWindow_.Set(owner_);
  Shell("CZxxlDetailFrame");
  MainWndMsgParam request;
  request.number3 = 5;
  const PageFrameOpener open = PageFrameOpeners::Find(WM_OPEN_ZXXL_DETAIL, WindowOpeners(factory_));
  ASSERT_TRUE(static_cast<bool>(open));
  CWindowWnd* detail = open(request, nullptr, 0);
  ASSERT_NE(detail, nullptr);
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].frameClass, "CZxxlDetailFrame");
  EXPECT_EQ(opened_[0].args.Get<int>(0), 5);
  const HWND hwnd = detail->GetHWND();
  EXPECT_EQ(::GetParent(hwnd), nullptr);
  EXPECT_EQ(::GetWindow(hwnd, GW_OWNER), nullptr);
  char title[128] = {};
  ::GetWindowText(hwnd, title, sizeof title);
  EXPECT_EQ(std::string(title), std::string(ProductTexts::Name().GetString()));
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  const RECT r = apptest::RectOf(hwnd);
  EXPECT_EQ((r.left + r.right) / 2, win::kWorkAreaWidth / 2);
  EXPECT_EQ((r.top + r.bottom) / 2, win::kWorkAreaHeight / 2);
  ::DestroyWindow(hwnd);
}

// A unit's paper list opens centred over the main window, at the main window's smallest size too
// below its bar (Main.xml's 64-pixel caption), so the bar's tabs stay in sight and reachable.
TEST_F(PageWindowsTest, UnitPaperListOpensCentredBelowTheMainWindowsBar) {
  // The maker keeps the services by reference: none, for the rest of the program.
  static const JobServices kNoServices;
  static const WindowOpeners kNoOpeners;
  CListenListFrame::RegisterMaker(makers_, kNoServices, kNoOpeners);
  for (const SIZE main : {SIZE{960, 630}, SIZE{1280, 800}}) {
    SCOPED_TRACE(std::to_string(main.cx) + " x " + std::to_string(main.cy));
    ::SetWindowPos(owner_, nullptr, 300, 200, main.cx, main.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    mainWindow_.Set(owner_);
    CWindowWnd* list = PageWindows::OpenListenList(*factory_, "U1", "", mainWindow_.Get());
    ASSERT_NE(list, nullptr);
    const RECT r = apptest::RectOf(list->GetHWND());
    EXPECT_EQ((r.left + r.right) / 2, 300 + main.cx / 2);
    EXPECT_EQ((r.top + r.bottom) / 2, 200 + main.cy / 2);
    EXPECT_GE(r.top, 200 + 64) << "the list covers the main window's bar";
    ::DestroyWindow(list->GetHWND());
    ui_.PumpUntilIdle();
  }
}

// Page windows whose layouts are larger than the main window (dubbing, essay, reading-writing)
// open centred on the page rectangle or the main window, inside the work area, not hanging from
// its top-left corner.
TEST_F(PageWindowsTest, LargerPageWindowsOpenCentredOnThePage) {
  for (const char* frameClass : {"CDubPracticeFrame", "CDubResultFrame", "CWriteHomePageFrame"}) {
    const ShellKind kind{std::string(frameClass) + "Probe", "Layout\\Main.xml", false};
    makers_.Register(frameClass, CShellFrame::Maker(kind));
  }
  const struct {
    RECT page;
    POINT at;  // the window's top-left corner (the layout is 960 x 630)
  } cases[] = {
      {{560, 230, 1360, 790}, {480, 195}},    // an 800 x 560 page: centred on it
      {{0, 0, 800, 560}, {0, 0}},             // at the work area's top-left: kept inside it
      {{1200, 600, 2000, 1160}, {960, 410}},  // past the bottom-right: kept inside it
  };
  for (const auto& c : cases) {
    mainWindow_.SetPageRect(c.page);
    ::SetWindowPos(owner_, nullptr, c.page.left, c.page.top, c.page.right - c.page.left, c.page.bottom - c.page.top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    mainWindow_.Set(owner_);
    MainWndMsgParam request;
    for (CWindowWnd* w : {PageWindows::OpenDubPractice(*factory_,
                                                       request), PageWindows::OpenDubResult(*factory_, request),
                          HomeworkWindows::OpenWriteHomePage(*factory_, mainWindow_.Get())}) {
      ASSERT_NE(w, nullptr);
      const RECT r = apptest::RectOf(w->GetHWND());
      EXPECT_EQ(r.right - r.left, 960);
      EXPECT_EQ(r.left, c.at.x) << c.page.left;
      EXPECT_EQ(r.top, c.at.y) << c.page.left;
      ::DestroyWindow(w->GetHWND());
    }
  }
}

}  // namespace
