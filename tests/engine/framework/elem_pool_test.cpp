// Element pools: the byte pool's blocks and growth, the reusable pool's free list, clear, peak,
// recycle and reset hook; unique stamps.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/framework/elem_pool.h"
#include "engine/framework/unique_stamp.h"

namespace {

TEST(BytePool, BlocksGrowByTheLargerOfGrowthAndRequest) {
  elem_pool_no_reuserable<char> pool(100, 10, "text");
  char* a = pool.alloc(60);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pool.alloc(30), a + 60);  // still the first block
  EXPECT_EQ(pool.block_count(), 1u);
  EXPECT_EQ(pool.current_free(), 10u);

  // 10 free, 20 asked: the growth becomes 10 + 20 and a block of 30 opens.
  char* c = pool.alloc(20);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(pool.growth_size(), 30u);
  EXPECT_EQ(pool.block_count(), 2u);
  EXPECT_EQ(pool.current_free(), 10u);
  // 25 do not fit the 10 left: another block of 30.
  char* d = pool.alloc(25);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(pool.block_count(), 3u);
  EXPECT_EQ(pool.current_free(), 5u);
  EXPECT_EQ(pool.growth_size(), 30u);
  // The runs are usable memory (the sanitizer checks the writes).
  std::memset(a, 1, 60);
  std::memset(c, 2, 20);
  std::memset(d, 3, 25);

  pool.clear();
  EXPECT_EQ(pool.block_count(), 1u);
  EXPECT_EQ(pool.alloc(1), a);  // the first block's start again
  EXPECT_EQ(pool.elem_size(), 1);
}

TEST(BytePool, RefusesEmptyAndImpossibleRuns) {
  elem_pool_no_reuserable<char> pool(16, 8);
  EXPECT_EQ(pool.alloc(0), nullptr);
  EXPECT_EQ(pool.alloc(static_cast<std::size_t>(-1)), nullptr);  // no block can be had
  EXPECT_EQ(pool.block_count(), 1u);                              // the pool is as it was
  EXPECT_EQ(pool.growth_size(), 8u);
  EXPECT_NE(pool.alloc(16), nullptr);
}

TEST(BytePool, PointerPoolCountsNaturalPointers) {
  elem_pool_no_reuserable<void*> pool(20, 10);
  EXPECT_EQ(pool.elem_size(), static_cast<int>(sizeof(void*)));
  void** p = pool.alloc(20);
  ASSERT_NE(p, nullptr);
  p[19] = &pool;
}

TEST(ReusablePool, GrowsByBlocksAndClearKeepsTheFirst) {
  pool_no_reset<int> pool("", 20, 10);
  EXPECT_EQ(pool.free_count(), 20u);
  std::vector<int*> got;
  for (int i = 0; i < 21; ++i) got.push_back(pool.alloc());
  // The first block hands out its elements in array order; the 21st opens a block of 10.
  for (int i = 1; i < 20; ++i) EXPECT_EQ(got[i], got[0] + i);
  EXPECT_EQ(pool.block_count(), 2u);
  EXPECT_EQ(pool.free_count(), 9u);
  EXPECT_EQ(pool.in_use_count(), 21u);
  EXPECT_EQ(pool.peak(), 21u);
  *got[0] = 42;

  pool.clear();
  EXPECT_EQ(pool.block_count(), 1u);
  EXPECT_EQ(pool.free_count(), 20u);
  EXPECT_EQ(pool.in_use_count(), 0u);
  EXPECT_EQ(pool.peak(), 21u);
  EXPECT_EQ(pool.alloc_count(), 21u);
  int* again = pool.alloc();
  EXPECT_EQ(again, got[0]);
  EXPECT_EQ(*again, 42);  // no reset: as its last user left it
}

TEST(ReusablePool, RecycleMovesAnElementInUseToTheEndOfTheFreeList) {
  pool_no_reset<int> pool("", 2, 10);
  int* a = pool.alloc();
  int* b = pool.alloc();
  EXPECT_TRUE(pool.recycle(a));
  EXPECT_FALSE(pool.recycle(a));  // not in use any more: ignored
  int stranger = 0;
  EXPECT_FALSE(pool.recycle(&stranger));
  EXPECT_EQ(pool.free_count(), 1u);
  EXPECT_EQ(pool.in_use_count(), 1u);
  EXPECT_TRUE(pool.in_use(b));
  EXPECT_EQ(pool.alloc(), a);
  EXPECT_EQ(pool.block_count(), 1u);
}

// An element that counts its constructions, destructions and rewinds.
struct counted {
  static inline int alive = 0;
  counted() { ++alive; }
  ~counted() { --alive; }
  int rewind() {
    ++rewinds;
    dirty = false;
    return 0;
  }
  int rewinds = 0;
  bool dirty = true;
};

TEST(ReusablePool, ResetHookRunsOnEveryHandOutAndEveryClear) {
  {
    pool_with_reset<counted> pool("", 3, 2);
    EXPECT_EQ(counted::alive, 3);
    counted* first = pool.alloc();
    EXPECT_FALSE(first->dirty);  // also the first time
    EXPECT_EQ(first->rewinds, 1);
    first->dirty = true;
    pool.recycle(first);
    for (int i = 0; i < 3; ++i) pool.alloc();
    EXPECT_EQ(counted::alive, 3);
    counted* grown = pool.alloc();  // a block of 2 more
    EXPECT_EQ(counted::alive, 5);
    EXPECT_FALSE(grown->dirty);
    EXPECT_EQ(first->rewinds, 2);  // handed out again at the end of the free list

    pool.clear();  // the second block's elements are destroyed with it
    EXPECT_EQ(counted::alive, 3);
    EXPECT_EQ(first->rewinds, 3);
  }
  EXPECT_EQ(counted::alive, 0);
}

TEST(ReusablePool, ThreadsSharingAPoolGetDistinctElements) {
  pool_no_reset<long> pool("", 20, 10);
  elem_pool_no_reuserable<char> bytes(64, 16);
  constexpr int k_threads = 4, k_each = 500;
  std::vector<std::vector<long*>> got(k_threads);
  std::vector<std::vector<char*>> runs(k_threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < k_threads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < k_each; ++i) {
        got[t].push_back(pool.alloc());
        runs[t].push_back(bytes.alloc(3));
      }
    });
  }
  for (auto& w : workers) w.join();
  std::set<long*> cells;
  std::set<char*> starts;
  for (int t = 0; t < k_threads; ++t) {
    cells.insert(got[t].begin(), got[t].end());
    starts.insert(runs[t].begin(), runs[t].end());
  }
  EXPECT_EQ(cells.size(), static_cast<std::size_t>(k_threads * k_each));
  EXPECT_EQ(starts.size(), static_cast<std::size_t>(k_threads * k_each));
  EXPECT_EQ(pool.in_use_count(), static_cast<std::size_t>(k_threads * k_each));
  EXPECT_EQ(pool.alloc_count(), static_cast<std::size_t>(k_threads * k_each));
}

TEST(UniqueStamp, FormatAndThread) {
  const std::string stamp = scom::make_unique_stamp();
  std::smatch m;
  ASSERT_TRUE(std::regex_match(stamp, m,
                               std::regex(R"(^(\d{4})_(\d{2})_(\d{2})_(\d{2})_(\d{2})_(\d{2})_(\d+)_(\d+)_(\d{4,5})_(\d{4,5})$)")))
      << stamp;
  EXPECT_EQ(std::stoul(m[8].str()), static_cast<unsigned long>(::syscall(SYS_gettid)));
  EXPECT_LE(std::stoi(m[9].str()), 32767);
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) seen.insert(scom::make_unique_stamp());
  EXPECT_GT(seen.size(), 45u);
}

}  // namespace
