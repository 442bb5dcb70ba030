#pragma once
// Goodness of pronunciation of a forced word: over its span, the forced path against the free
// best path (the frame's best token), and per letter, the letter at its best emission frame
// against the best other token there.
#include <vector>

#include "engine/decode/ctc/force_align.h"
#include "engine/nn/w2v/w2v_model.h"

namespace ctc {

struct word_gop {
  double free = 0.0;    // sum over the span of the frame's best log posterior
  double gop = 0.0;     // (forced - free) / span frames, <= 0
  double letter_min = 0.0;
  double letter_mean = 0.0;
};

// A word with no span gives all zeros. tokens: the word's letter ids (one per word.letters).
word_gop score_word(const w2v::letter_posteriors& posteriors, const forced_word& word, const std::vector<int>& tokens);

}  // namespace ctc
