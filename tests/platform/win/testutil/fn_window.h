#pragma once
// Test helpers: windows whose procedure is a std::function given at creation.
#include <chrono>
#include <functional>
#include <thread>

#include "platform/win/window.h"

namespace wintest {

using Handler = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

inline LRESULT FunctionProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCT*>(l);
    SetWindowLongPtr(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
  }
  auto* fn = reinterpret_cast<Handler*>(GetWindowLongPtr(h, GWLP_USERDATA));
  if (fn && *fn) return (*fn)(h, m, w, l);
  return DefWindowProc(h, m, w, l);
}

inline const char* FunctionClass() {
  static const bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = FunctionProc;
    wc.lpszClassName = "VekTestFunctionWindow";
    return RegisterClass(&wc) != FALSE;
  }();
  (void)registered;
  return "VekTestFunctionWindow";
}

// A window handled by *fn (which must outlive it); message-only unless a parent is given.
inline HWND MakeWindow(Handler* fn, const char* title = nullptr, HWND parent = HWND_MESSAGE, DWORD style = 0) {
  return CreateWindowEx(0, FunctionClass(), title, style, 0, 0, 100, 50, parent, nullptr, nullptr, fn);
}

// Dispatches whatever is queued for the calling thread.
inline int Pump() {
  int n = 0;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    DispatchMessage(&msg);
    ++n;
  }
  return n;
}

// Pumps the calling thread's messages until pred holds (true) or `ms` pass (false).
template <typename Pred>
bool PumpUntil(Pred pred, int ms = 3000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    Pump();
    if (pred()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace wintest
