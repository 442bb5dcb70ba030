#pragma once
// The worker pool of the client: a fixed set of threads that sleep on one semaphore and take
// jobs from one first-in-first-out queue. Every background job derives from ThreadRequest.
//
// Its state is guarded by one lock (lock_); the semaphore has its own. The semaphore's releases
// still pending (pendingReleases_) and the workers awake for a job (activeCount_) never exceed
// the thread count, and a request is in the queue or in running_, never in both.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mutex.h"

// Small logger interface of the pool. The base writes to the debugger output (stderr here).
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void LogError(const std::string& text);
  virtual void LogInfo(const std::string& text);
};

// Forwards to the client log: errors at ERROR, information at INFO, unchanged.
class CNativeLogger : public Logger {
 public:
  void LogError(const std::string& text) override;
  void LogInfo(const std::string& text) override;
};

class ThreadRequest {
 public:
  ThreadRequest() = default;
  virtual ~ThreadRequest() = default;
  ThreadRequest(const ThreadRequest&) = delete;
  ThreadRequest& operator=(const ThreadRequest&) = delete;
  // The work of the job; 0 for success. A job made for one run frees itself at its end.
  virtual int Execute() = 0;
  void SetFinished(int value) EXCLUDES(lock_);

 private:
  vek::Mutex lock_;
  std::uint8_t firstFlag_ = 0;
  std::uint8_t finished_ GUARDED_BY(lock_) = 0;
  std::uint8_t thirdFlag_ = 0;
};

// A one-run job of a function, freed at its end.
class FunctionRequest : public ThreadRequest {
 public:
  explicit FunctionRequest(std::function<void()> work) : work_(std::move(work)) {}
  int Execute() override {
    work_();
    delete this;
    return 0;
  }

 private:
  std::function<void()> work_;
};

class ThreadPool {
 public:
  ThreadPool();
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  bool Create(std::uint16_t count, Logger* logger) EXCLUDES(lock_);
  bool Destroy() EXCLUDES(lock_);
  // Queues the request; false when the pool does not take it: nothing of it stays queued, and the
  // poster then frees a one-run job.
  bool PostRequest(ThreadRequest* request) EXCLUDES(lock_);
  // Takes a queued request back out of the queue (true); when a worker has already taken it,
  // waits until its Execute has returned (false). Afterwards the pool no longer touches it, so
  // the owner of a job that lives beyond one run may delete it.
  bool RemoveRequest(ThreadRequest* request) EXCLUDES(lock_);
  // No job queued and none running: no worker touches anything outside the pool until a new job
  // is posted. A job counts as running from the moment a worker wakes for it until its Execute
  // has returned, so a one-run job's code after its own work (it deletes itself last) is covered.
  bool Idle() EXCLUDES(lock_);

  // Counters, for tests and diagnostics.
  std::uint16_t PendingReleases() EXCLUDES(lock_);
  std::uint16_t MissedReleases() EXCLUDES(lock_);
  std::uint16_t ActiveCount();
  bool IsCreated() EXCLUDES(lock_);

 private:
  // A counting semaphore with a maximum, as the system's: a release past it fails.
  struct Semaphore {
    vek::Mutex m;
    vek::CondVar cv;
    unsigned count GUARDED_BY(m) = 0;
    unsigned maximum GUARDED_BY(m) = 0;
    bool Release(unsigned n) EXCLUDES(m);
    void Wait() EXCLUDES(m);
    // The releases it can still take.
    unsigned Room() EXCLUDES(m);
  };

  bool AddThreads() EXCLUDES(lock_);
  bool NotifyThread() REQUIRES(lock_);
  static void ThreadProc(ThreadPool* pool);
  bool ProcessRequests() EXCLUDES(lock_);
  bool WaitForRequest() EXCLUDES(lock_);
  ThreadRequest* PopRequest() EXCLUDES(lock_);
  void CancelRequests() EXCLUDES(lock_);
  bool DestroyPool() EXCLUDES(lock_);
  bool IsExiting() EXCLUDES(lock_);
  void SetExiting(bool value) EXCLUDES(lock_);
  // The counts stay within the thread count (the file head).
  void CheckCounts() REQUIRES(lock_);

  // Log lines (they take no lock: the pool's own locked steps write them too).
  void Error(const std::string& message);
  void Info(const std::string& message);
  std::string Prefix(const std::string& message);

  vek::Mutex lock_;
  bool exiting_ GUARDED_BY(lock_) = false;
  std::uint16_t threadCount_ GUARDED_BY(lock_) = 0;
  std::uint16_t pendingReleases_ GUARDED_BY(lock_) = 0;
  // Changed under the lock; read by the log lines without it.
  std::atomic<std::uint16_t> activeCount_{0};
  std::uint16_t missedReleases_ GUARDED_BY(lock_) = 0;
  Semaphore* semaphore_ GUARDED_BY(lock_) = nullptr;
  std::vector<std::thread>* threads_ GUARDED_BY(lock_) = nullptr;
  std::deque<ThreadRequest*> queue_ GUARDED_BY(lock_);
  std::vector<ThreadRequest*> running_ GUARDED_BY(lock_);  // taken by a worker, Execute not yet returned
  vek::CondVar runningDone_;
  // Set by Create before the workers start; read by the log lines.
  Logger* logger_ = nullptr;
  Logger builtInLogger_;
};
