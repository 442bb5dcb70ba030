#include "client/core/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <regex>
#include <thread>
#include <stdexcept>

#include "client/core/job_services.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/vek_global.h"

namespace {

class RecordingLogger : public Logger {
 public:
  void LogError(const std::string& text) override {
    std::lock_guard<std::mutex> lock(m);
    errors.push_back(text);
  }
  void LogInfo(const std::string& text) override {
    std::lock_guard<std::mutex> lock(m);
    infos.push_back(text);
  }
  bool HasError(const std::string& message) {
    std::lock_guard<std::mutex> lock(m);
    for (const auto& e : errors) {
      if (e.find("]" + message + "]") != std::string::npos) return true;
    }
    return false;
  }
  std::mutex m;
  std::vector<std::string> errors, infos;
};

// A gate that holds jobs until opened.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  void Wait() {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [this] { return open; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(m);
    open = true;
    cv.notify_all();
  }
};

class CountingJob : public ThreadRequest {
 public:
  enum Mode { kSucceed, kReturnOne, kThrow };
  CountingJob(std::atomic<int>* runs, Mode mode, Gate* gate = nullptr) : runs_(runs), mode_(mode), gate_(gate) {}
  int Execute() override {
    if (gate_ != nullptr) gate_->Wait();
    runs_->fetch_add(1);
    if (mode_ == kThrow) throw std::runtime_error("job failed");
    return mode_ == kReturnOne ? 1 : 0;
  }

 private:
  std::atomic<int>* runs_;
  Mode mode_;
  Gate* gate_;
};

template <typename Pred>
bool WaitFor(Pred pred, int ms = 30000) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

TEST(ThreadPoolTest, CreateChecksItsArguments) {
  RecordingLogger first, second;
  ThreadPool pool;
  EXPECT_FALSE(pool.Create(0, &first));
  EXPECT_TRUE(first.HasError("Minimum allowed thread count is one"));
  EXPECT_FALSE(pool.Create(65, &first));
  EXPECT_TRUE(first.HasError("Maximum allowed thread count is 64"));
  EXPECT_TRUE(pool.Create(64, &first));
  // A second Create fails but still installs its logger.
  EXPECT_FALSE(pool.Create(4, &second));
  EXPECT_TRUE(second.HasError("ThreadPool already created"));
  EXPECT_TRUE(pool.Destroy());
  EXPECT_FALSE(pool.Destroy());
  EXPECT_TRUE(second.HasError("ThreadPool is already destroyed or not created yet"));
  std::atomic<int> runs{0};
  CountingJob job(&runs, CountingJob::kSucceed);
  EXPECT_FALSE(pool.PostRequest(&job));
  EXPECT_TRUE(second.HasError("PostRequest() ThreadPool is destroyed or not created yet"));
}

TEST(ThreadPoolTest, LogPrefixIsExact) {
  RecordingLogger logger;
  ThreadPool pool;
  pool.Create(0, &logger);
  ASSERT_FALSE(logger.errors.empty());
  std::regex shape(R"(^##TP##\[TID=\d{12,} \]\[ACTIVE REQUEST=0000 \]\[LAST ERROR=\d{4,}\]Minimum allowed thread count is one\]$)");
  EXPECT_TRUE(std::regex_match(logger.errors.back(), shape)) << logger.errors.back();
}

// 20 busy workers; 25 more jobs wait in the queue and all run as jobs finish, whatever the jobs
// return.
TEST(ThreadPoolTest, JobsBeyondTheWorkersAllRunAsWorkersFree) {
  for (auto mode : {CountingJob::kSucceed, CountingJob::kReturnOne, CountingJob::kThrow}) {
    RecordingLogger logger;
    ThreadPool pool;
    ASSERT_TRUE(pool.Create(20, &logger));
    Gate gate;
    std::atomic<int> blockerRuns{0}, runs{0};
    std::vector<std::unique_ptr<CountingJob>> jobs;
    for (int i = 0; i < 20; ++i) {
      jobs.push_back(std::make_unique<CountingJob>(&blockerRuns, CountingJob::kSucceed, &gate));
      ASSERT_TRUE(pool.PostRequest(jobs.back().get()));
    }
    ASSERT_TRUE(WaitFor([&] { return pool.ActiveCount() == 20; }));
    for (int i = 0; i < 25; ++i) {
      jobs.push_back(std::make_unique<CountingJob>(&runs, mode));
      ASSERT_TRUE(pool.PostRequest(jobs.back().get()));
    }
    EXPECT_EQ(runs.load(), 0);
    gate.Open();
    EXPECT_TRUE(WaitFor([&] { return runs.load() == 25; })) << "mode " << mode << " ran " << runs.load();
    EXPECT_TRUE(WaitFor([&] { return pool.Idle(); }));
    EXPECT_TRUE(pool.Destroy());
    if (mode != CountingJob::kSucceed) {
      EXPECT_TRUE(logger.HasError("Request execution failed"));
    }
    if (mode == CountingJob::kThrow) {
      EXPECT_TRUE(logger.HasError("Exception occurred in ProcessRequests()"));
    }
  }
}

TEST(ThreadPoolTest, RequestPostedTwiceRunsOnce) {
  RecordingLogger logger;
  ThreadPool pool;
  ASSERT_TRUE(pool.Create(1, &logger));
  Gate gate;
  std::atomic<int> blockerRuns{0}, runs{0};
  CountingJob blocker(&blockerRuns, CountingJob::kSucceed, &gate);
  CountingJob twice(&runs, CountingJob::kSucceed);
  ASSERT_TRUE(pool.PostRequest(&blocker));
  ASSERT_TRUE(WaitFor([&] { return pool.ActiveCount() == 1; }));
  ASSERT_TRUE(pool.PostRequest(&twice));
  ASSERT_TRUE(pool.PostRequest(&twice)) << "queued already: taken as posted";
  gate.Open();
  ASSERT_TRUE(WaitFor([&] { return pool.Idle(); }));
  EXPECT_EQ(runs.load(), 1);
  EXPECT_TRUE(pool.Destroy());
}

TEST(ThreadPoolTest, DestroyWaitsForRunningJobAndDropsQueued) {
  RecordingLogger logger;
  ThreadPool pool;
  ASSERT_TRUE(pool.Create(1, &logger));
  Gate gate;
  std::atomic<int> blockerRuns{0}, queuedRuns{0};
  CountingJob blocker(&blockerRuns, CountingJob::kSucceed, &gate);
  CountingJob queued(&queuedRuns, CountingJob::kSucceed);
  ASSERT_TRUE(pool.PostRequest(&blocker));
  ASSERT_TRUE(WaitFor([&] { return pool.ActiveCount() == 1; }));
  ASSERT_TRUE(pool.PostRequest(&queued));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.Open();
  });
  EXPECT_TRUE(pool.Destroy());
  EXPECT_EQ(blockerRuns.load(), 1);  // Destroy returned only after the running job ended
  EXPECT_EQ(queuedRuns.load(), 0);
  opener.join();
  EXPECT_FALSE(pool.IsCreated());
  // The pool can be created again.
  EXPECT_TRUE(pool.Create(2, &logger));
}

TEST(ThreadPoolTest, RemoveRequestTakesBackAQueuedJobAndWaitsForARunningOne) {
  RecordingLogger logger;
  ThreadPool pool;
  ASSERT_TRUE(pool.Create(1, &logger));
  Gate gate;
  std::atomic<int> blockerRuns{0}, queuedRuns{0};
  CountingJob blocker(&blockerRuns, CountingJob::kSucceed, &gate);
  auto queued = std::make_unique<CountingJob>(&queuedRuns, CountingJob::kSucceed);
  ASSERT_TRUE(pool.PostRequest(&blocker));
  ASSERT_TRUE(WaitFor([&] { return pool.ActiveCount() == 1; }));
  ASSERT_TRUE(pool.PostRequest(queued.get()));
  EXPECT_TRUE(pool.RemoveRequest(queued.get())) << "still queued: taken back";
  queued.reset();  // the owner may now delete it
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gate.Open();
  });
  EXPECT_FALSE(pool.RemoveRequest(&blocker)) << "running: waited for";
  EXPECT_EQ(blockerRuns.load(), 1) << "RemoveRequest returned only after Execute";
  opener.join();
  EXPECT_FALSE(pool.RemoveRequest(&blocker)) << "neither queued nor running: at once";
  std::atomic<int> laterRuns{0};
  CountingJob later(&laterRuns, CountingJob::kSucceed);
  ASSERT_TRUE(pool.PostRequest(&later));
  EXPECT_TRUE(WaitFor([&] { return laterRuns.load() == 1; })) << "the pool goes on after a withdrawn job";
  EXPECT_EQ(queuedRuns.load(), 0);
  EXPECT_TRUE(pool.Destroy());
}

// The end of the program asks whether any job may still run: a queued job and a running one
// both count until the running job's Execute has returned.
TEST(ThreadPoolTest, IdleOnlyWithNothingQueuedOrRunning) {
  RecordingLogger logger;
  ThreadPool pool;
  ASSERT_TRUE(pool.Create(1, &logger));
  EXPECT_TRUE(pool.Idle());
  Gate gate;
  std::atomic<int> blockerRuns{0}, queuedRuns{0};
  CountingJob blocker(&blockerRuns, CountingJob::kSucceed, &gate);
  CountingJob queued(&queuedRuns, CountingJob::kSucceed);
  ASSERT_TRUE(pool.PostRequest(&blocker));
  EXPECT_FALSE(pool.Idle()) << "posted: queued or taken";
  ASSERT_TRUE(WaitFor([&] { return pool.ActiveCount() == 1; }));
  EXPECT_FALSE(pool.Idle()) << "running";
  ASSERT_TRUE(pool.PostRequest(&queued));
  EXPECT_FALSE(pool.Idle());
  gate.Open();
  ASSERT_TRUE(WaitFor([&] { return queuedRuns.load() == 1; }));
  EXPECT_TRUE(WaitFor([&] { return pool.Idle(); }));
  EXPECT_EQ(blockerRuns.load(), 1);
  EXPECT_TRUE(pool.Destroy());
}

// Holds a worker that has finished its job at its "Thread DONE" line until Destroy has begun,
// then a little longer so that Destroy counts the workers while this one still stands there.
class DoneHoldingLogger : public RecordingLogger {
 public:
  void LogInfo(const std::string& text) override {
    RecordingLogger::LogInfo(text);
    std::unique_lock<std::mutex> lock(gate);
    if (text.find("]Thread pool destroy requested]") != std::string::npos) {
      destroying = true;
      cv.notify_all();
    } else if (text.find("]Thread DONE]") != std::string::npos && !held) {
      held = true;
      cv.notify_all();
      cv.wait(lock, [this] { return destroying; });
      lock.unlock();
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  std::mutex gate;
  std::condition_variable cv;
  bool held = false, destroying = false;
};

TEST(ThreadPoolTest, DestroyWakesAWorkerThatIsFinishingAJob) {
  DoneHoldingLogger logger;
  ThreadPool pool;
  ASSERT_TRUE(pool.Create(1, &logger));
  std::atomic<int> runs{0}, rescues{0};
  CountingJob job(&runs, CountingJob::kSucceed), rescue(&rescues, CountingJob::kSucceed);
  ASSERT_TRUE(pool.PostRequest(&job));
  {
    std::unique_lock<std::mutex> lock(logger.gate);
    ASSERT_TRUE(logger.cv.wait_for(lock, std::chrono::seconds(30), [&] { return logger.held; }));
  }
  std::atomic<bool> done{false};
  std::thread destroyer([&] {
    EXPECT_TRUE(pool.Destroy());
    done = true;
  });
  const bool returned = WaitFor([&] { return done.load(); }, 20000);
  // Without the fix the worker sleeps for good: one more request wakes it so the test can end.
  if (!returned) pool.PostRequest(&rescue);
  destroyer.join();
  EXPECT_TRUE(returned) << "Destroy waited for a worker nobody woke";
  EXPECT_EQ(runs.load(), 1);
}

// A post that comes while Destroy waits for a running job is refused, and the refused request
// must not stay queued, since its poster frees it or posts it again.
TEST(ThreadPoolTest, RefusedPostLeavesNothingQueued) {
  RecordingLogger logger;
  ThreadPool pool;
  ASSERT_TRUE(pool.Create(1, &logger));
  Gate gate;
  std::atomic<int> blockerRuns{0}, runs{0};
  CountingJob blocker(&blockerRuns, CountingJob::kSucceed, &gate);
  ASSERT_TRUE(pool.PostRequest(&blocker));
  ASSERT_TRUE(WaitFor([&] { return pool.ActiveCount() == 1; }));
  std::thread destroyer([&] { EXPECT_TRUE(pool.Destroy()); });
  ASSERT_TRUE(WaitFor([&] { return !pool.IsCreated(); })) << "Destroy has begun";
  auto refused = std::make_unique<CountingJob>(&runs, CountingJob::kSucceed);
  EXPECT_FALSE(pool.PostRequest(refused.get()));
  EXPECT_TRUE(logger.HasError("PostRequest() ThreadPool is destroyed or not created yet"));
  EXPECT_FALSE(pool.RemoveRequest(refused.get())) << "the refused request is not in the queue";
  refused.reset();  // the poster frees a refused one-run job at once
  gate.Open();
  destroyer.join();
  EXPECT_EQ(blockerRuns.load(), 1);
  EXPECT_EQ(runs.load(), 0);
  EXPECT_TRUE(pool.Idle());
}

}  // namespace

namespace {

std::atomic<bool> g_jobStarted{false};
std::atomic<bool> g_processEnding{false};

// A job still running while the process ends, reading the services it was handed, as jobs do.
class LateServicesJob : public ThreadRequest {
 public:
  explicit LateServicesJob(JobServices services = JobServices()) : services_(std::move(services)) {}
  int Execute() override {
    g_jobStarted = true;
    while (!g_processEnding.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // By now the exit handlers registered after the pool's have run.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return services_.requests.isNetworkAvailable ? 0 : 1;
  }

 private:
  JobServices services_;
};

// The client's pool stops and joins its workers when the process ends; what the jobs read must
// still be there then, even when it was first used after the pool was made, and a late post is
// refused instead of reaching a destroyed pool.
TEST(ThreadPoolExitTest, JobsRunningWhileTheProcessEndsStillReadTheServices) {
  // A fresh process, so the pool is made before the services, as in the client.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Runs after the pool has stopped: a post then is refused.
        std::atexit([] {
          static LateServicesJob late;
          if (VekGlobal::GetThreadPool().PostRequest(&late)) std::_Exit(3);
        });
        ThreadPool& pool = VekGlobal::GetThreadPool();
        JobServices services;
        const std::string kept(100, 'x');  // a capture large enough to live on the heap
        services.requests.isNetworkAvailable = [kept] { return true; };
        std::atexit([] { g_processEnding = true; });
        static LateServicesJob job(services);
        pool.PostRequest(&job);
        while (!g_jobStarted.load()) std::this_thread::yield();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
