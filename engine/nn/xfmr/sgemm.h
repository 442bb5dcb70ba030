#pragma once
// The single-precision matrix product the networks' steps call: cblas_sgemm's arguments, with the
// standard's values of the order and the transposes. The networks give the function of the matrix
// library they loaded.

namespace xfmr {

enum : int { k_row_major = 101, k_no_trans = 111, k_trans = 112 };
using sgemm_fn = void (*)(int order, int trans_a, int trans_b, int m, int n, int k, float alpha, const float* a,
                          int lda, const float* b, int ldb, float beta, float* c, int ldc);

}  // namespace xfmr
