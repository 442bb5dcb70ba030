// Editing a back-off model in place: pruning by relative entropy and against the back-off
// estimate, linear mixing with other models, rescoring with another model, and hesitation
// repeats. Probabilities are mixed in the linear domain (10^lp) and stored as single-precision
// log10 values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

#include "engine/lm/ngram_lm.h"

namespace ngramkit {

namespace {

// Calls f(node, context) for every context node of the length (context most recent word first,
// ended by NoIndex). f may change the node's probabilities but not the tree.
template <class F>
void forEachContext(Ngram& lm, unsigned length, F f) {
  std::vector<WordIndex> keys(length + 1, NoIndex);
  TrieLevelIter<WordIndex, ContextNode> iter(lm.contextTree(), keys.data(), length);
  while (ContextTree* node = iter.next()) f(*node, keys.data());
}

// The context (most recent first) with a more recent word in front: the context of the n-gram
// the context and the word make.
std::vector<WordIndex> extended(WordIndex word, const WordIndex* context) {
  std::vector<WordIndex> out{word};
  for (unsigned i = 0; context[i] != NoIndex; ++i) out.push_back(context[i]);
  out.push_back(NoIndex);
  return out;
}

std::vector<WordIndex> copyOf(const WordIndex* context) {
  std::vector<WordIndex> out(context, context + Vocab::length(context));
  out.push_back(NoIndex);
  return out;
}

double linear(Log10Prob lp) { return log10ProbToProb(lp); }

// The probabilities of the other model's contexts of the length that base lacks, stored into
// target mixed with base's estimate of them; returns how many.
unsigned insertMissing(Ngram& target, Ngram& base, Ngram& other, unsigned length, double lambda) {
  unsigned inserted = 0;
  forEachContext(other, length, [&](ContextTree& node, const WordIndex* context) {
    LHashCursor<WordIndex, Log10Prob> cursor(node.value().probs);
    WordIndex word = NoIndex;
    while (const Log10Prob* p = cursor.next(word))
      if (!base.lookupProb(word, context)) {
        const Log10Prob mixed = mixLog10Probs(base.backoffProb(word, context, length), *p, lambda);
        *target.storeProb(word, context) = mixed;
        ++inserted;
      }
  });
  return inserted;
}

}  // namespace

void Ngram::pruneByEntropy(double threshold, unsigned minOrder) {
  if (order_ <= 1) return;
    // Context lengths from order - 1 down to max(1, minOrder - 1); none for minOrder 0.
  const unsigned lowest = minOrder == 0 ? order_ : std::max(1u, minOrder - 1);
  for (unsigned h = order_ - 1; h >= lowest && h > 0; --h) {
    unsigned pruned = 0;
    std::vector<std::vector<WordIndex>> emptied;
    forEachContext(*this, h, [&](ContextTree& node, const WordIndex* context) {
      LHash<WordIndex, Log10Prob>& probs = node.value().probs;
      // A context left without probabilities goes, unless a longer one (kept, as the longer
      // lengths were pruned first) still hangs below it.
      auto drop = [&] {
        if (probs.entryCount() == 0 && node.entryCount() == 0) emptied.push_back(copyOf(context));
      };
      if (probs.entryCount() == 0) {
        drop();
        return;
      }
      double numerator = 0.0, denominator = 0.0;
      if (!computeBackoffWeight(node, context, h, numerator, denominator)) return;
      const Log10Prob oldWeight = node.value().backoffWeight;
      const Log10Prob contextLogProb = scoreContext(context, h);
      const double contextProb = linear(contextLogProb);
      std::vector<WordIndex> removed;
      LHashCursor<WordIndex, Log10Prob> cursor(probs);
      WordIndex word = NoIndex;
      while (const Log10Prob* p = cursor.next(word)) {
        const Log10Prob lower = backoffProb(word, context, h - 1);
        // The context's weight without this n-gram, and what the n-gram's probability becomes.
        const Log10Prob weight = static_cast<Log10Prob>(std::log10(linear(*p) + numerator)) -
                                 static_cast<Log10Prob>(std::log10(linear(lower) + denominator));
        const Log10Prob newProb = weight + lower;
        const double deltaLogP = newProb - *p;
        const double deltaH = -contextProb * (linear(*p) * deltaLogP + numerator * (weight - oldWeight));
        const double change = std::pow(10.0, deltaH) - 1.0;
        const bool prune = threshold > 0 && change < threshold && !findContext(extended(word, context).data());
        if (traceOn(4)) {
          vocab.makeOutputVocab();
          debugStream() << "CONTEXT ";
          Vocab::print(debugStream(), context)
              << " WORD " << vocab.lookupWord(word) << " CONTEXTPROB " << contextLogProb << " OLDPROB "
              << *p << " NEWPROB " << newProb << " DELTA-H " << deltaH << " DELTA-LOGP " << deltaLogP
              << " PPL-CHANGE " << change << " PRUNED " << (prune ? 1 : 0) << "\n";
        }
        if (prune) removed.push_back(word);
      }
      for (WordIndex w : removed) probs.remove(w);
      pruned += static_cast<unsigned>(removed.size());
      drop();
    });
    // Shorter contexts and the contexts' own probabilities do not depend on these nodes.
    for (const std::vector<WordIndex>& context : emptied) removeContext(context.data());
    if (traceOn(1) && pruned) debugStream() << "pruned " << pruned << " " << (h + 1) << "-grams\n";
  }
  recomputeBackoffWeights();
}

void Ngram::pruneBelowBackoff(unsigned minOrder) {
  const unsigned lowest = minOrder == 0 ? order_ : std::max(1u, minOrder - 1);
  for (;;) {
    unsigned passTotal = 0;
    for (unsigned i = lowest; i < order_; ++i) {
      unsigned pruned = 0;
      forEachContext(*this, i, [&](ContextTree& node, const WordIndex* context) {
        LHash<WordIndex, Log10Prob>& probs = node.value().probs;
        std::vector<WordIndex> removed;
        LHashCursor<WordIndex, Log10Prob> cursor(probs);
        WordIndex word = NoIndex;
        while (const Log10Prob* p = cursor.next(word)) {
          const Log10Prob estimate = node.value().backoffWeight + backoffProb(word, context, i - 1);
          if (!(*p < estimate)) continue;
          if (traceOn(4)) {
            vocab.makeOutputVocab();
            debugStream() << "CONTEXT ";
            Vocab::print(debugStream(), context) << " WORD " << vocab.lookupWord(word) << " LPROB " << *p
                                                 << " BACKOFF-LPROB " << estimate << " PRUNED\n";
          }
          removed.push_back(word);
        }
        for (WordIndex w : removed) probs.remove(w);
        pruned += static_cast<unsigned>(removed.size());
      });
      if (traceOn(1) && pruned) debugStream() << "pruned " << pruned << " " << (i + 1) << "-grams\n";
      passTotal += pruned;
    }
    recomputeBackoffWeights();
    if (passTotal == 0) break;
  }
  fillContextProbs();
}

void Ngram::mixWith(Ngram& other, double lambda) {
  for (unsigned n = order_; n-- > 0;) {
    forEachContext(*this, n, [&](ContextTree& node, const WordIndex* context) {
      LHashCursor<WordIndex, Log10Prob> cursor(node.value().probs);
      WordIndex word = NoIndex;
      while (Log10Prob* p = cursor.next(word)) *p = mixLog10Probs(*p, other.backoffProb(word, context, n), lambda);
    });
    insertMissing(*this, *this, other, n, lambda);
  }
  recomputeBackoffWeights();
}

void Ngram::mixModels(Ngram& model1, Ngram& model2, double lambda) {
  for (unsigned n = 0; n < order_; ++n) {
    forEachContext(model1, n, [&](ContextTree& node, const WordIndex* context) {
      LHashCursor<WordIndex, Log10Prob> cursor(node.value().probs);
      WordIndex word = NoIndex;
      while (const Log10Prob* p = cursor.next(word))
        *storeProb(word, context) = mixLog10Probs(*p, model2.backoffProb(word, context, n), lambda);
    });
    insertMissing(*this, model1, model2, n, lambda);
  }
  recomputeBackoffWeights();
}

void Ngram::mergeModel(Ngram& other, double lambda) {
  for (unsigned n = order_; n-- > 0;) {
    forEachContext(*this, n, [&](ContextTree& node, const WordIndex* context) {
      LHashCursor<WordIndex, Log10Prob> cursor(node.value().probs);
      WordIndex word = NoIndex;
      while (Log10Prob* p = cursor.next(word)) {
        unsigned found = 0;
        const Log10Prob estimate = other.backoffProbFound(word, context, n, found);
        // Mixed only where the other model's estimate comes from an n-gram one word shorter.
        if (found == n) *p = mixLog10Probs(*p, estimate, lambda);
      }
    });
    const unsigned inserted = insertMissing(*this, *this, other, n, lambda);
    std::printf("Insert %d %d-grams\n", static_cast<int>(inserted), static_cast<int>(n + 1));
  }
  std::fflush(stdout);
}

void Ngram::rescoreWith(LM& model) {
  for (unsigned n = order_; n-- > 0;) {
    forEachContext(*this, n, [&](ContextTree& node, const WordIndex* context) {
      LHashCursor<WordIndex, Log10Prob> cursor(node.value().probs);
      WordIndex word = NoIndex;
      while (Log10Prob* p = cursor.next(word)) *p = model.scoreWord(word, context);
    });
  }
  recomputeBackoffWeights();
}

void Ngram::addHesitationRepeats(double threshold) {
  LHash<WordIndex, Log10Prob> repeatable;
  {
    LHashCursor<WordIndex, Log10Prob> cursor(contextTree_.value().probs);
    WordIndex word = NoIndex;
    while (const Log10Prob* p = cursor.next(word))
      if (*p > threshold && word != vocab.sentenceEndIndex()) *repeatable.insert(word) = *p;
  }
  unsigned modified = 0;
  // Contexts reach order - 1 words: a repeat extends a context only while it stays that short.
  for (unsigned i = 1; i < order_; ++i) {
    std::vector<std::vector<WordIndex>> contexts;
    forEachContext(*this, i, [&](ContextTree&, const WordIndex* context) {
      if (repeatable.find(context[0])) contexts.push_back(copyOf(context));
    });
    for (const std::vector<WordIndex>& context : contexts) {
      const WordIndex word = context[0];
      *storeProb(word, context.data()) = *repeatable.find(word);
      ++modified;
      if (i + 1 < order_) insertContext(extended(word, context.data()).data())->value().backoffWeight = kLog10ProbOne;
    }
  }
  debugStream() << "total " << modified << "ngrams modified to process hesitate\n";
}

}  // namespace ngramkit
