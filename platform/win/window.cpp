// Window classes, windows and their properties, finding and enumerating windows, focus and
// capture (kept per thread).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/base/mutex.h"
#include "platform/win/ipc.h"
#include "platform/win/window_internal.h"

namespace win::detail {

// Folds only ASCII A to Z, so the result does not depend on the locale and bytes of multibyte
// characters pass through unchanged. The class table is keyed by this form, so every lookup there
// has to go through it.
std::string Lower(const std::string& s) {
  std::string r = s;
  for (char& c : r) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return r;
}

bool EqualsNoCase(const std::string& a, const std::string& b) { return Lower(a) == Lower(b); }

// Turns the parent-relative position of a child into screen coordinates by adding the corner of
// each ancestor. A child at (10, 20) in a top-level window at (100, 50) yields (110, 70). The walk
// ends at the first window that is not a child, at a parent that no longer exists, or after 64
// levels. Call it with S().mu held, as it follows Window pointers.
POINT OriginLocked(const Window* w) {
  POINT p{w->rect.left, w->rect.top};
  for (int depth = 0; w->child && depth < 64; ++depth) {
    Window* parent = FindLocked(w->parent);
    if (!parent) break;
    p.x += parent->rect.left;
    p.y += parent->rect.top;
    w = parent;
  }
  return p;
}

}  // namespace win::detail

using namespace win::detail;

namespace {

HWND const kOnlyThreadMessages = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));

// A popup with an owner also counts as top-level: its parent field is set, but child is false.
bool IsTopLevel(const Window& w) { return !w.child && !w.messageOnly; }

bool ShouldPublish(const Window& w) { return IsTopLevel(w) && !w.title.empty(); }

// Publishes the window to other processes; sets ERROR_ALREADY_EXISTS when refused.
void Publish(HWND hwnd) {
  std::string title, cls;
  {
    // Title and class are copied under the lock, which is then released for the call into ipc.
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || !ShouldPublish(*w) || w->destroying) return;
    title = w->title;
    cls = w->className;
  }
  const bool ok = ipc::Publish(hwnd, title, cls);
  vek::MutexLock lk(S().mu);
  // The window is looked up again because it may have been destroyed while the lock was released;
  // the earlier pointer must not be reused.
  Window* w = FindLocked(hwnd);
  if (w) w->published = ok;
  if (!ok) SetLastError(ERROR_ALREADY_EXISTS);
}

// Withdraws the window from other processes. A window of this process that was refused the
// same title (a page opened again before the old one had gone) takes the title over, so other
// processes still reach a window under it.
void Unpublish(HWND hwnd) {
  bool was = false;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (w) {
      // The flag is read and cleared in one locked step, so a second call for the same window
      // finds it false and returns without touching ipc.
      was = w->published;
      w->published = false;
    }
  }
  if (!was) return;
  const std::string title = ipc::Unpublish(hwnd);
  if (title.empty()) return;
  HWND successor = nullptr;
  {
    vek::MutexLock lk(S().mu);
    for (auto& [v, w] : S().windows) {
      // Candidates are fully created, titled, top-level windows that are not published yet. One
      // still being created is passed over because CreateWindowEx publishes it itself.
      if (w->handle == hwnd || w->published || !w->created || w->destroying || !ShouldPublish(*w)) continue;
      if (!EqualsNoCase(w->title, title)) continue;
      successor = w->handle;
      break;
    }
  }
  if (successor != nullptr) {
    // Publish may set ERROR_ALREADY_EXISTS for the successor. The caller asked about a different
    // window, so its last error is kept.
    const DWORD error = GetLastError();
    Publish(successor);
    SetLastError(error);
  }
}

// A null class or title matches any window, while a window being destroyed never matches.
bool MatchesFind(const Window& w, const char* cls, const char* title) {
  if (w.destroying) return false;
  if (cls && !EqualsNoCase(w.className, cls)) return false;
  if (title && !EqualsNoCase(w.title, title)) return false;
  return true;
}

// Copies at most size - 1 characters, terminates the buffer and returns the count without the
// terminator. "Notepad" into a buffer of 4 gives "Not" and returns 3; a size of 1 stores just the
// terminator and returns 0.
int CopyOut(const std::string& s, char* buffer, int size) {
  if (!buffer || size <= 0) return 0;
  const int n = std::min<int>(static_cast<int>(s.size()), size - 1);
  std::memcpy(buffer, s.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

void DestroyWindowTree(HWND hwnd);

}  // namespace

// ---- classes -------------------------------------------------------------------------------

BOOL RegisterClass(const WNDCLASS* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vek::MutexLock lk(S().mu);
  auto key = Lower(wc->lpszClassName);
  if (S().classes.count(key)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return FALSE;
  }
  // The key is lower case but the name keeps its registered spelling, which is what GetClassName
  // later reports. "Edit" and "EDIT" therefore collide as one class.
  S().classes[key] = WindowClass{wc->lpszClassName, wc->lpfnWndProc, wc->style, wc->hCursor};
  return TRUE;
}

// Nothing is loaded: the handle is the cursor id itself, so equal ids give equal handles and there
// is nothing to free. A non-null instance or an id outside the four listed yields null.
HCURSOR LoadCursor(HINSTANCE instance, int cursorId) {
  if (instance) return nullptr;
  switch (cursorId) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_HAND:
      return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(cursorId));
    default:
      return nullptr;
  }
}

namespace {
// Each thread has its own current cursor, so SetCursor and GetCursor need no lock.
thread_local HCURSOR t_cursor = nullptr;
}  // namespace

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR previous = t_cursor;
  t_cursor = cursor;
  return previous;
}

HCURSOR GetCursor() { return t_cursor; }

// The cursor belongs to the class, so the window only supplies the class name for the lookup. A
// result of 0 can mean an unknown window, another index or a class without a cursor; no last error
// is set to tell them apart.
ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || index != GCLP_HCURSOR) return 0;
  auto cls = S().classes.find(Lower(w->className));
  return cls == S().classes.end() ? 0 : reinterpret_cast<ULONG_PTR>(cls->second.cursor);
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || index != GCLP_HCURSOR) return 0;
  auto cls = S().classes.find(Lower(w->className));
  if (cls == S().classes.end()) return 0;
  ULONG_PTR old = reinterpret_cast<ULONG_PTR>(cls->second.cursor);
  // This changes the shared class record, so the new cursor applies to every window of the class
  // and not just to hwnd.
  cls->second.cursor = reinterpret_cast<HCURSOR>(value);
  return old;
}

BOOL UnregisterClass(const char* className, HINSTANCE) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  vek::MutexLock lk(S().mu);
  auto key = Lower(className);
  auto it = S().classes.find(key);
  if (it == S().classes.end()) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return FALSE;
  }
  // A class stays registered while any window carries its name, including one in the middle of its
  // destruction, since that window remains in the table until the end of DestroyWindowTree.
  for (auto& [v, w] : S().windows) {
    if (Lower(w->className) == key) {
      SetLastError(ERROR_CLASS_HAS_WINDOWS);
      return FALSE;
    }
  }
  S().classes.erase(it);
  return TRUE;
}

// ---- creation and destruction ---------------------------------------------------------------

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, void*, HINSTANCE, void* createParam) {
  if (!className) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto q = CurrentQueue();
  const bool messageOnly = parent == HWND_MESSAGE;
  auto w = std::make_unique<Window>();
  {
    vek::MutexLock lk(S().mu);
    auto cls = S().classes.find(Lower(className));
    if (cls == S().classes.end()) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    if (parent && !messageOnly) {
      Window* p = FindLocked(parent);
      if (!p || p->destroying) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    // A child needs a real parent window, so WS_CHILD is refused both without a parent and under
    // HWND_MESSAGE.
    if ((style & WS_CHILD) && (!parent || messageOnly)) {
      SetLastError(ERROR_TLW_WITH_WSCHILD);
      return nullptr;
    }
    w->className = cls->second.name;
    // The procedure is copied into the window, so replacing it later through SetWindowLongPtr
    // affects this window alone.
    w->proc = cls->second.proc;
  }
  w->handle = AllocateHandle();
  w->title = title ? title : "";
  w->style = messageOnly ? (style & ~WS_VISIBLE) : style;
  w->exStyle = exStyle;
  w->messageOnly = messageOnly;
  w->child = (style & WS_CHILD) != 0;
  w->parent = messageOnly ? nullptr : parent;
  // CW_USEDEFAULT becomes 0 for position and size, and negative sizes are raised to 0. With x =
  // CW_USEDEFAULT and width = 300 the window spans 0 to 300. A default width also makes the height
  // 0, whatever height was passed.
  w->rect.left = x == CW_USEDEFAULT ? 0 : x;
  w->rect.top = y == CW_USEDEFAULT ? 0 : y;
  w->rect.right = w->rect.left + (width == CW_USEDEFAULT ? 0 : std::max(width, 0));
  w->rect.bottom = w->rect.top + (height == CW_USEDEFAULT || width == CW_USEDEFAULT ? 0 : std::max(height, 0));
  w->owner = q;
  // Handle and rectangle are copied out here because w is moved into the table below and is null
  // afterwards.
  const HWND hwnd = w->handle;
  const RECT rect = w->rect;
  {
    vek::MutexLock lk(S().mu);
    // The window has to be in the table before the first message, so that its handlers can already
    // use the handle with functions such as GetWindowRect or SetWindowLongPtr.
    S().windows[reinterpret_cast<std::uintptr_t>(hwnd)] = std::move(w);
  }

  // The structure lives on this stack frame and borrows the caller's strings, so a handler may use
  // it only during WM_NCCREATE and WM_CREATE. It carries the style and parent as passed, even
  // where the stored window differs, as with WS_VISIBLE on a message-only window.
  CREATESTRUCT cs;
  cs.lpCreateParams = createParam;
  cs.hwndParent = parent;
  cs.style = style;
  cs.dwExStyle = exStyle;
  cs.lpszName = title;
  cs.lpszClass = className;
  cs.x = rect.left;
  cs.y = rect.top;
  cs.cx = rect.right - rect.left;
  cs.cy = rect.bottom - rect.top;
  // A zero answer refuses the window. It gets WM_NCDESTROY but no WM_DESTROY, and is erased here
  // directly because it never reached WM_CREATE.
  if (!CallProcFor(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    CallProcFor(hwnd, WM_NCDESTROY, 0, 0);
    vek::MutexLock lk(S().mu);
    S().windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Only -1 refuses at this stage, and the window then goes through the full destruction. The
  // error is set afterwards because handlers running during DestroyWindow may change it.
  if (CallProcFor(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  {
    vek::MutexLock lk(S().mu);
    Window* cw = FindLocked(hwnd);
    if (!cw) {  // destroyed by its own WM_CREATE handler
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Until this flag is set, WM_SETTEXT changes the title without publishing it. Titles set
    // during WM_CREATE therefore reach other processes once, in their final form, through the
    // Publish call below.
    cw->created = true;
  }
  // Width goes in the low word and height in the high word: 800 by 600 is sent as 0x02580320.
  CallProcFor(hwnd, WM_SIZE, 0, MAKELPARAM(static_cast<WORD>(cs.cx), static_cast<WORD>(cs.cy)));
  CallProcFor(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(cs.x), static_cast<WORD>(cs.y)));
  Publish(hwnd);
  // A top-level window made visible is shown as ShowWindow shows it; one that hid itself while
  // it was created stays off the desktop.
  bool shown = false;
  {
    vek::MutexLock lk(S().mu);
    Window* cw = FindLocked(hwnd);
    // The stored style is read again instead of the style argument, because the handlers above may
    // have changed it or destroyed the window.
    shown = cw != nullptr && !cw->child && !cw->messageOnly && (cw->style & WS_VISIBLE) != 0;
  }
  if (shown) {
    // As ShowWindow tells a window it shows, so is one made visible.
    SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
    // The WM_SHOWWINDOW handler may have destroyed the window, and the caller must not receive a
    // dead handle.
    if (!IsWindow(hwnd)) return nullptr;
    NotifyDisplayShown(hwnd, true, true);
  }
  return hwnd;
}

namespace {

// Destroys a window with everything that hangs from it. The window hears WM_DESTROY before its
// children are destroyed and WM_NCDESTROY after they are gone, and it leaves the table last.
void DestroyWindowTree(HWND hwnd) {
  std::vector<HWND> children;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w || w->destroying) return;
    // Set before any message goes out, so a handler that destroys the same window again returns at
    // once instead of recursing.
    w->destroying = true;
    w->style &= ~WS_VISIBLE;
    for (auto& [v, c] : S().windows) {
      // The test is on parent alone, so owned popups are destroyed along with child windows.
      // Handles are collected first because the handlers run without the lock and each recursion
      // erases entries from this table.
      if (c->parent == hwnd) {
        if (c->owner == w->owner) {
          children.push_back(c->handle);
        } else {
          c->parent = nullptr;  // another thread's window outlives its parent here
          c->child = false;
        }
      }
    }
  }
  // Withdrawn before WM_DESTROY, so other processes stop finding the window by its title before
  // its handlers start tearing things down.
  Unpublish(hwnd);
  CallProcFor(hwnd, WM_DESTROY, 0, 0);
  for (HWND c : children) DestroyWindowTree(c);
  // The window is still in the table here, so a WM_NCDESTROY handler can still read its user data
  // through GetWindowLongPtr, typically to free the object behind it.
  CallProcFor(hwnd, WM_NCDESTROY, 0, 0);
  NotifyDisplayDestroyed(hwnd);
  std::vector<Undelivered> drained;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) return;
    ThreadQueue& q = *w->owner;
    // Messages still queued for the window are collected under the lock and handed to
    // DrainUndelivered only after it is released.
    DropQueuedForLocked(q, hwnd, &drained);
    // paintPending counts the windows of this queue that wait for painting. One that goes away
    // unpainted has to take its share with it, or the queue would keep expecting a paint.
    if (w->needsPaint) --q.paintPending;
    // These references are dropped without WM_KILLFOCUS or similar messages. Left in place,
    // GetFocus, GetActiveWindow and GetForegroundWindow would return a handle that no longer
    // exists.
    if (q.focus == hwnd) q.focus = nullptr;
    if (q.active == hwnd) q.active = nullptr;
    if (q.capture == hwnd) q.capture = nullptr;
    if (S().foreground == hwnd) S().foreground = nullptr;
    S().windows.erase(reinterpret_cast<std::uintptr_t>(hwnd));
  }
  DrainUndelivered(drained);
}

}  // namespace

BOOL DestroyWindow(HWND hwnd) {
  {
    auto q = CurrentQueue();
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (w->owner != q) {  // only the owner thread destroys a window
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    // A nested call from a handler counts as success; the outer DestroyWindowTree finishes the
    // work.
    if (w->destroying) return TRUE;
  }
  DestroyWindowTree(hwnd);
  return TRUE;
}

// ---- state ----------------------------------------------------------------------------------

BOOL IsWindow(HWND hwnd) {
  if (!hwnd) return FALSE;
  // A proxy handle stands for a window of another process, so the answer comes from ipc and not
  // from the local table.
  if (ipc::IsProxy(hwnd)) return ipc::RemoteAlive(hwnd) ? TRUE : FALSE;
  vek::MutexLock lk(S().mu);
  return FindLocked(hwnd) ? TRUE : FALSE;
}

// A window is visible only if it and every ancestor up to its top-level window have WS_VISIBLE. A
// child with the bit set inside a hidden parent gives FALSE, as does a child whose parent is gone.
BOOL IsWindowVisible(HWND hwnd) {
  if (ipc::IsProxy(hwnd)) return ipc::RemoteIsVisible(hwnd) ? TRUE : FALSE;
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  for (int depth = 0; w && depth < 64; ++depth) {
    if (!(w->style & WS_VISIBLE)) return FALSE;
    if (!w->child) return TRUE;
    w = FindLocked(w->parent);
  }
  return FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  // Only the window's own bit counts; a disabled parent is not considered.
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  bool wasDisabled = false;
  bool changed = false;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    wasDisabled = (w->style & WS_DISABLED) != 0;
    // Equality means a change because the two flags have opposite senses. Enabling a disabled
    // window compares true with true and sends WM_ENABLE; enabling an enabled one compares false
    // with true and sends nothing. The cast makes any nonzero BOOL count as true.
    changed = wasDisabled == static_cast<bool>(enable);
    if (enable) {
      w->style &= ~WS_DISABLED;
    } else {
      w->style |= WS_DISABLED;
    }
  }
  if (changed) SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  // The result is the previous state, not success: TRUE means the window was disabled before.
  return wasDisabled ? TRUE : FALSE;
}

BOOL ShowWindow(HWND hwnd, int cmd) {
  bool wasVisible = false;
  bool nowVisible = false;
  DWORD oldStyle = 0, newStyle = 0;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    oldStyle = w->style;
    wasVisible = (w->style & WS_VISIBLE) != 0;
    // Every command except SW_HIDE shows the window, but a message-only window stays hidden
    // whatever the command.
    nowVisible = cmd != SW_HIDE && !w->messageOnly;
    if (nowVisible) {
      w->style |= WS_VISIBLE;
    } else {
      w->style &= ~WS_VISIBLE;
    }
    // WS_MINIMIZE and WS_MAXIMIZE exclude each other, so setting one clears the other. Commands
    // not named here, such as SW_HIDE, leave both as they were.
    if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE) {
      w->style = (w->style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    } else if (cmd == SW_SHOWMAXIMIZED) {
      w->style = (w->style | WS_MAXIMIZE) & ~WS_MINIMIZE;
    } else if (cmd == SW_RESTORE || cmd == SW_SHOWNORMAL) {
      w->style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    }
    newStyle = w->style;
  }
  // WM_SHOWWINDOW is sent only when visibility really changes, whereas the two calls after it run
  // every time, since the minimised or maximised state may change while the window stays visible.
  if (wasVisible != nowVisible) SendMessage(hwnd, WM_SHOWWINDOW, nowVisible ? TRUE : FALSE, 0);
  NotifyDisplayShown(hwnd, nowVisible, cmd != SW_SHOWNOACTIVATE && cmd != SW_HIDE);
  AfterShowStateChange(hwnd, oldStyle, newStyle);
  // Reports whether the window was visible before, so FALSE on a first show is not a failure.
  return wasVisible ? TRUE : FALSE;
}

BOOL SetWindowText(HWND hwnd, const char* text) {
  if (ipc::IsProxy(hwnd)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text travels as WM_SETTEXT so that the window's own procedure can handle or alter it;
  // DefWindowProc is what stores it and publishes the new title.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

// Reads the stored title directly and sends no WM_GETTEXT. DefWindowProc answers WM_GETTEXT
// through this function, so sending it from here would recurse.
std::string GetWindowTextString(HWND hwnd) {
  if (ipc::IsProxy(hwnd)) {
    ipc::RemoteInfo info;
    return ipc::GetRemoteInfo(hwnd, &info) ? info.title : std::string();
  }
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return {};
  }
  return w->title;
}

int GetWindowText(HWND hwnd, char* buffer, int size) {
  if (buffer && size > 0) buffer[0] = '\0';
  return CopyOut(GetWindowTextString(hwnd), buffer, size);
}

int GetClassName(HWND hwnd, char* buffer, int size) {
  // Cleared first because the failure paths return without reaching CopyOut, and the caller should
  // still find a terminated string.
  if (buffer && size > 0) buffer[0] = '\0';
  if (ipc::IsProxy(hwnd)) {
    ipc::RemoteInfo info;
    return ipc::GetRemoteInfo(hwnd, &info) ? CopyOut(info.className, buffer, size) : 0;
  }
  std::string name;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
    name = w->className;
  }
  return CopyOut(name, buffer, size);
}

// A result of 0 may be a genuine value, such as user data never set. Success leaves the last error
// alone, so a caller who must tell the two apart clears it beforehand.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  switch (index) {
    case GWLP_WNDPROC:
      return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_USERDATA:
      return w->userData;
    case GWL_STYLE:
      return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE:
      return static_cast<LONG_PTR>(w->exStyle);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  LONG_PTR old = 0;
  switch (index) {
    case GWLP_WNDPROC:
      old = reinterpret_cast<LONG_PTR>(w->proc);
      w->proc = reinterpret_cast<WNDPROC>(value);
      break;
    case GWLP_USERDATA:
      old = w->userData;
      w->userData = value;
      break;
    case GWL_STYLE:
      old = static_cast<LONG_PTR>(w->style);
      // Only the stored bits change. No message is sent and the display is not told, which is what
      // ShowWindow and EnableWindow add.
      w->style = static_cast<DWORD>(value);
      break;
    case GWL_EXSTYLE:
      old = static_cast<LONG_PTR>(w->exStyle);
      w->exStyle = static_cast<DWORD>(value);
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
  }
  // Cleared on success so that an old value of 0 can be told from a failure.
  SetLastError(ERROR_SUCCESS);
  return old;
}

HWND GetParent(HWND hwnd) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A child's parent, or the owner of a popup, as the system answers.
  if (w->child || (w->style & WS_POPUP)) return w->parent;
  return nullptr;
}

HWND SetParent(HWND hwnd, HWND parent) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || (parent && parent != HWND_MESSAGE && !FindLocked(parent))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Walks up from the new parent. If A is the parent of B, SetParent(A, B) goes from B to A, meets
  // hwnd and is refused. Allowing it would make upward walks such as this one endless.
  for (HWND p = parent; p && p != HWND_MESSAGE;) {  // no cycles
    if (p == hwnd) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    Window* pw = FindLocked(p);
    p = pw ? pw->parent : nullptr;
  }
  HWND old = w->parent;
  if (parent == HWND_MESSAGE) {
    w->messageOnly = true;
    w->parent = nullptr;
  } else {
    w->parent = parent;
  }
  return old;
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // Siblings share the parent and are of the same kind, so a child is never listed beside a popup
  // that has the same window as its owner.
  auto sibling = [&](const Window& c) { return c.child == w->child && c.parent == w->parent && c.messageOnly == w->messageOnly; };
  switch (cmd) {
    case GW_OWNER:
      return w->child ? nullptr : w->parent;
    case GW_CHILD:
      for (auto& [v, c] : S().windows) {
        if (c->child && c->parent == hwnd) return c->handle;
      }
      return nullptr;
    case GW_HWNDFIRST:
      // The table is ordered by handle value, and that order stands in for the stacking order
      // here. The first sibling may be hwnd itself.
      for (auto& [v, c] : S().windows) {
        if (sibling(*c)) return c->handle;
      }
      return nullptr;
    case GW_HWNDNEXT: {
      // Starts strictly after hwnd, so repeated GW_HWNDNEXT calls visit each sibling once and end
      // with null.
      auto it = S().windows.upper_bound(reinterpret_cast<std::uintptr_t>(hwnd));
      for (; it != S().windows.end(); ++it) {
        if (sibling(*it->second)) return it->second->handle;
      }
      return nullptr;
    }
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !rect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  POINT o = OriginLocked(w);
  // Only the position is converted to screen coordinates; width and height come from the stored
  // rectangle.
  rect->left = o.x;
  rect->top = o.y;
  rect->right = o.x + (w->rect.right - w->rect.left);
  rect->bottom = o.y + (w->rect.bottom - w->rect.top);
  return TRUE;
}

// Windows have no frame in this layer, so the client area is as large as the window, with its
// corner at (0, 0).
BOOL GetClientRect(HWND hwnd, RECT* rect) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w || !rect) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  *rect = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!(flags & SWP_NOSIZE) && !ChangeFromDisplay()) ClampToTrackSize(hwnd, &cx, &cy);
  bool moved = false;
  bool sized = false;
  RECT r;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!(flags & SWP_NOZORDER)) {
      if (insertAfter == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (insertAfter == HWND_NOTOPMOST) w->exStyle &= ~WS_EX_TOPMOST;
    }
    r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
      // Compared before r is overwritten. Moving shifts all four edges: (10, 10)-(110, 60) moved
      // to x = 30, y = 10 becomes (30, 10)-(130, 60), so the size check below still sees the old
      // size.
      moved = x != r.left || y != r.top;
      r.right += x - r.left;
      r.bottom += y - r.top;
      r.left = x;
      r.top = y;
    }
    if (!(flags & SWP_NOSIZE)) {
      cx = std::max(cx, 0);
      cy = std::max(cy, 0);
      sized = cx != r.right - r.left || cy != r.bottom - r.top;
      r.right = r.left + cx;
      r.bottom = r.top + cy;
    }
    w->rect = r;
  }
  // Everything from here on runs without the lock, since handlers may call back into these
  // functions. The messages use the local copy r, and showing or hiding comes last so that the
  // geometry is already in place.
  if (moved || sized) NotifyDisplayMoved(hwnd);
  if (moved) SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(r.left), static_cast<WORD>(r.top)));
  if (sized) {
    SendMessage(hwnd, WM_SIZE, 0,
                MAKELPARAM(static_cast<WORD>(r.right - r.left), static_cast<WORD>(r.bottom - r.top)));
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, SW_SHOWNOACTIVATE);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- focus, activation, painting -------------------------------------------------------------

HWND SetFocus(HWND hwnd) {
  auto q = CurrentQueue();
  HWND old = nullptr;
  {
    vek::MutexLock lk(S().mu);
    if (hwnd) {
      Window* w = FindLocked(hwnd);
      // Focus is kept per thread, so a thread can only focus a window it owns. A null hwnd skips
      // the check and simply clears the focus.
      if (!w || w->owner != q) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
      }
    }
    old = q->focus;
    q->focus = hwnd;
  }
  if (old != hwnd) {
    // The queue already holds the new focus, so GetFocus in either handler returns hwnd. The loser
    // is told first, and each message names the other window.
    if (old) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (hwnd) SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return old;
}

HWND GetFocus() {
  auto q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  return q->focus;
}

HWND GetActiveWindow() {
  auto q = CurrentQueue();
  vek::MutexLock lk(S().mu);
  return q->active;
}

// The foreground window is kept per process. A window of another process becomes the foreground
// window of its own process when that process accepts.
BOOL SetForegroundWindow(HWND hwnd) {
  if (ipc::IsProxy(hwnd)) return ipc::RemoteSetForeground(hwnd) ? TRUE : FALSE;
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    S().foreground = hwnd;
    // The active window is recorded on the owner's queue, which need not be that of the calling
    // thread.
    w->owner->active = hwnd;
  }
  NotifyDisplayForeground(hwnd);
  return TRUE;
}

HWND GetForegroundWindow() {
  vek::MutexLock lk(S().mu);
  return S().foreground;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL) {
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    const RECT client{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    RECT add = client;
    if (rect) {
      add.left = std::max(rect->left, client.left);
      add.top = std::max(rect->top, client.top);
      add.right = std::min(rect->right, client.right);
      add.bottom = std::min(rect->bottom, client.bottom);
    }
    if (add.left < add.right && add.top < add.bottom) {
      RECT& u = w->updateRect;
      // An empty update rectangle is replaced, not merged, since merging with zeros would stretch
      // the area to the corner. Otherwise the bounding box is kept: (0, 0)-(10, 10) and (20,
      // 20)-(30, 30) give (0, 0)-(30, 30).
      if (u.left >= u.right || u.top >= u.bottom) {
        u = add;
      } else {
        u.left = std::min(u.left, add.left);
        u.top = std::min(u.top, add.top);
        u.right = std::max(u.right, add.right);
        u.bottom = std::max(u.bottom, add.bottom);
      }
    }
    // Counted once per window however often it is invalidated, which keeps paintPending in step
    // with the flags. A rectangle wholly outside the client area still requests a paint.
    if (!w->needsPaint) {
      w->needsPaint = true;
      ++w->owner->paintPending;
      WakeLocked(*w->owner);
    }
  }
  NotifyDisplayInvalidated(hwnd, rect);
  return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
  {
    vek::MutexLock lk(S().mu);
    Window* w = FindLocked(hwnd);
    if (!w) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    if (!w->needsPaint) return TRUE;
    // Cleared before WM_PAINT is sent, so an InvalidateRect made by the handler counts as a new
    // request and is not lost.
    w->needsPaint = false;
    --w->owner->paintPending;
  }
  SendMessage(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
  if (ipc::IsProxy(hwnd)) {
    ipc::RemoteInfo info;
    if (!ipc::GetRemoteInfo(hwnd, &info)) return 0;
    if (processId) *processId = info.pid;
    return info.tid;
  }
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  if (processId) *processId = static_cast<DWORD>(getpid());
  return w->owner->tid;
}

// ---- default processing -------------------------------------------------------------------

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      // CreateWindowEx takes zero as a refusal, so a window that leaves WM_NCCREATE to the default
      // needs a nonzero answer here.
      return TRUE;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_SETTEXT: {
      bool republish = false;
      {
        vek::MutexLock lk(S().mu);
        Window* w = FindLocked(hwnd);
        if (!w) return FALSE;
        const char* text = reinterpret_cast<const char*>(lParam);
        std::string t = text ? text : "";
        // An unchanged title returns early, which avoids withdrawing the window and perhaps losing
        // the title to a waiting successor.
        if (t == w->title) return TRUE;
        w->title = std::move(t);
        republish = w->created && !w->child && !w->messageOnly;
      }
      if (republish) {
        // The window is found under its new title only.
        Unpublish(hwnd);
        Publish(hwnd);
      }
      NotifyDisplayTitle(hwnd);
      return TRUE;
    }
    case WM_GETTEXT:
      return CopyOut(GetWindowTextString(hwnd), reinterpret_cast<char*>(lParam), static_cast<int>(wParam));
    case WM_NCHITTEST:
      return HTCLIENT;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before the comparison, so 0x1233 is treated as 0x1230.
      switch (wParam & ~static_cast<WPARAM>(0xF)) {
        case win::SC_RESTORE:
          ShowWindow(hwnd, SW_RESTORE);
          break;
        case win::SC_MINIMIZE:
          ShowWindow(hwnd, SW_MINIMIZE);
          break;
        case win::SC_MAXIMIZE:
          ShowWindow(hwnd, SW_SHOWMAXIMIZED);
          break;
        case win::SC_CLOSE:
          // Sent as WM_CLOSE and not destroyed directly, so the window's procedure can ask the
          // user or refuse.
          SendMessage(hwnd, WM_CLOSE, 0, 0);
          break;
        default:
          break;
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return proc ? proc(hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- finding -------------------------------------------------------------------------------

HWND FindWindow(const char* className, const char* title) {
  {
    vek::MutexLock lk(S().mu);
    // Windows of this process come first, in handle order; other processes are asked only when
    // none matches, and after the lock is released.
    for (auto& [v, w] : S().windows) {
      if (IsTopLevel(*w) && MatchesFind(*w, className, title)) return w->handle;
    }
  }
  return ipc::FindRemote(className, title);
}

HWND FindWindowEx(HWND parent, HWND childAfter, const char* className, const char* title) {
  if (!parent && !childAfter) return FindWindow(className, title);
  vek::MutexLock lk(S().mu);
  // Starts strictly after childAfter, so passing each result back in walks through all matches.
  // The handle need not belong to a live window, as only its value is used.
  auto it = childAfter ? S().windows.upper_bound(reinterpret_cast<std::uintptr_t>(childAfter)) : S().windows.begin();
  for (; it != S().windows.end(); ++it) {
    const Window& w = *it->second;
    bool under = false;
    if (parent == HWND_MESSAGE) {
      under = w.messageOnly;
    } else if (!parent) {
      under = IsTopLevel(w);
    } else {
      under = w.child && w.parent == parent;
    }
    if (under && MatchesFind(w, className, title)) return w.handle;
  }
  return nullptr;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // The list is a snapshot, so the callback runs without the lock and may create or destroy
  // windows. A window destroyed meanwhile is still passed on, so a callback that destroys windows
  // should expect dead handles.
  std::vector<HWND> list;
  {
    vek::MutexLock lk(S().mu);
    for (auto& [v, w] : S().windows) {
      if (IsTopLevel(*w) && !w->destroying) list.push_back(w->handle);
    }
  }
  for (HWND h : ipc::EnumRemote()) list.push_back(h);
  for (HWND h : list) {
    if (!proc(h, lParam)) return TRUE;
  }
  return TRUE;
}

UINT RegisterWindowMessage(const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return ipc::RegisteredMessage(name);
}

// False for a window that has no title, is not top-level or was refused because its title was
// taken.
bool win::IsWindowPublished(HWND hwnd) {
  vek::MutexLock lk(S().mu);
  Window* w = FindLocked(hwnd);
  return w && w->published;
}

