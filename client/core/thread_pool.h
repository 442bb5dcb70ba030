#pragma once
// The worker pool of the client: a fixed set of threads that sleep on one semaphore and take
// jobs from one first-in-first-out queue. Every background job derives from ThreadRequest.
#include <condition_variable>
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  void SetFinished(int value);

 private:
  std::mutex lock_;
  std::uint8_t firstFlag_ = 0;
  std::uint8_t finished_ = 0;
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

  bool Create(std::uint16_t count, Logger* logger);
  bool Destroy();
  // Queues the request; false when the pool does not take it: nothing of it stays queued, and the
  // poster then frees a one-run job.
  bool PostRequest(ThreadRequest* request);
  // Takes a queued request back out of the queue (true); when a worker has already taken it,
  // waits until its Execute has returned (false). Afterwards the pool no longer touches it, so
  // the owner of a job that lives beyond one run may delete it.
  bool RemoveRequest(ThreadRequest* request);
  // No job queued and none running: no worker touches anything outside the pool until a new job
  // is posted. A job counts as running from the moment a worker wakes for it until its Execute
  // has returned, so a one-run job's code after its own work (it deletes itself last) is covered.
  bool Idle();

  // Counters, for tests and diagnostics.
  std::uint16_t PendingReleases();
  std::uint16_t MissedReleases();
  std::uint16_t ActiveCount();
  bool IsCreated();

 private:
  // A counting semaphore with a maximum, as the system's: a release past it fails.
  struct Semaphore {
    std::mutex m;
    std::condition_variable cv;
    unsigned count = 0;
    unsigned maximum = 0;
    bool Release(unsigned n);
    void Wait();
  };

  bool AddThreads();
  bool NotifyThread();
  static void ThreadProc(ThreadPool* pool);
  bool ProcessRequests();
  bool WaitForRequest();
  ThreadRequest* PopRequest();
  void CancelRequests();
  bool DestroyPool();
  bool IsExiting();
  void SetExiting(bool value);

  void Error(const std::string& message);
  void Info(const std::string& message);
  std::string Prefix(const std::string& message);

  bool exiting_ = false;
  std::uint16_t threadCount_ = 0;
  std::uint16_t pendingReleases_ = 0;
  std::uint16_t activeCount_ = 0;
  std::uint16_t missedReleases_ = 0;
  Semaphore* semaphore_ = nullptr;
  std::vector<std::thread>* threads_ = nullptr;
  std::deque<ThreadRequest*> queue_;
  std::vector<ThreadRequest*> running_;  // taken by a worker, Execute not yet returned
  std::condition_variable_any runningDone_;
  std::recursive_mutex lock_;
  Logger* logger_ = nullptr;
  Logger builtInLogger_;
};
