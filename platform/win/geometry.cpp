// Window regions, the monitor, size limits and the minimised and maximised states.
#include "platform/win/geometry.h"

#include <algorithm>
#include <map>

#include "platform/base/mutex.h"
#include "platform/win/display.h"
#include "platform/win/window_internal.h"

using namespace win::detail;

namespace {

// Regions the caller still owns, by handle. A region given to a window leaves the table: its
// shape is then kept with the window.
struct RegionShape {
  RECT box;
  SIZE corners;
};
vek::Mutex g_regionLock;
std::map<std::uintptr_t, RegionShape>& Regions() REQUIRES(g_regionLock) {
  static auto* regions = new std::map<std::uintptr_t, RegionShape>;
  return *regions;
}
std::uintptr_t g_nextRegion GUARDED_BY(g_regionLock) = 0x52470001;

HRGN MakeRegion(int left, int top, int right, int bottom, int width, int height) {
  RegionShape shape;
  shape.box = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  const int w = shape.box.right - shape.box.left, h = shape.box.bottom - shape.box.top;
  shape.corners = SIZE{std::clamp(width, 0, w), std::clamp(height, 0, h)};
  vek::MutexLock lock(g_regionLock);
  std::uintptr_t id = g_nextRegion++;
  Regions()[id] = shape;
  return reinterpret_cast<HRGN>(id);
}

// The only monitor.
HMONITOR const kPrimaryMonitor = reinterpret_cast<HMONITOR>(static_cast<std::uintptr_t>(0x4D4F4E31));
vek::Mutex g_screenLock;
RECT g_monitorRect GUARDED_BY(g_screenLock){0, 0, win::kScreenWidth, win::kScreenHeight};
RECT g_workRect GUARDED_BY(g_screenLock){0, 0, win::kWorkAreaWidth, win::kWorkAreaHeight};

constexpr LONG kNoTrackLimit = 32767;

// What the window answers to WM_GETMINMAXINFO, from the defaults: maximised over the work area,
// no track limits.
MINMAXINFO AskMinMaxInfo(HWND hwnd) {
  const RECT monitor = win::ScreenRect();
  const RECT work = win::WorkAreaRect();
  MINMAXINFO mmi;
  mmi.ptMaxPosition = POINT{work.left - monitor.left, work.top - monitor.top};
  mmi.ptMaxSize = POINT{work.right - work.left, work.bottom - work.top};
  mmi.ptMinTrackSize = POINT{0, 0};
  mmi.ptMaxTrackSize = POINT{kNoTrackLimit, kNoTrackLimit};
  ::SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  return mmi;
}

// Gives a window a new rectangle (its parent's or the screen's co-ordinates) and tells it so.
void PlaceWindow(HWND hwnd, const RECT& rect, WPARAM sizeKind) {
  bool moved = false;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return;
    moved = w->rect.left != rect.left || w->rect.top != rect.top;
    w->rect = rect;
  }
  NotifyDisplayMoved(hwnd);
  if (moved) ::SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(rect.left), static_cast<WORD>(rect.top)));
  ::SendMessage(hwnd, WM_SIZE, sizeKind,
                MAKELPARAM(static_cast<WORD>(rect.right - rect.left), static_cast<WORD>(rect.bottom - rect.top)));
}

}  // namespace

// ---- regions ------------------------------------------------------------------------------------

HRGN CreateRectRgn(int left, int top, int right, int bottom) { return MakeRegion(left, top, right, bottom, 0, 0); }

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int width, int height) {
  return MakeRegion(left, top, right, bottom, width, height);
}

BOOL DeleteObject(HRGN region) {
  vek::MutexLock lock(g_regionLock);
  return Regions().erase(reinterpret_cast<std::uintptr_t>(region)) != 0 ? TRUE : FALSE;
}

int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw) {
  RegionShape shape{};
  if (region != nullptr) {
    vek::MutexLock lock(g_regionLock);
    auto it = Regions().find(reinterpret_cast<std::uintptr_t>(region));
    if (it == Regions().end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
    }
    shape = it->second;
  }
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    w->hasRegion = region != nullptr;
    w->regionBox = shape.box;
    w->regionCorners = shape.corners;
  }
  if (region != nullptr) DeleteObject(region);  // the window keeps the shape
  win::SetWindowCorners(hwnd, shape.corners.cx, shape.corners.cy);
  if (redraw) ::InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

int GetWindowRgnBox(HWND hwnd, RECT* box) {
  win::WindowRegion region;
  if (box == nullptr || !win::GetWindowRegion(hwnd, &region)) return RGN_ERROR;
  *box = region.box;
  if (box->right <= box->left || box->bottom <= box->top) return NULLREGION;
  return region.corners.cx > 0 && region.corners.cy > 0 ? COMPLEXREGION : SIMPLEREGION;
}

namespace win {
bool GetWindowRegion(HWND hwnd, WindowRegion* region) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !w->hasRegion) return false;
  if (region) *region = WindowRegion{w->regionBox, w->regionCorners};
  return true;
}
}  // namespace win

// ---- window state and the monitor --------------------------------------------------------------

BOOL IsIconic(HWND hwnd) { return (::GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MINIMIZE) != 0 ? TRUE : FALSE; }
BOOL IsZoomed(HWND hwnd) { return (::GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZE) != 0 ? TRUE : FALSE; }

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
  const RECT monitor = win::ScreenRect();
  RECT rc{};
  if (!::GetWindowRect(hwnd, &rc)) return flags == MONITOR_DEFAULTTONULL ? nullptr : kPrimaryMonitor;
  const bool onScreen =
      rc.left < monitor.right && rc.right > monitor.left && rc.top < monitor.bottom && rc.bottom > monitor.top;
  if (!onScreen && flags == MONITOR_DEFAULTTONULL) return nullptr;
  return kPrimaryMonitor;
}

BOOL GetMonitorInfo(HMONITOR monitor, MONITORINFO* info) {
  if (monitor != kPrimaryMonitor || info == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  info->rcMonitor = win::ScreenRect();
  info->rcWork = win::WorkAreaRect();
  info->dwFlags = MONITORINFOF_PRIMARY;
  return TRUE;
}

namespace win {

RECT ScreenRect() {
  vek::MutexLock lock(g_screenLock);
  return g_monitorRect;
}

RECT WorkAreaRect() {
  vek::MutexLock lock(g_screenLock);
  return g_workRect;
}

void DisplayScreenChanged(const RECT& monitor, const RECT& work) {
  if (monitor.right <= monitor.left || monitor.bottom <= monitor.top) return;
  const bool inside = work.left >= monitor.left && work.top >= monitor.top && work.right <= monitor.right &&
                      work.bottom <= monitor.bottom && work.right > work.left && work.bottom > work.top;
  vek::MutexLock lock(g_screenLock);
  g_monitorRect = monitor;
  g_workRect = inside ? work : monitor;
}

RECT FitInside(const RECT& rect, const RECT& area) {
  const LONG areaWidth = std::max<LONG>(area.right - area.left, 0), areaHeight = std::max<LONG>(area.bottom - area.top, 0);
  const LONG width = std::clamp<LONG>(rect.right - rect.left, 0, areaWidth);
  const LONG height = std::clamp<LONG>(rect.bottom - rect.top, 0, areaHeight);
  const LONG left = std::clamp<LONG>(rect.left, area.left, area.left + areaWidth - width);
  const LONG top = std::clamp<LONG>(rect.top, area.top, area.top + areaHeight - height);
  return RECT{left, top, left + width, top + height};
}

RECT FitInWorkArea(const RECT& rect) { return FitInside(rect, WorkAreaRect()); }

RECT CentredInside(const RECT& base, int width, int height, const RECT& area) {
  const LONG left = (base.left + base.right - width) / 2, top = (base.top + base.bottom - height) / 2;
  return FitInside(RECT{left, top, left + width, top + height}, area);
}

RECT CentredInWorkArea(const RECT& base, int width, int height) {
  return CentredInside(base, width, height, WorkAreaRect());
}

bool KeepInWorkArea(HWND hwnd) {
  RECT rect{};
  if (!::IsWindow(hwnd) || !::GetWindowRect(hwnd, &rect)) return false;
  const LONG_PTR style = ::GetWindowLongPtr(hwnd, GWL_STYLE);
  if ((style & (WS_CHILD | WS_MAXIMIZE | WS_MINIMIZE)) != 0) return false;
  const RECT screen = ScreenRect();
  const bool wholeScreen = rect.left <= screen.left && rect.top <= screen.top && rect.right >= screen.right &&
                           rect.bottom >= screen.bottom;
  if (wholeScreen) return false;
  const RECT fitted = FitInWorkArea(rect);
  if (fitted.left == rect.left && fitted.top == rect.top && fitted.right == rect.right && fitted.bottom == rect.bottom) {
    return false;
  }
  ::SetWindowPos(hwnd, nullptr, fitted.left, fitted.top, fitted.right - fitted.left, fitted.bottom - fitted.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  return true;
}

}  // namespace win

// ---- size limits and show states ---------------------------------------------------------------

namespace win::detail {

void ClampToTrackSize(HWND hwnd, int* cx, int* cy) {
  DWORD style = 0;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || w->child || w->messageOnly || !w->created) return;
    style = w->style;
  }
  // As the system does: sizable windows and overlapped ones (neither pop-up nor child).
  if (!(style & WS_THICKFRAME) && (style & (WS_POPUP | WS_CHILD)) != 0) return;
  MINMAXINFO mmi = AskMinMaxInfo(hwnd);
  *cx = std::max<int>(std::min<int>(*cx, mmi.ptMaxTrackSize.x), mmi.ptMinTrackSize.x);
  *cy = std::max<int>(std::min<int>(*cy, mmi.ptMaxTrackSize.y), mmi.ptMinTrackSize.y);
}

void AfterShowStateChange(HWND hwnd, DWORD oldStyle, DWORD newStyle) {
  constexpr DWORD kStates = WS_MINIMIZE | WS_MAXIMIZE;
  if ((oldStyle & kStates) == (newStyle & kStates)) return;
  if (newStyle & WS_MINIMIZE) {
    ::SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
    return;
  }
  RECT rect{}, restore{};
  bool hasRestore = false;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return;
    rect = w->rect;
    if (newStyle & WS_MAXIMIZE) {
      if (!w->hasRestoreRect) {
        w->restoreRect = w->rect;
        w->hasRestoreRect = true;
      }
    } else if (w->hasRestoreRect) {
      restore = w->restoreRect;
      hasRestore = true;
      w->hasRestoreRect = false;
    }
  }
  if (newStyle & WS_MAXIMIZE) {
    MINMAXINFO mmi = AskMinMaxInfo(hwnd);
    const RECT monitor = win::ScreenRect();
    RECT maximised{monitor.left + mmi.ptMaxPosition.x, monitor.top + mmi.ptMaxPosition.y, 0, 0};
    maximised.right = maximised.left + std::max<LONG>(mmi.ptMaxSize.x, 0);
    maximised.bottom = maximised.top + std::max<LONG>(mmi.ptMaxSize.y, 0);
    PlaceWindow(hwnd, maximised, SIZE_MAXIMIZED);
  } else {
    // Back where it was, inside the work area: a window maximised before it was ever shown comes
    // back to where its opener put it, which on a smaller screen may cross an edge.
    const bool topLevel = (newStyle & WS_CHILD) == 0;
    const RECT back = hasRestore ? restore : rect;
    PlaceWindow(hwnd, topLevel && hasRestore ? win::FitInWorkArea(back) : back, SIZE_RESTORED);
  }
}

}  // namespace win::detail
