#pragma once
// The code the speech network's evidence gives a paper word that the alignment read right (its
// dp_message 0): 0 when it stands, 128 when another word was said in its place, 16 when it was not
// said. off_ctc_rec applies it; the rules and why they are where they are:
//   - a word the free decoding heard as itself stands;
//   - a word heard as a far longer word (ctc::word_align.h: "a" heard as "gotter") is marked 128:
//     a short word's span can sit beside the heard word, where its letters fit however it was read;
//   - a word heard as another word (or not at all) whose paper letters fit its span badly (gop at
//     or below mark_max_gop) is marked: 16 when the decoding heard nothing there and the fit is
//     very bad (delete_max_gop or worse, or no place in the answer), else 128. Words said but
//     misheard fit at -0.2 to -0.7 a frame, words not said at -3 and below;
//   - a word heard as another word whose letters fit its span fairly well but one of whose letters
//     was clearly heard as another (letter_gop_min at or below mark_letter_gop, the word's gop at
//     or below mark_letter_max_gop) is marked 128: one sound said as another ("pin" for "pen")
//     costs a word little of its fit but shows in its letter. Right words the decoding misheard
//     have their worst letter near -3 to -5 (medians on the real and synthetic sets), a one-phone
//     change spoken near -7 (synthetic) to -12 (real).
// A word the letters cannot spell keeps the alignment's code.
#include <cstdint>

#include "engine/decode/ctc/ctc_evidence.h"
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"

namespace decinvoke {

struct ctc_mark_rules {
  // The record's defaults.
  float mark_max_gop = decinvoke_ctc_options{}.mark_max_gop;
  float delete_max_gop = decinvoke_ctc_options{}.delete_max_gop;
  float mark_letter_gop = decinvoke_ctc_options{}.mark_letter_gop;
  float mark_letter_max_gop = decinvoke_ctc_options{}.mark_letter_max_gop;
};

std::int32_t ctc_word_code(const ctc::paper_word_evidence& e, const ctc_mark_rules& rules);

}  // namespace decinvoke
