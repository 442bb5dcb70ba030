#pragma once
// GELU, x Phi(x), in the two forms the networks use, each the one its reference check was made
// with. gelu_rational: erf by a branch-free rational function (within 4.2e-7 of the exact value),
// so that a row's loop vectorises (the library's erff was an eighth of the speech network's
// pass); compiled with -fno-trapping-math its clamps become min and max. gelu_erf: the C library's
// erf, the exact form (the sentence encoder's, a few hundred values a token).
#include <algorithm>
#include <cmath>

namespace xfmr {

// erf in single precision by a rational function of x on [-4, 4] (erf is +-1 in single precision
// outside).
inline float erf_rational(float x) {
  x = std::min(4.0f, std::max(-4.0f, x));
  const float x2 = x * x;
  float p = -2.72614225801306e-10f;
  p = p * x2 + 2.77068142495902e-08f;
  p = p * x2 - 2.10102402082508e-06f;
  p = p * x2 - 5.69250639462346e-05f;
  p = p * x2 - 7.34990630326855e-04f;
  p = p * x2 - 2.95459980854025e-03f;
  p = p * x2 - 1.60960333262415e-02f;
  float q = -1.45660718464996e-05f;
  q = q * x2 - 2.13374055278905e-04f;
  q = q * x2 - 1.68282697438203e-03f;
  q = q * x2 - 7.37332916720468e-03f;
  q = q * x2 - 1.42647390514189e-02f;
  return x * p / q;
}

inline float gelu_rational(float x) { return 0.5f * x * (1.0f + erf_rational(x * 0.70710678118654752f)); }

inline float gelu_erf(float x) { return 0.5f * x * (1.0f + std::erf(x * 0.70710678118654752f)); }

}  // namespace xfmr
