// The one worker pool: order, the bounded queue's waits, taking a job back, stopping with and
// without the queue, a stop from one of its own workers, a job that throws, and the growing
// pool's worker a job, its limit and its idle workers' leaving.
#include "platform/win/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/platform/win/testutil/gate.h"

namespace {

using namespace std::chrono_literals;

using testutil::Gate;
using testutil::WaitFor;

}  // namespace

TEST(WorkerPoolTest, RunsJobsFirstInFirstOutAndCountsThem) {
  win::WorkerPool pool;
  // A refused Post or Start(0) leaves the pool unstarted, so the Start(1) after them still
  // succeeds.
  EXPECT_FALSE(pool.Post([] {})) << "not started";
  EXPECT_FALSE(pool.Start(0));
  ASSERT_TRUE(pool.Start(1));
  EXPECT_FALSE(pool.Start(1)) << "runs already";
  Gate gate;
  std::mutex m;
  std::vector<int> order;
  // This job holds the only worker, so the five jobs after it must all queue, and the order they
  // run in is the queue's order.
  ASSERT_TRUE(pool.Post([&] { gate.Wait(); }));
  for (int i = 0; i < 5; ++i) {
    // `i` is captured by copy because the jobs run after the loop has moved on.
    ASSERT_TRUE(pool.Post([&, i] {
      std::lock_guard<std::mutex> lock(m);
      order.push_back(i);
    }));
  }
  // Active counts running jobs only: it is 1 while five more wait in the queue.
  ASSERT_TRUE(WaitFor([&] { return pool.Active() == 1; }));
  EXPECT_FALSE(pool.Idle());
  gate.Open();
  ASSERT_TRUE(WaitFor([&] { return pool.Idle(); }));
  EXPECT_EQ(pool.Active(), 0u);
  // `order` can be read without the mutex here, because an idle pool has no job left that could
  // write to it.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WorkerPoolTest, ABoundedQueueMakesAPostWaitForRoomAsLongAsItIsTold) {
  win::WorkerPool pool;
  // The second argument bounds the waiting jobs to one. The job a worker is running does not count
  // towards it.
  ASSERT_TRUE(pool.Start(1, 1));
  Gate gate;
  ASSERT_TRUE(pool.Post([&] { gate.Wait(); }));
  // The worker must have taken the first job before the next Post. Otherwise that job would still
  // fill the queue's one place, and a Post with a wait of 0 would be refused.
  ASSERT_TRUE(WaitFor([&] { return pool.Active() == 1; }));
  ASSERT_TRUE(pool.Post([] {}, nullptr, 0)) << "the queue's one place";
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pool.Post([] {}, nullptr, 200)) << "full until the wait ends";
  // The bound is below the 200 ms asked for, to leave room for timer inaccuracy.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 150ms);
  std::atomic<bool> posted{false};
  // `posted` changes only once Post returns, so finding it false after the sleep shows the call is
  // still waiting. Opening the gate frees the worker, which takes the queued job and makes room.
  std::thread poster([&] { posted = pool.Post([] {}); });
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(posted) << "kForever waits";
  gate.Open();
  poster.join();
  EXPECT_TRUE(posted);
}

TEST(WorkerPoolTest, RemoveTakesBackAQueuedJobAndWaitsForARunningOne) {
  win::WorkerPool pool;
  ASSERT_TRUE(pool.Start(1));
  Gate gate;
  std::atomic<int> blockerRuns{0}, queuedRuns{0};
  // Only the addresses of these two variables matter: they are the tags by which Remove finds a
  // job.
  int blocker = 0, queued = 0;
  ASSERT_TRUE(pool.Post(
      [&] {
        gate.Wait();
        // The sleep keeps the job running after the gate opens, so Remove is likely to meet it in
        // mid-run. The count goes up last, so a count of 1 right after Remove shows that it waited
        // for the end of the job.
        std::this_thread::sleep_for(50ms);
        ++blockerRuns;
      },
      &blocker));
  ASSERT_TRUE(pool.Post([&] { ++queuedRuns; }, &queued));
  ASSERT_TRUE(WaitFor([&] { return pool.Active() == 1; }));
  EXPECT_TRUE(pool.Remove(&queued)) << "still queued: taken back";
  EXPECT_FALSE(pool.Remove(nullptr)) << "untagged jobs are nobody's to take";
  gate.Open();
  // False means the job was not taken back. It covers both a job that ran to its end while Remove
  // waited and a tag the pool no longer knows.
  EXPECT_FALSE(pool.Remove(&blocker)) << "running: waited for";
  EXPECT_EQ(blockerRuns.load(), 1) << "Remove returned only after the run";
  EXPECT_FALSE(pool.Remove(&blocker)) << "neither queued nor running: at once";
  ASSERT_TRUE(WaitFor([&] { return pool.Idle(); }));
  EXPECT_EQ(queuedRuns.load(), 0);
}

TEST(WorkerPoolTest, StopRunsOrDropsTheQueueAndThePoolStartsAgain) {
  for (bool finish : {true, false}) {
    win::WorkerPool pool;
    ASSERT_TRUE(pool.Start(2));
    Gate gate;
    std::atomic<int> runs{0};
    // One blocking job for each of the two workers keeps all ten counting jobs in the queue until
    // the gate opens.
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(pool.Post([&] { gate.Wait(); }));
    for (int i = 0; i < 10; ++i) ASSERT_TRUE(pool.Post([&] { ++runs; }));
    ASSERT_TRUE(WaitFor([&] { return pool.Active() == 2; }));
    // This first Stop decides what becomes of the queue, even though it gives up waiting after 100
    // ms.
    EXPECT_FALSE(pool.Stop(finish, 100)) << "the workers are still busy";
    EXPECT_FALSE(pool.Running());
    EXPECT_FALSE(pool.Post([] {})) << "a stopping pool takes nothing";
    gate.Open();
    EXPECT_FALSE(pool.Stop(finish)) << "stopped already";
    ASSERT_TRUE(pool.Start(1)) << "joins the old workers and starts again";
    // Start has joined the old workers, so the count is final: all ten jobs ran, or none did. The
    // job posted next adds one more, which gives the 11 or 1 checked below.
    EXPECT_EQ(runs.load(), finish ? 10 : 0);
    ASSERT_TRUE(pool.Post([&] { ++runs; }));
    EXPECT_TRUE(pool.Stop(true));
    EXPECT_EQ(runs.load(), finish ? 11 : 1);
  }
}

// Starts racing on a pool used for the first time (a library's lazily started pool asked for by
// two threads at once): one starts it, the others are told it runs, and none waits on its workers.
TEST(WorkerPoolTest, StartsRacingOnANewPoolStartItOnce) {
  // The race depends on how the threads interleave, so it is tried many times, each time on a new
  // pool.
  for (int round = 0; round < 200; ++round) {
    win::WorkerPool pool;
    std::atomic<int> ready{0}, started{0}, done{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
      callers.emplace_back([&] {
        // The callers spin until all four have arrived, so that their Start calls fall as close
        // together as possible.
        ++ready;
        while (ready.load() < 4) std::this_thread::yield();
        if (pool.Start(1)) ++started;
        ++done;
      });
    // A caller that took the new worker to join would wait on it for ever.
    const bool returned = WaitFor([&] { return done.load() == 4; });
    if (!returned) {
      ADD_FAILURE() << "a Start waits on the running pool's worker (round " << round << ")";
      // The test cannot simply return here: a stuck caller could not be joined, and destroying a
      // joinable std::thread ends the process anyway.
      std::abort();
    }
    for (std::thread& t : callers) t.join();
    ASSERT_EQ(started.load(), 1) << "round " << round;
    std::atomic<bool> ran{false};
    ASSERT_TRUE(pool.Post([&] { ran = true; }));
    EXPECT_TRUE(pool.Stop(true));
    EXPECT_TRUE(ran.load());
  }
}

TEST(WorkerPoolTest, AWorkerMayStopItsOwnPoolAndAJobThatThrowsEndsOnlyItself) {
  // These are declared outside the block so that they outlive the pool, whose last job still
  // writes to them while the destructor waits for it.
  std::atomic<int> runs{0};
  // Both start as true, so the checks for false pass only if the job stored what the calls
  // returned.
  std::atomic<bool> stopped{true}, restarted{true};
  {
    win::WorkerPool pool;
    ASSERT_TRUE(pool.Start(1));
    ASSERT_TRUE(pool.Post([] { throw std::runtime_error("job failed"); }));
    ASSERT_TRUE(pool.Post([&] { ++runs; }));
    ASSERT_TRUE(WaitFor([&] { return runs.load() == 1; })) << "the worker went on";
    EXPECT_FALSE(pool.OnWorker());
    ASSERT_TRUE(pool.Post([&] {
      EXPECT_TRUE(pool.OnWorker());
      stopped = pool.Stop(true);
      restarted = pool.Start(1);
    }));
    // Running turns false inside Stop, when the job may not have reached its Start call yet. That
    // is why the two results are read only after the block has ended.
    ASSERT_TRUE(WaitFor([&] { return !pool.Running(); }));
  }  // the destructor joins the worker that stopped its pool
  EXPECT_FALSE(stopped) << "a worker does not wait for itself";
  EXPECT_FALSE(restarted);
}

TEST(WorkerPoolTest, EachWorkerRunsItsStartStepWithItsIndexBeforeItsJobs) {
  constexpr std::size_t kThreads = 3;
  win::WorkerPool pool, other;
  std::mutex m;
  std::vector<int> started(kThreads, 0);
  std::vector<std::size_t> ranOn;
  std::atomic<bool> startedFirst{true};
  ASSERT_TRUE(pool.Start(kThreads, 0, [&](std::size_t index) {
    std::lock_guard<std::mutex> lock(m);
    ASSERT_LT(index, kThreads);
    ++started[index];
    // The throw comes after the count was raised, so this worker's jobs still find its start step
    // recorded.
    if (index == 1) throw std::runtime_error("start step failed");  // its worker serves all the same
  }));
  ASSERT_TRUE(other.Start(1));
  EXPECT_EQ(pool.WorkerIndex(), win::WorkerPool::kNoWorker) << "not a worker";
  Gate gate;
  std::atomic<int> held{0};
  // One job a worker held until all three run, so that every worker takes one.
  for (std::size_t i = 0; i < kThreads; ++i) {
    ASSERT_TRUE(pool.Post([&] {
      const std::size_t index = pool.WorkerIndex();
      {
        std::lock_guard<std::mutex> lock(m);
        // Exactly 1 means the start step ran once and before this job. The shared mutex also makes
        // the step's write visible here.
        if (index >= kThreads || started[index] != 1) startedFirst = false;
        ranOn.push_back(index);
      }
      ++held;
      gate.Wait();
    }));
  }
  std::atomic<std::size_t> otherIndex{0}, otherOfPool{0};
  ASSERT_TRUE(other.Post([&] {
    otherIndex = other.WorkerIndex();
    otherOfPool = pool.WorkerIndex();
  }));
  ASSERT_TRUE(WaitFor([&] { return held.load() == static_cast<int>(kThreads); }));
  gate.Open();
  EXPECT_TRUE(pool.Stop(true));
  EXPECT_TRUE(other.Stop(true));
  EXPECT_TRUE(startedFirst);
  // The workers take the jobs in no fixed order. Once sorted, 0, 1, 2 shows that each worker ran
  // exactly one.
  std::sort(ranOn.begin(), ranOn.end());
  EXPECT_EQ(ranOn, (std::vector<std::size_t>{0, 1, 2}));
  EXPECT_EQ(otherIndex.load(), 0u);
  EXPECT_EQ(otherOfPool.load(), win::WorkerPool::kNoWorker) << "a worker of another pool";
}

TEST(WorkerPoolTest, AGrowingPoolGivesEachJobAWorkerUpToItsLimitAndItsIdleWorkersLeave) {
  win::WorkerPool pool;
  // The arguments are a limit of three workers and an idle time of 100 ms, after which a worker
  // without a job leaves.
  ASSERT_TRUE(pool.StartGrowing(3, 100));
  EXPECT_FALSE(pool.StartGrowing(3)) << "runs already";
  Gate gate;
  std::atomic<int> ran{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(pool.Post([&] {
      gate.Wait();
      ++ran;
    }));
  }
  ASSERT_TRUE(WaitFor([&] { return pool.Active() == 3; })) << "every job runs at once, none waits for another";
  // This job does not wait at the gate, so it would finish at once if a worker were free. A count
  // of 0 after the sleep shows it is queued behind the three.
  ASSERT_TRUE(pool.Post([&] { ++ran; }));
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(pool.Active(), 3u) << "the limit: the fourth waits";
  EXPECT_EQ(ran.load(), 0);
  EXPECT_FALSE(pool.WaitIdle(50));
  gate.Open();
  ASSERT_TRUE(pool.WaitIdle(win::WorkerPool::kForever));
  EXPECT_EQ(ran.load(), 4);
  // The idle workers leave; the next job gets a worker that starts for it (a new index), and the
  // left ones' threads are joined on the way.
  std::atomic<std::size_t> index{win::WorkerPool::kNoWorker};
  // The first three workers have the indexes 0 to 2, so 3 or more means a worker started later.
  // One sleep may not be enough for all to leave, hence the repeated tries. kNoWorker is ruled out
  // separately, so that it cannot pass for a high index.
  for (int tries = 0; tries < 50 && (index.load() < 3 || index.load() == win::WorkerPool::kNoWorker); ++tries) {
    std::this_thread::sleep_for(300ms);  // longer than the idle time, however loaded the machine
    ASSERT_TRUE(pool.Post([&] { index = pool.WorkerIndex(); }));
    ASSERT_TRUE(pool.WaitIdle(win::WorkerPool::kForever));
  }
  EXPECT_GE(index.load(), 3u);
  EXPECT_NE(index.load(), win::WorkerPool::kNoWorker);
  EXPECT_TRUE(pool.Stop(true));
}

TEST(WorkerPoolTest, AStopThatTimedOutIsJoinedLaterWithinItsOwnBound) {
  win::WorkerPool pool;
  ASSERT_TRUE(pool.StartGrowing(4));
  EXPECT_FALSE(pool.JoinStopped(0)) << "runs: nothing to join";
  Gate gate;
  ASSERT_TRUE(pool.Post([&] { gate.Wait(); }));
  ASSERT_TRUE(WaitFor([&] { return pool.Active() == 1; }));
  // The wait ends before the job does, which leaves a stopped pool whose worker is still to be
  // joined.
  EXPECT_FALSE(pool.Stop(false, 50));
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(pool.JoinStopped(100)) << "the job still runs";
  EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms);
  gate.Open();
  EXPECT_TRUE(pool.JoinStopped(win::WorkerPool::kForever));
  // A stopped pool with nothing left to join gives true even with no time to wait, while the
  // running pool above gave false.
  EXPECT_TRUE(pool.JoinStopped(0)) << "none left";
  EXPECT_TRUE(pool.StartGrowing(1)) << "starts again";
}

TEST(WorkerPoolTest, AJobMayHaveItsGrowingWorkerLeaveAfterIt) {
  win::WorkerPool pool;
  ASSERT_TRUE(pool.StartGrowing(2));
  std::atomic<std::size_t> first{win::WorkerPool::kNoWorker}, second{win::WorkerPool::kNoWorker};
  ASSERT_TRUE(pool.Post([&] {
    first = pool.WorkerIndex();
    // The call is static and takes no pool: it concerns the worker whose thread it is made on, and
    // takes effect once the current job has ended.
    win::WorkerPool::LeaveAfterJob();
  }));
  // Waiting here keeps the two jobs from overlapping. With a limit of two, a second worker could
  // otherwise start merely because the first was busy, and index 1 would prove nothing.
  ASSERT_TRUE(pool.WaitIdle(win::WorkerPool::kForever));
  ASSERT_TRUE(pool.Post([&] { second = pool.WorkerIndex(); }));
  ASSERT_TRUE(pool.WaitIdle(win::WorkerPool::kForever));
  EXPECT_EQ(first.load(), 0u);
  EXPECT_EQ(second.load(), 1u) << "a worker started for it: the first one left";
  win::WorkerPool::LeaveAfterJob();  // not a worker: nothing
  EXPECT_TRUE(pool.Stop(true));
}
