#pragma once
// TaggedNgram: a back-off model over tagged words. A word index carries a word and a tag:
// bits 0-17 the plain word's number (all ones, 0x3FFFF: no word, the tag alone), bits 18-31 the
// tag's number. The model's n-grams are over plain words; when a context has no entry for the
// word, the model backs off first to the same context with its oldest word replaced by that
// word's tag alone, and only then to a shorter context. A vocabulary for it numbers its words so
// (taggedIndex); a plain vocabulary is all tag 0.
#include <cstdint>

#include "engine/lm/ngram_lm.h"

namespace ngramkit {

class TaggedNgram : public Ngram {
 public:
  static constexpr unsigned kTagShift = 18;
  static constexpr WordIndex kWordMask = 0x3FFFFu;

  static unsigned tagOf(WordIndex index) { return index >> kTagShift; }
  static WordIndex wordOf(WordIndex index) { return index & kWordMask; }
  static WordIndex tagAlone(unsigned tag) { return (static_cast<WordIndex>(tag) << kTagShift) | kWordMask; }
  static WordIndex taggedIndex(WordIndex word, unsigned tag) {
    return (static_cast<WordIndex>(tag) << kTagShift) | (word & kWordMask);
  }

  // tagWordSet is the tagged vocabulary, the model's own.
  TaggedNgram(Vocab& tagWordSet, unsigned order);

  // The plain word after the plain first clen words of the context; else the word after that
  // context with its oldest word as its tag alone, plus the plain context's weight; else both
  // weights and the context one word shorter.
  Log10Prob backoffProb(WordIndex word, const WordIndex* context, unsigned clen) override;
  // Back-off weights of every context through this model's back-off; a context with
  // inconsistent mass is reported and keeps its weight.
  void recomputeBackoffWeights() override;

  Vocab& tagWordSet;
};

}  // namespace ngramkit
