// The loading window of the factory: the code a worker closes it with, a close that comes before
// the window, a second window over the first, the silent and text forms, the time-out, the
// refusal while shutting down and the active owner.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "client/core/window_openers_front.h"
#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/server/srv_interface.h"
#include "platform/dui/harness.h"

using namespace DuiLib;

namespace {

// Waits (bounded, real time) until the remembered loading window is another than before.
HWND WaitForLoadingOtherThan(HWND before) {
  for (int i = 0; i < 2000; ++i) {
    HWND now = CFrameFactory::LoadingWindow();
    if (now != nullptr && now != before && ::IsWindow(now)) return now;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return nullptr;
}

class LoadingTest : public ::testing::Test {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};  // restored after the test
  void SetUp() override {
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    frameFactory_.UseMainWindow(&context_.mainWindow);
    context_.openers = WindowOpeners(&frameFactory_, &context_.mainWindow);
  }
  void TearDown() override {
    while (HWND w = ::FindWindow(nullptr, "LoadingFrameWnd")) ::DestroyWindow(w);
    Pump();
    CSrvInterface::shuttingDown = false;
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }
};

// The tests on the system clock: the worker's waits and the close task run in real time.
TEST_F(LoadingTest, CloseBeforeTheWindowExistsStillClosesIt) {
  for (int code : {0, 7}) {
    std::thread worker([this, code] { context_.openers.CloseLoading(code); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the worker is already waiting
    EXPECT_EQ(context_.openers.ShowLoading(nullptr, 0, 0), code);
    worker.join();
    EXPECT_EQ(CFrameFactory::LoadingWindow(), nullptr) << "the close task forgets the window";
  }
}

TEST_F(LoadingTest, SecondWindowMinimisesTheFirstAndIsTheOneClosed) {
  std::atomic<HWND> first{nullptr};
  bool firstMinimised = false;
  std::atomic<int> second{0};
  std::thread worker([&] {
    while (first.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    HWND newer = WaitForLoadingOtherThan(first.load());
    firstMinimised = (::GetWindowLongPtr(first.load(), GWL_STYLE) & WS_MINIMIZE) != 0;
    EXPECT_NE(newer, nullptr);
    context_.openers.CloseLoading(5);
    // The first one is no longer remembered: only its own window can still be closed.
    for (int i = 0; i < 6000 && second.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::PostMessage(first.load(), WM_CLOSE, 9, 0);
  });
  // Runs in the first window's modal loop.
  CMessageWindow::Post(nullptr, [&] {
    first = CFrameFactory::LoadingWindow();
    second = context_.openers.ShowLoading(nullptr, 0, 0);
  });
  EXPECT_EQ(context_.openers.ShowLoading(nullptr, 0, 0), 9);
  worker.join();
  EXPECT_EQ(second.load(), 5);
  EXPECT_TRUE(firstMinimised);
}

TEST_F(LoadingTest, ACloseWithoutAnyWindowGivesUpWithAWarning) {
  jobs_test::LogCapture log;
  context_.openers.CloseLoading(0);
  EXPECT_EQ(log.Count("Fail to find loading wnd"), 1u);
}

// The tests on the manual clock.
class LoadingHarnessTest : public LoadingTest {
 protected:
  CUiHarness ui_;
};

TEST_F(LoadingHarnessTest, TimeOutZeroClosesWithMinusOneAfterSixtySeconds) {
  std::atomic<bool> aliveBefore{false};
  std::thread clock([&] {
    HWND loading = WaitForLoadingOtherThan(nullptr);
    ui_.Clock().Advance(59999);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    aliveBefore = loading != nullptr && ::IsWindow(loading);
    ui_.Clock().Advance(1);
  });
  std::uint64_t start = ui_.Clock().NowMs();
  EXPECT_EQ(context_.openers.ShowLoading(nullptr, 0, 0), -1);
  clock.join();
  EXPECT_TRUE(aliveBefore.load());
  EXPECT_EQ(ui_.Clock().NowMs() - start, 60000u);
}

TEST_F(LoadingHarnessTest, SilentRunsHiddenAndDisablesItsOwner) {
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "LoadingOwnerTest";
  ::RegisterClass(&wc);
  HWND owner = ::CreateWindowEx(0, "LoadingOwnerTest", "", WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    int silent;
    bool visible;
  } cases[] = {{1, false}, {-1, false}, {0, true}};
  for (const Case& c : cases) {
    bool visible = !c.visible, ownerEnabled = true;
    CMessageWindow::Post(nullptr, [&] {
      visible = ::IsWindowVisible(CFrameFactory::LoadingWindow());
      ownerEnabled = ::IsWindowEnabled(owner);
      context_.openers.PostCloseLoading(3);
    });
    EXPECT_EQ(context_.openers.ShowLoading(owner, c.silent, 0), 3);
    EXPECT_EQ(visible, c.visible) << c.silent;
    EXPECT_FALSE(ownerEnabled);
    EXPECT_TRUE(::IsWindowEnabled(owner));
    EXPECT_EQ(CFrameFactory::LoadingWindow(), nullptr);
  }
  ::DestroyWindow(owner);
}

TEST_F(LoadingHarnessTest, WithTextShowsTheTextAndHasNoTimeOut) {
  RECT seen{};
  std::string text;
  CMessageWindow::Post(nullptr, [&] {
    HWND loading = CFrameFactory::LoadingWindow();
    seen = apptest::RectOf(loading);
    text = apptest::FrameOf(loading)->PaintManager().FindControl("msg")->GetText();
    ui_.Clock().Advance(120000);
    CMessageWindow::Post(nullptr, [this] { context_.openers.PostCloseLoading(0); });
  });
  EXPECT_EQ(context_.openers.ShowLoadingWithText(nullptr, 283, 155, "配音视频合成中, 请稍候..."), 0);
  EXPECT_EQ(seen.right - seen.left, 283);
  EXPECT_EQ(seen.bottom - seen.top, 155);
  EXPECT_EQ(text, "配音视频合成中, 请稍候...");
}

TEST_F(LoadingHarnessTest, RefusedWhileShuttingDown) {
  CSrvInterface::shuttingDown = true;
  EXPECT_EQ(context_.openers.ShowLoading(nullptr, 0, 0), -1);
  EXPECT_EQ(::FindWindow(nullptr, "LoadingFrameWnd"), nullptr);
  EXPECT_EQ(CFrameFactory::LoadingWindow(), nullptr);
}

TEST_F(LoadingHarnessTest, ActiveOwnerIsTheLoadingThenTheVisibleMainThenThePracticeWindow) {
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "ActiveOwnerTest";
  ::RegisterClass(&wc);
  EXPECT_EQ(context_.openers.GetActiveOwnerWindow(), nullptr);
  HWND practice = ::CreateWindowEx(0, "ActiveOwnerTest", "NorvaneVek中学-练习模式", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                   nullptr, nullptr, nullptr);
  EXPECT_EQ(context_.openers.GetActiveOwnerWindow(), practice);
  HWND main = ::CreateWindowEx(0, "ActiveOwnerTest", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  context_.mainWindow.Set(main);
  EXPECT_EQ(context_.openers.GetActiveOwnerWindow(), practice) << "a hidden main window is passed over";
  ::ShowWindow(main, SW_SHOW);
  EXPECT_EQ(context_.openers.GetActiveOwnerWindow(), main);
  HWND seen = nullptr;
  CMessageWindow::Post(nullptr, [&] {
    seen = context_.openers.GetActiveOwnerWindow();
    context_.openers.PostCloseLoading(0);
  });
  context_.openers.ShowLoading(main, 0, 0);
  EXPECT_NE(seen, nullptr);
  EXPECT_NE(seen, main);
  ::DestroyWindow(main);
  ::DestroyWindow(practice);
}

}  // namespace
