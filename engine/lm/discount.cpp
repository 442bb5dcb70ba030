/*
 * Computes the factors that scale down n-gram estimates and the weight given to the lower-order
 * distribution. For the methods with parameters, estimateParams derives them from the counts, or
 * readParams loads them from the text that writeParams produces, and they stay in the object's
 * fields. discountFactor and lowerOrderShare only read those fields, so estimation or reading has
 * to come first. The Kneser-Ney methods can also replace lower-order counts in the caller's own
 * count trie, which makes the moment of estimation matter to other users of those counts.
 */
#include "engine/lm/discount.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace ngramkit {

namespace {

// A parameter token: at most 99 characters, no leading "-", an unsigned decimal number.
bool parseCountToken(const char* token, std::uint32_t& out) {
  // The minus sign is refused here because strtoull negates in the unsigned type:
  // "-18446744073709551615" would come back as 1 and pass the range test.
  if (!token[0] || token[0] == '-' || std::strlen(token) > 99) return false;
  char* stop = nullptr;
  errno = 0;
  const unsigned long long v = std::strtoull(token, &stop, 10);
  if (*stop != '\0' || errno != 0 || v > 0xFFFFFFFFull) return false;
  out = static_cast<std::uint32_t>(v);
  return true;
}

// Builds a scan format such as "mincount %99s", whose width fits the 100-byte token with its
// terminator. The format buffer limits keyword to 26 characters. out is written only if the whole
// token is a valid number, so callers can try one keyword after another on the same line.
bool keywordCount(const char* line, const char* keyword, std::uint32_t& out) {
  char format[32], token[100];
  std::snprintf(format, sizeof format, "%s %%99s", keyword);
  return std::sscanf(line, format, token) == 1 && parseCountToken(token, out);
}

void unrecognized(File& file) { file.position(std::cerr) << "unrecognized parameter\n"; }

// Visits every n-gram of length order: its last word and count.
template <class F>
void forEachNgram(NgramStats& counts, unsigned order, F f) {
  // One slot more than the order leaves room for a NoIndex behind the last word. order must be at
  // least 1, as the last word is read from keys[order - 1].
  std::vector<WordIndex> keys(order + 1, NoIndex);
  TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), order);
  while (auto* node = iter.next()) f(keys[order - 1], node->value());
}

}  // namespace

// ---- Discount ----

double Discount::discountFactor(double count, double total, unsigned observedVocab) {
  // The casts select the unsigned overload, which is virtual, so a derived class that overrides
  // just the integer form is reached from here. A count of 2.3 is treated as 3.
  return discountFactor(static_cast<unsigned>(std::ceil(count)), static_cast<unsigned>(std::ceil(total)),
                        observedVocab);
}

double Discount::lowerOrderShare(double total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab) {
  return lowerOrderShare(static_cast<unsigned>(std::ceil(total)), observedVocab, min2Vocab, min3Vocab);
}

unsigned Discount::vocabEventCount(Vocab& vocab) {
  unsigned n = 0;
  VocabIter iter(vocab);
  WordIndex w = NoIndex;
  while (iter.next(w))
    if (!vocab.isNonEventWord(w)) ++n;
  return n;
}

// ---- ConstDiscount ----

ConstDiscount::ConstDiscount(double constant, double mincount)
    : constant(constant < 0.0 ? 0.0 : constant > 1.0 ? 1.0 : constant), mincount(mincount) {}

// Works on the real-valued count directly instead of rounding it up as the base class does.
double ConstDiscount::discountFactor(double count, double total, unsigned) {
  if (count <= 0.0) return 1.0;
  // A fractional count may lie below the constant; without the second test, count 0.5 with
  // constant 0.75 would give the negative factor -0.5.
  if (count < mincount || count < constant) return 0.0;
  return (count - constant) / count;
}

// No test against constant is needed here: a nonzero integer count is at least 1, and the
// constructor clamps constant to at most 1.
double ConstDiscount::discountFactor(unsigned count, unsigned total, unsigned) {
  if (count == 0) return 1.0;
  if (count < mincount) return 0.0;
  return (count - constant) / count;
}

double ConstDiscount::lowerOrderShare(unsigned total, unsigned observedVocab, unsigned, unsigned) {
  // Each distinct word gives up constant from its count. With constant 0.5, 4 words and total 10,
  // the share is 0.2. total must not be zero.
  return constant * observedVocab / total;
}

// ---- AddSmooth ----

AddSmooth::AddSmooth(double delta, double mincount) : delta(delta < 0.0 ? 0.0 : delta), mincount(mincount) {}

double AddSmooth::discountFactor(double count, double total, unsigned) {
  if (count <= 0.0) return 1.0;
  if (count < mincount) return 0.0;
  // Multiplied by count / total, this gives (count + delta) / (total + delta * vocabSize). With
  // delta 1, count 3, total 10 and vocabSize 20 the factor is 0.444, and the estimate 0.3 becomes
  // 4/30. vocabSize is 0 until estimateParams has run.
  return (1.0 + delta / count) / (1.0 + delta * vocabSize / total);
}

double AddSmooth::discountFactor(unsigned count, unsigned total, unsigned) {
  if (count == 0) return 1.0;
  if (count < mincount) return 0.0;
  return (1.0 + delta / count) / (1.0 + delta * vocabSize / total);
}

bool AddSmooth::estimateParams(NgramStats& counts, unsigned) {
  vocabSize = vocabEventCount(counts.vocab);
  return true;
}

bool AddSmooth::estimateParams(NgramStatsDouble& counts, unsigned) {
  vocabSize = vocabEventCount(counts.vocab);
  return true;
}

// ---- WittenBell ----

double WittenBell::discountFactor(double count, double total, unsigned observedVocab) {
  if (count <= 0.0) return 1.0;
  if (count < mincount) return 0.0;
  // Complements lowerOrderShare: with total 8 and 2 distinct words the factor is 0.8 and the share
  // 0.2, which add up to 1.
  return total / (observedVocab + total);
}

double WittenBell::discountFactor(unsigned count, unsigned total, unsigned observedVocab) {
  if (count == 0) return 1.0;
  if (count < mincount) return 0.0;
  // Widening before the addition keeps the sum of two 32-bit values from wrapping.
  return static_cast<double>(total) / (static_cast<double>(total) + observedVocab);
}

double WittenBell::lowerOrderShare(unsigned total, unsigned observedVocab, unsigned, unsigned) {
  return static_cast<double>(observedVocab) / (static_cast<double>(total) + observedVocab);
}

// ---- NaturalDiscount ----

double NaturalDiscount::discountFactor(unsigned count, unsigned total, unsigned observedVocab) {
  if (count < mincount) return 0.0;
  // When every event word of the vocabulary was seen after the context, no unseen word is left to
  // receive probability, so nothing is taken away.
  if (observedVocab == vocabSize) return 1.0;
  // The arithmetic is done in double because 1 - n would wrap in unsigned. Total 10 with 4
  // distinct words gives (110 - 12) / (110 + 8), about 0.83.
  const double t = total, n = observedVocab;
  return (t * (t + 1) + n * (1 - n)) / (t * (t + 1) + 2 * n);
}

bool NaturalDiscount::estimateParams(NgramStats& counts, unsigned) {
  vocabSize = vocabEventCount(counts.vocab);
  return true;
}

// ---- GoodTuring ----

GoodTuring::GoodTuring(unsigned mincount, unsigned maxcount)
    : mincount(mincount), maxcount(maxcount), coefficients(1, 1.0) {}

// Grows the table on demand, filling the gap with 1.0, which means no discount. The returned
// reference is valid only until a later call grows the table again.
double& GoodTuring::coefficient(unsigned count) {
  if (coefficients.size() <= count) coefficients.resize(std::size_t{count} + 1, 1.0);
  return coefficients[count];
}

double GoodTuring::discountFactor(unsigned count, unsigned, unsigned) {
  if (count == 0) return 1.0;
  if (count < mincount) return 0.0;
  // Counts above maxcount are taken as reliable and keep their full estimate.
  if (count > maxcount) return 1.0;
  return count < coefficients.size() ? coefficients[count] : 1.0;
}

bool GoodTuring::estimateParams(NgramStats& counts, unsigned order) {
  Vocab& vocab = counts.vocab;
  // Slots run from 0 to maxcount + 1, because the coefficient for maxcount needs the number of
  // n-grams seen one time more.
  std::vector<std::uint32_t> countOfCounts(std::size_t{maxcount} + 2, 0);
  forEachNgram(counts, order, [&](WordIndex last, std::uint32_t count) {
    if (vocab.isNonEventWord(last)) return;
    if (vocab.isMetaWord(last)) {
      // An n-gram ending in a meta word stands for a whole group: the word's type is the count the
      // group's members have, and the n-gram's own count says how many members there are.
      const unsigned k = vocab.metaWordType(last);
      if (k == 0 || k > maxcount + 1) return;
      countOfCounts[k] += count;
    } else if (count <= maxcount + 1) {
      countOfCounts[count] += 1;
    }
  });
  if (debugOn(1)) {
    debugStream() << "Good-Turing discounting " << order << "-grams\n";
    for (unsigned j = 0; j <= maxcount + 1; ++j)
      debugStream() << "GT-count [" << j << "] = " << countOfCounts[j] << "\n";
  }
  // The number of singletons is a divisor below, so without any the method is switched off.
  if (countOfCounts[1] == 0) {
    std::cerr << "warning: no singleton counts\n";
    maxcount = 0;
  }
  // The term for the largest count needs a nonzero successor. If no n-gram occurs 6 times but some
  // occur 5 times, maxcount drops from 5 to 4. The lowered value stays in the object, so
  // discountFactor follows it.
  while (maxcount > 0 && countOfCounts[maxcount + 1] == 0) {
    std::cerr << "warning: count of count " << (maxcount + 1) << " is zero " << "-- lowering maxcount\n";
    --maxcount;
  }
  if (maxcount == 0) {
    std::cerr << "GT discounting disabled\n";
    return true;
  }
  const unsigned k = maxcount;
  // The share that is subtracted from each ratio so that discounts fade out at maxcount. With
  // maxcount 2 and 100, 30 and 10 n-grams of counts 1, 2 and 3, a is 0.3; the ratios 0.6 and 0.5
  // then give coefficients of about 0.43 and 0.29.
  const double a = (k + 1.0) * countOfCounts[k + 1] / countOfCounts[1];
  for (unsigned c = 1; c <= k; ++c) {
    double& g = coefficient(c);
    if (countOfCounts[c] == 0) {
      std::cerr << "warning: count of count " << c << " is zero\n";
      g = 1.0;
      continue;
    }
    const double r = (c + 1.0) * countOfCounts[c + 1] / (static_cast<double>(c) * countOfCounts[c]);
    g = (r - a) / (1.0 - a);
    // Rejected values fall back to no discount. A ratio above 1 would raise the count, and an a of
    // exactly 1 makes the division yield an infinity or NaN, which is caught here too.
    if (g >= 1e300 || g <= -1e300 || g <= 3e-06 || r > 1.0 || std::isnan(g) || std::isnan(r)) {
      std::cerr << "warning: discount coeff " << c << " is out of range: " << g << "\n";
      g = 1.0;
    }
  }
  return true;
}

void GoodTuring::writeParams(File& file) {
  std::FILE* f = file.stream();
  if (!f) return;
  std::fprintf(f, "mincount %ld\n", static_cast<long>(mincount));
  // maxcount has to precede the discount lines, since readParams clears the coefficients when it
  // meets this keyword.
  std::fprintf(f, "maxcount %ld\n", static_cast<long>(maxcount));
  for (unsigned c = 1; c <= maxcount && !file.error(); ++c)
    std::fprintf(f, "discount %u %lf\n", c, c < coefficients.size() ? coefficients[c] : 1.0);
}

bool GoodTuring::readParams(File& file) {
  while (char* line = file.getline()) {
    std::uint32_t value = 0;
    unsigned c = 0;
    double d = 0.0;
    if (keywordCount(line, "mincount", value)) {
      mincount = value;
    } else if (keywordCount(line, "maxcount", value)) {
      maxcount = value;
      // Zero marks a coefficient as not yet read; those still zero at the end are reported below.
      for (unsigned i = 0; i <= maxcount; ++i) coefficient(i) = 0.0;
    } else if (std::sscanf(line, "discount %u %lf", &c, &d) == 2 && c < 0x10000000u) {
      // The bound on c keeps a stray number in the file from growing the table without limit.
      coefficient(c) = d;
    } else {
      unrecognized(file);
      return false;
    }
  }
  for (unsigned c = mincount; c <= maxcount; ++c)
    if (coefficient(c) == 0.0) file.position(std::cerr) << "warning: discount coefficient " << c << " = 0.0\n";
  return true;
}

// ---- KneserNey ----

KneserNey::KneserNey(unsigned mincount, bool countsAreModified, bool prepareCountsAtEnd)
    : mincount(mincount), countsRewritten(countsAreModified), modifyAfterEstimate(prepareCountsAtEnd) {}

double KneserNey::discountFactor(unsigned count, unsigned, unsigned) {
  if (count == 0) return 1.0;
  if (count < mincount) return 0.0;
  // With discount1 0.5 a count of 2 keeps 0.75 of its estimate.
  return (count - discount1) / count;
}

double KneserNey::lowerOrderShare(unsigned total, unsigned observedVocab, unsigned, unsigned) {
  return discount1 * observedVocab / total;
}

void KneserNey::countOfCounts(NgramStats& counts, unsigned order, std::uint32_t n[5]) {
  Vocab& vocab = counts.vocab;
  for (int i = 0; i < 5; ++i) n[i] = 0;
  forEachNgram(counts, order, [&](WordIndex last, std::uint32_t count) {
    if (vocab.isNonEventWord(last)) return;
    const std::uint32_t c = vocab.isMetaWord(last) ? vocab.metaWordType(last) : count;
    if (c >= 1 && c <= 4) ++n[c];
  });
}

bool KneserNey::estimateParams(NgramStats& counts, unsigned order) {
  // By default discount1 comes from the rewritten counts. With modifyAfterEstimate it comes from
  // the counts as they stand, and the rewrite waits until the estimate has succeeded.
  if (!modifyAfterEstimate) rewriteCounts(counts, order, counts.order);
  std::uint32_t n[5];
  countOfCounts(counts, order, n);
  if (debugOn(1))
    debugStream() << "Kneser-Ney smoothing " << order << "-grams\n" << "n1 = " << n[1] << "\n" << "n2 = " << n[2] << "\n";
  if (n[1] == 0 || n[2] == 0) {
    std::cerr << "one of required KneserNey count-of-counts is zero\n";
    return false;
  }
  // Both tallies are nonzero here, so the result lies strictly between 0 and 1: 100 singletons and
  // 50 doubletons give 0.5.
  discount1 = n[1] / (n[1] + 2.0 * n[2]);
  if (debugOn(1)) debugStream() << "D = " << discount1 << "\n";
  if (modifyAfterEstimate) rewriteCounts(counts, order, counts.order);
  return true;
}

// Replaces each count of this order by the number of distinct words seen before the n-gram. If "a
// b c" occurs 5 times and "d b c" twice, "b c" gets 2, not 7. The highest order has no longer
// n-grams to derive this from and keeps its counts. The flag stops a second rewrite by the same
// object.
void KneserNey::rewriteCounts(NgramStats& counts, unsigned order, unsigned maxOrder) {
  if (countsRewritten || order >= maxOrder) return;
  if (debugOn(1)) debugStream() << "modifying " << order << "-gram counts for Kneser-Ney smoothing\n";
  Vocab& vocab = counts.vocab;
  {
    std::vector<WordIndex> keys(order + 1, NoIndex);
    TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), order);
    // Counts are cleared before the second pass adds to them. N-grams that begin with a non-event
    // word keep their original counts, and the second pass skips them by the same test on keys[1].
    while (auto* node = iter.next())
      if (!vocab.isNonEventWord(keys[0])) node->value() = 0;
  }
  {
    std::vector<WordIndex> keys(order + 2, NoIndex);
    TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), order + 1);
    while (auto* node = iter.next()) {
      if (node->value() == 0 || vocab.isNonEventWord(keys[1])) continue;
      // keys + 1 drops the first word; a suffix absent from the trie is skipped, not created.
      if (auto* suffix = counts.counts.findSubtrie(keys.data() + 1)) suffix->value() += 1;
    }
  }
  countsRewritten = true;
}

void KneserNey::writeParams(File& file) {
  std::FILE* f = file.stream();
  if (!f) return;
  std::fprintf(f, "mincount %ld\n", static_cast<long>(mincount));
  std::fprintf(f, "discount1 %lf\n", discount1);
}

bool KneserNey::readParams(File& file) {
  while (char* line = file.getline()) {
    std::uint32_t value = 0;
    double d = 0.0;
    if (keywordCount(line, "mincount", value)) {
      mincount = value;
    } else if (std::sscanf(line, "discount1 %lf", &d) == 1) {
      discount1 = d;
    } else {
      unrecognized(file);
      return false;
    }
  }
  return true;
}

// ---- ModKneserNey ----

double ModKneserNey::discountFactor(unsigned count, unsigned, unsigned) {
  if (count == 0) return 1.0;
  if (count < mincount) return 0.0;
  if (count == 1) return 1.0 - discount1;
  if (count == 2) return (2.0 - discount2) / 2.0;
  return (count - discount3plus) / count;
}

double ModKneserNey::lowerOrderShare(unsigned total, unsigned observedVocab, unsigned min2Vocab, unsigned min3Vocab) {
  // The differences give the words seen exactly once and exactly twice. With discounts 0.5, 1.0
  // and 1.5, 6 distinct words, 3 of them seen twice or more and 1 three times or more, and total
  // 12, the share is 5/12.
  return (discount1 * (static_cast<double>(observedVocab) - min2Vocab) +
          discount2 * (static_cast<double>(min2Vocab) - min3Vocab) + discount3plus * min3Vocab) /
         total;
}

bool ModKneserNey::estimateParams(NgramStats& counts, unsigned order) {
  if (!modifyAfterEstimate) rewriteCounts(counts, order, counts.order);
  std::uint32_t n[5];
  countOfCounts(counts, order, n);
  if (debugOn(1))
    debugStream() << "Kneser-Ney smoothing " << order << "-grams\n"
                  << "n1 = " << n[1] << "\n" << "n2 = " << n[2] << "\n" << "n3 = " << n[3] << "\n"
                  << "n4 = " << n[4] << "\n";
  // The first three tallies are divisors below; an empty fourth is refused as well.
  if (n[1] == 0 || n[2] == 0 || n[3] == 0 || n[4] == 0) {
    std::cerr << "one of required modified KneserNey count-of-counts is zero\n";
    return false;
  }
  // Tallies of 100, 50, 30 and 20 give y = 0.5 and discounts of 0.5, 1.1 and about 1.67.
  const double y = n[1] / (n[1] + 2.0 * n[2]);
  discount1 = 1.0 - 2.0 * y * n[2] / n[1];
  discount2 = 2.0 - 3.0 * y * n[3] / n[2];
  discount3plus = 3.0 - 4.0 * y * n[4] / n[3];
  if (debugOn(1))
    debugStream() << "D1 = " << discount1 << "\n" << "D2 = " << discount2 << "\n" << "D3+ = " << discount3plus << "\n";
  // A negative discount would raise counts instead of lowering them. Returning here also skips the
  // deferred rewrite, though the fields already hold the rejected values.
  if (discount1 < 0.0 || discount2 < 0.0 || discount3plus < 0.0) {
    std::cerr << "one of modified KneserNey discounts is negative\n";
    return false;
  }
  if (modifyAfterEstimate) rewriteCounts(counts, order, counts.order);
  return true;
}

void ModKneserNey::writeParams(File& file) {
  std::FILE* f = file.stream();
  if (!f) return;
  std::fprintf(f, "mincount %ld\n", static_cast<long>(mincount));
  std::fprintf(f, "discount1 %lf\n", discount1);
  std::fprintf(f, "discount2 %lf\n", discount2);
  std::fprintf(f, "discount3+ %lf\n", discount3plus);
}

bool ModKneserNey::readParams(File& file) {
  // Lines may come in any order, and a parameter that is not mentioned keeps its present value.
  while (char* line = file.getline()) {
    std::uint32_t value = 0;
    double d = 0.0;
    if (keywordCount(line, "mincount", value)) {
      mincount = value;
    } else if (std::sscanf(line, "discount1 %lf", &d) == 1) {
      discount1 = d;
    } else if (std::sscanf(line, "discount2 %lf", &d) == 1) {
      discount2 = d;
    } else if (std::sscanf(line, "discount3+ %lf", &d) == 1) {
      discount3plus = d;
    } else {
      unrecognized(file);
      return false;
    }
  }
  return true;
}

}  // namespace ngramkit
