#pragma once
// Tests only: counts the evaluation events (kind 2) of the interface's status callback, so a test
// can wait for the n-th evaluation its instance's thread finishes.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "engine/api/pexapi.h"

namespace pexapi_test {

struct status_events {
  static int on_status(HPXEINST, int kind, int, void*, void*) {
    std::lock_guard<std::mutex> g(lock());
    if (kind == 2) ++count();
    changed().notify_all();
    return 0;
  }
  // Waits (bounded by limit) until n evaluation events have come.
  static bool wait_for(int n, std::chrono::seconds limit = std::chrono::seconds(120)) {
    std::unique_lock<std::mutex> g(lock());
    return changed().wait_for(g, limit, [n] { return count() >= n; });
  }
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::condition_variable& changed() {
    static std::condition_variable c;
    return c;
  }
  static int& count() {
    static int n = 0;
    return n;
  }
};

}  // namespace pexapi_test
