#pragma once
// Discount: how much probability mass the estimation moves away from the n-grams seen after a
// context (discountFactor, a multiplier of the maximum-likelihood estimate) and, for interpolating
// methods, the weight of the lower-order distribution (lowerOrderShare). Seven methods; those with
// parameters estimate them from the count-of-counts of one order and read and write them as a
// small text file. Arguments: count c, countTotal T (the sum of the counts after the context),
// observedVocab n (distinct words after it), min2Vocab/min3Vocab (those seen at least twice, three
// times).
#include <cstdint>
#include <vector>

#include "engine/lm/debug.h"
#include "engine/lm/file.h"
#include "engine/lm/ngram_stats.h"

namespace ngramkit {

using NgramStatsDouble = NgramCounts<double>;

class Discount : public Debug {
 public:
  ~Discount() override = default;

  // The real-valued forms round count and total up and call the integer forms.
  virtual double discountFactor(double count, double total, unsigned observedVocab);
  virtual double discountFactor(unsigned count, unsigned total, unsigned observedVocab) { return 1.0; }
  virtual double lowerOrderShare(double total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab);
  virtual double lowerOrderShare(unsigned total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab) {
    return 0.0;
  }
  virtual bool isIdentity() { return false; }
  virtual void writeParams(File& file) {}
  virtual bool readParams(File& file) { return false; }
  virtual bool estimateParams(NgramStatsDouble& counts, unsigned order) { return false; }
  virtual bool estimateParams(NgramStats& counts, unsigned order) { return true; }
  virtual void rewriteCounts(NgramStatsDouble& counts, unsigned order, unsigned maxOrder) {}
  virtual void rewriteCounts(NgramStats& counts, unsigned order, unsigned maxOrder) {}

  bool useInterpolation = false;

  // The number of words of the vocabulary that are not non-events.
  static unsigned vocabEventCount(Vocab& vocab);
};

class ConstDiscount : public Discount {
 public:
  ConstDiscount(double constant, double mincount = 0.0);
  double discountFactor(double count, double total, unsigned observedVocab) override;
  double discountFactor(unsigned count, unsigned total, unsigned observedVocab) override;
  using Discount::lowerOrderShare;
  double lowerOrderShare(unsigned total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab) override;
  bool isIdentity() override { return mincount <= 1.0 && constant == 0.0; }
  bool estimateParams(NgramStatsDouble&, unsigned) override { return true; }
  using Discount::estimateParams;

  double constant;
  double mincount;
};

class AddSmooth : public Discount {
 public:
  AddSmooth(double delta = 1.0, double mincount = 0.0);
  double discountFactor(double count, double total, unsigned observedVocab) override;
  double discountFactor(unsigned count, unsigned total, unsigned observedVocab) override;
  bool isIdentity() override { return mincount <= 1.0 && delta == 0.0; }
  bool estimateParams(NgramStats& counts, unsigned order) override;
  bool estimateParams(NgramStatsDouble& counts, unsigned order) override;

  double delta;
  double mincount;
  std::uint32_t vocabSize = 0;
};

class WittenBell : public Discount {
 public:
  explicit WittenBell(double mincount = 0.0) : mincount(mincount) {}
  double discountFactor(double count, double total, unsigned observedVocab) override;
  double discountFactor(unsigned count, unsigned total, unsigned observedVocab) override;
  using Discount::lowerOrderShare;
  double lowerOrderShare(unsigned total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab) override;
  bool estimateParams(NgramStatsDouble&, unsigned) override { return true; }
  using Discount::estimateParams;

  double mincount;
};

class NaturalDiscount : public Discount {
 public:
  explicit NaturalDiscount(double mincount = 0.0) : mincount(mincount) {}
  using Discount::discountFactor;
  double discountFactor(unsigned count, unsigned total, unsigned observedVocab) override;
  bool estimateParams(NgramStats& counts, unsigned order) override;
  using Discount::estimateParams;

  std::uint32_t vocabSize = 0;
  double mincount;
};

class GoodTuring : public Discount {
 public:
  GoodTuring(unsigned mincount = 1, unsigned maxcount = 5);
  using Discount::discountFactor;
  double discountFactor(unsigned count, unsigned total, unsigned observedVocab) override;
  bool isIdentity() override { return mincount <= 1 && maxcount == 0; }
  void writeParams(File& file) override;
  bool readParams(File& file) override;
  bool estimateParams(NgramStats& counts, unsigned order) override;
  using Discount::estimateParams;

  std::uint32_t mincount;
  std::uint32_t maxcount;
  // Indexed by count; a coefficient never estimated or read is 1.0.
  std::vector<double> coefficients;

 private:
  double& coefficient(unsigned count);
};

class KneserNey : public Discount {
 public:
  KneserNey(unsigned mincount = 2, bool countsAreModified = false, bool prepareCountsAtEnd = false);
  using Discount::discountFactor;
  double discountFactor(unsigned count, unsigned total, unsigned observedVocab) override;
  using Discount::lowerOrderShare;
  double lowerOrderShare(unsigned total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab) override;
  void writeParams(File& file) override;
  bool readParams(File& file) override;
  bool estimateParams(NgramStats& counts, unsigned order) override;
  using Discount::estimateParams;
  void rewriteCounts(NgramStats& counts, unsigned order, unsigned maxOrder) override;
  using Discount::rewriteCounts;

  std::uint32_t mincount;
  double discount1 = 0.0;
  bool countsRewritten;
  bool modifyAfterEstimate;

 protected:
  // n1..n4: the n-grams of the order (last word not a non-event) of count exactly 1..4.
  void countOfCounts(NgramStats& counts, unsigned order, std::uint32_t n[5]);
};

class ModKneserNey : public KneserNey {
 public:
  ModKneserNey(unsigned mincount = 2, bool countsAreModified = false, bool prepareCountsAtEnd = false)
      : KneserNey(mincount, countsAreModified, prepareCountsAtEnd) {}
  using Discount::discountFactor;
  double discountFactor(unsigned count, unsigned total, unsigned observedVocab) override;
  using Discount::lowerOrderShare;
  double lowerOrderShare(unsigned total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab) override;
  void writeParams(File& file) override;
  bool readParams(File& file) override;
  bool estimateParams(NgramStats& counts, unsigned order) override;
  using Discount::estimateParams;

  double discount2 = 0.0;
  double discount3plus = 0.0;
};

}  // namespace ngramkit
