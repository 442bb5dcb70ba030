/*
 * Turns the measured features of a free answer into marks on 0 to 5. The features are held to 0 to
 * 1 before they are weighted, so a NaN input does not spread into the result. The mark of either
 * accuracy function goes with that of fluency into total.
 */
#include "engine/scoring/category/free_answer_rule.h"

#include <algorithm>
#include <cmath>

namespace scorecalc {

namespace {

float unit(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

// When hi is not above lo the line becomes a step at hi, which avoids a division by zero; a NaN
// gives 0 either way.
float ramp(float v, float lo, float hi) { return hi > lo ? unit((v - lo) / (hi - lo)) : (v >= hi ? 1.0f : 0.0f); }

}  // namespace

float free_answer_rule::accuracy(float meaning_gap, float word_hit, float keyword_hit) const {
  const float m = 1.0f - meaning_gap;
  const float rest = std::max(0.0f, 1.0f - share_meaning - share_keyword);
  return 5.0f * (share_meaning * ramp(m, meaning_low, meaning_high) + share_keyword * unit(keyword_hit) +
                 rest * unit(word_hit));
}

float free_answer_rule::accuracy_by_points(float point_share, float word_hit, float meaning_gap) const {
  const float share = unit(share_points);
  // With the shipped constants the gate opens from 0.214 to 0.364: a gap of 0.7 leaves 0.3, so the
  // points count (0.3 - 0.214) / 0.15 = 0.57 of their worth.
  const float gate = gate_width > 0.0f ? ramp(1.0f - meaning_gap, meaning_low, meaning_low + gate_width) : 1.0f;
  return 5.0f * (share * unit(point_share) * gate + (1.0f - share) * unit(word_hit));
}

float free_answer_rule::fluency(float words_a_minute, float long_pauses, float good_word_ratio) const {
  const float rate = ramp(words_a_minute, rate_low, rate_high);
  const float pause = unit(1.0f - pause_cost * (std::isfinite(long_pauses) ? std::max(0.0f, long_pauses) : 0.0f));
  const float rest = std::max(0.0f, 1.0f - share_rate - share_pause);
  return 5.0f * (share_rate * rate + share_pause * pause + rest * unit(good_word_ratio));
}

float free_answer_rule::total(float accuracy, float fluency) const {
  const float a = std::clamp(std::isfinite(accuracy) ? accuracy : 0.0f, 0.0f, 5.0f);
  const float f = std::clamp(std::isfinite(fluency) ? fluency : 0.0f, 0.0f, 5.0f);
  // Accuracy 4 with fluency 2.5 gives 4 x (0.85 + 0.075) = 3.7; fluency 0 still keeps 0.85 of the
  // accuracy.
  return a * (1.0f - share_delivery + share_delivery * f / 5.0f);
}

const free_answer_rule& shipped_free_answer_rule() {
  static const free_answer_rule rule;
  return rule;
}

}  // namespace scorecalc
