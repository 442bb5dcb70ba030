#pragma once
// A word of a read sentence judged three ways on the phone ear, in its place: as the paper word,
// as the paper word with a learner's phone change (its transfer-rule variants, transfer_rules.h),
// or as another word. Every hypothesis is the best local path of its phones over the same frames
// (phone_align.h local_path_score): from the first frame of the phone before the word (the
// sentence's first frame for its first word) to the last frame of the phone after it (the last
// frame for its last word), the two neighbours held as they are, so the hypotheses compare as
// log-likelihoods of the same frames (nats):
//   paper    the best of the word's readings;
//   native   the best of what a native reading says for them one change away
//            (phone_variants.h native_readings: "to" with AH, "enter" without its r): the word as
//            written too, against the rivals and the free path (not against the skip hypothesis,
//            nor what a variant must beat);
//   accent   the best variant's path less its rules' cost;
//   rival    the best other phones one change away from a reading (a phone replaced or left
//            out), none of them a reading, a native reading or a variant: every dictionary word
//            one phone away is among them, and the word another word said as the student's
//            neighbour of it;
//   free     the best path any phones have over those frames (each frame's best), what no
//            hypothesis beats: a word far from all three is another word said;
//   skip     the neighbours' phones alone over those frames: the word not said at all (what a
//            word the sentence's alignment left without frames is weighed against).
// The call:
//   other    max(paper, native, accent) is below rival - rival_margin or below free - free_margin;
//   accent   else, accent beats paper by accent_margin or more;
//   as_read  else.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/nn/phone/phone_head.h"
#include "engine/nn/phone/phone_lexicon.h"
#include "engine/nn/phone/phone_word_judge.h"
#include "engine/nn/phone/transfer_rules.h"

namespace phone {

struct sentence_word_options {
  // Nats a variant must beat the paper reading by to be the learner's change, and the free path
  // may lead the word by: fitted on espeak-ng's Mandarin-voiced sentences and the fitting half of
  // the native ones (docs/models.md "Phone ear", tools/scorefit/fit_sentence_accent.py).
  double accent_margin = 6.0;
  double free_margin = 16.0;
  // Nats a one-change rival may lead the word by and it still stands: held, not fitted (no misread
  // word of the fitting sets is one phone from its paper word).
  double rival_margin = 2.0;
  // The most transfer rules a variant takes (each at its own place of the word, none rewriting
  // another's change), and the most variants of more than two rules scored, the cheapest first:
  // the search's bound (those of one rule or two are all scored).
  int max_rules = 3;
  int max_variants = 256;
};

// Nats a word's best hypothesis (as written or a variant) must beat the skip hypothesis by for a
// word the sentence's alignment left without frames to be heard (fitted like the margins above).
constexpr double k_default_skip_margin = 8.0;

// The word's place: its neighbours' phones (empty at the sentence's edges) and the frames
// [first, last] from the previous phone's first frame to the next phone's last.
struct sentence_word_place {
  std::string before, after;
  int first = 0, last = 0;
};

struct sentence_word_judgement {
  bool judged = false;  // a reading fitted the frames
  word_call call = word_call::as_read;
  double paper = 0.0, accent = 0.0, rival = 0.0, free = 0.0;  // -inf where none fits
  double native = 0.0;  // -inf where no native reading differs from the readings
  double skip = 0.0;    // -inf for a word with no neighbour (the answer's only word)
  int reading = -1;                                           // the best reading's index
  // The best variant (empty without one) and the reading it came from, with its rules.
  phone_run accent_phones;
  int accent_reading = -1;
  std::string accent_rules;
  // Where the variant differs from its reading: reading phones [changed_first, changed_end) in
  // place of variant phones [changed_first, changed_first + changed_said); -1 without a variant.
  int changed_first = -1, changed_end = -1, changed_said = 0;
  phone_run rival_phones;
  // The word said as written or in an accent: what the rivals and the free path are weighed against.
  double word() const { return std::max(paper, std::max(native, accent)); }
};

sentence_word_judgement judge_in_sentence(const phone_posteriors& post, const head& h,
                                          const std::vector<phone_run>& readings,
                                          const std::vector<transfer_rule>& rules, const sentence_word_place& place,
                                          const sentence_word_options& options = {});

}  // namespace phone
