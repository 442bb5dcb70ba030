// vek-ngram: the n-gram toolkit on the command line.
//   vek-ngram count -order N [-reverse] TEXT        n-gram counts ("w1 w2<TAB>count", each order
//                                                   in turn, sorted)
//   vek-ngram count -order N [-reverse] (TEXT | -read COUNTS [-min-counts C1,C2,...])
//                   [-write OUT [-binary]]          counts of a text or read from a count file
//                                                   (text, binary, or a folder of the directory
//                                                   form; -min-counts: a text file sorted by
//                                                   context, n-grams of k words below Ck left
//                                                   out), written as a text count file (every
//                                                   n-gram followed by its extensions, sorted)
//                                                   or a binary one
//   vek-ngram train -order N [-reverse] [-var-order LEVEL] TEXT [OUT]
//                                                   the back-off model's ARPA text (the engine's
//                                                   per-paper settings: Good-Turing at every
//                                                   order); -var-order: n-grams whose frequency
//                                                   does not differ significantly (at LEVEL)
//                                                   from the shorter context's are left out
//   vek-ngram ppl [-order N] [-stop-words FILE] MODEL TEXT
//                                                   perplexity of a text, one sentence per line
//                                                   (-stop-words: contexts without the words of
//                                                   FILE, one per line)
//   vek-ngram write-arpa [-order N] MODEL [OUT]     a model read and written again as ARPA text
//   vek-ngram write-binary [-order N] MODEL OUT     a model written in the single-file binary form
//   vek-ngram prune (-entropy T | -below-backoff) [-min-order M] [-order N] MODEL [OUT]
//                                                   n-grams of M words and more (default 2)
//                                                   removed whose removal changes the perplexity
//                                                   by less than the relative amount T, or that
//                                                   lie below their back-off estimate
//   vek-ngram mix -lambda L [-order N] MODEL1 MODEL2 [OUT]
//                                                   L x MODEL1 + (1 - L) x MODEL2
//   vek-ngram rescore -lm OTHER [-order N] MODEL [OUT]
//                                                   MODEL's n-grams with OTHER's probabilities
//   vek-ngram train -order N -skip [-iterations K] TEXT [OUT]
//                                                   a skip model of order N trained by EM (at most
//                                                   K iterations, default 100) on the text's
//                                                   counts of order N + 1: its ARPA text, then
//                                                   the words' skip probabilities
// N-best lists (plain, "NBestList1.0" or "NBestList2.0"; scores are base-10 logs):
//   vek-ngram nbest-rescore -lm M [-lm-scale S] [-wt-scale W] LIST [OUT]
//                                                   language scores S x log10 p(hyp) from model M
//                                                   (S 1, W 0 by default), the total acoustic +
//                                                   language + W x words, sorted best first,
//                                                   written as plain lines
//   vek-ngram nbest-posteriors [-am-scale A] [-lm-scale S] [-wt-scale W] [-post-scale P] LIST
//                                                   each hypothesis's posterior, then its words
//                                                   (the totals as they are when A, S and W are
//                                                   all 0, the default; P 1)
//   vek-ngram nbest-wer -ref FILE LIST              word errors of every hypothesis against the
//                                                   reference (the first line of FILE), then the
//                                                   fewest with their kinds
//   vek-ngram nbest-min-error [-max-rescore N] [-threshold T] [scales as for posteriors] LIST
//                                                   the hypothesis of least expected word error
//   vek-ngram nbest-bleu -ref FILE LIST             BLEU (orders 1-4) of every hypothesis against
//                                                   the reference, best first
// MODEL may be ARPA text or either binary form. TEXT, MODEL and OUT may be "-" (standard input
// or output; the binary forms need a file). -reverse reverses the words of every line before
// counting (the engine's backward models). Models are written as ARPA text. Exit status 0, 1 on
// a failure, 2 on a usage error.
#include <sys/stat.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/lm/nbest.h"
#include "engine/lm/ngram_lm.h"
#include "engine/lm/ngram_train.h"
#include "engine/lm/skip_ngram.h"
#include "engine/lm/stop_ngram.h"
#include "engine/lm/var_ngram.h"
#include "engine/lm/word_align.h"

namespace {

using namespace ngramkit;

int usage() {
  std::cerr << "usage: vek-ngram count -order N [-reverse] (TEXT | -read COUNTS [-min-counts C1,C2,...])\n"
               "                       [-write OUT [-binary]]\n"
               "       vek-ngram train -order N [-reverse] [-var-order LEVEL] TEXT [OUT]\n"
               "       vek-ngram ppl [-order N] [-stop-words FILE] MODEL TEXT\n"
               "       vek-ngram write-arpa [-order N] MODEL [OUT]\n"
               "       vek-ngram write-binary [-order N] MODEL OUT\n"
               "       vek-ngram prune (-entropy T | -below-backoff) [-min-order M] [-order N] MODEL [OUT]\n"
               "       vek-ngram mix -lambda L [-order N] MODEL1 MODEL2 [OUT]\n"
               "       vek-ngram rescore -lm OTHER [-order N] MODEL [OUT]\n"
               "       vek-ngram train -order N -skip [-iterations K] TEXT [OUT]\n"
               "       vek-ngram nbest-rescore -lm M [-lm-scale S] [-wt-scale W] LIST [OUT]\n"
               "       vek-ngram nbest-posteriors [-am-scale A] [-lm-scale S] [-wt-scale W] [-post-scale P] LIST\n"
               "       vek-ngram nbest-wer -ref FILE LIST\n"
               "       vek-ngram nbest-min-error [-max-rescore N] [-threshold T] [-am-scale A] [-lm-scale S]\n"
               "                       [-wt-scale W] [-post-scale P] LIST\n"
               "       vek-ngram nbest-bleu -ref FILE LIST\n";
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
  std::string read, write, lm, stopWords;
  bool binary = false;
  std::vector<std::uint32_t> minCounts;
  bool entropy = false, belowBackoff = false, mixing = false, variable = false;
  double threshold = 0.0, lambda = 0.0, level = 0.0;
  unsigned minOrder = 2;
  bool skip = false;
  long iterations = 100;
  std::optional<double> amScale, lmScale, wtScale, postScale;
  std::string reference;
  long maxRescore = 0;
  double posteriorThreshold = 0.0;
  std::vector<std::string> names;
};

bool number(const char* text, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && std::isfinite(out);
}

bool whole(const char* text, long low, long high, long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && out >= low && out <= high;
}

// "C1,C2,...": one minimum count per n-gram length.
bool countList(const char* text, std::vector<std::uint32_t>& out) {
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    long value = 0;
    if (!whole(item.c_str(), 0, 0x7FFFFFFF, value)) return false;
    out.push_back(static_cast<std::uint32_t>(value));
  }
  return !out.empty();
}

bool parse(int argc, char** argv, Options& o) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    long value = 0;
    if (a == "-order" && more) {
      if (!whole(argv[++i], 1, static_cast<long>(Ngram::kMaxOrder), value)) return false;
      o.order = static_cast<int>(value);
    } else if (a == "-reverse") {
      o.reverse = true;
    } else if (a == "-read" && more) {
      o.read = argv[++i];
    } else if (a == "-write" && more) {
      o.write = argv[++i];
    } else if (a == "-binary") {
      o.binary = true;
    } else if (a == "-min-counts" && more) {
      if (!countList(argv[++i], o.minCounts)) return false;
    } else if (a == "-entropy" && more) {
      o.entropy = true;
      if (!number(argv[++i], o.threshold)) return false;
    } else if (a == "-below-backoff") {
      o.belowBackoff = true;
    } else if (a == "-min-order" && more) {
      if (!whole(argv[++i], 0, static_cast<long>(Ngram::kMaxOrder), value)) return false;
      o.minOrder = static_cast<unsigned>(value);
    } else if (a == "-lambda" && more) {
      o.mixing = true;
      if (!number(argv[++i], o.lambda) || o.lambda < 0.0 || o.lambda > 1.0) return false;
    } else if (a == "-lm" && more) {
      o.lm = argv[++i];
    } else if (a == "-stop-words" && more) {
      o.stopWords = argv[++i];
    } else if (a == "-var-order" && more) {
      o.variable = true;
      if (!number(argv[++i], o.level)) return false;
    } else if (a == "-skip") {
      o.skip = true;
    } else if (a == "-iterations" && more) {
      if (!whole(argv[++i], 1, 1000000, o.iterations)) return false;
    } else if ((a == "-am-scale" || a == "-lm-scale" || a == "-wt-scale" || a == "-post-scale") && more) {
      double v = 0.0;
      if (!number(argv[++i], v)) return false;
      (a == "-am-scale" ? o.amScale : a == "-lm-scale" ? o.lmScale : a == "-wt-scale" ? o.wtScale : o.postScale) = v;
    } else if (a == "-ref" && more) {
      o.reference = argv[++i];
    } else if (a == "-max-rescore" && more) {
      if (!whole(argv[++i], 0, 0x7FFFFFFF, o.maxRescore)) return false;
    } else if (a == "-threshold" && more) {
      if (!number(argv[++i], o.posteriorThreshold)) return false;
    } else if (a.size() > 1 && a[0] == '-') {
      return false;
    } else {
      o.names.push_back(a);
    }
  }
  return true;
}

// Runs a step that reads or writes files; a file that cannot be opened or closed has printed its
// system error text.
template <class F>
bool withFiles(F step) {
  try {
    return step();
  } catch (const FileError&) {
    return false;
  }
}

bool isFolder(const std::string& name) {
  struct stat st {};
  return ::stat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Prints the counts of every order, each in turn, sorted by spelling.
std::string countListing(NgramStats& counts, Vocab& vocab, unsigned order) {
  std::string out;
  const Vocab::IndexCompare compare = Vocab::compareByIndex(&vocab);
  for (unsigned n = 1; n <= order; ++n) {
    std::vector<WordIndex> keys(n + 1, NoIndex);
    TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), n, compare);
    while (auto* node = iter.next()) {
      for (unsigned i = 0; i < n; ++i) out += std::string(i ? " " : "") + vocab.lookupWord(keys[i]);
      out += "\t" + std::to_string(node->value()) + "\n";
    }
  }
  return out;
}

int count(const Options& o) {
  const bool fromFile = !o.read.empty();
  if (o.order < 1 || o.names.size() != (fromFile ? 0u : 1u)) return usage();
  if (!o.minCounts.empty() && !fromFile) return usage();
  const unsigned order = static_cast<unsigned>(o.order);
  Vocab vocab;
  NgramStats counts(vocab, order);
  if (fromFile) {
    std::vector<std::uint32_t> minimum(o.minCounts);
    if (!minimum.empty()) minimum.resize(order, minimum.back());
    const bool ok = withFiles([&] {
      if (isFolder(o.read)) return counts.readCountDirectory(o.read.c_str(), order, false);
      File in(o.read.c_str(), "r");
      return minimum.empty() ? counts.read(in, order, false) : counts.readMinCounts(in, order, minimum.data(), false);
    });
    if (!ok) return 1;
  } else {
    std::string text;
    if (!readAll(o.names[0], text)) return 1;
    if (o.reverse) text = reverseLines(text);
    counts.countBuf(text.c_str());
  }
  if (o.write.empty()) return writeAll("-", countListing(counts, vocab, order)) ? 0 : 1;
  return withFiles([&] {
           File out(o.write.c_str(), o.binary ? "wb" : "w");
           const bool ok = o.binary ? counts.writeCountsBinary(out, 0) : counts.write(out, 0, true);
           return out.close() && ok;
         })
             ? 0
             : 1;
}

// A skip model of the order: first the back-off model of the text's counts of that order (the
// per-paper discounts), then EM over its counts of one order more.
int trainSkip(const Options& o, const std::string& text, const std::string& out) {
  const unsigned order = static_cast<unsigned>(o.order);
  Vocab vocab;
  NgramStats counts(vocab, order), higher(vocab, order + 1);
  counts.countBuf(text.c_str());
  higher.countBuf(text.c_str());
  const std::vector<std::unique_ptr<Discount>> owned = paperDiscounts(counts, order);
  if (owned.empty()) return 1;
  std::vector<Discount*> discounts;
  for (const auto& d : owned) discounts.push_back(d.get());
  SkipNgram lm(vocab, order);
  lm.maxEMIterations = static_cast<std::int32_t>(o.iterations);
  if (!lm.estimate(counts, discounts.data()) || !lm.estimateSkip(higher, discounts.data())) return 1;
  return withFiles([&] {
           File file(out.c_str(), "w");
           const bool ok = lm.write(file);
           return file.close() && ok;
         })
             ? 0
             : 1;
}

int train(const Options& o) {
  if (o.order < 1 || o.names.empty() || o.names.size() > 2) return usage();
  std::string text;
  if (!readAll(o.names[0], text)) return 1;
  if (o.reverse) text = reverseLines(text);
  const std::string out = o.names.size() == 2 ? o.names[1] : "-";
  if (o.skip) return trainSkip(o, text, out);
  if (o.variable) {
    const unsigned order = static_cast<unsigned>(o.order);
    Vocab vocab;
    NgramStats counts(vocab, order);
    counts.countBuf(text.c_str());
    // The root holds the number of tokens: the denominator bigrams are tested against.
    std::uint32_t tokens = 0;
    LHashCursor<WordIndex, Trie<WordIndex, std::uint32_t>> unigrams(counts.counts.children());
    WordIndex word = NoIndex;
    while (auto* node = unigrams.next(word)) tokens += node->value();
    counts.counts.value() = tokens;
    const std::vector<std::unique_ptr<Discount>> owned = paperDiscounts(counts, order);
    if (owned.empty()) return 1;
    std::vector<Discount*> discounts;
    for (const auto& d : owned) discounts.push_back(d.get());
    VarNgram lm(vocab, order, o.level);
    lm.estimate(counts, discounts.data());
    char* model = nullptr;
    std::uint64_t length = 0;
    const bool written = lm.writeBuf(model, length) == 1;
    const std::string arpa(model ? model : "", written ? length : 0);
    std::free(model);
    return written && writeAll(out, arpa) ? 0 : 1;
  }
  ngram_holder holder;
  std::int64_t length = 0;
  if (ngramTrain(&holder, text.c_str(), o.order, &length) != 0) return 1;
  std::string model(static_cast<std::size_t>(length), '\0');
  if (ngramCopyOut(&holder, &length, model.data()) != 0) return 1;
  return writeAll(out, model) ? 0 : 1;
}

// Reads MODEL (ARPA text or a binary form) into lm. The ARPA reader takes the text's order
// when it is lower than the model's; the binary readers keep the model's, so a model read
// without an order of its own takes the longest n-grams it holds.
bool readModel(const std::string& name, Ngram& lm) {
  const bool ok = withFiles([&] {
    File file(name.c_str(), "r");
    return lm.read(file);
  });
  if (ok && lm.getOrder() == Ngram::kMaxOrder) {
    unsigned longest = 1;
    for (unsigned n = 2; n <= Ngram::kMaxOrder; ++n)
      if (lm.countNgrams(n) > 0) longest = n;
    lm.setOrder(longest);
  }
  return ok;
}

// The model's ARPA text to OUT ("-": the standard output).
bool writeModel(Ngram& lm, const std::string& name) {
  char* text = nullptr;
  std::uint64_t length = 0;
  const bool ok = lm.writeBuf(text, length) == 1;
  const std::string model(text ? text : "", ok ? length : 0);
  std::free(text);
  return ok && writeAll(name, model);
}

unsigned modelOrder(const Options& o) { return o.order > 0 ? static_cast<unsigned>(o.order) : Ngram::kMaxOrder; }

int ppl(const Options& o) {
  if (o.names.size() != 2) return usage();
  Vocab vocab;
  SubVocab stopWords(vocab);
  std::unique_ptr<Ngram> lm;
  if (o.stopWords.empty()) {
    lm = std::make_unique<Ngram>(vocab, modelOrder(o));
  } else {
    if (!withFiles([&] {
          File words(o.stopWords.c_str(), "r");
          stopWords.read(words);
          return true;
        }))
      return 1;
    lm = std::make_unique<StopNgram>(vocab, stopWords, modelOrder(o));
  }
  if (!readModel(o.names[0], *lm)) return 1;
  return withFiles([&] {
           File text(o.names[1].c_str(), "r");
           TextStats stats;
           lm->evaluateTextFile(text, stats, nullptr);
           std::cout << "file " << o.names[1] << ": ";
           stats.print(std::cout);
           return true;
         })
             ? 0
             : 1;
}

int writeArpa(const Options& o) {
  if (o.names.empty() || o.names.size() > 2) return usage();
  Vocab vocab;
  Ngram lm(vocab, modelOrder(o));
  if (!readModel(o.names[0], lm)) return 1;
  return writeModel(lm, o.names.size() == 2 ? o.names[1] : "-") ? 0 : 1;
}

int writeBinary(const Options& o) {
  if (o.names.size() != 2) return usage();
  Vocab vocab;
  Ngram lm(vocab, modelOrder(o));
  if (!readModel(o.names[0], lm)) return 1;
  return withFiles([&] {
           File out(o.names[1].c_str(), "wb");
           const bool ok = lm.writeBinaryModel(out);
           return out.close() && ok;
         })
             ? 0
             : 1;
}

int prune(const Options& o) {
  if (o.entropy == o.belowBackoff || o.names.empty() || o.names.size() > 2) return usage();
  Vocab vocab;
  Ngram lm(vocab, modelOrder(o));
  if (!readModel(o.names[0], lm)) return 1;
  if (o.entropy)
    lm.pruneByEntropy(o.threshold, o.minOrder);
  else
    lm.pruneBelowBackoff(o.minOrder);
  return writeModel(lm, o.names.size() == 2 ? o.names[1] : "-") ? 0 : 1;
}

int mix(const Options& o) {
  if (!o.mixing || o.names.size() < 2 || o.names.size() > 3) return usage();
  Vocab vocab;
  Ngram first(vocab, modelOrder(o)), second(vocab, modelOrder(o));
  if (!readModel(o.names[0], first) || !readModel(o.names[1], second)) return 1;
  // The mixture reaches the longer of the two orders.
  if (second.getOrder() > first.getOrder()) first.setOrder(second.getOrder());
  first.mixWith(second, o.lambda);
  return writeModel(first, o.names.size() == 3 ? o.names[2] : "-") ? 0 : 1;
}

int rescore(const Options& o) {
  if (o.lm.empty() || o.names.empty() || o.names.size() > 2) return usage();
  Vocab vocab;
  Ngram lm(vocab, modelOrder(o)), other(vocab, Ngram::kMaxOrder);
  if (!readModel(o.names[0], lm) || !readModel(o.lm, other)) return 1;
  lm.rescoreWith(other);
  return writeModel(lm, o.names.size() == 2 ? o.names[1] : "-") ? 0 : 1;
}

// ---- n-best lists ----

bool readList(const std::string& name, NBestList& list) {
  return withFiles([&] {
    File file(name.c_str(), "r");
    return list.read(file);
  });
}

// The first line of FILE as the reference's word indices (ended by NoIndex).
bool readReference(const std::string& name, Vocab& vocab, std::vector<WordIndex>& out) {
  std::string text;
  if (!readAll(name, text)) return false;
  std::istringstream words(text.substr(0, text.find('\n')));
  for (std::string w; words >> w;) out.push_back(vocab.insertWord(w.c_str()));
  out.push_back(NoIndex);
  return true;
}

std::string wordsOf(Vocab& vocab, const std::vector<WordIndex>& words) {
  std::string out;
  for (WordIndex w : words)
    if (w != NoIndex) out += std::string(out.empty() ? "" : " ") + vocab.lookupWord(w);
  return out;
}

int nbestRescore(const Options& o) {
  if (o.lm.empty() || o.names.empty() || o.names.size() > 2) return usage();
  Vocab vocab;
  Ngram lm(vocab, Ngram::kMaxOrder);
  NBestList list(vocab);
  if (!readModel(o.lm, lm) || !readList(o.names[0], list)) return 1;
  list.rescoreEntries(lm, o.lmScale.value_or(1.0), o.wtScale.value_or(0.0));
  list.sortEntries();
  return withFiles([&] {
           File out(o.names.size() == 2 ? o.names[1].c_str() : "-", "w");
           const bool ok = list.write(out, false);
           return out.close() && ok;
         })
             ? 0
             : 1;
}

void posteriors(const Options& o, NBestList& list) {
  list.computePostProbs(o.lmScale.value_or(0.0), o.wtScale.value_or(0.0), o.postScale.value_or(1.0),
                        o.amScale.value_or(0.0));
}

int nbestPosteriors(const Options& o) {
  if (o.names.size() != 1) return usage();
  Vocab vocab;
  NBestList list(vocab);
  if (!readList(o.names[0], list)) return 1;
  posteriors(o, list);
  std::string out;
  char number[32];
  for (unsigned i = 0; i < list.numHyps(); ++i) {
    std::snprintf(number, sizeof number, "%g", list.hyp(i).postProb);
    out += number + std::string(" ") + wordsOf(vocab, list.hyp(i).words) + "\n";
  }
  return writeAll("-", out) ? 0 : 1;
}

int nbestWer(const Options& o) {
  if (o.reference.empty() || o.names.size() != 1) return usage();
  Vocab vocab;
  NBestList list(vocab);
  std::vector<WordIndex> reference;
  if (!readReference(o.reference, vocab, reference) || !readList(o.names[0], list)) return 1;
  unsigned sub = 0, del = 0, ins = 0;
  const unsigned best = list.alignErrors(reference.data(), sub, del, ins);
  std::string out;
  for (unsigned i = 0; i < list.numHyps(); ++i)
    out += std::to_string(static_cast<unsigned>(list.hyp(i).errorTotal)) + " " + wordsOf(vocab, list.hyp(i).words) +
           "\n";
  out += "best: " + std::to_string(best) + " errors (" + std::to_string(sub) + " sub, " + std::to_string(del) +
         " del, " + std::to_string(ins) + " ins) of " + std::to_string(reference.size() - 1) + " words\n";
  return writeAll("-", out) ? 0 : 1;
}

int nbestMinError(const Options& o) {
  if (o.names.size() != 1) return usage();
  Vocab vocab;
  NBestList list(vocab);
  if (!readList(o.names[0], list)) return 1;
  posteriors(o, list);
  std::vector<WordIndex> words(LMStats::kMaxWordsPerLine + 1, NoIndex);
  double sub = 0, del = 0, ins = 0;
  const double errors = list.pickMinErrorWords(words.data(), static_cast<unsigned>(words.size()), sub, del, ins,
                                               static_cast<unsigned>(o.maxRescore), o.posteriorThreshold);
  char line[128];
  std::snprintf(line, sizeof line, "expected errors %g (%g sub, %g del, %g ins)\n", errors, sub, del, ins);
  return writeAll("-", wordsOf(vocab, words) + "\n" + line) ? 0 : 1;
}

int nbestBleu(const Options& o) {
  if (o.reference.empty() || o.names.size() != 1) return usage();
  Vocab vocab;
  NBestList list(vocab);
  std::vector<WordIndex> reference;
  if (!readReference(o.reference, vocab, reference) || !readList(o.names[0], list)) return 1;
  // Matches per order, clipped by the reference's own counts of each n-gram.
  const unsigned r = static_cast<unsigned>(reference.size() - 1);
  for (unsigned i = 0; i < list.numHyps(); ++i) {
    NBestEntry& e = list.hyp(i);
    std::array<std::uint16_t, 4> matches{};
    for (unsigned k = 1; k <= 4; ++k) {
      std::map<std::vector<WordIndex>, int> available;
      for (unsigned j = 0; j + k <= r; ++j) ++available[{reference.begin() + j, reference.begin() + j + k}];
      for (unsigned j = 0; j + k <= e.length(); ++j) {
        int& left = available[{e.words.begin() + j, e.words.begin() + j + k}];
        if (left > 0 && matches[k - 1] < 0xFFFF) {
          --left;
          ++matches[k - 1];
        }
      }
    }
    e.bleuMatches = matches;
    e.refLength = r;
    e.wordTotal = e.length();
  }
  list.scoreByBleu(4);
  std::string out;
  char number[32];
  for (unsigned i = 0; i < list.numHyps(); ++i) {
    std::snprintf(number, sizeof number, "%.6g", static_cast<double>(list.hyp(i).combinedScore));
    out += number + std::string(" ") + wordsOf(vocab, list.hyp(i).words) + "\n";
  }
  return writeAll("-", out) ? 0 : 1;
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
  if (command == "write-binary") return writeBinary(o);
  if (command == "prune") return prune(o);
  if (command == "mix") return mix(o);
  if (command == "rescore") return rescore(o);
  if (command == "nbest-rescore") return nbestRescore(o);
  if (command == "nbest-posteriors") return nbestPosteriors(o);
  if (command == "nbest-wer") return nbestWer(o);
  if (command == "nbest-min-error") return nbestMinError(o);
  if (command == "nbest-bleu") return nbestBleu(o);
  return usage();
}
