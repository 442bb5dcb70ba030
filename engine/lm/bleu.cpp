/*
 * Computes a BLEU score from n-gram match counts summed beforehand by the caller.
 */
#include "engine/lm/bleu.h"

#include <cmath>

namespace ngramkit {

double bleuScore(unsigned refLength, unsigned hypLength, unsigned orders, const unsigned* totals,
                 const unsigned* matches) {
  // Guards both divisions: by orders and by hypLength. Two empty texts pass with a factor of 1;
  // lengths 12 and 10 give e^-0.2, about 0.82.
  if (orders == 0 || (hypLength == 0 && refLength > 0)) return 0.0;
  const double brevity =
      hypLength < refLength ? std::exp(1.0 - static_cast<double>(refLength) / hypLength) : 1.0;
  double sum = 0.0;
  for (unsigned k = 0; k < orders; ++k) {
    if (matches[k] == 0 && totals[k] == 0) break;
    if (matches[k] == 0)
      sum -= 9999;
    else
      sum += std::log(static_cast<double>(matches[k]) / totals[k]);
  }
  return brevity * std::exp(sum / orders);
}

}  // namespace ngramkit
