#pragma once
// Running level accumulators of 16-bit audio: a mean over every sample ever added and a power
// (mean squared deviation from a given mean) over every sample ever added. The speech detectors
// measure the energy of the speech they found with them.
#include <cstdint>

namespace vad_ns {

struct level_meter {
  double sum = 0.0;
  double count = 0.0;
  double sq_sum = 0.0;
  double sq_count = 0.0;

  // Adds bytes / 2 samples to the running sum; the mean of all samples added so far (0 for none).
  double level_mean(const std::int16_t* samples, std::uint32_t bytes);
  // Adds the squared deviations of the samples from mean; q = their running mean, or
  // 10 log10(q) in dB.
  double level_power(const std::int16_t* samples, std::uint32_t bytes, double mean, bool db);
  // As level_power, but the dB value is 10 log10(q + 500000).
  double level_power_floored(const std::int16_t* samples, std::uint32_t bytes, double mean, bool db);
};

// The amplitude of one 400-sample frame, as the waveform shown with a result has it: the mean
// deviation from the frame's mean, each deviation truncated to an integer, the mean truncated.
std::int32_t frame_amplitude(const std::int16_t* frame400);

}  // namespace vad_ns
