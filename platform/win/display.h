#pragma once
// The desktop behind the window system.
//
// Without a display every window lives in memory only (visibility, focus and rectangles are
// state). A display shows the top-level windows of one thread, the UI thread, on a real desktop
// and feeds the user's input back as window messages. The window system tells the display what
// happens to those windows (created, shown, moved, retitled, invalidated, destroyed, made
// foreground, capture) and lets it turn its own event loop inside every message wait of the UI
// thread; the display tells the window system what the user did through the Display* functions
// below and ordinary posted messages (mouse, keys, characters, close requests).
//
// Which display a process uses is read once from VEK_DISPLAY ("headless" or "gtk"); without it
// the GTK display is used when a desktop is reachable (DISPLAY or WAYLAND_DISPLAY set), else
// none. The GTK display is a library of its own (libplat_gtk.so) that is loaded only when chosen,
// so programs and tests that stay headless never load the toolkit.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/win/window.h"

namespace win {

// A top-level window as a display first sees it.
struct DisplayWindowInfo {
  HWND hwnd = nullptr;
  HWND owner = nullptr;  // shown above its owner
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  UINT classStyle = 0;
  RECT rect;  // screen co-ordinates of the client area
  SIZE corners;  // rounded corners (SetWindowCorners)
  bool visible = false;
};

// A message box open on the desktop, as the kit's test report lists it: screen co-ordinates of
// its client area, its text and its buttons (their answer, label and place), in order.
struct MessageBoxView {
  HWND owner = nullptr;
  std::string caption, text;
  RECT rect{};
  RECT textRect{};
  struct Button {
    int answer = 0;  // IDOK, IDCANCEL, IDYES, IDNO
    std::string label;
    RECT rect{};
  };
  std::vector<Button> buttons;
};

class VEK_EXPORT Display {
 public:
  virtual ~Display() = default;
  virtual std::string Name() const = 0;
  // Called once, on the thread that becomes the UI thread. wakeFd becomes readable whenever a
  // message is queued for that thread; the display's loop must wake for it. False when the
  // desktop cannot be reached.
  virtual bool Open(int wakeFd) = 0;

  // ---- from the window system: UI thread only, never with the window system's lock held ----
  virtual void WindowCreated(const DisplayWindowInfo& info) = 0;
  // Any window of the UI thread (child windows included).
  virtual void WindowShown(HWND hwnd, bool visible, bool activate) = 0;
  // A top-level window's client area in screen co-ordinates; a child window's rectangle in the
  // client co-ordinates of its top-level window.
  virtual void WindowMoved(HWND hwnd, const RECT& rect) = 0;
  virtual void WindowTitleChanged(HWND hwnd, const std::string& title) = 0;
  // A part of the client area (null: all) needs painting; WM_PAINT follows.
  virtual void WindowInvalidated(HWND hwnd, const RECT* rect) = 0;
  virtual void WindowDestroyed(HWND hwnd) = 0;
  // Rounded corners of a top-level window (0, 0: square).
  virtual void WindowCorners(HWND hwnd, int cx, int cy) = 0;
  virtual void ForegroundSet(HWND hwnd) = 0;
  virtual void CaptureSet(HWND hwnd) = 0;  // null: released

  // What a window painted: premultiplied ARGB, 32 bits a pixel, rows of stride bytes, covering
  // the client area; dirty is the part that changed.
  virtual void Present(HWND hwnd, const std::uint32_t* pixels, int width, int height, int stride,
                       const RECT& dirty) = 0;
  // The pointer in screen co-ordinates.
  virtual bool CursorPos(POINT* pt) = 0;

  // Runs the display's loop once: dispatches what is pending, waiting at most timeoutMs
  // (negative: no limit) for an event or the wake-up descriptor.
  virtual void Wait(int timeoutMs) = 0;
  // Dispatches what is pending without waiting.
  virtual void Pump() = 0;

  // ---- message boxes (MessageBox, window.h) ----
  // Shows a message box with the buttons of type (MB_OK, MB_OKCANCEL, MB_YESNO; an icon flag),
  // modal to owner (a top-level window on the display, or none), and calls answered once, on
  // the UI thread, with the button chosen (IDOK, IDCANCEL, IDYES, IDNO). The box's number, or 0
  // when the display shows no message boxes. UI thread only.
  virtual int OpenMessageBox(HWND /*owner*/, const std::string& /*text*/, const std::string& /*caption*/,
                             UINT /*type*/, std::function<void(int)> /*answered*/) {
    return 0;
  }
  // Takes a box off the desktop without an answer (its callback is not called). UI thread only.
  virtual void CloseMessageBox(int /*box*/) {}
  // The boxes open now. UI thread only.
  virtual std::vector<MessageBoxView> MessageBoxes() { return {}; }
  // Runs fn on the UI thread soon; callable from any thread. False when the display cannot.
  virtual bool Invoke(std::function<void()> /*fn*/) { return false; }

  // The desktop's clipboard (clipboard.h), when the display offers one: its text in UTF-8.
  virtual bool HasClipboard() const { return false; }
  virtual bool ReadClipboardText(std::string* /*text*/) { return false; }
  virtual void WriteClipboardText(const std::string& /*text*/) {}
};

// "gtk" or "headless": the display this process uses (read once).
VEK_EXPORT std::string DisplayChoice();
// Starts the chosen display on the calling thread, which becomes the UI thread (a display is
// also started by the first top-level window shown). True when a display runs on this thread.
// When the display cannot be loaded or opened the process stays headless (logged once).
VEK_EXPORT bool StartDisplay();
// Installs a display to start instead of the chosen one (before any display started).
VEK_EXPORT bool UseDisplay(std::unique_ptr<Display> display);
// The running display, or none.
VEK_EXPORT Display* CurrentDisplay();
VEK_EXPORT bool IsDisplayThread();
// True when the window is a top-level window shown through the display.
VEK_EXPORT bool IsWindowOnDisplay(HWND hwnd);
// Hands what a window painted to the display; FALSE when the window is not on a display.
VEK_EXPORT BOOL PresentWindowPixels(HWND hwnd, const std::uint32_t* pixels, int width, int height, int stride,
                                    const RECT& dirty);
// The message boxes the calling thread's display shows now (none off the UI thread).
VEK_EXPORT std::vector<MessageBoxView> MessageBoxesShown();
// Rounded corners of a top-level window, for the display's window shape (kept with the window).
VEK_EXPORT BOOL SetWindowCorners(HWND hwnd, int cx, int cy);

// Loads "libplat_<part>.so" from the folder of the platform's own libraries (once per process)
// and returns its extern "C" entry point, or null (logged).
VEK_EXPORT void* LoadPlatformPart(const std::string& part, const char* entry);

// ---- from the display: UI thread only ------------------------------------------------------------
// The user moved or resized a top-level window (screen co-ordinates of its client area): the
// rectangle is updated and WM_MOVE / WM_SIZE sent, and a resized window is invalidated. The
// display is not told of the change it reported.
VEK_EXPORT void DisplayWindowMoved(HWND hwnd, const RECT& rect);
// The desktop gave (or took) keyboard focus to a top-level window: it becomes (or stops being)
// the active and foreground window, with WM_ACTIVATE, WM_SETFOCUS and WM_KILLFOCUS as usual.
VEK_EXPORT void DisplayWindowActivated(HWND hwnd, bool active);
// The pointer left a window: WM_MOUSELEAVE is posted when TrackMouseEvent asked for it.
VEK_EXPORT void DisplayMouseLeft(HWND hwnd);
// The desktop's resolution in dots per inch (96 unscaled).
VEK_EXPORT void DisplayDpiChanged(UINT dpi);

}  // namespace win

// Mouse tracking: TME_LEAVE asks for one WM_MOUSELEAVE when the pointer leaves the window.
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_CANCEL = 0x80000000;
struct TRACKMOUSEEVENT {
  DWORD cbSize = sizeof(TRACKMOUSEEVENT);
  DWORD dwFlags = 0;
  HWND hwndTrack = nullptr;
  DWORD dwHoverTime = 0;
};
VEK_EXPORT BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);

// The update rectangle: what InvalidateRect asked to repaint since the last ValidateRect (the
// bounding rectangle of the requests), in client co-ordinates.
VEK_EXPORT BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
VEK_EXPORT BOOL ValidateRect(HWND hwnd, const RECT* rect);
VEK_EXPORT UINT GetDpiForSystem();
