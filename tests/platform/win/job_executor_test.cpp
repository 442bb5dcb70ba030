// The executor of long jobs: a job never waits for another, a stop reaches the running jobs and
// is bounded, an owner's end waits no longer than its bound and leaves a running job to the
// program's end, a job may end its own owner, a forked child gets workers of its own, and the
// program's end joins what is left or says that it could not.
#include "platform/win/job_executor.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tests/platform/win/testutil/gate.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

using testutil::Gate;
using testutil::WaitFor;

}  // namespace

TEST(JobExecutorTest, ALongJobNeverHoldsUpAnotherAndAStopReachesTheRunningJobs) {
  win::JobExecutor jobs;
  Gate gate;
  std::atomic<bool> quickRan{false}, sawStop{false};
  ASSERT_TRUE(jobs.Run([&] { gate.Wait(); }));
  ASSERT_TRUE(jobs.Run([&] { quickRan = true; }));
  ASSERT_TRUE(WaitFor([&] { return quickRan.load(); })) << "ran beside the job that waits";
  gate.Open();
  ASSERT_TRUE(jobs.WaitIdle(win::WorkerPool::kForever));
  EXPECT_TRUE(jobs.Idle());

  ASSERT_TRUE(jobs.Run([&] {
    while (!win::JobStopRequested()) std::this_thread::sleep_for(1ms);
    sawStop = true;
  }));
  ASSERT_TRUE(WaitFor([&] { return jobs.Active() == 1; }));
  EXPECT_FALSE(win::JobStopRequested()) << "not a job";
  EXPECT_TRUE(jobs.Stop(win::WorkerPool::kForever));
  EXPECT_TRUE(sawStop);
  EXPECT_FALSE(jobs.Run([] {})) << "a stopped executor takes nothing";
  EXPECT_TRUE(jobs.Stop(0)) << "stopped and joined already";
}

TEST(JobExecutorTest, AStopWaitsOnlyItsBoundAndJoinsTheJobOnALaterCall) {
  win::JobExecutor jobs;
  Gate gate;
  ASSERT_TRUE(jobs.Run([&] { gate.Wait(); }));  // deaf to the stop
  ASSERT_TRUE(WaitFor([&] { return jobs.Active() == 1; }));
  const auto start = Clock::now();
  EXPECT_FALSE(jobs.Stop(100));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 80ms);
  EXPECT_LT(took, 10s);
  EXPECT_FALSE(jobs.WaitIdle(0));
  gate.Open();
  EXPECT_TRUE(jobs.Stop(win::WorkerPool::kForever));
  EXPECT_TRUE(jobs.Idle());
}

TEST(JobExecutorTest, AnOwnersEndWaitsItsBoundAndLeavesARunningJobToTheProgramsEnd) {
  Gate gate;
  std::atomic<bool> stopSeen{false}, ended{false};
  const std::size_t before = win::ProgramJobsRunning();
  const auto start = Clock::now();
  {
    win::JobExecutor jobs(100);
    ASSERT_TRUE(jobs.Run([&] {
      gate.Wait();
      stopSeen = win::JobStopRequested();
      ended = true;
    }));
    ASSERT_TRUE(WaitFor([&] { return jobs.Active() == 1; }));
  }
  const auto took = Clock::now() - start;
  EXPECT_LT(took, 10s) << "the owner's end is bounded";
  EXPECT_FALSE(ended);
  EXPECT_EQ(win::ProgramJobsRunning(), before + 1) << "the job runs on, owned by the program's end";
  gate.Open();
  ASSERT_TRUE(WaitFor([&] { return ended.load(); }));
  EXPECT_TRUE(stopSeen) << "its owner's end asked it to stop";
  ASSERT_TRUE(WaitFor([&] { return win::ProgramJobsRunning() == before; }));
}

TEST(JobExecutorTest, AJobMayEndItsOwnOwner) {
  const std::size_t before = win::ProgramJobsRunning();
  auto* jobs = new win::JobExecutor(win::WorkerPool::kForever);
  std::atomic<bool> done{false};
  ASSERT_TRUE(jobs->Run([&] {
    EXPECT_TRUE(jobs->OnWorker());
    delete jobs;  // does not wait for itself
    done = true;
  }));
  ASSERT_TRUE(WaitFor([&] { return done.load(); }));
  ASSERT_TRUE(WaitFor([&] { return win::ProgramJobsRunning() == before; }));
}

TEST(JobExecutorTest, TheProgramsExecutorRunsJobsOfTheProgram) {
  std::atomic<bool> ran{false};
  ASSERT_TRUE(win::JobExecutor::Program().Run([&] { ran = true; }));
  ASSERT_TRUE(WaitFor([&] { return ran.load(); }));
}

TEST(JobExecutorTest, AForkedChildStartsWorkersOfItsOwn) {
  std::atomic<bool> ran{false};
  ASSERT_TRUE(win::JobExecutor::Program().Run([&] { ran = true; }));  // the parent's workers exist
  ASSERT_TRUE(WaitFor([&] { return ran.load(); }));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::atomic<bool> childRan{false};
    win::JobExecutor::Program().Run([&] { childRan = true; });
    for (int i = 0; i < 500 && !childRan.load(); ++i) std::this_thread::sleep_for(10ms);
    ::_exit(childRan.load() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's job ran";
}

namespace {

// In a fresh copy of the test program: the program's end with the jobs left, each told to end
// within the bound or deaf to it; the exit code says what the end answered.
void EndTheProgramWith(bool deafJob) {
  auto* gate = new Gate;  // never opened nor freed: the deaf job waits on it until the end
  {
    win::JobExecutor window(0);
    window.Run([gate, deafJob] {
      if (deafJob) gate->Wait();
      while (!win::JobStopRequested()) std::this_thread::sleep_for(1ms);
    });
    WaitFor([&] { return window.Active() == 1; });
  }
  win::JobExecutor::Program().Run([] {
    while (!win::JobStopRequested()) std::this_thread::sleep_for(1ms);
  });
  const bool ended = win::EndProgramJobs(200);
  ::_exit(ended ? 0 : 3);
}

}  // namespace

TEST(JobExecutorTest, TheProgramsEndJoinsTheJobsLeftOrSaysThatSomeStillRun) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EndTheProgramWith(false), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(EndTheProgramWith(true), ::testing::ExitedWithCode(3), "");
}
