#pragma once
// Fixed-point cepstral analysis: one window of 16-bit samples into 13 values, in integer
// arithmetic only (MFCC: pre-emphasis and Hamming window, a block-floating-point FFT, a 24-channel
// mel filter bank with frequency warping, logarithm, liftered DCT with c0 or log energy; PLP:
// the same bank, equal loudness, cube root, autocorrelations, a 12th-order predictor and its
// cepstra with the prediction error's logarithm). The
// real FFT and the integer helpers serve the pitch tracker too.
#include <cstdint>

namespace tonal {

struct pool;

// The fields of the front-end configuration the analysis reads.
struct cepstra_settings {
  int32_t sample_rate = 8000;    // 8000 or 16000
  int32_t window_samples = 200;  // 160, 200, 320 or 400
  uint8_t warp = 12;             // 0 ... 24 (factor 0.88 + warp / 100)
  uint8_t band = 0;              // 0 ... 3
  uint8_t alt_tables = 0;        // ftr_isaitalk
  uint8_t lifter = 0;            // 0 or 1
  uint8_t energy = 0;            // the 13th value is the log energy instead of c0
  uint8_t power = 1;             // filter bank on the power (1) or magnitude (0) spectrum
  uint8_t plp = 0;               // PLP cepstra instead of MFCC
};

struct cepstra {
  cepstra_settings s;
  int n = 0;                     // FFT size: 256 at 8000 Hz, 512 at 16000 Hz
  const int16_t* window = nullptr;
  const uint8_t* bank_channel = nullptr;
  const int16_t* bank_weight = nullptr;
  const int16_t (*dct)[24] = nullptr;
  int32_t* work = nullptr;       // N x int32: the windowed frame, then the transform
  int16_t* re = nullptr;         // N/2 + 1 each
  int16_t* im = nullptr;
  int64_t* acc = nullptr;        // 26 filter accumulators (64-bit: 255 bins of 31-bit powers)
  int32_t log_bank[24] = {};     // the last frame's log filter outputs, Q22
};

// Selects the tables for the settings and takes the buffers from the pool: 0, 3 (rate, window
// length, band, warp or lifter out of range), 7 (no memory; nothing is kept).
int32_t cepstra_prepare(cepstra* c, const cepstra_settings& s, pool* p);
// window_samples samples in, 13 values out: c1 ... c12 in Q22, then c0 or the log energy in Q20.
// Allocates nothing.
void cepstra_analyse(cepstra* c, const int16_t* samples, int32_t out[13]);
void cepstra_release(cepstra* c, pool* p);

// The real FFT of n = 256, 512 or 1024 values (else 3): bins 0 ... n/2 into re/im (n/2 + 1 each)
// with the block exponent: DFT value = bin x 2^exponent. The input is normalised to its own
// headroom; `work` (n int32, may be x itself) carries the transform.
int32_t fixed_real_fft(const int32_t* x, int n, int32_t* work, int16_t* re, int16_t* im, int32_t* exponent);

// Integer helpers. Natural logarithm of v >= 1 in Q22 (0 gives the logarithm of 1).
int32_t fixed_ln_q22(uint64_t v);
// Square root of a 32-bit value times 2^frac_bits (0 ... 16), within the table's step (1/512).
uint32_t fixed_sqrt(uint32_t v, int frac_bits = 0);
// Cube root of v times 2^frac_bits, within about 2e-5 of its value.
uint64_t fixed_cbrt(uint64_t v, int frac_bits = 0);
// v >> shift saturated to 16 bits (below -32767 gives -32768, above 32767 gives 32767); a
// negative shift shifts left and saturates instead of overflowing.
int16_t fixed_shift_sat16(int64_t v, int shift);
// 2^46 / v for v normalised to 24 bits (2^23 <= v < 2^24), so 1.0 (2^23) gives 2^23.
int32_t fixed_reciprocal24(int32_t v);

}  // namespace tonal
