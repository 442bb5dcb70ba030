#include "engine/decode/adapt/svd.h"

#include <algorithm>
#include <cmath>

namespace adapt {

bool svd(const std::vector<double>& m, int n, std::vector<double>* u, std::vector<double>* sigma,
         std::vector<double>* w) {
  if (n < 1 || m.size() != static_cast<std::size_t>(n) * static_cast<std::size_t>(n)) return false;
  const auto N = static_cast<std::size_t>(n);
  std::vector<double>& a = *u;
  a = m;
  std::vector<double>& v = *w;
  v.assign(N * N, 0.0);
  for (std::size_t i = 0; i < N; ++i) v[i * N + i] = 1.0;
  constexpr double eps = 1e-15;
  for (int sweep = 0; sweep < 60; ++sweep) {
    bool rotated = false, finite = true;
    for (std::size_t p = 0; p + 1 < N; ++p) {
      for (std::size_t q = p + 1; q < N; ++q) {
        double alpha = 0.0, beta = 0.0, gamma = 0.0;
        for (std::size_t i = 0; i < N; ++i) {
          const double x = a[i * N + p], y = a[i * N + q];
          alpha += x * x;
          beta += y * y;
          gamma += x * y;
        }
        if (!std::isfinite(alpha) || !std::isfinite(beta) || !std::isfinite(gamma)) {
          finite = false;
          break;
        }
        if (gamma == 0.0 || std::fabs(gamma) <= eps * std::sqrt(alpha * beta)) continue;
        rotated = true;
        const double zeta = (beta - alpha) / (2.0 * gamma);
        const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::fabs(zeta) + std::sqrt(1.0 + zeta * zeta));
        const double c = 1.0 / std::sqrt(1.0 + t * t), s = c * t;
        for (std::size_t i = 0; i < N; ++i) {
          const double x = a[i * N + p], y = a[i * N + q];
          a[i * N + p] = c * x - s * y;
          a[i * N + q] = s * x + c * y;
          const double vx = v[i * N + p], vy = v[i * N + q];
          v[i * N + p] = c * vx - s * vy;
          v[i * N + q] = s * vx + c * vy;
        }
      }
      if (!finite) break;
    }
    if (!rotated || !finite) break;
  }
  sigma->assign(N, 0.0);
  for (std::size_t j = 0; j < N; ++j) {
    double norm = 0.0;
    for (std::size_t i = 0; i < N; ++i) norm += a[i * N + j] * a[i * N + j];
    norm = std::sqrt(norm);
    (*sigma)[j] = norm;
    for (std::size_t i = 0; i < N; ++i) a[i * N + j] = norm > 0.0 ? a[i * N + j] / norm : 0.0;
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
