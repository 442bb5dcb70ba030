/*
 * Scores phone durations by looking each phone up in the per-phone log-normal table and comparing
 * ln(frames) with the mean found there. The calculators share one path: compute walks the input
 * record's phones, model_of fetches mean and variance through duration_params, and the deviation
 * is scored or tested against a limit. The alignment code of a phone decides whether it is scored,
 * penalised, merely counted or left out.
 */
#include "engine/features/fixtxt/fixtxt_duration.h"

#include <cmath>
#include <string>

#include "engine/features/fixtxt/fixtxt_common.h"
#include "engine/features/fixtxt/fixtxt_input.h"
#include "engine/features/fixtxt/fixtxt_stats.h"
#include "engine/framework/log.h"
#include "engine/res/lexical/list_res.h"

namespace eftr {

namespace {

constexpr float k_two_pi = 6.2831855f;

bool is_nonspeech_phone(const std::string& n) { return is_sil_name(n) || is_fil_name(n) || n == "sp"; }

bool at_sentence_edge(const phone_rec& p) { return p.is_first_sent_phone || p.is_end_sent_phone; }

}  // namespace

// has_peer comes first, so the value is read only from a peer that exists; without one, the gated
// features are 0.
bool paper_gate(const fixtxt_calculator_base& c) {
  return c.has_peer("std_paper_word_cnt") && c.peer_value("std_paper_word_cnt") >= 5.0f;
}

void fixtxt_time_gauss::register_keys(cfg_keys k) {
  // One index runs through the key names, select, the counts in k_ph_cnt and outcome_of, so all
  // four must keep the same outcome order.
  for (int i = 0; i < 5; ++i)
    k.add_optional(fixtxt::k_select_keys[i], &select[i], select[i], "whether the phones of that outcome count (1)")
        .within(0, 1);
}

int fixtxt_time_gauss::duration_params(sres::cost_weight_res_i* table, const char* name, float* mean, float* var) {
  if (!table || !name || !mean || !var) return -1;
  *mean = 0.0f;
  *var = 0.0f;
  const std::string n(name);
  const auto* m = static_cast<const sres::cost_weight_item*>(table->item_by_key((n + "_mean").c_str()));
  // A missing mean leaves both outputs 0; a missing variance leaves the mean set and the variance
  // 0.
  if (!m) return -1;
  *mean = m->weight;
  const auto* v = static_cast<const sres::cost_weight_item*>(table->item_by_key((n + "_var").c_str()));
  if (!v) return -1;
  *var = v->weight;
  return 0;
}

bool fixtxt_time_gauss::model_of(const std::string& phone, float* mean, float* var) {
  *mean = 0.0f;
  *var = 0.0f;
  // The return code can be dropped because every failure leaves the variance at 0, which the next
  // test rejects.
  duration_params(input_ ? input_->time_gauss : nullptr, phone.c_str(), mean, var);
  // No entry gives mean and variance 0: a density over no spread, which cannot be scored.
  if (*var > 0.0f && std::isfinite(*var) && std::isfinite(*mean)) return true;
  if (missing_.insert(phone).second)
    log_warning("eftr::%s has no duration model for phone \"%s\"; the phone is skipped", name_.c_str(),
                phone.c_str());
  return false;
}

float fixtxt_time_gauss::log_density(float m, float v, float x) const {
  if (x == 0.0f || std::fabs(x - m) < 0.001f) return 0.0f;
  // With m = 2, v = 0.25 and x = 3 this is -2 - 0.5 * ln(1.571), about -2.23.
  return -(x - m) * (x - m) / (2.0f * v) - 0.5f * std::log(k_two_pi * v);
}

float fixtxt_time_gauss::compute() {
  float d = 0.0f;
  for (int k = 0; k < 5; ++k) d += static_cast<float>(select[k]) * stat(fixtxt::k_ph, fixtxt::k_ph_cnt[k]);
  if (d == 0.0f || !input_) return 0.0f;
  float n = 0.0f;
  for (const phone_rec& p : input_->phones) {
    if (is_nonspeech_phone(p.content)) continue;
    const int k = fixtxt::outcome_of(p.dp_message);
    if (k < 0 || select[k] == 0) continue;
    if (p.duration == 0) continue;  // ln 0: no duration to score (a deleted phone has no frames)
    float m = 0.0f, v = 0.0f;
    if (!model_of(p.content, &m, &v)) continue;
    n += log_density(m, v, std::log(static_cast<float>(p.duration)));
  }
  return n / d;
}

float fixtxt_word_dur::log_density(float m, float v, float x) const {
  float d = x - m;
  if (d < 0.0f) d = 0.0f;
  return -d * d / (2.0f * v) - 0.5f * std::log(k_two_pi * v);
}

float fixtxt_word_dur::compute() {
  if (!paper_gate(*this) || !input_) return 0.0f;
  float sum = 0.0f;
  int count = 0;
  for (const phone_rec& p : input_->phones) {
    // Codes 0 and 128 are scored, 16 costs a flat 5, 32 is left out entirely, and other codes add
    // 0 but still enlarge the divisor.
    switch (p.phone_dp_message) {
      case 0:
      case 128: {
        if (at_sentence_edge(p)) break;
        float m = 0.0f, v = 0.0f;
        if (!model_of(p.content, &m, &v)) break;
        // A phone of no frames lies below any mean: the one-sided model scores it as the mean.
        sum += log_density(m, v, p.duration == 0 ? m : std::log(static_cast<float>(p.duration)));
        ++count;
        break;
      }
      case 16:
        sum -= 5.0f;
        ++count;
        break;
      case 32:
        break;
      default:
        ++count;
    }
  }
  return count == 0 ? 0.0f : sum / static_cast<float>(count);
}

float fixtxt_long_ph_ratio::compute() {
  if (!paper_gate(*this) || !input_) return 0.0f;
  int normal = 0, count = 0;
  for (const phone_rec& p : input_->phones) {
    const int code = p.phone_dp_message;
    if (code == 0 || code == 128) {
      if (at_sentence_edge(p)) continue;
      float m = 0.0f, v = 0.0f;
      if (!model_of(p.content, &m, &v)) continue;
      float d = p.duration == 0 ? 0.0f : std::log(static_cast<float>(p.duration)) - m;
      if (d < 0.0f) d = 0.0f;
      // With v = 0.04 the limit is 0.3 in ln(frames), about 1.35 times the modelled duration.
      if (d <= 1.5f * std::sqrt(v)) ++normal;
      ++count;
    } else if (code != 32) {
      ++count;
    }
  }
  // Eight normal phones out of ten counted give 4.
  return count == 0 ? 0.0f : 5.0f * static_cast<float>(normal) / static_cast<float>(count);
}

}  // namespace eftr
