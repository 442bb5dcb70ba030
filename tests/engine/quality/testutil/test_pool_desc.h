#pragma once
// A pool descriptor for the quality library's tests: chunks from malloc (counted), files in
// memory, lock events counted (and checked for balance), optional fixed and second regions.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/quality/tonal_api.h"

namespace tonal_testutil {

struct PoolUser {
  std::mutex lock_mutex;       // the lock the events 259/260 stand for
  std::mutex state_mutex;      // guards the counters below
  int locks = 0, unlocks = 0, released = 0;
  std::set<void*> chunks;
  int chunk_calls = 0, free_calls = 0;
  bool fail_allocate = false;
  std::map<std::string, std::string> files;  // path -> bytes
  std::map<void*, std::string> open_files;   // handle -> path
  int next_handle = 1;
};

inline void* test_pool_allocate(void* user, int32_t, size_t bytes) {
  auto* u = static_cast<PoolUser*>(user);
  std::lock_guard<std::mutex> g(u->state_mutex);
  ++u->chunk_calls;
  if (u->fail_allocate) return nullptr;
  void* p = std::malloc(bytes);
  u->chunks.insert(p);
  return p;
}
inline void test_pool_release(void* user, void* address) {
  auto* u = static_cast<PoolUser*>(user);
  std::lock_guard<std::mutex> g(u->state_mutex);
  ++u->free_calls;
  u->chunks.erase(address);
  std::free(address);
}
inline void* test_pool_open(void* user, const char* path) {
  auto* u = static_cast<PoolUser*>(user);
  void* h = reinterpret_cast<void*>(static_cast<intptr_t>(u->next_handle++));
  u->open_files[h] = path;
  u->files[path];
  return h;
}
inline int32_t test_pool_close(void* user, void* handle) {
  return static_cast<PoolUser*>(user)->open_files.erase(handle) ? 1 : 0;
}
inline int32_t test_pool_read(void*, void*, void*, int64_t, uint32_t) { return 0; }
inline int32_t test_pool_write(void* user, void* handle, const void* buffer, int64_t offset, uint32_t bytes) {
  auto* u = static_cast<PoolUser*>(user);
  auto it = u->open_files.find(handle);
  if (it == u->open_files.end() || offset < 0) return 0;
  std::string& f = u->files[it->second];
  if (f.size() < static_cast<size_t>(offset) + bytes) f.resize(static_cast<size_t>(offset) + bytes);
  std::memcpy(&f[static_cast<size_t>(offset)], buffer, bytes);
  return 1;
}
inline int32_t test_pool_event(void* user, void*, int32_t event, intptr_t) {
  auto* u = static_cast<PoolUser*>(user);
  if (event == TONAL_EVENT_LOCK) {
    u->lock_mutex.lock();
    std::lock_guard<std::mutex> g(u->state_mutex);
    ++u->locks;
    return 0;
  }
  if (event == TONAL_EVENT_UNLOCK) {
    {
      std::lock_guard<std::mutex> g(u->state_mutex);
      ++u->unlocks;
    }
    u->lock_mutex.unlock();
    return 0;
  }
  if (event == TONAL_EVENT_RELEASED) {
    std::lock_guard<std::mutex> g(u->state_mutex);
    ++u->released;
  }
  return 0;
}

// A descriptor drawing chunks from malloc, with every callback of the descriptor set.
inline TonalPoolDesc chunk_desc(PoolUser* user) {
  TonalPoolDesc d{};
  d.size = sizeof(TonalPoolDesc);
  d.allocate = test_pool_allocate;
  d.release = test_pool_release;
  d.open = test_pool_open;
  d.close = test_pool_close;
  d.read = test_pool_read;
  d.write = test_pool_write;
  d.event = test_pool_event;
  d.user = user;
  return d;
}

// A descriptor with a fixed region only (no allocator).
inline TonalPoolDesc region_desc(PoolUser* user, void* region, size_t size) {
  TonalPoolDesc d = chunk_desc(user);
  d.allocate = nullptr;
  d.release = nullptr;
  d.fixed_region = region;
  d.fixed_size = size;
  return d;
}

}  // namespace tonal_testutil
