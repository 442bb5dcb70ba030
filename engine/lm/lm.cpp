/*
 * Scores single words, sentences, count files and text files under a language model and draws
 * random sentences from it, with scoreWord over word indices as the step the rest builds on.
 * String input is first turned into indices; contexts run most recent word first and end in
 * NoIndex. evaluateTextFile passes each sentence to scoreSentence, while evaluateCountsFile
 * gathers a document's counts in a trie for scoreCounts, and both add to the caller's TextStats.
 * Side sums such as sumContextProbs and scoreContext switch progressOn off and then put the former
 * state back.
 */
#include "engine/lm/lm.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <vector>

namespace ngramkit {

namespace {

// Only the exact sentinel counts as zero; a tiny but real log probability is still summed by the
// callers.
bool isZero(Log10Prob p) { return p == kLog10ProbZero; }

// The word lists of sampleSentence called without an array of the caller's.
std::vector<WordIndex>& sampleIndices() {
  // One buffer per thread: a result handed out from it lasts until the next sampling call on that
  // thread, which may overwrite it or move it by resizing.
  thread_local std::vector<WordIndex> words;
  return words;
}
std::vector<WordString>& sampleStrings() {
  thread_local std::vector<WordString> words;
  return words;
}

// A line's fields (blanks, tabs, carriage returns, line feeds) in a copy the words point into.
struct Fields {
  // The words point into this string, so a copied or moved Fields could be left with pointers into
  // another object's text.
  std::string copy;
  std::vector<WordString> words;
  unsigned count = 0;
  // The extra element leaves room for a closing null after max fields.
  Fields(const char* line, unsigned max) : copy(line), words(max + 1) {
    count = Vocab::parseWords(copy.data(), words.data(), max);
  }
};

}  // namespace

// ---- _LM_FollowIter ----

_LM_FollowIter::_LM_FollowIter(LM& lm, const WordIndex* context) : lm_(lm), context_(context), iter_(lm.vocab) {}

void _LM_FollowIter::init() { iter_.init(); }

// Walks the whole vocabulary, so words the model gives no probability are yielded too. At the end
// logProb keeps its old value. The context is held by pointer and must outlive the iterator.
WordIndex _LM_FollowIter::next(Log10Prob& logProb) {
  WordIndex index = NoIndex;
  if (!iter_.next(index)) return NoIndex;
  logProb = lm_.scoreWord(index, context_);
  return index;
}

WordIndex _LM_FollowIter::next() {
  WordIndex index = NoIndex;
  return iter_.next(index) ? index : NoIndex;
}

// ---- LM ----

LM::LM(Vocab& vocab) : vocab(vocab), noiseWordSet(vocab) {}

LM::~LM() = default;

// With admitUnknownWords() new context words join the vocabulary, otherwise they become the
// unknown word. The scored word itself is only looked up, after the context, so it is found if the
// context has just added it.
Log10Prob LM::scoreWord(WordString word, const WordString* context) {
  const unsigned n = Vocab::length(context);
  std::vector<WordIndex> indices(n + 1, NoIndex);
  if (admitUnknownWords())
    vocab.insertWords(context, indices.data(), n + 1);
  else
    vocab.lookupIndices(context, indices.data(), n + 1, vocab.unknownIndex());
  return scoreWord(vocab.lookupIndex(word, vocab.unknownIndex()), indices.data());
}

Log10Prob LM::rescoreLastWord(WordIndex word, const WordIndex* context) { return scoreWord(word, context); }

Log10Prob LM::scoreSentence(const WordString* sentence, TextStats& stats) {
  const unsigned n = Vocab::length(sentence);
  std::vector<WordIndex> indices(n + 1, NoIndex);
  if (admitUnknownWords())
    vocab.insertWords(sentence, indices.data(), n + 1);
  else
    vocab.lookupIndices(sentence, indices.data(), n + 1, vocab.unknownIndex());
  return scoreSentence(indices.data(), stats);
}

// A sum of 0.99995 passes and 0.9998 is reported. NaN fails the comparison as well and so reaches
// the warning.
void LM::checkSum(double sum, const WordIndex* context) {
  if (std::fabs(sum - 1.0) <= 0.0001) return;
  vocab.makeOutputVocab();
  std::cerr << "\nwarning: word probs for this context sum to " << sum << " != 1 : ";
  Vocab::print(std::cerr, context) << "\n" << std::flush;
}

// Builds the sentence backwards with missing tags added and pause and noise words dropped, so the
// context of each word is simply the rest of the array. "a b" becomes </s> b a <s> NoIndex; last
// is 3, and a, b and </s> are scored in that order, giving a wordTotal of 2.
Log10Prob LM::scoreSentence(const WordIndex* sentence, TextStats& stats) {
  const unsigned n = Vocab::length(sentence);
  const WordIndex start = vocab.sentenceStartIndex();
  const WordIndex end = vocab.sentenceEndIndex();
  const WordIndex pause = vocab.pauseWordIndex();
  std::vector<WordIndex> words;
  words.reserve(n + 3);
  if (n == 0 || sentence[n - 1] != end) words.push_back(end);
  for (unsigned i = n; i-- > 0;) {
    const WordIndex w = sentence[i];
    if ((pause != NoIndex && w == pause) || noiseWordSet.lookupWord(w)) continue;
    words.push_back(w);
  }
  if (n == 0 || sentence[0] != start) words.push_back(start);
  // At least one word and its context are needed; this also keeps last - 1 below from wrapping.
  // The stats stay untouched here.
  if (words.size() < 2) return 0.0f;
  const unsigned last = static_cast<unsigned>(words.size() - 1);  // the start tag
  words.push_back(NoIndex);

  const bool wasProgress = progressOn(true);
  Log10Prob total = 0.0f;
  unsigned oovs = 0, zeros = 0;
  for (unsigned p = last; p-- > 0;) {
    const WordIndex word = words[p];
    const WordIndex* context = &words[p + 1];
    if (traceOn(2)) {
      vocab.makeOutputVocab();
      debugStream() << "\tp( " << vocab.lookupWord(word) << " | " << vocab.lookupWord(context[0])
                    << (context[1] != NoIndex ? " ..." : " ") << ") \t= ";
    }
    double sum = 0.0;
    if (traceOn(3)) sum = sumContextProbs(context);
    const Log10Prob lp = scoreWord(word, context);
    if (traceOn(2)) {
      debugStream() << " " << log10ProbToProb(lp) << " [ " << lp << " ]";
      if (traceOn(3)) {
        debugStream() << " / " << sum;
        checkSum(sum, context);
      }
      debugStream() << "\n" << std::flush;
    }
    // Zero probabilities are kept out of the total and counted instead, as unknown words or as
    // known words the model rules out.
    if (isZero(lp)) {
      if (word == vocab.unknownIndex())
        ++oovs;
      else
        ++zeros;
    } else {
      total += lp;
    }
  }
  progressOn(wasProgress);
  stats.logProbSum += total;
  stats.sentenceTotal += 1;
  stats.wordTotal += last - 1;
  stats.oovTotal += oovs;
  stats.zeroProbTotal += zeros;
  return total;
}

// Joint log probability of the clen most recent context words, taken oldest first with each word
// conditioned on the older ones. For the context b a <s> it adds </s> with no context, a after
// <s>, and b after a <s>. An empty context gives 0, the logarithm of 1.
Log10Prob LM::scoreContext(const WordIndex* context, unsigned clen) {
  const unsigned k = std::min(Vocab::length(context), clen);
  if (k == 0) return 0.0f;
  const bool wasProgress = progressOn(false);
  std::vector<WordIndex> cut(context, context + k);
  cut.push_back(NoIndex);
  Log10Prob sum = 0.0f;
  for (unsigned j = k; j-- > 0;) {
    WordIndex word = cut[j];
    // The start tag is scored through the end tag. Only the local word changes, so later words
    // still see the start tag in their context.
    if (j == k - 1 && word == vocab.sentenceStartIndex()) word = vocab.sentenceEndIndex();
    const Log10Prob lp = scoreWord(word, &cut[j + 1]);
    if (isZero(lp)) {
      if (vocab.isNonEventWord(word)) continue;
      sum = kLog10ProbZero;
    } else {
      sum += lp;
    }
  }
  progressOn(wasProgress);
  return sum;
}

// Scores the N-grams of each length from 1 to order, so a trie holding several lengths contributes
// all of them. A log probability of -2 with count 3 adds -6.
Log10Prob LM::scoreCounts(NgramStats& counts, TextStats& stats, unsigned order, bool entropy) {
  const bool wasProgress = progressOn(true);
  Log10Prob total = 0.0f;
  std::vector<WordIndex> keys(order + 1, NoIndex);
  for (unsigned i = 1; i <= order; ++i) {
    // The comparison function gives traced output a fixed order; untraced runs skip the sorting.
    TrieLevelIter<WordIndex, std::uint32_t> iter(counts.counts, keys.data(), i,
                                                 traceOn(2) ? Vocab::compareByIndex(&vocab) : nullptr);
    while (auto* node = iter.next()) {
      const std::uint32_t c = node->value();
      if (c == 0) continue;
      // The trie path is oldest word first: "the cat sat" turns into sat cat the, which puts the
      // scored word at keys[0] and its context right behind it.
      Vocab::reverse(keys.data());
      const WordIndex word = keys[0];
      const WordIndex* context = &keys[1];
      if (traceOn(2)) {
        vocab.makeOutputVocab();
        debugStream() << "\tp( " << vocab.lookupWord(word) << " | ";
        Vocab::print(debugStream(), context) << " ) \t= ";
      }
      const Log10Prob lp = scoreWord(word, context);
      double weight = c;
      // The count is further weighted by the joint probability of the whole N-gram: count 3 and
      // joint probability 0.01 give 0.03.
      if (entropy) weight = c * log10ProbToProb(scoreContext(keys.data(), order));
      if (traceOn(2)) {
        debugStream() << " " << log10ProbToProb(lp) << " [ " << lp;
        if (weight != 1.0) debugStream() << " *" << weight;
        debugStream() << " ]";
        if (traceOn(3)) {
          const double sum = sumContextProbs(context);
          debugStream() << " / " << sum;
          checkSum(sum, context);
        }
        debugStream() << "\n" << std::flush;
      }
      if (word == vocab.sentenceEndIndex())
        stats.sentenceTotal += c;
      else
        stats.wordTotal += c;
      if (!isZero(lp)) {
        total += static_cast<Log10Prob>(lp * weight);
        stats.logProbSum += static_cast<float>(lp * weight);
      } else if (word == vocab.unknownIndex()) {
        stats.oovTotal += c;
      } else {
        stats.zeroProbTotal += c;
      }
      // The iterator works on this same array, so the path must be back in its own order before
      // the next step.
      Vocab::reverse(keys.data());
    }
  }
  progressOn(wasProgress);
  // A word total of 1 makes a per-word average equal the weighted sum. This overwrites whatever
  // totals stats held before the call.
  if (entropy) {
    stats.sentenceTotal = 0;
    stats.wordTotal = 1;
  }
  return total;
}

unsigned LM::evaluateCountsFile(File& file, unsigned order, TextStats& stats, const char* escape, bool entropy) {
  const std::size_t escapeLength = escape ? std::strlen(escape) : 0;
  std::unique_ptr<NgramStats> counts;
  TextStats document;
  // Closes the document gathered so far. Without counts it does nothing, so leading or repeated
  // escape lines produce no empty report.
  auto finishDocument = [&] {
    if (!counts) return;
    scoreCounts(*counts, document, order, entropy);
    if (traceOn(1)) {
      document.print(debugStream());
      debugStream() << "\n";
    }
    stats += document;
    document.reset();
    counts.reset();
  };
  while (char* line = file.getline()) {
    if (escape && std::strncmp(line, escape, escapeLength) == 0) {
      finishDocument();
      debugStream() << line;
      continue;
    }
    if (std::strncmp(line, stateMarker.c_str(), stateMarker.size()) == 0) {
      applyState(line + stateMarker.size());
      continue;
    }
    std::string copy(line);
    WordString words[kMaxCountFields + 2];
    std::uint32_t count = 0;
    const unsigned n = NgramStats::parseCountLine(copy.data(), words, count);
    if (n == 0) {
      file.position(std::cerr) << "malformed N-gram count or more than " << kMaxCountFields << " words per line\n";
      continue;
    }
    // N-grams longer than the order are dropped silently, before a trie is made for them.
    if (n > order) continue;
    std::vector<WordIndex> indices(n + 1, NoIndex);
    vocab.lookupIndices(words, indices.data(), n, vocab.unknownIndex());
    indices[n] = NoIndex;
    if (!counts) counts = std::make_unique<NgramStats>(vocab, order);
    // Repeated N-grams add up, as do those that become equal once their unknown words share one
    // index.
    counts->storeCount(indices.data()) += count;
  }
  finishDocument();
  // This is the running total, including words that stats already held on entry.
  return stats.wordTotal;
}

unsigned LM::evaluateTextFile(File& file, TextStats& stats, const char* escape) {
  const std::size_t escapeLength = escape ? std::strlen(escape) : 0;
  TextStats document;
  bool sentenceSeen = false, documents = false;
  unsigned words = 0;
  while (char* line = file.getline()) {
    if (escape && std::strncmp(line, escape, escapeLength) == 0) {
      // Document totals are printed only at debug level 0; at other levels document is never reset
      // here.
      if (sentenceSeen && debugLevel() == 0) {
        document.print(debugStream());
        debugStream() << "\n";
        document.reset();
        documents = true;
      }
      debugStream() << line;
      continue;
    }
    if (std::strncmp(line, stateMarker.c_str(), stateMarker.size()) == 0) {
      applyState(line + stateMarker.size());
      continue;
    }
    sentenceSeen = true;
    // Allowing one field beyond the limit lets an overlong line be told from one that just fits.
    Fields f(line, LMStats::kMaxWordsPerLine + 1);
    if (f.count > LMStats::kMaxWordsPerLine) {
      file.position(std::cerr) << "too many words per sentence\n";
      continue;
    }
    if (traceOn(1)) Vocab::print(debugStream(), f.words.data()) << "\n";
    TextStats sentence;
    scoreSentence(f.words.data(), sentence);
    if (traceOn(1)) {
      sentence.print(debugStream());
      debugStream() << "\n";
    }
    stats += sentence;
    document += sentence;
    words += sentence.wordTotal;
  }
  // Text with no document break printed gets no closing report; its totals are in stats alone.
  if (documents) {
    document.print(debugStream());
    debugStream() << "\n";
  }
  return words;
}

bool LM::probServer(unsigned, unsigned) {
  std::cerr << "probServer not supported\n";
  return false;
}

void LM::applyState(const char*) {}

double LM::sumContextProbs(const WordIndex* context) {
  const bool wasProgress = progressOn(false);
  double sum = 0.0;
  bool first = true;
  VocabIter iter(vocab);
  WordIndex w = NoIndex;
  while (iter.next(w)) {
    if (isNonWordToken(w)) continue;
    // The context stays the same throughout, so after one full scoreWord a model can reuse its
    // context work in rescoreLastWord.
    const Log10Prob lp = first ? scoreWord(w, context) : rescoreLastWord(w, context);
    first = false;
    sum += log10ProbToProb(lp);
  }
  progressOn(wasProgress);
  return sum;
}

WordIndex LM::sampleWord(const WordIndex* context) {
  const double target = static_cast<double>(std::rand()) / 32767.0;
  double sum = 0.0;
  WordIndex last = NoIndex;
  VocabIter iter(vocab);
  WordIndex w = NoIndex;
  while (iter.next(w)) {
    if (isNonWordToken(w)) continue;
    last = w;
    sum += log10ProbToProb(scoreWord(w, context));
    if (sum > target) return w;
  }
  // Reached when the running sum never passes the target: the last candidate word, or NoIndex if
  // the vocabulary offered none.
  return last;
}

// A caller's array needs maxWords + 1 elements, the last one for the closing NoIndex.
WordIndex* LM::sampleSentence(unsigned maxWords, WordIndex* words) {
  if (!words) {
    std::vector<WordIndex>& shared = sampleIndices();
    if (shared.size() < std::size_t{maxWords} + 1) shared.resize(std::size_t{maxWords} + 1);
    words = shared.data();
  }
  // The context holds the drawn words most recent first, then "<s>".
  std::vector<WordIndex> context{vocab.sentenceStartIndex(), NoIndex};
  unsigned drawn = 0;
  // One draw more than fits is allowed and then discarded: with maxWords 2, a third word ends the
  // loop unstored and words[2] receives NoIndex.
  while (drawn < maxWords + 1) {
    const WordIndex w = sampleWord(context.data());
    if (w == vocab.sentenceEndIndex() || w == NoIndex) break;
    ++drawn;
    if (drawn > maxWords) break;
    words[drawn - 1] = w;
    context.insert(context.begin(), w);
  }
  words[std::min(drawn, maxWords)] = NoIndex;
  return words;
}

WordString* LM::sampleSentence(unsigned maxWords, WordString* words) {
  // The indices go through the shared buffer even when the caller supplies words, so an index
  // result obtained earlier from that buffer is overwritten.
  std::vector<WordIndex>& shared = sampleIndices();
  if (shared.size() < std::size_t{maxWords} + 1) shared.resize(std::size_t{maxWords} + 1);
  sampleSentence(maxWords, shared.data());
  if (!words) {
    std::vector<WordString>& strings = sampleStrings();
    if (strings.size() < std::size_t{maxWords} + 1) strings.resize(std::size_t{maxWords} + 1);
    words = strings.data();
  }
  vocab.lookupWords(shared.data(), words, maxWords + 1);
  return words;
}

// The two shorter overloads end up here: the whole context counts as used, and the null key does
// not tell contexts apart.
const void* LM::contextKey(WordIndex, const WordIndex* context, unsigned& length) {
  length = Vocab::length(context);
  return nullptr;
}

const void* LM::contextKey(const WordIndex* context, unsigned& length) { return contextKey(NoIndex, context, length); }

const void* LM::contextKey(const WordIndex* context) {
  unsigned ignored = 0;
  return contextKey(context, ignored);
}

Log10Prob LM::contextBackoff(const WordIndex*, unsigned) { return kLog10ProbOne; }

bool LM::admitUnknownWords() { return false; }

bool LM::isNonWordToken(WordIndex word) { return vocab.isNonEventWord(word); }

bool LM::read(File&, bool) {
  std::cerr << "read() method not implemented\n";
  return false;
}

bool LM::write(File&) {
  std::cerr << "write() method not implemented\n";
  return false;
}

// The format choice reaches write() only through binaryOutput, which is restored whether or not
// writing succeeds.
bool LM::writeBinaryModel(File& file) {
  const bool was = binaryOutput;
  binaryOutput = true;
  const bool ok = write(file);
  binaryOutput = was;
  return ok;
}

int LM::writeBuf(char*&, std::uint64_t&) {
  std::cerr << "write() method not implemented\n";
  return -1;
}

bool LM::progressOn(bool on) {
  const bool was = progressState;
  progressState = on;
  return was;
}

bool LM::progressOn() { return progressState; }

// The caller owns the iterator and must delete it.
_LM_FollowIter* LM::successorIter(const WordIndex* context) { return new _LM_FollowIter(*this, context); }

// sizeof sees LM itself, so a derived model has to add its own members and heap data.
void LM::reportMemory(MemoryTally& stats) { stats.total += sizeof(*this); }

// Compacts in place, keeping the order; to never passes from, so no unread word is overwritten.
WordIndex* LM::stripNoiseWords(WordIndex* words) {
  const WordIndex pause = vocab.pauseWordIndex();
  unsigned to = 0;
  for (unsigned from = 0; words[from] != NoIndex; ++from) {
    const WordIndex w = words[from];
    if ((pause != NoIndex && w == pause) || noiseWordSet.lookupWord(w)) continue;
    words[to++] = w;
  }
  words[to] = NoIndex;
  return words;
}

// Sampling draws from this same process-wide generator, so other users of std::rand shift its
// sequence.
void seedRandom(unsigned seed) { std::srand(seed); }

long randomLong() { return static_cast<long>(std::rand()) * 32768L + std::rand(); }

double randomUniform() { return static_cast<double>(std::rand()) / 32767.0; }

}  // namespace ngramkit
