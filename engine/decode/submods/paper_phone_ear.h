#pragma once
// The phone ear on the recognition paper's words: each paper word's phones (the tree's phone
// nodes below it, the units of the letter-to-sound tree or the dictionary, an extra phone of a
// replacement reading, code 32, left out) as the ear's phones, judged on the network's pass that
// kept the head's layer, and the judgement written on the tree for the error detection
// (engine/checks/detectcalc reads it; none of it is in the result XML itself):
//   on each judged phone node: "ear_gop" (float, nats: its weakest ear phone's goodness),
//     "ear_heard" (text, lower case: the best other phone in its place), "ear_mark" (int32, 1
//     when phone::confident_change: the goodness at or below -mark_gop, deeper across vowels and
//     consonants, and the phone heard not a native variant of the paper's: said as "ear_heard")
//   on each judged word: "ear_gop_mean", "ear_gop_min" (floats), "ear_mark" (int32, 1 when one of
//     its phones is marked)
// The engine's units that are two of the ear's phones ("dr", "tr", "dz", "ts", "el", "ir", "ur")
// give the node the weaker of the two. "ar" is said with or without its r by the native voices the ear
// knows: the paper is judged both ways and the better path kept. A word whose phones the ear
// does not know is left without the judgement (its speech held in the paper's path by a stand-in,
// so that the words beside it keep their own frames), and so is every word of an answer too short
// for the paper's phones (the detection then marks them as without the ear).
//
// With a learner's changes given (paper_ear_accent), each judged word is also judged three ways
// in its place (phone::judge_in_sentence: as written, with a learner's phone change, as another
// word), written on the word:
//   "ear_call" (text: "as_read", "accent" or "other"), "ear_accent_lead" (float, nats: the best
//   variant less the paper reading; absent without a variant), "ear_rival_lead" (the better of the
//   two less the best one-change rival), "ear_free_lead" (less the free path), "ear_skip_lead" (less
//   the neighbours' phones alone: the word not said; absent for an answer's only word), "ear_rival"
//   (text, the best one-change rival's phones lower case, joined by " "), and for a variant
//   "ear_accent" (text, its phones lower case, joined by " ") and "ear_accent_rules" (text)
// and an accent marks the changed phone of the aligned reading: "ear_mark" 1 on its node (and on
// the word), "ear_heard" the phone said in its place (a phone left out keeps the ear's own heard);
// of phones replaced one for one the first that is no native variant of the paper's
// (phone::native_variant), none when all are.
#include <string>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/nn/phone/phone_ear.h"
#include "engine/nn/phone/sentence_word_judge.h"
#include "engine/nn/phone/transfer_rules.h"
#include "engine/nn/w2v/w2v_model.h"

class paper_info_mgr_i;

namespace decinvoke {

// The ear's phones of one of the engine's English units (lower case), empty for a unit the ear
// has no phones for; rhotic: "ar" with its r.
std::vector<std::string> ear_phones_of(const std::string& unit, bool rhotic);

struct paper_ear_summary {
  bool judged = false;  // the paper's phones were aligned and written
  int words = 0, phones = 0, marked_phones = 0, marked_words = 0;
  int accents = 0;  // words judged in a learner's accent with their changed phone marked
};

// The learner's changes the words are judged with, and the call's margins.
struct paper_ear_accent {
  std::vector<phone::transfer_rule> rules;
  phone::sentence_word_options options;
};

// Judges words (paper word nodes of tree) on pass and writes the judgement (above), with accent
// (may be null: no three-way judgement) too. False with *error when the ear refuses the pass (it
// did not keep the head's layer).
bool write_paper_phone_ear(paper_info_mgr_i* tree, heap_mgr* heap, const std::vector<DOMElement*>& words,
                           const phone::ear& ear, const w2v::letter_posteriors& pass, double mark_gop,
                           paper_ear_summary* summary, std::string* error, const paper_ear_accent* accent = nullptr);

}  // namespace decinvoke
