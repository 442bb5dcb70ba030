#pragma once
// Test fixture of the item windows' runs on top of the item window base's: MicTap on the fake
// microphone (three seconds of content, then held), a thread moving the manual clock freely
// while a call runs (WithClockMoving of the base moves it only while the UI thread sleeps on it),
// count-down seconds, and a window titled as the engine host
// that keeps the task texts it is sent.
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/exam/testutil/item_window_fixture.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "platform/win/window.h"
#include "platform/winmm/fake_device.h"

namespace itemtest {

class ItemRunFixture : public ItemWindowFixture {
 protected:
  static constexpr std::uint64_t kMicContent = 96000;  // three seconds at 16 kHz, 16 bit
  void SetUp() override {
    ItemWindowFixture::SetUp();
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
    std::filesystem::create_directories(dir_ + "/userdata/record");
    winmm::FakeDevice mic;
    mic.rampBytes = kMicContent;
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
  }
  // Call after the derived fixture destroyed its window.
  void TearDown() override {
    if (engine_ != nullptr) ::DestroyWindow(engine_);
    engine_ = nullptr;
    ItemWindowFixture::TearDown();
    winmm::UseSystemDevices();
  }

  // Runs fn while a second thread moves the manual clock on freely, 10 ms every 2 ms of real
  // time, for at most `rounds` steps (the stream library's waits, which do not sleep on the
  // clock in a way WithClockMoving could follow).
  void WithClockRunning(const std::function<void()>& fn, int rounds) {
    std::atomic<bool> done{false};
    std::thread pusher([&] {
      for (int round = 0; round < rounds && !done.load(); ++round) {
        usleep(2000);
        harness_->Clock().Advance(10);
      }
    });
    fn();
    done = true;
    pusher.join();
  }
  // One second of the manual clock (one count-down tick).
  void Second() {
    WithClockMoving([this] {
      harness_->Advance(1000, 100);
      Pump();
    });
  }
  // A window titled as the engine host that keeps the task texts it is sent.
  void StartEngineWindow() {
    engineFn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA) {
        auto* cds = reinterpret_cast<COPYDATASTRUCT*>(l);
        engineGot_.emplace_back(static_cast<const char*>(cds->lpData));
        return 1;
      }
      return ::DefWindowProc(h, m, w, l);
    };
    engine_ = wintest::MakeWindow(&engineFn_, "RidiruVI", nullptr, 0);
  }
  // How many pages the factory opened whose entry starts with prefix.
  int FactoryCount(const std::string& prefix) const {
    int n = 0;
    for (const std::string& p : factory_.pages) n += p.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

  // The wait window's entries of the paper ("CreateLoadingScoreWnd:<paper>:<homework>:<flag>").
  std::vector<std::string> LoadingScoreWindows(const std::string& pubNo) const {
    std::vector<std::string> out;
    for (const std::string& p : factory_.pages) {
      if (p.rfind("CreateLoadingScoreWnd:" + pubNo + ":", 0) == 0) out.push_back(p);
    }
    return out;
  }
  // Whether the window has handed its scores over to the wait window. The engine host answers on
  // its own time, so either order is the window's: a last answer after the paper's end tells the
  // wait window (opened with answers outstanding, flag 0) that the wait is over (1218); answers
  // all in before the end open it with nothing outstanding (flag 1), and it goes on by itself.
  bool ScoresHandedOver(const std::string& pubNo) const {
    for (const std::string& w : LoadingScoreWindows(pubNo)) {
      if (w.size() >= 2 && w.compare(w.size() - 2, 2, ":1") == 0) return true;
    }
    return !LoadingGot(WM_SCORE_WAIT_END).empty();
  }
  // Once ScoresHandedOver: one wait window, and the wait's end (0, every answer scored) told to it
  // only when it was opened with answers outstanding.
  void ExpectOneCleanHandOver(const std::string& pubNo) const {
    const std::vector<std::string> windows = LoadingScoreWindows(pubNo);
    ASSERT_EQ(windows.size(), 1u);
    const bool allIn = windows[0].compare(windows[0].size() - 2, 2, ":1") == 0;
    const auto got = LoadingGot(WM_SCORE_WAIT_END);
    if (allIn) {
      EXPECT_TRUE(got.empty()) << windows[0];
    } else {
      ASSERT_EQ(got.size(), 1u) << windows[0];
      EXPECT_EQ(static_cast<LPARAM>(got[0].lParam), 0);
    }
  }

  wintest::Handler engineFn_;
  HWND engine_ = nullptr;
  std::vector<std::string> engineGot_;
};

}  // namespace itemtest
