#pragma once
// The fixed-point pitch tracker the front end attaches when `ftr_usepitch` is "fsp" or "atc": 16-bit
// audio into 2 or 4 pitch values per 10 ms frame (normalised pitch and voicing, optionally the
// pitch's delta and acceleration), in integer arithmetic only. Per 50 ms frame: harmonic
// summation over 163 candidate fundamentals on a fixed-point spectrum, the best candidate of each
// of 26 bands, voicing from the normalised autocorrelation at the best candidate's period (Q30);
// a path over the bands decided 55 frames late, median and weighted smoothing, and normalisation
// by the mean voiced pitch of a 101-frame window. Codes: 3 bad handle or parameter, 4 store full,
// 6 not started, 7 no memory.
#include <cstdint>

#include "engine/quality/fixed/tonal_byte_ring.h"

namespace tonal {

struct pool;
struct frontend_config;

inline constexpr uint32_t pitch_model_tag = 0xD900C2A3u;
inline constexpr uint32_t pitch_instance_tag = 0xD900C1EDu;
inline constexpr int pitch_first_band = 4;
inline constexpr int pitch_band_slots = 30;        // slots 4 ... 29 are used
inline constexpr int pitch_frame_ring = 512;
inline constexpr int pitch_value_ring = 2048;
inline constexpr int pitch_decision_delay = 55;    // frames between the newest and a decision
inline constexpr int pitch_norm_half = 50;         // the normalisation window is t - 50 ... t + 50
inline constexpr int32_t pitch_voiced_q30 = 53687092;  // 0.05 in Q30
inline constexpr int pitch_preset_bytes = 201;

struct pitch_config {
  uint8_t type = 0;          // 0 "fsp", 1 "atc" (both run the same algorithm)
  uint8_t dimension = 4;     // 2 (pitch, voicing) or 4 (pitch, delta, acceleration, voicing)
  uint8_t fixed_model = 1;   // 1: frames are delivered to readers
  int32_t sample_rate = 8000;
  int32_t output_q = 14;
  int32_t cache_frames = 600;
  int16_t shifts[4] = {22, 24, 27, 23};
  int32_t multipliers[4] = {25736, 18215, 17123, 26764};
};

// One key (`pitch_*`): 0, or 3 for an unknown key or a refused value (the record unchanged).
int32_t pitch_config_set(pitch_config* c, const char* key, const char* value);
// A whole text; 3 for a record the splitter refuses or the first refused key.
int32_t pitch_config_apply_text(pitch_config* c, const char* text);
// The preset text the front end hands its tracker, from its pitch sub-record and its shift and
// multiplier lists: 0, or 3 when it does not fit the 201-byte buffer.
int32_t pitch_preset_text(const frontend_config& c, char out[pitch_preset_bytes]);

// Per analysed frame: the best candidate of each band, the path over the bands, the voicing.
struct pitch_frame {
  int64_t band_sum[pitch_band_slots];
  int64_t path[pitch_band_slots];
  int16_t band_freq[pitch_band_slots];
  uint8_t back[pitch_band_slots];
  int16_t best_freq;
  int32_t voicing;       // Q30
  int32_t unvoiced_run;  // frames with voicing below 0.05 in a row, this one included
};

struct pitch_model {
  uint32_t tag;
  pool* p;
  pitch_config cfg;
};

struct pitch_instance {
  uint32_t tag;
  pitch_model* model;
  pool* p;
  pitch_config cfg;
  bool started;
  // Analysis state (from start): 50 ms window, 10 ms shift, transform of 512 or 1024 points.
  int32_t window_samples, shift_samples, fft_size;
  const int16_t* window;
  byte_ring audio;
  int16_t* frame;
  int32_t* work;
  int16_t* re;
  int16_t* im;
  int64_t* magnitude;
  pitch_frame* frames;       // ring of 512
  int16_t* decided_freq;     // ring of 512
  int32_t* decided_voicing;  // ring of 512
  int32_t* smooth_freq;      // ring of 512
  int32_t* smooth_voicing;   // ring of 512
  int32_t* norm_pitch;       // ring of 2048, Q22
  int32_t* norm_voicing;     // ring of 2048
  byte_ring out;             // (dimension + 1) x cache frames x 2 bytes; dimension values a frame
  int32_t out_multipliers[4];
  int32_t out_shifts[4];
  // Counters: frames analysed, decided, smoothed, normalised, output; the audio has ended.
  int32_t analysed, decided, smoothed, normalised, output;
  bool ended;
};

int32_t pitch_model_create(pool* p, const char* preset, pitch_model** out);
int32_t pitch_model_destroy(pitch_model* m);
int32_t pitch_instance_create(pitch_model* m, pitch_instance** out);
int32_t pitch_instance_destroy(pitch_instance* t);
// On a started instance the analysis state is freed, the key applied and the instance restarted.
int32_t pitch_set(pitch_instance* t, const char* key, const char* value);
// Allocates for the rate (3 for rates other than 8000 and 16000) and resets; only resets when
// started.
int32_t pitch_start(pitch_instance* t);
// status 0 first block (resets first), 1 continuation, 2 last (decides and outputs the rest).
int32_t pitch_write(pitch_instance* t, const void* data, int32_t bytes, int32_t status);
// Whole frames of dimension x int16; *out_bytes unchanged when frames are not delivered.
int32_t pitch_read(pitch_instance* t, void* buffer, int32_t bytes, int32_t* out_bytes);
// Whole output frames held.
int32_t pitch_frames_held(const pitch_instance* t);
int32_t pitch_reset(pitch_instance* t);

}  // namespace tonal
