#include "engine/speech/bindings/library_pool.h"

#include <cstdlib>

namespace sp {

namespace {
// The libraries read no file through the pool: a file is never found.
void* no_open(void*, const char*) { return nullptr; }
std::int32_t no_close(void*, void*) { return 0; }
std::int32_t no_read(void*, void*, void*, std::int64_t, std::uint32_t) { return 0; }
}  // namespace

library_pool::library_pool() {
  desc_.size = sizeof(TonalPoolDesc);
  desc_.pool_marker = 0;
  desc_.allocate = &library_pool::allocate;
  desc_.release = &library_pool::release;
  desc_.open = &no_open;
  desc_.close = &no_close;
  desc_.read = &no_read;
  desc_.event = &library_pool::lock_event;
  desc_.user = this;
}

void* library_pool::allocate(void*, std::int32_t zero, std::size_t bytes) {
  return zero ? std::calloc(1, bytes) : std::malloc(bytes);
}

void library_pool::release(void*, void* address) { std::free(address); }

// The library takes the lock in one event and gives it back in another: the analysis cannot pair
// them.
std::int32_t library_pool::lock_event(void* user, void*, std::int32_t event,
                                      std::intptr_t) NO_THREAD_SAFETY_ANALYSIS {
  auto* self = static_cast<library_pool*>(user);
  if (event == TONAL_EVENT_LOCK) self->lock_.lock();
  else if (event == TONAL_EVENT_UNLOCK) self->lock_.unlock();
  return 0;
}

}  // namespace sp
