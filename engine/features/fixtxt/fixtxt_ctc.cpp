#include "engine/features/fixtxt/fixtxt_ctc.h"

#include <algorithm>
#include <cstring>

#include "engine/features/fixtxt/fixtxt_input.h"

namespace eftr {

namespace {

bool has_ctc_evidence(const word_rec& w) { return w.ctc_outcome >= 0 && w.ctc_outcome <= 2; }

}  // namespace

int ctc_outcome_code(const char* text) {
  if (!text) return -1;
  const char* const names[] = {"matched", "substituted", "deleted", "unspelt"};
  for (int k = 0; k < 4; ++k)
    if (std::strcmp(text, names[k]) == 0) return k;
  return -1;
}

float fixtxt_ctc_gop::compute() {
  if (!input_) return 0.0f;
  double sum = 0;
  int n = 0;
  for (const word_rec& w : input_->words)
    if (has_ctc_evidence(w)) sum += w.ctc_gop, ++n;
  return n == 0 ? 0.0f : static_cast<float>(sum / n);
}

float fixtxt_ctc_gop_min::compute() {
  if (!input_) return 0.0f;
  float worst = 0.0f;
  for (const word_rec& w : input_->words)
    if (has_ctc_evidence(w)) worst = std::min(worst, w.ctc_gop);
  return worst;
}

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

}  // namespace eftr
