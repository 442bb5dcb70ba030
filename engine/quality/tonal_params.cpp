/*
 * Fills the parameter record with defaults, splits parameter texts into pairs and writes each
 * value into its field. A text passes through params_parse into a local array, is copied into the
 * record's own slots and is then applied pair by pair with params_set. That function finds the key
 * in param_table, reads the number, applies the key's rule, checks the field's width and stores
 * the value. params_defaults clears the whole record, so it has to run before any key is set.
 */
#include "engine/quality/tonal_params.h"

#include <cstring>
#include <limits>

#include "audio/format/audio_format.h"
#include "engine/quality/tonal_api.h"

namespace tonal {
namespace {

enum class param_width { u16, i16, i32 };
enum class param_rule { any, rate, positive, at_least_200, clamp_zero, not_negative };

// One accepted key with the place, width and rule of its field. The width is stated by hand and
// param_store copies raw bytes by it, so a field whose type changes in params needs its row
// changed too.
struct param_row {
  const char* key;
  size_t offset;
  param_width width;
  param_rule rule;
};

#define TONAL_PARAM_ROW(key, field, width, rule) \
  { key, offsetof(params, field), param_width::width, param_rule::rule }

// The keys in the record's order.
const param_row param_table[] = {
    TONAL_PARAM_ROW("tonal_sample_rate", sample_rate, u16, rate),
    TONAL_PARAM_ROW("tonal_max_frames_once_append", max_frames_once_append, u16, positive),
    TONAL_PARAM_ROW("tonal_time_len", time_len, i32, at_least_200),
    TONAL_PARAM_ROW("tonal_max_frames_total_append", max_frames_total_append, i32, positive),
    TONAL_PARAM_ROW("tonal_min_energy", min_energy, i16, clamp_zero),
    TONAL_PARAM_ROW("tonal_min_speech_energy", min_speech_energy, i16, clamp_zero),
    TONAL_PARAM_ROW("tonal_max_cut_rate", max_cut_rate, i16, not_negative),
    TONAL_PARAM_ROW("tonal_min_snr", min_snr, i16, any),
    TONAL_PARAM_ROW("tonal_front_min_frames", front_min_frames, i16, any),
    TONAL_PARAM_ROW("tonal_tail_min_frames", tail_min_frames, i16, any),
    TONAL_PARAM_ROW("tonal_front_check_frames", front_check_frames, i16, positive),
    TONAL_PARAM_ROW("tonal_tail_check_frames", tail_check_frames, i16, positive),
    TONAL_PARAM_ROW("tonal_pitch_use", pitch_use, i16, any),
    TONAL_PARAM_ROW("tonal_cut_speech_weight", cut_speech_weight, i16, positive),
    TONAL_PARAM_ROW("tonal_front_nonspeech_energy", front_nonspeech_energy, i16, positive),
    TONAL_PARAM_ROW("tonal_tail_nonspeech_energy", tail_nonspeech_energy, i16, positive),
    TONAL_PARAM_ROW("tonal_use_external_vad", use_external_vad, i16, any),
    TONAL_PARAM_ROW("tonal_remove_front_zero", remove_front_zero, i16, any),
    TONAL_PARAM_ROW("tonal_remove_front_exp", remove_front_exp, i16, any),
    TONAL_PARAM_ROW("tonal_remove_front_max_frame_cnt", remove_front_max_frame_cnt, i16, any),
    TONAL_PARAM_ROW("tonal_high_pass", high_pass, i16, any),
    TONAL_PARAM_ROW("tonal_calc_snr_svm", calc_snr_svm, i16, any),
    TONAL_PARAM_ROW("tonal_nonspeech_offline", nonspeech_offline, i16, any),
};
#undef TONAL_PARAM_ROW

// Reads a decimal number: 0 and the value; 3 (value 0) for any character that is not a digit
// after an optional leading "-"; 332 for a number past 64 bits.
int32_t param_read_number(const char* text, int64_t* out) {
  *out = 0;
  // An empty text or a lone "-" runs through no digit and reads as 0 with TONAL_OK; params_decimal
  // refuses both.
  const char* c = text;
  const bool minus = *c == '-';
  if (minus) ++c;
  int64_t v = 0;
  for (; *c; ++c) {
    if (*c < '0' || *c > '9') {
      *out = 0;
      return TONAL_E_ARG;
    }
    // Tested before multiplying, so v * 10 + digit cannot overflow: 922337203685477580 may still
    // take a 7 but not an 8. The sign is applied afterwards, which leaves the lowest 64-bit value
    // out of reach.
    if (v > (std::numeric_limits<int64_t>::max() - (*c - '0')) / 10) return TONAL_E_PARAM;
    v = v * 10 + (*c - '0');
  }
  *out = minus ? -v : v;
  return TONAL_OK;
}

// Has to pass before param_store, whose casts would silently cut a wider value. 40000 fits a u16
// field but not an i16 one.
bool param_fits(param_width w, int64_t v) {
  switch (w) {
    case param_width::u16: return v >= 0 && v <= 0xFFFF;
    case param_width::i16: return v >= std::numeric_limits<int16_t>::min() && v <= std::numeric_limits<int16_t>::max();
    case param_width::i32: return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
  }
  return false;
}

void param_store(params* p, const param_row& row, int64_t v) {
  char* at = reinterpret_cast<char*>(p) + row.offset;
  switch (row.width) {
    case param_width::u16: { const uint16_t x = static_cast<uint16_t>(v); std::memcpy(at, &x, 2); break; }
    case param_width::i16: { const int16_t x = static_cast<int16_t>(v); std::memcpy(at, &x, 2); break; }
    case param_width::i32: { const int32_t x = static_cast<int32_t>(v); std::memcpy(at, &x, 4); break; }
  }
}

}  // namespace

const char* const params_front_end_text =
    "ftr_type = mfcc,ftr_dimsize = 13,ftr_sourcerate = 625,ftr_windowsize = 25,ftr_warpalpha = 100,"
    "ftr_fixedmodel = 1,ftr_hasenergy = 0,ftr_userpower = 1,ftr_liftertype = 0,ftr_cacheframe = 600,"
    "ftr_backframe  = 200,ftr_usecmn = 1,ftr_cmnupdatecnt = 1,ftr_lohifreq = 0~8000,ftr_qmean = 14,"
    "ftr_qmeancoef = 21#21#21#21#21#20#20#21#20#20#20#20#21#,"
    "ftr_meancoef = 19194#28575#27265#21698#20230#17065#19780#28759#22829#21665#21682#17873#21425#";

// The two texts differ in the rate and in the two memory sizes, 40000 against 10000. Any rate
// other than kSpeechRate gets the 8k text.
const char* params_vad_text(const params& p) {
  static const char* const vad16k =
      "vad_type = four_threshold_model,vad_sample_rate = sample_rate_16k,vad_bos_margine = 0,"
      "vad_eos_margine = 0,vad_min_silence_len = 50,vad_min_speech_len = 100,vad_gmm_win_size = 500,"
      "vad_response_time_out = -1,vad_silence_wait = -1,vad_speech_memory_size = 40000,"
      "vad_silence_memory_size = 40000,vad_sensitivity = 0";
  static const char* const vad8k =
      "vad_type = four_threshold_model,vad_sample_rate = sample_rate_8k,vad_bos_margine = 0,"
      "vad_eos_margine = 0,vad_min_silence_len = 50,vad_min_speech_len = 100,vad_gmm_win_size = 500,"
      "vad_response_time_out = -1,vad_silence_wait = -1,vad_speech_memory_size = 10000,"
      "vad_silence_memory_size = 10000,vad_sensitivity = 0";
  return p.sample_rate == audio::kSpeechRate ? vad16k : vad8k;
}

void params_defaults(params* p) {
  // Fields not assigned below stay 0, and modules stays null until its key is set.
  std::memset(static_cast<void*>(p), 0, sizeof(params));
  p->sample_rate = audio::kSpeechRate;
  p->max_frames_once_append = 100;
  // Setting the key raises small values to 200, so 0 means that no time length was given.
  p->time_len = 0;
  p->max_frames_total_append = 24000;
  p->min_energy = 10;
  p->min_speech_energy = 60;
  p->max_cut_rate = 5;
  p->min_snr = 10;
  p->front_check_frames = 20;
  p->tail_check_frames = 20;
  p->cut_speech_weight = 5;
  p->front_nonspeech_energy = 70;
  p->tail_nonspeech_energy = 75;
  p->remove_front_max_frame_cnt = 10;
  p->nonspeech_offline = 1;
}

int32_t params_set(params* p, const char* key, const char* value) {
  if (!p || !key || !value) return TONAL_E_ARG;
  if (std::strcmp(key, "tonal_modules") == 0) {
    // The text is not copied, so it must outlive the record's use of it. params_apply_text passes
    // a slot of p->pairs; a plain copy of the record still points into the slots of the original.
    p->modules = value;
    return TONAL_OK;
  }
  for (const param_row& row : param_table) {
    if (std::strcmp(key, row.key) != 0) continue;
    int64_t v = 0;
    const int32_t read = param_read_number(value, &v);
    // Only an overflow stops here; a text that is no number goes on with v at 0. For "12x" the
    // rule any stores 0 and at_least_200 stores 200, both returning 3, while positive refuses the
    // 0 with 332.
    if (read == TONAL_E_PARAM) return read;
    switch (row.rule) {
      case param_rule::any: break;
      case param_rule::rate: if (v != audio::kSpeechRate && v != 8000) return TONAL_E_PARAM; break;
      case param_rule::positive: if (v <= 0) return TONAL_E_PARAM; break;
      case param_rule::at_least_200: if (v < 200) v = 200; break;
      case param_rule::clamp_zero: if (v < 0) v = 0; break;
      case param_rule::not_negative: if (v < 0) return TONAL_E_PARAM; break;
    }
    // Checked after the rule because a clamp can bring a value into range: -100000 under
    // clamp_zero becomes 0 and fits an i16 field.
    if (!param_fits(row.width, v)) return TONAL_E_PARAM;
    param_store(p, row, v);
    return read;
  }
  return TONAL_E_PARAM;
}

// Writes *out only on success, whereas param_read_number sets it to 0 first.
bool params_decimal(const char* text, int64_t* out) {
  const char* c = text;
  const bool minus = *c == '-';
  if (minus) ++c;
  if (!*c) return false;
  int64_t v = 0;
  for (; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
    if (v > (std::numeric_limits<int64_t>::max() - (*c - '0')) / 10) return false;
    v = v * 10 + (*c - '0');
  }
  *out = minus ? -v : v;
  return true;
}

// A comma ends values but not keys: "a,b=1" gives the single key "a,b", and "a=b=c" gives "a" the
// value "b=c". On failure *count holds the pairs finished so far.
int32_t params_parse(const char* text, param_pair* pairs, int* count) {
  *count = 0;
  if (!text) return TONAL_OK;
  const char* c = text;
  while (*c) {
    // The key runs to the next "="; a rest without one forms no pair.
    char key[param_key_bytes] = {};
    int kn = 0;
    while (*c && *c != '=') {
      if (*c != ' ') {
        // A key may fill its 32 bytes without a terminator ("tonal_remove_front_max_frame_cnt").
        if (kn >= param_key_bytes) return TONAL_E_PARAM;
        key[kn++] = *c;
      }
      ++c;
    }
    if (!*c) break;
    ++c;  // "="
    // Tested once "=" is found, so a short rest without one may follow the thirtieth pair.
    if (*count >= param_slots) return TONAL_E_PARAM;
    param_pair& slot = pairs[*count];
    std::memset(&slot, 0, sizeof(slot));
    std::memcpy(slot.key, key, sizeof(key));
    int vn = 0;
    while (*c && *c != ',') {
      if (*c != ' ') {
        // The last byte stays 0 from the memset, so a value is terminated even at its longest, 299
        // bytes.
        if (vn >= param_value_bytes - 1) return TONAL_E_PARAM;
        slot.value[vn++] = *c;
      }
      ++c;
    }
    ++*count;
    if (*c == ',') ++c;
  }
  return TONAL_OK;
}

int32_t params_apply_text(params* p, const char* text) {
  // Parsing into a local array keeps the record's slots unchanged when the text is refused.
  param_pair parsed[param_slots];
  int count = 0;
  const int32_t rc = params_parse(text, parsed, &count);
  if (rc != TONAL_OK) return rc;
  std::memset(p->pairs, 0, sizeof(p->pairs));
  std::memcpy(p->pairs, parsed, sizeof(param_pair) * static_cast<size_t>(count));
  // Pairs are applied in text order, so the later of two equal keys wins.
  for (int i = 0; i < count; ++i) {
    // The extra byte terminates a key that fills its 32-byte slot; without it strcmp would read on
    // into the value.
    char key[param_key_bytes + 1] = {};
    std::memcpy(key, p->pairs[i].key, param_key_bytes);
    const int32_t set = params_set(p, key, p->pairs[i].value);
    if (set != TONAL_OK) return set;
  }
  return TONAL_OK;
}

}  // namespace tonal
