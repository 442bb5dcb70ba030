#pragma once
// The pool descriptor the speech module hands the quality and voice-activity libraries at their
// initialisation: a descriptor without a pool (marker 0), so the library makes its own over this
// allocator (malloc) and reads no file through it, bracketing every change of its pool with this
// object's lock, so instances of several threads may come and go.

#include "engine/quality/tonal_api.h"
#include "platform/base/mutex.h"

namespace sp {

class library_pool {
 public:
  library_pool();
  library_pool(const library_pool&) = delete;
  library_pool& operator=(const library_pool&) = delete;

  TonalPoolDesc* desc() { return &desc_; }

 private:
  static void* allocate(void* user, std::int32_t zero, std::size_t bytes);
  static void release(void* user, void* address);
  static std::int32_t lock_event(void* user, void* pool, std::int32_t event, std::intptr_t parameter);

  TonalPoolDesc desc_{};
  vek::RecursiveMutex lock_;
};

}  // namespace sp
