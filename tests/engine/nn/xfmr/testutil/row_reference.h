#pragma once
// The row steps of a transformer written out in double precision for the tests of the toolkit's
// own steps and of the library's (engine/nn/w2v/row_steps.h): seeded values and one head's
// attention.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace xfmr::testutil {

// n values of a normal distribution of spread scale, seeded.
inline std::vector<float> row_test_values(std::size_t n, std::uint32_t seed, float scale) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0.0f, scale);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

// Head hd's context (T x dh) of softmax(Q K^T / sqrt(dh)) V, in double precision.
inline std::vector<double> attention_reference(const std::vector<float>& q, const std::vector<float>& k,
                                               const std::vector<float>& v, int T, int H, int heads, int hd) {
  const int dh = H / heads;
  std::vector<double> out(static_cast<std::size_t>(T) * dh), p(T);
  for (int t = 0; t < T; ++t) {
    double m = -INFINITY, sum = 0;
    for (int u = 0; u < T; ++u) {
      double s = 0;
      for (int i = 0; i < dh; ++i) s += static_cast<double>(q[t * H + hd * dh + i]) * k[u * H + hd * dh + i];
      p[u] = s / std::sqrt(static_cast<double>(dh));
      m = std::max(m, p[u]);
    }
    for (int u = 0; u < T; ++u) sum += p[u] = std::exp(p[u] - m);
    for (int i = 0; i < dh; ++i) {
      double c = 0;
      for (int u = 0; u < T; ++u) c += p[u] / sum * v[u * H + hd * dh + i];
      out[t * dh + i] = c;
    }
  }
  return out;
}

}  // namespace xfmr::testutil
