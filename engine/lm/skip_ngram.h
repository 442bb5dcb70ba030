#pragma once
// SkipNgram: a back-off model that may skip the most recent context word. The probability of a
// word is (1 - l) p(w | context) + l p(w | context without its most recent word), l the skip
// probability of that most recent word. Skip probabilities and n-gram probabilities are estimated
// together by expectation-maximisation from integer counts of one order higher than the model.
// Its file: the base model (ARPA text, or the single-file binary form), an empty line, a line
// "word probability" per word with a skip probability (sorted by spelling), an empty line.
#include <cstdint>

#include "engine/lm/lhash.h"
#include "engine/lm/ngram_lm.h"

namespace ngramkit {

class SkipNgram : public Ngram {
 public:
  SkipNgram(Vocab& vocab, unsigned order);

  using Ngram::scoreWord;
  Log10Prob scoreWord(WordIndex word, const WordIndex* context) override;
  // The base model, then the skip probabilities: a line without exactly two fields ends the read
  // with "illegal skip prob line", one whose value is not a number with "bad skip prob value".
  bool read(File& file, bool limitVocab = false) override;
  bool write(File& file) override;
  void reportMemory(MemoryTally& stats) override;

  // EM over counts of order + 1 (discounts: one per n-gram length of the model, given to every
  // M-step's fractional estimation), at most maxEMIterations iterations; stops, from the third
  // on, when the log likelihood changes by less than minEMDelta of itself. True.
  bool estimateSkip(NgramStats& counts, Discount** discounts);
  // The E-step: every (order + 1)-gram of the counts, and the shorter ones after "<s>", into
  // fractional n-gram counts and skip counts; returns the log likelihood.
  Log10Prob expectationStep(NgramStats& counts, NgramStatsDouble& fractional, LHash<WordIndex, double>& skips);
  // One n-gram (text order) with its count; returns count x log10 of its probability.
  Log10Prob expectNgram(NgramStats& counts, const WordIndex* words, unsigned length, std::uint32_t count,
                        NgramStatsDouble& fractional, LHash<WordIndex, double>& skips);
  // The M-step: new skip probabilities (a word without a unigram count keeps its own), then the
  // model estimated from the fractional counts.
  bool maximizationStep(NgramStats& counts, NgramStatsDouble& fractional, LHash<WordIndex, double>& skips,
                        Discount** discounts);

  std::int32_t maxEMIterations = 100;
  double minEMDelta = 0.0001;
  double startSkipProb = 0.5;
  LHash<WordIndex, double> skipProbTable;
};

}  // namespace ngramkit
