// The ARPA back-off text of a model: written to a File or into a growing heap buffer, and read
// back. Sections list the n-grams of each length oldest word first, sorted depth-first through the
// context tree (most recent context word first), children and words in byte order of their
// spellings.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/lm/ngram_lm.h"

namespace ngramkit {

namespace {

constexpr std::uint64_t kGrowStep = 10485760;  // 10 MiB

// Every word index's rank in the byte order of its spelling (indices without one rank last).
std::vector<std::uint32_t> spellingRanks(Vocab& vocab) {
  // Spellings are compared in this one sort; afterwards each tree node sorts its entries by
  // comparing integers. An empty vocabulary has NoIndex as its highest index and gives an empty
  // table.
  const WordIndex highest = vocab.highestIndex();
  std::vector<WordIndex> indices;
  if (highest != NoIndex)
    for (WordIndex i = 0; i <= highest; ++i)
      if (vocab.lookupWord(i)) indices.push_back(i);
  std::sort(indices.begin(), indices.end(), [&](WordIndex x, WordIndex y) {
    return std::strcmp(vocab.lookupWord(x), vocab.lookupWord(y)) < 0;
  });
  std::vector<std::uint32_t> rank(highest == NoIndex ? 0 : std::size_t{highest} + 1, 0xFFFFFFFFu);
  for (std::size_t r = 0; r < indices.size(); ++r) rank[indices[r]] = static_cast<std::uint32_t>(r);
  return rank;
}

// A map's entries sorted by the spelling ranks of their keys.
template <class V>
std::vector<std::pair<WordIndex, V*>> sortedEntries(LHash<WordIndex, V>& map, const std::vector<std::uint32_t>& rank) {
  std::vector<std::pair<WordIndex, V*>> out;
  out.reserve(map.entryCount());
  LHashCursor<WordIndex, V> cursor(map);
  WordIndex key = NoIndex;
  while (V* value = cursor.next(key)) out.push_back({key, value});
  auto rankOf = [&](WordIndex w) { return w < rank.size() ? rank[w] : 0xFFFFFFFFu; };
  std::sort(out.begin(), out.end(), [&](const auto& x, const auto& y) {
    const std::uint32_t rx = rankOf(x.first), ry = rankOf(y.first);
    // Words without a rank of their own tie, and the index then decides, so the order does not
    // depend on the hash map's.
    return rx != ry ? rx < ry : x.first < y.first;
  });
  return out;
}

// Formats log10 values, each distinct value once.
class NumberTexts {
 public:
  const std::string& operator()(Log10Prob value) {
    // The bit pattern is the key because a NaN does not equal itself and, as a float key, would be
    // stored anew each time. The returned reference survives later insertions, which do not move
    // an unordered_map's elements.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    auto [it, added] = texts_.try_emplace(bits);
    if (added) {
      char text[32];
      it->second.assign(text, static_cast<std::size_t>(formatLog10(text, value)));
    }
    return it->second;
  }

 private:
  std::unordered_map<std::uint32_t, std::string> texts_;
};

// Writes the model text through a sink: put(text, length) -> bool, lineStart() -> bool (false
// ends the writing). Sections list the contexts depth-first, children and words in the byte order
// of their spellings.
template <class Sink>
bool writeModelText(Ngram& lm, unsigned maxOrder, Sink& sink, bool trace) {
  Vocab& vocab = lm.vocab;
  Vocab::compareByIndex(&vocab);  // the comparison vocabulary is the model's while it is written
  const std::vector<std::uint32_t> rank = spellingRanks(vocab);
  NumberTexts number;
  char line[64];
  auto put = [&](const char* text) { return sink.put(text, std::strlen(text)); };
  auto putString = [&](const std::string& text) { return sink.put(text.data(), text.size()); };
  if (!put("\n\\data\\\n")) return false;
  for (unsigned n = 1; n <= maxOrder; ++n) {
    // The counts go out before the sections, so countNgrams must agree with what the walk emits;
    // read warns of a difference.
    std::snprintf(line, sizeof line, "ngram %u=%u\n", n, lm.countNgrams(n));
    if (!put(line)) return false;
  }
  for (unsigned n = 1; n <= maxOrder; ++n) {
    std::snprintf(line, sizeof line, "\n\\%u-grams:\n", n);
    if (!put(line)) return false;
    if (trace) lm.debugStream() << "writing " << lm.countNgrams(n) << " " << n << "-grams\n";
    // keys: the context, most recent word first; bowContext: the n-gram itself as a context.
    std::vector<WordIndex> keys(n, NoIndex), bowContext(n + 1, NoIndex);
    bool ok = true;
    std::string text;
    auto emit = [&](ContextTree& node) {
      for (const auto& [word, prob] : sortedEntries(node.value().probs, rank)) {
        if (!sink.lineStart()) return false;
        text.assign(number(*prob));
        text += '\t';
        // keys runs from the most recent word back, the text from the oldest on. For the trigram
        // "a b c" keys holds b, a: i = 1 writes a, i = 0 writes b, and c follows. For unigrams the
        // loop does not run.
        for (unsigned i = n - 1; i-- > 0;) {
          if (i != n - 2) text += ' ';
          text += vocab.lookupWord(keys[i]);
        }
        if (n > 1) text += ' ';
        text += vocab.lookupWord(word);
        if (n < maxOrder) {
          bowContext[0] = word;
          for (unsigned i = 0; i + 1 < n; ++i) bowContext[i + 1] = keys[i];
          bowContext[n] = NoIndex;
          // A back-off weight belongs to the n-gram in its role as a context, so "a b c" is looked
          // up as c, b, a. The column is written whenever that node exists, whatever the weight,
          // because read creates contexts from it.
          if (ContextTree* context = lm.findContext(bowContext.data())) {
            text += '\t';
            text += number(context->value().backoffWeight);
          }
        }
        text += '\n';
        if (!putString(text)) return false;
      }
      return true;
    };
    // The n-grams of length n hang on nodes n - 1 levels down, so each section walks the tree
    // again to that depth. ok carries a failed write out through the nested calls.
    std::function<void(ContextTree&, unsigned)> walk = [&](ContextTree& node, unsigned depth) {
      if (!ok) return;
      if (depth + 1 == n) {
        ok = emit(node);
        return;
      }
      for (const auto& [key, child] : sortedEntries(node.children(), rank)) {
        keys[depth] = key;
        walk(*child, depth + 1);
        if (!ok) return;
      }
    };
    walk(lm.contextTree(), 0);
    if (!ok) return false;
  }
  return put("\n\\end\\\n");
}

struct BufferSink {
  // A reference to the caller's pointer, so the caller holds the current block after realloc has
  // moved it, even when the writing fails later.
  char*& text;
  std::uint64_t length = 0;
  std::uint64_t capacity;
  bool put(const char* piece, std::size_t size) {
    return write_str_into_buf(length, text, piece, size, capacity) == 0;
  }
  bool lineStart() { return true; }
};

struct FileSink {
  File& file;
  bool put(const char* piece, std::size_t size) {
    return std::fwrite(piece, 1, size, file.stream()) == size || size == 0;
  }
  // Buffered output can fail after put has succeeded, so the error state is checked before each
  // n-gram line.
  bool lineStart() { return !file.error(); }
};

std::ostream& quote(std::ostream& out, const char* field) { return out << "\"" << field << "\""; }

}  // namespace

int formatLog10(char out[32], double value) {
  // Probability 0 is written as -99, which read turns back into log zero. The 4 bytes copied
  // include the terminator, which the returned length leaves out.
  if (std::isinf(value) && value < 0) {
    std::memcpy(out, "-99", 4);
    return 3;
  }
  int n = std::snprintf(out, 32, "%.7g", value);
  char* e = std::strchr(out, 'e');
  if (e && (e[1] == '+' || e[1] == '-')) {
    // The exponent is padded to three digits: -1.5e-05 becomes -1.5e-005, and n goes from 8 to 9.
    // The move takes the terminator along.
    char* digits = e + 2;
    const int have = static_cast<int>(std::strlen(digits));
    if (have < 3) {
      const int pad = 3 - have;
      std::memmove(digits + pad, digits, static_cast<std::size_t>(have) + 1);
      std::memset(digits, '0', static_cast<std::size_t>(pad));
      n += pad;
    }
  }
  return n;
}

// Appends a piece and keeps the text terminated; length does not count the terminator. text must
// be null or a malloc-family block, since realloc may move it. On failure the old block, length
// and capacity stay as they were.
int write_str_into_buf(std::uint64_t& length, char*& text, const char* piece, std::size_t pieceLength,
                       std::uint64_t& capacity) {
  if (!text) capacity = 0;
  const std::uint64_t needed = length + pieceLength;
  // The terminator needs a byte of its own, so a piece that would exactly fill the buffer also
  // makes it grow.
  if (needed >= capacity) {
    // Small buffers grow by the fixed step and large ones double, which limits the copying: 4 MiB
    // becomes 14, 20 becomes 40. If that is still too small for the piece, the size needed plus
    // one step is taken.
    std::uint64_t grown = std::max(capacity * 2, capacity + kGrowStep);
    if (grown <= needed) grown = needed + kGrowStep;
    char* fresh = grown > SIZE_MAX ? nullptr : static_cast<char*>(std::realloc(text, static_cast<std::size_t>(grown)));
    if (!fresh) {
      std::cout << "write_str_into_buf malloc error!\n";
      return -1;
    }
    text = fresh;
    capacity = grown;
  }
  if (pieceLength) std::memcpy(text + length, piece, pieceLength);
  length += pieceLength;
  text[length] = '\0';
  return 0;
}

int Ngram::writeBuf(char*& text, std::uint64_t& length) {
  if (order_ > kMaxOrder) order_ = kMaxOrder;
  // On entry length is the size of the caller's buffer, which is overwritten from its start; on
  // success it becomes the length of the text without the terminator.
  BufferSink sink{text, 0, text ? length : 0};
  if (!writeModelText(*this, order_, sink, traceOn(1))) return -1;
  length = sink.length;
  return 1;
}

bool Ngram::writeArpa(File& file, unsigned maxOrder) {
  if (maxOrder > kMaxOrder) maxOrder = kMaxOrder;
  if (!file.stream()) return false;
  FileSink sink{file};
  return writeModelText(*this, maxOrder, sink, traceOn(1)) && !file.error();
}

bool Ngram::read(File& file, bool limitVocab) {
  clear();
  contextTree_.value().backoffWeight = kLog10ProbZero;

  enum class State { BeforeData, Header, Section } state = State::BeforeData;
  unsigned fileOrder = 0, section = 0, dropped = 0;
  std::vector<long long> expected(kMaxOrder + 1, 0), read(kMaxOrder + 1, 0);
  bool warnedUnknown = false;
  std::vector<WordString> fields(kMaxOrder + 4);
  std::vector<WordIndex> ngram(kMaxOrder + 2), context(kMaxOrder + 2);

  auto startSection = [&](int n) {
    // An order has to be declared in the header before its section, which also keeps the index
    // into expected within range.
    if (n < 1 || static_cast<unsigned>(n) > fileOrder) {
      file.position(std::cerr) << "invalid ngram order " << n << "\n";
      return false;
    }
    section = static_cast<unsigned>(n);
    state = State::Section;
    if (traceOn(1))
      debugStream() << (section > order_ ? "skipping " : "reading ") << expected[section] << " " << section
                    << "-grams\n";
    return true;
  };

  while (char* line = file.getline()) {
    if (state == State::BeforeData) {
      // The binary forms (ngram_binary.cpp); their readers keep the model's order.
      if (std::strcmp(line, "KELDA_BINARY_NGRAM_002\n") == 0)
        return readFromFirstByte(file, [&](File& binary) { return readBinaryTree(binary, limitVocab); });
      // This form goes on in the same File, with its header line pushed back so that
      // readIndexedTree meets it first.
      if (std::strcmp(line, "KELDA_BINARY_NGRAM_001\n") == 0) {
        file.pushBackLine();
        return readIndexedTree(file, limitVocab);
      }
      if (std::strncmp(line, "\\data\\", 6) == 0) state = State::Header;
      continue;
    }
    int n = 0, c = 0;
    if (state == State::Header) {
      if (std::sscanf(line, "\\%d-grams", &n) == 1) {
        if (!startSection(n)) return false;
        continue;
      }
      if (std::sscanf(line, "ngram %d=%d", &n, &c) != 2) {
        file.position(std::cerr) << "unexpected input\n";
        return false;
      }
      if (n < 1 || n > static_cast<int>(kMaxOrder)) {
        file.position(std::cerr) << "ngram order " << n << " out of range\n";
        return false;
      }
      if (c < 0) {
        file.position(std::cerr) << "ngram number " << c << " out of range\n";
        return false;
      }
      if (static_cast<unsigned>(n) > fileOrder) fileOrder = static_cast<unsigned>(n);
      expected[static_cast<unsigned>(n)] = c;
      continue;
    }
    if (line[0] == '\\') {
      if (dropped && traceOn(1)) debugStream() << "discarded " << dropped << " OOV " << section << "-grams\n";
      dropped = 0;
      if (std::sscanf(line, "\\%d-grams", &n) == 1) {
        if (!startSection(n)) return false;
        continue;
      }
      if (std::strncmp(line, "\\end\\", 5) == 0) {
        // Sections above the model's order were skipped, so their counts are not compared. A
        // difference is just a warning, and the read still succeeds.
        for (unsigned i = 1; i <= fileOrder && i <= order_; ++i)
          if (read[i] != expected[i])
            file.position(std::cerr) << "warning: " << read[i] << " " << i << "-grams read, expected " << expected[i]
                                     << "\n";
        // The order can drop to the file's but is not raised: a model of order 2 takes the
        // unigrams and bigrams of a trigram file and stays at 2.
        if (fileOrder < order_) order_ = fileOrder;
        return true;
      }
      file.position(std::cerr) << "unexpected input\n";
      return false;
    }
    if (section > order_) continue;

    const unsigned count = Vocab::parseWords(line, fields.data(), section + 3);
    // A bigram line has three fields, the probability and two words, or four with a back-off
    // weight.
    if (count != section + 1 && count != section + 2) {
      file.position(std::cerr) << "ngram line has " << count << " fields (" << section + 2 << " expected)\n";
      return false;
    }
    Log10Prob prob = 0.0f;
    if (!parseLog10Prob(fields[0], prob)) {
      file.position(std::cerr) << "bad prob ";
      quote(std::cerr, fields[0]) << "\n";
      return false;
    }
    if (prob > 0.0f || std::isnan(prob)) {
      file.position(std::cerr) << "warning: questionable prob ";
      quote(std::cerr, fields[0]) << "\n";
    } else if (prob == -99.0f) {
      prob = kLog10ProbZero;
    }
    bool haveBow = false;
    Log10Prob bow = kLog10ProbOne;
    if (count == section + 2) {
      const char* field = fields[section + 1];
      // Nothing longer backs off from the file's highest order, so a weight there is ignored, with
      // a warning unless it starts with 0. At the model's own order it is ignored unparsed: a
      // bigram model reading a trigram file has no use for bigram weights.
      if (section == fileOrder) {
        if (field[0] != '0') {
          file.position(std::cerr) << "ignoring non-zero bow ";
          quote(std::cerr, field) << " for maximal ngram\n";
        }
      } else if (section != order_) {
        if (!parseLog10Prob(field, bow)) {
          file.position(std::cerr) << "bad bow ";
          quote(std::cerr, field) << "\n";
          return false;
        }
        if ((std::isinf(bow) && bow > 0) || std::isnan(bow)) {
          file.position(std::cerr) << "warning: questionable bow ";
          quote(std::cerr, field) << "\n";
        } else if (bow == -99.0f) {
          bow = kLog10ProbZero;
        }
        haveBow = true;
      }
    }
    // Counted before the vocabulary check, so n-grams dropped for unknown words do not set off the
    // count warning at the end.
    ++read[section];

    bool known = true;
    for (unsigned i = 0; i < section; ++i) {
      const WordString w = fields[1 + i];
      ngram[i] = limitVocab ? vocab.lookupIndex(w, NoIndex) : vocab.insertWord(w);
      if (ngram[i] == NoIndex) known = false;
    }
    if (!known) {
      ++dropped;
      continue;
    }
    // The n-gram reversed (its own context) and its prefix reversed (the prediction's context).
    for (unsigned i = 0; i < section; ++i) context[i] = ngram[section - 1 - i];
    context[section] = NoIndex;
    // Storing the weight creates the context node that longer n-grams look for below, so the
    // shorter sections have to come first in the file.
    if (haveBow && section < order_) insertContext(context.data())->value().backoffWeight = bow;
    const WordIndex word = ngram[section - 1];
    // "a b c" gives the context c, b, a; one step further starts b, a, the context in which c is
    // predicted. For a unigram this is the empty context.
    const WordIndex* prefix = context.data() + 1;
    if (!findContext(prefix)) {
      file.position(std::cerr) << "warning: no bow for prefix of ngram \"";
      for (unsigned i = 0; i < section; ++i) std::cerr << (i ? " " : "") << fields[1 + i];
      std::cerr << "\"\n";
      continue;
    }
    // The warning is given once per read, and the probability is stored all the same.
    if (word == vocab.unknownIndex() && prob != kLog10ProbZero && !vocab.unknownIsWord() && !warnedUnknown) {
      file.position(std::cerr) << "warning: non-zero probability for " << vocab.lookupWord(word)
                               << " in closed-vocabulary LM\n";
      warnedUnknown = true;
    }
    *storeProb(word, prefix) = prob;
  }
  // The n-grams read so far stay in the model although the result is false.
  if (fileOrder < order_ && fileOrder > 0) order_ = fileOrder;
  file.position(std::cerr) << "reached EOF before \\end\\\n";
  return false;
}

}  // namespace ngramkit
