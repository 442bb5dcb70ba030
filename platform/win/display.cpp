// The display behind the window system: choosing and starting it, what the window system tells
// it, what it reports back, and the pointer, capture and paint bookkeeping that goes with it.
#include "platform/win/display.h"

#include <dlfcn.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/base/mutex.h"
#include "platform/win/window_internal.h"

using namespace win::detail;

namespace {

vek::Mutex gStartMu;
std::unique_ptr<win::Display> gInstalled GUARDED_BY(gStartMu);  // UseDisplay's display, until started
std::atomic<bool> gStartTried{false};
std::atomic<win::Display*> gDisplay{nullptr};
std::atomic<UINT> gDpi{96};
thread_local bool tUiThread = false;
// Set while the window system applies a move the display reported, so it is not echoed back.
thread_local bool tFromDisplay = false;

void LogDisplay(const std::string& text) { std::fprintf(stderr, "[display] %s\n", text.c_str()); }

bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The display when the calling thread is its UI thread.
win::Display* UiDisplay() { return tUiThread ? gDisplay.load() : nullptr; }

bool IsTopLevelLocked(const Window& w) { return !w.child && !w.messageOnly; }

Window* TopLevelOfLocked(Window* w) {
  for (int depth = 0; w && w->child && depth < 64; ++depth) w = FindLocked(w->parent);
  return w;
}

}  // namespace

namespace win {

void* LoadPlatformPart(const std::string& part, const char* entry) {
  // Parts live beside this library.
  Dl_info info{};
  std::string folder = ".";
  if (dladdr(reinterpret_cast<void*>(&LoadPlatformPart), &info) && info.dli_fname) {
    folder = info.dli_fname;
    auto slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : folder.substr(0, slash);
  }
  const std::string path = folder + "/libplat_" + part + ".so";
  void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* err = dlerror();
    LogDisplay("cannot load " + path + ": " + (err ? err : "unknown error"));
    return nullptr;
  }
  void* fn = dlsym(lib, entry);  // the library stays loaded for the life of the process
  if (!fn) LogDisplay(path + " has no " + entry);
  return fn;
}

std::string DisplayChoice() {
  static const std::string choice = [] {
    const char* v = std::getenv("VEK_DISPLAY");
    if (v && *v) {
      std::string s = detail::Lower(v);
      if (s == "gtk" || s == "headless") return s;
      LogDisplay(std::string("unknown VEK_DISPLAY \"") + v + "\": headless");
      return std::string("headless");
    }
    const char* x = std::getenv("DISPLAY");
    const char* wl = std::getenv("WAYLAND_DISPLAY");
    return std::string((x && *x) || (wl && *wl) ? "gtk" : "headless");
  }();
  return choice;
}

bool UseDisplay(std::unique_ptr<Display> display) {
  vek::MutexLock g(gStartMu);
  if (gStartTried || !display) return false;
  gInstalled = std::move(display);
  return true;
}

bool StartDisplay() {
  std::vector<HWND> shown;
  {
    vek::MutexLock g(gStartMu);
    if (gDisplay.load()) return tUiThread;
    if (gStartTried) return false;
    if (!gInstalled && DisplayChoice() == "headless") return false;
    gStartTried = true;  // a display that fails to load or open is not tried again
    std::unique_ptr<Display> d = std::move(gInstalled);
    if (!d) {
      using Factory = Display* (*)();
      if (auto factory = reinterpret_cast<Factory>(LoadPlatformPart(DisplayChoice(), "VekCreateDisplay")))
        d.reset(factory());
    }
    if (!d) return false;
    const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0 || !d->Open(fd)) {
      if (fd >= 0) close(fd);
      LogDisplay("the " + d->Name() + " display cannot be opened; windows stay headless");
      return false;
    }
    auto q = CurrentQueue();
    {
      vek::MutexLock lk(S().mu);
      q->wakeFd = fd;
      q->displayed = true;
      for (auto& [v, w] : S().windows)
        if (w->owner == q && IsTopLevelLocked(*w) && (w->style & WS_VISIBLE)) shown.push_back(w->handle);
    }
    tUiThread = true;
    gDisplay.store(d.release());
  }
  for (HWND h : shown) NotifyDisplayShown(h, true, false);
  return true;
}

Display* CurrentDisplay() { return gDisplay.load(); }

bool IsDisplayThread() { return UiDisplay() != nullptr; }

bool IsWindowOnDisplay(HWND hwnd) {
  if (!gDisplay.load()) return false;
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  return w && w->onDisplay;
}

BOOL PresentWindowPixels(HWND hwnd, const std::uint32_t* pixels, int width, int height, int stride,
                         const RECT& dirty) {
  Display* d = UiDisplay();
  if (!d || !pixels || !IsWindowOnDisplay(hwnd)) return FALSE;
  d->Present(hwnd, pixels, width, height, stride, dirty);
  return TRUE;
}

std::vector<MessageBoxView> MessageBoxesShown() {
  Display* d = UiDisplay();
  return d ? d->MessageBoxes() : std::vector<MessageBoxView>{};
}

BOOL SetWindowCorners(HWND hwnd, int cx, int cy) {
  cx = std::max(cx, 0);
  cy = std::max(cy, 0);
  bool shown = false;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->corners.cx == cx && w->corners.cy == cy) return TRUE;
    w->corners = SIZE{cx, cy};
    shown = w->onDisplay;
  }
  if (Display* d = UiDisplay())
    if (shown) d->WindowCorners(hwnd, cx, cy);
  return TRUE;
}

void DisplayWindowMoved(HWND hwnd, const RECT& rect) {
  RECT old{};
  if (!GetWindowRect(hwnd, &old)) return;
  const bool sized = rect.right - rect.left != old.right - old.left || rect.bottom - rect.top != old.bottom - old.top;
  tFromDisplay = true;
  SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  tFromDisplay = false;
  if (sized) InvalidateRect(hwnd, nullptr, FALSE);
}

void DisplayWindowActivated(HWND hwnd, bool active) {
  bool focusInside = false;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return;
    ThreadQueue& q = *w->owner;
    Window* f = q.focus ? FindLocked(q.focus) : nullptr;
    focusInside = f && TopLevelOfLocked(f) == w;
    if (active) {
      S().foreground = hwnd;
      q.active = hwnd;
    } else if (q.active == hwnd) {
      q.active = nullptr;
    }
  }
  constexpr WPARAM kInactive = 0, kActive = 1;
  SendMessage(hwnd, WM_ACTIVATE, active ? kActive : kInactive, 0);
  if (active && !focusInside) SetFocus(hwnd);
  if (!active && focusInside) SetFocus(nullptr);
}

void DisplayMouseLeft(HWND hwnd) {
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || !w->trackLeave) return;
    w->trackLeave = false;
  }
  PostMessage(hwnd, WM_MOUSELEAVE, 0, 0);
}

void DisplayDpiChanged(UINT dpi) { gDpi.store(dpi ? dpi : 96); }

}  // namespace win

namespace win::detail {

void DisplayWait(int timeoutMs) {
  if (Display* d = UiDisplay()) d->Wait(timeoutMs);
}

void DisplayPump() {
  if (Display* d = UiDisplay()) d->Pump();
}

void DisplayThreadEnded(ThreadQueue& q) {
  static std::vector<std::unique_ptr<Display>>* retired = new std::vector<std::unique_ptr<Display>>;
  vek::MutexLock g(gStartMu);
  tUiThread = false;
  if (Display* d = gDisplay.exchange(nullptr)) retired->emplace_back(d);
  gStartTried = false;
  vek::MutexLock lk(S().mu);
  q.displayed = false;
  if (q.wakeFd >= 0) close(q.wakeFd);
  q.wakeFd = -1;
}

void NotifyDisplayShown(HWND hwnd, bool visible, bool activate) {
  if (!gDisplay.load() && visible && !gStartTried && DisplayChoice() != "headless") {
    bool topLevel = false;
    {
      vek::MutexLock lk(S().mu);
      Window* w = FindLocked(hwnd);
      topLevel = w && IsTopLevelLocked(*w);
    }
    // The first top-level window shown starts the display; its thread becomes the UI thread.
    if (topLevel && StartDisplay()) return;  // StartDisplay told it of the shown window
  }
  Display* d = UiDisplay();
  if (!d) return;
  DisplayWindowInfo info;
  bool created = false;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || !w->owner->displayed || w->destroying || w->messageOnly) return;
    if (IsTopLevelLocked(*w) && !w->onDisplay) {
      if (!visible) return;  // a window never shown needs no desktop window
      w->onDisplay = true;
      created = true;
      info.hwnd = hwnd;
      info.owner = w->parent;
      info.title = w->title;
      info.style = w->style;
      info.exStyle = w->exStyle;
      auto cls = S().classes.find(Lower(w->className));
      info.classStyle = cls == S().classes.end() ? 0 : cls->second.style;
      info.rect = w->rect;
      info.corners = w->corners;
      info.visible = visible;
    }
  }
  if (created) d->WindowCreated(info);
  d->WindowShown(hwnd, visible, activate);
  if (created) InvalidateRect(hwnd, nullptr, FALSE);
}

bool ChangeFromDisplay() { return tFromDisplay; }

void NotifyDisplayMoved(HWND hwnd) {
  Display* d = UiDisplay();
  if (!d || tFromDisplay) return;
  RECT rect{};
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || !w->owner->displayed) return;
    if (IsTopLevelLocked(*w)) {
      if (!w->onDisplay) return;
      rect = w->rect;
    } else {
      Window* top = TopLevelOfLocked(w);
      if (!top || !top->onDisplay) return;
      POINT o = OriginLocked(w), t = OriginLocked(top);
      rect = RECT{o.x - t.x, o.y - t.y, o.x - t.x + (w->rect.right - w->rect.left),
                  o.y - t.y + (w->rect.bottom - w->rect.top)};
    }
  }
  d->WindowMoved(hwnd, rect);
}

void NotifyDisplayTitle(HWND hwnd) {
  Display* d = UiDisplay();
  if (!d) return;
  std::string title;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || !w->onDisplay) return;
    title = w->title;
  }
  d->WindowTitleChanged(hwnd, title);
}

void NotifyDisplayInvalidated(HWND hwnd, const RECT* rect) {
  Display* d = UiDisplay();
  if (d && IsWindowOnDisplay(hwnd)) d->WindowInvalidated(hwnd, rect);
}

void NotifyDisplayDestroyed(HWND hwnd) {
  Display* d = UiDisplay();
  if (!d) return;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || !w->owner->displayed) return;
    w->onDisplay = false;
  }
  d->WindowDestroyed(hwnd);
}

void NotifyDisplayForeground(HWND hwnd) {
  Display* d = UiDisplay();
  if (d && IsWindowOnDisplay(hwnd)) d->ForegroundSet(hwnd);
}

void NotifyDisplayCapture(HWND hwnd) {
  if (Display* d = UiDisplay()) d->CaptureSet(hwnd);
}

}  // namespace win::detail

// ---- capture, pointer, tracking, painting ------------------------------------------------------

HWND SetCapture(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = nullptr, now = nullptr;
  {
    vek::MutexLock lk(S().mu);
    old = q->capture;
    now = q->capture = FindLocked(hwnd) ? hwnd : nullptr;
  }
  if (now != old) NotifyDisplayCapture(now);
  return old;
}

BOOL ReleaseCapture() {
  auto q = CurrentQueue();
  HWND old = nullptr;
  {
    vek::MutexLock lk(S().mu);
    old = q->capture;
    q->capture = nullptr;
  }
  if (old) NotifyDisplayCapture(nullptr);
  return TRUE;
}

HWND GetCapture() {
  auto q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  return q->capture;
}

namespace {
// The pointer as SetCursorPos last placed it (no desktop reports one).
std::atomic<long long> gKeptPointer{0};
}  // namespace

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  const long long kept = gKeptPointer.load();
  *pt = POINT{static_cast<LONG>(static_cast<int>(kept >> 32)), static_cast<LONG>(static_cast<int>(kept & 0xffffffff))};
  if (win::Display* d = gDisplay.load()) d->CursorPos(pt);
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  gKeptPointer.store((static_cast<long long>(x) << 32) | static_cast<unsigned int>(y));
  return TRUE;
}

HWND WindowFromPoint(POINT pt) {
  vek::MutexLock lk(S().mu);
  Window* found = nullptr;
  // Topmost windows above the others; among equals the later-made lies above.
  for (auto& [key, w] : S().windows) {
    (void)key;
    if (w->child || w->messageOnly || w->destroying || !(w->style & WS_VISIBLE)) continue;
    const RECT& r = w->rect;
    if (pt.x < r.left || pt.x >= r.right || pt.y < r.top || pt.y >= r.bottom) continue;
    if (found && (found->exStyle & WS_EX_TOPMOST) && !(w->exStyle & WS_EX_TOPMOST)) continue;
    found = w.get();
  }
  return found ? found->handle : nullptr;
}

BOOL ScreenToClient(HWND hwnd, POINT* pt) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = OriginLocked(w);
  pt->x -= o.x;
  pt->y -= o.y;
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* pt) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !pt) return FALSE;
  POINT o = OriginLocked(w);
  pt->x += o.x;
  pt->y += o.y;
  return TRUE;
}

BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme) {
  if (!tme) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(tme->hwndTrack);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (tme->dwFlags & TME_LEAVE) w->trackLeave = !(tme->dwFlags & TME_CANCEL);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  const bool any = !Empty(w->updateRect);
  if (rect) *rect = any ? w->updateRect : RECT{};
  return any ? TRUE : FALSE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT& u = w->updateRect;
  // The update area is kept as one rectangle: it is cleared when the validated part covers it.
  if (!rect || (rect->left <= u.left && rect->top <= u.top && rect->right >= u.right && rect->bottom >= u.bottom))
    u = RECT{};
  return TRUE;
}

UINT GetDpiForSystem() { return gDpi.load(); }
