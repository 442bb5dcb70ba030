#include "engine/framework/sem_event.h"

#include "platform/win/sync.h"

namespace sp {

sem_event::~sem_event() { close(); }

void sem_event::close() {
  if (handle) CloseHandle(handle);
  handle = nullptr;
  valid = false;
}

void sem_event::reset() {
  if (valid) close();
  handle = CreateSemaphore(nullptr, 0, 0x7fffffff, nullptr);
  valid = handle != nullptr;
}

void sem_event::post() {
  if (valid && handle) ReleaseSemaphore(handle, 1, nullptr);
}

bool sem_event::wait() { return valid && handle && WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0; }

bool sem_event::wait_for(unsigned ms) {
  return valid && handle && WaitForSingleObject(handle, ms) == WAIT_OBJECT_0;
}

}  // namespace sp
