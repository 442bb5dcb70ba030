// Windows centred on another window's rectangle inside the work area: a page window on the main
// window, and the main window back where a practice window stands (not at its top-left corner).
#include "client/ui/window_placement.h"

#include <gtest/gtest.h>

#include "platform/dui/harness.h"
#include "platform/dui/window_wnd.h"
#include "platform/win/geometry.h"

namespace {

TEST(WindowPlacement, CentredOnTheRectangleInsideTheWorkArea) {
  const RECT main{480, 205, 1440, 835};  // 960 x 630, centred on the work area
  const struct {
    RECT base;
    int width, height;
    POINT at;
  } cases[] = {
      {main, 1024, 700, {448, 170}},                  // a larger page window on the main window
      {main, 960, 630, {480, 205}},                   // the same size: the rectangle itself
      {{448, 170, 1472, 870}, 960, 630, {480, 205}},  // the main window back on that window: no move
      {{548, 120, 1572, 820}, 960, 630, {580, 155}},  // that window moved by the student: followed
      {{-300, -200, 724, 500}, 960, 630, {0, 0}},     // past the top-left: inside the work area
      {{1500, 900, 2524, 1600}, 960, 630, {960, 410}},  // past the bottom-right: inside
      {{0, 0, 800, 560}, 1100, 700, {0, 0}},          // larger than its base at the corner
      {main, 2000, 1200, {0, 0}},                     // larger than the work area: its top-left
  };
  for (const auto& c : cases) {
    const POINT at = WindowPlacement::CentredOn(c.base, c.width, c.height);
    EXPECT_EQ(at.x, c.at.x) << c.base.left << "," << c.base.top << " " << c.width;
    EXPECT_EQ(at.y, c.at.y) << c.base.left << "," << c.base.top << " " << c.width;
  }
}

// On a desktop of another size the work area it reports bounds the windows, and a window without
// an owner is centred on it (a 1280 x 800 display with a 30-pixel panel on top).
TEST(WindowPlacement, TheDesktopsOwnWorkAreaBoundsAndCentresTheWindows) {
  DuiLib::CUiHarness ui;
  win::DisplayScreenChanged(RECT{0, 0, 1280, 800}, RECT{0, 30, 1280, 800});
  const struct {
    RECT base;
    int width, height;
    POINT at;
  } cases[] = {
      {{160, 100, 1120, 730}, 960, 630, {160, 100}},  // fits: the rectangle itself
      {{800, 500, 1760, 1130}, 960, 630, {320, 170}},  // past the bottom-right of this desktop
      {{-100, -100, 860, 530}, 960, 630, {0, 30}},     // above the panel: below it
  };
  for (const auto& c : cases) {
    const POINT at = WindowPlacement::CentredOn(c.base, c.width, c.height);
    EXPECT_EQ(at.x, c.at.x) << c.base.left << "," << c.base.top;
    EXPECT_EQ(at.y, c.at.y) << c.base.left << "," << c.base.top;
  }
  class Plain : public DuiLib::CWindowWnd {
    DuiLib::LPCTSTR GetWindowClassName() const override { return "WindowPlacementPlain"; }
  };
  Plain window;
  ASSERT_NE(window.Create(nullptr, "", WS_POPUP, 0, 0, 0, 960, 630), nullptr);
  window.CenterWindow();
  RECT rc{};
  ::GetWindowRect(window.GetHWND(), &rc);
  EXPECT_EQ(rc.left, 160);
  EXPECT_EQ(rc.top, 30 + (770 - 630) / 2);
  ::DestroyWindow(window.GetHWND());
  win::DisplayScreenChanged(RECT{0, 0, win::kScreenWidth, win::kScreenHeight},
                            RECT{0, 0, win::kWorkAreaWidth, win::kWorkAreaHeight});
}

TEST(WindowPlacement, TheMainWindowFollowsThePracticeWindowOnly) {
  DuiLib::CUiHarness ui;
  WNDCLASS wc{};
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "WindowPlacementTest";
  ::RegisterClass(&wc);
  HWND main = ::CreateWindowEx(0, "WindowPlacementTest", "", WS_VISIBLE, 480, 205, 960, 630, nullptr, nullptr,
                               nullptr, nullptr);
  HWND practice = ::CreateWindowEx(0, "WindowPlacementTest", "", WS_VISIBLE, 448, 170, 1024, 700, nullptr, nullptr,
                                   nullptr, nullptr);
  WindowPlacement::FollowWith(main, practice);
  RECT rc{};
  ::GetWindowRect(main, &rc);
  EXPECT_EQ(rc.left, 480);
  EXPECT_EQ(rc.top, 205);
  ::SetWindowPos(practice, nullptr, 548, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  WindowPlacement::FollowWith(main, practice);
  ::GetWindowRect(main, &rc);
  EXPECT_EQ(rc.left, 580);
  EXPECT_EQ(rc.top, 155);
  EXPECT_EQ(rc.right - rc.left, 960);
  ::GetWindowRect(practice, &rc);
  EXPECT_EQ(rc.left, 548) << "the practice window stays";
  WindowPlacement::FollowWith(nullptr, practice);  // no main window: nothing
  ::DestroyWindow(practice);
  ::DestroyWindow(main);
}

}  // namespace
