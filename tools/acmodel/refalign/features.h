#pragma once
// refalign's feature input. The engine's frames are 39 values: c1..c12, c0, their deltas and
// second deltas (regressions over +-2 frames, edges repeated), after the statics' mean over all
// frames of the utterance is taken off.
#include <string>

#include "tools/acmodel/refalign/aligner.h"

namespace refalign {

// Statics (13 a frame, engine order) to the full frames.
Frames with_dynamics(Frames statics);

// Raw little-endian float32 frames of 39 values (features of the engine's front end, written
// by its test tools). False for a size that is no whole number of frames.
bool read_raw_frames(const std::string& path, Frames* out, std::string* error);

// Stand-in while the engine's front end is not linked: the source model's front-end output
// (count word, then float32 c0..c12 per frame), c0 scaled by sqrt 2 to the engine's DCT and moved
// last, then as with_dynamics.
bool read_source_cepstra(const std::string& path, Frames* out, std::string* error);

}  // namespace refalign
