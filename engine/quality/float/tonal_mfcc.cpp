/*
 * Turns each 400-sample frame into 13 cepstral values and hands them to a regression stage that
 * adds the dynamic values and calls the user back. The tables built at creation stay fixed, while
 * each frame overwrites the transform buffers in the borrowed spectral tables and the log channel
 * values from which the statics are computed. Flush belongs after the last frame, and reset
 * prepares for a new signal without rebuilding the tables.
 */
#include "engine/quality/float/tonal_mfcc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/format/audio_format.h"
#include "engine/quality/tonal_pool.h"
#include "engine/quality/tonal_signal.h"

namespace tonal {
namespace {

constexpr double mf_pi = 3.14159265358979323846;
constexpr double mf_rate = audio::kSpeechRate, mf_lo = 60, mf_hi = 8000;

double mf_mel(double f) { return 1127.0 * std::log(1.0 + f / 700.0); }

void mf_bank(float_mfcc* m) {
  const double mlo = mf_mel(mf_lo), mhi = mf_mel(mf_hi);
  for (int c = 0; c < mfcc_channels + 2; ++c) m->centres[c] = static_cast<float>(mlo + c * (mhi - mlo) / (mfcc_channels + 1));
  // At 16 kHz this gives floor(1.92 + 0.5) = 2, and the upper limit is 254, so the k + 1 reads
  // stay below the Nyquist bin 256.
  m->klo = static_cast<int32_t>(std::floor(mfcc_fft * mf_lo / mf_rate + 0.5));
  m->khi = std::min(static_cast<int32_t>(std::floor(mfcc_fft * mf_hi / mf_rate - 1.5)), mfcc_fft / 2 - 2);
  for (int k = 0; k <= mfcc_fft / 2; ++k) m->lower[k] = -1, m->weight[k] = 0;
  // Bin k takes FFT index k + 1 (its frequency gives the mel value).
  for (int k = m->klo; k <= m->khi; ++k) {
    const double mel = mf_mel((k + 1) * mf_rate / mfcc_fft);
    int c = 0;
    while (c < mfcc_channels && m->centres[c + 1] <= mel) ++c;
    // May equal mfcc_channels: such a bin lies past the last peak and feeds just the falling side
    // of channel c - 1.
    m->lower[k] = static_cast<int16_t>(c);
    m->weight[k] = static_cast<float>((mel - m->centres[c]) / (m->centres[c + 1] - m->centres[c]));
  }
}

}  // namespace

int32_t mfcc_create(pool* p, spectral_tables* spectral, regression_output output, void* user, float_mfcc** out) {
  *out = nullptr;
  auto* m = static_cast<float_mfcc*>(pool_calloc(p, sizeof(float_mfcc)));
  if (!m) return 1;
  m->p = p;
  m->spectral = spectral;
  for (int i = 0; i < mfcc_window; ++i)
    m->hamming[i] = static_cast<float>(0.54 - 0.46 * std::cos(2 * mf_pi * i / (mfcc_window - 1)));
  for (int j = 1; j <= mfcc_ceps; ++j) m->lifter[j - 1] = static_cast<float>(1.0 + 11.0 * std::sin(mf_pi * j / 22.0));
  mf_bank(m);
  regression_init(&m->regression, 13, 0, output, user);
  *out = m;
  return 0;
}

// Reads the log channel values left by the last mfcc_process call; c0 gets the scale but no
// lifter.
void mfcc_statics(const float_mfcc* m, float out[13]) {
  const float* cos = m->spectral->cosine;  // entry 0 sqrt(2/24), then cos(i (j + 0.5) pi / 24)
  const float scale = cos[0];
  float c0 = 0;
  for (int j = 0; j < mfcc_channels; ++j) c0 += m->bank[j];
  for (int i = 1; i <= mfcc_ceps; ++i) {
    float v = 0;
    for (int j = 0; j < mfcc_channels; ++j) v += cos[1 + (i - 1) * mfcc_channels + j] * m->bank[j];
    out[i - 1] = scale * v * m->lifter[i - 1];
  }
  out[12] = scale * c0;
}

int32_t mfcc_process(float_mfcc* m, const int16_t* samples) {
  float* x = m->frame;
  double mean = 0;
  for (int i = 0; i < mfcc_window; ++i) {
    // The sign alternates with the index, so a frame of digital silence still carries energy after
    // the mean is removed.
    x[i] = samples[i] == 0 ? ((i & 1) ? -1.0f : 1.0f) : static_cast<float>(samples[i]);
    mean += x[i];
  }
  mean /= mfcc_window;
  for (int i = 0; i < mfcc_window; ++i) x[i] -= static_cast<float>(mean);
  // Runs backwards so that x[i - 1] still holds its value from before the pre-emphasis.
  for (int i = mfcc_window - 1; i >= 1; --i) x[i] -= 0.97f * x[i - 1];
  // Equals 1 - 0.97, as if the sample before the frame had the same value as x[0].
  x[0] *= 0.03f;
  float* in = m->spectral->in512;
  for (int i = 0; i < mfcc_window; ++i) in[i] = x[i] * m->hamming[i];
  for (int i = mfcc_window; i < mfcc_fft; ++i) in[i] = 0;
  fftwf_execute(m->spectral->forward512);
  const fftwf_complex* y = m->spectral->out512;
  for (float& b : m->bank) b = 0;
  for (int k = m->klo; k <= m->khi; ++k) {
    const float pw = y[k + 1][0] * y[k + 1][0] + y[k + 1][1] * y[k + 1][1];
    const int c = m->lower[k];
    const float w = m->weight[k];
    // The two shares add up to the bin's power: with w = 0.25, a quarter goes to channel c and the
    // rest to c - 1.
    if (c < mfcc_channels) m->bank[c] += pw * w;
    if (c > 0) m->bank[c - 1] += pw * (1.0f - w);
  }
  for (float& b : m->bank) b = std::log(std::max(b, 1.0f));
  float statics[13];
  mfcc_statics(m, statics);
  ++m->frames;
  return regression_push(&m->regression, statics, nullptr) == 0 ? 0 : 1;
}

int32_t mfcc_flush(float_mfcc* m) { return regression_flush(&m->regression) == 0 ? 0 : 1; }

void mfcc_reset(float_mfcc* m) {
  regression_reset(&m->regression);
  m->frames = 0;
}

void mfcc_destroy(float_mfcc* m) {
  if (m) pool_free(m->p, m);
}

}  // namespace tonal
