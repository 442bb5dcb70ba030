#pragma once
// Running level accumulators of 16-bit audio: a mean over every sample ever added and a power
// (mean squared deviation from a given mean) over every sample ever added. The speech detectors
// measure the energy of the speech they found with them.
#include <cstdint>
#include <vector>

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

// One stored speech piece as the energy of the speech audio walks it.
struct energy_piece {
  const std::int16_t* samples;
  std::int64_t bytes;
};

// The level of the speech audio from byte_offset on (an offset at or past total_bytes starts at
// the beginning): pieces of no bytes are skipped, the piece the offset falls in is entered at the
// offset, every later one at its start; each entered piece with at least one sample left adds its
// samples to the meter (mean, then power: plain with variance, else floored) and becomes *last.
// Returns *last (the meter keeps every sample it was given, also across calls).
double speech_energy_of(level_meter* meter, double* last, const std::vector<energy_piece>& pieces,
                        std::int64_t total_bytes, bool variance, std::uint32_t byte_offset, bool db);

// The amplitude of one 400-sample frame, as the waveform shown with a result has it: the mean
// deviation from the frame's mean, each deviation truncated to an integer, the mean truncated.
std::int32_t frame_amplitude(const std::int16_t* frame400);

}  // namespace vad_ns
