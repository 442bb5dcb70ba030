// Estimation of a back-off model from n-gram counts: discounted probabilities per order, back-off
// weights that normalise every context, the left-over unigram mass, and the probabilities longer
// contexts imply.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "engine/lm/ngram_lm.h"

namespace ngramkit {

namespace {

// The context of a counts node (oldest first in keys[0..n-1]) in model order, ended by NoIndex.
std::vector<WordIndex> modelContext(const WordIndex* keys, unsigned n) {
  std::vector<WordIndex> context(keys, keys + n);
  // Counts spell a context oldest word first, the model tree walks it from the most recent: keys
  // "a b" become b, a, NoIndex.
  std::reverse(context.begin(), context.end());
  context.push_back(NoIndex);
  return context;
}

bool countIsZero(std::uint32_t c) { return c == 0; }
bool countIsZero(double c) { return c == 0.0; }
bool totalIsSpent(std::uint32_t total) { return total == 0; }
// Floating-point totals can come out below zero, so anything not positive counts as spent; an
// unsigned total can only reach zero.
bool totalIsSpent(double total) { return total <= 0.0; }

}  // namespace

std::ostream& Ngram::printQuoted(std::ostream& out, const WordIndex* context) {
  out << "\"";
  Vocab::print(out, context);
  return out << "\"";
}

void Ngram::startEstimation() {
  clear();
  LHash<WordIndex, Log10Prob>& unigrams = contextTree_.value().probs;
  if (!unigrams.slotCount() && vocab.wordTotal() > 0) unigrams.setSize(vocab.wordTotal());
  const WordIndex start = vocab.sentenceStartIndex();
  // Stored before any counts are read, so the sentence start has a unigram entry even where the
  // counts lack it. Its probability is zero because it serves as context and is not predicted.
  if (start != NoIndex && vocab.lookupWord(start)) *unigrams.insert(start) = kLog10ProbZero;
}

// keys holds the n - 1 context words oldest first, so keys[n - 2] is the word just before the
// predicted one; the test on n keeps the empty context of unigrams from indexing below zero.
// Nothing follows a sentence end, and a context with the unknown word is dropped only when that
// word is a non-event.
bool Ngram::isPseudoContext(const WordIndex* keys, unsigned n) {
  const WordIndex unknown = vocab.unknownIndex();
  if (n > 1 && keys[n - 2] == vocab.sentenceEndIndex()) return true;
  return unknown != NoIndex && vocab.isNonEventWord(unknown) && Vocab::contains(keys, unknown);
}

// Works through the orders from 1 upwards, because each order's interpolation and back-off weights
// rest on the finished shorter ones. Within an order, each context is totalled first, then its
// probabilities are stored, in repeated passes if they leave no mass for back-off.
template <class T>
bool Ngram::estimateFrom(NgramCounts<T>& counts, Discount** discounts) {
  const unsigned vocabSize = modelVocabSize();
  startEstimation();
  const WordIndex unknown = vocab.unknownIndex();
  std::vector<WordIndex> keys(order_ + 1, NoIndex);

  for (unsigned n = 1; n <= order_; ++n) {
    unsigned discardedContexts = 0, discardedPseudo = 0, discountedToZero = 0;
    Discount* discount = discounts ? discounts[n - 1] : nullptr;
    const bool discounted = discount && !discount->isIdentity();
    // Must come before this order's counts are read, so that the totals and probabilities below
    // both use the rewritten values.
    if (discounted) discount->rewriteCounts(counts, n, order_);

    // Nodes at depth n - 1 of the counts are the contexts and their children the predicted words;
    // for n = 1 the single context is the root.
    TrieLevelIter<WordIndex, T> contexts(counts.counts, keys.data(), n - 1);
    while (Trie<WordIndex, T>* node = contexts.next()) {
      if (isPseudoContext(keys.data(), n)) {
        ++discardedContexts;
        continue;
      }
      // Held per context, so switching interpolation off in a retry below does not affect the next
      // context.
      bool interpolate = discount && discount->useInterpolation;

      T countTotal = 0;
      unsigned observedVocab = 0, min2Vocab = 0, min3Vocab = 0;
      LHashCursor<WordIndex, Trie<WordIndex, T>> words(node->children());
      WordIndex word = NoIndex;
      while (Trie<WordIndex, T>* next = words.next(word)) {
        const T c = next->value();
        if (vocab.isNonEventWord(word)) continue;
        if (vocab.isMetaWord(word)) {
          if (n == 1) continue;
          const unsigned type = vocab.metaWordType(word);
          // A meta-word stands for a group of words. Type 0 adds its count to the total as one
          // observed word. A higher type k means c words seen k times each: type 2 with count 3
          // adds 6 to the total, 3 to observedVocab and 3 to min2Vocab, but nothing to min3Vocab.
          if (type == 0) {
            countTotal += c;
            observedVocab += 1;
          } else {
            countTotal += static_cast<T>(type) * c;
            observedVocab += static_cast<unsigned>(c);
            if (type >= 2) min2Vocab += static_cast<unsigned>(c);
            if (type >= 3) min3Vocab += static_cast<unsigned>(c);
          }
          continue;
        }
        countTotal += c;
        observedVocab += 1;
        if (c >= 2) ++min2Vocab;
        if (c >= 3) ++min3Vocab;
      }
      // With contextTotals_ the denominator is the context node's own count instead of the sum
      // over its words; the observed-word tallies still come from the loop above.
      if (n > 1 && contextTotals_) countTotal = node->value();
      if (totalIsSpent(countTotal)) continue;

      const std::vector<WordIndex> context = modelContext(keys.data(), n - 1);
      // The context's node, made when its first probability is stored; no other node is made
      // while its words are stored, so it stays where it is.
      ContextTree* contextNode = findContext(context.data());
      // The node is created only on the first store, so a context whose words are all dropped adds
      // nothing to the tree.
      auto store = [&](WordIndex w, Log10Prob value) {
        if (!contextNode) contextNode = insertContext(context.data());
        LHash<WordIndex, Log10Prob>& probs = contextNode->value().probs;
        probs.setSize(1);
        *probs.insert(w) = value;
      };
      // Each pass recomputes every probability of the context and overwrites those of the pass
      // before; a further pass runs only when too little mass is left for unseen words.
      for (;;) {
        double mass = 0.0;
        words.init();
        while (Trie<WordIndex, T>* next = words.next(word)) {
          const T c = next->value();
          // Zero counts are dropped only above unigrams; a zero unigram can still receive an
          // interpolated share of the uniform estimate.
          if (n > 1 && countIsZero(c)) continue;
          if (vocab.isNonEventWord(word) || vocab.isMetaWord(word)) {
            // Only a unigram of an ordinary non-event gets an entry, with probability zero; the
            // unknown word, meta-words and all longer n-grams that predict pseudo-events are left
            // out.
            if (n > 1 || word == unknown || vocab.isMetaWord(word)) {
              ++discardedPseudo;
              continue;
            }
            store(word, kLog10ProbZero);
            continue;
          }
          const double d = discounted ? discount->discountFactor(c, countTotal, observedVocab) : 1.0;
          // For c = 3, a total of 10 and d = 0.8 this gives 0.24; with interpolation, a share of
          // 0.2 and a lower-order probability of 0.1 raise it to 0.26.
          double p = d * static_cast<double>(c) / static_cast<double>(countTotal);
          double share = 0.0;
          Log10Prob lower = kLog10ProbZero;
          if (interpolate) {
            share = discount->lowerOrderShare(countTotal, observedVocab, min2Vocab, min3Vocab);
            // Unigrams interpolate with a uniform distribution over the vocabulary, longer n-grams
            // with the estimate from a context one word shorter, which the previous round of the
            // outer loop completed.
            lower = n == 1 ? static_cast<Log10Prob>(-std::log10(static_cast<double>(vocabSize)))
                           : backoffProb(word, context.data(), n - 2);
            if (lower != kLog10ProbZero) p += share * std::pow(10.0, static_cast<double>(lower));
          }
          // A zero discount drops the n-gram even if interpolation gave it some mass. The removal
          // matters on a repeated pass, where an earlier one may have stored a value for this
          // word.
          if (d == 0.0) {
            if (contextNode) contextNode->value().probs.remove(word);
            ++discountedToZero;
            continue;
          }
          mass += p;
          const Log10Prob value = static_cast<Log10Prob>(std::log10(p));
          store(word, value);
          if (traceOn(4)) {
            vocab.makeOutputVocab();
            debugStream() << "CONTEXT ";
            Vocab::print(debugStream(), context.data()) << " WORD " << vocab.lookupWord(word) << " NUMER " << c
                                                        << " DENOM " << countTotal << " DISCOUNT " << d;
            if (interpolate) debugStream() << " LOW " << share << " LOLPROB " << lower;
            debugStream() << " LPROB " << value << "\n";
          }
        }
        // Words not seen after this context need some mass. Interpolation is given up first, then
        // the denominator grows by one per pass: undiscounted counts 3 and 1 over 4 sum to 1, over
        // 5 they sum to 0.8 and leave 0.2. If the whole vocabulary was observed, nothing needs to
        // be left.
        if (discounted && observedVocab < vocabSize && mass > 0.999997) {
          if (traceOn(1)) {
            vocab.makeOutputVocab();
            std::cerr << "warning: " << (1.0 - mass) << " backoff probability mass left for ";
            printQuoted(std::cerr, context.data())
                << " -- " << (interpolate ? "disabling interpolation\n" : "incrementing denominator\n");
          }
          if (interpolate)
            interpolate = false;
          else
            countTotal += 1;
          continue;
        }
        break;
      }
    }
    if (traceOn(1)) {
      if (discardedContexts)
        debugStream() << "discarded " << discardedContexts << " " << n << "-gram contexts containing pseudo-events\n";
      if (discardedPseudo)
        debugStream() << "discarded " << discardedPseudo << " " << n << "-gram probs predicting pseudo-events\n";
      if (discountedToZero)
        debugStream() << "discarded " << discountedToZero << " " << n << "-gram probs discounted to zero\n";
    }
    // Contexts of n - 1 words are normalised before the next order starts, since its interpolation
    // backs off through these weights. For n = 1 this spreads the left-over unigram mass instead.
    computeBackoffWeights(n - 1);
  }
  fillContextProbs();
  return true;
}

bool Ngram::estimate(NgramStats& counts, Discount** discounts) { return estimateFrom(counts, discounts); }

bool Ngram::estimate(NgramStatsDouble& counts, Discount** discounts) { return estimateFrom(counts, discounts); }

// Builds one Good-Turing discount per order, with limits 1 and 5 where an array is null. All
// parameters are estimated before the model is cleared, so a failure here leaves the present model
// as it was.
bool Ngram::estimate(NgramStats& counts, const unsigned* mincounts, const unsigned* maxcounts) {
  // Keeps the discounts alive until estimation returns; the parallel array only lends out raw
  // pointers.
  std::vector<std::unique_ptr<Discount>> owned(order_);
  std::vector<Discount*> discounts(order_, nullptr);
  for (unsigned n = 1; n <= order_; ++n) {
    auto gt = std::make_unique<GoodTuring>(mincounts ? mincounts[n - 1] : 1u, maxcounts ? maxcounts[n - 1] : 5u);
    gt->setDebugLevel(counts.debugLevel());
    if (!gt->estimateParams(counts, n)) {
      std::cerr << "failed to estimate GT discount for order " << n << "\n";
      return false;
    }
    if (traceOn(2)) {
      debugStream() << "Good Turing parameters for " << n << "-grams:\n";
      // Writes through a duplicate descriptor, so closing this stream leaves standard error itself
      // open.
      if (std::FILE* err = fdopen(dup(2), "w")) {
        File file(err);
        gt->writeParams(file);
      }
    }
    discounts[n - 1] = gt.get();
    owned[n - 1] = std::move(gt);
  }
  return estimate(counts, discounts.data());
}

bool Ngram::computeBackoffWeight(ContextTree& node, const WordIndex* context, unsigned length, double& numerator,
                                 double& denominator) {
  numerator = 1.0;
  denominator = 1.0;
  LHashCursor<WordIndex, Log10Prob> probs(node.value().probs);
  WordIndex word = NoIndex;
  while (Log10Prob* p = probs.next(word)) {
    numerator -= log10ProbToProb(*p);
    if (length > 0) denominator -= log10ProbToProb(backoffProb(word, context, length - 1));
  }
  // Sums of rounded single-precision logarithms can overshoot 1 slightly; such small negatives
  // count as zero.
  if (numerator < 0.0 && numerator > -3e-6) numerator = 0.0;
  if (denominator < 0.0 && denominator > -3e-6) denominator = 0.0;

  // The shorter context has nothing left for unseen words, so the left-over mass cannot be backed
  // off and goes to the stored words. Probabilities summing to 0.8 are each multiplied by 1 / 0.8
  // = 1.25.
  if (denominator == 0.0 && numerator > 3e-6) {
    vocab.makeOutputVocab();
    std::cerr << "BOW denominator for context ";
    printQuoted(std::cerr, context) << " is zero; scaling probabilities to sum to 1\n";
    const Log10Prob scale = static_cast<Log10Prob>(-std::log10(1.0 - numerator));
    probs.init();
    while (Log10Prob* p = probs.next(word)) *p += scale;
    numerator = 0.0;
    return true;
  }
  if (numerator < 0.0) {
    vocab.makeOutputVocab();
    std::cerr << "BOW numerator for context ";
    printQuoted(std::cerr, context) << " is " << numerator << " < 0\n";
    return false;
  }
  if (denominator > 0.0) return true;
  // Neither side has mass worth distributing; both become zero, which computeBackoffWeights turns
  // into a weight of one.
  if (numerator <= 3e-6) {
    numerator = denominator = 0.0;
    return true;
  }
  vocab.makeOutputVocab();
  std::cerr << "BOW denominator for context ";
  printQuoted(std::cerr, context) << " is " << denominator << " <= 0," << "numerator is " << numerator << "\n";
  return false;
}

// Relies on the probabilities and weights of all shorter contexts being final. A context that
// cannot be normalised gets weight zero and makes the result false, but the remaining ones are
// still processed.
bool Ngram::computeBackoffWeights(unsigned length) {
  bool ok = true;
  std::vector<WordIndex> keys(length + 1, NoIndex);
  TrieLevelIter<WordIndex, ContextNode> iter(contextTree_, keys.data(), length);
  while (ContextTree* node = iter.next()) {
    double numerator = 0.0, denominator = 0.0;
    if (computeBackoffWeight(*node, keys.data(), length, numerator, denominator)) {
      // The empty context has nothing shorter to back off to, so its left-over mass goes to the
      // unigrams.
      if (length == 0) {
        spreadLeftoverMass(numerator, keys.data());
      } else if (numerator == 0.0 && denominator == 0.0) {
        node->value().backoffWeight = kLog10ProbOne;
      } else {
        node->value().backoffWeight = static_cast<Log10Prob>(std::log10(numerator)) -
                                      static_cast<Log10Prob>(std::log10(denominator));
      }
    } else {
      node->value().backoffWeight = kLog10ProbZero;
      ok = false;
    }
  }
  return ok;
}

void Ngram::recomputeBackoffWeights() {
  // Shortest contexts first: the denominator of each longer context is computed from the shorter
  // ones' weights.
  for (unsigned k = 0; k < order_; ++k) computeBackoffWeights(k);
}

// Ensures that every event word has a unigram. If some have probability zero, they alone share the
// mass: 0.1 over 4 such words gives 0.025 each. Otherwise every word gains an equal part in the
// linear domain.
void Ngram::spreadLeftoverMass(double mass, const WordIndex* context) {
  std::vector<WordIndex> words;
  unsigned zerotons = 0;
  {
    VocabIter iter(vocab);
    WordIndex w = NoIndex;
    while (iter.next(w)) {
      if (vocab.isNonEventWord(w) || vocab.isMetaWord(w)) continue;
      words.push_back(w);
      Log10Prob* p = lookupProb(w, context);
      if (!p) {
        *storeProb(w, context) = kLog10ProbZero;
        ++zerotons;
      } else if (*p == kLog10ProbZero) {
        ++zerotons;
      }
    }
  }
  if (zerotons > 0) {
    if (traceOn(1))
      std::cerr << "warning: distributing " << mass << " left-over probability mass over " << zerotons
                << " zeroton words\n";
    const Log10Prob share = static_cast<Log10Prob>(std::log10(mass / zerotons));
    for (WordIndex w : words) {
      // Never null here, as the first loop stored an entry for each listed word that lacked one.
      Log10Prob* p = lookupProb(w, context);
      if (*p == kLog10ProbZero) *p = share;
    }
    return;
  }
  if (mass > 0.0 && traceOn(1))
    std::cerr << "warning: distributing " << mass << " left-over probability mass over all " << words.size()
              << " words\n";
  for (WordIndex w : words) {
    Log10Prob* p = lookupProb(w, context);
    *p = static_cast<Log10Prob>(std::log10(log10ProbToProb(*p) + mass / static_cast<double>(words.size())));
  }
}

// Gives each context in the tree an explicit probability for its own words. The missing ones are
// collected first and stored afterwards, because storing may add nodes to the tree being walked.
void Ngram::fillContextProbs() {
  if (order_ < 2) return;
  // Marked sequences (the predicted word, then its context) by length.
  std::map<unsigned, std::set<std::vector<WordIndex>>> marked;
  for (unsigned i = 1; i < order_; ++i) {
    std::vector<WordIndex> keys(i + 1, NoIndex);
    TrieLevelIter<WordIndex, ContextNode> iter(contextTree_, keys.data(), i);
    while (iter.next()) {
      for (unsigned j = 0; j < i; ++j) {
        // For the context c, b, a (most recent first) this tests c after "a b", then b after "a",
        // then a alone. It may stop at the first hit: a stored probability means the context
        // behind it is a node itself, visited at its own length.
        if (lookupProb(keys[j], &keys[j + 1])) break;
        marked[i - j].insert(std::vector<WordIndex>(keys.begin() + j, keys.begin() + i));
      }
    }
  }
  // The map yields shorter sequences first, so longer estimates are computed with the shorter
  // entries in place.
  for (auto& [length, sequences] : marked) {
    unsigned inserted = 0;
    for (const std::vector<WordIndex>& s : sequences) {
      std::vector<WordIndex> context(s.begin() + 1, s.end());
      context.push_back(NoIndex);
      // The stored value is what backing off yields already, so the entry leaves the model's
      // scores unchanged.
      const Log10Prob p = backoffProb(s[0], context.data(), length - 1);
      *storeProb(s[0], context.data()) = p;
      ++inserted;
      if (traceOn(3)) {
        std::vector<WordIndex> all(s);
        all.push_back(NoIndex);
        vocab.makeOutputVocab();
        debugStream() << "faking probability for context ";
        Vocab::print(debugStream(), all.data()) << "\n";
      }
    }
    if (traceOn(1) && inserted) debugStream() << "inserted " << inserted << " redundant " << length << "-gram probs\n";
  }
}

// The template's body is in this source file, so both count types are instantiated here for use
// from other translation units.
template bool Ngram::estimateFrom(NgramCounts<std::uint32_t>&, Discount**);
template bool Ngram::estimateFrom(NgramCounts<double>&, Discount**);

}  // namespace ngramkit
