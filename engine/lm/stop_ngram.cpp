/*
 * Scores with an n-gram model after taking the stop words out of the context: scoreWord,
 * contextKey and contextBackoff each filter it through removeStopWords into a local buffer, then
 * call the Ngram method of the same name.
 */
#include "engine/lm/stop_ngram.h"

namespace ngramkit {

StopNgram::StopNgram(Vocab& vocab, SubVocab& stopWords, unsigned order) : Ngram(vocab, order), stopWords(stopWords) {}

// Keeps the remaining words in their order and closes them with NoIndex; a null context gives an
// empty one.
unsigned StopNgram::removeStopWords(const WordIndex* context, WordIndex* filtered) const {
  unsigned kept = 0, dropped = 0;
  for (unsigned i = 0; i < kMaxExamined && context && context[i] != NoIndex; ++i) {
    if (stopWords.lookupWord(context[i])) {
      ++dropped;
    } else if (kept < kMaxFiltered) {
      // Past kMaxFiltered words the context is cut to its most recent ones.
      filtered[kept++] = context[i];
    }
  }
  filtered[kept] = NoIndex;
  return dropped;
}

Log10Prob StopNgram::scoreWord(WordIndex word, const WordIndex* context) {
  WordIndex filtered[kMaxFiltered + 1];
  removeStopWords(context, filtered);
  return Ngram::scoreWord(word, filtered);
}

const void* StopNgram::contextKey(WordIndex word, const WordIndex* context, unsigned& length) {
  WordIndex filtered[kMaxFiltered + 1];
  const unsigned dropped = removeStopWords(context, filtered);
  const void* key = Ngram::contextKey(word, filtered, length);
  // If the base used three words and two stop words were dropped, the reported length is 5.
  length += dropped;
  return key;
}

Log10Prob StopNgram::contextBackoff(const WordIndex* context, unsigned length) {
  WordIndex filtered[kMaxFiltered + 1];
  removeStopWords(context, filtered);
  return Ngram::contextBackoff(filtered, length);
}

}  // namespace ngramkit
