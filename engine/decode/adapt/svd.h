#pragma once
// The singular value decomposition of a small square matrix in double precision (one-sided
// Jacobi rotations on the columns), and the pseudo-inverse built from it. The transform estimation
// of the speaker adaptation solves its (n+1) x (n+1) systems (40 x 40 for MFCC, 4 x 4 for pitch)
// through the pseudo-inverse, so a singular system still gives its least-norm solution: the parts
// of a zero row and column come out 0, never NaN.
#include <vector>

namespace adapt {

// M (n x n, row-major) = U diag(sigma) W^T: U and W n x n row-major with orthonormal columns
// (a column of U whose singular value is 0 is left 0), sigma >= 0. False when n < 1 or the
// sizes do not match; the rotations stop after 60 sweeps or when a value is no longer finite.
bool svd(const std::vector<double>& m, int n, std::vector<double>* u, std::vector<double>* sigma,
         std::vector<double>* w);

// Singular values below this times the largest count as 0 in the pseudo-inverse.
inline constexpr double k_svd_drop = 1e-8;

// P = W diag(1/sigma) U^T, with 0 in place of 1/sigma for the dropped values. False as svd.
bool pseudo_inverse(const std::vector<double>& m, int n, std::vector<double>* p);

}  // namespace adapt
