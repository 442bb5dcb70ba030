/*
 * Turns raw network outputs into acoustic scores with plain functions that keep no state between
 * calls. Callers supply the buffers, the prior and the rule set, and the loops run over the index
 * ranges given to them without knowing the buffers' lengths.
 */
#include "engine/speech/scorers/score_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace mlp_ns {

namespace {

constexpr int k_floor_width = 2699;
constexpr int k_prior_wrap = 3999;

// Guards writes made through ids taken from the section record, so a negative or too large id is
// passed over.
bool in_frame(int id, int width, score_rules rules) {
  return id < width && (rules == score_rules::dnn ? id > 0 : id >= 0);
}

}  // namespace

float exp_fast(float d) {
  if (d > -700.0f && d < 700.0f) {
    // Adding ln 2 to d raises the high word by about 2^20, one step of a double's exponent, which
    // doubles the result. It is approximate: d = 0 gives about 0.971. The range test above keeps
    // the sum positive and within 32 bits.
    const auto high = static_cast<std::uint32_t>(1072632447 + static_cast<std::int32_t>(1512775.3951951857 * d));
    const std::uint64_t bits = static_cast<std::uint64_t>(high) << 32;
    double e;
    std::memcpy(&e, &bits, sizeof e);
    return static_cast<float>(e);
  }
  return static_cast<float>(std::exp(static_cast<double>(d)));
}

void log_softmax_range(const float* in, float* out, float scale, int first, int last, score_rules rules) {
  if (!in || !out || last < first) return;
  const int n = last - first + 1;
  float m = scale * in[first];
  // The maximum is found before anything is written, so out may be the same buffer as in.
  // Subtracting it makes the largest exponent 0, which prevents overflow.
  for (int k = first + 1; k <= last; ++k) m = std::max(m, scale * in[k]);
  const bool floored = rules == score_rules::dnn && n == k_floor_width;
  float sum = 0.0f;
  for (int k = first; k <= last; ++k) {
    float v = scale * in[k];
    if (floored && v - m < -8.0f) v = m - 8.0f;
    const float d = v - m;
    const float e = rules == score_rules::dnn ? exp_fast(d) : static_cast<float>(std::exp(static_cast<double>(d)));
    out[k] = e;
    sum += e;
  }
  const float inv = 1.0f / sum;
  // Two equal inputs under the recurrent rules store 1 and 1, the sum is 2, and both become ln
  // 0.5, about -0.693.
  for (int k = first; k <= last; ++k) out[k] = std::log(out[k] * inv);
}

void score_frame(float* post, float* score, int first, const dbn_param& p, const float* prior, int width,
                 score_rules rules) {
  if (!post || !score) return;
  const int end = std::min(p.section_max_id, width - 1);
  float best = -1000.0f;
  for (int i = std::max(first, 0); i <= end; ++i) {
    float v = post[i];
    // Type 1 applies the lower limit, type 2 the upper and type 3 both, the upper last; other
    // values leave the posterior as it is.
    if (p.restrict_type == 1 || p.restrict_type == 3) v = std::max(v, p.min_score);
    if (p.restrict_type == 2 || p.restrict_type == 3) v = std::min(v, p.max_score);
    post[i] = v;
    if (best < v && !p.sil_id_set.count(i) && i != p.sp_id && i != p.fil_id) best = v;
    const float pr = prior ? prior[i] : 0.0f;
    score[i] = (v - pr * p.pri_scaling + p.lift_like) * p.ac_scaling;
  }
  const float sil = p.sil_penalty * p.ac_scaling;
  for (const int s : p.sil_id_set)
    if (in_frame(s, width, rules)) score[s] -= sil;
  if (in_frame(p.sp_id, width, rules)) score[p.sp_id] -= sil;
  // The filler score replaces what the loop wrote and comes last, so an id that is also silence or
  // short pause ends with the filler value.
  if (in_frame(p.fil_id, width, rules)) score[p.fil_id] = (best - p.fil_penalty + p.lift_like) * p.ac_scaling;
}

void prior_subtract(const float* in, float* out, int count, const float* prior, int prior_count, float a, float b,
                    float c) {
  for (int i = 0; i < count; ++i) {
    const float pr = prior && i < prior_count ? prior[i] : 0.0f;
    out[i] = c * (b + (in[i] - a * pr));
  }
}

void prior_subtract_range(const float* in, float* out, int count, int first, const float* prior, int prior_count,
                          float a, float b, float c) {
  for (int i = 0; i < count; ++i) {
    const int j = first + i;
    // Only the prior index wraps: j = 4000 reads prior[1], while in and out are still indexed by
    // 4000.
    const int at = j % k_prior_wrap;
    const float pr = prior && at < prior_count ? prior[at] : 0.0f;
    out[j] = c * (b + (in[j] - a * pr));
  }
}

void append_max(const float* in, float* out, int k, float x) {
  if (k <= 0) {
    out[0] = in[0] + x;
    return;
  }
  // Entry k is not read, so in and out may be one buffer: {1, 3, 2} with k = 3 and x = 0.5 gets
  // 3.5 at index 3.
  float best = in[0];
  for (int i = 1; i < k; ++i) best = std::max(best, in[i]);
  out[k] = best + x;
}

}  // namespace mlp_ns
