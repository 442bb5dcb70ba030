/*
 * Numbers words and keeps both directions of the mapping, along with the non-event marks and
 * meta-word types of the indices. Each spelling passes through the same case folding before it
 * reaches the map, so insertions, lookups and removals agree on the key. Several spellings may
 * share an index as aliases, but an index has one spelling of its own, which points into the map's
 * key. Printing and comparing index sequences are static and depend on vocabularies registered in
 * the shared toolkit state, so the wanted one must be registered first. Word and index sequences
 * end with a null pointer or NoIndex.
 */
#include "engine/lm/vocab.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <vector>

namespace ngramkit {

namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// strcmp promises just the sign of its result, so it is reduced to -1, 0 or 1.
int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

int compareSpellings(WordString a, WordString b) { return std::strcmp(a, b); }

bool beginsWith(const std::string& word, WordString prefix) {
  const std::size_t n = std::strlen(prefix);
  return word.size() >= n && word.compare(0, n, prefix) == 0;
}

// Meta tags take types below 2^31.
constexpr unsigned long kMetaTypeLimit = 2147483648ul;

// The index of an index-map line (the "%u" reading); indices beyond what one vocabulary can
// number are refused with the malformed-line message.
bool parseMapIndex(const char* text, unsigned& index) {
  char* end = nullptr;
  // strtoul sets errno on overflow but does not clear it on success. Text after the digits is
  // ignored: "12x" reads as 12.
  errno = 0;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (end == text || errno == ERANGE || value > kMaxMapEntries) return false;
  index = static_cast<unsigned>(value);
  return true;
}

}  // namespace

Vocab::Vocab() {
  // The newest vocabulary becomes the one that prints index sequences, until another is built or
  // makeOutputVocab is called.
  toolkitState().outputVocab = this;
  unknownIndex_ = Vocab::insertWord("<unk>");
  sentenceStartIndex_ = Vocab::insertWord("<s>");
  sentenceEndIndex_ = Vocab::insertWord("</s>");
  pauseWordIndex_ = Vocab::insertWord("-pau-");
  // The unknown word is not marked here, because isNonEventWord decides its status from
  // unknownIsWord() at each query.
  Vocab::markNonEvent(sentenceStartIndex_);
  Vocab::markNonEvent(pauseWordIndex_);
}

// Clears the shared pointers that still name this vocabulary, so that later printing or comparing
// does not follow them; a registration of another vocabulary stays.
Vocab::~Vocab() {
  ToolkitState& state = toolkitState();
  if (state.outputVocab == this) state.outputVocab = nullptr;
  if (state.compareVocab == this) state.compareVocab = nullptr;
}

// Folds ASCII capitals alone; other bytes pass unchanged. The setting must be final before words
// are added: a word stored as "Cat" is not found once lookups ask for "cat".
std::string Vocab::spellingOf(WordString word) {
  std::string s(word);
  if (lowerCase())
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Unlike lookupIndex, this never adds a word, not even a meta word.
WordIndex Vocab::knownIndex(WordString word) const {
  // lowerCase() is a reference accessor (non-const); reading it changes nothing.
  const std::string s = const_cast<Vocab*>(this)->spellingOf(word);
  const WordIndex* at = wordToIndex_.find(s.c_str());
  return at ? *at : NoIndex;
}

// Returns the existing index when the spelling is already known, be it a word or an alias, and
// NoIndex for null or when the index limit is reached.
WordIndex Vocab::insertWord(WordString word) {
  if (!word) return NoIndex;
  const std::string s = spellingOf(word);
  if (const WordIndex* at = wordToIndex_.find(s.c_str())) return *at;
  if (nextFreeIndex_ == indexLimit_) return NoIndex;
  const WordIndex index = nextFreeIndex_;
  // The index's place first: when it cannot grow, the word is not half added.
  indexToWord_[index] = nullptr;
  *wordToIndex_.insert(s.c_str()) = index;
  // The reverse table borrows the map's key instead of owning a copy, so the pointer lasts no
  // longer than the map entry.
  indexToWord_[index] = wordToIndex_.internalKeyOf(s.c_str());
  const WordString prefix = metaWordPrefix();
  // With the prefix "@", "@" has type 0, "@7" has type 7, and "@x" stays an ordinary word. The
  // prefix is compared with the folded spelling, so under lowerCase() it must be lower case to
  // match.
  if (prefix && beginsWith(s, prefix)) {
    const char* rest = s.c_str() + std::strlen(prefix);
    if (*rest == '\0') {
      *metaWordTypes_.insert(index) = 0;
    } else {
      char* end = nullptr;
      errno = 0;
      const unsigned long type = std::strtoul(rest, &end, 10);
      if (end != rest && errno != ERANGE && type < kMetaTypeLimit) *metaWordTypes_.insert(index) = static_cast<unsigned>(type);
    }
  }
  ++nextFreeIndex_;
  return index;
}

// Makes a further spelling lead to an existing index; lookupWord keeps returning the index's own
// spelling. An alias equal to that spelling changes nothing.
WordIndex Vocab::insertWordAlias(WordIndex index, WordString alias) {
  if (!alias) return NoIndex;
  const std::string a = spellingOf(alias);
  const WordString own = lookupWord(index);
  if (!own) return NoIndex;
  if (std::strcmp(own, a.c_str()) != 0) {
    // The alias may already be in use. If it was a word of its own, that word goes with its index
    // and marks; if it was an alias, just that entry goes.
    remove(a.c_str());
    *wordToIndex_.insert(a.c_str()) = index;
  }
  return index;
}

WordString Vocab::lookupWord(WordIndex index) const {
  // Indices not yet handed out give null here, as do removed ones through their cleared entry.
  if (index >= nextFreeIndex_ || !indexToWord_.holds(index)) return nullptr;
  return indexToWord_[index];
}

WordIndex Vocab::lookupIndex(WordString word, WordIndex defaultIndex) {
  if (!word) return defaultIndex;
  const std::string s = spellingOf(word);
  if (const WordIndex* at = wordToIndex_.find(s.c_str())) return *at;
  const WordString prefix = metaWordPrefix();
  // Looking up an unseen meta word adds it, so this method can change the vocabulary and the
  // default is not returned for it.
  if (prefix && beginsWith(s, prefix)) return insertWord(s.c_str());
  return defaultIndex;
}

// The index must have a spelling, which both callers check. The number is not handed out again,
// since nextFreeIndex_ is not lowered.
void Vocab::removeIndex(WordIndex index) {
  // The spelling is the map's own key: keep a copy for the removal, which frees it.
  const std::string spelling(indexToWord_[index]);
  indexToWord_[index] = nullptr;
  wordToIndex_.remove(spelling.c_str());
  nonEvents_.remove(index);
  metaWordTypes_.remove(index);
  // A special word that is removed must not leave its index behind, or later tests would match a
  // word that no longer exists.
  for (WordIndex* special : {&sentenceStartIndex_, &sentenceEndIndex_, &unknownIndex_, &pauseWordIndex_})
    if (*special == index) *special = NoIndex;
}

void Vocab::remove(WordString word) {
  if (!word) return;
  const std::string s = spellingOf(word);
  const WordIndex* at = wordToIndex_.find(s.c_str());
  if (!at) return;
  const WordIndex index = *at;
  const WordString own = lookupWord(index);
  // A spelling that differs from the index's own is an alias: it is dropped alone, and the word
  // keeps its index and marks.
  if (!own || std::strcmp(own, s.c_str()) != 0) {
    wordToIndex_.remove(s.c_str());
    return;
  }
  removeIndex(index);
}

void Vocab::remove(WordIndex index) {
  if (!lookupWord(index)) return;
  removeIndex(index);
}

bool Vocab::isNonEventWord(WordIndex index) {
  // Removal sets special indices to NoIndex, so without this test NoIndex could match a removed
  // unknown word.
  if (index == NoIndex) return false;
  return (!unknownIsWord() && index == unknownIndex()) || nonEvents_.find(index) != nullptr;
}

bool Vocab::isNonEventWord(WordString word) { return isNonEventWord(lookupIndex(word, NoIndex)); }

// Adds the word first if it is new; a failed insertion passes NoIndex on, which the other overload
// returns.
WordIndex Vocab::markNonEvent(WordString word) { return markNonEvent(insertWord(word)); }

WordIndex Vocab::markNonEvent(WordIndex index) {
  if (!lookupWord(index)) return NoIndex;
  *nonEvents_.insert(index) = 1;
  return index;
}

// Marks every spelling found in other, not just its non-events. A failure makes the result false,
// but the remaining words are still marked.
bool Vocab::markNonEvents(Vocab& other) {
  bool all = true;
  // Spellings are copied first: marking may add words to this vocabulary, which may be other.
  std::vector<std::string> words;
  VocabIter iter(other, false);
  for (WordString w = iter.next(); w; w = iter.next()) words.emplace_back(w);
  for (const std::string& w : words)
    if (markNonEvent(w.c_str()) == NoIndex) all = false;
  return all;
}

// Returns whether a mark was there. The unknown word can remain a non-event afterwards, since that
// also depends on unknownIsWord().
bool Vocab::unmarkNonEvent(WordIndex index) {
  if (!lookupWord(index)) return false;
  bool found = false;
  nonEvents_.remove(index, &found);
  return found;
}

// The end mark is written only if there is room: three words with capacity 3 fill the buffer
// without one, while capacity 4 puts null in words[3]. An index without a spelling leaves a null
// inside the sequence.
unsigned Vocab::lookupWords(const WordIndex* indices, WordString* words, unsigned capacity) const {
  unsigned n = 0;
  for (; n < capacity && indices[n] != NoIndex; ++n) words[n] = lookupWord(indices[n]);
  if (n < capacity) words[n] = nullptr;
  return n;
}

// A word that cannot be added stores NoIndex, which length() and the other sequence functions take
// as the end, although the returned count goes on past it.
unsigned Vocab::insertWords(const WordString* words, WordIndex* indices, unsigned capacity) {
  unsigned n = 0;
  for (; n < capacity && words[n]; ++n) indices[n] = insertWord(words[n]);
  if (n < capacity) indices[n] = NoIndex;
  return n;
}

unsigned Vocab::lookupIndices(const WordString* words, WordIndex* indices, unsigned capacity,
                              WordIndex defaultIndex) {
  unsigned n = 0;
  for (; n < capacity && words[n]; ++n) indices[n] = lookupIndex(words[n], defaultIndex);
  if (n < capacity) indices[n] = NoIndex;
  return n;
}

bool Vocab::validateWords(const WordString* words, WordIndex* indices, unsigned capacity) {
  unsigned n = 0;
  for (; n < capacity && words[n]; ++n) {
    indices[n] = lookupIndex(words[n], NoIndex);
    // The failing entry is itself NoIndex, so the indices found so far form a terminated sequence.
    if (indices[n] == NoIndex) return false;
  }
  if (n < capacity) indices[n] = NoIndex;
  return true;
}

void Vocab::write(File& file, bool sorted) const {
  VocabIter iter(const_cast<Vocab&>(*this), sorted);
  for (WordString w = iter.next(); w; w = iter.next()) {
    if (file.error()) break;
    std::fprintf(file.stream(), "%s\n", w);
  }
}

// Takes the first word of each line and ignores the rest. The count is of lines accepted, so
// repeated words count again.
unsigned Vocab::read(File& file) {
  unsigned count = 0;
  while (char* line = file.getline()) {
    WordString words[2];
    if (parseWords(line, words, 2) == 0) continue;
    if (insertWord(words[0]) == NoIndex) {
      file.position(std::cerr) << "warning: failed to add " << words[0] << " to vocabulary\n";
      continue;
    }
    ++count;
  }
  return count;
}

unsigned Vocab::readAliasFile(File& file) {
  unsigned count = 0;
  while (char* line = file.getline()) {
    WordString words[3];
    const unsigned n = parseWords(line, words, 3);
    if (n == 0) continue;
    if (n < 2) {
      file.position(std::cerr) << "warning: line contains only one token\n";
      continue;
    }
    // A line reads "alias word". The word is added first because the alias needs its index.
    const WordIndex index = insertWord(words[1]);
    if (index == NoIndex) {
      file.position(std::cerr) << "warning: failed to add " << words[1] << " to vocabulary\n";
      continue;
    }
    if (insertWordAlias(index, words[0]) == NoIndex) {
      file.position(std::cerr) << "warning: failed to add alias " << words[0] << " for word " << words[1]
                               << " to vocabulary\n";
      continue;
    }
    ++count;
  }
  return count;
}

void Vocab::makeOutputVocab() { toolkitState().outputVocab = this; }

bool Vocab::readIndexMapFile(File& file, Array<WordIndex>& map, bool limit) {
  while (char* line = file.getline()) {
    WordString words[3];
    const unsigned n = parseWords(line, words, 3);
    if (n == 0) continue;
    // A lone "." ends the map and leaves what follows in the file to the next reader; the end of
    // the file is accepted as well.
    if (n == 1 && std::strcmp(words[0], ".") == 0) return true;
    unsigned index = 0;
    if (n < 2 || !parseMapIndex(words[0], index)) {
      file.position(std::cerr) << "malformed vocab index line\n";
      return false;
    }
    // Translates the file's numbering into this vocabulary's: "7 cat" sets map[7] to the index
    // "cat" has here. With limit, an ordinary word not in the vocabulary maps to NoIndex instead
    // of being added.
    map[index] = limit ? lookupIndex(words[1], NoIndex) : insertWord(words[1]);
  }
  return true;
}

// Writes the format readIndexMapFile reads, sorted by spelling. Aliases get lines of their own,
// repeating the index.
void Vocab::writeIndexMapFile(File& file) const {
  if (!file.stream()) return;
  VocabIter iter(const_cast<Vocab&>(*this), true);
  WordIndex index = NoIndex;
  for (WordString w = iter.next(index); w; w = iter.next(index)) std::fprintf(file.stream(), "%u %s\n", index, w);
  std::fprintf(file.stream(), ".\n");
}

void Vocab::reportMemory(MemoryTally& stats) const {
  stats.total += sizeof(*this) - sizeof(wordToIndex_) - sizeof(indexToWord_);
  wordToIndex_.reportMemory(stats);
  indexToWord_.reportMemory(stats);
}

WordIndex Vocab::metaWordOfType(unsigned type) {
  const WordString prefix = metaWordPrefix();
  if (!prefix) return NoIndex;
  // Type 0 is spelled as the bare prefix and others with the number appended, matching insertWord:
  // for "@", type 3 is "@3".
  if (type == 0) return lookupIndex(prefix, NoIndex);
  return lookupIndex((std::string(prefix) + std::to_string(type)).c_str(), NoIndex);
}

unsigned Vocab::metaWordType(WordIndex index) const {
  const unsigned* type = metaWordTypes_.find(index);
  // Stored types are below 2^31, so this value cannot be mistaken for one.
  return type ? *type : 0xFFFFFFFFu;
}

// Tells whether the vocabulary can form an n-gram between two bounds in byte order; a null bound
// is open. With "a" and "e" the sole words from "a" upward, the range "b" to "d" gives false, and
// adding "c" makes it true.
bool Vocab::ngramsInRange(const WordString* start, const WordString* end) const {
  // A bound whose words are used up counts as reached, which is a hit.
  if ((start && !start[0]) || (end && !end[0])) return true;
  if (start && end && std::strcmp(start[0], end[0]) == 0 && knownIndex(start[0]) != NoIndex)
    return ngramsInRange(start + 1, end + 1);
  // Below the start's first word the end no longer limits the rest, so that bound is dropped; the
  // next line does the reverse for the end.
  if (start && knownIndex(start[0]) != NoIndex && ngramsInRange(start + 1, nullptr)) return true;
  if (end && knownIndex(end[0]) != NoIndex && ngramsInRange(nullptr, end + 1)) return true;
  VocabIter iter(const_cast<Vocab&>(*this), false);
  for (WordString w = iter.next(); w; w = iter.next())
    if ((!start || std::strcmp(start[0], w) < 0) && (!end || std::strcmp(w, end[0]) < 0)) return true;
  return false;
}

// Splits the line in place, so the words point into the caller's buffer and last as long as its
// contents. For "a  b" with max 3 it returns 2 and sets words[2] to null. When max words are found
// there is no null, and the rest of the line stays unsplit.
unsigned Vocab::parseWords(char* line, WordString* words, unsigned max) {
  unsigned n = 0;
  char* p = line;
  while (n < max) {
    while (*p && isSeparator(*p)) ++p;
    if (!*p) break;
    words[n++] = p;
    while (*p && !isSeparator(*p)) ++p;
    if (*p) *p++ = '\0';
  }
  if (n < max) words[n] = nullptr;
  return n;
}

unsigned Vocab::length(const WordIndex* indices) {
  unsigned n = 0;
  while (indices[n] != NoIndex) ++n;
  return n;
}

unsigned Vocab::length(const WordString* words) {
  unsigned n = 0;
  while (words[n]) ++n;
  return n;
}

// The target needs room for the sequence and its end mark.
WordIndex* Vocab::copy(WordIndex* to, const WordIndex* from) {
  unsigned i = 0;
  for (; from[i] != NoIndex; ++i) to[i] = from[i];
  to[i] = NoIndex;
  return to;
}

WordString* Vocab::copy(WordString* to, const WordString* from) {
  unsigned i = 0;
  for (; from[i]; ++i) to[i] = from[i];
  to[i] = nullptr;
  return to;
}

bool Vocab::contains(const WordIndex* indices, WordIndex index) {
  for (unsigned i = 0; indices[i] != NoIndex; ++i)
    if (indices[i] == index) return true;
  return false;
}

WordIndex* Vocab::reverse(WordIndex* indices) {
  const unsigned n = length(indices);
  for (unsigned i = 0; i < n / 2; ++i) std::swap(indices[i], indices[n - 1 - i]);
  return indices;
}

WordString* Vocab::reverse(WordString* words) {
  const unsigned n = length(words);
  for (unsigned i = 0; i < n / 2; ++i) std::swap(words[i], words[n - 1 - i]);
  return words;
}

void Vocab::write(File& file, const WordString* words) {
  if (!file.stream()) return;
  for (unsigned i = 0; words[i]; ++i) std::fprintf(file.stream(), i ? " %s" : "%s", words[i]);
}

// Appends to the text without clearing it. On -1 the text may already hold some of the words.
int Vocab::writeBuf(std::string& text, const WordString* words) {
  try {
    for (unsigned i = 0; words[i]; ++i) {
      if (i) text += ' ';
      text += words[i];
    }
  } catch (const std::bad_alloc&) {
    return -1;
  } catch (const std::length_error&) {
    return -1;
  }
  return 0;
}

std::ostream& Vocab::print(std::ostream& out, const WordString* words) {
  for (unsigned i = 0; words[i]; ++i) out << (i ? " " : "") << words[i];
  return out;
}

// Spellings come from the registered output vocabulary, hence the makeOutputVocab calls before
// printing. Without one, or for an index with no spelling, it prints UNKNOWN.
std::ostream& Vocab::print(std::ostream& out, const WordIndex* indices) {
  const Vocab* vocab = toolkitState().outputVocab;
  for (unsigned i = 0; indices[i] != NoIndex; ++i) {
    const WordString w = vocab ? vocab->lookupWord(indices[i]) : nullptr;
    out << (i ? " " : "") << (w ? w : "UNKNOWN");
  }
  return out;
}

int Vocab::compare(WordIndex a, WordIndex b) {
  if (const Vocab* vocab = toolkitState().compareVocab) {
    // A removed index has no spelling and sorts as the empty word.
    const WordString wa = vocab->lookupWord(a);
    const WordString wb = vocab->lookupWord(b);
    return sign(std::strcmp(wa ? wa : "", wb ? wb : ""));
  }
  // The higher index first, by the sign of b - a taken without overflow.
  return b > a ? 1 : (b < a ? -1 : 0);
}

// The first differing word decides; a sequence that is a prefix of the other sorts first, so "a b"
// comes before "a b c".
int Vocab::compare(const WordString* a, const WordString* b) {
  for (unsigned i = 0;; ++i) {
    if (!a[i]) return b[i] ? -1 : 0;
    if (!b[i]) return 1;
    if (const int c = std::strcmp(a[i], b[i])) return sign(c);
  }
}

int Vocab::compare(const WordIndex* a, const WordIndex* b) {
  for (unsigned i = 0;; ++i) {
    if (a[i] == NoIndex) return b[i] != NoIndex ? -1 : 0;
    if (b[i] == NoIndex) return 1;
    if (const int c = compare(a[i], b[i])) return c;
  }
}

// The returned function carries no vocabulary of its own, so the choice is shared by all
// comparisons until the next call here or to compareIndexSequences. Null selects the order by
// index, in which 5 comes before 3.
Vocab::IndexCompare Vocab::compareByIndex(const Vocab* vocab) {
  toolkitState().compareVocab = vocab;
  return static_cast<IndexCompare>(&Vocab::compare);
}

Vocab::IndexSequenceCompare Vocab::compareIndexSequences(const Vocab* vocab) {
  toolkitState().compareVocab = vocab;
  return static_cast<IndexSequenceCompare>(&Vocab::compare);
}

// Walks the spelling map, so aliases are visited as well as words; unsorted iteration follows the
// map's own order.
VocabIter::VocabIter(Vocab& vocab, bool sorted)
    : cursor_(vocab.wordToIndex_, sorted ? &compareSpellings : nullptr) {}

// At the end index keeps its last value, so the null return is what ends a loop.
WordString VocabIter::next(WordIndex& index) {
  WordString word = nullptr;
  const WordIndex* at = cursor_.next(word);
  if (!at) return nullptr;
  index = *at;
  return word;
}

}  // namespace ngramkit
