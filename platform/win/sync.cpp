// Kernel objects: the handle table, the common wait, events, semaphores, mutexes (named ones
// shared with the user's other processes through a lock file), threads and critical sections.
#include "platform/win/sync.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/base/mutex.h"
#include "platform/win/errmap.h"
#include "platform/win/file.h"
#include "platform/win/handles_internal.h"
#include "platform/win/job_executor.h"
#include "platform/win/worker_pool.h"

namespace win::detail {
namespace {

vek::Mutex g_waitLock;
vek::CondVar g_waitCv;

vek::Mutex g_tableLock;
std::unordered_map<std::uintptr_t, std::shared_ptr<KObject>> g_table GUARDED_BY(g_tableLock);
std::uintptr_t g_nextHandle GUARDED_BY(g_tableLock) = 0x100;

DWORD ThisThreadId() { return static_cast<DWORD>(::syscall(SYS_gettid)); }

}  // namespace

vek::Mutex& WaitLock() RETURN_CAPABILITY(g_waitLock) { return g_waitLock; }
void NotifyWaiters() { g_waitCv.notify_all(); }

HANDLE AddHandle(std::shared_ptr<KObject> object) {
  vek::MutexLock lock(g_tableLock);
  std::uintptr_t value = g_nextHandle;
  g_nextHandle += 4;
  g_table.emplace(value, std::move(object));
  return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KObject> FindHandle(HANDLE handle) {
  vek::MutexLock lock(g_tableLock);
  auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
  return it == g_table.end() ? nullptr : it->second;
}

std::string NameHash(const std::string& name) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  for (unsigned char c : name) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}

NamedLock::~NamedLock() {
  if (fd_ >= 0) ::close(fd_);
}

bool NamedLock::Open(const char* kind, const std::string& name) {
  std::string folder = UserRuntimeFolder();
  if (folder.empty()) return false;
  std::string path = folder + "/" + kind + "-" + NameHash(name) + ".lock";
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool NamedLock::Lock(Byte byte, short type, bool wait) {
  struct flock fl = {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd_, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return true;
    if (errno != EINTR) return false;
  }
}

bool NamedLock::JoinUsers() {
  // Changing a held lock from write to read is atomic, so no other process can slip in between.
  if (Lock(kUsers, F_WRLCK, false)) {
    Lock(kUsers, F_RDLCK, true);
    return true;
  }
  Lock(kUsers, F_RDLCK, true);
  return false;
}

}  // namespace win::detail

using namespace win::detail;

namespace {

class EventObj : public KObject {
 public:
  EventObj(bool manual, bool state) : manual_(manual), signalled_(state) {}
  bool IsSignalled() override { return signalled_; }
  void Consume() override {
    if (!manual_) signalled_ = false;
  }
  void Set(bool state) { signalled_ = state; }

 private:
  bool manual_;
  bool signalled_;
};

class SemaphoreObj : public KObject {
 public:
  SemaphoreObj(LONG count, LONG max) : count_(count), max_(max) {}
  bool IsSignalled() override { return count_ > 0; }
  void Consume() override { --count_; }
  bool Release(LONG n, LONG* previous) {
    if (n <= 0 || n > max_ - count_) return false;
    if (previous) *previous = count_;
    count_ += n;
    return true;
  }

 private:
  LONG count_;
  LONG max_;
};

class MutexObj : public KObject {
 public:
  std::unique_ptr<NamedLock> named;  // set for a named mutex

  bool IsSignalled() override {
    DWORD me = ThisThreadId();
    if (owner_ == me) return true;
    if (owner_ != 0) return false;
    if (named && !crossHeld_) crossHeld_ = named->Lock(NamedLock::kOwner, F_WRLCK, false);
    return !named || crossHeld_;
  }
  void Consume() override {
    owner_ = ThisThreadId();
    ++count_;
  }
  bool NeedsPolling() const override { return named != nullptr; }
  bool Release() {
    if (owner_ != ThisThreadId()) return false;
    if (--count_ == 0) {
      owner_ = 0;
      if (named && crossHeld_) named->Lock(NamedLock::kOwner, F_UNLCK, false);
      crossHeld_ = false;
    }
    return true;
  }

 private:
  DWORD owner_ = 0;
  unsigned count_ = 0;
  bool crossHeld_ = false;
};

class ThreadObj : public KObject {
 public:
  bool IsSignalled() override { return exited; }
  bool exited = false;
  DWORD exitCode = 0;
  DWORD tid = 0;
};

vek::Mutex g_namesLock;
std::map<std::string, std::weak_ptr<EventObj>> g_namedEvents GUARDED_BY(g_namesLock);
std::map<std::string, std::weak_ptr<SemaphoreObj>> g_namedSemaphores GUARDED_BY(g_namesLock);
std::map<std::string, std::weak_ptr<MutexObj>> g_namedMutexes GUARDED_BY(g_namesLock);

// Looks a name up in one of the in-process name maps (under the names' lock), or stores a new
// object made by make.
template <class T, class Make>
HANDLE CreateNamed(std::map<std::string, std::weak_ptr<T>>* namesUnderLock, const char* name, Make make)
    EXCLUDES(g_namesLock) {
  std::shared_ptr<T> obj;
  bool existed = false;
  if (name && *name) {
    vek::MutexLock lock(g_namesLock);
    auto& names = *namesUnderLock;
    obj = names[name].lock();
    existed = obj != nullptr;
    if (!obj) {
      obj = make();
      names[name] = obj;
    }
  } else {
    obj = make();
  }
  HANDLE h = AddHandle(obj);
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

DWORD WaitObjects(const std::vector<std::shared_ptr<KObject>>& objs, bool all, DWORD ms) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  bool polling = false;
  for (const auto& o : objs) polling = polling || o->NeedsPolling();
  vek::MutexLock lock(WaitLock());
  for (;;) {
    if (all) {
      bool ready = true;
      for (const auto& o : objs) ready = ready && o->IsSignalled();
      if (ready) {
        for (const auto& o : objs) o->Consume();
        return WAIT_OBJECT_0;
      }
    } else {
      for (size_t i = 0; i < objs.size(); ++i) {
        if (objs[i]->IsSignalled()) {
          objs[i]->Consume();
          return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        }
      }
    }
    auto now = Clock::now();
    if (ms != INFINITE && now >= deadline) return WAIT_TIMEOUT;
    auto until = ms == INFINITE ? now + std::chrono::hours(1) : deadline;
    if (polling) until = std::min(until, now + std::chrono::milliseconds(10));
    g_waitCv.wait_until(lock, until);
  }
}

}  // namespace

HANDLE CreateEvent(void*, BOOL manualReset, BOOL initialState, const char* name) {
  return CreateNamed(&g_namedEvents, name,
                     [&] { return std::make_shared<EventObj>(manualReset != FALSE, initialState != FALSE); });
}

BOOL SetEvent(HANDLE event) {
  auto e = FindHandleAs<EventObj>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    vek::MutexLock lock(WaitLock());
    e->Set(true);
  }
  NotifyWaiters();
  return TRUE;
}

BOOL ResetEvent(HANDLE event) {
  auto e = FindHandleAs<EventObj>(event);
  if (!e) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  vek::MutexLock lock(WaitLock());
  e->Set(false);
  return TRUE;
}

HANDLE CreateSemaphore(void*, LONG initialCount, LONG maximumCount, const char* name) {
  if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreateNamed(&g_namedSemaphores, name,
                     [&] { return std::make_shared<SemaphoreObj>(initialCount, maximumCount); });
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount) {
  auto s = FindHandleAs<SemaphoreObj>(semaphore);
  if (!s) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (releaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    vek::MutexLock lock(WaitLock());
    if (!s->Release(releaseCount, previousCount)) {
      SetLastError(ERROR_TOO_MANY_POSTS);
      return FALSE;
    }
  }
  NotifyWaiters();
  return TRUE;
}

namespace {

// Opens (create set) or joins a named mutex shared with the user's other processes.
HANDLE OpenNamedMutex(const char* name, bool create, bool initialOwner) {
  std::shared_ptr<MutexObj> obj;
  bool existed = false;
  {
    vek::MutexLock lock(g_namesLock);
    obj = g_namedMutexes[name].lock();
    existed = obj != nullptr;
    if (!obj) {
      auto fresh = std::make_shared<MutexObj>();
      fresh->named = std::make_unique<NamedLock>();
      if (!fresh->named->Open("mutex", name)) return nullptr;
      fresh->named->Lock(NamedLock::kGate, F_WRLCK, true);
      existed = !fresh->named->JoinUsers();
      if (!existed && !create) fresh->named->Lock(NamedLock::kUsers, F_UNLCK, false);
      fresh->named->Lock(NamedLock::kGate, F_UNLCK, false);
      if (!existed && !create) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      obj = fresh;
      g_namedMutexes[name] = obj;
    }
  }
  if (create && initialOwner && !existed) {
    vek::MutexLock lock(WaitLock());
    if (obj->IsSignalled()) obj->Consume();
  }
  HANDLE h = AddHandle(obj);
  SetLastError(existed && create ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

}  // namespace

HANDLE CreateMutex(void*, BOOL initialOwner, const char* name) {
  if (name && *name) return OpenNamedMutex(name, true, initialOwner != FALSE);
  auto obj = std::make_shared<MutexObj>();
  if (initialOwner) {
    vek::MutexLock lock(WaitLock());
    obj->Consume();
  }
  HANDLE h = AddHandle(obj);
  SetLastError(ERROR_SUCCESS);
  return h;
}

HANDLE OpenMutex(DWORD, BOOL, const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return OpenNamedMutex(name, false, false);
}

BOOL ReleaseMutex(HANDLE mutex) {
  auto m = FindHandleAs<MutexObj>(mutex);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  {
    vek::MutexLock lock(WaitLock());
    if (!m->Release()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  NotifyWaiters();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
  if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  std::vector<std::shared_ptr<KObject>> objs;
  for (DWORD i = 0; i < count; ++i) {
    auto o = FindHandle(handles[i]);
    if (!o) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    objs.push_back(std::move(o));
  }
  return WaitObjects(objs, waitAll != FALSE, milliseconds);
}

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<KObject> obj;  // released after the table lock
  {
    vek::MutexLock lock(g_tableLock);
    auto it = g_table.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it != g_table.end()) {
      obj = std::move(it->second);
      g_table.erase(it);
    }
  }
  if (obj) return TRUE;
  if (handle == CurrentProcessPseudoHandle()) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD flags,
                    DWORD* threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (flags & CREATE_SUSPENDED) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  auto obj = std::make_shared<ThreadObj>();
  // The thread is a job of the program's executor, which owns and joins its worker. A thread made
  // here is a thread of its own, as the routine expects: its worker leaves with it, so the next
  // one starts with fresh thread-local state, its own id and the process's priority.
  const bool started = win::JobExecutor::Program().Run([obj, start, parameter] {
    const DWORD tid = ThisThreadId();
    {
      vek::MutexLock lock(WaitLock());
      obj->tid = tid;
    }
    NotifyWaiters();
    DWORD code = start(parameter);
    {
      vek::MutexLock lock(WaitLock());
      obj->exitCode = code;
      obj->exited = true;
    }
    NotifyWaiters();
    win::WorkerPool::LeaveAfterJob();
  });
  if (!started) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    vek::MutexLock lock(WaitLock());
    g_waitCv.wait(lock, [&]() REQUIRES(WaitLock()) { return obj->tid != 0; });
    if (threadId) *threadId = obj->tid;
  }
  return AddHandle(obj);
}

namespace {
int NiceOfPriority(int priority) { return -5 * priority; }

// The system id of a running thread of CreateThread; 0 (ERROR_INVALID_HANDLE) otherwise.
DWORD RunningThreadId(HANDLE thread) {
  auto t = FindHandleAs<ThreadObj>(thread);
  DWORD tid = 0;
  if (t) {
    vek::MutexLock lock(WaitLock());
    if (!t->exited) tid = t->tid;
  }
  if (!tid) SetLastError(ERROR_INVALID_HANDLE);
  return tid;
}
}  // namespace

BOOL SetThreadPriority(HANDLE thread, int priority) {
  if (priority < THREAD_PRIORITY_LOWEST || priority > THREAD_PRIORITY_HIGHEST) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD tid = RunningThreadId(thread);
  if (!tid) return FALSE;
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), NiceOfPriority(priority)) != 0) {
    SetLastError(errno == EPERM || errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  DWORD tid = RunningThreadId(thread);
  if (!tid) return THREAD_PRIORITY_ERROR_RETURN;
  errno = 0;
  int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
  if (nice == -1 && errno != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  int p = (-nice + (nice > 0 ? -2 : 2)) / 5;
  if (p < THREAD_PRIORITY_LOWEST) p = THREAD_PRIORITY_LOWEST;
  if (p > THREAD_PRIORITY_HIGHEST) p = THREAD_PRIORITY_HIGHEST;
  return p;
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode) {
  auto t = FindHandleAs<ThreadObj>(thread);
  if (!t || !exitCode) {
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  vek::MutexLock lock(WaitLock());
  *exitCode = t->exited ? t->exitCode : STILL_ACTIVE;
  return TRUE;
}

void InitializeCriticalSection(CRITICAL_SECTION* section) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&section->mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

BOOL InitializeCriticalSectionAndSpinCount(CRITICAL_SECTION* section, DWORD) {
  InitializeCriticalSection(section);
  return TRUE;
}

void EnterCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_lock(&section->mutex); }
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section) {
  return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}
void LeaveCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_unlock(&section->mutex); }
void DeleteCriticalSection(CRITICAL_SECTION* section) { pthread_mutex_destroy(&section->mutex); }
