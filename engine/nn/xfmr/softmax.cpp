/*
 * Each row is rewritten in place, in separate passes for the exponentials, their sum and the
 * scaling.
 */
#include "engine/nn/xfmr/softmax.h"

#include <cstddef>

namespace xfmr {

__attribute__((target_clones("avx512f", "avx2", "default"))) void softmax_rows(float* s, int rows, int n) {
  for (int t = 0; t < rows; ++t) {
    float* row = s + static_cast<std::size_t>(t) * n;
    // Subtracting the maximum makes the largest term exactly 1, so the sum is never zero; n must
    // be at least 1.
    float m = *std::max_element(row, row + n);
    float sum = 0;
    for (int u = 0; u < n; ++u) row[u] = exp_nonpositive(row[u] - m);
    for (int u = 0; u < n; ++u) sum += row[u];
    float inv = 1.0f / sum;
    for (int u = 0; u < n; ++u) row[u] *= inv;
  }
}

}  // namespace xfmr
