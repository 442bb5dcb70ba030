#pragma once
// Test-only support of the client/app tests: the folders of the user and the machine kept apart
// from every other process of this user for the whole test program, a clock that moves by itself
// while a test thread sits in a modal loop, and the frame behind a window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "client/ui/layout_frame.h"
#include "platform/dui/harness.h"
#include "platform/win/clock.h"
#include "platform/win/testutil/scratch.h"
#include "platform/win/window.h"

namespace apptest {

// The runtime folder (published windows, mutexes), the user's data folder and the machine store
// of the test program: private scratch folders, so that no window, mutex or registry value of
// another program of this user is seen or touched.
class IsolatedUserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    root_.emplace("/tmp/vek-apptest-XXXXXX");
    for (const char* sub : {"/runtime", "/data", "/hklm"}) ::mkdir((root_->path() + sub).c_str(), 0700);
    runtime_.emplace("XDG_RUNTIME_DIR", root_->path() + "/runtime");
    data_.emplace("XDG_DATA_HOME", root_->path() + "/data");
    hklm_.emplace("VEK_HKLM_DIR", root_->path() + "/hklm");
  }
  void TearDown() override {
    hklm_.reset();
    data_.reset();
    runtime_.reset();
    root_.reset();
  }

 private:
  std::optional<testutil::ScratchDir> root_;
  std::optional<testutil::ScopedEnv> runtime_, data_, hklm_;
};

// Moves a manual clock forward by step every real millisecond until stopped, so that timers of a
// modal loop the test thread sits in come due.
class ClockTicker {
 public:
  ClockTicker(win::ManualClock& clock, std::uint64_t stepMs) : clock_(clock) {
    thread_ = std::thread([this, stepMs] {
      while (!stop_.load()) {
        clock_.Advance(stepMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  ~ClockTicker() {
    stop_.store(true);
    thread_.join();
  }

 private:
  win::ManualClock& clock_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The frame of a window made by the window kit (null for another window).
inline CLayoutFrame* FrameOf(HWND hwnd) {
  auto* window = reinterpret_cast<DuiLib::CWindowWnd*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
  return dynamic_cast<CLayoutFrame*>(window);
}

inline RECT RectOf(HWND hwnd) {
  RECT rc{};
  ::GetWindowRect(hwnd, &rc);
  return rc;
}

// Posts a click on the named control, so that a modal loop of the frame takes it.
inline void PostClick(DuiLib::CPaintManagerUI& pm, const char* name) {
  POINT pt;
  ASSERT_TRUE(DuiLib::CUiHarness::CenterOf(pm, name, &pt)) << name;
  LPARAM at = MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
  ::PostMessage(pm.GetPaintWindow(), WM_LBUTTONDOWN, 0, at);
  ::PostMessage(pm.GetPaintWindow(), WM_LBUTTONUP, 0, at);
}

}  // namespace apptest
