// The title bar's drop-down menu through the main window: the real menu from the dialogs' window
// factory makers, made on the first click of "Main_DropmenuBtn", kept and refreshed on the next,
// placed under the button in screen co-ordinates, and gone with the main window.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/dialogs/dialog_frame_makers.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/vek_global.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

constexpr const char* kMenuClass = "NorvVekDropDownMenu";

class MainFrameMenuTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    dialogOpeners_ = MainOpeners();
    RegisterCommonDialogMakers(makers_, services_, config_, facts_, engineChoice_, dialogOpeners_, nullptr);
  }
  static int MenuWindows() {
    int n = 0;
    for (HWND w = ::FindWindowEx(nullptr, nullptr, kMenuClass, nullptr); w != nullptr;
         w = ::FindWindowEx(nullptr, w, kMenuClass, nullptr)) {
      ++n;
    }
    return n;
  }
  void ClickMenuButton(CMainFrameWnd* frame) {
    frametest::PostClick(frame->PaintManager(), "Main_DropmenuBtn");
    ui_.PumpUntilIdle();
  }
  static bool EntryVisible(HWND menu, const char* name) {
    FrameSkeleton* frame = frametest::FrameOf(menu);
    CControlUI* entry = frame != nullptr ? frame->PaintManager().FindControl(name) : nullptr;
    return entry != nullptr && entry->IsVisible();
  }
  // The openers the menu's makers keep (the main window's).
  WindowOpeners dialogOpeners_;
  // A registry in which nothing is registered until a test registers the menu's maker in it.
  FrameMakers laterMakers_;
};

TEST_F(MainFrameMenuTest, TwoClicksShowOneMenuUnderTheButtonRefreshedTheSecondTime) {
  CMainFrameWnd* frame = OpenMain();
  ::SetWindowPos(main_, nullptr, 120, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ui_.PumpUntilIdle();
  CControlUI* button = Find(frame, "Main_DropmenuBtn");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(MenuWindows(), 0) << "made on first use only";

  ClickMenuButton(frame);
  ASSERT_EQ(MenuWindows(), 1);
  const HWND menu = ::FindWindow(kMenuClass, nullptr);
  EXPECT_TRUE(::IsWindowVisible(menu));
  EXPECT_EQ(::GetParent(menu), main_) << "owned by the main window";
  RECT at = frametest::RectOf(menu);
  RECT b = button->GetPos();
  EXPECT_EQ(at.left, 120 + b.left - 64);
  EXPECT_EQ(at.top, 80 + b.bottom + 5);
  const int width = at.right - at.left;
  const int height = at.bottom - at.top;
  EXPECT_GT(width, 0);
  EXPECT_FALSE(EntryVisible(menu, "CopyrightBtn"));

  // Hidden (it lost activation); the switches change and the main window moves.
  ::ShowWindow(menu, SW_HIDE);
  ProgramConfig config = config_.Get();
  config.ShowMenuCopyright = true;
  config_.Set(config);
  ::SetWindowPos(main_, nullptr, 300, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ui_.PumpUntilIdle();
  ClickMenuButton(frame);
  EXPECT_EQ(MenuWindows(), 1) << "the same menu again";
  EXPECT_EQ(::FindWindow(kMenuClass, nullptr), menu);
  EXPECT_TRUE(::IsWindowVisible(menu));
  EXPECT_TRUE(EntryVisible(menu, "CopyrightBtn")) << "entries refreshed";
  at = frametest::RectOf(menu);
  b = button->GetPos();
  EXPECT_EQ(at.left, 300 + b.left - 64);
  EXPECT_EQ(at.top, 40 + b.bottom + 5);
  EXPECT_EQ(at.right - at.left, width);
  CControlUI* copyright = frametest::FrameOf(menu)->PaintManager().FindControl("CopyrightBtn");
  ASSERT_NE(copyright, nullptr);
  EXPECT_EQ(at.bottom - at.top, height + copyright->GetFixedHeight()) << "taller by the entry shown";

  // The menu goes with the main window (its object too: the sanitizer sees any later use).
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(menu));
  EXPECT_EQ(MenuWindows(), 0);
}

TEST_F(MainFrameMenuTest, WithoutTheButtonOrAMakerNoMenuShows) {
  // No maker: the click shows nothing, and a later one with the maker makes the menu.
  mainMakers_ = &laterMakers_;
  CMainFrameWnd* frame = OpenMain();
  ClickMenuButton(frame);
  EXPECT_EQ(MenuWindows(), 0);
  RegisterCommonDialogMakers(laterMakers_, services_, config_, facts_, engineChoice_, dialogOpeners_, nullptr);
  ClickMenuButton(frame);
  EXPECT_EQ(MenuWindows(), 1);
  ::DestroyWindow(::FindWindow(kMenuClass, nullptr));
  ui_.PumpUntilIdle();

  // Without the button: nothing.
  CControlUI* button = Find(frame, "Main_DropmenuBtn");
  ASSERT_NE(button, nullptr);
  auto* bar = static_cast<CContainerUI*>(button->GetParent()->GetInterface("Container"));
  ASSERT_NE(bar, nullptr);
  bar->Remove(button);
  frame->Title().ShowDropDownMenu(frame->GetHWND());
  ui_.PumpUntilIdle();
  EXPECT_EQ(MenuWindows(), 0);
}

}  // namespace

// The exam entry of the title bar opens the score tip through the window factory.
TEST_F(MainFrameMenuTest, ExamineButtonOpensTheScoreTip) {
  CMainFrameWnd* frame = OpenMain();
  CControlUI* button = Find(frame, "Main_ExamineBtn");
  ASSERT_NE(button, nullptr);
  button->SetVisible(true);
  ui_.PumpUntilIdle();
  frametest::PostClick(frame->PaintManager(), "Main_ExamineBtn");
  ui_.PumpUntilIdle();
  EXPECT_EQ(std::count(frames_.calls.begin(), frames_.calls.end(), "ShowScoreTip"), 1);
}
