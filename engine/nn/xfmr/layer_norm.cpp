/*
 * Normalises rows in place, touching only rows r0 to r1 - 1, so disjoint ranges can be worked on
 * independently.
 */
#include "engine/nn/xfmr/layer_norm.h"

#include <cmath>
#include <cstddef>

namespace xfmr {

void layer_norm_rows(float* x, const float* add, int r0, int r1, int n, const float* g, const float* b, double eps) {
  for (int r = r0; r < r1; ++r) {
    float* row = x + static_cast<std::size_t>(r) * n;
    if (add) {
      const float* a = add + static_cast<std::size_t>(r) * n;
      for (int i = 0; i < n; ++i) row[i] += a[i];
    }
    double s = 0, ss = 0;
    for (int i = 0; i < n; ++i) s += row[i];
    double mean = s / n;
    for (int i = 0; i < n; ++i) {
      double d = row[i] - mean;
      ss += d * d;
    }
    // With eps above 0, a row of equal values divides by sqrt(eps) instead of zero and comes out
    // as about b.
    float inv = static_cast<float>(1.0 / std::sqrt(ss / n + eps));
    float m = static_cast<float>(mean);
    for (int i = 0; i < n; ++i) row[i] = (row[i] - m) * inv * g[i] + b[i];
  }
}

}  // namespace xfmr
