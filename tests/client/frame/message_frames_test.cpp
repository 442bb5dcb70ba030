// The loading window, the warning toast, the info box and the confirm box on the shipped
// layouts, the window kit's harness and its manual clock.
#include <gtest/gtest.h>

#include <string>

#include "client/frame/confirm_frame.h"
#include "client/frame/info_frame.h"
#include "client/frame/loading_frame_wnd.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/frame/warning_frame_wnd.h"
#include "client/core/message_window.h"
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
  HWND Create(FrameSkeleton* frame, int width = 0, int height = 0, DWORD style = WS_VISIBLE | WS_OVERLAPPEDWINDOW) {
    hwnd_ = frame->Create(nullptr, "", style, 0, 0, 0, width, height);
    EXPECT_NE(hwnd_, nullptr);
    ui_.PumpUntilIdle();
    return hwnd_;
  }
  static SIZE SizeOf(HWND hwnd) {
    RECT rc = frametest::RectOf(hwnd);
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
  }
  static int Page(FrameSkeleton* frame, const char* tab) {
    auto* layout = static_cast<CTabLayoutUI*>(frame->PaintManager().FindControl(tab));
    return layout != nullptr ? layout->GetCurSel() : -1;
  }
  static std::string TextOf(FrameSkeleton* frame, const char* name) {
    CControlUI* control = frame->PaintManager().FindControl(name);
    return control != nullptr ? std::string(control->GetText()) : "<missing>";
  }
  // Runs the frame modally while the clock moves on by ms in steps (a task of its own loop).
  UINT RunFor(FrameSkeleton* frame, std::uint64_t ms) {
    CMessageWindow::Instance();
    CMessageWindow::Post(nullptr, [this, ms] {
      for (std::uint64_t t = 0; t < ms; t += 10) ui_.Clock().Advance(10);
    });
    return frame->ShowModal();
  }

  CUiHarness ui_;
  HWND hwnd_ = nullptr;
};

// ---- loading window ----------------------------------------------------------------------------

TEST_F(MessageFramesTest, LoadingWindowClosesWithMinusOneAfterItsAutoCloseTime) {
  struct Case {
    int autoClose;
    std::uint64_t closesAt;
  } cases[] = {{0, 60000}, {2000, 2000}};
  for (const Case& c : cases) {
    auto* frame = new CLoadingFrameWnd;
    frame->SetAutoCloseTime(c.autoClose);
    HWND hwnd = Create(frame);
    EXPECT_EQ(::FindWindow("NorvVekLoadingFrameWnd", nullptr), hwnd);
    EXPECT_EQ(Page(frame, "tabLayout"), 0) << "the animation page";
    ui_.Advance(c.closesAt - 10);
    EXPECT_TRUE(::IsWindow(hwnd)) << c.autoClose;
    EXPECT_EQ(static_cast<int>(RunFor(frame, 10)), -1) << c.autoClose;
    EXPECT_FALSE(::IsWindow(hwnd));
  }
}

TEST_F(MessageFramesTest, LoadingAnimationStepsThroughItsFifteenPictures) {
  auto* frame = new CLoadingFrameWnd;
  Create(frame);
  CControlUI* picture = frame->PaintManager().FindControl("LoadingPic");
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(frame->AnimationFrame(), 1);
  ui_.Advance(40);
  EXPECT_EQ(frame->AnimationFrame(), 2);
  EXPECT_EQ(std::string(picture->GetBkImage()), "Assist\\Icon_Loading_2.png");
  ui_.Advance(13 * 40);
  EXPECT_EQ(frame->AnimationFrame(), 15);
  ui_.Advance(40);
  EXPECT_EQ(frame->AnimationFrame(), 1) << "back to the first after the fifteenth";
  EXPECT_EQ(std::string(picture->GetBkImage()), "Assist\\Icon_Loading_1.png");
}

TEST_F(MessageFramesTest, LoadingShowDelayKeepsItHiddenUntilItsTimeNeverWhenNegative) {
  struct Case {
    int delay;
    bool visibleAt0;
    bool visibleAt500;
  } cases[] = {{0, true, true}, {500, false, true}, {-1, false, false}};
  for (const Case& c : cases) {
    auto* frame = new CLoadingFrameWnd;
    frame->SetShowDelay(c.delay);
    HWND hwnd = Create(frame);
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, c.visibleAt0) << c.delay;
    ui_.Advance(490);
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, c.visibleAt0) << c.delay;
    ui_.Advance(10);
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, c.visibleAt500) << c.delay;
    ui_.Advance(59000);
    EXPECT_EQ(::IsWindowVisible(hwnd) != FALSE, c.visibleAt500) << c.delay;
    ::DestroyWindow(hwnd);
    ui_.PumpUntilIdle();
  }
}

TEST_F(MessageFramesTest, LoadingQuitPeriodEndsTheMessageLoop) {
  auto* frame = new CLoadingFrameWnd;
  frame->SetAutoCloseTime(10000000);
  frame->SetQuit(20000);
  Create(frame, 300, 200);
  ui_.Advance(19990);
  EXPECT_FALSE(ui_.QuitSeen());
  ui_.Advance(10);
  EXPECT_TRUE(ui_.QuitSeen());
  EXPECT_EQ(ui_.QuitCode(), 0);
  EXPECT_TRUE(::IsWindow(hwnd_)) << "the loop ends; the window stays";
}

TEST_F(MessageFramesTest, LoadingTextPageAtTheTextSizeWithoutTimers) {
  auto* frame = new CLoadingFrameWnd;
  frame->SetAutoCloseTime(2000);
  frame->SetText(283, 155, "配音视频合成中, 请稍候...");
  HWND hwnd = Create(frame);
  EXPECT_EQ(SizeOf(hwnd).cx, 283);
  EXPECT_EQ(SizeOf(hwnd).cy, 155);
  EXPECT_EQ(Page(frame, "tabLayout"), 1);
  EXPECT_EQ(TextOf(frame, "msg"), "配音视频合成中, 请稍候...");
  ui_.Advance(70000);
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(frame->AnimationFrame(), 1);
}

// ---- warning toast -------------------------------------------------------------------------------

TEST_F(MessageFramesTest, WarningToastShowsTheIconAndLookOfItsKindAndClosesWithOne) {
  struct Case {
    int kind;
    const char* visibleIcon;  // null: none
    bool paddingOff;
    int font;
  } cases[] = {{0, "Icon1", false, 0}, {1, "Icon2", false, 0}, {2, "Icon3", true, 0},
               {3, "Icon4", true, 1},  {7, nullptr, false, 0}};
  for (const Case& c : cases) {
    auto* frame = new CWarningFrameWnd("提交成功", c.kind, 3000);
    HWND hwnd = Create(frame, 297, 100);
    EXPECT_EQ(::FindWindow("NorvVekWarningWnd", nullptr), hwnd);
    EXPECT_EQ(SizeOf(hwnd).cx, 297) << "the opener's size stays";
    CPaintManagerUI& pm = frame->PaintManager();
    for (const char* icon : {"Icon1", "Icon2", "Icon3", "Icon4"}) {
      bool shown = c.visibleIcon != nullptr && std::string(icon) == c.visibleIcon;
      EXPECT_EQ(pm.FindControl(icon)->IsVisible(), shown) << c.kind << icon;
    }
    auto* message = static_cast<CLabelUI*>(pm.FindControl("WarnMsg"));
    EXPECT_EQ(std::string(message->GetText()), "提交成功");
    EXPECT_EQ(message->GetPadding().left == 0, c.paddingOff) << c.kind;
    EXPECT_EQ(message->GetFont(), c.font) << c.kind;
    ui_.Advance(2990);
    EXPECT_TRUE(::IsWindow(hwnd));
    EXPECT_EQ(RunFor(frame, 10), 1u) << c.kind;
    EXPECT_FALSE(::IsWindow(hwnd));
  }
}

// ---- info box ------------------------------------------------------------------------------------

TEST_F(MessageFramesTest, InfoBoxShowsItsPageAndClosesWithOneOnConfirm) {
  auto* frame = new CInfoFrame(1);
  frame->SetTexts("{g 1}网络异常{/g}", "我知道了");
  Create(frame, 0, 0, 0x96C80000);
  EXPECT_EQ(::FindWindow("InfoFrame", nullptr), hwnd_);
  EXPECT_EQ(Page(frame, "tbInfo"), 1);
  CPaintManagerUI& pm = frame->PaintManager();
  CControlUI* page = pm.FindControl("layout_1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(std::string(pm.FindSubControlByName(page, "message")->GetText()), "{g 1}网络异常{/g}");
  CControlUI* confirm = pm.FindSubControlByName(page, "confirm");
  ASSERT_NE(confirm, nullptr);
  EXPECT_EQ(std::string(confirm->GetText()), "我知道了");
  frametest::PostClickAt(pm, frametest::CenterOfControl(pm, confirm));
  EXPECT_EQ(frame->ShowModal(), 1u);
}

TEST_F(MessageFramesTest, InfoBoxWithoutThePageKeepsTheLayoutsDefaults) {
  auto* frame = new CInfoFrame(9);
  frame->SetTexts("不会显示", "不会显示");
  Create(frame, 0, 0, 0x96C80000);
  EXPECT_EQ(Page(frame, "tbInfo"), 0);
  CPaintManagerUI& pm = frame->PaintManager();
  EXPECT_EQ(std::string(pm.FindSubControlByName(pm.FindControl("layout_0"), "message")->GetText()), "提示");
  // A text control inside its caption drags the box; the button stays clickable.
  EXPECT_EQ(::SendMessage(hwnd_, WM_NCHITTEST, 0, MAKELPARAM(100, 30)), HTCAPTION);
  // It routes only creation, size, hit test and activation: a system close takes the default way.
  ::SendMessage(hwnd_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(ui_.QuitSeen()) << "no quit: the default procedure closes the box";
  EXPECT_FALSE(::IsWindow(hwnd_));
}

// ---- confirm box ---------------------------------------------------------------------------------

TEST_F(MessageFramesTest, ConfirmBoxTextsByMode) {
  struct Case {
    const char* name;
    int mode;
    const char* message;
    const char* ok;
    const char* cancel;
    const char* wantMessage;
    const char* okButton;
    const char* wantOk;
    const char* cancelButton;
    const char* wantCancel;
    int width, height;
  } cases[] = {
      {"compact texts as given", 1, " 录音上传中 ", " 再等一会 ", "", "录音上传中", "OKButton2", " 再等一会 ",
       "CancelButton2", "", 248, 220},
      {"trimmed, empty cancel keeps the layout's", 0, "  下载失败  ", "  重试 ", "", "下载失败", "OKButton", "重试",
       "CancelButton", "取消", 960, 630},
      {"spaces only keep the layout's message", 0, "   ", "", "  ", "{g 1}确定要这样做吗?{/g}", "OKButton", "确定",
       "CancelButton", "取消", 960, 630},
  };
  for (const Case& c : cases) {
    auto* frame = new CConfirmFrame;
    frame->SetMessage(c.message);
    frame->SetOkText(c.ok);
    frame->SetCancelText(c.cancel);
    frame->SetMode(c.mode);
    HWND hwnd = Create(frame, 960, 630);
    EXPECT_EQ(Page(frame, "TabButton"), c.mode != 0 ? 1 : 0) << c.name;
    EXPECT_EQ(TextOf(frame, "Message"), c.wantMessage) << c.name;
    EXPECT_EQ(frame->PaintManager().FindControl("Message")->GetFixedWidth(), 248) << c.name;
    EXPECT_EQ(TextOf(frame, c.okButton), c.wantOk) << c.name;
    EXPECT_EQ(TextOf(frame, c.cancelButton), c.wantCancel) << c.name;
    EXPECT_EQ(SizeOf(hwnd).cx, c.width) << c.name;
    EXPECT_EQ(SizeOf(hwnd).cy, c.height) << c.name;
    ::DestroyWindow(hwnd);
    ui_.PumpUntilIdle();
  }
}

TEST_F(MessageFramesTest, ConfirmBoxLooksOfItsButtons) {
  struct Case {
    int okLook, cancelLook;
    const char* okImage;  // the start of "normalimage"
    DWORD okColour;
    const char* cancelImage;
  } cases[] = {
      {0, 1, "file='Common\\Icon_Green_Button_Normal.png'", 0xFFFFFFFF, "file='Common\\Icon_White_Button_Normal.png'"},
      {1, 0, "file='Common\\Icon_White_Button_Normal.png'", 0xFF00CF69, "file='Common\\Icon_Green_Button_Normal.png'"},
  };
  for (const Case& c : cases) {
    auto* frame = new CConfirmFrame;
    frame->SetOkLook(c.okLook);
    frame->SetCancelLook(c.cancelLook);
    HWND hwnd = Create(frame, 960, 630);
    auto* ok = static_cast<CButtonUI*>(frame->PaintManager().FindControl("OKButton"));
    auto* cancel = static_cast<CButtonUI*>(frame->PaintManager().FindControl("CancelButton"));
    EXPECT_EQ(std::string(ok->GetNormalImage()).rfind(c.okImage, 0), 0u) << ok->GetNormalImage();
    EXPECT_EQ(ok->GetTextColor(), c.okColour);
    EXPECT_EQ(std::string(cancel->GetNormalImage()).rfind(c.cancelImage, 0), 0u) << cancel->GetNormalImage();
    ::DestroyWindow(hwnd);
    ui_.PumpUntilIdle();
  }
}

TEST_F(MessageFramesTest, ConfirmBoxAnswersOneForOkAndZeroForCancel) {
  struct Case {
    int mode;
    const char* button;
    UINT result;
  } cases[] = {{0, "OKButton", 1}, {0, "CancelButton", 0}, {1, "OKButton2", 1}, {1, "CancelButton2", 0}};
  for (const Case& c : cases) {
    auto* frame = new CConfirmFrame;
    frame->SetOkText("再等一会");
    frame->SetCancelText("马上退出");
    frame->SetMode(c.mode);
    Create(frame, 960, 630);
    frametest::PostClick(frame->PaintManager(), c.button);
    EXPECT_EQ(frame->ShowModal(), c.result) << c.button;
  }
}

}  // namespace
