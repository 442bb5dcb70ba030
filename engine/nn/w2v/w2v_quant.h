#pragma once
// The 8-bit form of the network's projections: each weight matrix quantised symmetrically per
// output channel (a row's largest magnitude to 127), the input of a product per row at the time
// it is made, the product's integer sums by oneDNN (int8_library.h) and scaled back: y = (sum of
// xq wq) x row scale x channel scale + bias.
#include <cstdint>
#include <vector>

namespace w2v {

class worker_pool;

struct q8_matrix {
  std::vector<std::int8_t> q;  // out x in, row-major
  std::vector<float> scale;    // out: a row's value is q x scale
  int out = 0, in = 0;
};

// The matrix w (out x in, row-major) quantised per output row; a row of zeros has the scale 0.
q8_matrix quantise_per_channel(const float* w, int out, int in);
// Back to floats (out x in): q x scale.
std::vector<float> dequantise(const q8_matrix& m);

// Rows [r0, r1) of x (width n) quantised symmetrically into q (same layout) with a scale a row.
void quantise_rows(const float* x, int r0, int r1, int n, std::int8_t* q, float* scale);

// The scratch of the 8-bit products of one pass (kept in its state).
struct q8_scratch {
  std::vector<std::int8_t> xq;
  std::vector<float> xs;
  std::vector<std::int32_t> acc;
};

// Y (rows x w.out) = X W^T + b (then GELU when asked) with W in its 8-bit form; the input's rows
// quantised first, the columns over the pool's threads.
void q8_linear_rows(worker_pool& pool, q8_scratch& s, const float* x, int rows, const q8_matrix& w, const float* b,
                    float* y, bool with_gelu);
// The query, key and value projections of one input in one step (the 8-bit form of rows::qkv_rows).
void q8_qkv_rows(worker_pool& pool, q8_scratch& s, const float* x, int rows, const q8_matrix* const w[3],
                 const float* const b[3], float* const y[3]);

}  // namespace w2v
