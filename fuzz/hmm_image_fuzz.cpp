// Fuzz target: a whole binary HMM-set resource in memory (head, then the body of any form), then
// the look-ups, copies and merges over whatever it loaded.
#include <cstdint>
#include <cstddef>

#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sres::hmm_res r;
  if (r.LoadFromBinaryImage(data, size) != 0 && !r.GetHMMSet()) return 0;
  for (const char* name : {"sil", "sil-a+b", "a-1", "k-ah+t"}) r.GetHMMByName(name);
  r.GetSilHMM();
  sres::free_hmm_image(r.CloneHMMSet());
  sres::free_hmm_image(r.CopyHMMSkeleton());
  sres::hmm_res other;
  other.LoadFromBinaryImage(data, size);
  r.MergeHMMSet(&other);
  r.PrefixHMMNames("x");
  return 0;
}
