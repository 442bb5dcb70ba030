#pragma once
// A record of one run's values that one thread writes and others read (the program configuration,
// the machine's facts, the timer periods, the signed-in session): the values sit behind one lock
// and are read as a copy, so a reader never sees a half-written record. Each record of the run's
// application context is a class of its own over this one (forward-declared where it is handed).
#include <functional>

#include "platform/base/mutex.h"

template <typename Values>
class LockedRecord {
 public:
  LockedRecord() = default;
  LockedRecord(const LockedRecord&) = delete;
  LockedRecord& operator=(const LockedRecord&) = delete;

  // A copy of the values (the defaults until a writer has set them).
  Values Get() const {
    vek::MutexLock lock(lock_);
    return values_;
  }
  void Set(const Values& values) {
    vek::MutexLock lock(lock_);
    values_ = values;
  }
  // Changes some of the values in place, under the lock.
  void Update(const std::function<void(Values&)>& change) {
    vek::MutexLock lock(lock_);
    change(values_);
  }

 private:
  mutable vek::Mutex lock_;
  Values values_ GUARDED_BY(lock_);
};
