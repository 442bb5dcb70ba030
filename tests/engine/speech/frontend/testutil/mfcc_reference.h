#pragma once
// An independent double-precision MFCC reference for the front end's tests: frames conditioned
// as the front end states (float samples, single-precision 2 pi in the window), then a direct DFT of the zero-padded frame, triangular
// mel weights from their formulas, log floored at 1, DCT-II, lifter and +-window regression with
// the end frames replicated. Slow and plain on purpose.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/speech/frontend/mfcc_cfg.h"

namespace speech_test {

struct ref_frames {
  std::vector<std::vector<double>> mfcc;  // statics (NUMCEPS cepstra, C0), deltas, accelerations
  std::vector<std::vector<double>> ftbk;  // FTBKNUMCEPS + 1 log energies, deltas, accelerations
};

inline double ref_mel(double f) { return 1127.0 * std::log(1.0 + f / 700.0); }
inline double ref_hz(double m) { return 700.0 * (std::exp(m / 1127.0) - 1.0); }

// Log mel energies of one power/magnitude spectrum (bins 1 .. M/2 - 1) for a bank of n channels.
inline std::vector<double> ref_bank(const std::vector<double>& spectrum, int m_size, int n, const mfcc_cfg& c) {
  const int half = m_size / 2;
  const double fres = static_cast<float>(16000.0 / m_size);
  double mlo = 0, mhi = ref_mel(fres * half);
  int klo = 0, khi = half - 2;
  if (c.LOFREQ >= 0) {
    mlo = ref_mel(c.LOFREQ);
    klo = std::max(0, static_cast<int>(c.LOFREQ / 16000.0 * m_size + 0.5));
  }
  if (c.HIFREQ >= 0) {
    mhi = ref_mel(c.HIFREQ);
    khi = std::min(half - 2, static_cast<int>(c.HIFREQ / 16000.0 * m_size - 1.5));
  }
  std::vector<double> cen(n + 2);
  const double alpha = c.WARPFREQ;
  for (int i = 0; i < n + 2; ++i) {
    double m = mlo + i * (mhi - mlo) / (n + 1);
    if (alpha != 1.0 && i > 0) {
      // Piecewise-linear warp that keeps both band edges.
      const double s = 1.0 / alpha, f = ref_hz(m), fl = ref_hz(mlo), fh = ref_hz(mhi);
      const double cu = 2.0 * c.WARPUCUTOFF / (s + 1), cl = 2.0 * c.WARPLCUTOFF / (s + 1);
      double g;
      if (f > cu) g = s * cu + (fh - s * cu) / (fh - cu) * (f - cu);
      else if (f < cl) g = fl + (s * cl - fl) / (cl - fl) * (f - fl);
      else g = s * f;
      m = ref_mel(g);
    }
    cen[i] = m;
  }
  std::vector<double> e(n, 0.0);
  for (int ch = 0; ch < n; ++ch) {
    for (int k = klo; k <= khi; ++k) {
      const double m = ref_mel(fres * (k + 1));
      double w = 0;
      if (m >= cen[ch] && m < cen[ch + 1]) w = (m - cen[ch]) / (cen[ch + 1] - cen[ch]);
      else if (m >= cen[ch + 1] && m < cen[ch + 2]) w = (cen[ch + 2] - m) / (cen[ch + 2] - cen[ch + 1]);
      e[ch] += w * spectrum[k + 1];
    }
    e[ch] = std::log(std::max(e[ch], 1.0));
  }
  return e;
}

// Appends deltas and accelerations (window dw, aw) to per-frame statics, end frames replicated.
inline void ref_regress(std::vector<std::vector<double>>* frames, int per, int dw, int aw) {
  const int t_count = static_cast<int>(frames->size());
  auto pass = [&](int from, int win) {
    double div = 0;
    for (int j = 1; j <= win; ++j) div += 2.0 * j * j;
    for (int t = 0; t < t_count; ++t) {
      for (int q = 0; q < per; ++q) {
        double s = 0;
        for (int j = 1; j <= win; ++j) {
          s += j * ((*frames)[std::min(t + j, t_count - 1)][from + q] - (*frames)[std::max(t - j, 0)][from + q]);
        }
        (*frames)[t].push_back(s / div);
      }
    }
  };
  pass(0, dw);
  pass(per, aw);
}

inline ref_frames reference_mfcc(const std::vector<std::int16_t>& s, const mfcc_cfg& c) {
  ref_frames out;
  const int ws = static_cast<int>(c.WINDOWSIZE);
  const int n = 16 * ws / 10000;
  const int w = ws / 10000 * 16;
  int m_size = 2;
  while (w > m_size) m_size *= 2;
  std::vector<double> cs(m_size), sn(m_size);
  for (int i = 0; i < m_size; ++i) {
    cs[i] = std::cos(2 * M_PI * i / m_size);
    sn[i] = std::sin(2 * M_PI * i / m_size);
  }
  const int frames = s.size() >= static_cast<std::size_t>(n) ? static_cast<int>((s.size() - n) / 160 + 1) : 0;
  const float k = c.PREEMCOEF;
  for (int f = 0; f < frames; ++f) {
    std::vector<float> x(n);
    for (int i = 0; i < n; ++i) {
      const std::int16_t v = s[static_cast<std::size_t>(f) * 160 + i];
      x[i] = v;
      if (c.PROCZEROSIL && v == 0) x[i] = i % 2 ? -1.0f : 1.0f;
    }
    if (c.ZMEANSOURCE) {
      double sum = 0;
      for (float v : x) sum += v;
      const float mean = static_cast<float>(sum / n);
      for (float& v : x) v -= mean;
    }
    for (int i = n - 1; i >= 1; --i) x[i] = x[i] - k * x[i - 1];
    x[0] = (1.0f - k) * x[0];
    // The window is part of the float conditioning: its 2 pi is the single-precision value, so
    // the windowed samples round as the front end's do.
    const double two_pi_f = static_cast<float>(2 * M_PI);
    if (c.USEHAMMING)
      for (int i = 0; i < n; ++i) x[i] = static_cast<float>(x[i] * (0.54 - 0.46 * std::cos(i * two_pi_f / (n - 1))));
    std::vector<double> spectrum(m_size / 2, 0.0);
    const int take = std::min(n, w);
    for (int b = 1; b < m_size / 2; ++b) {
      double re = 0, im = 0;
      for (int i = 0; i < take; ++i) {
        const int idx = static_cast<int>((static_cast<long long>(b) * i) % m_size);
        re += x[i] * cs[idx];
        im -= x[i] * sn[idx];
      }
      const double p = re * re + im * im;
      spectrum[b] = c.USEPOWER ? p : std::sqrt(p);
    }
    const std::vector<double> e1 = ref_bank(spectrum, m_size, c.NUMCHANS, c);
    const std::vector<double> e2 = ref_bank(spectrum, m_size, c.FTBKNUMCHANS, c);
    std::vector<double> st;
    const double scale = std::sqrt(2.0 / c.NUMCHANS);
    for (int i = 0; i < c.NUMCEPS; ++i) {
      double acc = 0;
      for (int j = 0; j < c.NUMCHANS; ++j) acc += e1[j] * std::cos(M_PI * (i + 1) * (j + 0.5) / c.NUMCHANS);
      st.push_back(acc * scale * (1.0 + c.CEPLIFTER / 2.0 * std::sin(M_PI * (i + 1) / c.CEPLIFTER)));
    }
    double c0 = 0;
    for (double v : e1) c0 += v;
    st.push_back(c0 * scale);
    out.mfcc.push_back(st);
    out.ftbk.emplace_back(e2.begin(), e2.begin() + c.FTBKNUMCEPS + 1);
  }
  ref_regress(&out.mfcc, c.NUMCEPS + 1, c.DELTAWINDOW, c.ACCELERATEWINDOW);
  ref_regress(&out.ftbk, c.FTBKNUMCEPS + 1, c.FTBKDELTAWINDOW, c.FTBKACCELERATEWINDOW);
  return out;
}

}  // namespace speech_test
