#pragma once
// What the two noise-imposition sub-modules share: the white noise read cyclically from its
// resource, its level, the speech level of the built-in energy detector, the two ways of adding
// one noise sample, and the offline low-pass filter.
//
// Levels follow the energy detector's frame energies (400-sample windows every 160 samples,
// each with its floor of 400000): the white noise's level divides the floor-free energy by 160,
// the speech level by 400, as stored noise targets were fitted with; so the noise lands
// target + 10 log10(2.5) (about 3.98) dB below the speech.
#include <cstdint>
#include <vector>

class audio_buffer;
class eva_data_mgr_i;
class heap_mgr;
namespace sres {
class binary_data_res_i;
}

namespace speechproc {

struct white_noise {
  const std::int16_t* samples = nullptr;
  std::int32_t count = 0;  // the resource's bytes / 2
  std::int32_t pos = 0;    // next sample
  // Binds the resource's samples and starts the noise at its first sample: every recording gets
  // the same noise, so the same bytes score the same whatever was scored before them.
  void bind(sres::binary_data_res_i* res);
  double next() {
    const double v = samples[pos];
    if (++pos >= count) pos = 0;
    return v;
  }
};

// 10 log10 of the mean of (E - 400000) / 160 over the noise's whole frames; not finite when the
// noise holds no whole 400-sample frame.
double white_noise_level(const white_noise& noise);
// 10 log10 of the mean of (E - 400000) / 400 over the detector's speech frames; -1 when fewer than
// min_frames frames are speech (not a number when none is and min_frames is 0 or less).
double speech_level(const std::int16_t* samples, std::size_t count, int min_frames);
// The gain that gives the noise the RMS amplitude rms in the measure of white_noise_level.
float default_gain(float rms, double noise_level_db);

// Offline: input plus gain x noise, the noise limited to +-40, then saturated. A gain that is not
// >= 0 leaves the input and the noise position unchanged.
std::int16_t mix_offline(std::int16_t in, float gain, white_noise* noise);
// Online: input plus gain x noise; a sum at or beyond the 16-bit range keeps the input.
std::int16_t mix_online(std::int16_t in, float gain, white_noise* noise);

// The noisy audio a sub-module publishes as the item's NODE_WORKED_WAV: a new audio buffer of the
// tree's registry, given back (rewound) when replaced or at clear.
struct noisy_output {
  audio_buffer* buffer = nullptr;
  heap_mgr* pools = nullptr;
  // 0 once a buffer is had (whether the node takes it or not); 513 "申请内存" with failure_line
  // logged when none can be had.
  int publish(eva_data_mgr_i* dm, const char* failure_line);
  void give_back();
};

// The fourth-order low-pass (gain 1 at 0 Hz, about -3.6 dB at 7.5 kHz at 16 kHz) in place, scaled
// down when the filtered peak passes 32767.
void low_filter(std::int16_t* samples, std::size_t count);

}  // namespace speechproc
