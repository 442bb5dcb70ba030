// The time-limit notice as the program's window factory opens it: its window, its caption for
// dragging, "confirm" closing it with 1 and other clicks leaving it open.
#include "client/app/app_context.h"
#include "client/practice/Write/limit_reached_frame.h"

#include <gtest/gtest.h>

#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "platform/dui/harness.h"

namespace {

class LimitReachedTest : public ::testing::Test {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};
  DuiLib::CUiHarness ui_;
  void SetUp() override {
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    context_.openers = WindowOpeners(&frameFactory_);
  }
  void TearDown() override {
    while (HWND w = ::FindWindow(CLimitReachedFrame::kClassName, nullptr)) ::DestroyWindow(w);
    ui_.PumpUntilIdle();
  }
};

TEST_F(LimitReachedTest, OpensOverItsOwnerAndOnlyConfirmClosesIt) {
  WNDCLASS wc{};
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "LimitOwnerTest";
  ::RegisterClass(&wc);
  HWND owner = ::CreateWindowEx(0, "LimitOwnerTest", "", WS_VISIBLE, 100, 100, 960, 630, nullptr, nullptr, nullptr,
                                nullptr);
  DuiLib::CWindowWnd* notice = context_.openers.ShowLimitReached(owner);
  ASSERT_NE(notice, nullptr);
  HWND w = notice->GetHWND();
  char title[64] = {};
  ::GetWindowText(w, title, sizeof title);
  EXPECT_EQ(std::string(title), ProductTexts::ShortName().str());
  EXPECT_TRUE(::IsWindowVisible(w));
  const LONG_PTR style = ::GetWindowLongPtr(w, GWL_STYLE);
  EXPECT_EQ(style & WS_POPUP, WS_POPUP);
  EXPECT_EQ(style & WS_CAPTION, 0) << "the caption bits (the dialog frame among them) go at creation";

  auto* frame = apptest::FrameOf(w);
  ASSERT_NE(frame, nullptr);
  DuiLib::CPaintManagerUI& pm = frame->PaintManager();
  ASSERT_NE(pm.FindControl("confirm"), nullptr);
  // The caption drags, its text included; the button does not.
  pm.LayoutNow();
  RECT rc{};
  ::GetWindowRect(w, &rc);
  auto hit = [w, rc](int x, int y) { return ::SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(rc.left + x, rc.top + y)); };
  EXPECT_EQ(hit(200, 20), HTCAPTION);
  EXPECT_EQ(hit(30, 20), HTCAPTION);
  const RECT button = pm.FindControl("confirm")->GetPos();
  EXPECT_EQ(hit((button.left + button.right) / 2, (button.top + button.bottom) / 2), HTCLIENT);

  // A click elsewhere leaves it open; "confirm" ends a modal run with 1.
  CMessageWindow::Post(nullptr, [&pm] {
    pm.SendNotify(pm.FindControl("message"), "click");
    EXPECT_NE(::FindWindow(CLimitReachedFrame::kClassName, nullptr), nullptr);
    pm.SendNotify(pm.FindControl("confirm"), "click");
  });
  EXPECT_EQ(notice->ShowModal(), 1u);
  EXPECT_FALSE(::IsWindow(w));
  ::DestroyWindow(owner);
}

}  // namespace
