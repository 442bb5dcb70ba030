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

// The 26 centres in mel (both band edges and the 24 warped channel peaks).
inline void centres_of(int b, double alpha, double centre[26]) {
  const Band bd = band_of(b);
  for (int c = 0; c <= 25; ++c) {
    double m = mel_of(bd.lo) + c * (mel_of(bd.hi) - mel_of(bd.lo)) / 25;
    if (c > 0 && c < 25 && alpha != 1.0) {
      const double f = 700 * (std::exp(m / 1127) - 1);
      const double cu = 2 * bd.ucut / (1 + 1 / alpha);
      const double fw = f <= cu ? f / alpha : cu / alpha + (bd.hi - cu / alpha) * (f - cu) / (bd.hi - cu);
      m = mel_of(fw);
    }
    centre[c] = m;
  }
}

// Bins 0 ... N/2 - 1 of a row (bin 0 is unused); alpha 1 leaves the centres unwarped.
inline std::vector<BankCell> bank_row(int, int b, double alpha) {
  const Band bd = band_of(b);
  double centre[26];
  centres_of(b, alpha, centre);
  std::vector<BankCell> row(bd.n / 2, BankCell{25, 0, 0});
  const int first = static_cast<int>(bd.lo * bd.n / bd.rate + 1.5), last = static_cast<int>(bd.hi * bd.n / bd.rate + 0.5) - 1;
  for (int k = std::max(first, 1); k <= std::min(last, bd.n / 2 - 1); ++k) {
    const double m = mel_of(k * bd.rate / bd.n);
    int c = 0;
    while (c < 24 && centre[c + 1] < m) ++c;
    const double w = (centre[c + 1] - m) / (centre[c + 1] - centre[c]);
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
  double energy_bank[24];  // the filter energies in sample units
  double out[13];  // c1 ... c12 (lifter 0), then c0 or the log energy
};

// One frame as the fixed-point analysis defines it (lifter 0), in natural units.
inline Frame analyse(const std::vector<int16_t>& x, int rate, int b, int warp, bool alt, bool energy, bool power) {
  const int len = static_cast<int>(x.size()), n = rate == 8000 ? 256 : 512;
  int64_t sum = 0;
  for (int16_t v : x) sum += v;
  const int64_t mean = sum / len;
  std::vector<double> p(n, 0.0);
  for (int i = 1; i < len; ++i) {
    double w = 0.54 - 0.46 * std::cos(2 * kPi * i / (len - 1));
    if (alt && len == 200) w = 0.54 - 0.46 * std::cos(4 * kPi * i / 399);
    p[i] = w * ((x[i] - mean) - 31785.0 / 32768 * (x[i - 1] - mean));
  }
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
    acc[row[k].channel] += pw * (1 - w);
    if (row[k].channel >= 1) acc[row[k].channel - 1] += pw * w;
  }
  double c0 = 0;
  for (int j = 0; j < 24; ++j) {
    f.energy_bank[j] = acc[j];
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

inline double equal_loudness(double f) {
  const double fsq = f * f, fsub = fsq / (fsq + 1.6e5);
  return fsub * fsub * (fsq + 1.44e6) / (fsq + 9.61e6);
}

// PLP cepstra of a frame from its filter energies (lifter type 0 or 1): energies floored at 1,
// equal loudness at each channel's centre, cube root, 26 points, autocorrelations r0 ... r12,
// Levinson-Durbin, predictor cepstra; the 13th value ln(prediction error). Weighted as the
// analysis weights them, in natural units (c1 ... c12 then the 13th).
inline std::vector<double> plp(const Frame& f, int b, int warp, int lifter) {
  double centre[26];
  centres_of(b, warp == 12 ? 1.0 : 0.88 + 0.01 * warp, centre);
  double a[26];
  for (int j = 0; j < 24; ++j) {
    const double hz = 700 * (std::exp(centre[j + 1] / 1127) - 1);
    a[j + 1] = std::cbrt(std::max(f.energy_bank[j], 1.0) * equal_loudness(hz));
  }
  a[0] = a[1], a[25] = a[24];
  double r[13];
  for (int k = 0; k < 13; ++k) {
    r[k] = 0;
    for (int j = 0; j < 26; ++j) r[k] += ((j == 0 || j == 25) ? 0.5 : 1.0) * std::cos(kPi * k * j / 25) * a[j];
  }
  double pa[13] = {}, err = r[0];
  for (int i = 1; i <= 12; ++i) {
    double acc = r[i];
    for (int j = 1; j < i; ++j) acc += pa[j] * r[i - j];
    const double k = -acc / err;
    double t[13];
    for (int j = 1; j < i; ++j) t[j] = pa[j] + k * pa[i - j];
    for (int j = 1; j < i; ++j) pa[j] = t[j];
    pa[i] = k;
    err *= 1 - k * k;
  }
  double c[13] = {};
  for (int n = 1; n <= 12; ++n) {
    double s = 0;
    for (int k = 1; k < n; ++k) s += (n - k) * pa[k] * c[n - k];
    c[n] = -pa[n] - s / n;
  }
  static const double type1[12] = {0.0369, 0.0872, 0.1545, 0.2434, 0.3594, 0.5095,
                                   0.7024, 0.9483, 1.2604, 1.6544, 2.1498, 2.7709};
  std::vector<double> out(13);
  for (int i = 1; i <= 12; ++i) out[i - 1] = c[i] * (lifter == 0 ? 1 + 11 * std::sin(kPi * i / 22) : 128 * type1[i - 1]);
  out[12] = std::log(err);
  return out;
}

}  // namespace cep_ref
