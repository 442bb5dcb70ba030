#include "platform/win/host_window.h"

#include "platform/win/process.h"

namespace win {

HostWindow::~HostWindow() {
  if (hwnd_ != nullptr && IsWindow(hwnd_)) {
    HWND window = hwnd_;
    SetWindowLongPtr(window, GWLP_USERDATA, 0);
    hwnd_ = nullptr;
    DestroyWindow(window);
  }
}

HWND HostWindow::CreateHostWindow(const char* className, DWORD exStyle, const char* title, DWORD style, int width,
                                  int height) {
  WNDCLASS wc;
  wc.lpfnWndProc = WndProc;
  wc.lpszClassName = className;
  RegisterClass(&wc);
  if (!CreateWindowEx(exStyle, className, title, style, 0, 0, width, height, nullptr, nullptr, nullptr, this)) {
    hwnd_ = nullptr;
    return nullptr;
  }
  return hwnd_;
}

void HostWindow::RunMessageLoop() {
  MSG msg;
  while (hwnd_ != nullptr) {
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) break;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

LRESULT HostWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<HostWindow*>(reinterpret_cast<CREATESTRUCT*>(lParam)->lpCreateParams);
    self->hwnd_ = hwnd;
    SetWindowLongPtr(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    SetWindowLongPtr(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    // Wakes the window's loop, which ends with the window.
    PostThreadMessage(GetCurrentThreadId(), WM_NULL, 0, 0);
    return 0;
  }
  return self->OnWindowMessage(msg, wParam, lParam);
}

}  // namespace win
