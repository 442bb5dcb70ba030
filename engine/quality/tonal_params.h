#pragma once
// The quality-check parameter record: every tunable behaviour of an instance is an integer key
// beginning with "tonal_". An engine holds a record with the built-in defaults changed by the
// text given to TonalInitialize; each instance copies it and is changed further by TonalSetParam.
// Texts are pairs "key=value" separated by ","; blanks are dropped; each pair is held in a 332-byte
// slot (32-byte key, 300-byte value) before it is applied.
#include <cstddef>
#include <cstdint>

namespace tonal {

inline constexpr int param_slots = 30;
inline constexpr int param_key_bytes = 32;
inline constexpr int param_value_bytes = 300;

struct param_pair {
  char key[param_key_bytes];  // NUL-terminated when shorter than 32 bytes
  char value[param_value_bytes];
};
static_assert(sizeof(param_pair) == 332);

struct params {
  int32_t reserved0;
  uint16_t sample_rate;               // tonal_sample_rate
  uint16_t max_frames_once_append;    // tonal_max_frames_once_append
  int32_t time_len;                   // tonal_time_len, ms
  int32_t max_frames_total_append;    // tonal_max_frames_total_append
  int16_t min_energy;                 // tonal_min_energy
  int16_t min_speech_energy;          // tonal_min_speech_energy
  int16_t max_cut_rate;               // tonal_max_cut_rate
  int16_t min_snr;                    // tonal_min_snr
  int16_t front_min_frames;           // tonal_front_min_frames
  int16_t tail_min_frames;            // tonal_tail_min_frames
  int16_t front_check_frames;         // tonal_front_check_frames
  int16_t tail_check_frames;          // tonal_tail_check_frames
  int16_t pitch_use;                  // tonal_pitch_use
  int16_t cut_speech_weight;          // tonal_cut_speech_weight
  int16_t front_nonspeech_energy;     // tonal_front_nonspeech_energy
  int16_t tail_nonspeech_energy;      // tonal_tail_nonspeech_energy
  int16_t use_external_vad;           // tonal_use_external_vad
  int16_t remove_front_zero;          // tonal_remove_front_zero
  int16_t remove_front_exp;           // tonal_remove_front_exp
  int16_t remove_front_max_frame_cnt; // tonal_remove_front_max_frame_cnt
  int16_t high_pass;                  // tonal_high_pass
  int16_t reserved1;
  int16_t calc_snr_svm;               // tonal_calc_snr_svm
  int16_t nonspeech_offline;          // tonal_nonspeech_offline
  const char* modules;                // tonal_modules: the value text, kept by pointer
  param_pair pairs[param_slots];      // the pairs of the TonalInitialize text
};
static_assert(offsetof(params, min_energy) == 16 && offsetof(params, modules) == 56);
static_assert(sizeof(params) == 64 + 30 * 332);

// The built-in defaults (the record cleared first).
void params_defaults(params* p);

// Sets one key (compared byte for byte): 332 for an unknown key, a value its rule refuses or one
// wider than its field (the field unchanged); 3 when the value is not a number (digits with one
// optional leading "-"), after 0 was applied under the key's rule. `tonal_modules` keeps the
// value pointer.
int32_t params_set(params* p, const char* key, const char* value);

// A decimal number of the sub-engines' keys (front end, pitch tracker, voice activity): one
// optional leading "-" and at least one digit, within 64 bits; false for anything else.
bool params_decimal(const char* text, int64_t* out);

// Splits a text into at most 30 pairs (blanks dropped, a last piece without "=" forms no pair).
// 332 when the text has more pairs, a key of more than 32 bytes (a 32-byte key fills its slot
// without a terminator) or a value of 300 or more; nothing is written past a slot. A null text
// gives no pairs.
int32_t params_parse(const char* text, param_pair* pairs, int* count);

// Parses a text into the record's own slots and sets its pairs in order; the first failing
// pair's code is returned (the pairs before it stay applied, later ones are not).
int32_t params_apply_text(params* p, const char* text);

// The fixed texts with which the engine makes its voice-activity engine (by sample rate) and its
// fixed-point front-end model.
const char* params_vad_text(const params& p);
extern const char* const params_front_end_text;

}  // namespace tonal
