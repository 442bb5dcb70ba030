#pragma once
// Internal to platform/win: the process-wide handle table and the common wait of kernel objects.
#include <memory>
#include <string>

#include "platform/base/mutex.h"
#include "platform/win/types.h"

namespace win::detail {

// A kernel object. State is read and changed only under WaitLock(); whoever changes it calls
// NotifyWaiters() afterwards.
class KObject {
 public:
  virtual ~KObject() = default;
  // True when a wait by the calling thread would be satisfied now.
  virtual bool IsSignalled() = 0;
  // Takes the object for the calling thread after a satisfied wait.
  virtual void Consume() {}
  // True when the state can change outside this process (then waits poll it).
  virtual bool NeedsPolling() const { return false; }
};

vek::Mutex& WaitLock();
void NotifyWaiters();

// Adds an object to the handle table; the returned value is never given out again.
HANDLE AddHandle(std::shared_ptr<KObject> object);
std::shared_ptr<KObject> FindHandle(HANDLE handle);
template <class T>
std::shared_ptr<T> FindHandleAs(HANDLE handle) {
  return std::dynamic_pointer_cast<T>(FindHandle(handle));
}

// The pseudo handle of the current process (GetCurrentProcess()).
inline HANDLE CurrentProcessPseudoHandle() { return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1)); }

// A lock file in the user's runtime folder that stands for a named object shared between the
// processes of the user. Byte ranges of the file are locked with open-file-description locks,
// which the system drops when the file is closed or the process dies.
class NamedLock {
 public:
  enum Byte { kGate = 0, kUsers = 1, kOwner = 2 };
  NamedLock() = default;
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;
  // kind names the family ("mutex", "shm"); sets the last error on failure.
  bool Open(const char* kind, const std::string& name);
  // type: F_RDLCK, F_WRLCK or F_UNLCK. Returns false when wait is false and another process
  // holds a conflicting lock.
  bool Lock(Byte byte, short type, bool wait);
  // Registers this process as a user: returns true when no other process was a user.
  // Must be called with the gate held.
  bool JoinUsers();

 private:
  int fd_ = -1;
};

// A short stable hash of an object name, for file and shared-memory names.
std::string NameHash(const std::string& name);

}  // namespace win::detail
