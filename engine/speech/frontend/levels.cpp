#include "engine/speech/frontend/levels.h"

#include <cmath>

namespace vad_ns {

namespace {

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
  return db ? 10.0 * std::log10(q + 500000.0) : q;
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
