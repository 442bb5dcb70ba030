// The simple worker pool: jobs in order, and the queue finished before the pool ends.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "client/core/simple_thread_pool.h"

namespace {

TEST(SimpleThreadPoolTest, OneWorkerRunsJobsInOrderAndTheEndFinishesTheQueue) {
  std::mutex m;
  std::vector<int> order;
  {
    SimpleThreadPool pool(1);
    for (int i = 0; i < 50; ++i) {
      pool.Enqueue([&, i] {
        std::lock_guard<std::mutex> lock(m);
        order.push_back(i);
      });
    }
    EXPECT_FALSE(pool.Stopping());
  }
  ASSERT_EQ(order.size(), 50u);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);

  std::atomic<int> ran{0};
  {
    SimpleThreadPool pool(10);
    for (int i = 0; i < 100; ++i) pool.Enqueue([&] { ++ran; });
  }
  EXPECT_EQ(ran, 100);
}

}  // namespace
