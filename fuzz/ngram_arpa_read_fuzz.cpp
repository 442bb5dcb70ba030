// The n-gram toolkit's ARPA model reader (Ngram::read) over a File on the input held in memory,
// then the model's use: its text written back, a sentence scored, a context summed.
// Input: u8 choices (model order 1 + value % 3, bit 2 limit vocabulary, bit 3 debug level 1), then
// the model text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/lm/ngram_lm.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ngramkit;
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  std::string text = in.rest();
  toolkitState().reset();
  Vocab vocab;
  vocab.insertWord("the");
  Ngram lm(vocab, 1u + choice % 3u);
  if (choice & 8) lm.setDebugLevel(1);
  std::FILE* f = text.empty() ? std::tmpfile() : fmemopen(text.data(), text.size(), "r");
  if (!f) return 0;
  {
    File file(f);
    lm.read(file, (choice & 4) != 0);
  }
  char* out = nullptr;
  std::uint64_t length = 0;
  lm.writeBuf(out, length);
  std::free(out);
  const WordString sentence[] = {"the", "cat", nullptr};
  TextStats stats;
  lm.scoreSentence(sentence, stats);
  const WordIndex context[] = {vocab.lookupIndex("the"), NoIndex};
  lm.sumContextProbs(context);
  return 0;
}
