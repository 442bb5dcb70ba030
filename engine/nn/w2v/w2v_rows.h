#pragma once
// The pass's building steps over rows of frames: the products (every one an sgemm of the matrix
// library, matrix_library.h, single-threaded on the calling thread), the GELU the row loops use
// (the toolkit's branch-free form), the projections split over a step's threads and the
// convolutions of the front end. Compiled with -fno-trapping-math so that the row loops vectorise.
// The layer norm, the softmax and the attention of the plain row path are the toolkit's
// (engine/nn/xfmr).
#include <algorithm>
#include <cstddef>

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

// x[i] += add[i] for the n values.
void add_rows(float* x, const float* add, std::size_t n);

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
