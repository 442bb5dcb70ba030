#pragma once
// Vocab: words to dense indices and back, with the toolkit's special words ("<unk>", "<s>",
// "</s>", "-pau-" at indices 0-3 of a fresh vocabulary), non-events (words seen in text but never
// predicted: "<s>" and "-pau-", and "<unk>" unless it is a word), aliases, meta tags (words with a
// given prefix and a type number) and the vocabulary, alias and index-map files. Indices only
// grow: a removed index stays a hole.
//
// The class also carries the helpers over index lists (ended by NoIndex) and word lists (ended
// by a null), and the printing and ordering that use the process-wide output and comparison
// vocabularies (ToolkitState).
#include <cstdint>
#include <iosfwd>
#include <string>

#include "engine/lm/array.h"
#include "engine/lm/debug.h"
#include "engine/lm/file.h"
#include "engine/lm/lhash.h"
#include "engine/lm/map.h"

namespace ngramkit {

class VocabIter;

class Vocab {
 public:
  // nextFreeIndex never reaches this: at the limit no word can be added.
  static constexpr WordIndex kIndexLimit = 0xFFFFFFFEu;

  // A vocabulary holding the four special words; it becomes the output vocabulary.
  Vocab();
  // Clears the process-wide output and comparison settings that name this vocabulary.
  virtual ~Vocab();
  Vocab(const Vocab&) = delete;
  Vocab& operator=(const Vocab&) = delete;

  // The word's index, adding the word when new (with a meta-tag type when it carries the prefix
  // and a number). NoIndex when the index limit is reached.
  virtual WordIndex insertWord(WordString word);
  // Makes alias another spelling of index (removing alias from any other use first); NoIndex when
  // the index has no spelling.
  virtual WordIndex insertWordAlias(WordIndex index, WordString alias);
  // The spelling of index, or null (out of range or removed).
  virtual WordString lookupWord(WordIndex index) const;
  // The word's index, or defaultIndex when unknown; an unknown meta tag is added.
  virtual WordIndex lookupIndex(WordString word, WordIndex defaultIndex = NoIndex);
  // Removes the word owning index (its aliases stay).
  virtual void remove(WordIndex index);
  // Removes a spelling: an alias alone, or the word with its index.
  virtual void remove(WordString word);
  // Number of spellings, aliases included.
  virtual unsigned wordTotal() const { return wordToIndex_.entryCount(); }
  // nextFreeIndex - 1, or NoIndex for a vocabulary that never held a word.
  virtual WordIndex highestIndex() const { return nextFreeIndex_ == 0 ? NoIndex : nextFreeIndex_ - 1; }
  virtual WordIndex& unknownIndex() { return unknownIndex_; }
  virtual WordIndex& sentenceStartIndex() { return sentenceStartIndex_; }
  virtual WordIndex& sentenceEndIndex() { return sentenceEndIndex_; }
  virtual WordIndex& pauseWordIndex() { return pauseWordIndex_; }
  virtual bool& unknownIsWord() { return unknownIsWord_; }
  virtual bool& lowerCase() { return lowerCase_; }
  virtual bool isNonEventWord(WordIndex index);
  virtual bool isNonEventWord(WordString word);
  virtual WordIndex markNonEvent(WordString word);
  virtual WordIndex markNonEvent(WordIndex index);
  // Marks every spelling of other as a non-event here; false when one could not be.
  virtual bool markNonEvents(Vocab& other);
  virtual bool unmarkNonEvent(WordIndex index);
  // The meta-tag prefix (null: no meta tags). The string is the caller's and must outlive its use.
  virtual WordString& metaWordPrefix() { return metaWordPrefix_; }
  // List conversions: at most capacity entries; the end mark is written when there is room.
  virtual unsigned lookupWords(const WordIndex* indices, WordString* words, unsigned capacity) const;
  virtual unsigned insertWords(const WordString* words, WordIndex* indices, unsigned capacity);
  virtual unsigned lookupIndices(const WordString* words, WordIndex* indices, unsigned capacity,
                                 WordIndex defaultIndex);
  // False at the first unknown word (its slot holds NoIndex).
  virtual bool validateWords(const WordString* words, WordIndex* indices, unsigned capacity);
  // Every spelling on a line of its own, sorted by bytes or in map order.
  virtual void write(File& file, bool sorted = true) const;
  // Adds the first word of every line; returns the words read (known ones too).
  virtual unsigned read(File& file);
  // Lines of an alias and a word; returns the aliases added.
  virtual unsigned readAliasFile(File& file);
  virtual void makeOutputVocab();
  // Lines of an index and a word (a lone "." ends): map[index] = the word's index here (looked up
  // when limit is set, else added). False with a message at a malformed line.
  virtual bool readIndexMapFile(File& file, Array<WordIndex>& map, bool limit = false);
  // "index spelling" for every spelling, sorted by bytes, then ".".
  virtual void writeIndexMapFile(File& file) const;
  virtual void reportMemory(MemoryTally& stats) const;

  // The meta tag of a type (type 0: the prefix alone), added when new; NoIndex without a prefix.
  WordIndex metaWordOfType(unsigned type);
  bool isMetaWord(WordIndex index) const { return metaWordTypes_.find(index) != nullptr; }
  // The meta-tag type of index, 0xFFFFFFFF when it is not a meta tag.
  unsigned metaWordType(WordIndex index) const;
  // Whether some word sequence of this vocabulary can lie between two bounds (word lists; a null
  // bound imposes nothing).
  bool ngramsInRange(const WordString* start, const WordString* end) const;

  // Splits a line in place at blanks, tabs, carriage returns and line feeds into at most max
  // words; a null ends the array when there is room. Returns the count.
  static unsigned parseWords(char* line, WordString* words, unsigned max);
  static unsigned length(const WordIndex* indices);
  static unsigned length(const WordString* words);
  // Copies a list with its end mark; returns to.
  static WordIndex* copy(WordIndex* to, const WordIndex* from);
  static WordString* copy(WordString* to, const WordString* from);
  static bool contains(const WordIndex* indices, WordIndex index);
  static WordIndex* reverse(WordIndex* indices);
  static WordString* reverse(WordString* words);
  // The words separated by single blanks, no line end.
  static void write(File& file, const WordString* words);
  // Appends the words separated by single blanks to a growing text: 0, or -1 when it cannot grow.
  static int writeBuf(std::string& text, const WordString* words);
  static std::ostream& print(std::ostream& out, const WordString* words);
  // The spellings in the output vocabulary ("UNKNOWN" for an index without one).
  static std::ostream& print(std::ostream& out, const WordIndex* indices);

  // With a comparison vocabulary the byte order of the spellings (-1, 0, 1); without one the
  // higher index first.
  static int compare(WordIndex a, WordIndex b);
  static int compare(const WordString* a, const WordString* b);
  static int compare(const WordIndex* a, const WordIndex* b);
  using IndexCompare = int (*)(WordIndex, WordIndex);
  using IndexSequenceCompare = int (*)(const WordIndex*, const WordIndex*);
  // Set the comparison vocabulary (null: by index) and return the comparison for sorting.
  static IndexCompare compareByIndex(const Vocab* vocab);
  static IndexSequenceCompare compareIndexSequences(const Vocab* vocab);

 protected:
  friend class VocabIter;

  // The spelling as looked up: lower-cased (C locale) when lowerCase is set.
  std::string spellingOf(WordString word);
  // The index of a known spelling without adding anything (NoIndex when unknown).
  WordIndex knownIndex(WordString word) const;
  // Removes a word with its index (not an alias).
  void removeIndex(WordIndex index);

  LHash<WordString, WordIndex> wordToIndex_;
  Array<WordString> indexToWord_{0, 0};
  WordIndex nextFreeIndex_ = 0;
  WordIndex indexLimit_ = kIndexLimit;
  LHash<WordIndex, unsigned> nonEvents_;
  LHash<WordIndex, unsigned> metaWordTypes_;
  WordIndex unknownIndex_ = NoIndex;
  WordIndex sentenceStartIndex_ = NoIndex;
  WordIndex sentenceEndIndex_ = NoIndex;
  WordIndex pauseWordIndex_ = NoIndex;
  bool unknownIsWord_ = false;
  bool lowerCase_ = false;
  WordString metaWordPrefix_ = nullptr;
};

// Every spelling of a vocabulary with its index, sorted by bytes or in map order.
class VocabIter {
 public:
  explicit VocabIter(Vocab& vocab, bool sorted = false);
  void init() { cursor_.init(); }
  // The next spelling (its index in index), or null at the end.
  WordString next(WordIndex& index);
  WordString next() {
    WordIndex ignored = NoIndex;
    return next(ignored);
  }

 private:
  LHashCursor<WordString, WordIndex> cursor_;
};

}  // namespace ngramkit
