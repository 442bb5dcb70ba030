/*
 * Counts n-grams by adding a factor to the trie nodes along a window that starts at each word of a
 * sentence. Sentences given as text are first turned into indices in a per-thread buffer, get
 * their missing tags there and then go through the same index tally. The other methods work on the
 * finished trie: they store, erase, merge, sum or drop counts, and print them.
 */
#include "engine/lm/ngram_stats.h"

#include <cstdio>
#include <iostream>
#include <type_traits>
#include <vector>

namespace ngramkit {

namespace {

// The index list of a sentence: a place for "<s>" in front, up to 50,000 words and one more to
// see a longer sentence, "</s>" and the end mark.
WordIndex* sentenceBuffer() {
  // The buffer is reused by the next call on the same thread, so a list in it must be used up
  // before then. With the longest sentence allowed, the end mark takes the last place.
  thread_local std::vector<WordIndex> buffer(LMStats::kMaxWordsPerLine + 3);
  return buffer.data();
}

// A null context counts as empty. The context 4, 7 and the word 9 give 4, 7, 9, NoIndex.
std::vector<WordIndex> withWord(const WordIndex* context, WordIndex word) {
  std::vector<WordIndex> keys;
  for (unsigned i = 0; context && context[i] != NoIndex; ++i) keys.push_back(context[i]);
  keys.push_back(word);
  keys.push_back(NoIndex);
  return keys;
}

}  // namespace

template <class T>
unsigned NgramCounts<T>::tallySentence(const WordIndex* indices, T factor) {
  if (!indices) return 0;
  const unsigned length = Vocab::length(indices);
  for (unsigned i = 0; i < length; ++i) {
    Trie<WordIndex, T>* node = &counts;
    // With order 2, the list a b c raises a, a b, b, b c and c by factor. The root's own value is
    // not touched.
    for (unsigned j = 0; j < order && i + j < length; ++j) {
      node = node->insert(indices[i + j]);
      node->value() += factor;
    }
  }
  unsigned words = length;
  if (length > 0 && indices[0] == vocab.sentenceStartIndex()) --words;
  // The test for words above 0 keeps an empty list from being read at length - 1 and the unsigned
  // count from wrapping. A list of "<s>", one word and "</s>" adds 1 to wordTotal.
  if (words > 0 && indices[length - 1] == vocab.sentenceEndIndex()) --words;
  stats.wordTotal += words;
  stats.sentenceTotal += 1;
  return length;
}

template <class T>
unsigned NgramCounts<T>::tallySentence(const WordString* words, T factor) {
  WordIndex* buffer = sentenceBuffer();
  WordIndex* list = buffer + 1;
  const WordIndex unknown = vocab.unknownIndex();
  const unsigned n = growVocab ? vocab.insertWords(words, list, kMaxWordsPerLine + 1)
                               : vocab.lookupIndices(words, list, kMaxWordsPerLine + 1, unknown);
  // An overlong sentence leaves here before any count or statistic changes.
  if (n > kMaxWordsPerLine) return 0;
  if (!growVocab && unknown != NoIndex)
    for (unsigned i = 0; i < n; ++i)
      if (list[i] == unknown) ++stats.oovTotal;

  // A vocabulary whose tags were removed gets no tags.
  unsigned length = Vocab::length(list);
  const WordIndex start = vocab.sentenceStartIndex();
  const WordIndex end = vocab.sentenceEndIndex();
  if (start != NoIndex && (length == 0 || list[0] != start)) {
    // The free place in front takes the tag, so no word has to move.
    buffer[0] = start;
    list = buffer;
    ++length;
  }
  if (end != NoIndex && (length == 0 || list[length - 1] != end)) {
    list[length] = end;
    // The end tag has overwritten the old end mark, so a new one must follow. An empty sentence
    // becomes "<s>" "</s>" when the vocabulary has both tags.
    list[length + 1] = NoIndex;
  }
  return tallySentence(list, factor);
}

template <class T>
void NgramCounts<T>::reportMemory(MemoryTally& tally) {
  vocab.reportMemory(tally);
  counts.reportMemory(tally);
}

template <class T>
T& NgramCounts<T>::storeCount(const WordIndex* indices) {
  return counts.insertSubtrie(indices)->value();
}

template <class T>
T& NgramCounts<T>::storeCount(const WordIndex* context, WordIndex word) {
  const std::vector<WordIndex> keys = withWord(context, word);
  // The key list may go on return because the reference points into the trie.
  return storeCount(keys.data());
}

template <class T>
T* NgramCounts<T>::eraseCount(const WordIndex* indices) {
  Trie<WordIndex, T>* removed = counts.removeSubtrie(indices);
  return removed ? &removed->value() : nullptr;
}

template <class T>
T* NgramCounts<T>::eraseCount(const WordIndex* context, WordIndex word) {
  const std::vector<WordIndex> keys = withWord(context, word);
  return eraseCount(keys.data());
}

template <class T>
void NgramCounts<T>::mergeCounts(const WordIndex* context, LHash<WordIndex, T>& map) {
  LHashCursor<WordIndex, T> cursor(map);
  WordIndex word = NoIndex;
  while (const T* count = cursor.next(word)) storeCount(context, word) += *count;
}

template <class T>
T NgramCounts<T>::sumUp(Trie<WordIndex, T>& node, unsigned depth) {
  // Nodes at full order or without children keep their own count, and these are what the sums are
  // built from.
  if (depth >= order || node.entryCount() == 0) return node.value();
  T sum = T();
  LHashCursor<WordIndex, Trie<WordIndex, T>> cursor(node.children());
  WordIndex word = NoIndex;
  while (Trie<WordIndex, T>* child = cursor.next(word)) sum += sumUp(*child, depth + 1);
  // The old count is replaced, not added to: a node at 5 with children 2 and 1 becomes 3.
  node.value() = sum;
  return sum;
}

template <class T>
T NgramCounts<T>::sumUpCounts() {
  return sumUp(counts, 0);
}

template <class T>
unsigned NgramCounts<T>::dropRareCounts(T minimum) {
  unsigned removed = 0;
  std::vector<WordIndex> keys(order + 1);
  // Shorter n-grams go first and take their extensions with them, and such a removal counts once.
  // With minimum 2, dropping a at 1 also drops a b, and the result rises by 1.
  for (unsigned length = 1; length <= order; ++length) {
    TrieLevelIter<WordIndex, T> iter(counts, keys.data(), length);
    while (Trie<WordIndex, T>* node = iter.next()) {
      if (node->value() < minimum) {
        // The iterator keeps the current node's path in keys, which names the n-gram to erase.
        eraseCount(keys.data());
        ++removed;
      }
    }
  }
  return removed;
}

template <class T>
void NgramCounts<T>::dump() {
  std::cerr << "order = " << order << "\n";
  counts.dump(std::cerr);
}

template <class T>
const char* NgramCounts<T>::formatCount(T count) {
  thread_local char text[100];
  // The casts make the argument fit the format for either count type. "%lg" keeps six significant
  // digits, so 2.5 stays 2.5 but 1234567 becomes 1.23457e+06.
  if constexpr (std::is_floating_point_v<T>)
    std::snprintf(text, sizeof text, "%lg", static_cast<double>(count));
  else
    std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(count));
  return text;
}

// The template bodies above are visible only in this source, so a further count type needs its own
// line here and a matching extern line in the header.
template class NgramCounts<std::uint32_t>;
template class NgramCounts<double>;

}  // namespace ngramkit
