// The main window's place after a practice window hands back to it: centred where the practice
// window stands (not at its top-left corner), inside the work area, on real windows too.
#include "client/ui/main_window_follow.h"

#include <gtest/gtest.h>

#include "platform/dui/harness.h"
#include "platform/win/geometry.h"

namespace {

TEST(MainWindowFollow, TheMainWindowKeepsItsCentreOnThePracticeWindow) {
  const RECT main{480, 205, 1440, 835};  // 960 x 630, centred on the work area
  const struct {
    RECT practice;
    POINT at;
  } cases[] = {
      {{448, 170, 1472, 870}, {480, 205}},     // 1024 x 700 centred on the main window: no move
      {{480, 205, 1440, 835}, {480, 205}},     // the main window's own rectangle
      {{548, 120, 1572, 820}, {580, 155}},     // moved by the student: the main window follows
      {{-300, -200, 724, 500}, {0, 0}},        // past the top-left: inside the work area
      {{1500, 900, 2524, 1600}, {960, 410}},   // past the bottom-right: inside the work area
      {{640, 300, 1280, 860}, {480, 265}},     // a smaller window
  };
  for (const auto& c : cases) {
    const POINT at = MainWindowFollow::Place(c.practice, main);
    EXPECT_EQ(at.x, c.at.x) << c.practice.left << "," << c.practice.top;
    EXPECT_EQ(at.y, c.at.y) << c.practice.left << "," << c.practice.top;
  }
}

TEST(MainWindowFollow, FollowMovesTheMainWindowOnly) {
  DuiLib::CUiHarness ui;
  WNDCLASS wc{};
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "MainWindowFollowTest";
  ::RegisterClass(&wc);
  HWND main = ::CreateWindowEx(0, "MainWindowFollowTest", "", WS_VISIBLE, 480, 205, 960, 630, nullptr, nullptr,
                               nullptr, nullptr);
  HWND practice = ::CreateWindowEx(0, "MainWindowFollowTest", "", WS_VISIBLE, 448, 170, 1024, 700, nullptr, nullptr,
                                   nullptr, nullptr);
  MainWindowFollow::Follow(main, practice);
  RECT rc{};
  ::GetWindowRect(main, &rc);
  EXPECT_EQ(rc.left, 480);
  EXPECT_EQ(rc.top, 205);
  ::SetWindowPos(practice, nullptr, 548, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  MainWindowFollow::Follow(main, practice);
  ::GetWindowRect(main, &rc);
  EXPECT_EQ(rc.left, 580);
  EXPECT_EQ(rc.top, 155);
  EXPECT_EQ(rc.right - rc.left, 960);
  ::GetWindowRect(practice, &rc);
  EXPECT_EQ(rc.left, 548) << "the practice window stays";
  MainWindowFollow::Follow(nullptr, practice);  // no main window: nothing
  ::DestroyWindow(practice);
  ::DestroyWindow(main);
}

}  // namespace
