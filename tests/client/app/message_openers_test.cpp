// The openers of the message frames on the kit's harness and its manual clock: the toast's
// width and place and its disabled parent, the loading window's show delay, the info box
// (modal and left open, padded) and the compact confirm box.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "client/core/window_openers_front.h"
#include "client/app/app_context.h"
#include "client/frame/info_frame.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/message_window.h"
#include "client/server/srv_interface.h"
#include "platform/dui/harness.h"

using namespace DuiLib;

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

class OpenersTest : public ::testing::Test {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};  // restored after the test
  void SetUp() override {
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    context_.openers = WindowOpeners(&frameFactory_);
    WNDCLASS wc;
    wc.lpfnWndProc = &::DefWindowProc;
    wc.lpszClassName = "OpenersParent";
    ::RegisterClass(&wc);
    parent_ = ::CreateWindowEx(0, "OpenersParent", "", WS_VISIBLE, 100, 200, 1000, 600, nullptr, nullptr, nullptr,
                               nullptr);
  }
  void TearDown() override {
    ::DestroyWindow(parent_);
    ui_.PumpUntilIdle();
    CSrvInterface::shuttingDown = false;
  }
  // Runs in the modal loop of the frame about to open.
  static void InItsLoop(std::function<void()> task) { CMessageWindow::Post(nullptr, std::move(task)); }

  CUiHarness ui_;
  HWND parent_ = nullptr;
};

TEST_F(OpenersTest, ToastWidthFromItsTextInUtf16Units) {
  for (const char* text : {"abcdefgh", "一二三四五六七八"}) {
    int width = 0;
    InItsLoop([&] {
      RECT rc = apptest::RectOf(::FindWindow("NorvVekWarningWnd", nullptr));
      width = rc.right - rc.left;
      ui_.Clock().Advance(3000);
    });
    context_.openers.ShowWarning(parent_, 0, text, 3000, 0, 100);
    EXPECT_EQ(width, 297) << text;
  }
}

TEST_F(OpenersTest, BottomToastSitsAboveTheParentsBottomAndDisablesItForItsTime) {
  ::SetWindowPos(parent_, nullptr, 100, 300, 1000, 500, SWP_NOZORDER);  // x 100 .. 1100, bottom 800
  POINT at{};
  bool disabled = false, stillOpen = false;
  InItsLoop([&] {
    HWND toast = ::FindWindow("NorvVekWarningWnd", nullptr);
    RECT rc = apptest::RectOf(toast);
    at = POINT{rc.left, rc.top};
    disabled = !::IsWindowEnabled(parent_);
    ui_.Clock().Advance(2990);
    InItsLoop([&, toast] {
      stillOpen = ::IsWindow(toast) != FALSE;
      ui_.Clock().Advance(10);
    });
  });
  context_.openers.ShowWarning(parent_, 3, "一二三四五六七八", 3000, 0, 46);
  EXPECT_EQ(at.x, 452);
  EXPECT_EQ(at.y, 720);
  EXPECT_TRUE(disabled);
  EXPECT_TRUE(stillOpen) << "open for its whole time";
  EXPECT_TRUE(::IsWindowEnabled(parent_));
}

// Runs once from a timer of the thread's queue: after the timers that were due before it or with
// it and were set earlier.
std::function<void()> g_afterTimers;
void RunAfterTimers(HWND hwnd, UINT, UINT_PTR id, DWORD) {
  ::KillTimer(hwnd, id);
  if (auto run = std::move(g_afterTimers)) run();
}

TEST_F(OpenersTest, LoadingWindowShowsItselfAfterItsShowDelay) {
  bool before = true, after = false;
  InItsLoop([&] {
    HWND loading = CFrameFactory::LoadingWindow();
    ui_.Clock().Advance(490);
    before = ::IsWindowVisible(loading) != FALSE;
    g_afterTimers = [&, loading] {
      after = ::IsWindowVisible(loading) != FALSE;
      context_.openers.PostCloseLoading(0);
    };
    ::SetTimer(parent_, 1, 10, &RunAfterTimers);  // due with the end of the delay, after its timer
    ui_.Clock().Advance(10);
  });
  EXPECT_EQ(context_.openers.ShowLoading(parent_, 500, 0), 0);
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

TEST_F(OpenersTest, InfoBoxModalOrLeftOpen) {
  // Modal: page 1, closed by its button.
  std::string message;
  InItsLoop([&] {
    HWND box = ::FindWindow("InfoFrame", "提示");
    ASSERT_NE(box, nullptr);
    CPaintManagerUI& pm = apptest::FrameOf(box)->PaintManager();
    CControlUI* page = pm.FindControl("layout_1");
    message = pm.FindSubControlByName(page, "message")->GetText();
    frametest::PostClickAt(pm, frametest::CenterOfControl(pm, pm.FindSubControlByName(page, "confirm")));
  });
  EXPECT_EQ(context_.openers.ShowInfo(parent_, "网络异常", "我知道了", -1, -1, 1, true, true), nullptr);
  EXPECT_EQ(message, "{g 1}网络异常{/g}");
  EXPECT_EQ(::FindWindow("InfoFrame", nullptr), nullptr);

  // Left open: the frame, its client area resized where asked, the padding set before the texts.
  RECT padding{30, 10, 30, 0};
  CWindowWnd* open = context_.openers.ShowInfoPadded(parent_, "已提交", padding, "确定", 400, -1, 0, false, false);
  ASSERT_NE(open, nullptr);
  HWND box = open->GetHWND();
  EXPECT_TRUE(::IsWindowVisible(box));
  RECT rc = apptest::RectOf(box);
  EXPECT_EQ(rc.right - rc.left, 400);
  EXPECT_EQ(rc.bottom - rc.top, 200) << "-1 keeps the layout's height";
  CPaintManagerUI& pm = apptest::FrameOf(box)->PaintManager();
  auto* text = static_cast<CLabelUI*>(pm.FindSubControlByName(pm.FindControl("layout_0"), "message"));
  EXPECT_EQ(std::string(text->GetText()), "已提交");
  EXPECT_EQ(text->GetTextPadding().left, 30);
  EXPECT_EQ(text->GetTextPadding().top, 10);
  ::PostMessage(box, WM_CLOSE, 0, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(box));
}

// The backdrop form lies over the window it asks over, at its place and size (here 1000 x 600 at
// 100, 200), not at the main window's 960 x 630.
TEST_F(OpenersTest, TheConfirmBackdropCoversItsParent) {
  RECT seen{};
  InItsLoop([&] {
    HWND box = ::FindWindow("ConfirmFrame", nullptr);
    seen = apptest::RectOf(box);
    apptest::PostClick(apptest::FrameOf(box)->PaintManager(), "CancelButton");
  });
  EXPECT_EQ(context_.openers.ShowConfirm(parent_, "确定退出?", "", "", 0, 0, 0), 0);
  const RECT parent = apptest::RectOf(parent_);
  EXPECT_EQ(seen.left, parent.left);
  EXPECT_EQ(seen.top, parent.top);
  EXPECT_EQ(seen.right - seen.left, 1000);
  EXPECT_EQ(seen.bottom - seen.top, 600);
}

TEST_F(OpenersTest, CompactConfirmBox) {
  RECT seen{};
  InItsLoop([&] {
    HWND box = ::FindWindow("ConfirmFrame", nullptr);
    seen = apptest::RectOf(box);
    apptest::PostClick(apptest::FrameOf(box)->PaintManager(), "OKButton2");
  });
  // The layout number and the two values are the OK look, the cancel look and the mode.
  EXPECT_EQ(context_.openers.ShowConfirm(parent_, "确定退出?", "", "", 0, 1, 1), 1);
  EXPECT_EQ(seen.right - seen.left, 248);
  EXPECT_EQ(seen.bottom - seen.top, 220);
}

}  // namespace
