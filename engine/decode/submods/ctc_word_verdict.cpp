#include "engine/decode/submods/ctc_word_verdict.h"

namespace decinvoke {

namespace {
constexpr std::int32_t k_right = 0, k_deleted = 16, k_replaced = 128;
}

std::int32_t ctc_word_code(const ctc::paper_word_evidence& e, const ctc_mark_rules& rules) {
  if (!e.spelt || e.outcome == ctc::word_outcome::matched || e.outcome == ctc::word_outcome::unspelt) return k_right;
  if (e.outcome == ctc::word_outcome::substituted && e.heard_longer) return k_replaced;
  if (e.aligned && e.gop > rules.mark_max_gop) {
    // Its letters fit its span: misheard, unless a letter of it was clearly heard as another.
    const bool one_sound = e.outcome == ctc::word_outcome::substituted && e.gop <= rules.mark_letter_max_gop &&
                           e.letter_gop_min <= rules.mark_letter_gop;
    return one_sound ? k_replaced : k_right;
  }
  if (e.outcome == ctc::word_outcome::substituted) return k_replaced;
  // Not heard: the paper's letters fit its span very badly (or found no place in the answer).
  return !e.aligned || e.gop <= rules.delete_max_gop ? k_deleted : k_right;
}

}  // namespace decinvoke
