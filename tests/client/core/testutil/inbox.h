#pragma once
// A window on the test thread that keeps what is posted to it.
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "platform/win/window.h"

namespace testutil {

struct Posted {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

class Inbox {
 public:
  Inbox() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "TestInbox";
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "TestInbox", nullptr, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  }
  ~Inbox() { DestroyWindow(hwnd); }
  // What arrived since the last Take, in order.
  std::vector<Posted> Take() {
    Drain();
    std::vector<Posted> out;
    out.swap(got);
    return out;
  }
  void Drain() {
    MSG m;
    while (PeekMessage(&m, hwnd, 0, 0, PM_REMOVE)) got.push_back({m.message, m.wParam, m.lParam});
  }
  // Takes messages until one of the kind arrives (true) or about `ms` passed (false).
  bool WaitFor(UINT message, int ms = 60000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      Drain();
      for (const Posted& p : got) {
        if (p.msg == message) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  std::vector<Posted> Of(UINT message) const {
    std::vector<Posted> out;
    for (const Posted& p : got) {
      if (p.msg == message) out.push_back(p);
    }
    return out;
  }
  HWND hwnd;
  std::vector<Posted> got;
};

// Waits up to about `ms` for the condition.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 60000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace testutil
