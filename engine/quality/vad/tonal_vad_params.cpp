/*
 * Turns text settings into the fields of vad_params, singly or from a whole parameter text.
 * vad_params_apply_text splits the text into pairs and hands them in order to vad_params_set,
 * which finds the key, checks the value's range and stores it. The first refused pair ends the
 * work, and pairs before it stay applied, so a caller should drop the record on failure.
 */
#include "engine/quality/vad/tonal_vad_params.h"

#include <cstring>
#include <limits>

#include "audio/format/audio_format.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_params.h"

namespace tonal {
namespace {


// Milliseconds to frames (magnitudes above 9), then the range.
bool vadp_frames(const char* value, int64_t lo, int64_t hi, int64_t* out) {
  int64_t v = 0;
  if (!params_decimal(value, &v)) return false;
  // The limits are in frames and apply after the division, which cuts towards zero: 300 becomes 30
  // and 25 becomes 2, while 9 stays 9 and -1 stays -1.
  if (v > 9 || v < -9) v /= 10;
  if (v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

int32_t vad_params_set(vad_params* p, const char* key, const char* value) {
  if (!p || !key || !value) return TONAL_E_ARG;
  const auto is = [key](const char* k) { return std::strcmp(key, k) == 0; };
  struct row {
    const char* key;
    int64_t lo, hi;
    bool is_signed;
    void* field;
  };
  // The field is reached through a void pointer, so is_signed must match its real type (int16_t or
  // uint16_t), and hi must fit in it.
  const row rows[] = {
      {"vad_bos_margine", 0, 200, false, &p->bos_margin},       {"vad_eos_margine", 0, 200, false, &p->eos_margin},
      {"vad_min_silence_len", 0, 500, false, &p->min_silence},  {"vad_min_speech_len", 0, 500, false, &p->min_speech},
      {"vad_response_time_out", -1, 1000, true, &p->response_timeout},
      {"vad_silence_wait", -1, 1000, true, &p->silence_wait},
      {"vad_speech_memory_size", 0, 6000, false, &p->speech_memory},
      {"vad_silence_memory_size", 0, 6000, false, &p->silence_memory},
      {"vad_gmm_win_size", 30, 60, false, &p->gmm_window},
  };
  for (const row& r : rows) {
    if (!is(r.key)) continue;
    int64_t v = 0;
    if (!vadp_frames(value, r.lo, r.hi, &v)) return TONAL_E_ARG;
    if (r.is_signed) *static_cast<int16_t*>(r.field) = static_cast<int16_t>(v);
    else *static_cast<uint16_t*>(r.field) = static_cast<uint16_t>(v);
    return TONAL_OK;
  }
  if (is("vad_sample_rate")) {
    if (std::strcmp(value, "sample_rate_8k") == 0) p->sample_rate = 8000;
    else if (std::strcmp(value, "sample_rate_16k") == 0) p->sample_rate = audio::kSpeechRate;
    else return TONAL_E_ARG;
    // Both sizes follow the rate and are set together with it: 8000 gives a window of 400 bytes
    // and a shift of 160.
    p->window_bytes = static_cast<int16_t>(p->sample_rate / 20);  // 25 ms of 16-bit samples
    p->shift_bytes = static_cast<int16_t>(p->sample_rate / 50);   // 10 ms
    return TONAL_OK;
  }
  if (is("vad_type")) {
    // The position in this list is the stored type, so the order must agree with the values that
    // vad_decider_for switches on.
    static const char* const names[5] = {"double_threshold", "four_threshold", "model", "double_threshold_model",
                                         "four_threshold_model"};
    for (uint8_t t = 0; t < 5; ++t)
      if (std::strcmp(value, names[t]) == 0) {
        p->type = t;
        return TONAL_OK;
      }
    return TONAL_E_ARG;
  }
  if (is("vad_sensitivity")) {
    int64_t v = 0;
    if (!params_decimal(value, &v) || v < 0 || v > 10) return TONAL_E_ARG;
    p->sensitivity = static_cast<uint8_t>(v);
    return TONAL_OK;
  }
  return TONAL_OK;  // not a key of the record: ignored
}

int32_t vad_params_apply_text(vad_params* p, const char* text) {
  if (!p) return TONAL_E_ARG;
  param_pair pairs[param_slots];
  int count = 0;
  // A text without any pair is refused; vad_engine_create skips the call when it has no text.
  if (params_parse(text, pairs, &count) != TONAL_OK || count == 0) return TONAL_E_ARG;
  for (int i = 0; i < count; ++i) {
    // A key of 32 bytes fills its slot without an end: no key of the record is that long.
    if (pairs[i].key[param_key_bytes - 1] != '\0') return TONAL_E_ARG;
    char key[param_key_bytes + 1] = {};
    std::memcpy(key, pairs[i].key, param_key_bytes);
    const int32_t rc = vad_params_set(p, key, pairs[i].value);
    if (rc != TONAL_OK) return rc;
  }
  return TONAL_OK;
}

}  // namespace tonal
