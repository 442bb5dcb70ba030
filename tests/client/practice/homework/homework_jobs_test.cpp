// The homework module's loading jobs close the loading window of the openers they were handed,
// with the work's answer; no window factory is installed.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/practice/homework/homework_jobs.h"
#include "tests/client/core/testutil/recording_openers.h"

namespace {

// Waits (bounded) until the pool ran what was queued.
void WaitPoolIdle() {
  for (int i = 0; i < 2000 && !VekGlobal::GetThreadPool().Idle(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::vector<int> Closes(const RecordingOpeners& openers) {
  std::vector<int> codes;
  for (const RecordingOpeners::Call& call : openers.Snapshot()) {
    if (call.name == "CloseLoading") codes.push_back(call.a);
  }
  return codes;
}

TEST(HomeworkJobs, TheLoadingWindowOfTheHandedOpenersClosesWithTheWorksAnswer) {
  struct Case {
    const char* what;
    std::function<int()> work;
    int closedWith;
  };
  const std::vector<Case> cases = {
      {"done", [] { return 0; }, 0},
      {"failed", [] { return -2; }, -2},
      // A work that throws still closes the window (it would wait for its minute-long time-out).
      {"thrown", []() -> int { throw std::runtime_error("no"); }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingOpeners handed;
    ASSERT_TRUE(homework_jobs::PostClosingLoading(c.what, c.work, WindowOpeners(&handed)));
    WaitPoolIdle();
    EXPECT_EQ(Closes(handed), std::vector<int>{c.closedWith});
  }
}

}  // namespace
