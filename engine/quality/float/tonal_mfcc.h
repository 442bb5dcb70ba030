#pragma once
// The single-precision MFCC front end of the quality checks (MFCC_0_D_A_Z, 16 kHz): each 25 ms
// frame of 400 samples with exact zeros replaced by +-1, its mean removed, pre-emphasis 0.97,
// Hamming window, the instance's 512-point real FFT, 24 mel channels from 60 to 8000 Hz on the
// power spectrum, channel values floored at 1 and logged, 12 cepstra liftered with 22 and c0;
// deltas and accelerations by the regression (window 2). Each finished 39-value frame (c1 ... c12,
// c0, then the 13 deltas, then the 13 accelerations) goes to the callback.
#include <cstdint>

#include "engine/quality/float/tonal_regression.h"

namespace tonal {

struct pool;
struct spectral_tables;

inline constexpr int mfcc_window = 400;
inline constexpr int mfcc_fft = 512;
inline constexpr int mfcc_channels = 24;
inline constexpr int mfcc_ceps = 12;

struct float_mfcc {
  pool* p;
  spectral_tables* spectral;  // the instance's plans and cosine table
  float hamming[mfcc_window];
  float frame[mfcc_window];
  int32_t klo, khi;            // FFT bins of the band
  int16_t lower[mfcc_fft / 2 + 1];  // per FFT bin the lower channel index (-1 outside the band)
  float weight[mfcc_fft / 2 + 1];   // the rising slope of that channel at the bin
  float centres[mfcc_channels + 2];
  float lifter[mfcc_ceps];
  float bank[mfcc_channels];
  float_regression regression;
  int32_t frames;
};

// The filter bank from the built-in record; out: 0, or 1 when the pool has no room.
int32_t mfcc_create(pool* p, spectral_tables* spectral, regression_output output, void* user, float_mfcc** out);
// One frame of 400 samples: 0, or 1 when the regression's callback fails.
int32_t mfcc_process(float_mfcc* m, const int16_t* samples);
// The 13 static values of the last frame (c1 ... c12, c0).
void mfcc_statics(const float_mfcc* m, float out[13]);
int32_t mfcc_flush(float_mfcc* m);
void mfcc_reset(float_mfcc* m);
void mfcc_destroy(float_mfcc* m);

}  // namespace tonal
