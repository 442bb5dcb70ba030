// The pass's threads: every item once, on the threads asked for; an item that throws.
#include "engine/nn/w2v/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <set>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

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

// A count outside the pass's bound is refused before a worker starts (a pass bounds its own
// count first: a forward with 0 or 1000 threads runs with 1 or 64).
TEST(W2vWorkerPool, RefusesACountOutsideThePassBound) {
  for (int threads : {0, -1, w2v::k_max_pass_threads + 1}) {
    SCOPED_TRACE(threads);
    EXPECT_THROW(w2v::worker_pool pool(threads), std::invalid_argument);
  }
  EXPECT_EQ(w2v::worker_pool(w2v::k_max_pass_threads).threads(), w2v::k_max_pass_threads);
}

}  // namespace

// Many short steps (a worker's job often runs after the caller has done the step alone): every
// item once, and never two items at once under one thread index (the per-thread scratch's rule).
TEST(W2vWorkerPool, ShortStepsKeepEachThreadIndexToOneItemAtATime) {
  for (int threads : {2, 4}) {
    SCOPED_TRACE(threads);
    w2v::worker_pool pool(threads);
    std::vector<std::atomic<int>> in_use(threads);
    std::atomic<bool> overlap{false};
    for (int step = 0; step < 3000; ++step) {
      const int items = 1 + step % 5;
      std::vector<std::atomic<int>> seen(items);
      pool.run(items, [&](int i, int th) {
        if (in_use[th].fetch_add(1) != 0) overlap = true;
        seen[i].fetch_add(1);
        in_use[th].fetch_sub(1);
      });
      for (int i = 0; i < items; ++i) ASSERT_EQ(seen[i].load(), 1) << "step " << step << " item " << i;
    }
    EXPECT_FALSE(overlap.load());
  }
}
