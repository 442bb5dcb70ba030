#pragma once
// `TonalVadProMod`: with segments found outside (`tonal_use_external_vad` 1, given by
// TonalVadSegWrite) it cuts the speech pieces of the segments and the non-speech pieces between
// them straight out of the sample window, in chunks of twice the per-write limit, and once the
// segments are complete the non-speech after the last one.
#include <cstdint>

#include "engine/quality/tonal_chain.h"

namespace tonal {

struct vad_pro_mod {
  int32_t cut;         // segments already cut
  uint32_t chunk;      // 2 x the per-write limit, bytes
  bool tail_cut;       // the non-speech after the last segment is cut
  module_block block;
};

module_block* vad_pro_mod_create(context* c);

}  // namespace tonal
