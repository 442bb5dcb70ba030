// The thread worker: its bounded queue, pause, resume and stop.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "client/core/thread_worker.h"

namespace {

// Polls once a millisecond and returns without a failure after ten seconds, so a flag that is
// never set shows only in what the caller checks next.
void WaitFor(const std::atomic<bool>& flag) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!flag && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

TEST(ThreadWorkerTest, FullQueueOfCapacityTwoRefusesAtOnceWithoutBlocking) {
  CThreadWorker worker(2);
  worker.Start();
  std::atomic<bool> busy{false}, release{false};
  ASSERT_TRUE(worker.PostTask([&] {
    busy = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  // The blocker must have left the queue before the next posts. While still queued it would fill
  // one of the two places, and the second empty task would be refused.
  WaitFor(busy);
  ASSERT_TRUE(worker.PostTask([] {}));
  ASSERT_TRUE(worker.PostTask([] {}));
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(worker.PostTask([] {})) << "two queued tasks fill a queue of two";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "the refusal does not wait";
  // Three tasks were accepted, but the one being run no longer counts: 3 - 1 = 2.
  EXPECT_EQ(worker.QueuedCount(), 2u);
  release = true;
  worker.Stop();
}

TEST(ThreadWorkerTest, WorkerPausedBeforeATaskTakesItAndWaitsThenResumeRunsAllInOrder) {
  CThreadWorker worker;
  worker.Start();
  worker.Pause();
  std::mutex lock;
  std::vector<int> order;
  std::atomic<bool> last{false};
  for (int i = 1; i <= 3; ++i) {
    // The loop variable is captured by value because the tasks run after the loop has moved on;
    // the shared objects are captured by reference.
    worker.PostTask([&, i] {
      std::lock_guard<std::mutex> g(lock);
      order.push_back(i);
      if (i == 3) last = true;
    });
  }
  // Gives the paused thread time to take the first task off the queue, which the count of 2 below
  // depends on.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  {
    // This guard needs its own scope: if it were still held after Resume, the tasks would block on
    // the mutex and the last one could never set its flag.
    std::lock_guard<std::mutex> g(lock);
    EXPECT_TRUE(order.empty()) << "a paused worker runs nothing";
  }
  EXPECT_EQ(worker.QueuedCount(), 2u) << "the first task was taken and waits in the thread";
  worker.Resume();
  WaitFor(last);
  std::lock_guard<std::mutex> g(lock);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(ThreadWorkerTest, StartTwiceIsIgnoredAndStoppedWorkerStaysStopped) {
  CThreadWorker worker;
  worker.Start();
  worker.Start();
  std::atomic<bool> ran{false};
  // A task that runs here shows that the second Start left the worker usable.
  ASSERT_TRUE(worker.PostTask([&] { ran = true; }));
  WaitFor(ran);
  worker.Stop();
  worker.Start();  // a stopped worker's queue stays closed
  EXPECT_FALSE(worker.PostTask([] {}));
}

TEST(ThreadWorkerTest, BoundedQueueRefusesTheTaskPastItsCapacity) {
  CThreadWorker worker(1024);
  worker.Start();
  std::atomic<bool> release{false};
  std::atomic<bool> busy{false};
  ASSERT_TRUE(worker.PostTask([&] {
    busy = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }));
  while (!busy) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::atomic<int> ran{0};
  int accepted = 0;
  // With the thread held by the first task nothing drains, so posts 1 to 1024 fill the queue and
  // post 1025 is refused.
  for (int i = 0; i < 1025; ++i) accepted += worker.PostTask([&] { ++ran; }) ? 1 : 0;
  EXPECT_EQ(accepted, 1024);
  // The count reaches 1024 before Stop is called, so the result does not depend on what Stop does
  // with tasks still queued.
  release = true;
  while (ran < 1024) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  worker.Stop();
  EXPECT_FALSE(worker.PostTask([] {})) << "a stopped worker takes nothing";
}

TEST(ThreadWorkerTest, PausedWorkerRunsItsTakenTaskOnlyAfterResume) {
  CThreadWorker worker;
  worker.Start();
  std::atomic<int> stage{0};
  std::atomic<bool> release{false};
  worker.PostTask([&] {
    stage = 1;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (stage != 1) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Pause arrives while a task is running. That task still finishes once released; the pause holds
  // back the one posted next.
  worker.Pause();
  worker.PostTask([&] { stage = 2; });
  release = true;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(stage, 1) << "the next task waits for Resume";
  worker.Resume();
  while (stage != 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(ThreadWorkerTest, StopOnAPausedWorkerReturnsAndRunsNothingMore) {
  // Declared outside the block so that the counter outlives the worker whose tasks refer to it.
  std::atomic<int> ran{0};
  {
    CThreadWorker worker;
    worker.Start();
    worker.Pause();
    worker.PostTask([&] { ++ran; });
    worker.PostTask([&] { ++ran; });
    // Lets the thread take the first task, so that Stop meets one task held by the pause and one
    // still queued.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    worker.Stop();
  }
  EXPECT_EQ(ran, 0);
}

