#pragma once
// LM: the base of every language model of the toolkit. It fixes the probability interface over
// the word indices of a shared vocabulary and implements what can be said through it once for all
// models: scoring of sentences (with start and end tags), of n-gram counts and of text and count
// files, the perplexity statistics, the sum of a context's word probabilities, random generation
// and iteration over the words that may follow a context. A context is an index list in reverse
// order (element 0 is the word just before the predicted one) ended by NoIndex.
#include <cstdint>
#include <string>

#include "engine/lm/debug.h"
#include "engine/lm/file.h"
#include "engine/lm/ngram_stats.h"
#include "engine/lm/prob.h"
#include "engine/lm/sub_vocab.h"
#include "engine/lm/text_stats.h"
#include "engine/lm/vocab.h"

namespace ngramkit {

class LM;

// Every word of the vocabulary (in its table's slot order) with the model's probability in a
// context. The context is not copied: it must stay valid while the iterator is used.
class _LM_FollowIter {
 public:
  _LM_FollowIter(LM& lm, const WordIndex* context);
  virtual ~_LM_FollowIter() = default;
  virtual void init();
  // The next word, its log probability in logProb; NoIndex at the end (logProb untouched).
  virtual WordIndex next(Log10Prob& logProb);
  virtual WordIndex next();

 private:
  LM& lm_;
  const WordIndex* context_;
  VocabIter iter_;
};

class LM : public Debug {
 public:
  explicit LM(Vocab& vocab);
  ~LM() override;
  LM(const LM&) = delete;
  LM& operator=(const LM&) = delete;

  // The word and context as spellings (a null ends the context): mapped to indices (unknown
  // spellings become "<unk>", or join the vocabulary when the model admits unknown words).
  virtual Log10Prob scoreWord(WordString word, const WordString* context);
  virtual Log10Prob scoreWord(WordIndex word, const WordIndex* context) = 0;
  // As scoreWord; a model may answer faster when the context is the previous call's.
  virtual Log10Prob rescoreLastWord(WordIndex word, const WordIndex* context);
  // Scores a sentence with its start and end tags (added when missing); "-pau-" and noise words
  // are left out. Adds to stats and returns the sum of the non-zero log probabilities.
  virtual Log10Prob scoreSentence(const WordString* sentence, TextStats& stats);
  virtual Log10Prob scoreSentence(const WordIndex* sentence, TextStats& stats);
  // The joint log probability of the first clen words of the context read oldest first (a start
  // tag at the oldest position is scored as the end tag).
  virtual Log10Prob scoreContext(const WordIndex* context, unsigned clen);
  // Scores every n-gram of the counts up to order, weighted by its count (with entropy, by its
  // count times its own joint probability).
  virtual Log10Prob scoreCounts(NgramStats& counts, TextStats& stats, unsigned order, bool entropy);
  // Scores a file of n-gram counts, document by document (escape lines separate them).
  virtual unsigned evaluateCountsFile(File& file, unsigned order, TextStats& stats, const char* escape, bool entropy);
  // Scores a file of one sentence per line; returns the number of words scored.
  virtual unsigned evaluateTextFile(File& file, TextStats& stats, const char* escape);
  virtual unsigned rescoreListFile(File& file, double lmScale, double wtWeight, LM& oldLM, double oldLmScale,
                                   double oldWtWeight, const char* escape);
  virtual bool probServer(unsigned port, unsigned maxClients);
  virtual void applyState(const char* state);
  // The sum of the probabilities of every word (non-words left out) in the context.
  virtual double sumContextProbs(const WordIndex* context);
  // A word drawn from the context's distribution with the C library's rand.
  virtual WordIndex sampleWord(const WordIndex* context);
  // At most maxWords words drawn from "<s>" until "</s>" (not included); with a null array the
  // result lives in a per-thread array valid until the next call.
  virtual WordString* sampleSentence(unsigned maxWords, WordString* words);
  virtual WordIndex* sampleSentence(unsigned maxWords, WordIndex* words);
  // An identifier of the model state the context leads to (equal for equal states), and the
  // number of context words used.
  virtual const void* contextKey(WordIndex word, const WordIndex* context, unsigned& length);
  virtual const void* contextKey(const WordIndex* context, unsigned& length);
  virtual const void* contextKey(const WordIndex* context);
  // The back-off weight of using only length words of the context.
  virtual Log10Prob contextBackoff(const WordIndex* context, unsigned length);
  virtual bool admitUnknownWords();
  virtual bool isNonWordToken(WordIndex word);
  virtual bool read(File& file, bool limitVocab = false);
  virtual bool write(File& file);
  virtual bool writeBinaryModel(File& file);
  // Writes the model text into a heap buffer (malloc/realloc) that grows as needed: on entry
  // length is the buffer's capacity (0 without one), on success the text length; 1 or -1.
  virtual int writeBuf(char*& text, std::uint64_t& length);
  virtual bool progressOn(bool on);
  virtual bool progressOn();
  // A new iterator over the words after the context; the caller deletes it.
  virtual _LM_FollowIter* successorIter(const WordIndex* context);
  virtual void reportMemory(MemoryTally& stats);
  // Removes "-pau-" and the noise words in place; returns words.
  virtual WordIndex* stripNoiseWords(WordIndex* words);

  // Not owned: it must outlive the model.
  Vocab& vocab;
  // Words ignored when sentences are scored (empty after construction).
  SubVocab noiseWordSet;
  // A line of an input file that begins with it carries a model state.
  std::string stateMarker = "<LMstate>";

 protected:
  bool progressState = false;
  bool binaryOutput = false;

 private:
  // The warning of a context whose word probabilities do not sum to one.
  void checkSum(double sum, const WordIndex* context);
};

// The toolkit's random helpers over the C library's generator.
void seedRandom(unsigned seed);
// rand() x 32768 + rand(): 30 random bits.
long randomLong();
// rand() / 32767.
double randomUniform();

}  // namespace ngramkit
