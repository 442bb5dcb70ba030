#pragma once
// N-best lists: the best hypotheses a recogniser produced for one utterance, each with its words,
// acoustic and language scores (base-10 logs) and, from the backtrace form, per-word timing and
// phones. Three text forms: plain lines ("acoustic language count words..."), "NBestList1.0"
// ("(total in bytelogs) words...", also recognised in a headerless file by its "("), and
// "NBestList2.0" (the total, then 11 fields per token: token, start and end times, language and
// acoustic bytelogs). Scoring and error analysis over a list are in nbest_score.cpp.
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "engine/lm/debug.h"
#include "engine/lm/file.h"
#include "engine/lm/lm.h"
#include "engine/lm/vocab.h"

namespace ngramkit {

// Bytelogs: log values scaled by 22.48730685789742 and rounded half away from zero.
int logToBytelog(double value);
double bytelogToLog(double bytelog);
// The rounding of bytelogs: x >= 0 adds 0.5, x < 0 subtracts it, then truncates; beyond the int
// range the nearest end, not a number 0.
int roundHalfAway(double scaled);

// Per-word information of a hypothesis; a duration of +infinity means no timing. A phone text
// left empty is no text (written ":").
struct NBestWordRecord {
  WordIndex word = NoIndex;
  float start = 0.0f;
  float duration = std::numeric_limits<float>::infinity();
  float acScore = 0.0f;
  float lmScore = 0.0f;
  std::string phoneSeq;
  std::string phoneDurations;
  double wordPostProb = 0.0;
  double linkPostProb = 0.0;

  bool timed() const { return duration != std::numeric_limits<float>::infinity(); }
  // "start duration acoustic language phones durations" (all six needed; ":" is no text).
  bool parse(const char* text);
  void write(File& file) const;

  // b becomes a copy of a when a's acoustic score per unit of duration is higher.
  static void merge(const NBestWordRecord& a, NBestWordRecord& b);
};

using WordRecords = std::vector<NBestWordRecord>;
// Two arrays agree: lengths (both non-empty), first starts and last ends where timed, then the
// words over the second's length.
bool sameWordRecords(const WordRecords& a, const WordRecords& b);
// Negative, zero or positive: untimed first elements first, timed last elements first, then by
// first start and last end, then word by word, a shorter array first.
int compareWordRecords(const WordRecords& a, const WordRecords& b);
// The first start's whole seconds (0 untimed), then h = word + h x 4097 per word, through the map
// hash for a table of 2^bits slots.
std::uint32_t hashWordRecords(const WordRecords& records, unsigned bits);

struct NBestEntry {
  // The hypothesis, ended by NoIndex.
  std::vector<WordIndex> words{NoIndex};
  // Per-word information (backtrace form with it kept), one per word.
  std::optional<WordRecords> wordRecords;
  float acScore = 0.0f;
  float lmScore = 0.0f;
  std::uint32_t wordTotal = 0;
  float combinedScore = 0.0f;
  double postProb = 0.0;
  float errorTotal = 0.0f;
  std::int32_t entryIndex = 0;
  // Matched n-grams of orders 1-4 and the reference length, set by the caller of scoreByBleu.
  std::optional<std::array<std::uint16_t, 4>> bleuMatches;
  std::uint32_t refLength = 0;

  unsigned length() const { return static_cast<unsigned>(words.size() - 1); }
  // Parses a hypothesis line (changed in place) in the format (0: plain or Decipher by the first
  // field, 1: Decipher, 2: backtrace, others plain). False with its message for a bad line; the
  // hypothesis is then empty.
  bool parse(char* line, Vocab& vocab, unsigned format, float acOffset, bool splitMultiwords, bool withBacktrace);
  void write(File& file, Vocab& vocab, bool decipherForm, float acOffset) const;

  // Scoring (nbest_score.cpp); a scale of exactly 0 gives a term of 0.
  void rescore(LM& lm, double lmScale, double wtScale);
  void reweight(double lmScale, double wtScale, double amScale);
  void recoverAcScore(LM& oldLM, double oldLmScale, double oldWtScale);
};

class NBestList : public Debug {
 public:
  // maxSize 0: no limit on the hypotheses read.
  NBestList(Vocab& vocab, unsigned maxSize = 0, bool splitMultiwords = false, bool withBacktrace = false);

  // The first line selects the form ("NBestList1.0", "NBestList2.0", else plain or Decipher by
  // line); a bad line ends the read (false, the list as it was).
  bool read(File& file);
  // With decipherForm the header and bytelog totals (with word timing when kept), else plain
  // lines; maxHyps 0 writes all.
  bool write(File& file, bool decipherForm, unsigned maxHyps = 0);
  // By combinedScore, highest first.
  void sortEntries();
  void reportMemory(MemoryTally& stats);

  unsigned numHyps() const { return entryTotal; }
  NBestEntry& hyp(unsigned i) { return entryList[i]; }

  // Scoring and error analysis (nbest_score.cpp), over all entryTotal hypotheses.
  void rescoreEntries(LM& lm, double lmScale, double wtScale);
  void reweightEntries(double lmScale, double wtScale, double amScale);
  void recoverAcScores(LM& oldLM, double oldLmScale, double oldWtScale);
  // Posteriors from the weighted scores (the combined score when all three scales are 0) divided
  // by postScale, normalised over the list by a log-sum.
  void computePostProbs(double lmScale, double wtScale, double postScale, double amScale);
  // Moves the highest acoustic score (and the totals with it) to acOffset, and back.
  void normaliseAc();
  void denormaliseAc();
  // The model's pause and noise words out of every hypothesis and its word information.
  void stripNoiseWords(LM& lm);
  // Word errors of every hypothesis against the reference (errorTotal set, or added to with
  // weight x errors); the fewest, with their substitutions, deletions and insertions.
  unsigned alignErrors(const WordIndex* reference, unsigned& sub, unsigned& del, unsigned& ins, double weight = 0.0);
  // Sorts by errorTotal, fewest first; the first one's (0 for an empty list).
  float sortByErrors();
  // The hypothesis with the least expected word error against the others weighted by their
  // posteriors (the first maxRescore, or all for 0), its words into words (at most maxWords
  // entries with the end mark); returns its expected errors.
  double pickMinErrorWords(WordIndex* words, unsigned maxWords, double& sub, double& del, double& ins,
                           unsigned maxRescore, double threshold);
  // The BLEU score of every hypothesis from its bleuMatches and refLength as combinedScore, then
  // sorted; a hypothesis without them scores 0 with a warning.
  void scoreByBleu(unsigned orders);

  Vocab& vocab;
  float acOffset = 0.0f;

 private:
  std::vector<NBestEntry> entryList;
  unsigned entryTotal = 0;
  unsigned maxSize;
  bool splitMultiwords;
  bool withBacktrace;
};

}  // namespace ngramkit
