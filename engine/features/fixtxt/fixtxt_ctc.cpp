#include "engine/features/fixtxt/fixtxt_ctc.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/features/fixtxt/fixtxt_input.h"

namespace eftr {

namespace {

bool has_ctc_evidence(const word_rec& w) { return w.ctc_outcome >= 0 && w.ctc_outcome <= 2; }

constexpr int k_matched = 0, k_substituted = 1, k_deleted = 2;

// The sum of what `take` gives the words with evidence, over their count (0 without any).
template <class Take>
float ctc_share(const fixtxt_input* in, Take take) {
  if (!in) return 0.0f;
  double sum = 0;
  int n = 0;
  for (const word_rec& w : in->words)
    if (has_ctc_evidence(w)) sum += take(w), ++n;
  return n == 0 ? 0.0f : static_cast<float>(sum / n);
}

}  // namespace

int ctc_outcome_code(const char* text) {
  if (!text) return -1;
  const char* const names[] = {"matched", "substituted", "deleted", "unspelt"};
  for (int k = 0; k < 4; ++k)
    if (std::strcmp(text, names[k]) == 0) return k;
  return -1;
}

int ear_call_code(const char* text) {
  if (!text) return -1;
  const char* const names[] = {"as_read", "accent", "other"};
  for (int k = 0; k < 3; ++k)
    if (std::strcmp(text, names[k]) == 0) return k;
  return -1;
}

float ctc_word_loss_of(float gop) {
  return std::clamp((k_ctc_loss_free - gop) / (k_ctc_loss_free - k_ctc_loss_full), 0.0f, 1.0f);
}

float fixtxt_ctc_gop::compute() {
  if (!input_) return 0.0f;
  double sum = 0;
  int n = 0;
  for (const word_rec& w : input_->words)
    if (has_ctc_evidence(w)) sum += w.ctc_gop, ++n;
  return n == 0 ? 0.0f : static_cast<float>(sum / n);
}

namespace {

// The least value of a word record's field over the words with evidence (0 without any).
float ctc_worst(const fixtxt_input* in, float word_rec::*field) {
  if (!in) return 0.0f;
  float worst = 0.0f;
  for (const word_rec& w : in->words)
    if (has_ctc_evidence(w)) worst = std::min(worst, w.*field);
  return worst;
}

}  // namespace

float fixtxt_ctc_gop_min::compute() { return ctc_worst(input_, &word_rec::ctc_gop); }

float fixtxt_ctc_letter_gop_min::compute() { return ctc_worst(input_, &word_rec::ctc_letter_gop_min); }

float fixtxt_ctc_heard_ratio::compute() {
  if (!input_) return 1.0f;
  int n = 0, heard = 0;
  for (const word_rec& w : input_->words)
    if (has_ctc_evidence(w)) ++n, heard += w.ctc_outcome == 0;
  return n == 0 ? 1.0f : static_cast<float>(heard) / static_cast<float>(n);
}

float fixtxt_ctc_inserted_cnt::compute() {
  if (!input_) return 0.0f;
  std::int64_t n = 0;
  for (const word_rec& w : input_->words) n += std::max(0, w.ctc_inserted_cnt);
  return static_cast<float>(n);
}

namespace {

// A word's loss: its gop's, the whole word when another, far longer word was heard in its place.
float word_loss(const word_rec& w) { return w.ctc_heard_longer > 0 ? 1.0f : ctc_word_loss_of(w.ctc_gop); }

}  // namespace

float fixtxt_ctc_word_loss::compute() { return ctc_share(input_, word_loss); }

float fixtxt_ctc_substituted_loss::compute() {
  return ctc_share(input_, [](const word_rec& w) {
    return w.ctc_outcome == k_matched || w.ctc_outcome == k_substituted ? word_loss(w) : 0.0f;
  });
}

float fixtxt_ctc_deleted_loss::compute() {
  return ctc_share(input_,
                   [](const word_rec& w) { return w.ctc_outcome == k_deleted ? ctc_word_loss_of(w.ctc_gop) : 0.0f; });
}

namespace {

// The heard words the paper lacks (noted on any paper word, one the letters cannot spell too) and,
// with `instead`, those heard in place of a paper word, over the paper words with evidence.
float ctc_heard_not_paper(const fixtxt_input* in, bool instead) {
  if (!in) return 0.0f;
  std::int64_t heard = 0;
  int n = 0;
  for (const word_rec& w : in->words) {
    heard += std::max(0, w.ctc_inserted_cnt);
    if (instead && w.ctc_outcome == k_substituted) heard += std::max(0, w.ctc_heard_cnt);
    n += has_ctc_evidence(w);
  }
  return n == 0 ? 0.0f : static_cast<float>(heard) / static_cast<float>(n);
}

}  // namespace

float fixtxt_ctc_inserted_ratio::compute() { return ctc_heard_not_paper(input_, false); }

float fixtxt_ctc_foreign_ratio::compute() { return ctc_heard_not_paper(input_, true); }

float fixtxt_ctc_ear_lead::compute() {
  if (!input_) return 0.0f;
  float least = 0.0f;
  for (const word_rec& w : input_->words)
    if (std::isfinite(w.ear_judge_lead)) least = std::min(least, std::max(w.ear_judge_lead, k_ctc_ear_lead_floor));
  return least;
}

float fixtxt_ear_read_loss::compute() {
  constexpr int k_as_read = 0, k_accent = 1;
  return ctc_share(input_, [](const word_rec& w) {
    return w.ear_call == k_as_read || w.ear_call == k_accent ? word_loss(w) : 0.0f;
  });
}

}  // namespace eftr
