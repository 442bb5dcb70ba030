// The n-gram toolkit's n-best list reader (NBestList::read: plain, "NBestList1.0" and
// "NBestList2.0" lines) over a stream of the input, then the list written in both forms and
// scored: posteriors, word errors against its first hypothesis, the least expected error.
// Input: u8 choices (bit 0 keep word information, bit 1 split multiwords, bit 2 "<unk>" is a
// word, maxSize (value >> 3) % 4, 0 no limit), then the list.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/lm/nbest.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ngramkit;
  vekfuzz::Input in(data, size);
  const std::uint8_t choice = in.byte();
  std::string bytes = in.rest();
  toolkitState().reset();
  Vocab vocab;
  vocab.unknownIsWord() = (choice & 4) != 0;
  NBestList list(vocab, (choice >> 3) % 4u, (choice & 2) != 0, (choice & 1) != 0);
  std::FILE* f = bytes.empty() ? std::tmpfile() : fmemopen(bytes.data(), bytes.size(), "r");
  if (!f) return 0;
  {
    File file(f);
    list.read(file);
  }
  for (int decipher = 0; decipher < 2; ++decipher) {
    std::FILE* out = std::tmpfile();
    if (!out) return 0;
    File file(out);
    list.write(file, decipher != 0);
  }
  list.computePostProbs(1.0, 0.0, 1.0, 1.0);
  if (list.numHyps() > 0) {
    const std::vector<WordIndex> reference = list.hyp(0).words;
    unsigned sub = 0, del = 0, ins = 0;
    list.alignErrors(reference.data(), sub, del, ins);
  }
  std::vector<WordIndex> words(64, NoIndex);
  double s = 0, d = 0, n = 0;
  list.pickMinErrorWords(words.data(), static_cast<unsigned>(words.size()), s, d, n, 8, 0.01);
  return 0;
}
