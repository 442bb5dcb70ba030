// The n-gram toolkit's counting of a text held in memory (one sentence per line), as the per-paper
// training reads a paper's text, then the count operations over the result.
// Input: u8 choices (order 1 + value % 3, bit 2 closed vocabulary), then the text.
#include <cstdint>
#include <string>

#include "engine/lm/ngram_stats.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ngramkit;
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  const std::string text = in.rest();
  toolkitState().reset();
  Vocab vocab;
  vocab.insertWord("the");
  NgramStats stats(vocab, 1u + choice % 3u);
  stats.growVocab = (choice & 4) == 0;
  stats.countBuf(text.c_str());
  stats.sumUpCounts();
  stats.dropRareCounts(2);
  return 0;
}
