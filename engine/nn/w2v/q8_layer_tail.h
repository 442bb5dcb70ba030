#pragma once
// The second half of an 8-bit encoder layer (its products reordered for oneDNN: w2v_quant.h) in
// one step over parts of the rows, each part of a few dozen rows run whole by one thread while its
// rows stay in the core's cache: the attention's context quantised, its output product scaled back
// onto the residual rows, their layer norm, the feed-forward's first product with GELU, its rows
// quantised straight from the scaling back (the wide rows are never written out whole), the second
// product onto the residual, the final layer norm, and the rows quantised for the next layer's
// query, key and value products. The values are those of the steps run one after the other over
// all the rows (the same quantised inputs, integer sums and roundings).
#include <functional>

#include "engine/nn/w2v/w2v_quant.h"
#include "engine/nn/w2v/w2v_weights.h"

namespace w2v {

class worker_pool;

// Rows [0, m) of x (m x hidden) replaced by their layer norm with n's gains and shifts.
using rows_norm = std::function<void(float* x, int m, const norm_weights& n)>;

// Whether the layer's output and feed-forward products all have their reordered 8-bit form.
bool q8_tail_packed(const layer_weights& l);

// h (rows x hidden) = final_ln(y + ff2(GELU(ff1(y)))) with y = ln(h + o(ctx)), l's 8-bit products
// (q8_tail_packed(l)). With next, h's new rows are also quantised into next->xq, xs and xz (the
// inputs of the next 8-bit products on h: q8_qkv_rows with `quantised`).
void q8_layer_tail(worker_pool& pool, q8_scratch& s, const layer_weights& l, const float* ctx, float* h, int rows,
                   const rows_norm& norm, q8_scratch* next);

}  // namespace w2v
