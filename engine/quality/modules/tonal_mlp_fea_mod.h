#pragma once
// `TonalMlpFeaModEx`: runs the engine's SNR network over the speech frames the rate module stores,
// ten frames (390 values) a window, and keeps the averages of its three outputs over the
// recording in the statistics record (the network averages the SNR check reads). It comes after
// `TonalRateMod` in the chain. A rest of fewer than ten frames at a run is marked used and never
// run. Without a network (no fourth resource) init fails with 5.
#include <cstdint>

#include "engine/quality/tonal_chain.h"

namespace ffnet {
struct dnn_module;
}

namespace tonal {

struct mlp_fea_mod {
  ffnet::dnn_module* wrapper;
  float* window;     // 10 x 39 floats
  int32_t next;      // the next stored speech frame to use
  int32_t windows;   // windows run since the start
  float sums[3];
  float* outputs;    // 3 floats per window of a run
  int32_t output_room;  // windows
  int32_t delivered;    // windows whose outputs the wrapper delivered
  module_block block;
};

module_block* mlp_fea_mod_create(context* c);

}  // namespace tonal
