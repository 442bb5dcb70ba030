/*
 * Computes reference features in two steps that share no state. A caller turns each frame into 13
 * statics with mfcc_statics, gathers the rows in time order and hands the whole track to
 * regression, which widens each row to 39 values. The only mean removed is each frame's own;
 * neither step subtracts one over the track.
 */
#pragma once
// The quality checks' floating-point MFCC (MFCC_0_D_A_Z) in double precision, written from its
// rules for the tests: frames of 400 samples into 13 statics (c1 ... c12, c0), and the regression
// of a whole track (window 2, ends clamped).
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace float_ref {

inline constexpr double kPi = 3.14159265358979323846;

// The pointer must give 400 readable samples; no length is checked.
inline std::vector<double> mfcc_statics(const int16_t* samples) {
  const int n = 400, fft = 512;
  std::vector<double> x(n);
  double mean = 0;
  // Zero samples become +1 at even and -1 at odd positions, so a silent frame still carries a
  // small signal.
  for (int i = 0; i < n; ++i) x[i] = samples[i] == 0 ? ((i & 1) ? -1.0 : 1.0) : samples[i], mean += x[i];
  mean /= n;
  for (double& v : x) v -= mean;
  // Runs backwards so that x[i - 1] is still unfiltered when it is used. The first sample stands
  // in for its own predecessor: 1 - 0.97 = 0.03.
  for (int i = n - 1; i >= 1; --i) x[i] -= 0.97 * x[i - 1];
  x[0] *= 0.03;
  for (int i = 0; i < n; ++i) x[i] *= 0.54 - 0.46 * std::cos(2 * kPi * i / (n - 1));
  const auto mel = [](double f) { return 1127.0 * std::log(1.0 + f / 700.0); };
  double centre[26];
  for (int c = 0; c < 26; ++c) centre[c] = mel(60) + c * (mel(8000) - mel(60)) / 25;
  // klo is floor(1.92 + 0.5) = 2 and khi is 254, so FFT indices 3 to 255 are used, 93.75 to
  // 7968.75 Hz.
  const int klo = static_cast<int>(std::floor(fft * 60.0 / 16000 + 0.5));
  const int khi = std::min(static_cast<int>(std::floor(fft * 8000.0 / 16000 - 1.5)), fft / 2 - 2);
  double bank[24] = {};
  for (int k = klo; k <= khi; ++k) {
    const int index = k + 1;  // the bin's FFT index
    std::complex<double> s = 0;
    // Stopping at 400 samples in a 512-point transform equals padding with zeros.
    for (int i = 0; i < n; ++i) s += x[i] * std::polar(1.0, -2 * kPi * index * i / fft);
    const double pw = std::norm(s), m = mel(index * 16000.0 / fft);
    int c = 0;
    while (c < 24 && centre[c + 1] <= m) ++c;
    // Each bin is shared by two neighbouring filters. With c = 5 and w = 0.25, bank[5] gets a
    // quarter of the power and bank[4] the rest. Below the first peak or above the last, only one
    // filter takes a share.
    const double w = (m - centre[c]) / (centre[c + 1] - centre[c]);
    if (c < 24) bank[c] += pw * w;
    if (c > 0) bank[c - 1] += pw * (1 - w);
  }
  // The floor of 1 keeps the logarithm from going below 0 or meeting an empty filter.
  for (double& b : bank) b = std::log(std::max(b, 1.0));
  std::vector<double> out(13, 0.0);
  const double scale = std::sqrt(2.0 / 24);
  for (int i = 1; i <= 12; ++i) {
    double v = 0;
    for (int j = 0; j < 24; ++j) v += std::cos(kPi * i * (j + 0.5) / 24) * bank[j];
    out[i - 1] = scale * v * (1 + 11 * std::sin(kPi * i / 22));
  }
  // c0 goes last, at index 12, and isn't weighted by the sine lifter.
  for (double b : bank) out[12] += scale * b;
  return out;
}

// Statics, deltas and accelerations of every frame of a track.
inline std::vector<std::vector<double>> regression(const std::vector<std::vector<double>>& statics) {
  // Every row must be as wide as the first. An empty track gives an empty result.
  const int t_count = static_cast<int>(statics.size()), dims = statics.empty() ? 0 : static_cast<int>(statics[0].size());
  const auto at = [&](const std::vector<std::vector<double>>& v, int t) { return v[static_cast<size_t>(std::clamp(t, 0, t_count - 1))]; };
  std::vector<std::vector<double>> d(static_cast<size_t>(t_count), std::vector<double>(static_cast<size_t>(dims)));
  for (int t = 0; t < t_count; ++t)
    for (int k = 0; k < dims; ++k) {
      double s = 0;
      for (int th = 1; th <= 2; ++th) s += th * (at(statics, t + th)[static_cast<size_t>(k)] - at(statics, t - th)[static_cast<size_t>(k)]);
      // The divisor is 2 * (1 + 4) = 10. A value rising by 1 per frame gives (2 + 8) / 10 = 1
      // inside the track, but (1 + 4) / 10 = 0.5 at frame 0, where the clamp repeats the first
      // frame.
      d[static_cast<size_t>(t)][static_cast<size_t>(k)] = s / 10;
    }
  std::vector<std::vector<double>> out;
  // Needs d complete, because accelerations read deltas up to two frames ahead.
  for (int t = 0; t < t_count; ++t) {
    std::vector<double> row = statics[static_cast<size_t>(t)];
    row.insert(row.end(), d[static_cast<size_t>(t)].begin(), d[static_cast<size_t>(t)].end());
    for (int k = 0; k < dims; ++k) {
      double s = 0;
      for (int th = 1; th <= 2; ++th) s += th * (at(d, t + th)[static_cast<size_t>(k)] - at(d, t - th)[static_cast<size_t>(k)]);
      row.push_back(s / 10);
    }
    out.push_back(row);
  }
  return out;
}

}  // namespace float_ref
