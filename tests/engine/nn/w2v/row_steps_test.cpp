// The attention and the layer norm through oneDNN's primitives (engine/nn/w2v/row_steps.h)
// against the same steps written out in double precision.
#include "engine/nn/w2v/row_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "tests/engine/nn/xfmr/testutil/row_reference.h"

namespace {

using xfmr::testutil::attention_reference;
using xfmr::testutil::row_test_values;

const w2v::dnnl_api* row_test_library() {
  std::string error;
  return w2v::dnnl_library(&error);
}

TEST(W2vRowSteps, AttentionHeadsAgainstTheStepsWrittenOut) {
  const w2v::dnnl_api* api = row_test_library();
  if (!api) GTEST_SKIP() << "oneDNN is not installed";
  // Widths of one and several heads, one frame, a few, more than the library's blocks, and a
  // count met again (its kept primitives); each head writes its own columns only.
  struct shape {
    int H, heads, T;
  };
  const shape shapes[] = {{16, 1, 1}, {24, 3, 5}, {64, 4, 300}, {24, 3, 5}, {48, 2, 37}};
  for (const shape& c : shapes) {
    SCOPED_TRACE("H " + std::to_string(c.H) + " heads " + std::to_string(c.heads) + " T " + std::to_string(c.T));
    std::string error;
    auto steps = w2v::row_steps::make(*api, c.H, c.heads, 1e-5f, &error);
    ASSERT_TRUE(steps) << error;
    const std::size_t n = static_cast<std::size_t>(c.T) * c.H;
    const std::vector<float> q = row_test_values(n, 1, 2.0f), k = row_test_values(n, 2, 2.0f),
                             v = row_test_values(n, 3, 1.0f);
    std::vector<float> ctx(n, 7.0f), scores(static_cast<std::size_t>(c.T) * c.T);
    const int dh = c.H / c.heads;
    for (int hd = 0; hd < c.heads; ++hd) {
      steps->attention_head(c.T, hd, q.data(), k.data(), v.data(), scores.data(), ctx.data());
      const std::vector<double> want = attention_reference(q, k, v, c.T, c.H, c.heads, hd);
      for (int t = 0; t < c.T; ++t)
        for (int col = 0; col < c.H; ++col) {
          const float got = ctx[static_cast<std::size_t>(t) * c.H + col];
          if (col / dh < hd)
            continue;  // an earlier head's
          else if (col / dh > hd)
            ASSERT_EQ(got, 7.0f) << "a later head's column " << col << " written";
          else
            ASSERT_NEAR(got, want[t * dh + col % dh], 2e-5) << "frame " << t << " column " << col;
        }
    }
  }
}

TEST(W2vRowSteps, LayerNormsAgainstTheNormWrittenOutOnSeveralThreads) {
  const w2v::dnnl_api* api = row_test_library();
  if (!api) GTEST_SKIP() << "oneDNN is not installed";
  std::string error;
  const float eps = 1e-5f;
  auto steps = w2v::row_steps::make(*api, 24, 3, eps, &error);
  ASSERT_TRUE(steps) << error;
  // Rows of the network's width and another (the front end's), a row of one value (its variance
  // 0: the shift alone), row counts of one, a few and many; four threads at once on rows of their
  // own, at different counts.
  struct shape {
    int m, n;
  };
  const shape shapes[] = {{1, 24}, {5, 24}, {300, 24}, {7, 40}};
  for (const shape& c : shapes) {
    SCOPED_TRACE("m " + std::to_string(c.m) + " n " + std::to_string(c.n));
    const std::vector<float> g = row_test_values(c.n, 4, 1.0f), b = row_test_values(c.n, 5, 1.0f);
    std::vector<float> x = row_test_values(static_cast<std::size_t>(c.m) * c.n, 6, 3.0f);
    for (int i = 0; i < c.n; ++i) x[i] = 2.5f;  // the first row flat
    std::vector<double> want(x.size());
    for (int r = 0; r < c.m; ++r) {
      double s = 0, ss = 0;
      for (int i = 0; i < c.n; ++i) s += x[r * c.n + i];
      const double mean = s / c.n;
      for (int i = 0; i < c.n; ++i) ss += (x[r * c.n + i] - mean) * (x[r * c.n + i] - mean);
      const double inv = 1.0 / std::sqrt(ss / c.n + eps);
      for (int i = 0; i < c.n; ++i) want[r * c.n + i] = (x[r * c.n + i] - mean) * inv * g[i] + b[i];
    }
    std::vector<float> copies[4] = {x, x, x, x};
    std::vector<std::thread> threads;
    for (int th = 0; th < 4; ++th)
      threads.emplace_back([&, th] {
        // Thread th normalises the first m - th rows (at least one).
        steps->layer_norm(std::max(1, c.m - th), c.n, copies[th].data(), g.data(), b.data());
      });
    for (std::thread& t : threads) t.join();
    for (int th = 0; th < 4; ++th) {
      const int rows = std::max(1, c.m - th);
      for (int r = 0; r < c.m; ++r)
        for (int i = 0; i < c.n; ++i) {
          const std::size_t at = static_cast<std::size_t>(r) * c.n + i;
          if (r < rows)
            ASSERT_NEAR(copies[th][at], want[at], 2e-5 * (1 + std::fabs(want[at]))) << "thread " << th << " row " << r;
          else
            ASSERT_EQ(copies[th][at], x[at]) << "a row past the count changed";
        }
    }
  }
}

}  // namespace
