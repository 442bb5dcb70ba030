#pragma once
// The forward pass: frame-synchronous token passing over the lexicon tree, entered and left
// through the two silence networks, with language-model look-ahead, cross-word triphones,
// beam and histogram pruning per token class and a record of every surviving word end.
#include <cstdint>

#include "engine/trellis/decoder/dec_types.h"

namespace trellis {

// Class A: nodes with successors of type 0 or 1; B: with successors of type 2 or 3; C: leaves.
inline int32_t token_class(const trvd::LexNode& n) {
  if (n.succ_count == 0) return CLASS_C;
  return n.type == trvd::LEX_INNER || n.type == trvd::LEX_FIRST ? CLASS_A : CLASS_B;
}

// The history word of a record: its word, or its previous word for a silence.
inline int32_t hist_word(const trvd_word_end* w) { return w->word == trvd::WORD_SIL ? w->prev : w->word; }

// ---- records and tokens -------------------------------------------------------------------

trvd_word_end* new_word_end(trvd_inst* r, int32_t score, int32_t frame, int32_t prn, int32_t word, int32_t prev,
                            int32_t prev2, trvd_word_end* pred);
// Into the list of all records: newest frame first, descending score within a frame.
void insert_word_end(trvd_inst* r, trvd_word_end* w);
// The token of lexicon node i, made (scores LOG_ZERO, on its class's new list) when missing.
trvd_token* node_token(trvd_inst* r, int32_t i);

// ---- the steps of one frame ---------------------------------------------------------------

// Silence network `net` (0 leading, 1 between words) from node `from` to the node before the exit.
void propagate_silence(trvd_inst* r, int net, int32_t from);
// Steps 1 and 5: the silence networks and their exits.
void leading_silence(trvd_inst* r, int32_t t);
void between_silence(trvd_inst* r, int32_t t);
// Steps 2 and 3: propagation of the active tokens of class A or B into their successors.
void propagate_class(trvd_inst* r, int32_t cls);
// Step 4: records of the class-C tokens, the word-end table row of frame t - 1, words started.
void word_ends(trvd_inst* r, int32_t t);
// Step 8: the root's children entered from record R.
void start_words(trvd_inst* r, trvd_word_end* R);
// Step 6: this frame's new tokens in front of the active ones.
void merge_new_tokens(trvd_inst* r);
// Step 7: scores at frame t, histograms and class bests.
void score_tokens(trvd_inst* r, int32_t t);
// Step 9: thresholds from the histograms (which are cleared).
void thresholds(trvd_inst* r);
// Steps 10 and 11: pruning and the word-end count of frame t; the previous best.
void prune(trvd_inst* r, int32_t t);

// The state score that a token of the tree takes at frame t.
int32_t token_state_score(trvd_inst* r, const trvd_token* tok, int32_t t);

// ---- the whole step and the utterance -----------------------------------------------------

// End of TrellisStart: the sentence-start record and the leading silence's entry.
void seed_search(trvd_inst* r);
// Steps 1 to 11 for frame t.
void search_step(trvd_inst* r, int32_t t);
// After the last step: the final silence and end records. False when no path reached the
// final silence's exit.
bool finish_search(trvd_inst* r);

}  // namespace trellis
