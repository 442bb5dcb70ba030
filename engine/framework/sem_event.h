#pragma once
// A semaphore record: a counting semaphore of the process (initial count 0, maximum 0x7fffffff)
// that an instance's worker waits on and its callers post.
//
// The record's own lock orders reset, close and post: a post from another thread lands either in
// the semaphore before a reset (whose count the reset drops) or in the new one, never in a
// semaphore half replaced. A wait takes the current semaphore under the lock and waits outside it.
#include <string>

#include "platform/base/mutex.h"
#include "platform/win/types.h"

namespace sp {

struct sem_event {
  bool valid = false;
  std::string name;
  HANDLE handle GUARDED_BY(lock_) = nullptr;

  sem_event() = default;
  ~sem_event();
  sem_event(const sem_event&) = delete;
  sem_event& operator=(const sem_event&) = delete;

  // Closes the current semaphore (when valid) and creates a new unnamed one with count 0.
  void reset();
  // Releases the semaphore by one (nothing when the record is not valid).
  void post();
  // Waits without a time limit; true when signalled, false when the wait failed.
  bool wait();
  // Waits at most ms milliseconds; true when signalled.
  bool wait_for(unsigned ms);
  // Closes the semaphore and marks the record invalid.
  void close();

 private:
  void close_locked() REQUIRES(lock_);
  vek::Mutex lock_;
};

}  // namespace sp
