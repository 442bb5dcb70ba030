#pragma once
// NgramCounts: the counts of every n-gram up to a fixed order, kept in a trie of word indices
// (the node reached by w1..wk holds the count of w1..wk). NgramStats counts in unsigned 32 bits,
// the form model estimation reads; the double instance holds fractional counts.
#include <cstdint>

#include "engine/lm/lhash.h"
#include "engine/lm/lm_stats.h"
#include "engine/lm/trie.h"

namespace ngramkit {

template <class T>
class NgramCounts : public LMStats {
 public:
  NgramCounts(Vocab& vocab, unsigned order) : LMStats(vocab), order(order) {}
  ~NgramCounts() override = default;

  unsigned tallySentence(const WordIndex* indices) override { return tallySentence(indices, T(1)); }
  unsigned tallySentence(const WordString* words) override { return tallySentence(words, T(1)); }
  // Adds factor to every n-gram of length 1 to order at every position of the list; returns the
  // list's length (tags included).
  virtual unsigned tallySentence(const WordIndex* indices, T factor);
  // Maps the words to indices (adding new words, or "<unk>" for unknown ones without growVocab),
  // adds the missing "<s>" and "</s>" and tallies the list; 0 for more than 50,000 words.
  virtual unsigned tallySentence(const WordString* words, T factor);
  bool read(File& file) override;
  bool write(File& file) override;
  void reportMemory(MemoryTally& stats) override;

  // The count of the n-gram (created with count 0 when missing).
  T& storeCount(const WordIndex* indices);
  T& storeCount(const WordIndex* context, WordIndex word);
  // Removes the n-gram with every longer n-gram below it. A copy of its count (valid until the
  // next removal), or null when absent.
  T* eraseCount(const WordIndex* indices);
  T* eraseCount(const WordIndex* context, WordIndex word);
  // Adds each entry of the map to the count of context + word.
  void mergeCounts(const WordIndex* context, LHash<WordIndex, T>& map);
  // Gives every node of an n-gram shorter than order that has children (and the root) the sum of
  // its children's counts; returns the root's count.
  T sumUpCounts();
  // Removes every n-gram whose count is below minimum (with its subtree); returns the number of
  // removals.
  unsigned dropRareCounts(T minimum);
  // "order = N" and the trie's listing on the standard error stream.
  void dump();
  // The count as text ("%lu", or "%lg" for fractional counts) in a buffer valid until the next
  // call.
  static const char* formatCount(T count);

  unsigned order;
  Trie<WordIndex, T> counts;

 private:
  T sumUp(Trie<WordIndex, T>& node, unsigned depth);
};

using NgramStats = NgramCounts<std::uint32_t>;

extern template class NgramCounts<std::uint32_t>;
extern template class NgramCounts<double>;

}  // namespace ngramkit
