/*
 * Scores words by walking a tree of contexts from the root, one context word per step with the
 * nearest word first. Scoring, context keys and back-off sums follow that same path and differ in
 * what they collect and where they stop. scoreWord applies the unknown-word rule and the order
 * limit, then leaves the search to backoffProb. Storing a probability makes the context it needs,
 * while looking one up adds nothing.
 */
#include "engine/lm/ngram_lm.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace ngramkit {

template class LHash<WordIndex, Log10Prob>;
template class LHash<WordIndex, Trie<WordIndex, ContextNode>>;

Ngram::Ngram(Vocab& vocab, unsigned order)
    : LM(vocab), order_(order == 0 ? 1 : order), contextTree_(vocab.wordTotal()) {}

Ngram::~Ngram() { clear(); }

unsigned Ngram::setOrder(unsigned n) {
  const unsigned was = order_;
  if (n != 0) order_ = n;
  return was;
}

ContextTree* Ngram::findContext(const WordIndex* context) { return contextTree_.findSubtrie(context); }

ContextTree* Ngram::insertContext(const WordIndex* context) { return contextTree_.insertSubtrie(context); }

Log10Prob* Ngram::lookupProb(WordIndex word, const WordIndex* context) {
  ContextTree* node = findContext(context);
  return node ? node->value().probs.find(word) : nullptr;
}

Log10Prob* Ngram::storeProb(WordIndex word, const WordIndex* context) {
  ContextTree* node = insertContext(context);
  LHash<WordIndex, Log10Prob>& probs = node->value().probs;
  probs.setSize(1);
  return probs.insert(word);
}

// The context's node stays even when its last probability goes, so its back-off weight and the
// longer contexts below it survive.
void Ngram::eraseProb(WordIndex word, const WordIndex* context) {
  if (ContextTree* node = findContext(context)) node->value().probs.remove(word);
}

void Ngram::removeContext(const WordIndex* context) { contextTree_.removeSubtrie(context); }

// The root's back-off weight is not reset; neither backoffProbFound nor contextBackoff adds it to
// a score.
void Ngram::clear() {
  contextTree_.value().probs.clear(0);
  contextTree_.children().clear(0);
}

Log10Prob Ngram::backoffProb(WordIndex word, const WordIndex* context, unsigned length) {
  unsigned found = 0;
  return backoffProbFound(word, context, length, found);
}

// One walk serves every length, as each longer match replaces the shorter one. With a unigram at
// -2, context weights -0.3 and -0.5 and no longer match, the result is -2.8; if the one-word
// context holds the word at -1, it is -1.5.
Log10Prob Ngram::backoffProbFound(WordIndex word, const WordIndex* context, unsigned length, unsigned& found) {
  ContextTree* node = &contextTree_;
  Log10Prob result = kLog10ProbZero;
  Log10Prob weight = kLog10ProbOne;
  found = 0;
  for (unsigned i = 0;; ++i) {
    if (const Log10Prob* p = node->value().probs.find(word)) {
      result = *p;
      found = i + 1;
      // A match at this context pays only for the longer contexts that follow, so the weights
      // added so far are dropped.
      weight = kLog10ProbOne;
    }
    if (i >= length || !context || context[i] == NoIndex) break;
    ContextTree* child = node->find(context[i]);
    // Longer contexts are stored below this child, so none of them can exist without it.
    if (!child) break;
    node = child;
    weight += node->value().backoffWeight;
  }
  if (progressOn() && traceOn(2)) {
    if (found)
      debugStream() << "[" << found << "gram]";
    else
      debugStream() << "[OOV]";
  }
  return result + weight;
}

Log10Prob Ngram::scoreWord(WordIndex word, const WordIndex* context) {
  const unsigned m = Vocab::length(context);
  if (rejectUnknown_) {
    const WordIndex unknown = vocab.unknownIndex();
    if (word == unknown) return kLog10ProbZero;
    if (order_ >= 2 && m >= 1 && context[0] == unknown) return kLog10ProbZero;
    if (order_ >= 3 && m >= 2 && context[1] == unknown) return kLog10ProbZero;
  }
  // order_ is at least 1, so the subtraction cannot wrap. With order 3 and five context words, the
  // nearest two are used.
  return backoffProb(word, context, std::min(order_ - 1, m));
}

const void* Ngram::contextKey(WordIndex word, const WordIndex* context, unsigned& length) {
  ContextTree* node = &contextTree_;
  unsigned i = 0;
  for (; i + 1 < order_ && context && context[i] != NoIndex; ++i) {
    ContextTree* child = node->find(context[i]);
    if (!child) break;
    // With a word given, the walk ends before the first context that does not list it; NoIndex
    // turns this test off.
    if (word != NoIndex && !child->value().probs.find(word)) break;
    node = child;
  }
  length = i;
  return node;
}

const void* Ngram::contextKey(const WordIndex* context, unsigned& length) { return contextKey(NoIndex, context, length); }

// Sums the weights of the stored contexts longer than length. With order 4, length 1 and three
// stored context words, the weights of the two-word and three-word contexts are added.
Log10Prob Ngram::contextBackoff(const WordIndex* context, unsigned length) {
  ContextTree* node = &contextTree_;
  Log10Prob sum = kLog10ProbOne;
  for (unsigned i = 0; i + 1 < order_ && context && context[i] != NoIndex; ++i) {
    node = node->find(context[i]);
    if (!node) break;
    if (i + 1 > length) sum += node->value().backoffWeight;
  }
  return sum;
}

unsigned Ngram::countNgrams(unsigned n) {
  if (n == 0) return 0;
  std::vector<WordIndex> keys(n, NoIndex);
  // The last word of an n-gram is a table entry, not a node, so trigrams are counted in the tables
  // two levels down.
  TrieLevelIter<WordIndex, ContextNode> iter(contextTree_, keys.data(), n - 1);
  unsigned total = 0;
  while (ContextTree* node = iter.next()) total += node->value().probs.entryCount();
  return total;
}

unsigned Ngram::modelVocabSize() {
  unsigned n = 0;
  VocabIter iter(vocab);
  WordIndex w = NoIndex;
  while (iter.next(w))
    if (!vocab.isNonEventWord(w) && !vocab.isMetaWord(w)) ++n;
  return n;
}

bool Ngram::write(File& file) { return binaryOutput ? writeBinaryTree(file) : writeArpa(file, order_); }

void Ngram::reportMemory(MemoryTally& stats) {
  stats.total += sizeof(*this);
  contextTree_.reportMemory(stats);
  for (unsigned level = 0; level < order_; ++level) {
    std::vector<WordIndex> keys(level + 1, NoIndex);
    TrieLevelIter<WordIndex, ContextNode> iter(contextTree_, keys.data(), level);
    while (ContextTree* node = iter.next())
      if (node->value().probs.slotCount()) node->value().probs.reportMemory(stats);
  }
}

}  // namespace ngramkit
