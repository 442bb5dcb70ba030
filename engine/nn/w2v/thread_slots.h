#pragma once
// thread_slots<T>: one T a thread, made on the thread's first use, without a thread_local
// object. The C library keeps a shared library loaded for as long as a thread that made one of
// its thread-local objects with a destructor lives, so a plug-in holding one could not be
// unloaded: a host that unloads the engine and loads it again would get the old copy, whose
// modules registered at its first load and never again. A slot lives until the object holding it
// goes (with the library at its unload); a later thread given the same id takes the slot over
// (never two threads at once).
#include <map>
#include <memory>
#include <thread>

#include "platform/base/mutex.h"
#include "platform/base/thread_annotations.h"

namespace w2v {

template <class T>
class thread_slots {
 public:
  // The calling thread's T (its reference stays valid while this object lives).
  T& mine() {
    const std::thread::id me = std::this_thread::get_id();
    vek::MutexLock hold(lock_);
    std::unique_ptr<T>& slot = slots_[me];
    if (!slot) slot = std::make_unique<T>();
    return *slot;
  }

 private:
  vek::Mutex lock_;
  std::map<std::thread::id, std::unique_ptr<T>> slots_ GUARDED_BY(lock_);
};

}  // namespace w2v
