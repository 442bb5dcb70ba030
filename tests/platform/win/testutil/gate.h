#pragma once
// Test-only: a gate that holds the jobs waiting on it until it opens, and a bounded real-time wait
// for a condition (the worker pool's and the long jobs' tests).
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testutil {

class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [this] { return open_; });
  }
  void Open() {
    {
      std::lock_guard<std::mutex> lock(m_);
      open_ = true;
    }
    cv_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool open_ = false;
};

// Polls done every 10 ms for up to 30 s; its last answer.
template <class F>
bool WaitFor(F done) {
  for (int i = 0; i < 3000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

}  // namespace testutil
