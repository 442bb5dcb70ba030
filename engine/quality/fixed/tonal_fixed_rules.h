#pragma once
// The rules of the fixed-point analysis's stored tables, in double precision. Only the build's
// table writer (tonal_fixed_gen_main.cpp) includes this; the analysis reads the written tables.
#include <algorithm>
#include <cmath>

#include "audio/format/audio_format.h"

namespace tonal_rules {

inline constexpr int warp_count = 25;
inline constexpr int band_count = 4;
inline constexpr int bank_bins = 255;
inline constexpr double pi = 3.14159265358979323846;

inline long clamp16(double v) { return std::clamp(std::lround(v), -32768L, 32767L); }

// kind 0: the Hamming window rounded; kind 1: the alternative pair (400 truncated, 200 from the
// 400-sample cosine at every second sample). Entry 0 is 79 in both.
inline long window_entry(int n, int kind, int i) {
  if (i == 0) return std::lround(0.03 * 2621.44);
  if (kind == 1 && n == 400) return std::min(32767L, static_cast<long>(32768.0 * (0.54 - 0.46 * std::cos(2 * pi * i / 399.0))));
  if (kind == 1 && n == 200) return std::min(32767L, std::lround(32768.0 * (0.54 - 0.46 * std::cos(4 * pi * i / 399.0))));
  return std::min(32767L, std::lround(32768.0 * (0.54 - 0.46 * std::cos(2 * pi * i / (n - 1)))));
}

inline double mel(double f) { return 1127.0 * std::log(1.0 + f / 700.0); }
inline double mel_inverse(double m) { return 700.0 * (std::exp(m / 1127.0) - 1.0); }

struct band_info {
  double lo, hi, rate, ucut;
  int n;
};
inline band_info band(int b) {
  static const band_info table[4] = {{0, 4000, 8000, 3400, 256},
                                     {300, 3400, 8000, 3000, 256},
                                     {0, 8000, audio::kSpeechRate, 7000, 512},
                                     {60, 8000, audio::kSpeechRate, 7000, 512}};
  return table[b];
}

// The 26 centres in mel: centre 0 = mel(lo), 25 = mel(hi), 1 ... 24 the (warped) channel peaks.
inline void centres(int warp, int b, double out[26]) {
  const band_info bi = band(b);
  const double alpha = 0.88 + 0.01 * warp;
  const double mlo = mel(bi.lo), mhi = mel(bi.hi);
  for (int c = 0; c <= 25; ++c) {
    const double m = mlo + c * (mhi - mlo) / 25.0;
    if (c == 0 || c == 25 || warp == 12) {
      out[c] = m;
      continue;
    }
    const double f = mel_inverse(m);
    const double cu = 2.0 * bi.ucut / (1.0 + 1.0 / alpha);
    double fw;
    if (f <= cu) {
      fw = f / alpha;
    } else {
      const double at_cu = cu / alpha;
      fw = at_cu + (bi.hi - at_cu) * (f - cu) / (bi.hi - cu);
    }
    out[c] = mel(fw);
  }
}

struct bank_cell {
  long channel, weight;
};
// Bin k (1 ... N/2 - 1) of a row; rows of bands 0 and 1 end at bin 127 (the rest is filler).
inline bank_cell bank_entry(int warp, int b, int k) {
  const band_info bi = band(b);
  if (k > bi.n / 2 - 1) return {25, 0};
  const int first = static_cast<int>(bi.lo * bi.n / bi.rate + 1.5);
  const int last = static_cast<int>(bi.hi * bi.n / bi.rate + 0.5) - 1;
  if (k < first || k > last) return {25, 0};
  double c[26];
  centres(warp, b, c);
  const double m = mel(k * bi.rate / bi.n);
  int idx = 0;
  for (int j = 1; j <= 24; ++j)
    if (c[j] < m) ++idx;
  const long w = std::lround(32768.0 * (c[idx + 1] - m) / (c[idx + 1] - c[idx]));
  return {idx, std::clamp(w, 0L, 32767L)};
}

inline long dct_entry(int type, int i, int j) {
  static const double factors[12] = {0.0369, 0.0872, 0.1545, 0.2434, 0.3594, 0.5095,
                                     0.7024, 0.9483, 1.2604, 1.6544, 2.1498, 2.7709};
  const double row = type == 0 ? 0.25 * (1.0 + 11.0 * std::sin(pi * i / 22.0)) : factors[i - 1];
  return clamp16(32768.0 * row * std::sqrt(2.0 / 24.0) * std::cos(pi * i * (j + 0.5) / 24.0));
}

inline long twiddle_cos(int k) { return std::lround(32767.0 * std::cos(2 * pi * k / 1024.0)); }
inline long twiddle_nsin(int k) { return std::lround(-32767.0 * std::sin(2 * pi * k / 1024.0)); }
inline long bitrev(int k, int bits) {
  long r = 0;
  for (int i = 0; i < bits; ++i) r |= ((k >> i) & 1L) << (bits - 1 - i);
  return r;
}
inline long log_entry(int k) { return std::lround(32768.0 * std::log(1.0 + k / 1024.0)); }
inline long sqrt_entry(int k) { return std::lround(16384.0 * std::sqrt(1.0 + k / 256.0)); }
inline long recip_entry(int k) { return std::lround(65536.0 / (1.0 + (k + 0.5) / 256.0)); }

// PLP tables (stored, ours from the standard perceptual linear prediction definitions):
// the equal-loudness weight of each channel's (warped) centre frequency f in Hz,
// E(f) = (f^2 / (f^2 + 1.6e5))^2 (f^2 + 1.44e6) / (f^2 + 9.61e6), in Q30.
inline double equal_loudness(double f) {
  const double fsq = f * f, fsub = fsq / (fsq + 1.6e5);
  return fsub * fsub * (fsq + 1.44e6) / (fsq + 9.61e6);
}
inline long plp_loudness_entry(int warp, int b, int channel) {
  double c[26];
  centres(warp, b, c);
  return std::min(1073741823L, std::lround(1073741824.0 * equal_loudness(mel_inverse(c[channel + 1]))));
}
// The inverse cosine transform of the 26-point auditory spectrum (both ends counted once) into the
// autocorrelations r0 ... r12, in Q14: (j == 0 or 25 ? 1/2 : 1) cos(pi k j / 25).
inline long plp_cosine_entry(int k, int j) {
  const double half = (j == 0 || j == 25) ? 0.5 : 1.0;
  return std::lround(16384.0 * half * std::cos(pi * k * j / 25.0));
}
// The cepstral weights in Q12: type 0 the sinusoidal lifter 1 + 11 sin(pi i / 22) on c1 ... c12 and
// 1 on the gain term; type 1 the MFCC type-1 lifter 128 s_i divided by the 8 of its final shift
// (16 s_i), and 1/8 on the gain term (so the gain is the same for both types).
inline long plp_weight_entry(int type, int i) {
  static const double factors[12] = {0.0369, 0.0872, 0.1545, 0.2434, 0.3594, 0.5095,
                                     0.7024, 0.9483, 1.2604, 1.6544, 2.1498, 2.7709};
  if (i == 12) return type == 0 ? 4096 : 512;
  const double w = type == 0 ? 1.0 + 11.0 * std::sin(pi * (i + 1) / 22.0) : 16.0 * factors[i];
  return std::lround(4096.0 * w);
}
// Cube roots of the mantissa 1 + k / 256 (k = 0 ... 256) in Q15, and the factors 2^(k/3) in Q15.
inline long cbrt_entry(int k) { return std::lround(32768.0 * std::cbrt(1.0 + k / 256.0)); }
inline long cbrt_factor(int k) { return std::lround(32768.0 * std::pow(2.0, k / 3.0)); }

// Pitch tracker: Hamming windows of 400 and 800 samples in Q15, truncated, with entry 0 = 79
// (400) and 52 (800).
inline long pitch_window_entry(int n, int i) {
  if (i == 0) return n == 400 ? 79 : 52;
  return std::min(32767L, static_cast<long>(32768.0 * (0.54 - 0.46 * std::cos(2 * pi * i / (n - 1)))));
}
// The 163 candidate fundamentals in Hz: 70 ... 134 by 1, 136 ... 202 by 2, 205 ... 268 by 3,
// 272 ... 336 by 4, 341 ... 401 by 5, 407 ... 467 by 6, then 474.
inline int pitch_candidates(long out[163]) {
  struct run {
    int from, to, step;
  } runs[] = {{70, 134, 1}, {136, 202, 2}, {205, 268, 3}, {272, 336, 4}, {341, 401, 5}, {407, 467, 6}, {474, 474, 1}};
  int n = 0;
  for (const run& r : runs)
    for (int f = r.from; f <= r.to; f += r.step) out[n++] = f;
  return n;
}
// Harmonic weights 32768 x 0.94^(h - 1), h = 1 ... 12 (the first limited to 32767).
inline long pitch_harmonic_entry(int h) { return std::min(32767L, std::lround(32768.0 * std::pow(0.94, h - 1))); }
// Band edges 15.625 j to the nearest Hz, halves down (62.5 gives 62, 46.875 gives 47), j = 0 ... 30.
inline long pitch_edge_entry(int j) { return static_cast<long>(std::ceil(15.625 * j - 0.5)); }
// Reciprocals 2^24 / k (32768 / k with nine fraction bits), k = 1 ... 511; entry 0 is 0.
inline long pitch_recip_entry(int k) { return k == 0 ? 0 : std::lround(16777216.0 / k); }

}  // namespace tonal_rules
