#pragma once
// The pass's building steps over rows of frames: the products (every one an sgemm of the matrix
// library, matrix_library.h, single-threaded on the calling thread), the branch-free erf, GELU and
// e^x the row loops use, the layer norm, the projections split over a step's threads and the
// convolutions of the front end. Compiled with -fno-trapping-math so that the row loops vectorise.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/nn/w2v/matrix_library.h"

namespace w2v {

class packed_matmul;
class worker_pool;

namespace rows {

// C (m x n, ldc) = alpha A (m x k, lda) B^T (B: n x k, ldb) + beta C, by the matrix library
// (matrix_library.h: its own threads held at one for the whole process, so passes running at once
// never change each other's thread counts).
inline void gemm_nt(int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                    float beta, float* c, int ldc) {
  matrix_sgemm()(k_row_major, k_no_trans, k_trans, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}
// C (m x n) = A (m x k) B (k x n).
inline void gemm_nn(int m, int n, int k, const float* a, int lda, const float* b, int ldb, float* c, int ldc) {
  matrix_sgemm()(k_row_major, k_no_trans, k_no_trans, m, n, k, 1.0f, a, lda, b, ldb, 0.0f, c, ldc);
}

// erf in single precision by a rational function of x on [-4, 4] (erf is +-1 in single precision
// outside): within 4.2e-7 of the exact value, without branches, so that the loops over a row
// vectorise; the library's erff was an eighth of a pass.
inline float erf_rational(float x) {
  x = std::min(4.0f, std::max(-4.0f, x));
  const float x2 = x * x;
  float p = -2.72614225801306e-10f;
  p = p * x2 + 2.77068142495902e-08f;
  p = p * x2 - 2.10102402082508e-06f;
  p = p * x2 - 5.69250639462346e-05f;
  p = p * x2 - 7.34990630326855e-04f;
  p = p * x2 - 2.95459980854025e-03f;
  p = p * x2 - 1.60960333262415e-02f;
  float q = -1.45660718464996e-05f;
  q = q * x2 - 2.13374055278905e-04f;
  q = q * x2 - 1.68282697438203e-03f;
  q = q * x2 - 7.37332916720468e-03f;
  q = q * x2 - 1.42647390514189e-02f;
  return x * p / q;
}

// e^x for x <= 0 (a softmax's terms after their maximum) in single precision: x = n ln 2 + r with
// |r| <= ln 2 / 2, e^r by Cephes' polynomial, 2^n put into the exponent; within 2 ulp of expf,
// 0 below -87 (where expf is subnormal). Branch-free, so that a row's loop vectorises.
inline float exp_nonpositive(float x) {
  x = std::max(x, -87.0f);
  const float t = x * 1.44269504088896341f - 0.5f;
  // round(x / ln 2), x <= 0; a NaN (a pass gone wrong) converts as 0 and stays NaN through r.
  const int n = static_cast<int>(t >= -127.0f ? t : 0.0f);
  const float fn = static_cast<float>(n);
  const float r = (x - fn * 0.693359375f) + fn * 2.12194440e-4f;
  float p = 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  const float y = p * r * r + r + 1.0f;
  const std::uint32_t bits = static_cast<std::uint32_t>(n + 127) << 23;
  float scale;
  std::memcpy(&scale, &bits, 4);
  return y * scale;
}

// The exact GELU, x Phi(x).
inline float gelu(float x) { return 0.5f * x * (1.0f + erf_rational(x * 0.70710678118654752f)); }

// Rows [0, rows) of s (width n) replaced by their softmax: e^(x - the row's largest) over their
// sum. Compiled for AVX-512 and AVX2 beside the baseline and chosen by the processor when the
// program loads; every lane computes what the baseline computes (no contraction, the sums in
// order), so the three give the same values.
void softmax_rows(float* s, int rows, int n);

// x[i] += add[i] for the n values.
void add_rows(float* x, const float* add, std::size_t n);

// Rows [r0, r1) of x (width n) replaced by their layer norm (eps), optionally after adding add.
void layer_norm_rows(float* x, const float* add, int r0, int r1, int n, const float* g, const float* b, double eps);

// Splits [0, n) into parts of whole multiples of 16 for the threads' share of a product's columns.
int column_parts(int n, int threads);
void column_range(int n, int parts, int part, int* c0, int* c1);

// Y (rows x out) = X W^T + b, then GELU when asked; columns over the pool's threads.
void linear_rows(worker_pool& pool, const float* x, int rows, const float* w, const float* b, int in, int out,
                 float* y, bool with_gelu);

// Y[i] (rows x p[i]->out) = X p[i] (with each product's tail) for the `count` products of one
// input, over the pool's threads by parts of rows (one a thread, so that a window meets at most
// two row counts a product).
void packed_rows(worker_pool& pool, const float* x, int rows, int count, const packed_matmul* const* p,
                 float* const* y);

// The query, key and value projections of one input in one step (their columns' parts together,
// so that the threads share three products' work between two waits instead of six).
void qkv_rows(worker_pool& pool, const float* x, int rows, int width, const float* const w[3], const float* const b[3],
              float* const y[3]);

// A convolution of valid padding over time-major input (rows x in) into (out_rows x out), the
// kernel's taps in runs of at most stride taps so that each run reads the input in place (a
// run's rows lie stride x in values apart and hold run x in consecutive values).
void conv_rows(const float* x, int in, long out_rows, const float* w, int kernel, int stride, int out, float* y);

}  // namespace rows
}  // namespace w2v
