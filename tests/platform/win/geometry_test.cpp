// Window regions, the monitor, size limits and the minimised and maximised states.
#include "platform/win/geometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/win/testutil/fn_window.h"

using wintest::Handler;

namespace {

HWND TopLevel(Handler* fn, DWORD style = WS_OVERLAPPEDWINDOW) {
  return CreateWindowEx(0, wintest::FunctionClass(), nullptr, style, 100, 50, 300, 200, nullptr, nullptr, nullptr, fn);
}

TEST(Regions, AWindowOwnsTheRegionItIsGivenAndKeepsItsShape) {
  Handler fn;
  HWND w = TopLevel(&fn);
  win::WindowRegion region;
  RECT box{};
  EXPECT_FALSE(win::GetWindowRegion(w, &region));
  EXPECT_EQ(GetWindowRgnBox(w, &box), RGN_ERROR);

  HRGN round = CreateRoundRectRgn(0, 0, 301, 201, 4, 4);
  ASSERT_NE(round, nullptr);
  EXPECT_NE(SetWindowRgn(w, round, TRUE), 0);
  EXPECT_FALSE(DeleteObject(round)) << "the window owns it now";
  ASSERT_TRUE(win::GetWindowRegion(w, &region));
  EXPECT_EQ(region.box.right, 301);
  EXPECT_EQ(region.box.bottom, 201);
  EXPECT_EQ(region.corners.cx, 4);
  EXPECT_EQ(GetWindowRgnBox(w, &box), COMPLEXREGION);

  // A new region replaces it; a plain rectangle is a simple region; none removes it.
  EXPECT_NE(SetWindowRgn(w, CreateRectRgn(0, 0, 10, 20), FALSE), 0);
  EXPECT_EQ(GetWindowRgnBox(w, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 10);
  EXPECT_NE(SetWindowRgn(w, nullptr, FALSE), 0);
  EXPECT_FALSE(win::GetWindowRegion(w, &region));

  // A region that cannot be given stays the caller's.
  HRGN kept = CreateRectRgn(0, 0, 1, 1);
  DestroyWindow(w);
  EXPECT_EQ(SetWindowRgn(w, kept, FALSE), 0);
  EXPECT_TRUE(DeleteObject(kept));
  EXPECT_EQ(SetWindowRgn(nullptr, kept, FALSE), 0) << "a deleted region is refused";
}

TEST(Monitor, OneMonitorWithItsWorkArea) {
  Handler fn;
  HWND w = TopLevel(&fn);
  HMONITOR monitor = MonitorFromWindow(w, MONITOR_DEFAULTTONULL);
  ASSERT_NE(monitor, nullptr);
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfo(monitor, &info));
  EXPECT_EQ(info.rcMonitor.right, 1920);
  EXPECT_EQ(info.rcMonitor.bottom, 1080);
  EXPECT_EQ(info.rcWork.right, 1920);
  EXPECT_EQ(info.rcWork.bottom, 1040);
  EXPECT_EQ(info.dwFlags, MONITORINFOF_PRIMARY);

  // Off the screen: nothing, or the primary monitor when asked for it.
  MoveWindow(w, 5000, 5000, 10, 10, FALSE);
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), monitor);
  EXPECT_FALSE(GetMonitorInfo(nullptr, &info));
  DestroyWindow(w);
}

// A desktop of another size (a 1280 x 800 display with a 30-pixel panel on top) is the monitor
// once the display tells it: windows are found on it, maximised over its work area.
TEST(Monitor, TheDisplaysScreenReplacesTheFixedOne) {
  Handler fn;
  HWND w = TopLevel(&fn);
  win::DisplayScreenChanged(RECT{0, 0, 1280, 800}, RECT{0, 30, 1280, 800});
  MONITORINFO info;
  ASSERT_TRUE(GetMonitorInfo(MonitorFromWindow(w, MONITOR_DEFAULTTOPRIMARY), &info));
  EXPECT_EQ(info.rcMonitor.right, 1280);
  EXPECT_EQ(info.rcMonitor.bottom, 800);
  EXPECT_EQ(info.rcWork.top, 30);
  EXPECT_EQ(info.rcWork.bottom, 800);
  MoveWindow(w, 1500, 100, 300, 200, FALSE);  // on a 1920-wide screen, off this one
  EXPECT_EQ(MonitorFromWindow(w, MONITOR_DEFAULTTONULL), nullptr);
  SendMessage(w, WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  RECT rc{};
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 30);
  EXPECT_EQ(rc.right, 1280);
  EXPECT_EQ(rc.bottom, 800);

  // An empty monitor changes nothing; a work area outside the monitor is the monitor.
  win::DisplayScreenChanged(RECT{0, 0, 0, 0}, RECT{0, 0, 0, 0});
  EXPECT_EQ(win::ScreenRect().right, 1280);
  win::DisplayScreenChanged(RECT{0, 0, 1024, 768}, RECT{0, 0, 1280, 800});
  EXPECT_EQ(win::WorkAreaRect().right, 1024);
  EXPECT_EQ(win::WorkAreaRect().bottom, 768);
  win::DisplayScreenChanged(RECT{0, 0, win::kScreenWidth, win::kScreenHeight},
                            RECT{0, 0, win::kWorkAreaWidth, win::kWorkAreaHeight});
  DestroyWindow(w);
}

TEST(ShowStates, MinimiseMaximiseAndRestoreTellTheWindow) {
  std::vector<std::pair<WPARAM, LPARAM>> sizes;
  POINT maxPos{10, 20};
  POINT maxSize{800, 600};
  Handler fn = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_SIZE) sizes.emplace_back(wp, lp);
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      mmi->ptMaxPosition = maxPos;
      mmi->ptMaxSize = maxSize;
      return 0;
    }
    return DefWindowProc(h, m, wp, lp);
  };
  HWND w = TopLevel(&fn);
  sizes.clear();

  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  RECT rc{};
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 10);
  EXPECT_EQ(rc.top, 20);
  EXPECT_EQ(rc.right, 810);
  EXPECT_EQ(rc.bottom, 620);
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 100);
  EXPECT_EQ(rc.right, 400);

  const std::vector<std::pair<WPARAM, LPARAM>> expected = {
      {SIZE_MINIMIZED, 0},
      {SIZE_RESTORED, MAKELPARAM(300, 200)},
      {SIZE_MAXIMIZED, MAKELPARAM(800, 600)},
      {SIZE_RESTORED, MAKELPARAM(300, 200)},
  };
  EXPECT_EQ(sizes, expected);
  DestroyWindow(w);
}

TEST(ShowStates, DefaultMaximiseFillsTheWorkArea) {
  Handler fn;
  HWND w = TopLevel(&fn);
  SendMessage(w, WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  RECT rc{};
  GetWindowRect(w, &rc);
  EXPECT_EQ(rc.left, 0);
  EXPECT_EQ(rc.top, 0);
  EXPECT_EQ(rc.right, 1920);
  EXPECT_EQ(rc.bottom, 1040);
  DestroyWindow(w);
}

TEST(SizeLimits, SizableAndOverlappedWindowsKeepToTheirTrackSizes) {
  POINT minTrack{200, 100};
  POINT maxTrack{400, 300};
  Handler fn = [&](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
    if (m == WM_GETMINMAXINFO) {
      auto* mmi = reinterpret_cast<MINMAXINFO*>(lp);
      mmi->ptMinTrackSize = minTrack;
      mmi->ptMaxTrackSize = maxTrack;
      return 0;
    }
    return DefWindowProc(h, m, wp, lp);
  };
  struct Case {
    const char* kind;
    DWORD style;
    bool limited;
  } cases[] = {{"sizable", WS_OVERLAPPEDWINDOW, true},
               {"overlapped", WS_OVERLAPPED, true},
               {"pop-up", WS_POPUP, false},
               {"sizable pop-up", WS_POPUP | WS_THICKFRAME, true}};
  for (const Case& c : cases) {
    HWND w = TopLevel(&fn, c.style);
    RECT rc{};
    SetWindowPos(w, nullptr, 0, 0, 1000, 50, SWP_NOMOVE | SWP_NOZORDER);
    GetWindowRect(w, &rc);
    EXPECT_EQ(rc.right - rc.left, c.limited ? 400 : 1000) << c.kind;
    EXPECT_EQ(rc.bottom - rc.top, c.limited ? 100 : 50) << c.kind;
    DestroyWindow(w);
  }
}

}  // namespace

// The one placement rule, on a laptop's 1366 x 768 screen with a 28-pixel panel below (work area
// 1366 x 740): a window stands inside the work area, moved in from the edges it crosses and no
// larger than it; centred, it stands centre on centre with its owner first.
TEST(Placement, WindowsStandInsideTheWorkArea) {
  const RECT work{0, 0, 1366, 740};
  const struct {
    const char* what;
    RECT rect;
    RECT fitted;
  } fits[] = {
      {"inside stays", {100, 50, 1060, 610}, {100, 50, 1060, 610}},
      {"past the bottom (a 768-high window at y 1)", {0, 1, 1024, 769}, {0, 0, 1024, 740}},
      {"past the right", {600, 100, 1560, 660}, {406, 100, 1366, 660}},
      {"left of and above the screen", {-80, -30, 880, 530}, {0, 0, 960, 560}},
      {"wider than the screen", {200, 10, 2120, 500}, {0, 10, 1366, 500}},
      {"empty", {500, 500, 500, 500}, {500, 500, 500, 500}},
  };
  for (const auto& c : fits) {
    const RECT got = win::FitInside(c.rect, work);
    EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
              std::vector<LONG>({c.fitted.left, c.fitted.top, c.fitted.right, c.fitted.bottom}))
        << c.what;
  }
  const RECT main{203, 70, 1163, 700};  // the main window, 960 x 630, centred on the work area
  const struct {
    const char* what;
    RECT base;
    int width, height;
    RECT at;
  } centred[] = {
      {"a dialog on the main window", main, 960, 560, {203, 105, 1163, 665}},
      {"a smaller box on it", main, 400, 200, {483, 285, 883, 485}},
      {"the headset test, taller than the screen", main, 1024, 768, {171, 0, 1195, 740}},
      {"on a main window dragged to the corner", {900, 400, 1860, 1030}, 960, 560, {406, 180, 1366, 740}},
      {"without an owner: the work area", work, 600, 400, {383, 170, 983, 570}},
  };
  for (const auto& c : centred) {
    const RECT got = win::CentredInside(c.base, c.width, c.height, work);
    EXPECT_EQ(std::vector<LONG>({got.left, got.top, got.right, got.bottom}),
              std::vector<LONG>({c.at.left, c.at.top, c.at.right, c.at.bottom}))
        << c.what;
  }
}

// A window put past the edge is moved in by KeepInWorkArea; a maximised, a full-screen and a
// child window stay where they are.
TEST(Placement, KeepInWorkAreaMovesOnlyWhatShouldMove) {
  win::DisplayScreenChanged(RECT{0, 0, 1366, 768}, RECT{0, 0, 1366, 740});
  Handler fn;
  HWND w = TopLevel(&fn);
  RECT rc{};
  MoveWindow(w, 0, 1, 1024, 768, FALSE);
  EXPECT_TRUE(win::KeepInWorkArea(w));
  GetWindowRect(w, &rc);
  EXPECT_EQ(std::vector<LONG>({rc.left, rc.top, rc.right, rc.bottom}), std::vector<LONG>({0, 0, 1024, 740}));
  EXPECT_FALSE(win::KeepInWorkArea(w)) << "inside already";

  MoveWindow(w, 0, 0, 1366, 768, FALSE);
  EXPECT_FALSE(win::KeepInWorkArea(w)) << "a full-screen window";
  HWND child = CreateWindowEx(0, wintest::FunctionClass(), nullptr, WS_CHILD, 1300, 700, 300, 200, w, nullptr,
                              nullptr, &fn);
  EXPECT_FALSE(win::KeepInWorkArea(child));
  MoveWindow(w, 900, 600, 800, 400, FALSE);
  SendMessage(w, WM_SYSCOMMAND, win::SC_MAXIMIZE, 0);
  EXPECT_FALSE(win::KeepInWorkArea(w)) << "maximised";
  // Restored, it comes back inside the work area (it was put past the bottom and right edges).
  SendMessage(w, WM_SYSCOMMAND, win::SC_RESTORE, 0);
  GetWindowRect(w, &rc);
  EXPECT_EQ(std::vector<LONG>({rc.left, rc.top, rc.right, rc.bottom}), std::vector<LONG>({566, 340, 1366, 740}));
  DestroyWindow(w);
  win::DisplayScreenChanged(RECT{0, 0, win::kScreenWidth, win::kScreenHeight},
                            RECT{0, 0, win::kWorkAreaWidth, win::kWorkAreaHeight});
}
