/*
 * Computes one attention head with two matrix products around a row softmax, reaching the head's
 * columns inside full-width matrices by offset and stride.
 */
#include "engine/nn/xfmr/attention.h"

#include <cmath>

#include "engine/nn/xfmr/softmax.h"

namespace xfmr {

void attention_head(sgemm_fn gemm, int rows, int width, int head, int head_width, const float* q, const float* k,
                    const float* v, float* scores, float* ctx) {
  const float scale = 1.0f / std::sqrt(static_cast<float>(head_width));
  // Head 2 of width 64 starts at column 128; the row stride stays width.
  const int at = head * head_width;
  gemm(k_row_major, k_no_trans, k_trans, rows, rows, head_width, scale, q + at, width, k + at, width, 0.0f, scores,
       rows);
  softmax_rows(scores, rows, rows);
  gemm(k_row_major, k_no_trans, k_no_trans, rows, head_width, rows, 1.0f, scores, rows, v + at, width, 0.0f, ctx + at,
       width);
}

}  // namespace xfmr
