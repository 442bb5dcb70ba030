#pragma once
// Log10Prob: a base-10 log probability in single precision. Probability zero is negative infinity
// (written -99 in model text), probability one is 0.
#include <limits>

namespace ngramkit {

using Log10Prob = float;

inline constexpr Log10Prob kLog10ProbZero = -std::numeric_limits<float>::infinity();
inline constexpr Log10Prob kLog10ProbOne = 0.0f;

// 10 raised to the value; a zero probability gives 0.
double log10ProbToProb(Log10Prob value);
// log10 of a probability, rounded to single precision.
Log10Prob probToLog10Prob(double prob);
// log10(lambda x 10^a + (1 - lambda) x 10^b), rounded to single precision.
Log10Prob mixLog10Probs(Log10Prob a, Log10Prob b, double lambda);

// Parses the log probability of a model line or an n-best field. Short signed decimals (at most
// 8 digits) are read directly; "Inf"/"inf" after the sign give infinity; anything else goes
// through sscanf "%f". False when nothing could be read.
bool parseLog10Prob(const char* text, Log10Prob& out);

}  // namespace ngramkit
