// Fuzz target: a decoder acoustic-model blob taken by a form-3 resource (mapped, then the float
// HMM set derived from it), then look-ups and a clone.
#include <cstdint>
#include <cstring>

#include "engine/res/acoustic/hmm_image.h"
#include "engine/res/acoustic/hmm_res.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0x7FFFFFFF) return 0;
  sres::hmm_res r;
  r.SetModelForm(3);
  r.SetPackVecSize(4);
  r.SetVecSize(2);
  r.SetACModelSize(static_cast<uint32_t>(size));
  void* blob = sres::hmm_image::alloc_block(size);
  if (!blob) return 0;
  if (size) std::memcpy(blob, data, size);
  if (r.SetACModelData(blob) != 0) return 0;
  if (r.LoadACModel2HMMSet() != 0) return 0;
  for (const char* name : {"sil", "k-ah+t", "ah"}) r.GetHMMByName(name);
  r.GetHMMByPhoneIds(0, 1, 2);
  float scale[2];
  r.GetFeatureScale(scale);
  sres::free_hmm_image(r.CloneHMMSet());
  return 0;
}
