/*
 * Merges the statistics of scored texts by adding them field by field, and prints them with two
 * perplexities derived from the merged sums.
 */
#include "engine/lm/text_stats.h"

#include <cmath>
#include <ostream>

namespace ngramkit {

TextStats& TextStats::operator+=(const TextStats& other) {
  logProbSum += other.logProbSum;
  zeroProbTotal += other.zeroProbTotal;
  sentenceTotal += other.sentenceTotal;
  wordTotal += other.wordTotal;
  oovTotal += other.oovTotal;
  return *this;
}

void TextStats::print(std::ostream& out) const {
  out << sentenceTotal << " sentences, " << wordTotal << " words, " << oovTotal << " OOVs" << "\n" << std::flush;
  if (std::uint64_t{wordTotal} + sentenceTotal == 0) return;
  out << zeroProbTotal << " zeroprobs, " << "logprob= " << logProbSum;
  // Signed 64-bit values let the subtractions go below zero instead of wrapping. For 10 words, 2
  // sentences, 1 OOV and 1 zeroprob, d is 10 and d1, which leaves out the end tags, is 8.
  const std::int64_t d = std::int64_t{wordTotal} + sentenceTotal - oovTotal - zeroProbTotal;
  const std::int64_t d1 = d - sentenceTotal;
  // The quotients are single precision.
  if (d < 1)
    out << " ppl= undefined";
  else
    out << " ppl= " << std::pow(10.0, static_cast<double>(-logProbSum / static_cast<float>(d)));
  if (d1 < 1)
    out << " ppl1= undefined";
  else
    out << " ppl1= " << std::pow(10.0, static_cast<double>(-logProbSum / static_cast<float>(d1)));
  out << "\n" << std::flush;
}

}  // namespace ngramkit
