#pragma once
// Window regions, the monitor and the size limits of windows.
//
//  - A region is a rectangle, or a rectangle with rounded corners (the ellipse size of its
//    corners). SetWindowRgn gives a region to a window: from then on the window owns it (the
//    caller's handle is no longer valid) and its earlier region is deleted. The region is kept as
//    state with the window; a window on a desktop display takes its rounded corners as its shape,
//    and the window kit clips what it draws to it.
//  - There is one monitor. On a desktop display it is the desktop's primary monitor, with the work
//    area the desktop reports (DisplayScreenChanged); without one (windows in memory only) it is a
//    screen of 1920 x 1080 pixels with a work area of 1920 x 1040 at its top-left corner (the task
//    bar below it). Windows are centred on their owner and kept inside the work area by one rule
//    (FitInside, CentredInside below).
//  - Size limits: the window system asks a window with WM_GETMINMAXINFO (lParam a MINMAXINFO)
//    where it goes when maximised and, when it is resized by SetWindowPos, how small and how large
//    it may be. The defaults are the work area and no limits.
//  - Minimising and restoring tell the window with WM_SIZE (SIZE_MINIMIZED with no size,
//    SIZE_RESTORED with its size); maximising moves it to the maximised position and size and
//    tells it SIZE_MAXIMIZED; restoring puts it back where it was, inside the work area (a
//    top-level window maximised before it first showed is restored to where its opener put it).
#include "platform/win/window.h"

// ---- regions ------------------------------------------------------------------------------------
struct HRGN__;
using HRGN = HRGN__*;

// GetWindowRgnBox results.
constexpr int RGN_ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

VEK_EXPORT HRGN CreateRectRgn(int left, int top, int right, int bottom);
// Corners are quarter ellipses of width x height (0 for a plain rectangle).
VEK_EXPORT HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height);
// FALSE for a handle that is not a region of the caller's (deleted, or given to a window).
VEK_EXPORT BOOL DeleteObject(HRGN region);
// Nonzero on success; the window then owns the region (null removes the window's region). On
// failure the caller keeps the region.
VEK_EXPORT int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// The bounding box of the window's region, relative to the window's top-left corner; RGN_ERROR
// when the window has none.
VEK_EXPORT int GetWindowRgnBox(HWND hwnd, RECT* box);

namespace win {
// The region of a window: its box (window co-ordinates) and the ellipse of its corners.
struct WindowRegion {
  RECT box;
  SIZE corners;
};
// False when the window has no region.
VEK_EXPORT bool GetWindowRegion(HWND hwnd, WindowRegion* region);
}  // namespace win

// ---- window state --------------------------------------------------------------------------------
VEK_EXPORT BOOL IsIconic(HWND hwnd);  // minimised
VEK_EXPORT BOOL IsZoomed(HWND hwnd);  // maximised

// WM_SIZE kinds.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
constexpr int SW_MAXIMIZE = SW_SHOWMAXIMIZED;

// ---- the monitor -----------------------------------------------------------------------------
struct HMONITOR__;
using HMONITOR = HMONITOR__*;

constexpr DWORD MONITOR_DEFAULTTONULL = 0;
constexpr DWORD MONITOR_DEFAULTTOPRIMARY = 1;
constexpr DWORD MONITOR_DEFAULTTONEAREST = 2;
constexpr DWORD MONITORINFOF_PRIMARY = 1;

struct MONITORINFO {
  DWORD cbSize = sizeof(MONITORINFO);
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags = 0;
};

// The monitor a window is on; for a window off the screen the primary (and only) monitor, or
// null with MONITOR_DEFAULTTONULL.
VEK_EXPORT HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags);
VEK_EXPORT BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info);

namespace win {
// The screen without a desktop display.
constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kWorkAreaWidth = 1920;
constexpr int kWorkAreaHeight = 1040;
// The monitor's rectangle and its work area (the part windows are placed in), in screen
// co-ordinates: the desktop's once a display told them, else the sizes above. Any thread.
VEK_EXPORT RECT ScreenRect();
VEK_EXPORT RECT WorkAreaRect();
// From the display: the desktop's primary monitor and its work area (an empty monitor is ignored:
// the earlier sizes stay; a work area that is empty or not inside the monitor is the monitor).
// Without a display a test sets the screen it runs on the same way.
VEK_EXPORT void DisplayScreenChanged(const RECT& monitor, const RECT& work);

// The one placement rule of windows. A window stands inside the area (the work area unless
// given): no wider or taller than it, moved in from any edge it would cross. Centred, it stands
// centre on centre with base (its owner's rectangle, or the area itself) and then inside the area.
VEK_EXPORT RECT FitInside(const RECT& rect, const RECT& area);
VEK_EXPORT RECT FitInWorkArea(const RECT& rect);
VEK_EXPORT RECT CentredInside(const RECT& base, int width, int height, const RECT& area);
VEK_EXPORT RECT CentredInWorkArea(const RECT& base, int width, int height);
// Moves (and, when larger than the work area, shrinks) a top-level window into the work area; a
// maximised or minimised window, a child window and one that covers the whole screen (a
// full-screen window) stay as they are. Not activated, z-order kept. True when it moved.
VEK_EXPORT bool KeepInWorkArea(HWND hwnd);
}  // namespace win

// ---- size limits -----------------------------------------------------------------------------
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;       // size when maximised
  POINT ptMaxPosition;   // position when maximised, relative to the monitor
  POINT ptMinTrackSize;  // smallest size SetWindowPos gives
  POINT ptMaxTrackSize;  // largest size SetWindowPos gives
};
