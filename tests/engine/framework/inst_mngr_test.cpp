/*
 * Tests a table that hands out objects under numeric handles, and a small semaphore event. A
 * handle joins a slot number, from bit 20 up, with a 20-bit sequence that moves on each time its
 * slot is used, so an old handle stops matching once its slot is released. The fixture's table
 * starts new for each test and is emptied in TearDown, where a shared count of live objects has to
 * return to zero.
 */
#include "engine/framework/inst_mngr.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "engine/framework/sem_event.h"

namespace {

struct counted {
  static inline int alive = 0;
  counted() { ++alive; }
  ~counted() { --alive; }
};

using table = sp::inst_mngr<counted, sp::smutex, std::uint32_t, 1024, 0x1000, sp::sink_null<counted>>;
using small_table = sp::inst_mngr<counted, sp::smutex, void*, 4, 0x1000, sp::sink_null<counted>>;

class InstMngrTest : public ::testing::Test {
 protected:
  void TearDown() override {
    t.release_all();
    EXPECT_EQ(counted::alive, 0);
  }
  table t;
};

TEST_F(InstMngrTest, CapacityLimitsLiveInstances) {
  t.set_capacity(2);
  counted* p = nullptr;
  std::uint32_t h = 0;
  bool created = false;
  ASSERT_EQ(t.alloc_inst(&p, &h, &created), 0);
  EXPECT_TRUE(created);
  // Slot 0 in the upper bits and sequence 0x1001, one past the start value 0x1000. The next
  // allocation gives 0x101001: slot 1 with its own sequence, also 0x1001.
  EXPECT_EQ(h, 0x1001u);
  ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
  EXPECT_EQ(h, 0x101001u);
  // A full table fails with 2309 and clears both outputs, so nothing of an earlier call is left in
  // them.
  EXPECT_EQ(t.alloc_inst(&p, &h, nullptr), 2309);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(h, 0u);
  EXPECT_EQ(t.count(), 2);
  // A capacity at or above the slot count leaves it unchanged.
  t.set_capacity(1024);
  EXPECT_EQ(t.capacity(), 2);
}

TEST_F(InstMngrTest, ReleasedHandleNeverMatchesAgain) {
  counted* p = nullptr;
  std::uint32_t h1 = 0, h2 = 0;
  ASSERT_EQ(t.alloc_inst(&p, &h1, nullptr), 0);
  EXPECT_EQ(t.find(h1), p);
  ASSERT_EQ(t.release_inst(h1), 0);
  EXPECT_EQ(t.release_inst(h1), 0x103);
  EXPECT_EQ(t.count(), 0);
  ASSERT_EQ(t.alloc_inst(&p, &h2, nullptr), 0);
  EXPECT_EQ(h1, 0x1001u);
  EXPECT_EQ(h2, 0x1002u);
  EXPECT_EQ(t.find(h1), nullptr);
  EXPECT_EQ(t.find(h2), p);
  EXPECT_EQ(t.release_inst(h1), 0x103);
  EXPECT_EQ(t.count(), 1);
}

TEST_F(InstMngrTest, HandlesOutsideTheTableResolveToNothing) {
  counted* p = nullptr;
  std::uint32_t h = 0;
  ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
  // 0x40000000 is slot 1024, the first past the table. The two 0x3FF values name the last slot,
  // which was not used here. 0x1000 and 0x1002 are slot 0 just before and after its live sequence
  // 0x1001.
  for (std::uint32_t bad : {0u, 0x40000000u, 0x3FF01001u, 0x3FF01000u, 0x1000u, 0x1002u, 0xFFFFFFFFu}) {
    EXPECT_EQ(t.find(bad), nullptr) << std::hex << bad;
    EXPECT_EQ(t.release_inst(bad), 0x103) << std::hex << bad;
  }
  EXPECT_EQ(t.count(), 1);
}

TEST_F(InstMngrTest, SequenceWrapsPastZero) {
  counted* p = nullptr;
  std::uint32_t h = 0;
  // Drive slot 0 to sequence 0xFFFFF, then one more allocation wraps to 1.
  for (int i = 0; i < 0xFFFFF - 0x1000; ++i) {
    ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
    ASSERT_EQ(t.release_inst(h), 0);
  }
  EXPECT_EQ(h, 0xFFFFFu);
  ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
  // Sequence 0 is skipped, since with slot 0 it would make the handle 0.
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(t.find(1), p);
}

TEST_F(InstMngrTest, ReleaseAllFreesEverySlot) {
  counted* p = nullptr;
  std::uint32_t h = 0;
  for (int i = 0; i < 3; ++i) ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
  EXPECT_EQ(counted::alive, 3);
  EXPECT_EQ(t.release_all(), 0);
  EXPECT_EQ(t.count(), 0);
  EXPECT_EQ(counted::alive, 0);
  ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
  EXPECT_EQ(h >> 20, 0u);
}

TEST(InstMngr, PointerHandlesAndTheLiveRecord) {
  small_table t;
  t.set_handle_map(true);
  counted* p = nullptr;
  void* h = nullptr;
  ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(h), 0x1001u);
  EXPECT_TRUE(t.is_live(p));
  ASSERT_EQ(t.release_inst(h), 0);
  EXPECT_FALSE(t.is_live(p));
  for (int i = 0; i < 4; ++i) ASSERT_EQ(t.alloc_inst(&p, &h, nullptr), 0);
  EXPECT_EQ(t.alloc_inst(&p, &h, nullptr), 2309);  // every slot taken
}

TEST(SemEvent, PostWakesAWaiter) {
  sp::sem_event e;
  EXPECT_FALSE(e.wait_for(0));  // not valid before reset
  e.reset();
  ASSERT_TRUE(e.valid);
  EXPECT_FALSE(e.wait_for(0));
  std::thread poster([&] { e.post(); });
  // Works in either order: a post that comes before the wait is kept in the semaphore's count.
  EXPECT_TRUE(e.wait());
  poster.join();
  e.post();
  e.post();
  e.reset();  // a new semaphore starts at 0 again
  EXPECT_FALSE(e.wait_for(0));
}

}  // namespace
