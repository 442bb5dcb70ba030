#pragma once
// thread_slots<T>: one T a thread, made on the thread's first use, without a thread_local
// object. The C library keeps a shared library loaded for as long as a thread that made one of
// its thread-local objects with a destructor lives, so a plug-in holding one could not be
// unloaded: a host that unloads the engine and loads it again would get the old copy, whose
// modules registered at its first load and never again. A later thread given the same id takes a
// slot over (never two threads at once).
//
// The slots are made by immortal() and never freed: a thread may still be in a pass while the
// process exits or the library goes (its statics destroyed under it). What an unload leaves is a
// few small objects a thread; the leak check is told they are meant to stay.
#include <map>
#include <memory>
#include <thread>

#include "platform/base/address_sanitizer.h"
#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"

#if defined(VEK_ADDRESS_SANITIZED)
#include <sanitizer/lsan_interface.h>
#endif

namespace w2v {

template <class T>
class thread_slots {
 public:
  // A set of slots that is never destroyed.
  static thread_slots& immortal() {
    auto* slots = new thread_slots;
#if defined(VEK_ADDRESS_SANITIZED)
    __lsan_ignore_object(slots);
#endif
    return *slots;
  }

  // The calling thread's T (its reference stays valid while this object lives).
  T& mine() {
    const std::thread::id me = std::this_thread::get_id();
    vek::MutexLock hold(lock_);
    std::unique_ptr<T>& slot = slots_[me];
    if (!slot) slot = std::make_unique<T>();
    return *slot;
  }

 private:
  thread_slots() = default;

  vek::Mutex lock_;
  std::map<std::thread::id, std::unique_ptr<T>> slots_ GUARDED_BY(lock_);
};

}  // namespace w2v
