// The n-gram toolkit's skip-model reader (SkipNgram::read: the base model, ARPA or binary, then
// the skip probabilities) over a stream of the input, then the model scored and written again.
// Input: u8 choices (model order 1 + value % 3, bit 2 limit vocabulary), then the file.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/lm/skip_ngram.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ngramkit;
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  std::string bytes = in.rest();
  toolkitState().reset();
  Vocab vocab;
  vocab.insertWord("the");
  SkipNgram lm(vocab, 1u + choice % 3u);
  std::FILE* f = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "r");
  if (!f) return 0;
  {
    File file(f);
    lm.read(file, (choice & 4) != 0);
  }
  const WordString sentence[] = {"the", "cat", "the", nullptr};
  TextStats stats;
  lm.scoreSentence(sentence, stats);
  std::FILE* out = std::tmpfile();
  if (!out) return 0;
  File file(out);
  lm.write(file);
  return 0;
}
