/*
 * Serialises replacing, closing and posting a semaphore handle through lock_, but blocks outside
 * that lock so a waiting thread does not hold up post.
 */
#include "engine/framework/sem_event.h"

#include "platform/win/sync.h"

namespace sp {

sem_event::~sem_event() { close(); }

void sem_event::close_locked() {
  if (handle) CloseHandle(handle);
  handle = nullptr;
  valid = false;
}

void sem_event::close() {
  vek::MutexLock g(lock_);
  close_locked();
}

void sem_event::reset() {
  vek::MutexLock g(lock_);
  if (valid) close_locked();
  handle = CreateSemaphore(nullptr, 0, 0x7fffffff, nullptr);
  // If creation fails the record stays invalid: post does nothing and a wait returns false at
  // once.
  valid = handle != nullptr;
}

void sem_event::post() {
  vek::MutexLock g(lock_);
  if (valid && handle) ReleaseSemaphore(handle, 1, nullptr);
}

bool sem_event::wait() { return wait_for(INFINITE); }

bool sem_event::wait_for(unsigned ms) {
  HANDLE h = nullptr;
  {
    vek::MutexLock g(lock_);
    if (valid) h = handle;
  }
  return h && WaitForSingleObject(h, ms) == WAIT_OBJECT_0;
}

}  // namespace sp
