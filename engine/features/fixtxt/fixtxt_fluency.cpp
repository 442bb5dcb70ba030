/*
 * Rates how fluently a text was read from two measures: an average phone duration, compressed for
 * short texts, and a count of disfluent events. fixtxt_spec_sent_flu combines both in a linear
 * formula, while fixtxt_sent_improper_cnt returns the events alone, behind the paper-size gate.
 * The share of correctly read paper words is computed separately, from sentence and word
 * posteriors.
 */
#include "engine/features/fixtxt/fixtxt_fluency.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/features/fixtxt/fixtxt_common.h"
#include "engine/features/fixtxt/fixtxt_duration.h"
#include "engine/features/fixtxt/fixtxt_input.h"
#include "engine/features/fixtxt/fixtxt_stats.h"

namespace eftr {

namespace {

struct range {
  long first, last;  // inclusive; empty when first > last
};

}  // namespace

float duration_measure_of(const std::vector<word_rec>& words, const std::vector<phone_rec>& phones,
                          bool without_start, bool without_end) {
  std::vector<range> ranges;
  // A word without phones gives an empty range, which adds no duration but still counts as a word
  // below.
  for (const word_rec& w : words)
    if (is_speech_unit(w.content)) ranges.push_back({w.first_phone, static_cast<long>(w.first_phone) + w.phone_cnt - 1});
  if (!ranges.empty()) {
    if (without_start) ranges.front().first += 1;
    // Needs two words, so a lone word loses at most its first phone.
    if (without_end && ranges.size() >= 2) ranges.back().last -= 1;
  }
  std::uint32_t wmax = 0;
  double total = 0.0;
  long total_phones = 0, word_count = 0;
  for (const range& r : ranges) {
    long i = 0;
    std::int64_t u = 0;
    for (long k = r.first; k <= r.last; ++k) {
      if (k < 0 || k >= static_cast<long>(phones.size())) continue;
      const phone_rec& p = phones[static_cast<std::size_t>(k)];
      // Phones with these codes enter neither the mean nor the maximum.
      if (p.dp_message == 16 || p.dp_message == 32 || p.dp_message == 64) continue;
      wmax = std::max(wmax, p.duration);
      ++i;
      u += p.duration;
    }
    // A single-phone word longer than 13 frames counts half its excess.
    if (i == 1 && u > 13) u = (u - 13) / 2 + 13;
    // A single phone of 33 frames enters as (33 - 13) / 2 + 13 = 23, while wmax keeps 33.
    total += static_cast<double>(u);
    total_phones += i;
    ++word_count;
  }
  const float t = total_phones == 0 ? 0.0f : static_cast<float>(total / static_cast<double>(total_phones));
  const float W = static_cast<float>(wmax);
  float A = t;
  // Compresses a long mean by W / t, or by 2 once the longest phone exceeds twice the mean. With t
  // = 16, W = 24 and knee 20 the result is 16 / 1.5 = 10.67.
  auto stretched = [&](float knee) {
    // W / t is at least 1 here (t > 11.5 and W is the largest duration averaged into t).
    if (t > knee) return 2.0f * t < W ? (t - knee) / 2.0f + 11.5f : (t - knee) / (W / t) + 11.5f;
    return 2.0f * t < W ? t / 2.0f : t / (W / t);
  };
  // For one word, t = 16 gives 8, and t = 32 gives 12 / 4 + 8 = 11.
  if (word_count == 1 && t > 8.0f) {
    const float v = t / 8.0f;
    A = v > 3.0f ? (t - 20.0f) / v + 8.0f : t / 2.0f;
  } else if (t > 11.5f && word_count >= 2 && word_count <= 4) {
    A = stretched(20.0f);
  } else if (t > 11.5f && word_count >= 5 && word_count <= 6) {
    A = stretched(15.0f);
  }
  return A;
}

float disfluency_events(const std::vector<word_rec>& words) {
  float b = 0.0f;
  int ins_rep = 0;
  bool prev_event = false, long_pause = false, very_long_counted = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const word_rec& w = words[i];
    std::uint32_t h = 30;
    // These two leave every flag as it was.
    if (w.content == "filv" || w.content == "silv") continue;
    // A filler is one event whatever its outcome code; it ends a stretch of pause like a word.
    if (w.content == "fil") {
      if (!prev_event && !long_pause) b += 1.0f;
      prev_event = true;
      very_long_counted = false;
      continue;
    }
    if (w.content != "sil") {
      very_long_counted = false;
      // A run of such words is one event, yet each of them raises ins_rep.
      if (w.dp_message == 32 || w.dp_message == 64) {
        if (!prev_event && !long_pause) b += 1.0f;
        ++ins_rep;
        prev_event = true;
      } else {
        prev_event = false;
      }
      continue;
    }
    // A silence: the word before the run of silences and fillers sets the threshold.
    if (i > 0) {
      // Steps back over silences and fillers; it can stop at index 0 on one of them, hence the
      // second check of the content.
      std::size_t j = i - 1;
      while (j > 0 && (words[j].content == "sil" || words[j].content == "fil")) --j;
      if (words[j].content != "sil" && (words[j].property & 0x4) != 0) h = 60;
    }
    // Adjacent silences are joined into one pause, and i moves along so none is visited twice.
    std::uint64_t pause = w.duration;
    while (i + 1 < words.size() && words[i + 1].content == "sil") pause += words[++i].duration;
    // With h = 30, a pause of 40 is an event unless one has just been counted; in that case it
    // takes more than 120, once per stretch.
    if (pause > h && !prev_event) {
      b += 1.0f;
    } else if (pause > 4ull * h && !very_long_counted) {
      very_long_counted = true;
      b += 1.0f;
    }
    long_pause = pause > h;
  }
  // Three inserted words in a row give 1 event plus the capped 2, so 3.
  return b + static_cast<float>(std::min(ins_rep, 2));
}

void fixtxt_spec_sent_flu::register_keys(cfg_keys k) {
  k.add_optional("without_sent_start", &without_sent_start, without_sent_start,
                 "a pause before a sentence's first word is not counted");
  k.add_optional("without_sent_end", &without_sent_end, without_sent_end,
                 "a pause after a sentence's last word is not counted");
}

void fixtxt_spec_sent_flu::duration_measure() {
  A = input_ ? duration_measure_of(input_->words, input_->phones, without_sent_start, without_sent_end) : 0.0f;
}

void fixtxt_spec_sent_flu::disfluency_count() { B = input_ ? disfluency_events(input_->words) : 0.0f; }

float fixtxt_spec_sent_flu::compute() {
  A = B = 0.0f;
  duration_measure();
  disfluency_count();
  // Nothing was measured, so the result is 0 and not the formula's 1.434.
  if (std::fabs(A) <= 1e-5f && std::fabs(B) <= 1e-5f) return 0.0f;
  // A = 8 and B = 2 give 0.794. The value is not clamped and turns negative for large A or B.
  return (143.4f - 5.5f * A - 10.0f * B) / 100.0f;
}

float fixtxt_sent_improper_cnt::compute() {
  if (!paper_gate(*this) || !input_) return 0.0f;
  return disfluency_events(input_->words);
}

void fixtxt_correct_value::register_keys(cfg_keys k) {
  k.add_optional("sent_wpp_thr", &sent_wpp_thr, sent_wpp_thr,
                 "a sentence whose average posterior is above it keeps every right word")
      .within(-1000, 1);
  k.add_optional("word_wpp_thr", &word_wpp_thr, word_wpp_thr, "a right word below it is discounted")
      .within(-1000, 1);
}

float fixtxt_correct_value::compute() {
  if (!input_) return 0.0f;
  bool any = false;
  double total = 0.0;
  const auto& ws = input_->words;
  for (const sent_rec& s : input_->sents) {
    if (!is_speech_unit(s.content)) continue;
    any = true;
    int k = 0, r = 0, l = 0;
    float sum = 0.0f;
    for (long i = s.first_word; i < static_cast<long>(s.first_word) + s.word_cnt; ++i) {
      if (i < 0 || i >= static_cast<long>(ws.size())) continue;
      const word_rec& w = ws[static_cast<std::size_t>(i)];
      if (!is_speech_unit(w.content)) continue;
      float p = 0.0f;
      // A word of code 16 stays out of the average posterior altogether.
      if (w.dp_message != 16) {
        ++k;
        p = w.gwpp;
      }
      if (w.dp_message == 0) {
        ++r;
        if (p < word_wpp_thr) ++l;
      }
      sum += p;
    }
    // With five right words, two of them below word_wpp_thr, the sentence contributes 3, or all 5
    // when its average posterior exceeds sent_wpp_thr.
    if (k == 0 || !(sum / static_cast<float>(k) > sent_wpp_thr)) r -= l;
    total += r;
  }
  // Without a speech sentence the result is a plain 0 and valid_ is left alone.
  if (!any) return 0.0f;
  // No standard words: no share to give.
  if (input_->std_words.empty()) {
    valid_ = false;
    return 0.0f;
  }
  return static_cast<float>(total / static_cast<double>(input_->std_words.size()));
}

}  // namespace eftr
