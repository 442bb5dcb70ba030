/*
 * Turns pairs of columns of a working copy of the matrix until they are all orthogonal or the
 * sweeps end. The column lengths then give sigma, the scaled columns give U, and the accumulated
 * turns give W. The pseudo-inverse runs that decomposition first and recombines its three results,
 * leaving out the small singular values.
 */
#include "engine/decode/adapt/svd.h"

#include <algorithm>
#include <cmath>

namespace adapt {

bool svd(const std::vector<double>& m, int n, std::vector<double>* u, std::vector<double>* sigma,
         std::vector<double>* w) {
  // n < 1 is tested first, so a negative n never reaches the cast to an unsigned size. The outputs
  // are untouched on failure.
  if (n < 1 || m.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return false;
  const auto N = static_cast<std::size_t>(n);
  // The rotations work on columns: both matrices are held column by column (ac, vc) so that a
  // column is contiguous, and are written back row by row at the end.
  std::vector<double> ac(N * N), vc(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t j = 0; j < N; ++j) ac[j * N + i] = m[i * N + j];
  for (std::size_t i = 0; i < N; ++i) vc[i * N + i] = 1.0;
  constexpr double eps = 1e-15;
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false, finite = true;
    for (std::size_t p = 0; p + 1 < N; ++p) {
      double* const ap = &ac[p * N];
      double* const vp = &vc[p * N];
      for (std::size_t q = p + 1; q < N; ++q) {
        double* const aq = &ac[q * N];
        double* const vq = &vc[q * N];
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (std::size_t i = 0; i < N; ++i) {
          const double x = ap[i], y = aq[i];
          alpha += x * x;
          beta += y * y;
          gamma += x * y;
        }
        // A NaN or infinity ends all sweeps, yet the result is still true, so callers must check
        // sigma for finite values.
        if (!std::isfinite(alpha) || !std::isfinite(beta) || !std::isfinite(gamma)) {
          finite = false;
          break;
        }
        // The test is relative to both column lengths. A zero column gives gamma 0 and is skipped,
        // which also keeps the division by gamma below defined.
        if (gamma == 0.0 || std::fabs(gamma) <= eps * std::sqrt(alpha * beta)) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2.0 * gamma);
        // The smaller root keeps |t| <= 1, a turn of at most 45 degrees. Columns (1,0) and (1,1)
        // give alpha 1, beta 2, gamma 1, zeta 0.5, t about 0.618, and become about (0.33,-0.53)
        // and (1.38,0.85), whose dot product is 0.
        const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t), s = c * t;
        for (std::size_t i = 0; i < N; ++i) {
          const double x = ap[i], y = aq[i];
          ap[i] = c * x - s * y;
          aq[i] = s * x + c * y;
        }
        // The same turn on vc keeps ac equal to M times vc, up to rounding.
        for (std::size_t i = 0; i < N; ++i) {
          const double vx = vp[i], vy = vq[i];
          vp[i] = c * vx - s * vy;
          vq[i] = s * vx + c * vy;
        }
      }
      if (!finite) break;
    }
    // A full sweep without a rotation means every pair passed the test.
    if (!rotated || !finite) break;
  }
  sigma->assign(N, 0.0);
  u->assign(N * N, 0.0);
  w->assign(N * N, 0.0);
  // Sigma follows column order and is not sorted, so pseudo_inverse searches for the largest.
  for (std::size_t j = 0; j < N; ++j) {
    const double* const aj = &ac[j * N];
    double norm = 0.0;
    for (std::size_t i = 0; i < N; ++i) norm += aj[i] * aj[i];
    norm = std::sqrt(norm);
    (*sigma)[j] = norm;
    for (std::size_t i = 0; i < N; ++i) {
      (*u)[i * N + j] = norm > 0.0 ? aj[i] / norm : 0.0;
      (*w)[i * N + j] = vc[j * N + i];
    }
  }
  return true;
}

bool pseudo_inverse(const std::vector<double>& m, int n, std::vector<double>* p) {
  std::vector<double> u, sigma, w;
  if (!svd(m, n, &u, &sigma, &w)) return false;
  const auto N = static_cast<std::size_t>(n);
  double largest = 0.0;
  for (const double s : sigma)
    if (std::isfinite(s)) largest = std::max(largest, s);
  // Dropped values keep 0 here: with sigma 4 and 1e-9 the cutoff is 4e-8, so only 1/4 is used. A
  // zero matrix gives a zero result.
  std::vector<double> inv(N, 0.0);
  for (std::size_t j = 0; j < N; ++j)
    if (std::isfinite(sigma[j]) && sigma[j] > 0.0 && sigma[j] >= k_svd_drop * largest) inv[j] = 1.0 / sigma[j];
  p->assign(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i)
    for (std::size_t k = 0; k < N; ++k) {
      double s = 0.0;
      for (std::size_t j = 0; j < N; ++j) s += w[i * N + j] * inv[j] * u[k * N + j];
      (*p)[i * N + k] = s;
    }
  return true;
}

}  // namespace adapt
