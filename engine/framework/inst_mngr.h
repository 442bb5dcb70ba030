#pragma once
// The instance handle table. Callers of the engine hold handles, never instance pointers: a
// handle carries the table slot in bits 20-29 and the slot's sequence number in bits 0-19, so a
// handle resolves in constant time and a handle kept after its instance was released never
// matches again (the sequence advances on every allocation of the slot; 0 is never used).
//
// The table creates the instances itself (one new object on every allocation of a free slot
// that has none) under its lock: an instance's constructor and destructor must not call back
// into the table. By default a released slot's object is deleted; a table that keeps objects for
// reuse (set_delete_on_release(false)) leaves the object in its slot, and the next allocation of
// the slot hands it out again. release_all and the destructor delete every object.
//
// Every field is guarded by the table's lock (sp::smutex, the suite's annotated vek::Mutex: checked
// by clang's thread-safety analysis); the count of slots in use is count_.
#include <cassert>
#include <cstdint>
#include <new>
#include <set>
#include <type_traits>

#include "engine/framework/codes.h"
#include "engine/framework/ret_code.h"
#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"

namespace sp {

// The table's lock.
using smutex = vek::Mutex;

// Sink that ignores what the table tells it.
template <typename T>
struct sink_null {};

template <typename T, typename Lock, typename Handle, int Slots, std::uint32_t FirstSeq, typename Sink>
class inst_mngr {
  static_assert(Slots > 0 && Slots <= 1024, "a handle carries at most 10 bits of slot index");

 public:
  static constexpr std::uint32_t kHandleLimit = 0x40000000u;

  inst_mngr() {
    for (int i = 0; i < Slots; ++i) slots_[i].handle = (static_cast<std::uint32_t>(i) << 20) | FirstSeq;
  }
  virtual ~inst_mngr() {
    for (auto& s : slots_) {
      delete s.inst;
      s.inst = nullptr;
    }
  }
  inst_mngr(const inst_mngr&) = delete;
  inst_mngr& operator=(const inst_mngr&) = delete;

  // Capacity = n when n is below the slot count (otherwise unchanged).
  void set_capacity(int n) EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    if (n < Slots) capacity_ = n;
  }
  int capacity() const EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    return capacity_;
  }
  int count() const EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    return count_;
  }

  // Whether a released slot's object is deleted (true) or kept for the slot's next allocation.
  void set_delete_on_release(bool on) EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    delete_on_release_ = on;
  }
  bool delete_on_release() const EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    return delete_on_release_;
  }

  // Switches the record of live instances on or off.
  void set_handle_map(bool on) EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    map_on_ = on;
    if (!on) live_.clear();
  }
  bool is_live(const T* inst) EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    return live_.count(inst) != 0;
  }

  // 0 with a new instance and handle; 2309 when the capacity is reached or no slot is free; -1
  // when the instance cannot be made (the slot stays free).
  std::int32_t alloc_inst(T** inst, Handle* handle, bool* created) EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    if (inst) *inst = nullptr;
    if (handle) *handle = Handle{};
    if (created) *created = false;
    if (count_ >= capacity_) return scom::ret_code(scom::ec::instance_limit_reached);
    int index = -1;
    for (int i = 0; i < Slots; ++i) {
      if (!slots_[i].used) {
        index = i;
        break;
      }
    }
    if (index < 0) return scom::ret_code(scom::ec::instance_limit_reached);
    slot& s = slots_[index];
    bool made = false;
    if (!s.inst) {
      s.inst = new (std::nothrow) T();
      if (!s.inst) return -1;
      made = true;
    }
    std::uint32_t seq = ((s.handle & 0xFFFFFu) + 1) & 0xFFFFFu;
    if (seq == 0) seq = 1;
    s.handle = (static_cast<std::uint32_t>(index) << 20) | seq;
    s.used = true;
    ++count_;
    if (map_on_) live_.insert(s.inst);
    if (inst) *inst = s.inst;
    if (handle) *handle = to_handle(s.handle);
    if (created) *created = made;
    return 0;
  }

  // 0 when the handle named an instance in use (deleted now, or kept in its slot); 259 for any
  // other handle.
  std::int32_t release_inst(Handle h) EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    slot* s = slot_of(h, true);
    if (!s) return scom::ret_code(scom::ec::invalid_handle);
    // Every slot in use is counted: a count that fell behind would let the table pass its capacity.
    assert(count_ > 0);
    if (map_on_) live_.erase(s->inst);
    if (delete_on_release_) {
      delete s->inst;
      s->inst = nullptr;
    }
    s->used = false;
    if (count_ > 0) --count_;
    return 0;
  }

  T* find(Handle h) EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    slot* s = slot_of(h, true);
    return s ? s->inst : nullptr;
  }
  // For callers that already hold the lock: same handle test, without the in-use check.
  T* find_unlocked(Handle h) REQUIRES(lock_) {
    slot* s = slot_of(h, false);
    return s ? s->inst : nullptr;
  }

  std::int32_t release_all() EXCLUDES(lock_) {
    vek::MutexLock g(lock_);
    for (auto& s : slots_) {
      delete s.inst;
      s.inst = nullptr;
      if (s.used && count_ > 0) --count_;
      s.used = false;
    }
    count_ = 0;
    live_.clear();
    return 0;
  }

  Lock& lock() RETURN_CAPABILITY(lock_) { return lock_; }

 private:
  struct slot {
    T* inst = nullptr;
    bool used = false;
    std::uint32_t handle = 0;
  };

  static std::uint64_t from_handle(Handle h) {
    if constexpr (std::is_pointer_v<Handle>) return reinterpret_cast<std::uintptr_t>(h);
    else return static_cast<std::uint64_t>(h);
  }
  static Handle to_handle(std::uint32_t v) {
    if constexpr (std::is_pointer_v<Handle>) return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(v));
    else return static_cast<Handle>(v);
  }
  // The slot whose current handle is exactly h (and, with need_used, in use), or null.
  slot* slot_of(Handle h, bool need_used) REQUIRES(lock_) {
    std::uint64_t v = from_handle(h);
    if (v == 0 || v >= kHandleLimit) return nullptr;
    std::uint32_t index = static_cast<std::uint32_t>(v >> 20);
    if (index >= static_cast<std::uint32_t>(Slots)) return nullptr;
    slot& s = slots_[index];
    if (s.handle != static_cast<std::uint32_t>(v)) return nullptr;
    if (need_used && !s.used) return nullptr;
    return &s;
  }

  mutable Lock lock_;
  slot slots_[Slots] GUARDED_BY(lock_);
  int count_ GUARDED_BY(lock_) = 0;
  int capacity_ GUARDED_BY(lock_) = Slots;
  bool map_on_ GUARDED_BY(lock_) = false;
  bool delete_on_release_ GUARDED_BY(lock_) = true;
  std::set<const T*> live_ GUARDED_BY(lock_);
};

}  // namespace sp
