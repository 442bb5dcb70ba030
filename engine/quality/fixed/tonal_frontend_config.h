#pragma once
// The configuration record of the fixed-point front end and its parameter text (keys `ftr_*`):
// defaults, one key at a time, whole texts with the rate/band check, and the list syntax
// ("item#item#...").
#include <cstdint>

#include "engine/quality/fixed/tonal_cepstra.h"

namespace tonal {

inline constexpr int frontend_coef_count = 44;  // 13 statics, 13 deltas, 13 accelerations, 5 pitch
inline constexpr int frontend_list_items = 50;
inline constexpr int frontend_list_item_chars = 9;
inline constexpr int frontend_text_pairs = 25;

// The copies the pitch tracker reads (its own keys are made from these).
struct frontend_pitch_sub {
  uint8_t type = 0;         // 0 none, 1 "fsp", 2 "atc"
  uint8_t dimension = 0;    // 0, 2 or 4
  uint8_t fixed_model = 1;
  uint8_t output_q = 14;
  int32_t sample_rate = 8000;
  int32_t cache_frames = 600;
  // Where the pitch entries start in the shift and multiplier lists: the dimension when either
  // list was last parsed (an index, so a copied record stays whole).
  int32_t coef_index = 13;
};

struct frontend_config {
  uint8_t warp = 12;
  uint8_t deltas = 0;
  uint8_t lifter = 0;
  uint8_t energy = 0;
  uint8_t power = 1;
  uint8_t plp = 0;
  uint8_t fixed_model = 1;
  uint8_t dimension = 13;
  uint8_t pitch_dimension = 0;
  uint8_t alt_tables = 0;
  uint8_t band = 0;
  uint8_t cmn = 0;
  uint8_t output_q = 14;
  uint8_t pitch_type = 0;
  int32_t sample_rate = 8000;
  int32_t ring_frames = 200;
  int32_t cache_frames = 600;
  int32_t window_bytes = 400;
  int32_t cmn_min_frames = 200;
  int32_t window_ms = 25;
  int32_t window_samples = 200;
  int32_t cmn_update_count = 1;
  int32_t prior_mean[13];
  int16_t shifts[frontend_coef_count];
  int32_t multipliers[frontend_coef_count];
  frontend_pitch_sub pitch;
};

// The defaults (prior mean and coefficient lists included).
void frontend_config_defaults(frontend_config* c);
// One key: 0, or 3 for an unknown key or a value its rule refuses (the record unchanged by it).
int32_t frontend_config_set(frontend_config* c, const char* key, const char* value);
// A whole text ("key = value," records; null is no text): 3 for more than 25 records, a record
// the splitter refuses, the first refused key (the keys before it stay applied) or a band that
// does not belong to the rate (8000 Hz: 0 or 1; 16000 Hz: 2 or 3).
int32_t frontend_config_apply_text(frontend_config* c, const char* text);
// Reads "item#item#...": text after the last "#" is ignored; an item is an optional "-" and
// digits. 3 for another character, more than 50 items or an item of more than 9 characters.
int32_t frontend_read_list(const char* text, int64_t items[frontend_list_items], int* count);
// The analysis settings the record selects.
cepstra_settings frontend_cepstra_settings(const frontend_config& c);

}  // namespace tonal
