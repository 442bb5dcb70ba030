#pragma once
// The annotated lock of the suite's shared state (platform/thread_annotations.h): a mutex the
// thread-safety analysis knows, its scoped holder, and the condition variable that waits on the
// holder. Header only; the same cost as std::mutex and std::unique_lock.
#include <condition_variable>
#include <mutex>

#include "platform/thread_annotations.h"

namespace vek {

class CAPABILITY("mutex") Mutex {
 public:
  Mutex() = default;
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock() ACQUIRE() { m_.lock(); }
  void unlock() RELEASE() { m_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

 private:
  std::mutex m_;
};

// Holds the mutex for its scope. Lockable itself, so that a condition variable can let it go
// while it waits and take it again.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void lock() ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }
  void unlock() RELEASE() {
    held_ = false;
    mutex_.unlock();
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

// Waits with a MutexLock held (wait(lock), wait_for(lock, time), notify_one, notify_all).
using CondVar = std::condition_variable_any;

}  // namespace vek
