#pragma once
// NgramCounts: the counts of every n-gram up to a fixed order, kept in a trie of word indices
// (the node reached by w1..wk holds the count of w1..wk). NgramStats counts in unsigned 32 bits,
// the form model estimation reads; the double instance holds fractional counts.
#include <cstdint>
#include <string>

#include "engine/lm/binary_io.h"
#include "engine/lm/lhash.h"
#include "engine/lm/lm_stats.h"
#include "engine/lm/trie.h"

namespace ngramkit {

// The most fields of a count line: 99 words and the count.
inline constexpr unsigned kMaxCountFields = 100;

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
  // The count files (count_files.cpp). The plain forms read and write at the counts' own order.
  bool read(File& file) override { return read(file, order, false); }
  bool write(File& file) override { return write(file, order, false); }
  void reportMemory(MemoryTally& stats) override;

  // Reads a text or binary counts file (the binary one is recognised by its first line), adding
  // to the counts held: n-grams longer than order are skipped; with limitVocab only n-grams of
  // known words are kept, else the words join the vocabulary (growVocab) or become "<unk>". A
  // malformed text line ends the read with its message, the counts before it kept (true).
  bool read(File& file, unsigned maxOrder, bool limitVocab);
  // Text reading of a file sorted by context that keeps the n-grams of k words whose count is at
  // least minCounts[k - 1]; the smaller ones of a context become one n-gram per count with the
  // meta tag of that count (dropped without a meta-tag prefix). The binary form is refused.
  bool readMinCounts(File& file, unsigned maxOrder, const T* minCounts, bool limitVocab);
  // The directory form: DIR/1gms/vocab, then for every order N from 2 the index DIR/Ngms/Ngm.idx
  // of the files DIR/Ngms/NAME (each with the first n-gram it holds). With limitVocab a file
  // whose n-grams cannot hold known words only is skipped. Names with "/" or ".." are refused.
  bool readCountDirectory(const char* directory, unsigned maxOrder, bool limitVocab);
  // Text counts, depth-first: with order 0 every n-gram followed by its extensions, else the
  // n-grams of that length; sorted by spelling or in map order. False when the file fails.
  bool write(File& file, unsigned maxOrder, bool sorted);
  // The binary form, levels 1 to order (0: the counts' order); with an order given the counts of
  // shorter n-grams are written as 0.
  bool writeCountsBinary(File& file, unsigned maxOrder);
  bool readCountsBinary(File& file, unsigned maxOrder, bool limitVocab);

  // The words and count of a count line (split in place); the number of words, 0 when the line
  // is malformed (no word, more than kMaxCountFields fields, a bad count). words holds
  // kMaxCountFields + 1 entries.
  static unsigned parseCountLine(char* line, WordString* words, T& count);
  // The next count line of the file: its number of words, 0 at the end or (with its message) at a
  // malformed line.
  static unsigned readCountLine(File& file, WordString* words, T& count);
  static void writeCountLine(File& file, const WordString* words, T count);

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
  // The indices of a line's words as read() converts them; false to skip the line.
  bool lineIndices(const WordString* words, WordIndex* indices, bool limitVocab);
  bool writeNode(File& file, Trie<WordIndex, T>& node, unsigned depth, unsigned maxOrder, bool sorted,
                 std::string& words);
  bool writeBinaryNode(File& file, Trie<WordIndex, T>& node, unsigned level, unsigned top, bool zeroShorter);
  bool readBinaryNode(BinaryReader& in, File& file, Trie<WordIndex, T>* node, unsigned keep, unsigned present,
                      const Array<WordIndex>& map, std::uint64_t limit);
};

using NgramStats = NgramCounts<std::uint32_t>;

extern template class NgramCounts<std::uint32_t>;
extern template class NgramCounts<double>;

}  // namespace ngramkit
