#pragma once
// HostWindow: the base of a program's own top-level window that runs the program's messages
// itself (the engine host's window, the telemetry relay's). It registers the window class, binds
// the window to the object from WM_NCCREATE to WM_NCDESTROY (the derived class sees every message
// in between through OnWindowMessage) and runs the modal loop until the window is gone.
//
// Threads: the window, its loop and the object belong to the thread that creates the window.
#include "platform/win/types.h"
#include "platform/win/window.h"

namespace win {

class VEK_EXPORT HostWindow {
 public:
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;

  HWND GetSafeHwnd() const { return hwnd_; }
  // Runs the thread's messages until the window is destroyed, WM_QUIT comes or the queue fails.
  void RunMessageLoop();

 protected:
  HostWindow() = default;
  // A window the derived destructor left open is unbound (its messages no longer reach the
  // object, which is gone) and destroyed.
  virtual ~HostWindow();

  // Registers the class `className` for this window procedure (a class already registered stays
  // as it is) and creates the window bound to this object; null when the window is not made.
  HWND CreateHostWindow(const char* className, DWORD exStyle, const char* title, DWORD style, int width,
                        int height);
  // The window's messages from WM_NCCREATE on (that one included), WM_NCDESTROY aside: the base
  // unbinds the window there, forgets its handle and wakes the loop, which ends.
  virtual LRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;

  HWND hwnd_ = nullptr;

 private:
  static LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

}  // namespace win
