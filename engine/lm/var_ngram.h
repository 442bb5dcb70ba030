#pragma once
// VarNgram: a back-off model of variable order. Its estimation from integer counts leaves out
// every n-gram whose relative frequency is not significantly different from the same word's
// frequency after the context without its oldest word; back-off serves those. Lookups, back-off
// weights, reading and writing are those of Ngram.
#include <cstdint>

#include "engine/lm/ngram_lm.h"

namespace ngramkit {

class VarNgram : public Ngram {
 public:
  VarNgram(Vocab& vocab, unsigned order, double significanceLevel);

  using Ngram::estimate;
  // The estimation from integer counts is estimateVariable.
  bool estimate(NgramStats& counts, Discount** discounts) override { return estimateVariable(counts, discounts); }
  // Re-estimates the whole model from the counts with one discount per n-gram length (entry n-1
  // for length n, any may be null). No interpolation, no count rewriting: a discount gives only
  // its factor. True.
  bool estimateVariable(NgramStats& counts, Discount** discounts);
  // Whether the n-gram of the context (most recent word first) and the word, with count out of
  // total, falls to back-off: its statistic v = 2 exp(-2 d^2 s^2), d the difference of the two
  // relative frequencies and s = 1 / (1/sqrt(total) + 1/sqrt(shorter context's count)), is above
  // the significance level. Never for an empty context or without a shorter count.
  bool isPrunable(const WordIndex* context, NgramStats& counts, WordIndex word, std::uint32_t count,
                  std::uint32_t total);
  // The count of the word after the context (oldest word first) in the counts, or null.
  static std::uint32_t* lookupCount(const WordIndex* context, NgramStats& counts, WordIndex word);

  double significanceLevel;
};

}  // namespace ngramkit
