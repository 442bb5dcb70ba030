#pragma once
// The speech bounds an offline MFCC sub-module takes its first-pass mean over, found by an energy
// voice-activity detector over the whole worked audio:
//   proto_vadet: a built-in detector over frame energies (400-sample windows every 160 samples,
//     E = sum of squared deviations from the window mean + 400000), with a noise-adaptive low and
//     high threshold, a start search, dips bridged when the high threshold is reached again soon,
//     and speech shorter than 35 frames dropped;
//   pexa_vadet_bounds: the engine's energy detector (vad_ns::vadet) fed in 160-sample blocks, its
//     latest endpoint pair after every block merged into a list of frame bounds.
#include <cstdint>
#include <utility>
#include <vector>

namespace speechproc {

using frame_bounds = std::vector<std::pair<int, int>>;

// One energy per whole 400-sample window every 160 samples (none below 400 samples).
std::vector<double> proto_frame_energies(const std::int16_t* samples, std::size_t count);
// The detected segments (start frame, end frame) over those energies.
frame_bounds proto_vadet(const std::vector<double>& energies);

// The engine's detector over the samples: 0 and the bounds, or the detector's last result.
int pexa_vadet_bounds(const std::int16_t* samples, std::size_t count, frame_bounds* out);

}  // namespace speechproc
