/*
 * Scores a word by its share of a ring of recent words. The ring holds the words in order and a
 * table holds their counts, and both change together, so the counts sum to the total. The
 * probability is taken before the word itself is recorded.
 */
#include "engine/lm/cache_lm.h"

#include <cmath>

namespace ngramkit {

CacheLM::CacheLM(Vocab& vocab, unsigned windowLength)
    : LM(vocab), windowLength_(windowLength), windowWords_(0, windowLength) {
  clearCache();
}

void CacheLM::clearCache() {
  for (unsigned i = 0; i < windowLength_; ++i) windowWords_[i] = NoIndex;
  windowEnd_ = 0;
  countTotal_ = 0.0;
  LHashCursor<WordIndex, double> cursor(windowCounts_);
  WordIndex word = NoIndex;
  while (double* count = cursor.next(word)) *count = 0.0;
}

double CacheLM::countOf(WordIndex word) const {
  const double* count = windowCounts_.find(word);
  return count ? *count : 0.0;
}

Log10Prob CacheLM::scoreWord(WordIndex word, const WordIndex*) {
  if (word == vocab.unknownIndex() && !vocab.unknownIsWord()) return kLog10ProbZero;
  // Inserting even for a read-only call gives the word an entry, which the unchecked lookup below
  // needs.
  double* count = windowCounts_.insert(word);
  const double p = countTotal_ == 0.0 ? 0.0 : *count / countTotal_;
  if (progressOn() && traceOn(2)) debugStream() << "[cache=" << p << "]";
  if (progressOn() && windowLength_ != 0) {
    // An empty slot means the window is still filling; later the oldest word leaves and the total
    // stays.
    const WordIndex old = windowWords_[windowEnd_];
    if (old == NoIndex)
      countTotal_ += 1.0;
    else
      *windowCounts_.find(old) -= 1.0;
    windowWords_[windowEnd_] = word;
    *windowCounts_.find(word) += 1.0;
    windowEnd_ = (windowEnd_ + 1) % windowLength_;
  }
  return p == 0.0 ? kLog10ProbZero : static_cast<Log10Prob>(std::log10(p));
}

}  // namespace ngramkit
