#include "client/core/thread_pool.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "client/core/log.h"
#include "platform/win/types.h"

namespace {
// The debugger output: shown on stderr only when VEK_DEBUG_OUTPUT is set, else discarded as it
// is when no debugger listens.
void DebugOutput(const std::string& text) {
  static const bool enabled = std::getenv("VEK_DEBUG_OUTPUT") != nullptr;
  if (enabled) std::fprintf(stderr, "%s\n", text.c_str());
}
}  // namespace

void Logger::LogError(const std::string& text) { DebugOutput(text); }
void Logger::LogInfo(const std::string& text) { DebugOutput(text); }

void CNativeLogger::LogError(const std::string& text) { VEK_LOG(LOG_ERROR, "%s", text.c_str()); }
void CNativeLogger::LogInfo(const std::string& text) { VEK_LOG(LOG_INFO, "%s", text.c_str()); }

void ThreadRequest::SetFinished(int value) {
  vek::MutexLock lock(lock_);
  finished_ = static_cast<std::uint8_t>(value);
}

bool ThreadPool::Semaphore::Release(unsigned n) {
  vek::MutexLock lock(m);
  if (n == 0 || count + n > maximum) return false;
  count += n;
  assert(count <= maximum);
  cv.notify_all();
  return true;
}

void ThreadPool::Semaphore::Wait() {
  vek::MutexLock lock(m);
  while (count == 0) cv.wait(lock);
  --count;
}

unsigned ThreadPool::Semaphore::Room() {
  vek::MutexLock lock(m);
  return maximum - count;
}

void ThreadPool::CheckCounts() {
  assert(pendingReleases_ <= threadCount_);
  assert(activeCount_.load() <= threadCount_);
}

ThreadPool::ThreadPool() : logger_(&builtInLogger_) {}

ThreadPool::~ThreadPool() {
  if (IsCreated() && !Destroy()) Error("Destroy() failed");
}

std::string ThreadPool::Prefix(const std::string& message) {
  const unsigned active = activeCount_.load();
  char head[128];
  std::snprintf(head, sizeof(head), "##TP##[TID=%012lu ][ACTIVE REQUEST=%04u ][LAST ERROR=%04u]",
                static_cast<unsigned long>(syscall(SYS_gettid)), active,
                static_cast<unsigned>(GetLastError()));
  return std::string(head) + message + "]";
}

void ThreadPool::Error(const std::string& message) { logger_->LogError(Prefix(message)); }
void ThreadPool::Info(const std::string& message) { logger_->LogInfo(Prefix(message)); }

bool ThreadPool::IsCreated() {
  vek::MutexLock lock(lock_);
  return threads_ != nullptr;
}

std::uint16_t ThreadPool::PendingReleases() {
  vek::MutexLock lock(lock_);
  return pendingReleases_;
}
std::uint16_t ThreadPool::MissedReleases() {
  vek::MutexLock lock(lock_);
  return missedReleases_;
}
std::uint16_t ThreadPool::ActiveCount() { return activeCount_.load(); }

bool ThreadPool::Idle() {
  vek::MutexLock lock(lock_);
  return queue_.empty() && running_.empty() && activeCount_ == 0;
}

bool ThreadPool::IsExiting() {
  vek::MutexLock lock(lock_);
  return exiting_;
}

void ThreadPool::SetExiting(bool value) {
  vek::MutexLock lock(lock_);
  exiting_ = value;
}

bool ThreadPool::Create(std::uint16_t count, Logger* logger) {
  try {
    logger_ = logger != nullptr ? logger : &builtInLogger_;
    if (IsCreated()) {
      Error("ThreadPool already created");
      return false;
    }
    if (count == 0) {
      Error("Minimum allowed thread count is one");
      return false;
    }
    if (count > 64) {
      Error("Maximum allowed thread count is 64");
      return false;
    }
    Info("Thread pool creation requested");
    {
      vek::MutexLock lock(lock_);
      activeCount_.store(0);
      pendingReleases_ = 0;
      missedReleases_ = 0;
      threadCount_ = count;
      semaphore_ = new (std::nothrow) Semaphore();
      if (semaphore_ == nullptr) {
        Error("Semaphore creation failed");
        threadCount_ = 0;
        return false;
      }
      vek::MutexLock semaphoreLock(semaphore_->m);
      semaphore_->maximum = count;
    }
    if (!AddThreads()) {
      Error("Threads creation failed");
      Destroy();
      return false;
    }
    SetExiting(false);
    Info("Thread pool created successfully");
    return true;
  } catch (...) {
    Error("Exception occurred in Create()");
    return false;
  }
}

bool ThreadPool::AddThreads() {
  try {
    vek::MutexLock lock(lock_);
    threads_ = new (std::nothrow) std::vector<std::thread>();
    if (threads_ == nullptr) {
      Error("Memory allocation for thread handle failed");
      return false;
    }
    threads_->reserve(threadCount_);
    for (std::uint16_t i = 0; i < threadCount_; ++i) {
      try {
        threads_->emplace_back(&ThreadPool::ThreadProc, this);
      } catch (const std::system_error&) {
        Error("CreateThread failed");
        return false;
      }
    }
    return true;
  } catch (...) {
    Error("Exception occurred in AddThreads()");
    return false;
  }
}

bool ThreadPool::PostRequest(ThreadRequest* request) {
  try {
    vek::MutexLock lock(lock_);
    if (threads_ == nullptr) {
      Error("PostRequest() ThreadPool is destroyed or not created yet");
      return false;
    }
    queue_.push_back(request);
    if (pendingReleases_ < threadCount_) {
      if (!NotifyThread()) {
        Error("PostRequest() NotifyThread failed");
        // A refused request is the poster's again (it may free or post it once more), so it
        // must not stay behind for a worker to run.
        queue_.pop_back();
        return false;
      }
    } else {
      ++missedReleases_;
    }
    CheckCounts();
    return true;
  } catch (...) {
    Error("PostRequest() Exception ");
    return false;
  }
}

bool ThreadPool::NotifyThread() {
  try {
    if (semaphore_ == nullptr || !semaphore_->Release(1)) {
      Error("ReleaseSemaphore failed");
      return false;
    }
    ++pendingReleases_;
    return true;
  } catch (...) {
    Error("Exception occurred in NotifyThread()");
    return false;
  }
}

bool ThreadPool::WaitForRequest() {
  try {
    Semaphore* semaphore = nullptr;
    {
      vek::MutexLock lock(lock_);
      semaphore = semaphore_;
    }
    // The semaphore outlives the workers: DestroyPool frees it after joining them.
    semaphore->Wait();
    vek::MutexLock lock(lock_);
    if (pendingReleases_ > 0) --pendingReleases_;
    SetLastError(0);
    return true;
  } catch (...) {
    Error("Exception occurred in WaitForRequest()");
    return false;
  }
}

ThreadRequest* ThreadPool::PopRequest() {
  vek::MutexLock lock(lock_);
  if (queue_.empty()) return nullptr;
  ThreadRequest* head = queue_.front();
  queue_.erase(std::remove(queue_.begin(), queue_.end(), head), queue_.end());
  running_.push_back(head);
  return head;
}

bool ThreadPool::RemoveRequest(ThreadRequest* request) {
  if (request == nullptr) return false;
  vek::MutexLock lock(lock_);
  auto queued = std::find(queue_.begin(), queue_.end(), request);
  if (queued != queue_.end()) {
    queue_.erase(std::remove(queue_.begin(), queue_.end(), request), queue_.end());
    return true;
  }
  // The job's own waits are bounded (its requests time out), so this wait ends.
  while (std::find(running_.begin(), running_.end(), request) != running_.end()) runningDone_.wait(lock);
  return false;
}

void ThreadPool::ThreadProc(ThreadPool* pool) {
  if (pool == nullptr) return;
  try {
    if (!pool->ProcessRequests()) pool->Error("ProcessRequests() failed");
  } catch (...) {
    pool->Error("Exception occurred in ThreadProc()");
  }
}

bool ThreadPool::ProcessRequests() {
  for (;;) {
    bool counted = false;
    try {
      Info("Thread WAITING");
      if (!WaitForRequest()) {
        Error("WaitForRequest() failed");
        continue;
      }
      {
        vek::MutexLock lock(lock_);
        ++activeCount_;
        counted = true;
        CheckCounts();
      }
      Info("Thread ACTIVE");
      bool leave = false;
      if (IsExiting()) {
        leave = true;
      } else {
        ThreadRequest* request = PopRequest();
        if (request == nullptr) {
          Error("PopRequest failed");
        } else {
          int result = 0;
          try {
            result = request->Execute();
          } catch (...) {
            VEK_LOG(LOG_DEBUG, "Exception occurred in ProcessRequests()");
            Error("Exception occurred in ProcessRequests()");
            result = -1;
          }
          if (result != 0) Error("Request execution failed");
          // The exiting check and the end of the worker's count are one step under the lock:
          // Destroy wakes every worker it does not count as active, so a worker that is
          // staying must no longer be counted once Destroy can look.
          vek::MutexLock lock(lock_);
          // Only the pointer's value is used: a one-run job may have freed itself already.
          auto taken = std::find(running_.begin(), running_.end(), request);
          if (taken != running_.end()) running_.erase(taken);
          runningDone_.notify_all();
          leave = exiting_;
          if (!leave && missedReleases_ > 0 && pendingReleases_ < threadCount_) {
            // Every finished job makes good one missed wake-up, whatever it returned, so jobs
            // that report failure never stall the queue.
            if (NotifyThread()) {
              --missedReleases_;
            } else {
              Error("NotifyThread failed");
            }
          }
          --activeCount_;
          counted = false;
        }
      }
      if (counted) {
        vek::MutexLock lock(lock_);
        --activeCount_;
        counted = false;
      }
      if (leave) {
        Info("Thread EXITING");
        return true;
      }
      Info("Thread DONE");
    } catch (...) {
      VEK_LOG(LOG_DEBUG, "Exception occurred in ProcessRequests()");
      Error("Exception occurred in ProcessRequests()");
      if (counted) {
        vek::MutexLock lock(lock_);
        --activeCount_;
      }
    }
  }
}

void ThreadPool::CancelRequests() {
  try {
    vek::MutexLock lock(lock_);
    Info("Thread pool destroy requested");
    queue_.clear();
  } catch (...) {
    Error("Exception occurred in CancelRequests()");
  }
}

bool ThreadPool::Destroy() {
  try {
    if (!IsCreated()) {
      Error("ThreadPool is already destroyed or not created yet");
      return false;
    }
    CancelRequests();
    VEK_LOG(LOG_DEBUG, "CancelRequests success");
    SetExiting(true);
    {
      vek::MutexLock lock(lock_);
      if (activeCount_ < threadCount_) {
        unsigned n = static_cast<unsigned>(threadCount_ - activeCount_);
        // Release what the semaphore can still take; the rest of the workers are already awake.
        const unsigned room = semaphore_->Room();
        if (n > room) n = room;
        if (n > 0 && !semaphore_->Release(n)) {
          Error("Failed to release Semaphore");
          return false;
        }
        VEK_LOG(LOG_DEBUG, "ReleaseSemaphore success");
      }
    }
    if (DestroyPool()) {
      VEK_LOG(LOG_DEBUG, "DestroyPool success");
      Info("Thread Pool destroyed successfully");
      return true;
    }
    Error("Thread pool destruction failed");
    return false;
  } catch (...) {
    Error("Exception occurred in Destroy()");
    return false;
  }
}

bool ThreadPool::DestroyPool() {
  try {
    std::vector<std::thread>* threads = nullptr;
    {
      vek::MutexLock lock(lock_);
      threads = threads_;
    }
    if (threads != nullptr) {
      for (auto& t : *threads) {
        if (t.joinable()) t.join();
      }
    }
    vek::MutexLock lock(lock_);
    delete threads_;
    threads_ = nullptr;
    delete semaphore_;
    semaphore_ = nullptr;
    queue_.clear();
    return true;
  } catch (...) {
    Error("Exception occurred in DestroyPool()");
    return false;
  }
}
