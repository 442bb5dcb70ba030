/*
 * Fills a cost matrix over the prefixes of both strings together with a matrix of the operation
 * chosen in each cell. The distance is the last cell, and the trace is found by walking the
 * operations back from there and reversing them.
 */
#include "engine/features/freetxt/edit_distance.h"

#include <algorithm>
#include <memory>
#include <new>

namespace eftr {

float char_edit_distance(const char* a, int len_a, const char* b, int len_b, int* trace, const edit_costs& costs) {
  if (len_a < 0 || len_b < 0) return -1.0f;
  if (len_b == 0 || len_a == 0) {
    const bool first = len_b == 0;
    const int n = first ? len_a : len_b;
    if (trace) {
      std::fill(trace, trace + n, first ? 2 : 1);
      trace[n] = 5;
    }
    return static_cast<float>(n);
  }
  const std::size_t rows = static_cast<std::size_t>(len_a) + 1;
  const std::size_t cols = static_cast<std::size_t>(len_b) + 1;
  // Dividing instead of multiplying avoids overflow in the product. Two strings of 4095 bytes give
  // 4096 x 4096 cells, exactly the limit, and still pass.
  if (rows > k_edit_cells_max / cols) return -1.0f;
  std::unique_ptr<float[]> cost(new (std::nothrow) float[rows * cols]);
  std::unique_ptr<int[]> code(new (std::nothrow) int[rows * cols]);
  if (!cost || !code) return -1.0f;
  auto at = [cols](std::size_t i, std::size_t j) { return i * cols + j; };

  for (std::size_t i = 0; i < rows; ++i) {
    cost[at(i, 0)] = static_cast<float>(i);
    code[at(i, 0)] = 2;
  }
  for (std::size_t j = 0; j < cols; ++j) {
    cost[at(0, j)] = static_cast<float>(j);
    code[at(0, j)] = 1;
  }
  for (std::size_t i = 1; i < rows; ++i) {
    for (std::size_t j = 1; j < cols; ++j) {
      // Strict comparisons make the earlier candidate win a tie. With the default costs "ab"
      // against "ac" costs 2 and traces as 0, 1, 2, 5.
      float best = cost[at(i - 1, j)] + costs.deletion;
      int op = 2;
      const float ins = cost[at(i, j - 1)] + costs.insertion;
      if (ins < best) {
        best = ins;
        op = 1;
      }
      const bool same = a[i - 1] == b[j - 1];
      float diag = cost[at(i - 1, j - 1)];
      if (!same) diag = diag + costs.substitution;
      if (diag < best) {
        best = diag;
        op = same ? 0 : 3;
      }
      if (costs.transposition > 0 && i > 2 && j > 2 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        const float tr = cost[at(i - 2, j - 2)] + costs.transposition;
        if (tr < best) {
          best = tr;
          op = 4;
        }
      }
      cost[at(i, j)] = best;
      code[at(i, j)] = op;
    }
  }
  const float distance = cost[at(rows - 1, cols - 1)];
  if (trace) {
    int n = 0;
    std::size_t i = rows - 1, j = cols - 1;
    // Column 0 holds only deletions and row 0 only insertions, so the walk follows the border to
    // the origin without an index going below zero.
    while (i > 0 || j > 0) {
      const int op = code[at(i, j)];
      trace[n++] = op;
      switch (op) {
        case 1: --j; break;
        case 2: --i; break;
        case 4: i -= 2; j -= 2; break;
        default: --i; --j; break;
      }
    }
    std::reverse(trace, trace + n);
    trace[n] = 5;
  }
  return distance;
}

}  // namespace eftr
