#pragma once
// One head's self-attention over every row, on the engine's own row steps: the scores Q K^T over
// the head's columns times 1/sqrt(head width), their softmax a row (softmax.h), and the context
// P V written into the head's columns. The products are the caller's matrix library's.
#include "engine/nn/xfmr/sgemm.h"

namespace xfmr {

// q, k, v and ctx: rows x width, the head's columns [head x head_width, (head + 1) x head_width);
// scores: rows x rows of the caller's scratch. Only the head's columns of ctx are written.
void attention_head(sgemm_fn gemm, int rows, int width, int head, int head_width, const float* q, const float* k,
                    const float* v, float* scores, float* ctx);

}  // namespace xfmr
