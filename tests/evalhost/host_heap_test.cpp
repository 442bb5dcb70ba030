// The host's heap bound: with it applied, a large block freed goes back to the system even after a
// larger one was freed (the C library's own rule would then keep blocks up to that size in its
// arenas, resident after the answer that used them); 0 leaves the library's rule.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "evalhost/host_settings.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kOwnAllocator = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kOwnAllocator = true;
#else
constexpr bool kOwnAllocator = false;
#endif
#else
constexpr bool kOwnAllocator = false;
#endif

// Whether a block of `bytes` is mapped on its own (the count of mapped blocks rises while it lives).
// (The block is kept through a volatile pointer: a compiler may drop an allocation nothing reads.)
void* volatile g_block = nullptr;
bool MappedOnItsOwn(std::size_t bytes) {
  const std::size_t before = mallinfo2().hblks;
  g_block = std::malloc(bytes);
  void* const p = g_block;
  if (!p) return false;
  std::memset(p, 1, bytes);
  const bool mapped = mallinfo2().hblks > before;
  std::free(p);
  return mapped;
}

TEST(HostHeap, ALargeBlockFreedGoesBackAfterALargerOne) {
  if (kOwnAllocator) GTEST_SKIP() << "a sanitised build's allocator keeps its own rule";
  HostSettings s;
  ASSERT_TRUE(ApplyHeapSettings(s));
  // A 16 MiB block freed would raise the library's own bound to 16 MiB: a 2 MiB block after it
  // would come from the arenas. With the host's bound it is still mapped, and so given back.
  ASSERT_TRUE(MappedOnItsOwn(std::size_t{16} << 20));
  EXPECT_TRUE(MappedOnItsOwn(std::size_t{2} << 20));
  EXPECT_TRUE(MappedOnItsOwn(s.HeapMapBytes + 4096));
  EXPECT_FALSE(MappedOnItsOwn(s.HeapMapBytes / 4));
  // 0 asks nothing of the library.
  s.HeapMapBytes = 0;
  EXPECT_TRUE(ApplyHeapSettings(s));
}

}  // namespace
