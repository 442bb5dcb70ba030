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

// The maps every word's score looks up, instantiated once in ngram_lm.cpp: that file compiles
// optimised in the test build, and an inline copy from an unoptimised file would otherwise be
// the one the linker keeps.
extern template class LHash<WordIndex, Log10Prob>;

// The value of a context-tree node: its back-off weight and, when the context predicts words,
// their probabilities (a map without a body is "no table").
struct ContextNode {
  LHash<WordIndex, Log10Prob> probs;
  Log10Prob backoffWeight = kLog10ProbOne;
};

template <>
struct TriviallyRelocatable<ContextNode> : std::true_type {};

extern template class LHash<WordIndex, Trie<WordIndex, ContextNode>>;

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
  // The binary forms (ngram_binary.cpp), both read by read(). The single-file form (what write()
  // writes with binaryOutput set): the vocabulary's index map, then the context tree, each node
  // led by its byte length, floats big-endian. The index-and-data form: the model file holds a
  // header and the index map, the tree lies in NAME.idx and NAME.dat beside it (host order).
  // The readers keep the model's order: deeper nodes of the file are skipped; with limitVocab a
  // word the vocabulary lacks drops its probabilities and its subtree.
  virtual bool writeBinaryTree(File& file);
  virtual bool readBinaryTree(File& file, bool limitVocab);
  virtual bool writeIndexedTree(File& file);
  virtual bool readIndexedTree(File& file, bool limitVocab);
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
  // The same, with the length of the n-gram the word was found at (0: not even a unigram).
  Log10Prob backoffProbFound(WordIndex word, const WordIndex* context, unsigned length, unsigned& found);
  // Words of the vocabulary that are neither non-events nor meta tags.
  virtual unsigned modelVocabSize();
  // Inserts the probabilities of words that longer contexts imply but that are missing.
  virtual void fillContextProbs();
  virtual void spreadLeftoverMass(double mass, const WordIndex* context);
  virtual bool computeBackoffWeight(ContextTree& node, const WordIndex* context, unsigned length, double& numerator,
                                    double& denominator);
  virtual bool computeBackoffWeights(unsigned length);

  // Editing of the model in place (ngram_edit.cpp); all but mergeModel and addHesitationRepeats
  // end with fresh back-off weights. The other models must share this model's vocabulary.
  // Removes n-grams of length minOrder and above (never unigrams; minOrder 0 removes nothing)
  // whose removal changes the perplexity by a relative amount below threshold (nothing with a
  // threshold of 0 or below), never one a longer context extends; contexts left without
  // probabilities and without longer contexts below them go. Nothing for a model of order 1.
  void pruneByEntropy(double threshold, unsigned minOrder);
  // Removes the probabilities of n-grams of length minOrder and above that lie below their
  // back-off estimate, in passes until one removes nothing, then fills in the implied ones.
  void pruneBelowBackoff(unsigned minOrder);
  // This model := lambda x this + (1 - lambda) x other, over the n-grams of both.
  void mixWith(Ngram& other, double lambda);
  // This model := lambda x model1 + (1 - lambda) x model2 (stored into this model).
  void mixModels(Ngram& model1, Ngram& model2, double lambda);
  // A mixing that keeps the back-off weights: a probability is mixed only where the other model
  // finds the word at an n-gram one word shorter than the full one; the other model's extra
  // n-grams are inserted and their number printed ("Insert N K-grams").
  void mergeModel(Ngram& other, double lambda);
  // Every stored probability becomes the model's scoreWord.
  void rescoreWith(LM& model);
  // Lets every word whose unigram log probability is above threshold (not "</s>") follow itself
  // at that cost, in chains up to the order. The back-off weights are left as they are.
  void addHesitationRepeats(double threshold);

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
  // Empties the model for an estimation: the unigram table sized for the vocabulary, "<s>" at
  // zero probability.
  void startEstimation();
  // Whether the estimation passes over a counts context (oldest word first, n - 1 words): one
  // ending in "</s>", or holding "<unk>" while that is a non-event.
  bool isPseudoContext(const WordIndex* keys, unsigned n);
  // The context between double quotes, its words in the output vocabulary.
  static std::ostream& printQuoted(std::ostream& out, const WordIndex* context);

  bool writeBinaryNode(File& file, ContextTree& node, unsigned depth);
  bool readBinaryNode(BinaryReader& in, File& file, ContextTree* node, unsigned keep, unsigned present,
                      const Array<WordIndex>& map, std::uint64_t limit);
  bool writeIndexedNode(File& index, File& data, ContextTree& node, unsigned depth, std::uint64_t& offset);
  bool readIndexedNode(BinaryReader& index, BinaryReader& data, File& indexFile, File& dataFile, ContextTree& node,
                       unsigned depth, const Array<WordIndex>& map, bool limitVocab);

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
