#include "client/frame/trans_layout_frame.h"

#include <gtest/gtest.h>

#include "client/core/window_messages.h"
#include "platform/dui/harness.h"
#include "platform/win/window.h"

using namespace DuiLib;

namespace {

class TransLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin"); }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
  }
  CTransLayoutFrameWnd* Open() {
    auto* frame = new CTransLayoutFrameWnd;
    hwnd_ = frame->Create(nullptr, "TransLayoutFrameWnd", WS_POPUP | WS_VISIBLE, 0, 0, 0, 960, 560);
    EXPECT_NE(hwnd_, nullptr);
    ui_.PumpUntilIdle();
    return frame;
  }
  static LPARAM Point(int x, int y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

  CUiHarness ui_;
  HWND hwnd_ = nullptr;
};

TEST_F(TransLayoutTest, LayoutAndCaption) {
  CTransLayoutFrameWnd* frame = Open();
  EXPECT_EQ(::FindWindow("NorvVekTransLayoutFrameWnd", nullptr), hwnd_);
  EXPECT_EQ(::FindWindow(nullptr, "TransLayoutFrameWnd"), hwnd_);
  ASSERT_NE(frame->PaintManager().FindControl("ScoreTipCloseBtn"), nullptr);
  EXPECT_EQ(::GetWindowLongPtr(hwnd_, GWL_STYLE) & WS_CAPTION, 0);
  POINT close;
  ASSERT_TRUE(CUiHarness::CenterOf(frame->PaintManager(), "ScoreTipCloseBtn", &close));
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCHITTEST, 0, Point(100, 20)), HTCAPTION);
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCHITTEST, 0, Point(close.x, close.y)), HTCLIENT);
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCHITTEST, 0, Point(100, 300)), HTCLIENT);
  // A double click on the caption does nothing.
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCLBUTTONDBLCLK, HTCAPTION, Point(100, 20)), 0);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(hwnd_));
}

TEST_F(TransLayoutTest, EndsThroughItsButtonMessageOrClose) {
  struct Case {
    const char* how;
  } cases[] = {{"button"}, {"1138"}, {"WM_CLOSE"}};
  for (const Case& c : cases) {
    CTransLayoutFrameWnd* frame = Open();
    std::string how = c.how;
    if (how == "button") {
      ASSERT_TRUE(ui_.Click(frame->PaintManager(), "ScoreTipCloseBtn"));
    } else {
      ::PostMessage(hwnd_, how == "1138" ? WM_CLOSE_TRANS_LAYOUT : WM_CLOSE, 0, 0);
    }
    ui_.PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(hwnd_)) << how;  // the frame deleted itself (ASan watches)
  }
}

}  // namespace
