#pragma once
// The stored tables of the fixed-point analysis. Every table with a rule is written at build time
// by tonal_fixed_tables_gen (tonal_fixed_gen_main.cpp) from that rule in double precision; the
// tests check them against the rule again. Nothing here is written at run time.
#include <cstdint>

namespace tonal {

inline constexpr int fixed_warp_count = 25;   // warp factors 0.88 ... 1.12, index 12 = 1.00
inline constexpr int fixed_band_count = 4;    // 0 "0~4000", 1 "300~3400" (8000 Hz), 2 "0~8000", 3 "60~8000"
inline constexpr int fixed_bank_bins = 255;   // bins 1 ... N/2 - 1 of the widest row (N = 512)

// Hamming windows in Q15 with entry 0 = 79 (the first-sample pre-emphasis folded in).
extern const int16_t fixed_window160[160];
extern const int16_t fixed_window200[200];
extern const int16_t fixed_window320[320];
extern const int16_t fixed_window400[400];
// The alternative pair: 400 truncated instead of rounded; 200 every second sample of the 400 one.
extern const int16_t fixed_window200_alt[200];
extern const int16_t fixed_window400_alt[400];

// Filter bank rows [warp][band][bin - 1]: the channel index (25 outside the band) and the Q15
// weight of the lower channel. Bands 0 and 1 use the first 127 bins of a row.
extern const uint8_t fixed_bank_channel[fixed_warp_count][fixed_band_count][fixed_bank_bins];
extern const int16_t fixed_bank_weight[fixed_warp_count][fixed_band_count][fixed_bank_bins];

// Liftered DCT rows i = 1 ... 12 over the 24 channels, one table per lifter type.
extern const int16_t fixed_dct[2][12][24];

// Q15 cosines and negated sines of 2 pi k / 1024 (scale 32767), k = 0 ... 511; smaller
// transforms step through them. Bit reversal of 9 bits (512 points); smaller transforms shift.
extern const int16_t fixed_twiddle_cos[512];
extern const int16_t fixed_twiddle_nsin[512];
extern const uint16_t fixed_bitrev512[512];

// round(32768 ln(1 + k / 1024)).
extern const int16_t fixed_log_table[1024];
// round(16384 sqrt(1 + k / 256)).
extern const int16_t fixed_sqrt_table[256];
// round(65536 / (1 + (k + 0.5) / 256)): reciprocal seeds for a 24-bit-normalised value.
extern const uint16_t fixed_recip_seed[256];

// PLP: equal-loudness weights of the 24 channels per warp and band (Q30), the inverse cosine
// transform into 13 autocorrelations over 26 points (Q14), the cepstral weights per lifter type
// (Q12; entry 12 the gain term), cube roots of 1 + k / 256 (Q15, k = 0 ... 256) and 2^(k/3) (Q15).
extern const int32_t fixed_plp_loudness[fixed_warp_count][fixed_band_count][24];
extern const int16_t fixed_plp_cosine[13][26];
extern const int32_t fixed_plp_weight[2][13];
extern const uint16_t fixed_cbrt_table[257];
extern const uint16_t fixed_cbrt_factor[3];

// Pitch tracker: truncated Hamming windows with entry 0 = 79 / 52, the 163 candidate fundamentals
// (Hz), the 12 harmonic weights (Q15), the 31 band edges (Hz) and reciprocals 2^24 / k.
extern const int16_t fixed_pitch_window400[400];
extern const int16_t fixed_pitch_window800[800];
extern const int16_t fixed_pitch_candidates[163];
extern const int16_t fixed_pitch_harmonics[12];
extern const int16_t fixed_pitch_edges[31];
extern const int32_t fixed_pitch_recip[512];

}  // namespace tonal
