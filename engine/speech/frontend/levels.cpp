/*
 * Accumulates 16-bit samples into running sums and turns them into a mean, a power or a dB level.
 * speech_energy_of feeds an entered piece first to level_mean and then, with the mean that
 * returns, to one of the power methods, and the sums carry over from piece to piece.
 * frame_amplitude works on a single frame without a meter.
 */
#include "engine/speech/frontend/levels.h"

#include <algorithm>
#include <cmath>

namespace vad_ns {

namespace {

// Deviations already in sq_sum are not recomputed when the mean moves, so the result depends on
// how the audio is cut into pieces.
double add_power(level_meter* m, const std::int16_t* samples, std::uint32_t bytes, double mean) {
  const std::uint32_t n = bytes / 2;
  for (std::uint32_t i = 0; i < n; ++i) {
    const double d = samples[i] - mean;
    m->sq_sum += d * d;
  }
  m->sq_count += n;
  return m->sq_count > 0 ? m->sq_sum / m->sq_count : 0.0;
}

}  // namespace

double level_meter::level_mean(const std::int16_t* samples, std::uint32_t bytes) {
  const std::uint32_t n = bytes / 2;
  for (std::uint32_t i = 0; i < n; ++i) sum += samples[i];
  count += n;
  return count > 0 ? sum / count : 0.0;
}

double level_meter::level_power(const std::int16_t* samples, std::uint32_t bytes, double mean, bool db) {
  const double q = add_power(this, samples, bytes, mean);
  return db ? 10.0 * std::log10(q) : q;
}

double level_meter::level_power_floored(const std::int16_t* samples, std::uint32_t bytes, double mean, bool db) {
  const double q = add_power(this, samples, bytes, mean);
  // The added constant keeps silence finite: q = 0 gives about 57 dB, where log10(0) would give
  // minus infinity.
  return db ? 10.0 * std::log10(q + 500000.0) : q;
}

double speech_energy_of(level_meter* meter, double* last, const std::vector<energy_piece>& pieces,
                        std::int64_t total_bytes, bool variance, std::uint32_t byte_offset, bool db) {
  std::int64_t offset = byte_offset;
  if (offset >= total_bytes) offset = 0;
  std::int64_t running = 0;
  for (const energy_piece& piece : pieces) {
    if (piece.bytes <= 0) continue;
    const std::int64_t before = running;
    running += piece.bytes;
    if (running <= offset) continue;
    // Bytes become samples here: with offset 400 and before 320 the piece is entered at sample 40,
    // while later pieces start at 0.
    const std::int64_t start = std::max<std::int64_t>(offset - before, 0) / 2;
    const std::int64_t left = piece.bytes / 2 - start;
    if (left < 1) continue;
    const std::int16_t* x = piece.samples + start;
    const auto bytes = static_cast<std::uint32_t>(left * 2);
    const double m = meter->level_mean(x, bytes);
    *last = variance ? meter->level_power(x, bytes, m, db) : meter->level_power_floored(x, bytes, m, db);
  }
  return *last;
}

std::int32_t frame_amplitude(const std::int16_t* frame400) {
  long double sum = 0;
  for (int i = 0; i < 400; ++i) sum += frame400[i];
  const long double m = sum / 400;
  std::int64_t d = 0;
  for (int i = 0; i < 400; ++i) d += static_cast<std::int64_t>(std::fabs(frame400[i] - m));
  return static_cast<std::int32_t>(d / 400);
}

}  // namespace vad_ns
