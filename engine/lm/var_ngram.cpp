/*
 * Estimates a back-off model from integer counts and leaves out n-grams whose shorter context
 * predicts the word about as well. The estimation walks the count trie one n-gram length at a
 * time, tests each event word for pruning and stores the discounted probability of the rest. The
 * trie is keyed oldest word first and the model's contexts most recent first, so the context is
 * reversed on the way between them. Back-off weights come last, from the probabilities that were
 * kept.
 */
#include "engine/lm/var_ngram.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace ngramkit {

VarNgram::VarNgram(Vocab& vocab, unsigned order, double significanceLevel)
    : Ngram(vocab, order), significanceLevel(significanceLevel) {}

std::uint32_t* VarNgram::lookupCount(const WordIndex* context, NgramStats& counts, WordIndex word) {
  Trie<WordIndex, std::uint32_t>* node = counts.counts.findSubtrie(context);
  if (!node) return nullptr;
  Trie<WordIndex, std::uint32_t>* child = node->find(word);
  return child ? &child->value() : nullptr;
}

bool VarNgram::isPrunable(const WordIndex* context, NgramStats& counts, WordIndex word, std::uint32_t count,
                          std::uint32_t total) {
  const unsigned n = Vocab::length(context);
  // A unigram has no shorter context to fall back to, so it is kept.
  if (n == 0) return false;
  // Oldest word first, as the counts hold n-grams; the shorter context leaves the oldest out.
  std::vector<WordIndex> oldestFirst(context, context + n);
  std::reverse(oldestFirst.begin(), oldestFirst.end());
  oldestFirst.push_back(NoIndex);
  // For the context "b a", most recent word first, the buffer holds "a b" and this points at "b".
  const WordIndex* shorter = oldestFirst.data() + 1;
  const std::uint32_t* lowerCount = lookupCount(shorter, counts, word);
  const Trie<WordIndex, std::uint32_t>* lowerContext = counts.counts.findSubtrie(shorter);
  // Without a count to compare with, the n-gram is kept. The tests for zero also guard the
  // divisions below.
  if (total == 0 || !lowerCount || !lowerContext || lowerContext->value() == 0) return false;
  const double lowerTotal = lowerContext->value();
  const double d = std::fabs(static_cast<double>(count) / total - *lowerCount / lowerTotal);
  // With totals 100 and 400, s = 1 / (0.1 + 0.05) = 6.67. A difference d of 0.1 then gives v =
  // 0.82, and a d of 0.3 gives v = 0.0007, so a level of 0.05 prunes the first and keeps the
  // second.
  const double s = 1.0 / (1.0 / std::sqrt(static_cast<double>(total)) + 1.0 / std::sqrt(lowerTotal));
  const double v = 2.0 * std::exp(-2.0 * d * d * s * s);
  const bool pruned = v > significanceLevel;
  if (pruned && debugOn(2)) {
    vocab.makeOutputVocab();
    debugStream() << "pruning ngram \"";
    Vocab::print(debugStream(), oldestFirst.data()) << " " << vocab.lookupWord(word) << "\" (f1 = " << count << "/"
                                                    << total << " f2 = " << *lowerCount << "/" << lowerContext->value()
                                                    << "; d = " << v << ")\n";
  }
  return pruned;
}

bool VarNgram::estimateVariable(NgramStats& counts, Discount** discounts) {
  startEstimation();
  const WordIndex unknown = vocab.unknownIndex();
  std::vector<WordIndex> keys(order_ + 1, NoIndex);
  for (unsigned k = 1; k <= order_; ++k) {
    Discount* discount = discounts ? discounts[k - 1] : nullptr;
    const bool noDiscount = !discount || discount->isIdentity();
    TrieLevelIter<WordIndex, std::uint32_t> contexts(counts.counts, keys.data(), k - 1);
    while (Trie<WordIndex, std::uint32_t>* node = contexts.next()) {
      if (isPseudoContext(keys.data(), k)) continue;
      std::uint32_t countTotal = 0;
      unsigned observedVocab = 0;
      LHashCursor<WordIndex, Trie<WordIndex, std::uint32_t>> words(node->children());
      WordIndex word = NoIndex;
      while (Trie<WordIndex, std::uint32_t>* next = words.next(word)) {
        if (vocab.isNonEventWord(word)) continue;
        ++observedVocab;
        countTotal += next->value();
      }
      // With contextTotals_ set, the count held at the context's own node replaces the sum over
      // its words; unigrams keep the sum.
      if (k > 1 && contextTotals_) countTotal = node->value();
      if (countTotal == 0) continue;

      // The context in the model's order, most recent word first.
      std::vector<WordIndex> context(keys.begin(), keys.begin() + (k - 1));
      std::reverse(context.begin(), context.end());
      context.push_back(NoIndex);
      std::vector<WordIndex> stored;
      for (;;) {
        // A pass with a larger denominator starts afresh: what the last one stored may now be
        // pruned or discounted away.
        for (WordIndex w : stored) eraseProb(w, context.data());
        stored.clear();
        double totalProb = 0.0;
        words.init();
        while (Trie<WordIndex, std::uint32_t>* next = words.next(word)) {
          const std::uint32_t c = next->value();
          if (vocab.isNonEventWord(word)) {
            // Non-event unigrams get an explicit zero probability, except the unknown word, which
            // gets no entry here.
            if (k == 1 && word != unknown) *storeProb(word, context.data()) = kLog10ProbZero;
            continue;
          }
          if (isPrunable(context.data(), counts, word, c, countTotal)) continue;
          const double d = noDiscount ? 1.0 : discount->discountFactor(c, countTotal, observedVocab);
          const double p = d * c / countTotal;
          totalProb += p;
          // A zero factor makes p zero, which has no finite logarithm; the word is left to
          // back-off.
          if (d == 0.0) continue;
          *storeProb(word, context.data()) = static_cast<Log10Prob>(std::log10(p));
          stored.push_back(word);
        }
        // Pruned words are missing from the sum, so a total of exactly 1 means that nothing is
        // left for back-off. A single word with count 3 of 3 and factor 1 has p = 1; if the factor
        // stays 1, the next pass gives 3/4 and leaves 0.25.
        if (noDiscount || totalProb != 1.0) break;
        countTotal += 1;
        if (debugOn(1)) {
          vocab.makeOutputVocab();
          debugStream() << "warning: no backoff probability mass left for \"";
          Vocab::print(debugStream(), context.data()) << "\" -- incrementing denominator\n";
        }
      }
    }
  }
  recomputeBackoffWeights();
  return true;
}

}  // namespace ngramkit
