// The count files of NgramCounts: the text form (one n-gram and its count per line), the binary
// form (the vocabulary's index map, then a tree of nodes each led by its byte length, so a reader
// skips a subtree it does not want by its length), the directory form (unigrams, then per order
// an index of count files), and the text reading that folds small counts into meta tags.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/lm/counts.h"
#include "engine/lm/ngram_stats.h"

namespace ngramkit {

namespace {

// The newline belongs to the constant because the readers compare the whole first line with it; a
// line that merely begins with this text is taken as plain counts.
constexpr char kBinaryCountsMagic[] = "KELDA_BINARY_COUNTS_001\n";

// A count field read whole: unsigned counts as decimal digits within 32 bits, fractional counts
// as a C double (any sign).
bool parseCount(const char* text, std::uint32_t& count) { return parseUnsignedCount(text, count); }

// The number must fill the whole field: "2.5e1" gives 25, while "2.5x" and an empty field are
// refused and leave count as it was.
bool parseCount(const char* text, double& count) {
  char* stop = nullptr;
  const double value = std::strtod(text, &stop);
  if (stop == text || *stop != '\0') return false;
  count = value;
  return true;
}

// The overloads choose the encoding by count type, variable-length for integers and eight bytes
// for doubles, so a binary file has to be read with the same T it was written with.
bool writeCountValue(std::FILE* stream, std::uint32_t count) { return writeBinaryCount(stream, count) != 0; }
bool writeCountValue(std::FILE* stream, double count) { return writeDoubleBigEndian(stream, count); }

bool readCountValue(BinaryReader& in, std::uint32_t& count) {
  std::uint64_t wide = 0;
  if (!in.count(wide)) return false;
  count = static_cast<std::uint32_t>(wide);
  return true;
}
bool readCountValue(BinaryReader& in, double& count) { return in.bigEndian(count); }

// Returns false so that a reader can report and leave in one statement.
bool malformed(File& file) {
  file.offset() << "malformed count file\n";
  return false;
}

// A name an index file gives must stay inside the counts folder.
bool isPlainName(const std::string& name) {
  // Stricter than a path check needs to be: a name such as "a..b" is refused too.
  return name.find('/') == std::string::npos && name.find("..") == std::string::npos;
}

// One line of an index file: a counts file and the first n-gram in it.
struct IndexEntry {
  std::string file;
  std::vector<std::string> words;
  // The pointers borrow from this entry's strings, so the list is good only while the entry lives
  // unchanged. The closing null ends the n-gram.
  std::vector<WordString> list() const {
    std::vector<WordString> out;
    for (const std::string& w : words) out.push_back(w.c_str());
    out.push_back(nullptr);
    return out;
  }
};

}  // namespace

// The last field is the count and its slot becomes the null that ends the n-gram: "a b 3" gives 2
// with count 3. One field more than allowed is asked for, so that an overlong line shows itself. A
// line holding only a count returns 0, the same as a malformed one.
template <class T>
unsigned NgramCounts<T>::parseCountLine(char* line, WordString* words, T& count) {
  const unsigned n = Vocab::parseWords(line, words, kMaxCountFields + 1);
  if (n == 0 || n > kMaxCountFields || !parseCount(words[n - 1], count)) return 0;
  words[n - 1] = nullptr;
  return n - 1;
}

// Returns 0 both at the end of the file and for a bad line, and only the latter prints a message.
// The reading loops stop at either.
template <class T>
unsigned NgramCounts<T>::readCountLine(File& file, WordString* words, T& count) {
  char* line = file.getline();
  if (!line) return 0;
  const unsigned n = parseCountLine(line, words, count);
  if (n == 0)
    file.position(std::cerr) << "malformed N-gram count or more than " << kMaxCountFields << " words per line\n";
  return n;
}

template <class T>
void NgramCounts<T>::writeCountLine(File& file, const WordString* words, T count) {
  if (!file.stream()) return;
  Vocab::write(file, words);
  std::fprintf(file.stream(), "\t%s\n", formatCount(count));
}

// Turns words into indices in one of three ways. With limitVocab the vocabulary's validation alone
// decides; otherwise new words are added when growVocab is set, or replaced by the unknown word's
// index when it is not. False means the caller skips the line.
template <class T>
bool NgramCounts<T>::lineIndices(const WordString* words, WordIndex* indices, bool limitVocab) {
  if (limitVocab) return vocab.validateWords(words, indices, kMaxCountFields + 1);
  const unsigned n = growVocab ? vocab.insertWords(words, indices, kMaxCountFields + 1)
                               : vocab.lookupIndices(words, indices, kMaxCountFields + 1, vocab.unknownIndex());
  // A word the vocabulary could not number (no "<unk>", or its indices spent) drops the line.
  for (unsigned i = 0; i < n; ++i)
    if (indices[i] == NoIndex) return false;
  return true;
}

template <class T>
bool NgramCounts<T>::read(File& file, unsigned maxOrder, bool limitVocab) {
  char* line = file.getline();
  // An empty file is a successful read of nothing.
  if (!line) return true;
  if (std::strcmp(line, kBinaryCountsMagic) == 0) {
    return readFromFirstByte(file, [&](File& binary) { return readCountsBinary(binary, maxOrder, limitVocab); });
  }
  // The line was only looked at to tell the format; it is the first count line and has to be read
  // again.
  file.pushBackLine();

  WordString words[kMaxCountFields + 2];
  WordIndex indices[kMaxCountFields + 1];
  T count = T();
  for (unsigned n; (n = readCountLine(file, words, count)) != 0;) {
    if (n > maxOrder || !lineIndices(words, indices, limitVocab)) continue;
    // Counts add up, so "a b 2" and "a b 3" leave 5, and reading a second file merges it into the
    // first. Lines longer than maxOrder are skipped, which means a maxOrder of 0 stores nothing
    // here, unlike in write.
    storeCount(indices) += count;
  }
  return true;
}

// Stores n-grams that reach the minimum for their length and counts the others by meta tag under
// their context. minCounts needs maxOrder entries, the first for unigrams. With a bigram minimum
// of 3, "a b 2" adds one to the tag for count 2 and "a c 5" is stored; when the context "a" ends,
// the tag count is merged beneath it. Had no bigram of "a" been stored, the tag count would be
// dropped.
template <class T>
bool NgramCounts<T>::readMinCounts(File& file, unsigned maxOrder, const T* minCounts, bool limitVocab) {
  char* line = file.getline();
  if (!line) return true;
  if (std::strcmp(line, kBinaryCountsMagic) == 0) {
    std::cerr << "binary format not yet support in readMinCounts\n";
    return false;
  }
  file.pushBackLine();

  // Per n-gram length: the context seen last, the meta-tag counts waiting for it, and whether
  // it kept an n-gram of its own.
  std::vector<std::vector<WordIndex>> lastContext(maxOrder + 1);
  // Indexed by n-gram length itself, so slot 0 stays unused.
  std::vector<LHash<WordIndex, T>> pending(maxOrder + 1);
  std::vector<bool> kept(maxOrder + 1, false);
  auto flush = [&](unsigned k) {
    if (!kept[k]) return;
    std::vector<WordIndex> context(lastContext[k]);
    // The terminator goes on a copy, because lastContext is compared without one.
    context.push_back(NoIndex);
    mergeCounts(context.data(), pending[k]);
    kept[k] = false;
  };

  WordString words[kMaxCountFields + 2];
  WordIndex indices[kMaxCountFields + 1];
  T count = T();
  for (unsigned n; (n = readCountLine(file, words, count)) != 0;) {
    if (n > maxOrder || !lineIndices(words, indices, limitVocab)) continue;
    const bool small = count < minCounts[n - 1];
    WordIndex meta = NoIndex;
    if (small) {
      // A zero count gets no tag, and a count whose tag the vocabulary does not give is dropped as
      // well.
      if (count == T(0)) continue;
      // The cast takes the whole part of a fractional count, so 2.7 is tagged as 2.
      meta = vocab.metaWordOfType(static_cast<unsigned>(count));
      if (meta == NoIndex) continue;
    }
    const std::vector<WordIndex> context(indices, indices + n - 1);
    // Unigrams have an empty context that equals the initial one, so they are flushed only after
    // the loop. For longer n-grams a run of adjacent lines with one context is folded as a group,
    // so the file should keep such lines together.
    if (context != lastContext[n]) {
      flush(n);
      // Cleared after the flush, which still needs the tags; for a context that stored nothing
      // this discards them.
      pending[n].clear(0);
      lastContext[n] = context;
    }
    if (small) {
      *pending[n].insert(meta) += T(1);
    } else {
      storeCount(indices) += count;
      kept[n] = true;
    }
  }
  // The last context of each length has no later line to trigger its flush.
  for (unsigned k = maxOrder; k >= 1; --k) flush(k);
  return true;
}

// Reads 1gms/vocab first, then for each longer order the files named by its index, such as
// 2gms/2gm.idx for bigrams. The first file that cannot be opened ends the read with false, and the
// counts already added stay.
template <class T>
bool NgramCounts<T>::readCountDirectory(const char* directory, unsigned maxOrder, bool limitVocab) {
  const std::string root(directory ? directory : "");
  auto readCounts = [&](const std::string& path, unsigned n, const IndexEntry* entry, const IndexEntry* next) {
    File file(path.c_str(), "r", 0);
    if (!file.stream()) {
      std::perror(path.c_str());
      return false;
    }
    // An index line gives only the first n-gram of its file, so the next line's n-gram serves as
    // the upper bound, and the last file has none. A file whose range holds nothing for the
    // vocabulary is skipped as a success. The unigram file has no entry and is read regardless.
    if (entry && limitVocab) {
      const std::vector<WordString> first = entry->list();
      const std::vector<WordString> after = next ? next->list() : std::vector<WordString>();
      if (!vocab.ngramsInRange(first.data(), next ? after.data() : nullptr)) return true;
    }
    if (debugOn(1)) debugStream() << "reading " << path << "\n";
    return read(file, n, limitVocab);
  };
  if (!readCounts(root + "/1gms/vocab", 1, nullptr, nullptr)) return false;

  for (unsigned n = 2; n <= maxOrder; ++n) {
    const std::string folder = root + "/" + std::to_string(n) + "gms/";
    const std::string indexPath = folder + std::to_string(n) + "gm.idx";
    File index(indexPath.c_str(), "r", 0);
    if (!index.stream()) {
      std::perror(indexPath.c_str());
      return false;
    }
    // The whole index is loaded before any file is read, since the loop below holds pointers to
    // neighbouring entries, which a later push_back could invalidate.
    std::vector<IndexEntry> entries;
    std::vector<WordString> fields(n + 3);
    while (char* line = index.getline()) {
      // A file name and n words are expected, so three fields for bigrams. The limit of n + 2 lets
      // one extra field be noticed.
      if (Vocab::parseWords(line, fields.data(), n + 2) != n + 1) {
        index.position(std::cerr) << "malformed index entry\n";
        return false;
      }
      // The entry copies the strings so that it outlives the line they were parsed from.
      IndexEntry entry{fields[0], std::vector<std::string>(fields.begin() + 1, fields.begin() + n + 1)};
      if (!isPlainName(entry.file)) {
        index.position(std::cerr) << "index entry names a file outside its folder: " << entry.file << "\n";
        return false;
      }
      entries.push_back(std::move(entry));
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const IndexEntry* next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
      if (!readCounts(folder + entries[i].file, n, &entries[i], next)) return false;
    }
  }
  return true;
}

template <class T>
bool NgramCounts<T>::write(File& file, unsigned maxOrder, bool sorted) {
  if (!file.stream() || file.error()) return false;
  std::string words;
  return writeNode(file, counts, 1, maxOrder, sorted, words) && !file.error();
}

// Walks the tree depth first, with words holding the text of the path so far. Each child cuts it
// back to base before adding its own spelling: below "the " come "the cat" and then "the dog". A
// maxOrder of 0 prints the n-grams of every length, another value only those of exactly that
// length.
template <class T>
bool NgramCounts<T>::writeNode(File& file, Trie<WordIndex, T>& node, unsigned depth, unsigned maxOrder, bool sorted,
                               std::string& words) {
  LHashCursor<WordIndex, Trie<WordIndex, T>> cursor(node.children(), sorted ? Vocab::compareByIndex(&vocab) : nullptr);
  const std::size_t base = words.size();
  WordIndex word = NoIndex;
  while (Trie<WordIndex, T>* child = cursor.next(word)) {
    if (file.error()) return false;
    const WordString spelling = vocab.lookupWord(word);
    if (!spelling) {
      std::cerr << "undefined word index " << word << "\n";
      // Skips the whole subtree, as its n-grams could not be spelled either.
      continue;
    }
    words.resize(base);
    words += spelling;
    if (maxOrder == 0 || depth == maxOrder)
      std::fprintf(file.stream(), "%s\t%s\n", words.c_str(), formatCount(child->value()));
    if (maxOrder == 0 || depth < maxOrder) {
      words += ' ';
      if (!writeNode(file, *child, depth + 1, maxOrder, sorted, words)) return false;
    }
  }
  words.resize(base);
  return true;
}

// A maxOrder of 0 writes every order with its counts. Otherwise the tree is cut at maxOrder and
// the shorter n-grams, needed as paths, are written with a count of 0.
template <class T>
bool NgramCounts<T>::writeCountsBinary(File& file, unsigned maxOrder) {
  const unsigned top = maxOrder ? maxOrder : order;
  if (!writeBinaryHead(file, kBinaryCountsMagic, top, vocab)) return false;
  return writeBinaryNode(file, counts, 1, top, maxOrder != 0) && !file.error();
}

template <class T>
bool NgramCounts<T>::writeBinaryNode(File& file, Trie<WordIndex, T>& node, unsigned level, unsigned top,
                                     bool zeroShorter) {
  // Entries at the top level have no node after them; the reader matches this by stopping when
  // present reaches 0.
  if (level > top) return true;
  std::FILE* out = file.stream();
  // A first guess by the likely size of the subtree, which writeSizedNode widens if needed. With
  // top 5, level 5 starts at 2 bytes, levels 2 to 4 at 4 and level 1 at 8.
  const unsigned width = level == top ? 2 : (top - level <= 3 ? 4 : 8);
  return writeSizedNode(file, width, top, level, [&] {
    // Created inside the callback so that a repeated pass starts from the first child again.
    LHashCursor<WordIndex, Trie<WordIndex, T>> cursor(node.children());
    WordIndex word = NoIndex;
    while (Trie<WordIndex, T>* child = cursor.next(word)) {
      const T count = zeroShorter && level < top ? T(0) : child->value();
      if (writeBinaryCount(out, word) == 0 || !writeCountValue(out, count)) return false;
      // Below the top level a child's node is written even when it has no children, so the reader
      // can expect one after each entry.
      if (!writeBinaryNode(file, *child, level + 1, top, zeroShorter)) return false;
    }
    return true;
  });
}

template <class T>
bool NgramCounts<T>::readCountsBinary(File& file, unsigned maxOrder, bool limitVocab) {
  unsigned fileOrder = 0;
  Array<WordIndex> map(0, 0);
  BinaryReader in;
  if (!readBinaryHead(file, kBinaryCountsMagic, vocab, limitVocab, fileOrder, map, in)) return false;
  return readBinaryNode(in, file, &counts, maxOrder, fileOrder, map, in.size());
}

// Here keep counts the orders still to be stored and present those still in the file. Reading a
// trigram file with maxOrder 2 starts at 2 and 3; below a bigram they are 0 and 1, and that node
// is skipped by its length.
template <class T>
bool NgramCounts<T>::readBinaryNode(BinaryReader& in, File& file, Trie<WordIndex, T>* node, unsigned keep,
                                    unsigned present, const Array<WordIndex>& map, std::uint64_t limit) {
  if (present == 0) return true;
  const std::uint64_t start = in.offset();
  std::uint64_t length = 0;
  unsigned width = 0;
  // The length covers its own field, so a value smaller than the field's width cannot be right.
  if (!in.count(length, &width) || length < width || length > limit - start) return malformed(file);
  const std::uint64_t end = start + length;
  // This must come before the loop: for an unwanted word node is null, and its keep of 0 makes the
  // call return here.
  if (keep == 0) return in.seek(end);
  while (in.offset() < end) {
    std::uint64_t index = 0;
    T count = T();
    if (!in.count(index)) return malformed(file);
    // The const access to map does no range check of its own, so the index has to be tested first.
    if (index >= map.size()) {
      file.offset() << "word index " << index << " out of range\n";
      return false;
    }
    if (!readCountValue(in, count)) return malformed(file);
    const WordIndex word = map[static_cast<std::int64_t>(index)];
    Trie<WordIndex, T>* child = nullptr;
    if (word != NoIndex) {
      child = node->insert(word);
      // Added rather than assigned, so a binary file merges into counts already held.
      child->value() += count;
    }
    // Called for an unwanted word too, because its subtree still lies in the stream and must be
    // stepped over.
    if (!readBinaryNode(in, file, child, child ? keep - 1 : 0, present - 1, map, end)) return false;
  }
  // The entries must end exactly where the node's length says; going past it means that the length
  // and the contents disagree.
  if (in.offset() != end) {
    file.offset() << "data misaligned\n";
    return false;
  }
  return true;
}

// The class is instantiated beside its other members (ngram_stats.cpp); its count-file members here.
#define VEK_COUNT_FILES(T)                                                                               \
  template unsigned NgramCounts<T>::parseCountLine(char*, WordString*, T&);                              \
  template unsigned NgramCounts<T>::readCountLine(File&, WordString*, T&);                               \
  template void NgramCounts<T>::writeCountLine(File&, const WordString*, T);                             \
  template bool NgramCounts<T>::read(File&, unsigned, bool);                                             \
  template bool NgramCounts<T>::readMinCounts(File&, unsigned, const T*, bool);                          \
  template bool NgramCounts<T>::readCountDirectory(const char*, unsigned, bool);                         \
  template bool NgramCounts<T>::write(File&, unsigned, bool);                                            \
  template bool NgramCounts<T>::writeCountsBinary(File&, unsigned);                                      \
  template bool NgramCounts<T>::readCountsBinary(File&, unsigned, bool);                                 \
  template bool NgramCounts<T>::lineIndices(const WordString*, WordIndex*, bool);                        \
  template bool NgramCounts<T>::writeNode(File&, Trie<WordIndex, T>&, unsigned, unsigned, bool, std::string&); \
  template bool NgramCounts<T>::writeBinaryNode(File&, Trie<WordIndex, T>&, unsigned, unsigned, bool);   \
  template bool NgramCounts<T>::readBinaryNode(BinaryReader&, File&, Trie<WordIndex, T>*, unsigned, unsigned, \
                                               const Array<WordIndex>&, std::uint64_t);
// The member bodies are visible only in this file, so a count type needs its line here to be
// usable elsewhere. A new member defined above belongs in the macro, or callers in other files may
// fail to link.
VEK_COUNT_FILES(std::uint32_t)
VEK_COUNT_FILES(double)
#undef VEK_COUNT_FILES

}  // namespace ngramkit
