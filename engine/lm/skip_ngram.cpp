/*
 * Scores words with a mixture of two back-off lookups, one with the full context and one without
 * its most recent word, and trains that mixture. estimateSkip sets starting skip probabilities,
 * then alternates expectationStep, which has expectNgram fill the fractional and skip counts, with
 * maximizationStep, which turns them into new skip probabilities and a new base model. Scoring and
 * training share skipProbTable, keyed by the word that may be skipped; read and write place it
 * after the base model.
 */
#include "engine/lm/skip_ngram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

namespace ngramkit {

namespace {

double linear(Log10Prob lp) { return log10ProbToProb(lp); }

}  // namespace

SkipNgram::SkipNgram(Vocab& vocab, unsigned order) : Ngram(vocab, order), skipProbTable(vocab.wordTotal()) {}

// The context is most recent word first. A context word with no entry in skipProbTable counts as
// never skipped, so the score is then the plain back-off one.
Log10Prob SkipNgram::scoreWord(WordIndex word, const WordIndex* context) {
  const unsigned n = Vocab::length(context);
  if (rejectUnknown_) {
    const WordIndex unknown = vocab.unknownIndex();
    if (word == unknown || (order_ > 1 && n >= 1 && context[0] == unknown) ||
        (order_ > 2 && n >= 3 && context[2] == unknown))
      return kLog10ProbZero;
  }
  if (n == 0) return backoffProb(word, context, 0);
  const double* skip = skipProbTable.find(context[0]);
  const double lambda = skip ? *skip : 0.0;
  const unsigned full = std::min(n, order_ - 1);
  if (lambda == 0.0) return backoffProb(word, context, full);
  const Log10Prob kept = backoffProb(word, context, full);
  // Moving on by one word lets an older word take the freed place: with order 3 and five context
  // words, kept uses words 0 and 1, skipped uses words 1 and 2.
  const Log10Prob skipped = backoffProb(word, context + 1, std::min(n - 1, order_ - 1));
  return static_cast<Log10Prob>(std::log10(lambda * linear(skipped) + (1.0 - lambda) * linear(kept)));
}

bool SkipNgram::read(File& file, bool limitVocab) {
  if (!Ngram::read(file, limitVocab)) return false;
  while (char* line = file.getline()) {
    WordString fields[3];
    if (Vocab::parseWords(line, fields, 3) != 2) {
      file.position(std::cerr) << "illegal skip prob line\n";
      return false;
    }
    const WordIndex word = vocab.insertWord(fields[0]);
    double value = 0.0;
    if (std::sscanf(fields[1], "%lf", &value) != 1) {
      file.position(std::cerr) << "bad skip prob value " << fields[1] << "\n";
      return false;
    }
    if (word != NoIndex) *skipProbTable.insert(word) = value;
  }
  return true;
}

bool SkipNgram::write(File& file) {
  if (!(binaryOutput ? writeBinaryTree(file) : writeArpa(file, order_))) return false;
  std::fputs("\n", file.stream());
  LHashCursor<WordIndex, double> cursor(skipProbTable, Vocab::compareByIndex(&vocab));
  WordIndex word = NoIndex;
  while (const double* p = cursor.next(word))
    if (const WordString spelling = vocab.lookupWord(word)) std::fprintf(file.stream(), "%s %lg\n", spelling, *p);
  std::fputs("\n", file.stream());
  return !file.error();
}

void SkipNgram::reportMemory(MemoryTally& stats) {
  Ngram::reportMemory(stats);
  skipProbTable.reportMemory(stats);
}

bool SkipNgram::estimateSkip(NgramStats& counts, Discount** discounts) {
  {
    VocabIter iter(vocab);
    WordIndex word = NoIndex;
    while (iter.next(word)) {
      bool found = false;
      // An entry already present, say from read, stays as the starting point; a new one gets
      // startSkipProb, except for the sentence start, which begins at 0.
      double* p = skipProbTable.insert(word, &found);
      if (!found) *p = word == vocab.sentenceStartIndex() ? 0.0 : startSkipProb;
    }
  }
  Log10Prob previous = 0.0f;
  for (std::int32_t i = 0; i < maxEMIterations; ++i) {
    NgramStatsDouble fractional(vocab, order_);
    LHash<WordIndex, double> skips(vocab.wordTotal());
    const Log10Prob likelihood = expectationStep(counts, fractional, skips);
    if (debugOn(0)) debugStream() << "iteration " << i << ": " << "log likelihood = " << likelihood << "\n";
    // Waiting for the third pass also keeps the initial previous of 0 out of the division. A move
    // from -1000 to -1000.05 is a change of 0.00005, below 0.0001, so the loop ends before another
    // M-step alters the model.
    if (i >= 2 && std::fabs(static_cast<float>((likelihood - previous) / previous)) < minEMDelta) break;
    maximizationStep(counts, fractional, skips, discounts);
    previous = likelihood;
  }
  return true;
}

Log10Prob SkipNgram::expectationStep(NgramStats& counts, NgramStatsDouble& fractional,
                                     LHash<WordIndex, double>& skips) {
  Log10Prob likelihood = 0.0f;
  std::vector<WordIndex> keys(order_ + 2, NoIndex);
  {
    TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), order_ + 1);
    while (auto* node = iter.next())
      likelihood += expectNgram(counts, keys.data(), order_ + 1, node->value(), fractional, skips);
  }
  const WordIndex start = vocab.sentenceStartIndex();
  if (start == NoIndex) return likelihood;
  // The n-grams that begin a sentence are shorter than order + 1 words.
  Trie<WordIndex, std::uint32_t>* startNode = counts.counts.insert(start);
  // With order 3 the pass above covers four-word n-grams; m = 2 and m = 1 then add those of three
  // and two words that begin with the sentence start.
  for (unsigned m = order_ - 1; m >= 1; --m) {
    keys[0] = start;
    TrieLevelIter<WordIndex, std::uint32_t> iter(*startNode, keys.data() + 1, m);
    while (auto* node = iter.next())
      likelihood += expectNgram(counts, keys.data(), m + 1, node->value(), fractional, skips);
  }
  return likelihood;
}

Log10Prob SkipNgram::expectNgram(NgramStats& counts, const WordIndex* words, unsigned length, std::uint32_t count,
                                 NgramStatsDouble& fractional, LHash<WordIndex, double>& skips) {
  if (length < 2) return 0.0f;
  const WordIndex skipped = words[length - 2], word = words[length - 1];
  const double* skip = skipProbTable.find(skipped);
  const double lambda = skip ? *skip : 0.0;
  // Contexts most recent word first: the full one (skipped word first), and without it.
  std::vector<WordIndex> context;
  // For the n-gram a b c d this gives c b a, so data() + 1 is the context b a without the skipped
  // c.
  for (unsigned i = length - 1; i-- > 0;) context.push_back(words[i]);
  context.push_back(NoIndex);
  Log10Prob withSkip = backoffProb(word, context.data() + 1, length - 2);
  Log10Prob withoutSkip = backoffProb(word, context.data(), length - 2);
  // When both lookups give zero, each is raised to 1e-10, which keeps total above 0 and its log
  // finite.
  if (withSkip == kLog10ProbZero && withoutSkip == kLog10ProbZero) withSkip = withoutSkip = -10.0f;
  const double skipShare = lambda * linear(withSkip), keptShare = (1.0 - lambda) * linear(withoutSkip);
  const double total = skipShare + keptShare;

  std::vector<WordIndex> ngram;
  auto tally = [&](const WordIndex* from, unsigned n, double weight, bool onlyKnown) {
    ngram.assign(from, from + n);
    ngram.push_back(word);
    ngram.push_back(NoIndex);
    // The check looks in the integer counts, so the skip path adds no n-gram that is absent there.
    if (onlyKnown && !counts.counts.findSubtrie(ngram.data())) return;
    fractional.storeCount(ngram.data()) += weight;
  };
  // The skip path: the words before the skipped one, as many of the last as the model holds.
  for (unsigned k = std::min(length - 2, order_ - 1);; --k) {
    // For a b c d with order 3, k runs 2, 1, 0 and credits a b d, b d and d. The test for 0 ends
    // the loop before the unsigned k can wrap.
    tally(words + (length - 2 - k), k, count * lambda, true);
    if (k == 0) break;
  }
  // The full path: every tail of the n-gram the model holds.
  for (unsigned k = std::min(length, order_); k >= 1; --k) tally(words + (length - k), k - 1, count * (1.0 - lambda), false);
  *skips.insert(skipped) += total > 0.0 ? skipShare / total : 0.0;
  return static_cast<Log10Prob>(count * std::log10(total));
}

bool SkipNgram::maximizationStep(NgramStats& counts, NgramStatsDouble& fractional, LHash<WordIndex, double>& skips,
                                 Discount** discounts) {
  LHashCursor<WordIndex, double> cursor(skips);
  WordIndex word = NoIndex;
  // Words that the E-step did not put into skips are not visited here and keep their skip
  // probability.
  while (const double* expected = cursor.next(word)) {
    const Trie<WordIndex, std::uint32_t>* unigram = counts.counts.find(word);
    if (!unigram || unigram->value() == 0) {
      // No occurrences to divide by: the word keeps what it had.
      if (debugOn(1)) {
        const WordString spelling = vocab.lookupWord(word);
        debugStream() << "no unigram count for " << (spelling ? spelling : "UNKNOWN") << ": skip probability kept\n";
      }
      continue;
    }
    *skipProbTable.insert(word) = *expected / unigram->value();
  }
  return estimate(fractional, discounts);
}

}  // namespace ngramkit
