#pragma once
// The CTC evidence of an English reading over the speech network's letter posteriors: for every
// paper word its forced span, forced and free log-likelihoods, goodness of pronunciation (word and
// letter level) and its outcome in the free decoding aligned word by word with the paper, plus the
// heard words the paper does not hold and where they stand.
//
//   ctc::evidence ev;
//   std::string error;
//   if (ctc::word_evidence(posteriors, model.letters(), {"Good", "morning"}, {}, &ev, &error) != 0) ...
//   ev.words[1].outcome == ctc::word_outcome::substituted -> ev.words[1].heard
//
// Paper words are texts as the paper holds them ("morning", "Tom's", "twenty-one"); a label of
// the English tree maker ("morning_0_3") is cut to its text (ctc::label_text). A word with
// a digit or another sign the letters cannot spell is reported with spelt false and outcome
// unspelt: the caller scores it on its other path. Frames are the posteriors' frames (20 ms).
#include <cstddef>
#include <string>
#include <vector>

#include "engine/decode/ctc/force_align.h"
#include "engine/decode/ctc/free_decode.h"
#include "engine/framework/cfg_keys.h"
#include "engine/nn/w2v/w2v_model.h"

namespace ctc {

enum class word_outcome {
  matched,      // the free decoding heard the paper word (or a near spelling of it: `near`, or
                // another spelling of the same sounds: `near_sound`)
  substituted,  // the free decoding heard another word in its place (`heard`)
  deleted,      // the free decoding heard nothing in its place
  unspelt,      // the letters cannot spell the word: no evidence, score it on the other path
};

const char* outcome_name(word_outcome o);

struct paper_word_evidence {
  std::string word;      // the paper word as given
  bool spelt = false;    // the letters spell it (else outcome unspelt, no letter evidence)
  bool aligned = false;  // the forced alignment placed it (false when the answer is too short)
  int first_frame = -1;  // its span in the forced alignment (first letter to last letter),
  int last_frame = -1;   // -1 when not aligned. A deleted word's span and scores come from the
                         // alignment of the whole paper; when the reading left words out, the
                         // others' come from a second alignment without them, so that a word
                         // left out takes no frames from its neighbours.
  double forced = 0.0;   // forced path's log-likelihood over the span (blanks inside included)
  double free = 0.0;     // best free path's (per-frame maximum) log-likelihood over the span
  double gop = 0.0;      // (forced - free) / span frames: <= 0, 0 = heard exactly its letters
  double letter_gop_min = 0.0;   // letter level: per letter, its best emission frame's log
  double letter_gop_mean = 0.0;  // posterior minus the best other token's there (<= 0)
  word_outcome outcome = word_outcome::deleted;
  bool near = false;       // matched through a near spelling (word_align.h: a letter more or less
                           // in words of 5 letters or more, a letter replaced in 9 or more)
  bool near_sound = false; // matched though the free decoding wrote another word: the paper's
                           // letters explain the span nearly as well (gop >= substitution_gop),
                           // or the word was run together with others into one heard word and
                           // its own span fits (gop >= run_together_gop)
  bool run_together = false;  // matched as one of a run of words the network wrote as one heard
                              // word (evidence_options::run_together_gop): its gop and letters
                              // are those of its sounds (gop.h score_word_sounds) where better
  bool heard_longer = false;  // substituted by a heard word far longer than the word (word_align.h):
                              // another word whatever its own span shows; never near_sound
  std::string heard;       // substituted: the heard word(s) in its place, upper-case letters as
                           // the network writes them, several joined by " "; matched: the heard form
  int heard_index = -1;    // the first of those heard words in evidence::heard, -1 for none
};

struct inserted_word {
  std::string text;        // as heard
  int heard_index = -1;    // in evidence::heard
  int first_frame = -1;
  int last_frame = -1;
  double confidence = 0.0;  // 0..1 (heard_word::confidence)
  int after_word = -1;      // the paper word it follows, -1 before the first
};

struct evidence {
  bool aligned = false;                    // the forced alignment fitted the whole paper
  std::vector<paper_word_evidence> words;  // one per paper word, in order
  std::vector<inserted_word> inserted;     // heard words the paper does not hold, in order
  std::vector<heard_word> heard;           // the free decoding
};

struct evidence_options {
  bool near_spelling = true;      // a heard word a letter longer or shorter counts as matched
  int near_min_letters = 5;       // ... when both have at least this many letters
  const free_decoder* decoder = nullptr;  // null: the best-path decoding (greedy_decoder)
  int near_replace_min_letters = 9;  // a heard word with one letter replaced, both this long
  // A word the free decoding heard as another counts as matched (near_sound) when the forced
  // path scores no worse than this a frame against the free letters over the frames of its span
  // and of the heard words in its place. A value above 0 turns the rule off.
  double substitution_gop = -0.3;
  bool join_breaks = true;        // heard words split or joined otherwise than the paper's
                                  // ("to day" / "today") count as matched (word_align.h)
  // Words run together: a voice that runs its words into one another is written as one heard word
  // over the spans of several paper words ("LICACACAVTI" for "like a cup of tea"): the first of
  // them paired with it as substituted, the others deleted although said inside it. Each word of
  // such a run is judged on its own span instead: one whose forced letters, read by their sounds
  // (a reduced vowel written as another vowel, "of" as AV: gop.h sound_classes), fit there this
  // well or better (gop) counts as matched (near_sound, run_together) and keeps those figures,
  // and the first is no longer another word said in its place (heard_longer). A value above 0
  // turns the rule off.
  double run_together_gop = 1.0;
  bool run_together_by_sound = true;  // false: a run's words judged by their letters as written only
  align_bounds bounds;            // the forced alignment's memory and work (force_align.h): an
                                  // answer x paper past bounds.max_cells is not aligned
  // The keys of a category's section for the rules, each optional with the value above (the
  // decoder and run_together_by_sound are the caller's; ctc_option_keys.cpp).
  void register_keys(cfg_keys k);
};

// Fills *out: 0. A posteriors matrix whose token count differs from the letters', whose values
// do not fill frames x tokens or are no log-probabilities (NaN, above 0; -inf is one), or letters
// without a valid blank: 6 and *error, *out emptied.
// An empty paper gives only heard and inserted words; no frames give every word deleted.
int word_evidence(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                  const std::vector<std::string>& paper_words, const evidence_options& options, evidence* out,
                  std::string* error);

// The text of an English tree maker label "text_s_w" (the text itself when it is no such label).
std::string label_text(const std::string& label);

}  // namespace ctc
