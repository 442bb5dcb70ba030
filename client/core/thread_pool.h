#pragma once
// The request pool of the client: a fixed set of threads taking jobs from one first-in-first-out
// queue, on the suite's one worker pool (platform/win/worker_pool.h), with the client's log lines.
// Every background job derives from ThreadRequest; the request's address is its tag in the pool.
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/mutex.h"
#include "platform/win/worker_pool.h"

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
  std::uint8_t finished_ GUARDED_BY(lock_) = 0;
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

  bool Create(std::uint16_t count, Logger* logger);
  // Drops the queued requests, waits for the running ones and joins the workers.
  bool Destroy();
  // Queues the request; false when the pool does not take it: nothing of it stays queued, and the
  // poster then frees a one-run job. A request already queued is not queued twice (true).
  bool PostRequest(ThreadRequest* request);
  // Takes a queued request back out of the queue (true); when a worker has already taken it,
  // waits until its Execute has returned (false). Afterwards the pool no longer touches it, so
  // the owner of a job that lives beyond one run may delete it.
  bool RemoveRequest(ThreadRequest* request);
  // No job queued and none running: no worker touches anything outside the pool until a new job
  // is posted. A job counts as running from the moment a worker takes it until its Execute has
  // returned, so a one-run job's code after its own work (it deletes itself last) is covered.
  bool Idle();

  // Counters, for tests and diagnostics.
  std::uint16_t ActiveCount();
  bool IsCreated();

 private:
  // One request's run on a worker, with its log lines.
  void Run(ThreadRequest* request);

  // Log lines.
  void Error(const std::string& message);
  void Info(const std::string& message);
  std::string Prefix(const std::string& message);

  win::WorkerPool pool_;
  // Set by Create before the workers start; read by the log lines.
  Logger* logger_ = nullptr;
  Logger builtInLogger_;
};
