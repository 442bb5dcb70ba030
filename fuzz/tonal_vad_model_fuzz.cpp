// A mixture model blob into the model check's loader, then scored on a few frames: every offset,
// count and index the scorer follows must have been checked at load.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "engine/quality/vad/tonal_gmm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tonal::gmm_model m;
  if (tonal::gmm_load(&m, data, size) != 0) return 0;
  int16_t x[16];
  for (int16_t v : {int16_t{0}, int16_t{-32768}, int16_t{32767}}) {
    for (auto& e : x) e = v;
    tonal::gmm_frame_passes(m, x, 0);
  }
  return 0;
}
