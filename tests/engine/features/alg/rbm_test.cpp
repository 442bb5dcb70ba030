// The word-vector features' RBM transform: one upward pass with logistic units.
#include "engine/features/alg/rbm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rbm_test {

struct model {
  std::vector<std::vector<float>> weights;
  std::vector<float> bias;
};

TEST(Rbm, HiddenActivations) {
  const alg::rbm<alg::sigmoid> r;
  // No input: each unit is the sigmoid of its bias.
  const model biases{{{1.0f, 2.0f}, {3.0f, 4.0f}}, {0.0f, -2.0f}};
  const std::vector<float> h0 = r.propagate_up(biases, {});
  ASSERT_EQ(h0.size(), 2u);
  EXPECT_EQ(h0[0], 0.5f);  // s = 0 exactly
  EXPECT_FLOAT_EQ(h0[1], 1.0f / (std::exp(2.0f) + 1.0f));
  // No rows: nothing, whatever the input.
  EXPECT_TRUE(r.propagate_up(model{}, {1.0f, 2.0f}).empty());
  // Saturation without error.
  const model big{{{100.0f}, {-100.0f}}, {0.0f, 0.0f}};
  const std::vector<float> hs = r.propagate_up(big, {10.0f});
  EXPECT_EQ(hs[0], 1.0f);
  EXPECT_EQ(hs[1], 0.0f);
  // One product per input value, bias first.
  const model m{{{0.5f, -1.0f, 2.0f}}, {0.25f}};
  EXPECT_FLOAT_EQ(r.propagate_up(m, {1.0f, 1.0f, 0.5f})[0], 1.0f / (std::exp(-(0.25f + 0.5f - 1.0f + 1.0f)) + 1.0f));
}

TEST(Rbm, SinglePrecisionAccumulationInVisibleOrder) {
  // 1e8 + 1 - 1e8 in single precision, left to right, is 0 (the 1 is lost); any other order or a
  // double accumulator gives 1.
  const model m{{{1.0f, 1.0f, 1.0f}}, {0.0f}};
  const alg::rbm<alg::sigmoid> r;
  EXPECT_EQ(r.propagate_up(m, {1e8f, 1.0f, -1e8f})[0], 0.5f);
  EXPECT_NE(r.propagate_up(m, {1e8f, -1e8f, 1.0f})[0], 0.5f);
  // The bias is where the sum starts: 1e8 + 1 loses the input's 1 as well.
  const model b{{{1.0f, 1.0f}}, {1e8f}};
  EXPECT_EQ(r.propagate_up(b, {1.0f, -1e8f})[0], 0.5f);
}

}  // namespace rbm_test
