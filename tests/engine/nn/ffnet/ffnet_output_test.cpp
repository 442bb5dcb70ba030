// The network's sigmoid and softmax output kinds: the table sigmoid at its limits, the fast
// exponential against the library's, and a module of each kind against the linear outputs of the
// same blob (a flush with one window delivers it).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/nn/ffnet/ffnet.h"
#include "engine/nn/ffnet/ffnet_kernels.h"
#include "engine/nn/ffnet/ffnet_module.h"
#include "tools/dnnblob/dnnblob.h"

namespace {

TEST(FfnetOutput, TableSigmoidAtItsLimits) {
  struct Case {
    float y;
    float want;
  } cases[] = {
      {-16.0f, 0.0f},                                          // index 0
      {-100.0f, 0.0f},
      {std::numeric_limits<float>::quiet_NaN(), 0.0f},
      {16.0f, 1.0f},                                           // index 8192
      {1e30f, 1.0f},
      {0.0f, 0.5f},                                            // T[4096] = 2^29
      {-15.99f, static_cast<float>(std::ldexp(ffnet::dnn_sigmoid_table[2], -30))},  // trunc(2.56)
  };
  for (const Case& c : cases) EXPECT_EQ(ffnet::dnn_output_sigmoid(c.y), c.want) << c.y;
}

TEST(FfnetOutput, FastExponentialNearTheLibrarysInsideItsRange) {
  EXPECT_EQ(ffnet::dnn_fast_exp(-800.0), std::exp(-800.0));  // outside: the library's
  EXPECT_EQ(ffnet::dnn_fast_exp(-700.0), std::exp(-700.0));
  for (double d = -30.0; d <= 0.0; d += 0.37) {
    const double ratio = ffnet::dnn_fast_exp(d) / std::exp(d);
    EXPECT_NEAR(ratio, 1.0, 0.05) << d;
  }
  // The softmax sums to 1, keeps the order and gives a far value nothing.
  float v[4] = {1.0f, 3.0f, 2.0f, -900.0f};
  ffnet::dnn_output_softmax(4, v);
  EXPECT_NEAR(v[0] + v[1] + v[2] + v[3], 1.0f, 1e-6f);
  EXPECT_GT(v[1], v[2]);
  EXPECT_GT(v[2], v[0]);
  EXPECT_EQ(v[3], 0.0f);
}

// One window through a module of each output kind, flushed alone.
std::vector<float> one_window(const std::string& blob, int kind, const std::vector<float>& window) {
  ffnet::dnn_net net;
  EXPECT_EQ(ffnet::dnn_net_from_blob(blob.data(), blob.size(), &net, kind), 0);
  ffnet::dnn_module* m = nullptr;
  EXPECT_EQ(ffnet::dnn_module_create(&net, 5, &m), 0);
  std::vector<float> out(static_cast<std::size_t>(net.out_width), -1.0f);
  int counter = 0;
  EXPECT_EQ(ffnet::dnn_module_transform(m, window.data(), out.data(), 1, &counter), 0);
  EXPECT_EQ(counter, 1);
  EXPECT_EQ(ffnet::dnn_module_pending(m), 0);
  ffnet::dnn_module_destroy(m);
  ffnet::dnn_net_release(&net);
  return out;
}

TEST(FfnetOutput, SigmoidAndSoftmaxKindsOverTheLinearOutputs) {
  for (int type : {0, 1, 6}) {
    dnnblob::net_options o;
    o.type = type;
    o.feat_dim = 39;
    o.window = 10;
    o.sizes = type == 1 ? std::vector<int>{32, 32, 3} : std::vector<int>{32, 3};
    o.gain = 3.0;
    const dnnblob::net_desc d = dnnblob::make_net(o);
    const std::string blob = dnnblob::blob(d);
    const std::vector<float> window = dnnblob::frames(d, 10, 11);
    const std::vector<float> linear = one_window(blob, 0, window);
    const std::vector<float> sig = one_window(blob, 1, window);
    std::vector<float> soft = one_window(blob, 2, window);
    ASSERT_EQ(linear.size(), 3u);
    std::vector<float> want_soft = linear;
    ffnet::dnn_output_softmax(3, want_soft.data());
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(sig[k], ffnet::dnn_output_sigmoid(linear[k])) << type;
      EXPECT_NEAR(sig[k], 1.0 / (1.0 + std::exp(-linear[k])), 1.0 / 256) << type;
      EXPECT_EQ(soft[k], want_soft[k]) << type;
    }
  }
}

}  // namespace
