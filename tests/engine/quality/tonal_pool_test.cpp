// The quality library's memory pool: creation rules, best fit and its split rule, merges, chunks,
// lock events and the file head.
#include "engine/quality/tonal_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/engine/quality/testutil/test_pool_desc.h"

namespace tonal_pool_test {

using tonal_testutil::PoolUser;

// Sizes of the free and used blocks of a region list, in address order (negative = in use).
std::vector<int> layout(const tonal::pool_block* b) {
  std::vector<int> out;
  for (; b; b = b->next) out.push_back(b->state == tonal::block_free ? int(b->size) : -int(b->size));
  return out;
}

// An aligned region whose single free block has exactly `usable` bytes; the pool record lives in
// a second region so the fixed region's list holds only what the test asks for.
struct RegionPool {
  PoolUser user;
  alignas(16) unsigned char fixed[4096];
  alignas(16) unsigned char second[1024];
  tonal::pool* pool = nullptr;
  explicit RegionPool(size_t usable) {
    TonalPoolDesc d = tonal_testutil::region_desc(&user, fixed, usable + 16);
    d.second_region = second;
    d.second_size = sizeof(second);
    EXPECT_EQ(tonal::pool_create(&pool, &d, 0), 0);
  }
  ~RegionPool() { tonal::pool_destroy(pool); }
};

TEST(TonalPool, CreateRefusesBadDescriptors) {
  struct Case {
    const char* name;
    void (*edit)(TonalPoolDesc*);
    size_t min_fixed;
    int32_t code;
  };
  static unsigned char region[64 * 1024];
  const Case cases[] = {
      {"size below the record", [](TonalPoolDesc* d) { d->size = sizeof(TonalPoolDesc) - 8; }, 0, 3},
      {"no region and no allocator", [](TonalPoolDesc* d) { d->allocate = nullptr; d->release = nullptr; }, 0, 7},
      {"fixed region below the minimum", [](TonalPoolDesc* d) {
         d->allocate = nullptr; d->release = nullptr; d->fixed_region = region; d->fixed_size = 40959; }, 40960, 7},
      {"allocator without free", [](TonalPoolDesc* d) { d->release = nullptr; }, 0, 3},
      {"no open callback", [](TonalPoolDesc* d) { d->open = nullptr; }, 0, 3},
      {"no close callback", [](TonalPoolDesc* d) { d->close = nullptr; }, 0, 3},
      {"no read callback", [](TonalPoolDesc* d) { d->read = nullptr; }, 0, 3},
      {"allocator failing for the pool record", [](TonalPoolDesc* d) {
         static_cast<PoolUser*>(d->user)->fail_allocate = true; }, 0, 7},
  };
  for (const Case& c : cases) {
    PoolUser user;
    TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
    c.edit(&d);
    tonal::pool* p = nullptr;
    EXPECT_EQ(tonal::pool_create(&p, &d, c.min_fixed), c.code) << c.name;
    EXPECT_EQ(p, nullptr) << c.name;
    EXPECT_TRUE(user.chunks.empty()) << c.name;
  }
}

TEST(TonalPool, PoolRecordCarriesTheMarkerAndComesFromTheSecondRegionFirst) {
  RegionPool rp(1000);
  ASSERT_NE(rp.pool, nullptr);
  EXPECT_EQ(rp.pool->desc.pool_marker, -1);
  const auto* at = reinterpret_cast<unsigned char*>(rp.pool);
  EXPECT_TRUE(at >= rp.second && at < rp.second + sizeof(rp.second));
  EXPECT_EQ(layout(rp.pool->fixed), std::vector<int>{1000});
}

TEST(TonalPool, BestFitAndSplitRule) {
  struct Case {
    const char* name;
    size_t free_block;
    size_t request;
    std::vector<int> after;  // the fixed region's list afterwards
  };
  const Case cases[] = {
      // 1 byte takes a 32-byte block from the end of the free block.
      {"one byte", 1000, 1, {1000 - 32 - 16, -32}},
      // 104 is not above 40 + 40 + 2 * 16: the block serves the request whole.
      {"small block whole", 104, 40, {-104}},
      {"above the split limit", 120, 40, {120 - 40 - 16, -40}},
      {"exact fit", 64, 64, {-64}},
      {"too big for the region", 64, 72, {64}},
  };
  for (const Case& c : cases) {
    RegionPool rp(c.free_block);
    void* a = tonal::pool_alloc(rp.pool, c.request);
    if (c.after.back() < 0) {
      ASSERT_NE(a, nullptr) << c.name;
      EXPECT_EQ(int(tonal::pool_block_size(a)), -c.after.back()) << c.name;
    } else {
      EXPECT_EQ(a, nullptr) << c.name;  // no allocator: nothing else to draw on
    }
    EXPECT_EQ(layout(rp.pool->fixed), c.after) << c.name;
  }
}

TEST(TonalPool, LargeRequestTakesTheFrontAndSmallestFreeBlockWins) {
  std::vector<unsigned char> big(400 * 1024 + 64);
  PoolUser user;
  TonalPoolDesc d = tonal_testutil::region_desc(&user, big.data(), big.size());
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &d, 40960), 0);
  const tonal::pool_block* first = p->fixed;
  void* large = tonal::pool_alloc(p, 200000);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large, reinterpret_cast<const char*>(first) + 16);  // the front of the block

  // Three used blocks, the outer two freed: a request fitting both takes the smaller one.
  void* a = tonal::pool_alloc(p, 4000);
  void* sep1 = tonal::pool_alloc(p, 32);
  void* b = tonal::pool_alloc(p, 2000);
  void* sep2 = tonal::pool_alloc(p, 32);
  tonal::pool_free(p, a);
  tonal::pool_free(p, b);
  EXPECT_EQ(tonal::pool_alloc(p, 2000), b);
  tonal::pool_free(p, sep1);
  tonal::pool_free(p, sep2);
  tonal::pool_free(p, b);
  tonal::pool_free(p, large);
  tonal::pool_destroy(p);
  EXPECT_EQ(user.locks, user.unlocks);
}

TEST(TonalPool, FreedNeighboursMergeIntoOneBlock) {
  RegionPool rp(1000);
  void* c = tonal::pool_alloc(rp.pool, 40);
  void* b = tonal::pool_alloc(rp.pool, 40);
  void* a = tonal::pool_alloc(rp.pool, 40);
  EXPECT_EQ(layout(rp.pool->fixed), (std::vector<int>{1000 - 3 * 56, -40, -40, -40}));
  tonal::pool_free(rp.pool, b);
  tonal::pool_free(rp.pool, c);
  EXPECT_EQ(layout(rp.pool->fixed), (std::vector<int>{1000 - 3 * 56, -40, 40 + 40 + 16}));
  tonal::pool_free(rp.pool, a);
  EXPECT_EQ(layout(rp.pool->fixed), std::vector<int>{1000});
  tonal::pool_free(rp.pool, nullptr);  // ignored
  EXPECT_EQ(rp.user.locks, rp.user.unlocks);
  EXPECT_GE(rp.user.locks, 6);
}

TEST(TonalPool, RegionlessPoolDrawsChunksAndFreesEveryOneAtDestroy) {
  PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &d, 40960), 0);
  std::vector<void*> blocks;
  for (size_t n : {1, 100, 5000, 300000}) {
    void* at = tonal::pool_alloc(p, n);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 8, 0u);
    std::memset(at, 0xA5, n);  // the whole request is usable (ASan sees any overrun)
    blocks.push_back(at);
  }
  EXPECT_EQ(user.chunks.size(), 5u);  // the pool record and four blocks
  tonal::pool_free(p, blocks[1]);
  EXPECT_EQ(user.chunks.size(), 4u);
  user.fail_allocate = true;
  EXPECT_EQ(tonal::pool_alloc(p, 10), nullptr);
  tonal::pool_destroy(p);
  EXPECT_TRUE(user.chunks.empty());
  EXPECT_EQ(user.free_calls, 5);
  EXPECT_EQ(user.released, 1);
  EXPECT_EQ(user.locks, user.unlocks);
}

TEST(TonalPool, ClosedFileGetsItsHeadAndDestroyClosesOpenFiles) {
  PoolUser user;
  TonalPoolDesc d = tonal_testutil::chunk_desc(&user);
  tonal::pool* p = nullptr;
  ASSERT_EQ(tonal::pool_create(&p, &d, 0), 0);
  tonal::pool_file* f = nullptr;
  ASSERT_EQ(tonal::pool_file_open(p, "a.bin", &f), 0);
  ASSERT_EQ(tonal::pool_file_append(p, f, "hello", 5), 0);
  ASSERT_EQ(tonal::pool_file_append(p, f, "!!", 2), 0);
  EXPECT_EQ(p->file_count, 1);
  ASSERT_EQ(tonal::pool_file_close(p, f), 0);
  EXPECT_EQ(p->file_count, 0);
  const std::string& a = user.files["a.bin"];
  ASSERT_EQ(a.size(), 28u + 7u);
  EXPECT_EQ(a.substr(0, 12), "Norvane File");
  int32_t words[4];
  std::memcpy(words, a.data() + 12, sizeof(words));
  EXPECT_EQ(words[0], 255);
  EXPECT_EQ(words[1], -109142);
  EXPECT_EQ(words[2], 7);
  EXPECT_EQ(words[3], 0);
  EXPECT_EQ(a.substr(28), "hello!!");

  ASSERT_EQ(tonal::pool_file_open(p, "b.bin", &f), 0);
  tonal::pool_destroy(p);
  EXPECT_EQ(user.files["b.bin"].substr(0, 12), "Norvane File");
  EXPECT_TRUE(user.open_files.empty());
  EXPECT_TRUE(user.chunks.empty());
}

}  // namespace tonal_pool_test
