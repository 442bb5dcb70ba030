#pragma once
// refalign's feature input. The engine's frames are 39 values: c1..c12, c0, their deltas and
// second deltas (regressions over +-2 frames, edges repeated), after the statics' mean over all
// frames of the utterance is taken off.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/acmodel/refalign/aligner.h"

namespace refalign {

// Statics (13 a frame, engine order) to the full frames.
Frames with_dynamics(Frames statics);

// Raw little-endian float32 frames of 39 values (features of the engine's front end, written
// by its test tools). False for a size that is no whole number of frames.
bool read_raw_frames(const std::string& path, Frames* out, std::string* error);

// The source model's front-end output (count word, then float32 c0..c12 per frame), c0 scaled by
// sqrt 2 to the engine's DCT and moved last, then as with_dynamics: the source front end's
// features in the engine's order, for comparing the two front ends.
bool read_source_cepstra(const std::string& path, Frames* out, std::string* error);

// The samples of a RIFF WAVE file of 16-bit PCM, one channel, 16 kHz (the model's rate). False
// with a reason for anything else, a damaged file or one without samples.
bool read_wav16k(const std::string& path, std::vector<std::int16_t>* out, std::string* error);

// The engine's features of a recording: its MFCC front end with the model's settings (25
// channels 130-6800 Hz, 12 cepstra and C0, lifter 22, power spectrum, pre-emphasis 0.97, Hamming
// window of 25 ms every 10 ms), then its offline mean normalisation, which takes one mean over all
// frames off the statics and recomputes deltas and accelerations. Empty for a recording shorter
// than one window; false only when the front end cannot start.
bool engine_features(const std::vector<std::int16_t>& samples, Frames* out, std::string* error);

// Writes frames as raw little-endian float32 values (the form read_raw_frames reads).
bool write_raw_frames(const std::string& path, const Frames& frames, std::string* error);

}  // namespace refalign
