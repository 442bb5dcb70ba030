/*
 * Checks a heap that serves requests from both ends of one block: low requests move low_top up,
 * high requests move high_bottom down, and the two may meet but not cross. Frees take a size and
 * no pointer, so what was taken last at an end is given back first, with the same size. Regions
 * and listeners take their bytes from the high end too.
 */
#include "engine/text/txtfe/heap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace heap_test {

using namespace txtfe;

// The size must be a multiple of 8: the division rounds down, while the heap is told the full
// count and would run past the vector.
struct area {
  std::vector<std::uint64_t> words;
  fe_context* context = nullptr;
  explicit area(std::size_t bytes) : words(bytes / 8) {
    EXPECT_TRUE(fe_heap_init(words.data(), bytes, &context));
  }
  fe_heap* heap() const { return context->heap; }
};

TEST(TxtfeHeap, RequestsRoundToEightAndGiveBackTheSameEnd) {
  area a(4096);
  fe_heap* h = a.heap();
  unsigned char* low = h->low_top;
  unsigned char* high = h->high_bottom;
  auto* p = static_cast<unsigned char*>(fe_alloc_low(1, h));
  EXPECT_EQ(p, low);
  EXPECT_EQ(h->low_top, low + 8);
  fe_free_low(h, 1);
  EXPECT_EQ(h->low_top, low);
  auto* q = static_cast<unsigned char*>(fe_alloc_high(1, h));
  EXPECT_EQ(q, high - 8);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % 8, 0u);
  fe_free_high(1, h);
  EXPECT_EQ(h->high_bottom, high);
}

TEST(TxtfeHeap, RequestsCrossingTheOtherEndFailAndLeaveBothEnds) {
  area a(1024);
  fe_heap* h = a.heap();
  std::size_t free_bytes = fe_heap_free_bytes(h);
  unsigned char* low = h->low_top;
  unsigned char* high = h->high_bottom;
  EXPECT_EQ(fe_alloc_high(free_bytes + 1, h), nullptr);
  EXPECT_EQ(fe_alloc_low(free_bytes + 1, h), nullptr);
  EXPECT_EQ(h->low_top, low);
  EXPECT_EQ(h->high_bottom, high);
  EXPECT_NE(fe_alloc_low(free_bytes, h), nullptr);
  EXPECT_EQ(fe_alloc_high(1, h), nullptr);
  EXPECT_EQ(fe_heap_free_bytes(h), 0u);
}

TEST(TxtfeHeap, RegionsServeHighRequestsAndGiveTheirBytesBack) {
  area a(100000);
  fe_heap* h = a.heap();
  unsigned char* high = h->high_bottom;
  fe_region* outer = fe_frame_open(a.context);
  ASSERT_NE(outer, nullptr);
  // From the push on, high requests and the free-byte count refer to the region instead of the
  // outer heap.
  fe_frame_push(outer, h);
  EXPECT_EQ(fe_heap_free_bytes(h), fe_region_size - 16);
  void* inside = fe_alloc_high(100, h);
  EXPECT_GE(static_cast<unsigned char*>(inside), reinterpret_cast<unsigned char*>(outer));
  EXPECT_EQ(h->high_bottom, high - fe_region_size);  // the outer high end stays put
  // A region within the current one cannot fit (it is as big as its host).
  EXPECT_EQ(fe_frame_open(a.context), nullptr);
  EXPECT_EQ(a.context->status, 0);
  a.context->status = 1;
  EXPECT_EQ(fe_alloc_high(fe_region_size, h), nullptr);
  fe_free_high(100, h);
  // The order matters: the 100 bytes go back while the region is still current, then the pop, and
  // only then the close, which moves the outer high end.
  fe_frame_pop(h);
  EXPECT_EQ(h->current, nullptr);
  fe_frame_close(outer, h);
  EXPECT_EQ(h->high_bottom, high);
}

struct heard {
  std::vector<std::pair<int, std::intptr_t>> calls;
};

std::intptr_t heap_test_listen_ok(fe_context*, void* user, const char*, std::intptr_t value) {
  static_cast<heard*>(user)->calls.push_back({1, value});
  return 0;
}
// It returns 0 just as the succeeding listener does, so only the status can tell the walk to stop.
std::intptr_t heap_test_listen_fail(fe_context* context, void* user, const char*, std::intptr_t value) {
  static_cast<heard*>(user)->calls.push_back({2, value});
  context->status = 0;
  return 0;
}

TEST(TxtfeHeap, ListenersRunFromTheHeadAndStopAtAFailure) {
  area a(4096);
  fe_listener* head = nullptr;
  heard log;
  ASSERT_TRUE(fe_listen(a.context, &head, heap_test_listen_ok, &log));
  ASSERT_TRUE(fe_listen(a.context, &head, heap_test_listen_fail, &log));
  ASSERT_TRUE(fe_listen(a.context, &head, heap_test_listen_ok, &log));
  static const char name[] = "x";
  EXPECT_EQ(fe_notify(&head, 7, a.context, name), 0);
  ASSERT_EQ(log.calls.size(), 2u);  // newest first; the failing one ends the walk
  EXPECT_EQ(log.calls[0].first, 1);
  EXPECT_EQ(log.calls[1].first, 2);
  unsigned char* high = a.heap()->high_bottom;
  // Removes one listener, the newest, whose bytes lie lowest at the high end; the other two stay.
  fe_unlisten(&head, a.heap());
  EXPECT_EQ(a.heap()->high_bottom, high + fe_round8(sizeof(fe_listener)));
}

TEST(TxtfeHeap, ListenWithoutRoomDropsTheStatus) {
  area a(256);
  fe_heap* h = a.heap();
  ASSERT_NE(fe_alloc_low(fe_heap_free_bytes(h), h), nullptr);
  fe_listener* head = nullptr;
  heard log;
  EXPECT_FALSE(fe_listen(a.context, &head, heap_test_listen_ok, &log));
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(a.context->status, 0);
}

TEST(TxtfeHeap, CompareAndCopyHelpers) {
  struct row {
    const char* a;
    const char* b;
    std::size_t n;
    int memcmp_result;
    int strnicmp_result;
  };
  // The sign is the reverse of C's memcmp: a greater first text gives -1. For "a" and "B", 0x61 is
  // above 0x42, so -1; with case ignored a comes before b, so 1. "[" and "{" also differ by 0x20
  // but are not letters, so they stay unequal.
  const row rows[] = {
      {"org", "ORG", 3, -1, 0},  {"[", "{", 1, 1, 1},    {"abc", "abd", 3, 1, 1},
      {"abd", "abc", 3, -1, -1}, {"ab", "ab", 2, 0, 0},  {"\xC1", "\xE1", 1, 1, 1},
      {"a", "B", 1, -1, 1},      {"abc", "xyz", 0, 0, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " / " + r.b);
    EXPECT_EQ(fe_memcmp(r.a, r.n, r.b), r.memcmp_result);
    EXPECT_EQ(fe_strnicmp(r.a, r.n, r.b), r.strnicmp_result);
  }
  char text[] = "abcdef";
  // The arguments are count, source, destination. The ranges overlap, and a plain forward copy
  // would reread its own output and give "ababab"; the move below needs the opposite direction.
  fe_memmove(4, text, text + 2);
  EXPECT_STREQ(text, "ababcd");
  char back[] = "abcdef";
  fe_memmove(4, back + 2, back);
  EXPECT_STREQ(back, "cdefef");
  const std::uint16_t wide[] = {0x4e2d, 0x6587, 0};
  EXPECT_EQ(fe_wcslen(wide), 2u);
  EXPECT_EQ(fe_strlen("four"), 4u);
  fe_id x{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  fe_id y = x;
  EXPECT_TRUE(fe_id_equal(&x, &y));
  y.d4[7] = 0;
  EXPECT_FALSE(fe_id_equal(&x, &y));
}

}  // namespace heap_test
