/*
 * Maintains a subset of a parent vocabulary in which a word keeps its parent index, so an index
 * means the same word in both.
 */
#include "engine/lm/sub_vocab.h"

namespace ngramkit {

SubVocab::SubVocab(Vocab& parent) : parent_(parent) {
  parent_.makeOutputVocab();
  for (WordIndex special : {unknownIndex_, sentenceStartIndex_, sentenceEndIndex_, pauseWordIndex_}) Vocab::remove(special);
}

WordIndex SubVocab::insertWord(WordString word) {
  const WordIndex index = parent_.insertWord(word);
  return index == NoIndex ? NoIndex : insertWord(index);
}

WordIndex SubVocab::insertWord(WordIndex index) {
  const WordString spelling = parent_.lookupWord(index);
  if (!spelling) return NoIndex;
  if (wordToIndex_.find(spelling)) return index;
  indexToWord_[index] = nullptr;
  *wordToIndex_.insert(spelling) = index;
  // Parent indices can leave gaps: with nextFreeIndex_ at 3 and index 7, slots 3 to 6 become null
  // and nextFreeIndex_ ends at 8.
  for (WordIndex i = nextFreeIndex_; i < index; ++i) indexToWord_[i] = nullptr;
  indexToWord_[index] = wordToIndex_.internalKeyOf(spelling);
  if (nextFreeIndex_ < index + 1) nextFreeIndex_ = index + 1;
  return index;
}

}  // namespace ngramkit
