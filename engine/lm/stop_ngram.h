#pragma once
// StopNgram: a back-off model whose contexts ignore stop words. Before a lookup the words of the
// stop-word vocabulary are taken out of the context, so the model conditions on the other words
// only; estimation, reading and writing are those of Ngram.
#include "engine/lm/ngram_lm.h"

namespace ngramkit {

class StopNgram : public Ngram {
 public:
  // The most words of a context looked at, and the most kept after the stop words are out (the
  // most recent ones).
  static constexpr unsigned kMaxExamined = 403;
  static constexpr unsigned kMaxFiltered = 100;

  // stopWords is a subset of vocab; neither is owned.
  StopNgram(Vocab& vocab, SubVocab& stopWords, unsigned order);

  using Ngram::scoreWord;
  Log10Prob scoreWord(WordIndex word, const WordIndex* context) override;
  using Ngram::contextKey;
  // The length counts the stop words taken out as used.
  const void* contextKey(WordIndex word, const WordIndex* context, unsigned& length) override;
  Log10Prob contextBackoff(const WordIndex* context, unsigned length) override;

  SubVocab& stopWords;

 private:
  // The context without its stop words into filtered (kMaxFiltered + 1 entries); returns the
  // number of stop words taken out of the words examined.
  unsigned removeStopWords(const WordIndex* context, WordIndex* filtered) const;
};

}  // namespace ngramkit
