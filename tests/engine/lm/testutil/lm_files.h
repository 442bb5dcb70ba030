#pragma once
// Test helpers of the n-gram toolkit's file formats: bytes as a stream, what a writer puts into a
// file, captured standard error, trained model texts, and the n-grams of counts and models by
// spelling (so two vocabularies can be compared).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/lm/ngram_lm.h"
#include "tests/platform/win/testutil/scratch.h"
#include "engine/lm/ngram_train.h"

namespace lm_test {

using Spelled = std::vector<std::string>;

// Three sentences whose models are small enough to read by hand.
inline const char* const kThreeSentences = "a b\na c\nb c\n";

// A test of the toolkit: its shared settings fresh before and after.
class ToolkitTest : public testing::Test {
 protected:
  void SetUp() override { ngramkit::toolkitState().reset(); }
  void TearDown() override { ngramkit::toolkitState().reset(); }
};

// A context (most recent word first) of known words, ended by NoIndex.
inline std::vector<ngramkit::WordIndex> contextOf(ngramkit::Vocab& v, std::initializer_list<const char*> words) {
  std::vector<ngramkit::WordIndex> out;
  for (const char* w : words) out.push_back(v.lookupIndex(w));
  out.push_back(ngramkit::NoIndex);
  return out;
}

// An unnamed stream holding the bytes, at its start.
inline std::FILE* streamOf(const std::string& bytes) {
  std::FILE* f = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::rewind(f);
  return f;
}

inline std::string bytesOf(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, n);
  return out;
}

inline std::string fileBytes(const std::string& path) { return testutil::ReadText(path); }

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What write puts into an unnamed file.
inline std::string written(const std::function<void(ngramkit::File&)>& write) {
  std::FILE* f = std::tmpfile();
  std::string out;
  {
    ngramkit::File file(f);
    write(file);
    out = bytesOf(f);
  }
  return out;
}

// Runs f with the standard error stream captured; returns what was written.
inline std::string stderrOf(const std::function<void()>& f) {
  testing::internal::CaptureStderr();
  f();
  return testing::internal::GetCapturedStderr();
}

// The per-paper entry's model text of a text ("" on failure), its warnings swallowed.
inline std::string trainedModel(const std::string& text, int order) {
  std::string out;
  stderrOf([&] {
    ngram_holder holder;
    std::int64_t length = 0;
    if (ngramkit::ngramTrain(&holder, text.c_str(), order, &length) != 0) return;
    out.assign(static_cast<std::size_t>(length), '\0');
    ngramkit::ngramCopyOut(&holder, &length, out.data());
  });
  return out;
}

// The first lines of a text file (all with 0), each ended by a line feed.
inline std::string linesOf(const char* path, unsigned maxLines = 0) {
  std::ifstream in(path, std::ios::binary);
  std::string text, line;
  for (unsigned n = 0; std::getline(in, line) && (maxLines == 0 || n < maxLines); ++n) text += line + "\n";
  return text;
}

// Reads a model text into lm (false on failure).
inline bool readModelText(ngramkit::Ngram& lm, const std::string& text, bool limitVocab = false) {
  ngramkit::File file(streamOf(text));
  return lm.read(file, limitVocab);
}

// A model's ARPA text through writeBuf.
inline std::string arpaOf(ngramkit::Ngram& lm) {
  char* text = nullptr;
  std::uint64_t length = 0;
  std::string out;
  if (lm.writeBuf(text, length) == 1) out.assign(text, length);
  std::free(text);
  return out;
}

// Every count of the counts (n-grams oldest word first) by spelling; the zero counts of the
// nodes on the way to longer n-grams only with withZeros.
template <class T>
std::map<Spelled, T> countsBySpelling(ngramkit::NgramCounts<T>& counts, bool withZeros = false) {
  std::map<Spelled, T> out;
  std::vector<ngramkit::WordIndex> keys(counts.order + 1);
  for (unsigned n = 1; n <= counts.order; ++n) {
    ngramkit::TrieLevelIter<ngramkit::WordIndex, T> iter(counts.counts, keys.data(), n);
    while (auto* node = iter.next()) {
      Spelled words;
      for (unsigned i = 0; i < n; ++i) words.push_back(counts.vocab.lookupWord(keys[i]));
      if (withZeros || node->value() != T(0)) out[words] = node->value();
    }
  }
  return out;
}

// A model's contents by spelling: "P" + context (most recent first) + word for probabilities,
// "B" + context for back-off weights, "C" + context for every context node; the floats' bits.
inline std::map<Spelled, std::uint32_t> modelBySpelling(ngramkit::Ngram& lm) {
  using namespace ngramkit;
  std::map<Spelled, std::uint32_t> out;
  auto bits = [](float f) {
    std::uint32_t b = 0;
    std::memcpy(&b, &f, 4);
    return b;
  };
  for (unsigned level = 0; level <= lm.getOrder(); ++level) {
    std::vector<WordIndex> keys(level + 1);
    TrieLevelIter<WordIndex, ContextNode> iter(lm.contextTree(), keys.data(), level);
    while (ContextTree* node = iter.next()) {
      Spelled context;
      for (unsigned i = 0; i < level; ++i) context.push_back(lm.vocab.lookupWord(keys[i]));
      Spelled c{"C"};
      c.insert(c.end(), context.begin(), context.end());
      out[c] = 0;
      Spelled b{"B"};
      b.insert(b.end(), context.begin(), context.end());
      out[b] = bits(node->value().backoffWeight);
      LHashCursor<WordIndex, Log10Prob> probs(node->value().probs);
      WordIndex w = NoIndex;
      while (const Log10Prob* p = probs.next(w)) {
        Spelled key{"P"};
        key.insert(key.end(), context.begin(), context.end());
        key.push_back(lm.vocab.lookupWord(w));
        out[key] = bits(*p);
      }
    }
  }
  return out;
}

// The largest distance from 1 of the word probabilities' sum over every context of the model.
inline double worstContextSum(ngramkit::Ngram& lm) {
  using namespace ngramkit;
  double worst = 0.0;
  for (unsigned level = 0; level < lm.getOrder(); ++level) {
    std::vector<WordIndex> keys(level + 1);
    TrieLevelIter<WordIndex, ContextNode> iter(lm.contextTree(), keys.data(), level);
    while (iter.next()) worst = std::max(worst, std::fabs(lm.sumContextProbs(keys.data()) - 1.0));
  }
  return worst;
}

}  // namespace lm_test
