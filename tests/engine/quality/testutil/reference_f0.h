#pragma once
// Tests only: an independent pitch measure for the pitch trackers' speech tests.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tonal_testutil {

// The fundamental of a 50 ms frame by normalised autocorrelation (lags of 34 ... 228 samples, the
// shortest lag within 90 % of the best, refined by a parabola), 0 when not clearly voiced.
inline double reference_f0(const std::vector<int16_t>& x, size_t at) {
  const int w = 800;
  if (at + w > x.size()) return 0;
  std::vector<double> f(x.begin() + static_cast<long>(at), x.begin() + static_cast<long>(at) + w);
  double mean = 0, energy = 0;
  for (double v : f) mean += v / w;
  for (double& v : f) v -= mean, energy += v * v;
  if (std::sqrt(energy / w) < 300) return 0;
  std::vector<double> r(230, 0);
  for (int lag = 30; lag < 230; ++lag) {
    double c = 0, a = 0, b = 0;
    for (int n = 0; n + lag < w; ++n) c += f[n] * f[n + lag], a += f[n] * f[n], b += f[n + lag] * f[n + lag];
    r[static_cast<size_t>(lag)] = c / std::sqrt(a * b + 1);
  }
  double best = 0;
  for (int lag = 34; lag <= 228; ++lag) best = std::max(best, r[static_cast<size_t>(lag)]);
  if (best < 0.85) return 0;
  for (int lag = 34; lag <= 228; ++lag) {
    const double v = r[static_cast<size_t>(lag)];
    if (v >= 0.9 * best && v >= r[static_cast<size_t>(lag - 1)] && v >= r[static_cast<size_t>(lag + 1)]) {
      const double a = r[static_cast<size_t>(lag - 1)], c = r[static_cast<size_t>(lag + 1)];
      const double d = a - 2 * v + c;
      return 16000.0 / (lag + (d != 0 ? 0.5 * (a - c) / d : 0));
    }
  }
  return 0;
}

}  // namespace tonal_testutil
