// Scoring and error analysis over n-best lists: language scores from a model, reweighting,
// posteriors, word errors, the hypothesis of least expected error, BLEU; and the line-by-line
// rescoring of a list file by a model (LM::rescoreListFile).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/lm/bleu.h"
#include "engine/lm/nbest.h"
#include "engine/lm/word_align.h"

namespace ngramkit {

namespace {

// scale x value, but 0 for a scale of exactly 0 (a zero scale never meets an infinite score).
double scaled(double scale, double value) { return scale == 0.0 ? 0.0 : scale * value; }

void warnWords(LM& lm, const char* what, const std::vector<WordIndex>& words) {
  lm.vocab.makeOutputVocab();
  std::cerr << "warning: hyp contains " << what << " words: ";
  Vocab::print(std::cerr, words.data()) << "\n" << std::flush;
}

// log10(10^a + 10^b); a zero probability leaves the other operand.
double logSum(double a, double b) {
  // Both operands at minus infinity would make the difference below a NaN, so zero probabilities
  // are dealt with first.
  if (a == -HUGE_VAL) return b;
  if (b == -HUGE_VAL) return a;
  const double high = std::max(a, b), low = std::min(a, b);
  // Taking the higher value out keeps the exponent at or below 0, so pow cannot overflow. For a =
  // b = -1 the result is -1 + log10(2), about -0.699.
  return high + std::log10(1.0 + std::pow(10.0, low - high));
}

}  // namespace

void NBestEntry::rescore(LM& lm, double lmScale, double wtScale) {
  TextStats stats;
  const Log10Prob lp = lm.scoreSentence(words.data(), stats);
  // lmScore keeps the scaled value: the sum below adds it without a factor, and a later reweight
  // applies its own lmScale on top.
  lmScore = static_cast<float>(scaled(lmScale, lp));
  wordTotal = stats.wordTotal;
  if (stats.zeroProbTotal) warnWords(lm, "zero prob", words);
  if (stats.oovTotal) warnWords(lm, "OOV", words);
  combinedScore = static_cast<float>(acScore + lmScore + wtScale * wordTotal);
}

// Takes the old model's scaled score and word weight out of combinedScore; what is left is the
// acoustic score. With a combined score of -120, a model score of -10 scaled by 8 and no word
// weight, acScore becomes -120 + 80 = -40.
void NBestEntry::recoverAcScore(LM& oldLM, double oldLmScale, double oldWtScale) {
  TextStats stats;
  const Log10Prob lp = oldLM.scoreSentence(words.data(), stats);
  wordTotal = stats.wordTotal;
  lmScore = static_cast<float>(scaled(oldLmScale, lp));
  if (stats.zeroProbTotal) {
    warnWords(oldLM, "zero prob", words);
    lmScore = kLog10ProbZero;
  }
  if (stats.oovTotal) {
    warnWords(oldLM, "OOV", words);
    lmScore = kLog10ProbZero;
  }
  acScore = static_cast<float>(combinedScore - lmScore - oldWtScale * length());
}

void NBestEntry::reweight(double lmScale, double wtScale, double amScale) {
  combinedScore = static_cast<float>(scaled(amScale, acScore) + scaled(lmScale, lmScore) + wtScale * wordTotal);
}

void NBestList::rescoreEntries(LM& lm, double lmScale, double wtScale) {
  for (unsigned i = 0; i < entryTotal; ++i) entryList[i].rescore(lm, lmScale, wtScale);
}

void NBestList::reweightEntries(double lmScale, double wtScale, double amScale) {
  for (unsigned i = 0; i < entryTotal; ++i) entryList[i].reweight(lmScale, wtScale, amScale);
}

void NBestList::recoverAcScores(LM& oldLM, double oldLmScale, double oldWtScale) {
  for (unsigned i = 0; i < entryTotal; ++i) entryList[i].recoverAcScore(oldLM, oldLmScale, oldWtScale);
}

// postProb serves twice: the first loop leaves in it the log score relative to the first
// hypothesis, the last turns that into a probability. Weighted scores of -10 and -11 (postScale 1)
// become 0 and -1, their log-sum is 0.041, and the posteriors are 0.909 and 0.091.
void NBestList::computePostProbs(double lmScale, double wtScale, double postScale, double amScale) {
  const bool combined = amScale == 0.0 && lmScale == 0.0 && wtScale == 0.0;
  float first = 0.0f;
  for (unsigned i = 0; i < entryTotal; ++i) {
    NBestEntry& e = entryList[i];
    const double weighted = combined ? e.combinedScore
                                     : scaled(amScale, e.acScore) + scaled(lmScale, e.lmScore) + wtScale * e.wordTotal;
    const float score = static_cast<float>(weighted / postScale);
    if (i == 0) first = score;
    e.postProb = i == 0 ? 0.0 : score - first;
  }
  double total = -HUGE_VAL;
  for (unsigned i = 0; i < entryTotal; ++i) total = logSum(total, entryList[i].postProb);
  for (unsigned i = 0; i < entryTotal; ++i) {
    const double relative = entryList[i].postProb - total;
    entryList[i].postProb = relative == -HUGE_VAL ? 0.0 : std::pow(10.0, relative);
  }
}

// Acoustic scores of -100 and -120 become 0 and -20, with acOffset -100. combinedScore moves by
// the same unscaled amount, so the ranking stays. acOffset is replaced, not added to, so
// denormaliseAc has to come before another call, which would store the new highest score, 0.
void NBestList::normaliseAc() {
  if (entryTotal == 0) return;
  float highest = entryList[0].acScore;
  for (unsigned i = 1; i < entryTotal; ++i) highest = std::max(highest, entryList[i].acScore);
  for (unsigned i = 0; i < entryTotal; ++i) {
    entryList[i].acScore -= highest;
    entryList[i].combinedScore -= highest;
  }
  acOffset = highest;
}

void NBestList::denormaliseAc() {
  for (unsigned i = 0; i < entryTotal; ++i) {
    entryList[i].acScore += acOffset;
    entryList[i].combinedScore += acOffset;
  }
  acOffset = 0.0f;
}

void NBestList::stripNoiseWords(LM& lm) {
  const WordIndex pause = vocab.pauseWordIndex();
  // A vocabulary without a pause word gives NoIndex, which must match nothing. The test has to
  // pick the same words as lm.stripNoiseWords, or the records no longer line up with the words.
  auto isNoise = [&](WordIndex w) { return (pause != NoIndex && w == pause) || lm.noiseWordSet.lookupWord(w); };
  for (unsigned i = 0; i < entryTotal; ++i) {
    NBestEntry& e = entryList[i];
    lm.stripNoiseWords(e.words.data());
    // The model edits the array through a bare pointer, which leaves the vector's size as it was.
    // length() relies on that size, so it is reset to the remaining words plus the end mark.
    e.words.resize(Vocab::length(e.words.data()) + 1);
    if (e.wordRecords)
      e.wordRecords->erase(std::remove_if(e.wordRecords->begin(), e.wordRecords->end(),
                                          [&](const NBestWordRecord& r) { return isNoise(r.word); }),
                           e.wordRecords->end());
  }
}

unsigned NBestList::alignErrors(const WordIndex* reference, unsigned& sub, unsigned& del, unsigned& ins, double weight) {
  if (entryTotal == 0) {
    sub = ins = 0;
    del = Vocab::length(reference);
    return del;
  }
  unsigned best = 0;
  for (unsigned i = 0; i < entryTotal; ++i) {
    unsigned s = 0, d = 0, n = 0;
    const unsigned errors = countWordErrors(entryList[i].words.data(), reference, s, d, n);
    // The strict comparison keeps the earliest of equally good hypotheses and its split of the
    // errors.
    if (i == 0 || errors < best) {
      best = errors;
      sub = s;
      del = d;
      ins = n;
    }
    // A weight of 0 starts afresh, while others add up over several calls: 4 errors at weight 0.5
    // add 2 to errorTotal.
    if (weight == 0.0)
      entryList[i].errorTotal = static_cast<float>(errors);
    else
      entryList[i].errorTotal += static_cast<float>(weight * errors);
  }
  return best;
}

float NBestList::sortByErrors() {
  // sortEntries puts the highest score first, so the errors go in negated: 3 and 1 become -3 and
  // -1, and the hypothesis with 1 leads. The earlier combined scores are lost; reweightEntries can
  // rebuild them.
  for (unsigned i = 0; i < entryTotal; ++i) entryList[i].combinedScore = -entryList[i].errorTotal;
  sortEntries();
  return entryTotal ? entryList[0].errorTotal : 0.0f;
}

double NBestList::pickMinErrorWords(WordIndex* words, unsigned maxWords, double& sub, double& del, double& ins,
                                    unsigned maxRescore, double threshold) {
  const unsigned candidates = std::min(maxRescore == 0 ? entryTotal : maxRescore, entryTotal);
  double bestErrors = 0.0;
  unsigned best = 0;
  sub = del = ins = 0.0;
  for (unsigned i = 0; i < candidates; ++i) {
    double errors = 0.0, s = 0.0, d = 0.0, n = 0.0, mass = 0.0;
    for (unsigned j = 0; j < entryTotal; ++j) {
      const double posterior = entryList[j].postProb;
      if (j != i) {
        unsigned js = 0, jd = 0, jn = 0;
        errors += countWordErrors(entryList[i].words.data(), entryList[j].words.data(), js, jd, jn) * posterior;
        s += js * posterior;
        d += jd * posterior;
        n += jn * posterior;
      }
      // The terms are not negative, so a sum already above the best cannot win. A candidate cut
      // off here also fails the comparison after the loop, so its partial sums go unused. The
      // first candidate has nothing to beat yet.
      if (i != 0 && errors > bestErrors) break;
      mass += posterior;
      // With a threshold of 0.1 the loop stops once the hypotheses seen, the candidate itself
      // included, cover more than 0.9 of the probability.
      if (threshold > 0.0 && mass > 1.0 - threshold) break;
    }
    if (i == 0 || errors < bestErrors) {
      bestErrors = errors;
      best = i;
      sub = s;
      del = d;
      ins = n;
    }
  }
  if (candidates > 0 && traceOn(1))
    std::cerr << "best hyp = " << best << " post = " << entryList[best].postProb << " wer = " << bestErrors << "\n"
              << std::flush;
  // The end mark is copied as the last entry, so a three-word hypothesis needs a maxWords of at
  // least 4 to arrive terminated. An empty list gives the end mark alone.
  if (maxWords > 0) {
    const std::vector<WordIndex> empty{NoIndex};
    const std::vector<WordIndex>& chosen = candidates > 0 ? entryList[best].words : empty;
    const unsigned n = std::min(maxWords, static_cast<unsigned>(chosen.size()));
    std::copy(chosen.begin(), chosen.begin() + n, words);
  }
  return candidates > 0 ? bestErrors : 0.0;
}

void NBestList::scoreByBleu(unsigned orders) {
  orders = std::min(orders, 4u);
  for (unsigned i = 0; i < entryTotal; ++i) {
    NBestEntry& e = entryList[i];
    if (!e.bleuMatches) {
      // Nothing filled in the statistics: the hypothesis scores 0.
      std::cerr << "warning: hyp " << i << " has no BLEU statistics\n";
      e.combinedScore = 0.0f;
      continue;
    }
    unsigned totals[4] = {0, 0, 0, 0}, matches[4] = {0, 0, 0, 0};
    for (unsigned k = 0; k < orders; ++k) {
      matches[k] = (*e.bleuMatches)[k];
      // Three words hold 3, 2, 1 and 0 n-grams of lengths 1 to 4. The test keeps the unsigned
      // difference from wrapping for short hypotheses.
      totals[k] = e.wordTotal > k ? e.wordTotal - k : 0;
    }
    e.combinedScore = static_cast<float>(bleuScore(e.refLength, e.wordTotal, orders, totals, matches));
  }
  sortEntries();
}

unsigned LM::rescoreListFile(File& file, double lmScale, double wtWeight, LM& oldLM, double oldLmScale,
                             double oldWtWeight, const char* escape) {
  const std::size_t escapeLength = escape ? std::strlen(escape) : 0;
  unsigned hyps = 0;
  while (char* line = file.getline()) {
    if (escape && std::strncmp(line, escape, escapeLength) == 0) {
      std::fputs(line, stdout);
      continue;
    }
    if (std::strncmp(line, stateMarker.c_str(), stateMarker.size()) == 0) {
      applyState(line + stateMarker.size());
      continue;
    }
    // Counted before parsing, so the returned total includes badly formed lines.
    ++hyps;
    NBestEntry hyp;
    if (!hyp.parse(line, vocab, 0, 0.0f, false, false)) {
      file.position(std::cerr) << "bad n-best hyp format\n";
      continue;
    }
    // The order matters: recovering reads the old combinedScore, which rescore then overwrites.
    hyp.recoverAcScore(oldLM, oldLmScale, oldWtWeight);
    hyp.rescore(*this, lmScale, wtWeight);
    std::printf("%g %g %d", static_cast<double>(hyp.acScore), static_cast<double>(hyp.lmScore),
                static_cast<int>(hyp.wordTotal));
    for (unsigned i = 0; i < hyp.length(); ++i) {
      const WordString w = vocab.lookupWord(hyp.words[i]);
      std::printf(" %s", w ? w : "");
    }
    std::printf("\n");
  }
  std::fflush(stdout);
  return hyps;
}

}  // namespace ngramkit
