// The score-integration strategies and their process-wide factory.
#include "engine/scoring/common/score_integration.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Looks the name up in the process-wide factory. The product stays with the factory, so callers
// must not delete it; an unregistered name gives null.
score_itg_stra_i* strategy(const char* name) { return score_integration_factory::instance().find(name); }

TEST(ScoreIntegration, TheFactoryHoldsTheFourStrategiesInOrder) {
  score_integration_factory& f = score_integration_factory::instance();
  std::vector<std::string> names;
  for (auto& [name, product] : f) {
    names.push_back(name);
    EXPECT_STREQ(product->name(), name.c_str());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"score_itg_max", "score_itg_avg", "score_itg_near_max", "score_itg_near_avg"}));
  // The base is made on request but not registered; other names are neither.
  EXPECT_EQ(strategy("score_itg_stra_base"), nullptr);
  EXPECT_EQ(strategy("Score_itg_max"), nullptr);
  EXPECT_EQ(strategy("score_itg_maxx"), nullptr);
  score_integration_factory own;
  // Unlike find(), create() hands over a new object that the caller owns, hence the unique_ptr.
  std::unique_ptr<score_itg_stra_i> base(own.create("score_itg_stra_base"));
  ASSERT_NE(base, nullptr);
  std::vector<int> indices{7};
  // The base ignores the score of 1.0: it answers the lowest float and leaves the index list as it
  // was.
  EXPECT_EQ(base->integrate({1.0f}, indices), std::numeric_limits<float>::lowest());
  EXPECT_EQ(indices, std::vector<int>{7});
  EXPECT_EQ(own.create("score_itg_other"), nullptr);
}

TEST(ScoreIntegration, Strategies) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float lowest = std::numeric_limits<float>::lowest();
  // EXPECT_EQ allows no rounding difference, so the expected mean repeats the float additions from
  // 0, left to right, before dividing by the count.
  const float tenths = ((0.0f + 0.1f) + 0.2f + 0.3f) / 3.0f;  // 32-bit sums in list order
  struct row {
    const char* name;
    std::vector<float> scores;
    // Index list before the call, which shows who overwrites it: score_itg_max turns {9} into {0}
    // and score_itg_avg empties {4} when there are no scores, but score_itg_near_avg keeps {2}.
    std::vector<int> given;
    float result;
    // On a tie the maximum reports the first position, so {3.0, 4.2, 4.2} gives {1}; NaN scores
    // are passed over, and an empty list gives -1.
    std::vector<int> indices;
  } rows[] = {
      {"score_itg_max", {3.0f, 4.2f, 4.2f}, {}, 4.2f, {1}},
      {"score_itg_max", {-5.0f}, {9}, -5.0f, {0}},
      {"score_itg_max", {}, {}, lowest, {-1}},
      {"score_itg_max", {nan, 1.0f, nan}, {}, 1.0f, {1}},
      {"score_itg_avg", {3.0f, 4.0f}, {5}, 3.5f, {0, 1}},
      {"score_itg_avg", {0.1f, 0.2f, 0.3f}, {}, tenths, {0, 1, 2}},
      {"score_itg_avg", {}, {4}, 0.0f, {}},
      {"score_itg_near_max", {3.0f, 4.0f}, {}, 0.0f, {}},
      {"score_itg_near_avg", {3.0f, 4.0f}, {2}, 0.0f, {2}},
  };
  for (const row& r : rows) {
    score_itg_stra_i* s = strategy(r.name);
    ASSERT_NE(s, nullptr) << r.name;
    std::vector<int> indices = r.given;
    EXPECT_EQ(s->integrate(r.scores, indices), r.result) << r.name << " " << r.scores.size();
    EXPECT_EQ(indices, r.indices) << r.name << " " << r.scores.size();
  }
}

}  // namespace

// In a program of its own, so that the threads' calls are the first: they all get one factory.
TEST(ScoreIntegrationFirstUse, ThreadsCallingFirstShareOneFactory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh program runs the statement
  // The child process reports through its exit code: 0 only when all eight pointers are equal and
  // the factory counts four strategies.
  EXPECT_EXIT(
      {
        std::vector<std::thread> threads;
        std::vector<score_integration_factory*> seen(8, nullptr);
        for (int i = 0; i < 8; ++i)
          threads.emplace_back([&seen, i] { seen[i] = &score_integration_factory::instance(); });
        for (auto& t : threads) t.join();
        bool same = true;
        for (auto* f : seen) same = same && f == seen[0] && f->count() == 4;
        std::exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
