/*
 * Turns one frame of samples into log filter-bank values and cepstra by removing the mean,
 * applying pre-emphasis and a window, taking the DFT, spreading each bin over two neighbouring
 * channels, and applying a log and a cosine transform. The band index picks the bank's own rate
 * and DFT length, so it must agree with the rate given for the frame: 0 or 1 for 8000, 2 or 3
 * otherwise.
 */
#pragma once
// The cepstral analysis in double precision, written from its rules, for the tests of the
// fixed-point analysis: the mel filter bank rows, a plain DFT and whole frames.
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace cep_ref {

inline constexpr double kPi = 3.14159265358979323846;

// The weight is the bin's share for the channel below, the rest going to the channel itself;
// channel 25 marks a bin outside the band.
struct BankCell {
  int channel;
  long weight;
  double exact;  // the weight before rounding
};

struct Band {
  double lo, hi, rate, ucut;
  int n;
};
inline Band band_of(int b) {
  const Band bands[4] = {{0, 4000, 8000, 3400, 256}, {300, 3400, 8000, 3000, 256},
                         {0, 8000, 16000, 7000, 512}, {60, 8000, 16000, 7000, 512}};
  return bands[b];
}

inline double mel_of(double f) { return 1127 * std::log(1 + f / 700); }

// Bins 0 ... N/2 - 1 of a row (bin 0 is unused); alpha 1 leaves the centres unwarped.
inline std::vector<BankCell> bank_row(int, int b, double alpha) {
  const Band bd = band_of(b);
  double centre[26];
  for (int c = 0; c <= 25; ++c) {
    double m = mel_of(bd.lo) + c * (mel_of(bd.hi) - mel_of(bd.lo)) / 25;
    if (c > 0 && c < 25 && alpha != 1.0) {
      const double f = 700 * (std::exp(m / 1127) - 1);
      // The corner and its image average to the cut: for alpha 0.88 and 3400 Hz they are about
      // 3183 and 3617. Above it a straight line leads to the band's top, which stays fixed.
      const double cu = 2 * bd.ucut / (1 + 1 / alpha);
      const double fw = f <= cu ? f / alpha : cu / alpha + (bd.hi - cu / alpha) * (f - cu) / (bd.hi - cu);
      m = mel_of(fw);
    }
    centre[c] = m;
  }
  std::vector<BankCell> row(bd.n / 2, BankCell{25, 0, 0});
  // For 300 to 3400 Hz at 8000 Hz and 256 points this gives bins 11 to 108.
  const int first = static_cast<int>(bd.lo * bd.n / bd.rate + 1.5), last = static_cast<int>(bd.hi * bd.n / bd.rate + 0.5) - 1;
  for (int k = std::max(first, 1); k <= std::min(last, bd.n / 2 - 1); ++k) {
    const double m = mel_of(k * bd.rate / bd.n);
    int c = 0;
    while (c < 24 && centre[c + 1] < m) ++c;
    const double w = (centre[c + 1] - m) / (centre[c + 1] - centre[c]);
    // A weight of 1 would round to 32768, beyond a signed 16-bit value, hence the cap.
    row[k] = BankCell{c, std::min(32767L, std::lround(32768 * w)), w};
  }
  return row;
}

inline std::vector<std::complex<double>> dft(const std::vector<double>& x, int n) {
  std::vector<std::complex<double>> out(n / 2 + 1);
  for (int k = 0; k <= n / 2; ++k) {
    std::complex<double> s = 0;
    for (int i = 0; i < n && i < static_cast<int>(x.size()); ++i) s += x[i] * std::polar(1.0, -2 * kPi * k * i / n);
    out[k] = s;
  }
  return out;
}

struct Frame {
  double log_bank[24];
  double out[13];  // c1 ... c12 (lifter 0), then c0 or the log energy
};

// One frame as the fixed-point analysis defines it (lifter 0), in natural units.
inline Frame analyse(const std::vector<int16_t>& x, int rate, int b, int warp, bool alt, bool energy, bool power) {
  // The frame must hold at least one sample, as the mean divides by its length, and at most n, the
  // size of the buffer.
  const int len = static_cast<int>(x.size()), n = rate == 8000 ? 256 : 512;
  int64_t sum = 0;
  for (int16_t v : x) sum += v;
  const int64_t mean = sum / len;
  std::vector<double> p(n, 0.0);
  for (int i = 1; i < len; ++i) {
    double w = 0.54 - 0.46 * std::cos(2 * kPi * i / (len - 1));
    // Takes every second point of a 400-point window.
    if (alt && len == 200) w = 0.54 - 0.46 * std::cos(4 * kPi * i / 399);
    p[i] = w * ((x[i] - mean) - 31785.0 / 32768 * (x[i - 1] - mean));
  }
  // Sample 0 has no predecessor; 79 / 32768 is about 0.08 x 0.03, the window's first value times
  // what pre-emphasis leaves of a constant signal.
  p[0] = (x[0] - mean) * 79.0 / 32768;
  Frame f{};
  double e = 0;
  for (int i = 1; i < len; ++i) e += (p[i] - mean / 32768.0) * (p[i] - mean / 32768.0);
  const double log_energy = e > 0 ? std::log(e) : std::log(1.0 / 32768);
  const auto bins = dft(p, n);
  const auto row = bank_row(warp, b, warp == 12 ? 1.0 : 0.88 + 0.01 * warp);
  double acc[26] = {};
  for (int k = 1; k < n / 2; ++k) {
    const double pw = power ? std::norm(bins[k]) : std::abs(bins[k]);
    double w = row[k].exact;
    if (row[k].channel == 25) w = 0;
    if (alt && b == 0) w = 1 - w;
    // Sums 24 and 25 are never read, so out-of-band bins and the upper share of the last channel
    // drop out.
    acc[row[k].channel] += pw * (1 - w);
    if (row[k].channel >= 1) acc[row[k].channel - 1] += pw * w;
  }
  double c0 = 0;
  for (int j = 0; j < 24; ++j) {
    // Adding 1 keeps an empty channel at 0 instead of minus infinity.
    f.log_bank[j] = std::log(acc[j] + 1);
    c0 += f.log_bank[j];
  }
  for (int i = 1; i <= 12; ++i) {
    double c = 0;
    for (int j = 0; j < 24; ++j) c += std::cos(kPi * i * (j + 0.5) / 24) * f.log_bank[j];
    f.out[i - 1] = (1 + 11 * std::sin(kPi * i / 22)) * std::sqrt(2.0 / 24) * c;
  }
  f.out[12] = energy ? log_energy : std::sqrt(2.0 / 24) * c0;
  return f;
}

}  // namespace cep_ref
