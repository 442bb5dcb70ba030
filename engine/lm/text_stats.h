#pragma once
// TextStats: the statistics of a scored (or counted) text.
#include <cstdint>
#include <iosfwd>

#include "engine/lm/prob.h"

namespace ngramkit {

struct TextStats {
  // Sum of the log probabilities of the scored words whose probability is not zero.
  float logProbSum = 0.0f;
  // Scored words of zero probability other than the unknown word.
  std::uint32_t zeroProbTotal = 0;
  std::uint32_t sentenceTotal = 0;
  // Words scored, end tags not counted.
  std::uint32_t wordTotal = 0;
  // Unknown words scored with zero probability (or, when counting, unknown words seen).
  std::uint32_t oovTotal = 0;

  void reset() { *this = TextStats(); }
  TextStats& operator+=(const TextStats& other);
  // "N sentences, N words, N OOVs" and, when any word or sentence was scored, the zero
  // probabilities, the log probability and the perplexities ("undefined" below one event).
  void print(std::ostream& out) const;
};

}  // namespace ngramkit
