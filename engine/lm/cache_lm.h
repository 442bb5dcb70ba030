#pragma once
// CacheLM: a unigram over the most recent words the model was asked about, a window of fixed
// length; the context is ignored. Meant to be mixed with a static model so that words used
// recently become likelier. Only calls in running mode (progressOn) move the window; other
// calls (sums, context scores) only read it.
#include "engine/lm/array.h"
#include "engine/lm/lhash.h"
#include "engine/lm/lm.h"

namespace ngramkit {

class CacheLM : public LM {
 public:
  CacheLM(Vocab& vocab, unsigned windowLength);

  using LM::scoreWord;
  // The word's share of the window before it (zero for an empty window, and for "<unk>" when it
  // is not a word, which is not recorded either).
  Log10Prob scoreWord(WordIndex word, const WordIndex* context) override;
  // Empties the window; the counts of the words seen stay, at 0.
  void clearCache();

  unsigned windowLength() const { return windowLength_; }
  double countTotal() const { return countTotal_; }
  unsigned windowEnd() const { return windowEnd_; }
  // The word's occurrences in the window (0 when never seen).
  double countOf(WordIndex word) const;

 private:
  unsigned windowLength_;
  double countTotal_ = 0.0;
  unsigned windowEnd_ = 0;
  Array<WordIndex> windowWords_;
  LHash<WordIndex, double> windowCounts_;
};

}  // namespace ngramkit
