// The front end's configuration record and its parameter text.
#include "engine/quality/fixed/tonal_frontend_config.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "audio/format/audio_format.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_params.h"

namespace tonal {
namespace {

// Turns `ftr_*` text into a filled configuration record and hands the analysis its part of it. A
// caller starts from the defaults and applies a whole text or single keys; both ways end in the
// same key handler. Several keys also update derived fields or the copies meant for the pitch
// tracker, so changes must go through the handler to keep the record consistent. Some keys read
// what earlier ones stored, so their order in a text matters.
constexpr int16_t fe_default_shifts[frontend_coef_count] = {
    15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,  //
    24, 23, 23, 24, 23, 23, 24, 24, 23, 23, 23, 23, 24,  //
    26, 25, 25, 26, 26, 26, 26, 26, 25, 25, 25, 25, 25,  //
    22, 24, 27, 23, 15};
constexpr int32_t fe_default_multipliers[frontend_coef_count] = {
    32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767,  //
    28804, 18869, 19430, 30513, 20428, 17840, 31626, 28895, 22565, 22868, 23551, 30735, 28626,  //
    27970, 22100, 18087, 29666, 27758, 31048, 30788, 30759, 22316, 23126, 21927, 24690, 16424,  //
    25736, 18215, 17123, 26764, 32767};
constexpr int32_t fe_default_prior[13] = {-10361437, 10091826, 32823988, 1278196,  54500300, -10806252, 30181988,
                                          -3161310,  1802086,  16132785, 11805101, -10297575, 125811784};


// Window lengths past any table stay large enough to be refused at start without overflowing.
void fe_window(frontend_config* c) {
  // The product is taken in 64 bits because the window length may be as large as the int32 limit.
  // 25 ms at 8000 Hz gives 25 * 8000 / 1000 = 200 samples, 400 bytes; the cap of 1048576 samples
  // keeps the doubling inside 32 bits.
  c->window_samples = static_cast<int32_t>(std::min<int64_t>(int64_t{c->window_ms} * c->sample_rate / 1000, 1 << 20));
  c->window_bytes = c->window_samples * 2;
}

bool fe_flag(const char* value, uint8_t* field) {
  int64_t v = 0;
  if (!params_decimal(value, &v) || (v != 0 && v != 1)) return false;
  *field = static_cast<uint8_t>(v);
  return true;
}

// The field is written only after the range check, so a refused value, zero included, leaves the
// old one in place.
bool fe_positive(const char* value, int32_t* field) {
  int64_t v = 0;
  if (!params_decimal(value, &v) || v < 1 || v > std::numeric_limits<int32_t>::max()) return false;
  *field = static_cast<int32_t>(v);
  return true;
}

}  // namespace

void frontend_config_defaults(frontend_config* c) {
  *c = frontend_config{};
  // These three arrays have no initialiser in the record, so they are zero until the tables are
  // copied in.
  std::memcpy(c->prior_mean, fe_default_prior, sizeof(c->prior_mean));
  std::memcpy(c->shifts, fe_default_shifts, sizeof(c->shifts));
  std::memcpy(c->multipliers, fe_default_multipliers, sizeof(c->multipliers));
}

// Each item ends at its "#": "5#-3#" gives 5 and -3, "5#-3" only 5. An empty item counts as 0, and
// spaces are skipped only in front of an item. After a refusal the items read so far stay in the
// array, so callers check the result first.
int32_t frontend_read_list(const char* text, int64_t items[frontend_list_items], int* count) {
  *count = 0;
  const char* c = text;
  while (true) {
    const char* end = std::strchr(c, '#');
    if (!end) return TONAL_OK;  // the rest after the last "#"
    // Leading spaces and the minus count towards the width, so a value never passes 999999999 and
    // fits 32 bits.
    if (end - c > frontend_list_item_chars || *count >= frontend_list_items) return TONAL_E_ARG;
    const char* d = c;
    while (d < end && *d == ' ') ++d;
    const bool minus = d < end && *d == '-';
    if (minus) ++d;
    int64_t v = 0;
    for (; d < end; ++d) {
      if (*d < '0' || *d > '9') return TONAL_E_ARG;
      v = v * 10 + (*d - '0');  // at most nine digits
    }
    items[(*count)++] = minus ? -v : v;
    c = end + 1;
  }
}

int32_t frontend_config_set(frontend_config* c, const char* key, const char* value) {
  if (!c || !key || !value) return TONAL_E_ARG;
  const auto is = [key](const char* k) { return std::strcmp(key, k) == 0; };
  int64_t v = 0;
  bool ok = true;
  if (is("ftr_type")) {
    if (std::strcmp(value, "plp") == 0) c->plp = 1;
    else ok = std::strcmp(value, "mfcc") == 0;
  } else if (is("ftr_dimsize")) {
    ok = params_decimal(value, &v) && (v == 13 || v == 39);
    if (ok && v == 39) c->deltas = 1, c->dimension = 39;
  } else if (is("ftr_sourcerate")) {
    ok = params_decimal(value, &v) && (v == 1250 || v == 625);
    if (ok) {
      c->sample_rate = v == 1250 ? 8000 : audio::kSpeechRate;
      c->pitch.sample_rate = c->sample_rate;
      fe_window(c);
      // A band of the other rate is replaced by the first band of the new one: band 3 becomes 0 at
      // 8000 Hz. A band that already suits the rate is kept.
      if (c->sample_rate == 8000 && c->band >= 2) c->band = 0;
      if (c->sample_rate == audio::kSpeechRate && c->band <= 1) c->band = 2;
    }
  } else if (is("ftr_windowsize")) {
    ok = fe_positive(value, &c->window_ms);
    if (ok) fe_window(c);
  } else if (is("ftr_warpalpha")) {
    ok = params_decimal(value, &v) && v >= 88 && v <= 112;
    // Stored as an offset from 88, so 100 becomes 12, the default.
    if (ok) c->warp = static_cast<uint8_t>(v - 88);
  } else if (is("ftr_lohifreq")) {
    static const char* const bands[4] = {"0~4000", "300~3400", "0~8000", "60~8000"};
    ok = false;
    for (uint8_t b = 0; b < 4; ++b)
      if (std::strcmp(value, bands[b]) == 0) c->band = b, ok = true;
  } else if (is("ftr_hasenergy")) {
    ok = fe_flag(value, &c->energy);
  } else if (is("ftr_userpower")) {
    ok = fe_flag(value, &c->power);
  } else if (is("ftr_liftertype")) {
    ok = fe_flag(value, &c->lifter);
  } else if (is("ftr_fixedmodel")) {
    ok = fe_flag(value, &c->fixed_model);
    if (ok) c->pitch.fixed_model = c->fixed_model;
  } else if (is("ftr_isaitalk")) {
    ok = fe_flag(value, &c->alt_tables);
  } else if (is("ftr_cacheframe")) {
    ok = fe_positive(value, &c->cache_frames);
    if (ok) c->pitch.cache_frames = c->cache_frames;
  } else if (is("ftr_backframe")) {
    ok = fe_positive(value, &c->ring_frames);
  } else if (is("ftr_cmnminframe")) {
    ok = fe_positive(value, &c->cmn_min_frames);
  } else if (is("ftr_cmnupdatecnt")) {
    ok = fe_positive(value, &c->cmn_update_count);
  } else if (is("ftr_usecmn")) {
    ok = params_decimal(value, &v);
    if (ok) c->cmn = static_cast<uint8_t>(v & 0xFF);
  } else if (is("ftr_qmean")) {
    ok = params_decimal(value, &v);
    if (ok) c->output_q = c->pitch.output_q = static_cast<uint8_t>(v & 0xFF);
  } else if (is("ftr_cmnmean") || is("ftr_qmeancoef") || is("ftr_meancoef")) {
    int64_t items[frontend_list_items];
    int n = 0;
    if (frontend_read_list(value, items, &n) != TONAL_OK) return TONAL_E_ARG;
    if (is("ftr_cmnmean")) {
      if (n != 13) return TONAL_E_ARG;
      for (int i = 0; i < 13; ++i) c->prior_mean[i] = static_cast<int32_t>(items[i]);
    } else {
      // The lists hold 44 entries: a longer list is refused rather than written past them.
      if (n > frontend_coef_count) return TONAL_E_ARG;
      // A short list replaces only its first n entries; the rest keep their values.
      for (int i = 0; i < n; ++i) {
        if (is("ftr_qmeancoef")) c->shifts[i] = static_cast<int16_t>(items[i]);
        else c->multipliers[i] = static_cast<int32_t>(items[i]);
      }
      // The pitch entries are taken to follow the dimension in force now, 13 or 39. A later
      // `ftr_dimsize` does not move this index, so it has to come before the lists.
      c->pitch.coef_index = c->dimension;
    }
  } else if (is("ftr_usepitch")) {
    if (std::strcmp(value, "0") == 0) c->pitch_type = 0;
    else if (std::strcmp(value, "fsp") == 0) c->pitch_type = 1;
    else if (std::strcmp(value, "atc") == 0) c->pitch_type = 2;
    else ok = false;
    if (ok) {
      c->pitch.type = c->pitch_type;
      if (c->pitch_type == 0) c->pitch_dimension = c->pitch.dimension = 0;
    }
  } else if (is("ftr_pitchsize")) {
    ok = params_decimal(value, &v) && (v == 2 || v == 4);
    // Without a pitch type the size is forced to 0 and not remembered, so `ftr_usepitch` must come
    // before `ftr_pitchsize`.
    if (ok) c->pitch_dimension = c->pitch.dimension = c->pitch_type == 0 ? 0 : static_cast<uint8_t>(v);
  } else {
    ok = false;
  }
  return ok ? TONAL_OK : TONAL_E_ARG;
}

int32_t frontend_config_apply_text(frontend_config* c, const char* text) {
  if (!c) return TONAL_E_ARG;
  param_pair pairs[param_slots];
  int count = 0;
  if (params_parse(text, pairs, &count) != TONAL_OK || count > frontend_text_pairs) return TONAL_E_ARG;
  for (int i = 0; i < count; ++i) {
    // One byte longer than the stored key, so a key that fills all its bytes still ends in a zero.
    char key[param_key_bytes + 1] = {};
    std::memcpy(key, pairs[i].key, param_key_bytes);
    const int32_t rc = frontend_config_set(c, key, pairs[i].value);
    if (rc != TONAL_OK) return rc;
  }
  // Checked after the last key, because a band given after the rate is stored without a look at
  // the rate.
  if (c->sample_rate == 8000 ? c->band > 1 : c->band < 2) return TONAL_E_ARG;
  return TONAL_OK;
}

cepstra_settings frontend_cepstra_settings(const frontend_config& c) {
  cepstra_settings s;
  s.sample_rate = c.sample_rate;
  s.window_samples = c.window_samples;
  s.warp = c.warp;
  s.band = c.band;
  s.alt_tables = c.alt_tables;
  s.lifter = c.lifter;
  s.energy = c.energy;
  s.power = c.power;
  s.plp = c.plp;
  return s;
}

}  // namespace tonal
