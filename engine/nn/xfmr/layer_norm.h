#pragma once
// The layer norm of rows: each row's mean and variance in double precision, the row then
// (x - mean) / sqrt(variance + eps) times its gains plus its shifts in single precision.

namespace xfmr {

// Rows [r0, r1) of x (width n) replaced by their layer norm, after adding add's rows when given.
void layer_norm_rows(float* x, const float* add, int r0, int r1, int n, const float* g, const float* b, double eps);

}  // namespace xfmr
