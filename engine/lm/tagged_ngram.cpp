/*
 * Backs off by way of word tags: before a context loses its last entry, a lookup is tried with
 * that word replaced by its tag. backoffProb does the lookups, and recomputeBackoffWeights sets
 * weights that it adds on the way down.
 */
#include "engine/lm/tagged_ngram.h"

#include <cmath>
#include <iostream>
#include <vector>

namespace ngramkit {

TaggedNgram::TaggedNgram(Vocab& tagWordSet, unsigned order) : Ngram(tagWordSet, order), tagWordSet(tagWordSet) {}

// For a context A B the lookups are A B, then A with the tag of B, then A alone, and so on down to
// the empty context, where a missing word gives probability zero.
Log10Prob TaggedNgram::backoffProb(WordIndex word, const WordIndex* context, unsigned clen) {
  std::vector<WordIndex> plain(clen + 1, NoIndex);
  for (unsigned i = 0; i < clen; ++i) plain[i] = wordOf(context[i]);
  const WordIndex plainWord = wordOf(word);
  ContextTree* node = findContext(plain.data());
  if (node)
    if (const Log10Prob* p = node->value().probs.find(plainWord)) {
      if (progressOn() && traceOn(2)) debugStream() << "[" << clen + 1 << "gram]";
      return *p;
    }
  if (clen == 0) return kLog10ProbZero;
  const Log10Prob plainWeight = node ? node->value().backoffWeight : kLog10ProbOne;
  plain[clen - 1] = tagAlone(tagOf(context[clen - 1]));
  ContextTree* tagged = findContext(plain.data());
  if (tagged)
    if (const Log10Prob* p = tagged->value().probs.find(plainWord)) {
      if (progressOn() && traceOn(2)) debugStream() << "[" << clen << "+Tgram]";
      return *p + plainWeight;
    }
  const Log10Prob taggedWeight = tagged ? tagged->value().backoffWeight : kLog10ProbOne;
  return plainWeight + taggedWeight + backoffProb(word, context, clen - 1);
}

// Contexts go from short to long because the denominator at length n comes from backoffProb at n -
// 1, which reads weights of shorter contexts.
void TaggedNgram::recomputeBackoffWeights() {
  for (unsigned n = 0; n < order_; ++n) {
    std::vector<WordIndex> keys(n + 1, NoIndex);
    TrieLevelIter<WordIndex, ContextNode> iter(contextTree_, keys.data(), n);
    while (ContextTree* node = iter.next()) {
      double numerator = 1.0, denominator = 1.0;
      LHashCursor<WordIndex, Log10Prob> probs(node->value().probs);
      WordIndex word = NoIndex;
      while (const Log10Prob* p = probs.next(word)) {
        // Explicit probabilities summing to 0.7 leave 0.3; if the shorter context gives the same
        // words 0.4, the denominator is 0.6 and the weight is log10(0.5), about -0.3.
        numerator -= log10ProbToProb(*p);
        if (n > 0) denominator -= log10ProbToProb(backoffProb(word, keys.data(), n - 1));
      }
      // A tiny negative value is treated as rounding error and counts as 0.
      if (numerator < 0.0 && numerator > -3e-06) numerator = 0.0;
      if (denominator < 0.0 && denominator > -3e-06) denominator = 0.0;
      if (numerator < 0.0) {
        tagWordSet.makeOutputVocab();
        std::cerr << "BOW numerator for context ";
        printQuoted(std::cerr, keys.data()) << " is " << numerator << " < 0\n";
      } else if (denominator <= 0.0) {
        if (numerator > 3e-06) {
          tagWordSet.makeOutputVocab();
          std::cerr << "BOW denominator for context ";
          printQuoted(std::cerr, keys.data()) << " is " << denominator << " <= 0" << std::endl;
        } else {
          node->value().backoffWeight = kLog10ProbOne;
        }
      } else if (n > 0) {
        node->value().backoffWeight = static_cast<Log10Prob>(std::log10(numerator)) -
                                      static_cast<Log10Prob>(std::log10(denominator));
      } else {
        // The empty context has nothing shorter to back off to, so its unused mass goes to
        // spreadLeftoverMass instead of into a weight.
        spreadLeftoverMass(numerator, keys.data());
      }
    }
  }
}

}  // namespace ngramkit
