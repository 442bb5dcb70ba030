// Fuzz target: a binary paper as the Trellis recognition reads it (the first byte chooses the
// sentence models): the directory's checks and the blocks they hand out, which must lie inside
// the paper; the segmenting alignment's reading of the paper's new words from the same bytes.
#include <cstdint>
#include <map>
#include <string>

#include "engine/decode/submods/sfr_steps.h"
#include "engine/decode/submods/trvd_paper.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const bool sentence = (in.byte() & 1) != 0;
  const std::string paper = in.rest();
  const auto n = static_cast<std::int32_t>(paper.size());
  trvd_paper::has_sentence_models(paper.data(), n);
  std::map<std::string, std::string> words;
  sfr::load_new_words(paper.data(), n, &words);
  trvd_paper::block entry;
  if (trvd_paper::find_entry(paper.data(), n, "NEW_WORDS", &entry) &&
      (entry.data < paper.data() || entry.size < 0 || entry.data + entry.size > paper.data() + n))
    __builtin_trap();
  trvd_paper::blocks b;
  if (trvd_paper::find_blocks(paper.data(), n, sentence, &b) != 0) return 0;
  for (const trvd_paper::block* k : {&b.new_words, &b.forward, &b.backward}) {
    if (!k->found || k->size < 0 || k->data < paper.data() || k->data + k->size > paper.data() + n) __builtin_trap();
    volatile char sink = 0;
    for (std::int32_t i = 0; i < k->size; ++i) sink = static_cast<char>(sink ^ k->data[i]);
  }
  return 0;
}
