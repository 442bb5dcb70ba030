#pragma once
// Test helper: a wait on another process (a relay, a host, a stand-in client) that lasts as long
// as that process keeps making progress. A fixed deadline fits an idle machine; on a loaded
// two-core machine the sanitised peer may take several times as long and still be right, so the
// wait gives up only when what it sees has not changed for a while (the stall bound) or after an
// overall bound, and then says what it last saw.
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

namespace testutil {

struct ProgressWaitResult {
  bool done = false;
  std::string last;      // what was seen at the end: the state's description
  double waited_s = 0;   // seconds of wall time
  bool stalled = false;  // gave up on the stall bound (no change seen), not the overall bound

  explicit operator bool() const { return done; }
  // For a failure message: "after 12.3 s (no change for the last 60 s): <last>".
  std::string Describe() const {
    char head[96];
    std::snprintf(head, sizeof head, "after %.1f s%s: ", waited_s, stalled ? " (no change seen for the stall bound)" : "");
    return head + last;
  }
};

struct ProgressWaitBounds {
  std::chrono::milliseconds stall{std::chrono::seconds(45)};
  std::chrono::milliseconds overall{std::chrono::seconds(100)};
  std::chrono::milliseconds poll{std::chrono::milliseconds(20)};
};

// Calls step (moves a manual clock, pumps messages; may be empty), then done, until done holds.
// state describes what is seen (rows handled, records received, windows found): each change of it
// counts as progress and starts the stall bound again.
inline ProgressWaitResult WaitForProgress(const std::function<bool()>& done, const std::function<std::string()>& state,
                                          const std::function<void()>& step = {}, ProgressWaitBounds bounds = {}) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  auto changed = start;
  ProgressWaitResult r;
  r.last = state();
  for (;;) {
    if (done()) {
      r.done = true;
      r.last = state();
      break;
    }
    const auto now = clock::now();
    if (now - start > bounds.overall) break;
    if (now - changed > bounds.stall) {
      r.stalled = true;
      break;
    }
    if (step) step();
    std::this_thread::sleep_for(bounds.poll);
    std::string seen = state();
    if (seen != r.last) {
      r.last = std::move(seen);
      changed = clock::now();
    }
  }
  r.waited_s = std::chrono::duration<double>(clock::now() - start).count();
  return r;
}

}  // namespace testutil
