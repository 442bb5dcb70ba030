#pragma once
// The 8-bit form of the network's projections: each weight matrix quantised symmetrically per
// output channel (a row's largest magnitude to 127); the input of a product per row at the time
// it is made, unsigned with a zero point (the row's range onto 0 .. 255, so a GELU's outputs,
// nearly all above zero, keep the eight bits); the product's integer sums by oneDNN
// (int8_library.h) and scaled back: y = (sum of xq wq - zero point x the weight row's sum) x row
// scale x channel scale + bias.
#include <cstdint>
#include <memory>
#include <vector>

namespace w2v {

class packed_matmul;
class worker_pool;

struct q8_matrix {
  std::vector<std::int8_t> q;         // out x in, row-major (emptied once packed)
  std::vector<float> scale;           // out: a row's value is q x scale
  std::vector<std::int32_t> row_sum;  // out: the sum of a row's q (for the inputs' zero points)
  int out = 0, in = 0;
  // q reordered once for oneDNN's matmul (packed_matmul.h), where it serves: the product then
  // runs over parts of rows, each part's inputs quantised, multiplied and scaled back in one item.
  std::shared_ptr<const packed_matmul> packed;
};

// The weights' levels: +-127 where the processor sums bytes in 32 bits (AVX-512 VNNI or AVX VNNI),
// else +-63, since oneDNN's products there add pairs of byte products in 16 bits, which 255 x 127
// x 2 would overflow.
int weight_levels();

// The matrix w (out x in, row-major) quantised per output row to +-levels (weight_levels() when
// left out); a row of zeros has the scale 0.
q8_matrix quantise_per_channel(const float* w, int out, int in);
q8_matrix quantise_per_channel(const float* w, int out, int in, int levels);
// Back to floats (out x in): q x scale.
std::vector<float> dequantise(const q8_matrix& m);

// Rows [r0, r1) of x (width n) quantised into q (same layout) with a scale and a zero point a row:
// x ~ (q - zero) x scale, the row's smallest value (or 0, when all are above it) at q 0 and its
// largest (or 0) at 255.
void quantise_rows(const float* x, int r0, int r1, int n, std::uint8_t* q, float* scale, std::int32_t* zero);

// A thread's scratch for a part of the rows run whole (q8_layer_tail.h).
struct q8_part_scratch {
  std::vector<std::uint8_t> xq;
  std::vector<float> xs;
  std::vector<std::int32_t> xz;
  std::vector<std::int32_t> acc;
  std::vector<float> wide;
};

// The scratch of the 8-bit products of one pass (kept in its state).
struct q8_scratch {
  std::vector<std::uint8_t> xq;
  std::vector<float> xs;
  std::vector<std::int32_t> xz;
  std::vector<std::int32_t> acc;
  std::vector<q8_part_scratch> parts;  // one a thread
};

// How a product's sums, scaled back with the bias, are written: as they are, through GELU, or
// added to the destination's values.
enum class q8_out { store, gelu, add };

// Rows [0, m) of a product on its reordered weights (w.packed) from inputs quantised already (xq:
// m x w.in, a scale xs and a zero point xz a row): the integer sums into acc (m x w.out), then
// written into y (m x w.out) as `how` says.
void q8_packed_part(const q8_matrix& w, int m, const std::uint8_t* xq, const float* xs, const std::int32_t* xz,
                    const float* b, std::int32_t* acc, float* y, q8_out how);

// Y (rows x w.out) = X W^T + b (then GELU when asked) with W in its 8-bit form; the input's rows
// quantised first, the columns over the pool's threads.
void q8_linear_rows(worker_pool& pool, q8_scratch& s, const float* x, int rows, const q8_matrix& w, const float* b,
                    float* y, bool with_gelu);
// The query, key and value projections of one input in one step (the 8-bit form of rows::qkv_rows).
// With `quantised` (the products reordered), s.xq, xs and xz hold x's rows quantised already (by
// the step that wrote x: q8_layer_tail.h).
void q8_qkv_rows(worker_pool& pool, q8_scratch& s, const float* x, int rows, const q8_matrix* const w[3],
                 const float* const b[3], float* const y[3], bool quantised = false);

}  // namespace w2v
