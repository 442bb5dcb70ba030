#pragma once
// The annotated locks of the suite's shared state (platform/base/thread_annotations.h): a mutex the
// thread-safety analysis knows, its scoped holder, and the condition variable that waits on the
// holder; a recursive mutex for the state whose owner re-enters it on its own thread; a
// readers-writer lock. Header only; the same cost as the standard library's locks they wrap.
// Product code locks only with these (CTest layer_order_test refuses std::mutex and its kin).
#include <pthread.h>

#include <condition_variable>
#include <mutex>

#include "platform/base/thread_annotations.h"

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

// A mutex its holder may take again on the same thread (released as often as taken). The analysis
// sees it as one capability: a function that takes it while a caller holds it is a re-entry the
// code means, and is annotated on neither side.
class CAPABILITY("mutex") RecursiveMutex {
 public:
  RecursiveMutex() = default;
  RecursiveMutex(const RecursiveMutex&) = delete;
  RecursiveMutex& operator=(const RecursiveMutex&) = delete;

  void lock() ACQUIRE() { m_.lock(); }
  void unlock() RELEASE() { m_.unlock(); }
  bool try_lock() TRY_ACQUIRE(true) { return m_.try_lock(); }

 private:
  std::recursive_mutex m_;
};

// Holds a RecursiveMutex for its scope (lockable, as MutexLock).
class SCOPED_CAPABILITY RecursiveMutexLock {
 public:
  explicit RecursiveMutexLock(RecursiveMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~RecursiveMutexLock() RELEASE() {
    if (held_) mutex_.unlock();
  }
  RecursiveMutexLock(const RecursiveMutexLock&) = delete;
  RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

  void lock() ACQUIRE() {
    mutex_.lock();
    held_ = true;
  }
  void unlock() RELEASE() {
    held_ = false;
    mutex_.unlock();
  }

 private:
  RecursiveMutex& mutex_;
  bool held_ = true;
};

// A readers-writer lock: many readers at once, or one writer. By default a waiting writer lets new
// readers in (the standard library's shared_mutex); one made with Prefer::kWriters holds new
// readers back while a writer waits, so a stream of readers cannot starve it.
class CAPABILITY("mutex") SharedMutex {
 public:
  enum class Prefer { kReaders, kWriters };
  explicit SharedMutex(Prefer prefer = Prefer::kReaders) {
    pthread_rwlockattr_t attr;
    pthread_rwlockattr_init(&attr);
    if (prefer == Prefer::kWriters)
      pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
    pthread_rwlock_init(&m_, &attr);
    pthread_rwlockattr_destroy(&attr);
  }
  ~SharedMutex() { pthread_rwlock_destroy(&m_); }
  SharedMutex(const SharedMutex&) = delete;
  SharedMutex& operator=(const SharedMutex&) = delete;

  void lock() ACQUIRE() { pthread_rwlock_wrlock(&m_); }
  void unlock() RELEASE() { pthread_rwlock_unlock(&m_); }
  void lock_shared() ACQUIRE_SHARED() { pthread_rwlock_rdlock(&m_); }
  void unlock_shared() RELEASE_SHARED() { pthread_rwlock_unlock(&m_); }

 private:
  pthread_rwlock_t m_;
};

// Holds a SharedMutex for writing for its scope.
class SCOPED_CAPABILITY WriterLock {
 public:
  explicit WriterLock(SharedMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.lock(); }
  ~WriterLock() RELEASE() { mutex_.unlock(); }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

 private:
  SharedMutex& mutex_;
};

// Holds a SharedMutex for reading for its scope.
class SCOPED_CAPABILITY ReaderLock {
 public:
  explicit ReaderLock(SharedMutex& mutex) ACQUIRE_SHARED(mutex) : mutex_(mutex) { mutex_.lock_shared(); }
  ~ReaderLock() RELEASE() { mutex_.unlock_shared(); }
  ReaderLock(const ReaderLock&) = delete;
  ReaderLock& operator=(const ReaderLock&) = delete;

 private:
  SharedMutex& mutex_;
};

}  // namespace vek
