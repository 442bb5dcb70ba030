// vek-ngram: the n-gram toolkit on the command line.
//   vek-ngram count -order N [-reverse] TEXT        n-gram counts ("w1 w2<TAB>count", sorted)
//   vek-ngram train -order N [-reverse] TEXT [OUT]  the back-off model's ARPA text (the engine's
//                                                   per-paper settings: Good-Turing at every order)
//   vek-ngram ppl [-order N] MODEL TEXT             perplexity of a text, one sentence per line
//   vek-ngram write-arpa [-order N] MODEL [OUT]     a model read and written again
// TEXT, MODEL and OUT may be "-" (standard input or output). -reverse reverses the words of every
// line before counting (the engine's backward models). Exit status 0, 1 on a failure, 2 on a
// usage error.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/ngram_lm.h"
#include "engine/lm/ngram_train.h"

namespace {

using namespace ngramkit;

int usage() {
  std::cerr << "usage: vek-ngram count -order N [-reverse] TEXT\n"
               "       vek-ngram train -order N [-reverse] TEXT [OUT]\n"
               "       vek-ngram ppl [-order N] MODEL TEXT\n"
               "       vek-ngram write-arpa [-order N] MODEL [OUT]\n";
  return 2;
}

bool readAll(const std::string& name, std::string& out) {
  std::FILE* f = name == "-" ? stdin : std::fopen(name.c_str(), "rb");
  if (!f) {
    std::perror(name.c_str());
    return false;
  }
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, n);
  const bool ok = !std::ferror(f);
  if (f != stdin) std::fclose(f);
  if (!ok) std::cerr << name << ": read error\n";
  return ok;
}

bool writeAll(const std::string& name, const std::string& text) {
  std::FILE* f = name == "-" ? stdout : std::fopen(name.c_str(), "wb");
  if (!f) {
    std::perror(name.c_str());
    return false;
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (f == stdout ? std::fflush(f) : std::fclose(f)) == 0 && ok;
  if (!ok) std::cerr << name << ": write error\n";
  return ok;
}

// Reverses the words of every line; lines keep their line feeds (a last line without one is
// dropped, as counting would).
std::string reverseLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    std::istringstream words(text.substr(start, end - start));
    std::vector<std::string> w{std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
    std::string line;
    for (auto it = w.rbegin(); it != w.rend(); ++it) line += (line.empty() ? "" : " ") + *it;
    out += line + "\n";
  }
  return out;
}

struct Options {
  int order = -1;
  bool reverse = false;
  std::vector<std::string> names;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-order" && i + 1 < argc) {
      char* end = nullptr;
      const long v = std::strtol(argv[++i], &end, 10);
      if (*end || v < 1 || v > static_cast<long>(Ngram::kMaxOrder)) return false;
      o.order = static_cast<int>(v);
    } else if (a == "-reverse") {
      o.reverse = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return false;
    } else {
      o.names.push_back(a);
    }
  }
  return true;
}

int count(const Options& o) {
  if (o.order < 1 || o.names.size() != 1) return usage();
  std::string text;
  if (!readAll(o.names[0], text)) return 1;
  if (o.reverse) text = reverseLines(text);
  Vocab vocab;
  NgramStats counts(vocab, static_cast<unsigned>(o.order));
  counts.countBuf(text.c_str());
  std::string out;
  const Vocab::IndexCompare compare = Vocab::compareByIndex(&vocab);
  for (unsigned n = 1; n <= static_cast<unsigned>(o.order); ++n) {
    std::vector<WordIndex> keys(n + 1, NoIndex);
    TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), n, compare);
    while (auto* node = iter.next()) {
      for (unsigned i = 0; i < n; ++i) out += std::string(i ? " " : "") + vocab.lookupWord(keys[i]);
      out += "\t" + std::to_string(node->value()) + "\n";
    }
  }
  return writeAll("-", out) ? 0 : 1;
}

int train(const Options& o) {
  if (o.order < 1 || o.names.empty() || o.names.size() > 2) return usage();
  std::string text;
  if (!readAll(o.names[0], text)) return 1;
  if (o.reverse) text = reverseLines(text);
  ngram_holder holder;
  std::int64_t length = 0;
  if (ngramTrain(&holder, text.c_str(), o.order, &length) != 0) return 1;
  std::string model(static_cast<std::size_t>(length), '\0');
  if (ngramCopyOut(&holder, &length, model.data()) != 0) return 1;
  return writeAll(o.names.size() == 2 ? o.names[1] : "-", model) ? 0 : 1;
}

// Reads MODEL into lm; the order is the option's or the file's (up to the largest order).
bool readModel(const std::string& name, Ngram& lm) {
  try {
    File file(name.c_str(), "r");
    return lm.read(file);
  } catch (const FileError& e) {
    return false;
  }
}

int ppl(const Options& o) {
  if (o.names.size() != 2) return usage();
  Vocab vocab;
  Ngram lm(vocab, o.order > 0 ? static_cast<unsigned>(o.order) : Ngram::kMaxOrder);
  if (!readModel(o.names[0], lm)) return 1;
  try {
    File text(o.names[1].c_str(), "r");
    TextStats stats;
    lm.evaluateTextFile(text, stats, nullptr);
    std::cout << "file " << o.names[1] << ": ";
    stats.print(std::cout);
  } catch (const FileError&) {
    return 1;
  }
  return 0;
}

int writeArpa(const Options& o) {
  if (o.names.empty() || o.names.size() > 2) return usage();
  Vocab vocab;
  Ngram lm(vocab, o.order > 0 ? static_cast<unsigned>(o.order) : Ngram::kMaxOrder);
  if (!readModel(o.names[0], lm)) return 1;
  char* text = nullptr;
  std::uint64_t length = 0;
  if (lm.writeBuf(text, length) != 1) {
    std::free(text);
    return 1;
  }
  const std::string model(text, length);
  std::free(text);
  return writeAll(o.names.size() == 2 ? o.names[1] : "-", model) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (argc < 2 || !parse(argc, argv, o)) return usage();
  const std::string command = argv[1];
  if (command == "count") return count(o);
  if (command == "train") return train(o);
  if (command == "ppl") return ppl(o);
  if (command == "write-arpa") return writeArpa(o);
  return usage();
}
