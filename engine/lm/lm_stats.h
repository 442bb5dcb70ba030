#pragma once
// LMStats: the base of the statistics the toolkit gathers from text. Text arrives a sentence at a
// time: from a File line by line (tallyFile), from a line (tallyLine), from a word or index list
// (tallySentence) or from a whole text in memory, one sentence per line (countBuf).
#include <cstdint>

#include "engine/lm/debug.h"
#include "engine/lm/file.h"
#include "engine/lm/map.h"
#include "engine/lm/text_stats.h"
#include "engine/lm/vocab.h"

namespace ngramkit {

class LMStats : public Debug {
 public:
  // The most words a sentence may have.
  static constexpr unsigned kMaxWordsPerLine = 50000;

  explicit LMStats(Vocab& vocab) : vocab(vocab) {}
  ~LMStats() override = default;

  virtual unsigned tallySentence(const WordIndex* indices) = 0;
  virtual unsigned tallySentence(const WordString* words) = 0;
  // Splits the line in place and tallies its words; 0 for a line of more than 50,000 words.
  virtual unsigned tallyLine(char* line);
  // Tallies every line of the file; a refused line is reported ("line too long?"). With debug
  // output on, the file's position and the text statistics go to the debug stream.
  virtual unsigned tallyFile(File& file);
  // Tallies every line (ended by a line feed) of a zero-terminated text, skipping blank lines;
  // text after the last line feed is not counted. Returns the sum of the tallies.
  virtual unsigned countBuf(const char* text);
  virtual bool read(File& file) = 0;
  virtual bool write(File& file) = 0;
  virtual void reportMemory(MemoryTally& stats) = 0;

  // Not owned.
  Vocab& vocab;
  // True: unknown words of the text join the vocabulary; false: they become "<unk>".
  bool growVocab = true;
  // Sentences, words and unknown words seen.
  TextStats stats;
};

}  // namespace ngramkit
