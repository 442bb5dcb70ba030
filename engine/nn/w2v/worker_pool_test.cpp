// The pass's threads: every item once, on the threads asked for; an item that throws.
#include "engine/nn/w2v/worker_pool.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <vector>

namespace {

TEST(W2vWorkerPool, RunsEveryItemOnceOnItsThreadsAndPassesAFailureBack) {
  for (int threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    w2v::worker_pool pool(threads);
    EXPECT_EQ(pool.threads(), threads);
    for (int round = 0; round < 20; ++round) {
      std::vector<std::atomic<int>> seen(97);
      std::vector<int> thread_of(97, -1);
      pool.run(97, [&](int i, int th) {
        seen[i].fetch_add(1);
        thread_of[i] = th;
      });
      for (int i = 0; i < 97; ++i) {
        ASSERT_EQ(seen[i].load(), 1) << i;
        ASSERT_GE(thread_of[i], 0);
        ASSERT_LT(thread_of[i], threads);
      }
    }
    // An item that throws: run() throws it once every thread has stopped, and the pool serves on.
    EXPECT_THROW(pool.run(64, [&](int i, int) {
      if (i == 7) throw std::bad_alloc();
    }),
                 std::bad_alloc);
    std::atomic<int> count{0};
    pool.run(10, [&](int, int) { count.fetch_add(1); });
    EXPECT_EQ(count.load(), 10);
  }
}

}  // namespace
