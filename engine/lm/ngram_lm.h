#pragma once
// Ngram: the back-off n-gram model. For every context of up to order-1 words it holds a back-off
// weight and the log10 probabilities of the words seen after it, in a context tree whose paths run
// most recent word first (the node of w1 w2 w3, w3 just before the predicted word, is reached
// through w3, w2, w1). A word's probability is found in the longest stored context that predicts
// it, plus the back-off weights of the longer contexts left behind.
//
// Filled by estimation from counts (ngram_estimate.cpp) or by reading ARPA text, and written as
// ARPA text to a File or into a growing heap buffer (ngram_arpa.cpp).
#include <cstdint>
#include <string>

#include "engine/lm/discount.h"
#include "engine/lm/lm.h"
#include "engine/lm/trie.h"

namespace ngramkit {

// The value of a context-tree node: its back-off weight and, when the context predicts words,
// their probabilities (a map without a body is "no table").
struct ContextNode {
  LHash<WordIndex, Log10Prob> probs;
  Log10Prob backoffWeight = kLog10ProbOne;
};

template <>
struct TriviallyRelocatable<ContextNode> : std::true_type {};

using ContextTree = Trie<WordIndex, ContextNode>;

class Ngram : public LM {
 public:
  // The most n-gram lengths a model text may declare.
  static constexpr unsigned kMaxOrder = 100;

  // An order of 0 becomes 1.
  Ngram(Vocab& vocab, unsigned order);
  ~Ngram() override;

  using LM::scoreWord;
  Log10Prob scoreWord(WordIndex word, const WordIndex* context) override;
  using LM::contextKey;
  const void* contextKey(WordIndex word, const WordIndex* context, unsigned& length) override;
  const void* contextKey(const WordIndex* context, unsigned& length) override;
  Log10Prob contextBackoff(const WordIndex* context, unsigned length) override;
  // Reads ARPA text (the model's previous contents are replaced). With limitVocab, n-grams with
  // words the vocabulary lacks are dropped; otherwise the words join the vocabulary.
  bool read(File& file, bool limitVocab = false) override;
  bool write(File& file) override;
  int writeBuf(char*& text, std::uint64_t& length) override;
  void reportMemory(MemoryTally& stats) override;

  // ARPA text of the n-grams up to maxOrder (at most 100) to the file; false when the file
  // reports an error.
  virtual bool writeArpa(File& file, unsigned maxOrder);
  virtual bool& rejectUnknown() { return rejectUnknown_; }
  virtual bool& contextTotals() { return contextTotals_; }
  // Estimation from counts with one discount per n-gram length (entry n-1 for length n, any
  // entry may be null).
  virtual bool estimate(NgramStatsDouble& counts, Discount** discounts);
  virtual bool estimate(NgramStats& counts, Discount** discounts);
  // Good-Turing discounts made here from minimum and maximum counts per order (null arrays: 1
  // and 5).
  virtual bool estimate(NgramStats& counts, const unsigned* mincounts, const unsigned* maxcounts);
  virtual void recomputeBackoffWeights();
  virtual unsigned countNgrams(unsigned n);
  // The word's probability in the first length words of the context, backing off.
  virtual Log10Prob backoffProb(WordIndex word, const WordIndex* context, unsigned length);
  // Words of the vocabulary that are neither non-events nor meta tags.
  virtual unsigned modelVocabSize();
  // Inserts the probabilities of words that longer contexts imply but that are missing.
  virtual void fillContextProbs();
  virtual void spreadLeftoverMass(double mass, const WordIndex* context);
  virtual bool computeBackoffWeight(ContextTree& node, const WordIndex* context, unsigned length, double& numerator,
                                    double& denominator);
  virtual bool computeBackoffWeights(unsigned length);

  unsigned getOrder() const { return order_; }
  // Returns the order; n > 0 sets it (the tree is not touched).
  unsigned setOrder(unsigned n);

  // The context's node (its back-off weight is value().backoffWeight), or null.
  ContextTree* findContext(const WordIndex* context);
  // Finds or makes the context's node (a made node has no probability table).
  ContextTree* insertContext(const WordIndex* context);
  Log10Prob* lookupProb(WordIndex word, const WordIndex* context);
  // Finds or makes the context and the word's entry; the caller sets the value.
  Log10Prob* storeProb(WordIndex word, const WordIndex* context);
  void eraseProb(WordIndex word, const WordIndex* context);
  void removeContext(const WordIndex* context);
  // Empties the model; the root stays, without probabilities.
  void clear();

  ContextTree& contextTree() { return contextTree_; }

 protected:
  template <class T>
  bool estimateFrom(NgramCounts<T>& counts, Discount** discounts);

  unsigned order_;
  ContextTree contextTree_;
  bool rejectUnknown_ = false;
  bool contextTotals_ = false;
};

// Appends a piece to a growing heap text (malloc/realloc): when the text and the piece reach the
// capacity the buffer grows to at least twice its capacity and at least 10 MiB more, and enough
// for the piece. A NUL follows the text. 0, or -1 ("write_str_into_buf malloc error!" on the
// standard output) with the buffer unchanged.
int write_str_into_buf(std::uint64_t& length, char*& text, const char* piece, std::size_t pieceLength,
                       std::uint64_t& capacity);

// A log10 value as model text: "%.7lg" with the exponent's sign and three digits
// (-4.342945e-005); negative infinity is -99. Returns the characters written (at most 31).
int formatLog10(char out[32], double value);

}  // namespace ngramkit
