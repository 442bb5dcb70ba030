/*
 * Judges a finished recording from the statistics gathered while it ran, and writes a result item
 * for each decision. All the work happens in ed_final; the run slot does nothing, and init and
 * reset share ed_clear. The rate decisions come first because they can end the rest. The later
 * steps share an ed_levels record: ed_no_input and ed_speech_level fill it, and ed_speech_level,
 * ed_front and ed_tail read it, so their order matters. The first step that returns a nonzero code
 * stops those after it.
 */
#include "engine/quality/modules/tonal_exp_dtct_mod.h"

#include <algorithm>
#include <cmath>

#include "audio/format/audio_format.h"
#include "engine/quality/modules/tonal_module_record.h"
#include "engine/quality/tonal_api.h"
#include "engine/quality/tonal_instance.h"
#include "engine/quality/tonal_params.h"
#include "engine/quality/tonal_percentile.h"
#include "engine/quality/tonal_result.h"
#include "engine/quality/tonal_svm.h"

namespace tonal {
namespace {

// 0 unless more than ten samples were counted and the base is not 0.
int32_t ed_percent(uint32_t counted, uint32_t base) {
  // The product is formed in 64 bits because 100 times a large sample count overflows 32. The
  // division truncates: 11 of 200 gives 5, while 10 of 20 gives 0 for having too few samples.
  return counted > 10 && base != 0 ? static_cast<int32_t>(uint64_t{100} * counted / base) : 0;
}

int32_t ed_round(double x) { return static_cast<int32_t>(x + 0.5); }

// Leaves item 1 the only present item.
void ed_only_rate(result_block* r) {
  for (int32_t k = 2; k < result_items; ++k) r->items[k].present = 0;
}

struct ed_levels {
  int32_t b;       // the average frame level (check 3)
  int32_t speech;  // the average speech frame level in dB (whole-number)
};

int32_t ed_no_input(context* c, ed_levels* lv) {
  const statistics& st = c->signal->stats;
  const params& prm = *c->parameters;
  // No measured frame: the average is 0 and the check fails (no input).
  lv->b = st.level_frames > 0 ? static_cast<int32_t>(st.level_sum / st.level_frames) : 0;
  // Without a speech piece the bar is three times higher: with min_energy 10 an average of 25
  // passes when speech was found and fails when none was.
  const bool fail = lv->b < prm.min_energy || (!c->signal->speech.head && lv->b < 3 * prm.min_energy);
  return result_write(c->results, 3, fail ? 1003 : 1000, lv->b, 0);
}

int32_t ed_clipping(context* c) {
  const statistics& st = c->signal->stats;
  const params& prm = *c->parameters;
  // The shares of the positive and of the negative samples are taken on their own as well, so
  // clipping on one side only is not diluted by the other side's samples.
  const int32_t s = std::max({ed_percent(st.speech_clipped, st.speech_samples),
                              ed_percent(st.speech_clipped_positive, st.speech_positive),
                              ed_percent(st.speech_clipped_negative, st.speech_negative)});
  int32_t n = std::max({ed_percent(st.nonspeech_clipped, st.nonspeech_samples),
                        ed_percent(st.nonspeech_clipped_positive, st.nonspeech_positive),
                        ed_percent(st.nonspeech_clipped_negative, st.nonspeech_negative)});
  const int32_t speech_peak = std::max<int32_t>(st.speech_peak, -int32_t{st.speech_trough});
  const int32_t nonspeech_peak = std::max<int32_t>(st.nonspeech_peak, -int32_t{st.nonspeech_trough});
  int32_t limit = prm.max_cut_rate;
  // pc_near_peak caps its trackers at 30000, so this asks whether either side reached the cap. If
  // so the limit is four times as high; if not, and non-speech stayed quieter than speech, its
  // share is dropped. With weight 2, max_cut_rate 5, s = 3 and n = 4, a capped peak gives score 10
  // against 20 and passes; speech peak 20000 over non-speech 5000 gives 6 against 5 and fails.
  if (std::max(speech_peak, nonspeech_peak) >= 30000) {
    limit = 4 * prm.max_cut_rate;
  } else if (nonspeech_peak < speech_peak) {
    n = 0;
  }
  const int32_t score = prm.cut_speech_weight * s + n;
  return result_write(c->results, 4, score > limit ? 1004 : 1000, s, score * 25);
}

int32_t ed_speech_level(context* c, ed_levels* lv) {
  const statistics& st = c->signal->stats;
  const params& prm = *c->parameters;
  // Stored before the early return below, because ed_front and ed_tail read it too.
  lv->speech = st.speech_frames > 0 ? st.speech_db_sum / st.speech_frames : 0;
  // No speech samples passes the check, and also keeps the next division from a zero divisor.
  if (st.speech_samples == 0) return result_write(c->results, 5, 1000, prm.min_speech_energy, 0);
  const int32_t m = static_cast<int32_t>(st.speech_abs_sum / st.speech_samples);
  const int32_t f = lv->speech;
  bool fail;
  // f is a whole number, so this means 0 or less: no usable speech level, and the overall average
  // from ed_no_input decides instead. Otherwise low level, low mean amplitude and few loud frames
  // must all coincide to fail.
  if (f < 0.0001) fail = prm.min_energy < lv->b && lv->b < prm.min_speech_energy;
  else fail = f <= prm.min_speech_energy && m < 410 && st.loud_frames < 7;
  return result_write(c->results, 5, fail ? 1005 : 1000, f, m);
}

// Works out two separate things: a reported ratio in hundredths of a dB (s, or the model's
// candidate) and a linear score w. Only w decides whether the check passes.
int32_t ed_snr(exp_dtct_mod* mod, context* c) {
  statistics& st = c->signal->stats;
  const params& prm = *c->parameters;
  const double ls = st.speech_frames > 0 ? double{st.speech_level_sum} / st.speech_frames : 0.0;
  const double ln = st.nonspeech_frames > 0 ? double{st.nonspeech_level_sum} / st.nonspeech_frames : 0.0;
  percentiles pr;
  const int32_t rc = percentile_estimate(c->owner, st.frame_levels, st.frame_count, &pr);
  if (rc != TONAL_OK) return rc;
  const double e = double{pr.speech} - pr.p15 - 6;
  st.noise_percentile_level = static_cast<int32_t>(pr.p15);
  st.speech_percentile_level = static_cast<int32_t>(pr.speech);
  int32_t s;
  // Too few speech frames for a level average leave the percentile spread alone, with the part
  // above 1500 halved: 2000 becomes 1750.
  if (st.speech_frames < 5) {
    s = ed_round(100 * e);
    if (s > 1500) s = (s - 1500) / 2 + 1500;
  } else {
    const int32_t g = ed_round(100 * exp_level_ratio(ls, ln));
    int32_t h = ed_round(100 * e);
    // The percentile estimate is pulled in only when it is also far above the level ratio. With g
    // = 1500 and h = 2700, h becomes 2100 and s is 1800.
    if (h > 1500 && h - g > 1000) h = (h - 1500) / 2 + 1500;
    s = (g + h) / 2;
  }
  const double t = st.pitch_confidence_frames > 0 ? double{st.pitch_confidence_sum} / st.pitch_confidence_frames : 0.0;
  // pc_evaluate adds each segment's percentile times its pitch frames and counts those frames, so
  // q and g are averages weighted by segment length.
  const double q = st.segment_frames > 0 ? double{st.noise_percentile_sum} / st.segment_frames : 0.0;
  const double g = st.segment_frames > 0 ? double{st.speech_percentile_sum} / st.segment_frames : 0.0;
  const float* o = st.network_averages;
  bool predicted = false;
  int32_t candidate = 0;
  if (prm.calc_snr_svm == 1 && mod->svm) {
    // The order of the features is part of the contract with the model; the fourth is a constant
    // 0.
    const double x[svm_features] = {t, q, g, 0.0, ln, double(st.noise_percentile_level),
                                    double(st.speech_percentile_level), o[0], o[1], o[2]};
    // Without room for the node list the step is skipped and the estimate reported.
    predicted = svm_image_predict(mod->svm, c->owner, x, &candidate) == TONAL_OK;
  }
  double w;
  if (st.segment_pitch_frames != 0 && st.segment_confidence_sum > 0) {
    w = 3.9607906 * t - 0.009381135 * q + 0.017128577 * g + 0.000881717 * ln -
        0.0013379965 * st.noise_percentile_level + 0.025617534 * st.speech_percentile_level + 0.2535427 * o[0] +
        0.10249825 * o[1] + 0.035309147 * o[2] + 0.16410753;
  } else {
    // No segment gave a pitch confidence, so the score rests on the non-speech level alone: ln =
    // 60 gives w = 2.621, which fails a min_snr of 300 and reports 262 as the extra value.
    // Clearing candidate makes the reported value 0 if the model ran.
    w = 8.333 - 0.0952 * ln;
    candidate = 0;
  }
  const bool fail = prm.min_snr > 100 * w;
  return result_write(c->results, 8, fail ? 1008 : 1000, predicted ? candidate : s, static_cast<int32_t>(100 * w));
}

int32_t ed_front(context* c, const ed_levels& lv) {
  const statistics& st = c->signal->stats;
  const params& prm = *c->parameters;
  const int32_t n = prm.sample_rate == audio::kSpeechRate ? prm.front_check_frames : prm.front_check_frames / 2;
  int32_t front = 0, speech = 0;
  // With too few frames both levels stay 0, so the difference is 0 and the last of the three rules
  // below applies.
  if (st.frame_count > n) {
    int32_t sum = 0, count = 0;
    float before = 0;
    for (int32_t k = 0; k < n; ++k) {
      const float level = st.frame_levels[k];
      // Averaging stops where the level falls back to silence. Silence at the very start does not
      // stop it, since the level must also be lower than the frame before: 30.7, 30.7, 45.7, 30.7
      // averages the first three as (30 + 30 + 45) / 3 = 35.
      if (level < 31 && level < before) break;
      sum += static_cast<int32_t>(level);
      ++count;
      before = level;
    }
    front = count > 0 ? sum / count : 0;
    speech = lv.speech;
  }
  const int32_t share = st.front_speech_share, voiced = st.front_voiced_frames;
  const double r = n > 0 ? static_cast<double>(voiced) / n : 0.0;
  bool fail;
  // A front well below the speech level gets the more lenient rule. With n = 50, 8 voiced frames
  // (r = 0.16) and a share of 12, a difference of 14 passes and one of 13 fails.
  if (r >= 0.64) fail = true;
  else if (speech - front > 13) fail = share > 65 && r > 0.5;
  else fail = (share != 0 && r > 0.5) || (voiced > 0 && share > 60) || (share > 10 && r >= 0.15);
  return result_write(c->results, 6, fail ? 1006 : 1000, share, voiced);
}

int32_t ed_tail(context* c, const ed_levels& lv) {
  const statistics& st = c->signal->stats;
  const params& prm = *c->parameters;
  const int32_t n = prm.sample_rate == audio::kSpeechRate ? prm.tail_check_frames : prm.tail_check_frames / 2;
  int32_t tail = 0, speech = 0;
  // More frames than n keep the first index in range, and n > 0 protects the division.
  if (st.frame_count > n && n > 0) {
    int32_t sum = 0;
    for (int32_t k = st.frame_count - n; k < st.frame_count; ++k) sum += static_cast<int32_t>(st.frame_levels[k]);
    tail = sum / n;
    speech = lv.speech;
  }
  const int32_t share = st.tail_speech_share, v = st.tail_voiced_frames;
  bool fail;
  // Here the voiced frames are judged by number, not as a part of n. Two voiced frames with a
  // share of 11 fail when the tail is within 15 of the speech level and pass when it is further
  // below.
  if (v >= 12) fail = true;
  else if (speech - tail > 15) fail = share > 60 && v > 10;
  else fail = (share != 0 && v > 10) || (v != 0 && share > 60) || (share > 10 && v >= 2);
  return result_write(c->results, 7, fail ? 1007 : 1000, share, v);
}

int32_t ed_final(module_block* blk) {
  exp_dtct_mod* mod = module_of<exp_dtct_mod>(blk);
  context* c = blk->ctx;
  result_block* r = c->results;
  if (!r) return TONAL_E_ARG;
  const params& prm = *c->parameters;
  const statistics& st = c->signal->stats;
  // 1: the declared rate against the wav head.
  if (c->signal->window.head_rate != 0) {
    ed_only_rate(r);
    return result_write(r, 1, 1001, c->signal->window.head_rate, 0);
  }
  // 2: the measured rate and the length.
  if (prm.time_len != 0) {
    // A time_len of 0 skips this check and its division. For 60000 bytes in 2000 ms at a declared
    // 16000, d is 15000 and the shortfall 6 percent, which fails item 2; a shortfall below 0 means
    // more audio than declared.
    const double cr = prm.sample_rate;
    const double d = st.audio_bytes / (2.0 * prm.time_len / 1000.0);
    const int32_t shortfall = static_cast<int32_t>((cr - d) / cr * 100);
    int32_t rc;
    if (d > 0.99 * cr && d < 1.01 * cr) rc = result_write(r, 2, 1000, shortfall, 0);
    else if (prm.sample_rate == audio::kSpeechRate && (d >= audio::kSpeechRate * 1.05f || (d >= 7920 && d < 8080)))
      rc = result_write(r, 1, 1001, static_cast<int32_t>(d), 0);
    else if (prm.sample_rate != audio::kSpeechRate && d >= 1.05 * cr)
      rc = result_write(r, 1, 1001, static_cast<int32_t>(d), 0);
    else rc = result_write(r, 2, 1002, shortfall, 0);
    if (rc != TONAL_OK) return rc;
    // Too high a measured rate was written as item 1, not 2, and has to end the decisions just as
    // the head's rate does.
    if (r->items[1].present && r->items[1].code == 1001) {
      ed_only_rate(r);
      return TONAL_OK;
    }
  }
  ed_levels lv{};
  int32_t rc = ed_no_input(c, &lv);
  if (rc == TONAL_OK) rc = ed_clipping(c);
  if (rc == TONAL_OK) rc = ed_speech_level(c, &lv);
  if (rc == TONAL_OK) rc = ed_snr(mod, c);
  if (rc == TONAL_OK) rc = ed_front(c, lv);
  if (rc == TONAL_OK) rc = result_write(r, 10, st.longest_dropout > 0 ? 1010 : 1000, st.longest_dropout, 0);
  if (rc == TONAL_OK) rc = ed_tail(c, lv);
  return rc;
}

int32_t ed_clear(module_block* blk) {
  exp_dtct_mod* m = module_of<exp_dtct_mod>(blk);
  m->words[0] = m->words[1] = 0;
  return TONAL_OK;
}

}  // namespace

double exp_level_ratio(double speech_level, double nonspeech_level) {
  double es = 1, en = 1;
  if (!(speech_level < 0.0001 && nonspeech_level < 0.0001)) {
    // Undoes prop_energy_level after rounding to 0.1. Levels 63.0 and 57.0 give energies of about
    // 1495262 and 1187, a ratio of 31.0 dB; a non-speech level of 56.9 falls below the offset,
    // turns negative and leads to 29.888.
    const auto energy = [](double x) { return std::pow(10.0, std::floor(10 * x + 0.5) / 10 / 10) - 500000; };
    es = energy(speech_level);
    en = energy(nonspeech_level);
  }
  if (es > 0.0001 && en < 0.0001) return 29.888;
  if (es < 0.0001 || en < 0.0001) return 0;
  return 10 * std::log10(es / en);
}

module_block* exp_dtct_mod_create(context* c) {
  module_block* b = module_make<exp_dtct_mod>(c, ed_clear, module_nothing, ed_final, module_nothing, ed_clear);
  // Set after the record is made and left alone by ed_clear, so it survives init and reset.
  if (b) module_of<exp_dtct_mod>(b)->svm = c->models ? c->models->svm : nullptr;
  return b;
}

}  // namespace tonal
