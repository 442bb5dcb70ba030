/*
 * Converts between probabilities and base-10 logs, with negative infinity standing for probability
 * zero, and reads such logs from text, with a fast path for short decimals.
 */
#include "engine/lm/prob.h"

#include <cmath>
#include <cstdio>

namespace ngramkit {

double log10ProbToProb(Log10Prob value) {
  if (value == kLog10ProbZero) return 0.0;
  return std::pow(10.0, static_cast<double>(value));
}

Log10Prob probToLog10Prob(double prob) { return static_cast<Log10Prob>(std::log10(prob)); }

Log10Prob mixLog10Probs(Log10Prob a, Log10Prob b, double lambda) {
  return probToLog10Prob(lambda * log10ProbToProb(a) + (1.0 - lambda) * log10ProbToProb(b));
}

// Collects the digits as one integer and counts those after the point: "-1.25" gives 125 with 2
// decimals, so the result is -125 / 100.
bool parseLog10Prob(const char* text, Log10Prob& out) {
  static const float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f};
  const char* p = text;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char* afterSign = p;
  unsigned long digits = 0;
  unsigned digitCount = 0;
  unsigned decimals = 0;
  for (; *p >= '0' && *p <= '9'; ++p, ++digitCount)
    if (digitCount < 9) digits = digits * 10 + static_cast<unsigned long>(*p - '0');
  if (*p == '.') {
    for (++p; *p >= '0' && *p <= '9'; ++p, ++digitCount, ++decimals)
      if (digitCount < 9) digits = digits * 10 + static_cast<unsigned long>(*p - '0');
  }
  // The limit of 8 digits keeps decimals inside the nine-entry table; an exponent or other
  // trailing character also leaves the fast path.
  if (*p == '\0' && digitCount <= 8) {
    const float value = static_cast<float>(digits);
    out = (negative ? -value : value) / kPowersOfTen[decimals];
    return true;
  }
  if ((afterSign[0] == 'I' || afterSign[0] == 'i') && afterSign[1] == 'n' && afterSign[2] == 'f') {
    out = negative ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return true;
  }
  return std::sscanf(text, "%f", &out) == 1;
}

}  // namespace ngramkit
