#pragma once
// Test-only: the modal loading window of the tests and scenes as a wait. A job on a pool thread
// closes the window it stands in front of (Close with its code); the window's run (Wait) ends with
// that code. Each wait takes the next close, one that came before the wait too; a wait is bounded.
#include <atomic>
#include <chrono>
#include <thread>

namespace followtest {

class AwaitedLoading {
 public:
  void Close(int code) {
    code_ = code;
    ++closes_;
  }
  int Wait(std::chrono::milliseconds bound) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (closes_.load() <= consumed_ && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ++consumed_;
    return code_.load();
  }

 private:
  std::atomic<int> closes_{0};
  int consumed_ = 0;
  std::atomic<int> code_{0};
};

}  // namespace followtest
