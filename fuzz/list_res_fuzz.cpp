// Resource files of the list family (occurrences, pinyin, cost weights, lemmas, error lists,
// distribution matches, pronunciation maps).
#include "engine/res/lexical/list_res.h"
#include "fuzz/res_fuzz.h"

// Spends two bytes on choices, the list type and then the load mode, and loads what is left as
// that type's file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::uint8_t type = in.byte();
  const int mode = vekfuzz::ResourceMode(in.byte());
  // An input of two bytes or fewer leaves file empty, yet a load still runs; absent choice bytes
  // read as 0.
  const std::string file = in.rest();
  // A type byte of 15 leaves 7 and so reaches default.
  switch (type % 8) {
    case 0: vekfuzz::LoadResource<sres::occ_res>(file, mode); break;
    case 1: vekfuzz::LoadResource<sres::pinyin_res>(file, mode); break;
    case 2: vekfuzz::LoadResource<sres::cost_weight_res>(file, mode); break;
    case 3: vekfuzz::LoadResource<sres::lemma_index_res>(file, mode); break;
    case 4: vekfuzz::LoadResource<sres::lemma_res>(file, mode); break;
    case 5: vekfuzz::LoadResource<sres::err_list_res>(file, mode); break;
    case 6: vekfuzz::LoadResource<sres::cdf_match_res>(file, mode); break;
    default: vekfuzz::LoadResource<sres::simp_pron_res>(file, mode); break;
  }
  return 0;
}
