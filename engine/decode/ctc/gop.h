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

// The letters that spell one sound in connected speech, by token id: the vowels (A E I O U Y: the
// network writes a reduced vowel as whichever it hears nearest, "of" AV, "tea" TI), C K Q, F V
// ("of" said /v/) and S Z; -1 for a token alone in its class (the blank, the delimiter, the
// other letters and signs).
std::vector<int> sound_classes(const w2v::letter_set& letters);

// The posteriors read by sound: each letter of a class takes the best of its class on every frame
// (the blank, the delimiter and the letters alone as they are), for aligning words by their sounds.
w2v::letter_posteriors sound_posteriors(const w2v::letter_posteriors& posteriors, const std::vector<int>& sound_class);

// score_word over the sounds the letters spell: on each frame of a letter the best token of the
// letter's sound class stands for the letter (a frame between letters is the blank, or the
// delimiter between a hyphenated word's parts), a letter after one of its own class ("ea", "ou",
// "ck", "ll") spells one sound with it: the blank may stand for it and the two take the better of
// their figures; a letter's own figure is its class at its best frame less the best token outside
// the class. At least score_word's figures on the same frames.
word_gop score_word_sounds(const w2v::letter_posteriors& posteriors, const forced_word& word,
                           const std::vector<int>& tokens, const std::vector<int>& sound_class,
                           const w2v::letter_set& letters);

}  // namespace ctc
