#include "engine/nn/w2v/w2v_rows.h"

#include <cmath>

#include "engine/nn/w2v/packed_matmul.h"
#include "engine/nn/w2v/worker_pool.h"
#include "engine/nn/xfmr/gelu.h"

namespace w2v::rows {

void add_rows(float* x, const float* add, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) x[i] += add[i];
}

// Splits [0, n) into parts of whole multiples of 16 for the threads' share of a product's columns.
int column_parts(int n, int threads) {
  int parts = std::min(threads, std::max(1, n / 32));
  return parts;
}
void column_range(int n, int parts, int part, int* c0, int* c1) {
  int step = ((n + parts - 1) / parts + 15) / 16 * 16;
  *c0 = std::min(n, part * step);
  *c1 = std::min(n, *c0 + step);
}

// Y (rows x out) = X W^T + b, then GELU when asked; columns over the pool's threads.
void linear_rows(worker_pool& pool, const float* x, int rows, const float* w, const float* b, int in, int out,
                 float* y, bool with_gelu) {
  int parts = column_parts(out, pool.threads());
  pool.run(parts, [&](int part, int) {
    int c0, c1;
    column_range(out, parts, part, &c0, &c1);
    if (c1 <= c0) return;
    gemm_nt(rows, c1 - c0, in, 1.0f, x, in, w + static_cast<std::size_t>(c0) * in, in, 0.0f, y + c0, out);
    for (int r = 0; r < rows; ++r) {
      float* row = y + static_cast<std::size_t>(r) * out;
      if (with_gelu)
        for (int c = c0; c < c1; ++c) row[c] = xfmr::gelu_rational(row[c] + b[c]);
      else
        for (int c = c0; c < c1; ++c) row[c] += b[c];
    }
  });
}

void packed_rows(worker_pool& pool, const float* x, int rows, int count, const packed_matmul* const* p,
                 float* const* y) {
  const int parts = std::max(1, std::min(rows, pool.threads()));
  const int in = p[0]->in();
  pool.run(parts, [&](int part, int) {
    const int r0 = static_cast<int>(static_cast<long>(rows) * part / parts);
    const int r1 = static_cast<int>(static_cast<long>(rows) * (part + 1) / parts);
    if (r1 <= r0) return;
    for (int m = 0; m < count; ++m)
      p[m]->run(r1 - r0, x + static_cast<std::size_t>(r0) * in, y[m] + static_cast<std::size_t>(r0) * p[m]->out());
  });
}

// The query, key and value projections of one input in one step (their columns' parts together,
// so that the threads share three products' work between two waits instead of six).
void qkv_rows(worker_pool& pool, const float* x, int rows, int width, const float* const w[3], const float* const b[3],
              float* const y[3]) {
  const int parts = column_parts(width, pool.threads());
  pool.run(3 * parts, [&](int item, int) {
    const int m = item / parts, part = item % parts;
    int c0, c1;
    column_range(width, parts, part, &c0, &c1);
    if (c1 <= c0) return;
    gemm_nt(rows, c1 - c0, width, 1.0f, x, width, w[m] + static_cast<std::size_t>(c0) * width, width, 0.0f,
            y[m] + c0, width);
    for (int r = 0; r < rows; ++r) {
      float* row = y[m] + static_cast<std::size_t>(r) * width;
      for (int c = c0; c < c1; ++c) row[c] += b[m][c];
    }
  });
}

// A convolution of valid padding over time-major input (rows x in) into (out_rows x out), the
// kernel's taps in runs of at most stride taps so that each run reads the input in place (a
// run's rows lie stride x in values apart and hold run x in consecutive values).
void conv_rows(const float* x, int in, long out_rows, const float* w, int kernel, int stride, int out, float* y) {
  const int ldw = kernel * in;
  for (int t0 = 0; t0 < kernel; t0 += stride) {
    int run = std::min(stride, kernel - t0);
    gemm_nt(static_cast<int>(out_rows), out, run * in, 1.0f, x + static_cast<std::size_t>(t0) * in, stride * in,
            w + static_cast<std::size_t>(t0) * in, ldw, t0 == 0 ? 0.0f : 1.0f, y, out);
  }
}

}  // namespace w2v::rows
