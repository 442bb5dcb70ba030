#pragma once
// The speech network's evidence as features (the decoding module's off_ctc_rec writes it on the
// recognised words: "ctc_outcome", "ctc_gop"). Over the paper words that carry evidence (outcome
// matched, substituted or deleted; words the network's letters cannot spell and words without
// evidence left out):
//   ctc_gop           the mean goodness of pronunciation (<= 0; 0 without such words)
//   ctc_gop_min       the worst one (0 without such words)
//   ctc_letter_gop_min  the worst letter of those words (a letter's log posterior at its best frame
//                     less the best other token's there; 0 without such words): one sound said as
//                     another shows in its letter while the word as a whole may still fit
//   ctc_heard_ratio   the share the free decoding heard as themselves (1 without such words)
// and ctc_inserted_cnt, the words the network heard that the paper lacks (the sum of the words'
// "ctc_inserted_cnt").
//
// What each word costs the reading, as a teacher counts it: a word's loss is its goodness of
// pronunciation read on a scale from k_ctc_loss_free (a word heard as itself, or nearly: no loss)
// to k_ctc_loss_full (a word not said or another word said: the whole word lost), linear between;
// a word heard as a far longer word ("ctc_heard_longer": "a" heard as "gotter") loses the whole
// word whatever its own span's fit.
// On the real-speech set's fitting part the right readings' words lie above -0.3 (p5 -0.16), a
// one-phone change has its median at -2.2 (about half a word lost) and a misread word at -5.3.
// Over the paper words with evidence (n):
//   ctc_word_loss         the words' losses summed, over n (0: every word heard as itself)
//   ctc_substituted_loss  the same over the words heard as another word or as themselves (what
//                         was said wrong), over n
//   ctc_deleted_loss      the same over the words not heard (what was left out), over n
//   ctc_inserted_ratio    the heard words the paper lacks (noted on any paper word), over n
//   ctc_foreign_ratio     every heard word that is not a paper word (those the paper lacks and
//                         those heard in place of a paper word), over n: a reading of another text
//                         is mostly such words, a reading that stops early has none
// 0 without such words.
//
// ctc_ear_lead: the phone ear's judgement of a single word ("ear_judge_lead" on the word: the
// word's lead over the best other reading, another word below the judgement's margin), the least
// over the words the ear judged, held to k_ctc_ear_lead_floor..0 (a lead above 0, the word ahead of
// every other reading, is as good as 0; far below the margin every other word is alike); 0
// without such words (the ear off, or a paper of several words).
//
// The phone ear's judgement of each word in its place (off_ctc_rec's [phone] accent_variants:
// "ear_call" as written, in a learner's accent or another word), over the same n:
//   ear_read_loss         the losses of the words the ear judged read as written or in an accent:
//                         what the letters' evidence takes from a reading for words the ear heard
//                         said (a learner's changed vowel or consonant costs the letters' fit,
//                         not the word); a model reading it beside ctc_word_loss gives those
//                         words back what it learns they are worth. 0 without the judgement, so
//                         a category that does not judge sees ctc_word_loss alone.
// Without the network every value is its empty value, so a model fitted without the network
// sees a constant. The shipped score, read-word and off-topic models list them.
#include "engine/features/featextract/calculator.h"

namespace eftr {

#define EFTR_FIXTXT_CTC(cls)                                         \
  class cls : public fixtxt_calculator_base {                        \
   public:                                                           \
    explicit cls(const char* name) : fixtxt_calculator_base(name) {} \
    float compute() override;                                        \
  };

EFTR_FIXTXT_CTC(fixtxt_ctc_gop)
EFTR_FIXTXT_CTC(fixtxt_ctc_gop_min)
EFTR_FIXTXT_CTC(fixtxt_ctc_letter_gop_min)
EFTR_FIXTXT_CTC(fixtxt_ctc_heard_ratio)
EFTR_FIXTXT_CTC(fixtxt_ctc_inserted_cnt)
EFTR_FIXTXT_CTC(fixtxt_ctc_word_loss)
EFTR_FIXTXT_CTC(fixtxt_ctc_substituted_loss)
EFTR_FIXTXT_CTC(fixtxt_ctc_deleted_loss)
EFTR_FIXTXT_CTC(fixtxt_ctc_inserted_ratio)
EFTR_FIXTXT_CTC(fixtxt_ctc_foreign_ratio)
EFTR_FIXTXT_CTC(fixtxt_ctc_ear_lead)
EFTR_FIXTXT_CTC(fixtxt_ear_read_loss)

#undef EFTR_FIXTXT_CTC

constexpr float k_ctc_loss_free = -0.3f;
constexpr float k_ctc_loss_full = -4.0f;
constexpr float k_ctc_ear_lead_floor = -30.0f;

// A word's loss (0 to 1) of its goodness of pronunciation.
float ctc_word_loss_of(float gop);

// The word record's code of a "ctc_outcome" text: 0 matched, 1 substituted, 2 deleted,
// 3 unspelt, -1 none (absent or another text).
int ctc_outcome_code(const char* text);

// The word record's code of an "ear_call" text: 0 "as_read", 1 "accent", 2 "other", -1 none
// (absent or another text).
int ear_call_code(const char* text);

}  // namespace eftr
