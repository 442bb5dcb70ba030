// The loading window, the warning toast and the confirmation box on the shipped layouts, the
// window kit's harness and its manual clock.
#include "client/account/message_frames.h"

#include <gtest/gtest.h>

#include "client/core/message_window.h"
#include "client/ui/testutil/frame_test_support.h"
#include "platform/dui/harness.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

class MessageFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin"); }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
  HWND Create(CLayoutFrame* frame, int width = 0, int height = 0) {
    hwnd_ = frame->Create(nullptr, "", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, width, height);
    EXPECT_NE(hwnd_, nullptr);
    ui_.PumpUntilIdle();
    return hwnd_;
  }
  static SIZE SizeOf(HWND hwnd) {
    RECT rc{};
    ::GetWindowRect(hwnd, &rc);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }
  CUiHarness ui_;
  HWND hwnd_ = nullptr;
};

TEST_F(MessageFramesTest, LoadingWindowClosesItselfAfterItsTimeOut) {
  struct Case {
    int timeout;
    std::uint64_t closesAt;
  } cases[] = {{0, 60000}, {2000, 2000}, {320000, 320000}};
  for (const Case& c : cases) {
    auto* frame = new CLoadingFrameWnd;
    if (c.timeout != 0) frame->SetTimeout(c.timeout);
    HWND hwnd = Create(frame);
    EXPECT_EQ(::FindWindow("NorvVekLoadingFrameWnd", nullptr), hwnd);
    // The layout's size applies to a window made at 0 x 0; the animation page is shown.
    EXPECT_EQ(SizeOf(hwnd).cx, 160);
    auto* tab = static_cast<CTabLayoutUI*>(frame->PaintManager().FindControl("tabLayout"));
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->GetCurSel(), 0);
    ui_.Advance(c.closesAt - 10);
    EXPECT_TRUE(::IsWindow(hwnd)) << c.timeout;
    ui_.Advance(10);
    EXPECT_FALSE(::IsWindow(hwnd)) << c.timeout;
  }
}

TEST_F(MessageFramesTest, LoadingWindowWithTextShowsItSizedAndStays) {
  auto* frame = new CLoadingFrameWnd;
  frame->SetSize(283, 155);
  frame->SetText("配音视频合成中, 请稍候...");
  HWND hwnd = Create(frame);
  EXPECT_EQ(SizeOf(hwnd).cx, 283);
  EXPECT_EQ(SizeOf(hwnd).cy, 155);
  auto* tab = static_cast<CTabLayoutUI*>(frame->PaintManager().FindControl("tabLayout"));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(tab->GetCurSel(), 1);
  EXPECT_EQ(frame->PaintManager().FindControl("msg")->GetText(), "配音视频合成中, 请稍候...");
  ui_.Advance(70000);
  EXPECT_TRUE(::IsWindow(hwnd));
}

TEST_F(MessageFramesTest, LoadingWindowRunModallyAnswersItsCloseCode) {
  auto* frame = new CLoadingFrameWnd;
  frame->SetTimeout(1000);
  Create(frame);
  // A code closes it; the time-out would have given -1.
  ::PostMessage(hwnd_, WM_CLOSE, 42, 0);
  EXPECT_EQ(frame->ShowModal(), 42u);

  auto* late = new CLoadingFrameWnd;
  late->SetTimeout(1000);
  Create(late);
  CMessageWindow::Instance();
  CMessageWindow::Post(nullptr, [this] { ui_.Clock().Advance(1000); });
  EXPECT_EQ(static_cast<int>(late->ShowModal()), -1);
}

TEST_F(MessageFramesTest, WarningToastShowsItsKindAndClosesAfterTheDisplayTime) {
  for (int kind = 0; kind < 4; ++kind) {
    auto* frame = new CWarningFrameWnd("提交成功", kind, 3000);
    HWND hwnd = Create(frame, 337, 100);
    EXPECT_EQ(::FindWindow("NorvVekWarningWnd", nullptr), hwnd);
    EXPECT_EQ(SizeOf(hwnd).cx, 337) << "the opener's size stays";
    for (int icon = 0; icon < 4; ++icon) {
      std::string name = "Icon" + std::to_string(icon + 1);
      EXPECT_EQ(frame->PaintManager().FindControl(name.c_str())->IsVisible(), icon == kind) << kind << name;
    }
    EXPECT_EQ(frame->PaintManager().FindControl("WarnMsg")->GetText(), "提交成功");
    ui_.Advance(2990);
    EXPECT_TRUE(::IsWindow(hwnd));
    ui_.Advance(10);
    EXPECT_FALSE(::IsWindow(hwnd));
  }
}

TEST_F(MessageFramesTest, ConfirmBoxClosesWithOneForTheFirstButton) {
  struct Case {
    int mode;
    const char* button;
    UINT result;
  } cases[] = {{0, "OKButton", 1}, {0, "CancelButton", 0}, {1, "OKButton2", 1}, {1, "CancelButton2", 0}};
  for (const Case& c : cases) {
    auto* frame = new CConfirmFrame;
    frame->SetContent("{g 1}录音上传中...{/g}", "再等一会", "马上退出", 1, 0, c.mode);
    Create(frame, 960, 630);
    CPaintManagerUI& pm = frame->PaintManager();
    EXPECT_EQ(pm.FindControl("Message")->GetText(), "{g 1}录音上传中...{/g}");
    const char* ok = c.mode == 1 ? "OKButton2" : "OKButton";
    const char* cancel = c.mode == 1 ? "CancelButton2" : "CancelButton";
    EXPECT_EQ(pm.FindControl(ok)->GetText(), "再等一会");
    EXPECT_EQ(pm.FindControl(cancel)->GetText(), "马上退出");
    frametest::PostClick(pm, c.button);
    EXPECT_EQ(frame->ShowModal(), c.result) << c.button;
  }
}

}  // namespace
