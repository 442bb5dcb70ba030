#pragma once
// A bare frame for tests of the page controllers: a popup window of the given size that deletes
// itself when it is gone, counting the messages it was sent and the live frames.
#include <atomic>
#include <vector>

#include "platform/dui/dui.h"

namespace mainframetest {

class TestFrame : public DuiLib::CWindowWnd {
 public:
  static inline std::atomic<int> alive{0};
  // The frame with its window, hidden, at (x, y).
  static TestFrame* Open(int width = 400, int height = 300, int x = 10, int y = 10) {
    auto* frame = new TestFrame;
    frame->Create(nullptr, "TestFrame", WS_POPUP, 0, x, y, width, height);
    return frame;
  }
  std::vector<UINT> received;

 protected:
  TestFrame() { ++alive; }
  ~TestFrame() override { --alive; }
  LPCTSTR GetWindowClassName() const override { return "VekTestFrame"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg >= WM_USER) received.push_back(uMsg);
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

}  // namespace mainframetest
