/*
 * Exercises a two-ended allocator over one fixed area: pool_alloc takes memory downward from top,
 * pool_alloc_temp takes it upward from bottom, both in steps of 8 bytes. The fixture has pool_init
 * place the pool header and the environment in a 4096-byte area, and the tests compare the moving
 * ends with the rounded sizes. Releases run in reverse order of allocation and repeat the
 * requested size. A request that does not fit gives null and sets the environment's status to 0,
 * so the tests put it back to 1 by hand.
 */
#include "engine/text/normalise/pool.h"

#include <gtest/gtest.h>

#include "engine/text/normalise/instance.h"
#include "tests/engine/text/normalise/testutil/fe_fixtures.h"

namespace {

struct pool_fixture : ::testing::Test {
  fe_test::work_area work{4096};
  tfe_env* env = nullptr;
  void SetUp() override { ASSERT_TRUE(pool_init(&env, work.data(), work.size)); }
};

TEST_F(pool_fixture, EnvironmentIsTheFirstTopObject) {
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->pool, work.data());  // the pool header sits at the start of the area
  EXPECT_EQ(reinterpret_cast<unsigned char*>(env), env->pool->top);
  EXPECT_NE(env->status, 0);
  const std::size_t before = pool_avail(env->pool);
  pool_fini(env);
  EXPECT_EQ(pool_avail(env->pool), before + pool_round(sizeof(tfe_env)));
}

TEST_F(pool_fixture, BothEndsRoundAndFreeLastInFirstOut) {
  fe_pool* pool = env->pool;
  unsigned char* bottom = pool->bottom;
  void* t = pool_alloc_temp(pool, 5);
  EXPECT_EQ(t, bottom);
  EXPECT_EQ(pool->bottom, bottom + 8);  // 5 bytes move the bottom by 8
  pool_free_temp(pool, t, 5);
  EXPECT_EQ(pool->bottom, bottom);

  unsigned char* top = pool->top;
  void* a = pool_alloc(pool, 12);
  void* b = pool_alloc(pool, 1);
  // 12 bytes take 16 and 1 byte takes 8, so b ends up 24 below the old top.
  EXPECT_EQ(a, top - 16);
  EXPECT_EQ(b, top - 24);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b) % 8, 0u);
  pool_free(pool, b, 1);
  pool_free(pool, a, 12);
  EXPECT_EQ(pool->top, top);
}

TEST_F(pool_fixture, RequestThatDoesNotFitAnswersNullAndClearsStatus) {
  fe_pool* pool = env->pool;
  const std::size_t avail = pool_avail(pool);
  EXPECT_EQ(pool_alloc(pool, avail + 1), nullptr);
  EXPECT_EQ(env->status, 0);
  env->status = 1;
  EXPECT_EQ(pool_alloc_temp(pool, avail + 1), nullptr);
  EXPECT_EQ(env->status, 0);
  env->status = 1;
  EXPECT_NE(pool_alloc(pool, avail), nullptr);  // exactly the rest fits
  EXPECT_EQ(pool_avail(pool), 0u);
  EXPECT_EQ(pool_alloc_temp(pool, 1), nullptr);
}

TEST_F(pool_fixture, NestedScopesWorkInsideTheirBlocks) {
  fe_pool* pool = env->pool;
  unsigned char* top = pool->top;
  pool_scope* outer = pool_alloc_block(pool, 100);  // 104 + header
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(pool->top, top - 104 - sizeof(pool_scope));
  pool_push_scope(pool, outer);
  EXPECT_EQ(pool_avail(pool), 104u);

  void* x = pool_alloc(pool, 40);
  EXPECT_EQ(pool->top, top - 104 - sizeof(pool_scope));  // the pool's own top is untouched
  EXPECT_EQ(pool_avail(pool), 64u);
  void* temp = pool_alloc_temp(pool, 8);  // the bottom end is the pool's always
  ASSERT_NE(temp, nullptr);

  pool_scope* inner = pool_alloc_block(pool, 24);  // taken from the open scope
  ASSERT_NE(inner, nullptr);
  // The 8 temporary bytes did not count against the scope, so this sum still starts from 64.
  EXPECT_EQ(pool_avail(pool), 64u - 24 - sizeof(pool_scope));
  pool_push_scope(pool, inner);
  EXPECT_EQ(pool_avail(pool), 24u);
  EXPECT_EQ(pool_alloc(pool, 32), nullptr);  // would reach the block header
  env->status = 1;
  void* y = pool_alloc(pool, 24);
  EXPECT_NE(y, nullptr);
  pool_free(pool, y, 24);
  pool_pop_scope(pool);
  EXPECT_EQ(pool->scope, outer);
  // The inner block was cut from the outer scope, so it goes back only after the inner scope is
  // popped and while the outer one is open.
  pool_free_block(pool, inner);
  EXPECT_EQ(pool_avail(pool), 64u);
  pool_free(pool, x, 40);
  pool_pop_scope(pool);
  EXPECT_EQ(pool->scope, nullptr);
  pool_free_block(pool, outer);
  EXPECT_EQ(pool->top, top);
  pool_free_temp(pool, temp, 8);
}

TEST(FrontPool, AreaTooSmallForTheEnvironment) {
  unsigned char tiny[40];
  // Starts as non-null so that the null check below proves pool_init writes the pointer on failure
  // too.
  tfe_env* env = reinterpret_cast<tfe_env*>(1);
  EXPECT_FALSE(pool_init(&env, tiny, sizeof tiny));
  EXPECT_EQ(env, nullptr);
}

}  // namespace
