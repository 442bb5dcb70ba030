// The window factory on the kit's harness: the application windows' titles, classes, styles,
// sizes and placement, paper-check mode, the product texts, the lookups, the requests posted to
// the main window, the capture registration, the warning toast and the confirmation box.
#include "client/core/window_openers_front.h"
#include "client/app/app_context.h"
#include "client/app/frame_factory.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <vector>

#include "client/core/main_requests.h"
#include "client/core/window_lookup.h"
#include "client/frame/shell_frame.h"
#include "client/account/login_frame.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/bitmap_file.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/program_config.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/scoring/engine_test_wnd.h"
#include "client/server/log_collector.h"
#include "client/server/srv_interface.h"
#include "tests/client/server/testutil/closed_service.h"
#include "client/ui/control_display.h"
#include "platform/dui/harness.h"
#include "platform/win/registry.h"

using namespace DuiLib;

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

// A plain window of a given class and title, for the lookups and as the main window.
struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Received>* g_received = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && g_received != nullptr) g_received->push_back({msg, wParam, lParam});
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

HWND PlainWindow(const char* windowClass, const char* title, DWORD style = WS_VISIBLE) {
  WNDCLASS wc;
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = windowClass;
  ::RegisterClass(&wc);
  return ::CreateWindowEx(0, windowClass, title, style, 100, 200, 1200, 700, nullptr, nullptr, nullptr, nullptr);
}

class FactoryTest : public ::testing::Test {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};  // restored after the test
  // The start-up and main windows the factory opens ask the service: never beyond loopback.
  ClosedServiceAddresses closedService_{context_.config};
  void SetUp() override {
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    factory_ = &frameFactory_;
    factory_->UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    factory_->UseMainWindow(&context_.mainWindow);
    context_.openers = WindowOpeners(factory_, &context_.mainWindow);
    g_received = &received_;
    // The batch test window ends the process once it is gone: here that end is only counted.
    savedEngineEnd_ = CEngineTest::endProcess;
    CEngineTest::endProcess = [this] { ++engineEnds_; };
  }
  void TearDown() override {
    g_received = nullptr;
    for (HWND w : windows_)
      if (::IsWindow(w)) ::DestroyWindow(w);
    for (const char* title : {"NorvaneVek中学-启动", "NorvaneVek中学-登录", "NorvaneVek中学", "PPRCheck", "Vek中学"}) {
      while (HWND w = ::FindWindow(nullptr, title)) ::DestroyWindow(w);
    }
    ui_.PumpUntilIdle();
    // The start-up window's initialisation runs on a pool worker: it ends (against the closed
    // addresses) before they are put back, so no request of it leaves the machine.
    for (int i = 0; i < 3000 && (VekGlobal::initRunning.load() || !VekGlobal::GetThreadPool().Idle()); ++i) {
      ::usleep(10000);
    }
    factory_->UseMainWindow(nullptr);
    factory_->UsePaperCheckMode(0);
    CSrvInterface::uiStarted = false;
    CSrvInterface::startupWndCreated = false;
    CSrvInterface::shuttingDown = false;
    ProductTexts::ResetForTest();
    CEngineTest::endProcess = savedEngineEnd_;
  }
  HWND Keep(HWND w) {
    windows_.push_back(w);
    return w;
  }

  CUiHarness ui_;
  CFrameFactory* factory_ = nullptr;
  std::vector<Received> received_;
  std::vector<HWND> windows_;
  std::function<void()> savedEngineEnd_;
  int engineEnds_ = 0;
};

// The login window is the real frame now; its tests (client/account) check what its opener does.
TEST_F(FactoryTest, ApplicationWindowsTitlesClassesStylesSizesAndPlaces) {
  struct Case {
    const char* what;
    std::function<void()> open;
    const char* title;
    const char* windowClass;
    DWORD style;
    int width, height;
    bool topMost;
    bool uiStarted;
    bool endsProgram = true;
  } cases[] = {
      // The start-up window hands over to the main window and closes: its end is not the program's.
      {"startup", [this] { WindowOpeners(factory_).OpenStartup(); }, "NorvaneVek中学-启动", "StartupWnd", 0x00CF0000, 620, 369, true, true,
       false},
      {"main", [this] { WindowOpeners(factory_).OpenMainFrame(); }, "NorvaneVek中学", "NorvVekMainWndForPC", 0x96C80000, 960, 630, true,
       false},
      {"paper check", [this] { WindowOpeners(factory_).OpenPaperCheck(); }, "PPRCheck", "PPRCheckFrame", 0x10CF0000, 800, 409, false,
       false},
      {"engine test", [this] { EXPECT_TRUE(WindowOpeners(factory_).OpenEngineTest("", false)); }, "Vek中学", "EngineTest", 0x10CF0000,
       800, 409, false, false},  // the opener gives no size: the layout's
  };
  for (const Case& c : cases) {
    CSrvInterface::uiStarted = false;
    c.open();
    ui_.PumpUntilIdle();
    HWND w = ::FindWindow(nullptr, c.title);
    ASSERT_NE(w, nullptr) << c.what;
    char cls[64] = {};
    ::GetClassName(w, cls, sizeof cls);
    EXPECT_STREQ(cls, c.windowClass) << c.what;
    // The opener's style as the frame skeleton leaves it: no caption, clipping its children.
    const DWORD framed = (c.style & ~(WS_VISIBLE | WS_CAPTION)) | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    EXPECT_EQ(static_cast<DWORD>(::GetWindowLongPtr(w, GWL_STYLE)) & ~WS_VISIBLE, framed) << c.what;
    EXPECT_TRUE(::IsWindowVisible(w)) << c.what;
    RECT rc = apptest::RectOf(w);
    EXPECT_EQ(rc.right - rc.left, c.width) << c.what;
    EXPECT_EQ(rc.bottom - rc.top, c.height) << c.what;
    EXPECT_EQ(rc.left, (1920 - c.width) / 2) << c.what;  // centred in the work area
    EXPECT_EQ(rc.top, (1040 - c.height) / 2) << c.what;
    EXPECT_EQ((::GetWindowLongPtr(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0, c.topMost) << c.what;
    EXPECT_EQ(CSrvInterface::uiStarted.load(), c.uiStarted) << c.what;
    // The application windows end the program when they go (the harness remembers a quit).
    ::DestroyWindow(w);
    ui_.PumpUntilIdle();
    if (c.endsProgram) {
      EXPECT_TRUE(ui_.QuitSeen()) << c.what;
    } else {
      EXPECT_FALSE(ui_.QuitSeen()) << c.what;
    }
  }
  EXPECT_TRUE(CSrvInterface::startupWndCreated.load());
}

TEST_F(FactoryTest, OpenersHandOverTheirValuesInOrder) {
  WindowOpeners(factory_).OpenLogin(20004, "登录已失效");
  WindowOpeners(factory_).OpenEngineTest("data.txt", true);
  ui_.PumpUntilIdle();
  auto* login = dynamic_cast<CLoginFrame*>(apptest::FrameOf(::FindWindow(nullptr, "NorvaneVek中学-登录")));
  auto* engine = dynamic_cast<CEngineTest*>(apptest::FrameOf(::FindWindow(nullptr, "Vek中学")));
  ASSERT_NE(login, nullptr);
  ASSERT_NE(engine, nullptr);
  // The login window shows the start message it was handed.
  CPaintManagerUI& pm = login->PaintManager();
  CControlUI* info = pm.FindSubControlByName(pm.FindControl("login_frame"), "info");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(std::string(info->GetText()), "登录已失效");
  CControlUI* dataFile = engine->PaintManager().FindControl("EdDataFile");
  ASSERT_NE(dataFile, nullptr);
  EXPECT_EQ(std::string(dataFile->GetText()), "data.txt");
}

TEST_F(FactoryTest, PaperCheckModeShowsOnlyThePaperCheckTool) {
  for (int mode : {1, 2}) {
    factory_->UsePaperCheckMode(mode);
    EXPECT_EQ(WindowOpeners(factory_).OpenStartup(), nullptr);
    ui_.PumpUntilIdle();
    HWND check = ::FindWindow(nullptr, "PPRCheck");
    ASSERT_NE(check, nullptr) << mode;
    EXPECT_TRUE(::IsWindowVisible(check));
    EXPECT_EQ(::FindWindow(nullptr, "NorvaneVek中学-启动"), nullptr);
    EXPECT_FALSE(CSrvInterface::uiStarted.load());
    ::DestroyWindow(check);
    ui_.PumpUntilIdle();
  }
}

TEST_F(FactoryTest, ProductTextsComeFromTheInstallationSettings) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  auto set = [key](const char* name, const std::string& value) {
    RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), value.size() + 1);
  };
  set("ProductName", "北辰英语高中");
  set("ShortProductName", "北辰英语");
  set("BareProductName", "");
  set("RequestKey", "00112233445566778899aabbccddeeff");
  set("LogCollectorHost", "http://127.0.0.1:9");
  set("TestLogCollectorHost", "");
  RegCloseKey(key);
  ProgramConfigRecord config;
  const CString pid = config.Get().requestPid;
  const CString collectorTest = LogCollector::GetLogCollectorHost(true);
  const CString collector = LogCollector::GetLogCollectorHost(false);
  LoadInstallationSettings();
  LoadRequestCredentials(config);
  EXPECT_EQ(LogCollector::GetLogCollectorHost(false), "http://127.0.0.1:9");
  EXPECT_EQ(LogCollector::GetLogCollectorHost(true), collectorTest) << "an empty value keeps the default";
  LogCollector::SetLogCollectorHosts(collectorTest, collector);
  EXPECT_EQ(ProductTexts::Name(), "北辰英语高中");
  EXPECT_EQ(ProductTexts::ShortName(), "北辰英语");
  EXPECT_EQ(ProductTexts::BareName(), "Vek中学") << "an empty value keeps the default";
  EXPECT_EQ(config.Get().requestPid, pid);
  EXPECT_EQ(config.Get().requestKey, "00112233445566778899aabbccddeeff");
  RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey");

  WindowOpeners(factory_).OpenStartup();
  ui_.PumpUntilIdle();
  HWND startup = Keep(::FindWindow(nullptr, "北辰英语高中-启动"));
  ASSERT_NE(startup, nullptr);
  // A running instance is found by the titles made of the product name.
  EXPECT_TRUE(ControlDisplay::BringRunningWindowToFront());
  ::ShowWindow(startup, SW_HIDE);
  EXPECT_FALSE(ControlDisplay::BringRunningWindowToFront()) << "a hidden window is passed over";
}

TEST_F(FactoryTest, PracticeWindowIsFoundInItsOrder) {
  EXPECT_EQ(WindowLookup::FindPracticeWindow(), nullptr);
  HWND exam = Keep(PlainWindow("PracticeTest", "NorvaneVek中学-模考模式"));
  HWND special = Keep(PlainWindow("PracticeTest", "NorvaneVek中学-专项训练"));
  EXPECT_EQ(WindowLookup::FindPracticeWindow(), special);
  HWND sync = Keep(PlainWindow("PracticeTest", "NorvaneVek中学-同步练习"));
  EXPECT_EQ(WindowLookup::FindPracticeWindow(), sync);
  ::DestroyWindow(sync);
  ::DestroyWindow(special);
  EXPECT_EQ(WindowLookup::FindPracticeWindow(), exam);
  EXPECT_FALSE(WindowLookup::IsStudyPlanOpen());
  EXPECT_FALSE(WindowLookup::IsZxxlDetailOpen());
  Keep(PlainWindow("ZxxlDetailFrame", ""));
  EXPECT_TRUE(WindowLookup::IsZxxlDetailOpen());
  EXPECT_TRUE(WindowLookup::IsWindowClassPresent("ZxxlDetailFrame"));
  EXPECT_FALSE(WindowLookup::IsWindowClassPresent(nullptr));
}

TEST_F(FactoryTest, RequestsPostedToTheMainWindow) {
  // Without a main window the records are freed (the sanitizer watches).
  MainRequests::PostMainMessage1246(nullptr, "Me", true);
  MainRequests::PostOpenModuleItem(nullptr, "a", "b", "c", "d");
  MainRequests::PostStudyPlanRequest(nullptr);

  HWND main = Keep(PlainWindow("MainTest", "", 0));
  ::EnableWindow(main, FALSE);
  EXPECT_FALSE(MainRequests::ActivateStudyPlan(main, "x", "y"));
  ui_.PumpUntilIdle();
  EXPECT_TRUE(received_.empty()) << "no study plan window: nothing is posted";

  MainRequests::PostMainMessage1246(main, "Me", true);
  MainRequests::PostOpenModuleItem(main, "t1", "t2", "t3", "t4");
  MainRequests::ShowMainAndWrongbook(main);
  Keep(PlainWindow("StudyPlanFrame", ""));
  EXPECT_TRUE(WindowLookup::IsStudyPlanOpen());
  EXPECT_TRUE(MainRequests::ActivateStudyPlan(main, "", ""));
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindowEnabled(main));
  EXPECT_TRUE(::IsWindowVisible(main));
  ASSERT_EQ(received_.size(), 4u);

  EXPECT_EQ(received_[0].message, 1246u);
  std::unique_ptr<CString> tab(reinterpret_cast<CString*>(received_[0].wParam));
  EXPECT_EQ(*tab, "Me");
  EXPECT_EQ(received_[0].lParam, 1);

  EXPECT_EQ(received_[1].message, 1264u);
  std::unique_ptr<MainWndMsgParam> item(reinterpret_cast<MainWndMsgParam*>(received_[1].wParam));
  std::unique_ptr<MainWndMsgExtra> extra(reinterpret_cast<MainWndMsgExtra*>(received_[1].lParam));
  EXPECT_EQ(item->id, "t1");
  EXPECT_EQ(item->subId, "t3");
  EXPECT_EQ(item->name, "t2");
  EXPECT_TRUE(item->recreate);
  EXPECT_EQ(item->mode, 6);
  EXPECT_EQ(extra->text, "t4");
  EXPECT_EQ(extra->kind, 2);

  EXPECT_EQ(received_[2].message, 1286u);
  EXPECT_EQ(received_[2].wParam, 0u);

  EXPECT_EQ(received_[3].message, 1303u);
  std::unique_ptr<MainWndMsgParam> plan(reinterpret_cast<MainWndMsgParam*>(received_[3].wParam));
  EXPECT_FALSE(plan->recreate);
  EXPECT_TRUE(plan->closeOthers);
  EXPECT_EQ(plan->followUpMsg, 1304u);
}

TEST_F(FactoryTest, FramesAreCapturedWhileTheyLive) {
  context_.frameMakers.Register("CMainFrameWnd", CShellFrame::Maker({"NorvVekMainWndForPC",
                                                             "<Window><Control bkcolor=\"#FFFF0000\"/></Window>",
                                                             false}));
  HWND main = WindowOpeners(factory_).OpenMainFrame();
  ASSERT_NE(main, nullptr);
  ui_.PumpUntilIdle();
  RECT rc = apptest::RectOf(main);
  auto red = [&](const BitmapFile::CaptureBitmap& bmp) {
    int x = rc.left + 10, y = bmp.height - 1 - (rc.top + 10);  // rows are bottom-up
    const unsigned char* p = &bmp.bits[y * ((bmp.width * 3 + 3) / 4 * 4) + x * 3];
    return p[2] == 0xFF && p[1] == 0 && p[0] == 0;
  };
  EXPECT_TRUE(red(ControlDisplay::CaptureScreen()));
  ::DestroyWindow(main);
  ui_.PumpUntilIdle();
  // The frame and its paint manager are gone: the capture no longer draws it.
  EXPECT_FALSE(red(ControlDisplay::CaptureScreen()));
}

TEST_F(FactoryTest, WarningToastSizeAndPlace) {
  HWND owner = Keep(PlainWindow("OwnerTest", "", WS_VISIBLE));
  ::SetWindowPos(owner, nullptr, 100, 300, 1000, 600, SWP_NOZORDER);  // bottom at 900
  struct Case {
    int kind;
    std::string text;
    int width;
    int expectedWidth;
    int top;  // -1: centred over the owner
  } cases[] = {
      {0, "一二三四五六七八九十", 0, 337, -1},
      {3, "3道题已加入错题本", 0, 9 * 20 + 137, 820},
      {0, "操作失败", 300, 300, -1},
  };
  for (const Case& c : cases) {
    RECT seen{};
    bool topMost = false;
    CMessageWindow::Post(nullptr, [&] {
      HWND toast = ::FindWindow("NorvVekWarningWnd", "WarningFrame");
      ASSERT_NE(toast, nullptr);
      seen = apptest::RectOf(toast);
      topMost = (::GetWindowLongPtr(toast, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      ui_.Clock().Advance(3000);  // the toast closes after its display time
    });
    WindowOpeners(factory_).ShowWarning(owner, c.kind, c.text, 3000, c.width, 46);
    EXPECT_EQ(seen.right - seen.left, c.expectedWidth) << c.text;
    EXPECT_EQ(seen.bottom - seen.top, 46) << c.text;
    if (c.top >= 0) {
      EXPECT_EQ(seen.top, c.top);
      EXPECT_EQ(seen.left, 100 + 500 - c.expectedWidth / 2);
      EXPECT_TRUE(topMost);
    } else {
      EXPECT_EQ(seen.top, 300 + (600 - 46) / 2);
      EXPECT_FALSE(topMost);
    }
    EXPECT_EQ(::FindWindow(nullptr, "WarningFrame"), nullptr);
  }
  CSrvInterface::shuttingDown = true;
  WindowOpeners(factory_).ShowWarning(owner, 0, "x", 3000, 0, 100);  // returns at once: nothing is shown
  EXPECT_EQ(::FindWindow(nullptr, "WarningFrame"), nullptr);
}

TEST_F(FactoryTest, ConfirmBoxAnswersItsButton) {
  for (const char* button : {"OKButton", "CancelButton"}) {
    CMessageWindow::Post(nullptr, [&] {
      HWND box = ::FindWindow("ConfirmFrame", "NorvaneVek");
      ASSERT_NE(box, nullptr);
      RECT rc = apptest::RectOf(box);
      EXPECT_EQ(rc.right - rc.left, 960);
      apptest::PostClick(apptest::FrameOf(box)->PaintManager(), button);
    });
    int answer = WindowOpeners(factory_).ShowConfirm(nullptr, "{g 1}下载失败, 请重试{/g}", "重试", "取消", 0, 1, 0);
    EXPECT_EQ(answer, std::string(button) == "OKButton" ? 1 : 0);
  }
}

}  // namespace
