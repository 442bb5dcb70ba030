#pragma once
// KeptWindow: a pop-up the main window keeps across uses, by its object and the handle it had.
// Such a window deletes its object when it is destroyed (with its owner, or on its own), so the
// object is touched only while that handle is still a window.
#include "platform/dui/window_wnd.h"
#include "platform/win/window.h"

class KeptWindow {
 public:
  // The window, kept with the handle it has now (none: nothing kept).
  void Keep(DuiLib::CWindowWnd* window) { Keep(window, window != nullptr ? window->GetHWND() : nullptr); }
  void Keep(DuiLib::CWindowWnd* window, HWND hwnd) {
    window_ = window;
    hwnd_ = hwnd;
  }
  void Forget() { Keep(nullptr, nullptr); }
  // Whether a window was kept (it may have gone since).
  bool Kept() const { return window_ != nullptr; }
  // The window while its handle is one, else null.
  DuiLib::CWindowWnd* Get() const { return window_ != nullptr && ::IsWindow(hwnd_) ? window_ : nullptr; }
  HWND Handle() const { return hwnd_; }

 private:
  DuiLib::CWindowWnd* window_ = nullptr;
  HWND hwnd_ = nullptr;
};
