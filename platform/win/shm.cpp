// Named shared memory over shm_open, with its lifetime kept by a lock file of the runtime folder.
#include "platform/win/shm.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/base/mutex.h"
#include "platform/win/errmap.h"
#include "platform/win/file.h"
#include "platform/win/handles_internal.h"

namespace {

using namespace win::detail;

// Shared by the handles and views of one mapping; the destructor runs when the last of them in
// this process is gone. An unnamed block has no lock and needs no unlink.
class MappingObj : public KObject {
 public:
  ~MappingObj() override {
    if (fd >= 0) ::close(fd);
    if (!lock) return;
    // The last process to let go removes the block.
    lock->Lock(NamedLock::kGate, F_WRLCK, true);
    // The gate keeps a newcomer out between the test and the unlink. This process gives up its own
    // share, then tries to claim kUsers exclusively, which succeeds when no other process holds a
    // share.
    lock->Lock(NamedLock::kUsers, F_UNLCK, false);
    if (lock->Lock(NamedLock::kUsers, F_WRLCK, false)) {
      ::shm_unlink(shmName.c_str());
      lock->Lock(NamedLock::kUsers, F_UNLCK, false);
    }
    lock->Lock(NamedLock::kGate, F_UNLCK, false);
  }
  bool IsSignalled() override { return false; }

  int fd = -1;
  std::uint64_t size = 0;
  bool writable = true;
  std::string shmName;
  std::unique_ptr<NamedLock> lock;  // set for a named block
};

// munmap needs the length, which UnmapViewOfFile is not given. The mapping reference keeps the
// block alive after its handles are closed.
struct View {
  std::size_t bytes;
  std::shared_ptr<MappingObj> mapping;
};

vek::Mutex g_lock;  // guards the two maps
// Weak, so that the map does not keep a block alive. While an entry is live, further opens of that
// name in this process reuse its object and do not go through OpenNamed again.
std::map<std::string, std::weak_ptr<MappingObj>> g_named GUARDED_BY(g_lock);
std::map<const void*, View> g_views;

// The block belongs to the runtime folder whose lock keeps its lifetime: a process of another
// runtime folder, which finds itself the first user of its own lock, must not take (and remove)
// this folder's live block of the same name.
std::string ShmName(const std::string& name) {
  return "/vek-" + std::to_string(::geteuid()) + "-" + NameHash(win::UserRuntimeFolder() + "\n" + name);
}

// Opens or creates the named block; the caller holds g_lock.
std::shared_ptr<MappingObj> OpenNamed(const std::string& name, bool create, std::uint64_t size, bool writable,
                                      bool* existed) {
  auto obj = std::make_shared<MappingObj>();
  obj->shmName = ShmName(name);
  obj->writable = writable;
  obj->lock = std::make_unique<NamedLock>();
  if (!obj->lock->Open("shm", name)) return nullptr;
  NamedLock& lock = *obj->lock;
  lock.Lock(NamedLock::kGate, F_WRLCK, true);
  bool first = lock.JoinUsers();
  *existed = !first;
  if (first) ::shm_unlink(obj->shmName.c_str());  // left by processes that died
  // Gives back the share and the gate, then drops the lock object so that ~MappingObj does not
  // unlink a block others may be using. The error is set last, after calls that could change it.
  auto fail = [&](DWORD code) {
    lock.Lock(NamedLock::kUsers, F_UNLCK, false);
    lock.Lock(NamedLock::kGate, F_UNLCK, false);
    obj->lock.reset();  // nothing to remove on destruction
    SetLastError(code);
    return nullptr;
  };
  if (first && !create) return fail(ERROR_FILE_NOT_FOUND);
  // The first user has just unlinked any leftover, so O_EXCL makes sure the block is new; later
  // users open the one in place.
  obj->fd = ::shm_open(obj->shmName.c_str(), O_RDWR | O_CREAT | (first ? O_EXCL : 0) | O_NOFOLLOW, 0600);
  if (obj->fd < 0) return fail(ErrnoToError(errno));
  struct stat st;
  if (::fstat(obj->fd, &st) != 0 || st.st_uid != ::geteuid()) return fail(ERROR_ACCESS_DENIED);
  // The creator sets the size; an existing block keeps its own. If it has 65536 bytes and 4096 are
  // asked for, size becomes 65536.
  if (st.st_size == 0 && create) {
    if (::ftruncate(obj->fd, static_cast<off_t>(size)) != 0) return fail(ErrnoToError(errno));
    st.st_size = static_cast<off_t>(size);
  }
  if (st.st_size == 0) return fail(ERROR_FILE_NOT_FOUND);
  obj->size = static_cast<std::uint64_t>(st.st_size);
  // Released after the size is set, so a process waiting at the gate does not see a block still
  // being sized.
  lock.Lock(NamedLock::kGate, F_UNLCK, false);
  return obj;
}

}  // namespace

HANDLE CreateFileMapping(HANDLE file, void*, DWORD protect, DWORD maximumSizeHigh, DWORD maximumSizeLow,
                         const char* name) {
  std::uint64_t size = (static_cast<std::uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
  if (file != INVALID_HANDLE_VALUE) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (size == 0 || (protect != PAGE_READWRITE && protect != PAGE_READONLY)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool writable = protect == PAGE_READWRITE;
  if (!name || !*name) {
    auto obj = std::make_shared<MappingObj>();
    obj->fd = ::memfd_create("vek-mapping", MFD_CLOEXEC);
    if (obj->fd < 0 || ::ftruncate(obj->fd, static_cast<off_t>(size)) != 0) {
      SetLastErrorFromErrno();
      return nullptr;
    }
    obj->size = size;
    obj->writable = writable;
    HANDLE h = AddHandle(obj);
    SetLastError(ERROR_SUCCESS);
    return h;
  }
  // Held from the lookup to the insertion, so two threads asking for one name get the same object.
  vek::MutexLock lock(g_lock);
  bool existed = false;
  auto obj = g_named[name].lock();
  if (obj) {
    existed = true;
  } else {
    obj = OpenNamed(name, true, size, writable, &existed);
    if (!obj) return nullptr;
    g_named[name] = obj;
  }
  HANDLE h = AddHandle(obj);
  // Set after AddHandle, since callers tell a new block from an existing one by the last error.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

HANDLE OpenFileMapping(DWORD desiredAccess, BOOL, const char* name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  vek::MutexLock lock(g_lock);
  auto obj = g_named[name].lock();
  if (!obj) {
    bool existed = false;
    obj = OpenNamed(name, false, 0, (desiredAccess & FILE_MAP_WRITE) != 0, &existed);
    if (!obj) return nullptr;
    g_named[name] = obj;
  }
  HANDLE h = AddHandle(obj);
  SetLastError(ERROR_SUCCESS);
  return h;
}

void* MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, std::size_t bytes) {
  auto obj = FindHandleAs<MappingObj>(mapping);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  std::uint64_t offset = (static_cast<std::uint64_t>(offsetHigh) << 32) | offsetLow;
  std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  // offset >= size is tested first, so size - offset cannot wrap, and comparing bytes with that
  // rest avoids an overflow of offset + bytes. With size 65536 and offset 4096, up to 61440 bytes
  // may be mapped.
  if (offset % page != 0 || offset >= obj->size || (bytes != 0 && bytes > obj->size - offset)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  bool write = (desiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !obj->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  std::size_t length = bytes != 0 ? bytes : static_cast<std::size_t>(obj->size - offset);
  void* p = ::mmap(nullptr, length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, obj->fd,
                   static_cast<off_t>(offset));
  if (p == MAP_FAILED) {
    SetLastErrorFromErrno();
    return nullptr;
  }
  vek::MutexLock lock(g_lock);
  g_views[p] = View{length, obj};
  return p;
}

BOOL UnmapViewOfFile(const void* address) {
  std::shared_ptr<MappingObj> keep;  // released after the map lock
  vek::MutexLock lock(g_lock);
  // The address must be the one MapViewOfFile returned; a pointer into the middle of a view is not
  // found.
  auto it = g_views.find(address);
  if (it == g_views.end()) {
    SetLastError(ERROR_INVALID_ADDRESS);
    return FALSE;
  }
  ::munmap(const_cast<void*>(address), it->second.bytes);
  // Moved out so that erase does not destroy the mapping here: ~MappingObj may wait at the gate,
  // and other threads would wait on g_lock meanwhile.
  keep = std::move(it->second.mapping);
  g_views.erase(it);
  return TRUE;
}
