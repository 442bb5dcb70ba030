// The two binary forms of a back-off model. Both begin with a text header and the vocabulary's
// index map (the writing model's word indices and their spellings), so a reader maps the file's
// indices to its own vocabulary.
//  - Single file ("KELDA_BINARY_NGRAM_002"): after the map the context tree depth-first; a node
//    is its byte length (a variable-length count of at least 2, 4 or 8 bytes by its height), its
//    back-off weight, its probabilities and its children, each list in ascending word index;
//    floats big-endian.
//  - Index and data ("KELDA_BINARY_NGRAM_001"): the header names the companion files; the index
//    file lists the tree's nodes as 16-byte entries (depth, word, data offset), each node's
//    children followed by their own subtrees and ended by an entry of all-ones word and offset;
//    the data file holds each node's back-off weight and probabilities; both in host order,
//    recognised by their first number.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/lm/counts.h"
#include "engine/lm/ngram_lm.h"

namespace ngramkit {

namespace {

constexpr char kSingleFileMagic[] = "KELDA_BINARY_NGRAM_002\n";
constexpr char kIndexedMagic[] = "KELDA_BINARY_NGRAM_001\n";
constexpr std::uint64_t kIndexMarker = 0x0123456789ABCDEFull;
constexpr float kDataMarker = 98765430784.0f;
constexpr std::uint32_t kAllBits32 = 0xFFFFFFFFu;
constexpr std::uint64_t kAllBits64 = ~std::uint64_t{0};

// One entry of the index file.
struct IndexEntry {
  std::uint32_t depth;
  std::uint32_t word;
  std::uint64_t offset;
};
static_assert(sizeof(IndexEntry) == 16, "index entries are 16 bytes");

bool incompatible(File& file) {
  file.offset() << "incompatible binary format\n";
  return false;
}

// A map's keys in ascending order.
template <class V>
std::vector<WordIndex> ascendingKeys(LHash<WordIndex, V>& map) {
  std::vector<WordIndex> keys;
  keys.reserve(map.entryCount());
  LHashCursor<WordIndex, V> cursor(map);
  WordIndex key = NoIndex;
  while (cursor.next(key)) keys.push_back(key);
  std::sort(keys.begin(), keys.end());
  return keys;
}

bool writeBytes(File& file, const void* bytes, std::size_t n) {
  if (std::fwrite(bytes, 1, n, file.stream()) == n) return true;
  std::cerr << "write failure: " << std::strerror(errno) << "\n";
  return false;
}

// A companion name of the header: "*" stands for the model file's name.
bool companionName(const char* line, const char* key, File& model, std::string& name) {
  const std::size_t keyLength = std::strlen(key);
  if (std::strncmp(line, key, keyLength) != 0) return false;
  const char* p = line + keyLength;
  while (*p == ' ' || *p == '\t') ++p;
  const char* end = p;
  while (*end && *end != ' ' && *end != '\t' && *end != '\r' && *end != '\n') ++end;
  if (end == p) return false;
  name.assign(p, end);
  if (name[0] == '*') {
    // Only a named model file can stand for its companions.
    const char* own = model.name();
    if (!own || isStandardName(own)) return false;
    name = own + name.substr(1);
  }
  return true;
}

// Skips the entries of a node at the depth (its children and their subtrees) through the
// node's end entry.
bool skipToNextTrie(BinaryReader& index, File& indexFile, unsigned depth) {
  IndexEntry entry{};
  while (index.bytes(&entry, sizeof entry)) {
    if (entry.depth < depth) break;
    if (entry.depth == depth && entry.word == kAllBits32 && entry.offset == kAllBits64) return true;
  }
  indexFile.offset() << "skipToNextTrie failed for order " << depth << "\n";
  return false;
}

}  // namespace

// ---- single file ----

bool Ngram::writeBinaryTree(File& file) {
  return writeBinaryHead(file, kSingleFileMagic, order_, vocab) && writeBinaryNode(file, contextTree_, 1) &&
         !file.error();
}

bool Ngram::writeBinaryNode(File& file, ContextTree& node, unsigned depth) {
  std::FILE* out = file.stream();
  const unsigned width = depth >= order_ ? 2 : (order_ - depth < 4 ? 4 : 8);
  return writeSizedNode(file, width, order_, depth, [&] {
    LHash<WordIndex, Log10Prob>& probs = node.value().probs;
    const std::vector<WordIndex> words = ascendingKeys(probs);
    if (!writeFloatBigEndian(out, node.value().backoffWeight) || writeBinaryCount(out, words.size()) == 0)
      return false;
    for (WordIndex w : words)
      if (writeBinaryCount(out, w) == 0 || !writeFloatBigEndian(out, *probs.find(w))) return false;
    // Contexts reach order - 1 words: a node at the model's depth has no children to write.
    if (depth >= order_) return true;
    for (WordIndex w : ascendingKeys(node.children()))
      if (writeBinaryCount(out, w) == 0 || !writeBinaryNode(file, *node.find(w), depth + 1)) return false;
    return true;
  });
}

bool Ngram::readBinaryTree(File& file, bool limitVocab) {
  unsigned fileOrder = 0;
  Array<WordIndex> map(0, 0);
  BinaryReader in;
  if (!readBinaryHead(file, kSingleFileMagic, vocab, limitVocab, fileOrder, map, in)) return false;
  clear();
  return readBinaryNode(in, file, &contextTree_, order_, fileOrder, map, in.size());
}

bool Ngram::readBinaryNode(BinaryReader& in, File& file, ContextTree* node, unsigned keep, unsigned present,
                           const Array<WordIndex>& map, std::uint64_t limit) {
  if (present == 0) return true;
  const std::uint64_t start = in.offset();
  std::uint64_t size = 0;
  unsigned width = 0;
  if (!in.count(size, &width) || size < width || size > limit - start) return incompatible(file);
  const std::uint64_t end = start + size;
  if (keep == 0) return in.seek(end);
  // A word index of the file, checked against the map.
  auto wordOf = [&](WordIndex& word) {
    std::uint64_t index = 0;
    if (!in.count(index)) return incompatible(file);
    if (index >= map.size()) {
      file.offset() << "word index " << index << " out of range\n";
      return false;
    }
    word = map[static_cast<std::int64_t>(index)];
    return true;
  };
  float weight = 0.0f;
  std::uint64_t probCount = 0;
  if (!in.bigEndian(weight) || !in.count(probCount)) return incompatible(file);
  // Every probability takes at least 6 bytes of the node.
  if (in.offset() > end || probCount > (end - in.offset()) / 6) return incompatible(file);
  node->value().backoffWeight = weight;
  LHash<WordIndex, Log10Prob>& probs = node->value().probs;
  for (std::uint64_t i = 0; i < probCount; ++i) {
    WordIndex word = NoIndex;
    float prob = 0.0f;
    if (!wordOf(word)) return false;
    if (!in.bigEndian(prob)) return incompatible(file);
    if (word == NoIndex) continue;
    probs.setSize(static_cast<std::uint32_t>(probCount));
    *probs.insert(word) = prob;
  }
  while (in.offset() < end) {
    WordIndex word = NoIndex;
    if (!wordOf(word)) return false;
    // A word the vocabulary lacks, and a context beyond the model's order, is skipped whole.
    ContextTree* child = word != NoIndex && keep > 1 ? node->insert(word) : nullptr;
    if (!readBinaryNode(in, file, child, child ? keep - 1 : 0, present - 1, map, end)) return false;
  }
  if (in.offset() != end) {
    file.offset() << "data misaligned\n";
    return false;
  }
  return true;
}

// ---- index and data ----

bool Ngram::writeIndexedTree(File& file) {
  std::FILE* out = file.stream();
  if (!out) return false;
  const char* own = file.name();
  const bool named = own && !isStandardName(own);
  const std::string base = named ? own : "NGRAM";
  const std::string indexName = base + ".idx", dataName = base + ".dat";
  try {
    File index(indexName.c_str(), "wb");
    File data(dataName.c_str(), "wb");
    std::fputs(kIndexedMagic, out);
    if (named)
      std::fprintf(out, "index: %c.idx%s\ndata: %c.dat\n", '*', "", '*');
    else
      std::fprintf(out, "index: %s\ndata: %s\n", indexName.c_str(), dataName.c_str());
    vocab.writeIndexMapFile(file);
    if (!writeBytes(index, &kIndexMarker, sizeof kIndexMarker) || !writeBytes(data, &kDataMarker, sizeof kDataMarker))
      return false;
    std::uint64_t offset = sizeof kDataMarker;
    const bool ok = writeIndexedNode(index, data, contextTree_, 1, offset);
    const bool closed = index.close() && data.close();
    return ok && closed && !file.error();
  } catch (const FileError&) {
    return false;
  }
}

bool Ngram::writeIndexedNode(File& index, File& data, ContextTree& node, unsigned depth, std::uint64_t& offset) {
  LHash<WordIndex, Log10Prob>& probs = node.value().probs;
  const std::uint32_t probCount = probs.entryCount();
  const float weight = node.value().backoffWeight;
  if (!writeBytes(data, &probCount, 4) || !writeBytes(data, &weight, 4)) return false;
  LHashCursor<WordIndex, Log10Prob> cursor(probs);
  WordIndex word = NoIndex;
  while (const Log10Prob* p = cursor.next(word))
    if (!writeBytes(data, &word, 4) || !writeBytes(data, p, 4)) return false;
  offset += 8 + std::uint64_t{probCount} * 8;
  if (depth < order_) {
    LHashCursor<WordIndex, ContextTree> children(node.children());
    while (ContextTree* child = children.next(word)) {
      const IndexEntry entry{depth, word, offset};
      if (!writeBytes(index, &entry, sizeof entry) || !writeIndexedNode(index, data, *child, depth + 1, offset))
        return false;
    }
  }
  const IndexEntry end{depth, kAllBits32, kAllBits64};
  return writeBytes(index, &end, sizeof end);
}

bool Ngram::readIndexedTree(File& file, bool limitVocab) {
  const char* line = file.getline();
  if (!line || std::strcmp(line, kIndexedMagic) != 0) {
    file.position(std::cerr) << "bad binary format\n";
    return false;
  }
  std::string indexName, dataName;
  line = file.getline();
  bool ok = line && companionName(line, "index:", file, indexName);
  line = ok ? file.getline() : nullptr;
  ok = ok && line && companionName(line, "data:", file, dataName);
  if (!ok) {
    file.position(std::cerr) << "invalid binary LM format!\n";
    return false;
  }
  Array<WordIndex> map(0, 0);
  if (!vocab.readIndexMapFile(file, map, limitVocab)) return false;
  try {
    File indexFile(indexName.c_str(), "rb");
    File dataFile(dataName.c_str(), "rb");
    BinaryReader index, data;
    if (!index.open(indexFile) || !data.open(dataFile)) return false;
    std::uint64_t indexMarker = 0;
    float dataMarker = 0.0f;
    if (!index.bytes(&indexMarker, sizeof indexMarker) || indexMarker != kIndexMarker) return incompatible(indexFile);
    if (!data.bytes(&dataMarker, sizeof dataMarker) || dataMarker != kDataMarker) return incompatible(dataFile);
    clear();
    return readIndexedNode(index, data, indexFile, dataFile, contextTree_, 1, map, limitVocab);
  } catch (const FileError&) {
    return false;
  }
}

bool Ngram::readIndexedNode(BinaryReader& index, BinaryReader& data, File& indexFile, File& dataFile,
                            ContextTree& node, unsigned depth, const Array<WordIndex>& map, bool limitVocab) {
  std::uint32_t probCount = 0;
  float weight = 0.0f;
  if (!data.bytes(&probCount, 4) || !data.bytes(&weight, 4)) {
    dataFile.offset() << "failed to read from data file\n";
    return false;
  }
  if (probCount > data.remaining() / 8) return incompatible(dataFile);
  node.value().backoffWeight = weight;
  LHash<WordIndex, Log10Prob>& probs = node.value().probs;
  if (!limitVocab) probs.setSize(probCount);
  for (std::uint32_t i = 0; i < probCount; ++i) {
    std::uint32_t word = 0;
    float prob = 0.0f;
    if (!data.bytes(&word, 4) || !data.bytes(&prob, 4)) {
      dataFile.offset() << "failed to read from data file\n";
      return false;
    }
    if (word >= map.size()) {
      dataFile.offset() << "index (" << word << ") out of range\n";
      return false;
    }
    const WordIndex mapped = map[word];
    if (mapped == NoIndex) continue;
    probs.setSize(1);
    *probs.insert(mapped) = prob;
  }
  IndexEntry entry{};
  while (index.bytes(&entry, sizeof entry)) {
    if (entry.word == kAllBits32 && entry.offset == kAllBits64) return true;
    if (entry.word >= map.size()) {
      indexFile.offset() << "index (" << entry.word << ") out of range\n";
      return false;
    }
    const WordIndex mapped = map[entry.word];
    // A word the vocabulary lacks, or a context beyond the model's order, is skipped whole.
    if (mapped == NoIndex || depth >= order_) {
      if (!skipToNextTrie(index, indexFile, depth + 1)) return false;
      continue;
    }
    // Blocks lie in the order of the index: an offset never goes back.
    if (entry.offset < data.offset() || entry.offset > data.size()) return incompatible(dataFile);
    if (!data.seek(entry.offset)) return false;
    if (!readIndexedNode(index, data, indexFile, dataFile, *node.insert(mapped), depth + 1, map, limitVocab))
      return false;
  }
  return true;
}

}  // namespace ngramkit
