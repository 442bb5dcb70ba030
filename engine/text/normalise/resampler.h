#pragma once
// The audio sink's sample-rate converter: 16-bit mono samples from the synthesised speech's rate to
// the caller's output rate by a ratio L/M of small integers, through a polyphase low-pass filter
// (one of twelve Q15 prototypes, chosen by the larger of L and M). Rates are taken in whole
// kilohertz. The stores are sized for every pair of the ten output rates the engine accepts
// (6, 8, 11.025, 12, 16, 22.05, 24, 32, 44.1 and 48 kHz); any other pair is refused.
#include <cstdint>

struct tfe_env;

inline constexpr int resampler_max_phases = 48;
inline constexpr int resampler_max_coefficients = 288;
inline constexpr int resampler_max_history = 209;

struct resampler {
  std::int32_t up;     // L: output rate / g
  std::int32_t down;   // M: input rate / g
  std::int32_t taps;   // T: coefficients per phase
  std::int32_t filter_length;
  std::int32_t input_khz;
  std::int32_t output_khz;
  std::int16_t gain;   // L; 1 without conversion
  std::int32_t ratio_class;
  std::int16_t coefficients[resampler_max_coefficients];  // L phases of T coefficients
  std::int16_t history[resampler_max_history];
  std::int32_t steps[resampler_max_phases];  // input samples to advance after each phase
  std::int32_t pending;                      // samples after the kept T not yet consumed
  std::int32_t history_size;                 // H
  std::int32_t input_total;
  std::int32_t output_total;
};

// Sets the record up for the two rates in hertz. False (and the record left as the identity,
// L = M = 0) when a rate is below 500 Hz or the pair is not one of the accepted rates.
bool resampler_init(tfe_env* env, resampler* record, std::uint16_t input_rate, std::uint16_t output_rate);
// Converts `count` samples; answers the outputs written. The output room must hold
// L x ((pending + count) / M) samples. A null pointer gives 0; equal rates copy the samples.
int resampler_convert(tfe_env* env, resampler* record, const std::int16_t* input, std::int16_t* output, int count);
// True when the record converts nothing (equal rates or a refused pair).
inline bool resampler_identity(const resampler* r) { return r->up == r->down; }

// The prototype filters: row r has resampler_prototype_length(r) coefficients (r = 0 .. 11).
int resampler_prototype_length(int row);
const std::int16_t* resampler_prototype(int row);
int resampler_prototype_bound(int row);
