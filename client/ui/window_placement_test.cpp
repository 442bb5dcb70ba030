// Windows centred on another window's rectangle inside the work area: a page window on the main
// window, and the main window back where a practice window stands (not at its top-left corner).
#include "client/ui/window_placement.h"

#include <gtest/gtest.h>

#include "platform/dui/harness.h"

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
