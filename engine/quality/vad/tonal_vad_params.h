#pragma once
// The voice-activity parameter record (keys `vad_*`): defaults and parameter texts. Time values
// are given in milliseconds and kept in 10 ms frames (values from -9 to 9 are frame counts).
#include <cstdint>

namespace tonal {

enum vad_type_id : uint8_t {
  vad_double_threshold = 0,
  vad_four_threshold = 1,
  vad_model = 2,
  vad_double_threshold_model = 3,
  vad_four_threshold_model = 4,
};

struct vad_params {
  uint16_t bos_margin = 20;
  uint16_t eos_margin = 20;
  uint16_t min_silence = 75;
  uint16_t min_speech = 25;
  int16_t response_timeout = -1;  // off
  int16_t silence_wait = -1;      // off
  uint16_t speech_memory = 4000;  // frames
  uint16_t silence_memory = 4000;
  uint16_t gmm_window = 50;
  uint16_t sample_rate = 8000;
  uint8_t type = vad_double_threshold;
  uint8_t sensitivity = 0;        // stored only
  int16_t window_bytes = 400;     // 25 ms
  int16_t shift_bytes = 160;      // 10 ms
};

// One key: 0 (an unknown key is ignored), 3 for a value outside its range after conversion or
// not a number / not a listed name (the record unchanged by it).
int32_t vad_params_set(vad_params* p, const char* key, const char* value);
// A whole text: 3 for a text without any pair, one the splitter refuses (more than 30 pairs, a
// value of 300 bytes or more), a key of 32 bytes or more, or the first refused value (the keys
// before it stay applied).
int32_t vad_params_apply_text(vad_params* p, const char* text);

}  // namespace tonal
