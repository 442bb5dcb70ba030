#pragma once
// Test support: the greedy CTC reading of letter posteriors (the best letter of each frame,
// repeats merged, blanks dropped, the word delimiter a blank between words), and a prompt text
// in the same form (upper case, letters, digits and apostrophes kept, other marks dropped).
#include <string>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

namespace w2v::testutil {

std::string greedy_transcript(const letter_posteriors& p, const letter_set& letters);

// "Please hold, your call-is important." -> "PLEASE HOLD YOUR CALL IS IMPORTANT"
std::string normalised_text(const std::string& text);
std::string normalised_words(const std::vector<std::string>& words);

// The number of word edits (substitutions, insertions, deletions) between two blank-separated texts.
int word_edits(const std::string& a, const std::string& b);

// Two passes' posteriors of the same frames side by side: the frames whose best letter differs and
// the largest log-probability difference.
struct posterior_difference {
  int best_differs = 0;
  double largest = 0;
};
posterior_difference compare_posteriors(const letter_posteriors& a, const letter_posteriors& b);

}  // namespace w2v::testutil
