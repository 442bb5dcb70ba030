/*
 * Measures how well the letters of a force-aligned word fit the frames they were given, against
 * the best token of each frame. The spans come from force_align, and a word without one gets the
 * default result. There is a strict scoring by exact letter and a lenient one in which letters of
 * one sound class stand for each other. The lenient one relies on a class table indexed by token
 * id, which also serves to level a whole set of posteriors.
 */
#include "engine/decode/ctc/gop.h"

#include <algorithm>
#include <limits>
#include <string>

namespace ctc {

// Uses the path sum already in word.forced, so the posteriors passed must be the ones the word was
// aligned on for the difference to mean anything.
word_gop score_word(const w2v::letter_posteriors& posteriors, const forced_word& word, const std::vector<int>& tokens) {
  word_gop out;
  if (word.first_frame < 0 || word.last_frame < word.first_frame) return out;
  for (int f = word.first_frame; f <= word.last_frame; ++f) {
    const float* row = posteriors.row(f);
    out.free += *std::max_element(row, row + posteriors.tokens);
  }
  // The mean loss a frame: forced -3 against free -1 over 4 frames gives -0.5.
  out.gop = std::min(0.0, (word.forced - out.free) / (word.last_frame - word.first_frame + 1));
  // A word that could not be spelt has no letter spans, so it ends with the gop alone.
  const std::size_t n = std::min(tokens.size(), word.letters.size());
  if (n == 0) return out;
  double sum = 0.0;
  out.letter_min = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const letter_frames& l = word.letters[k];
    if (l.first_frame < 0) continue;  // an aligned word holds every letter; nothing to weigh else
    double best = -std::numeric_limits<double>::infinity();
    for (int f = l.first_frame; f >= 0 && f <= l.last_frame; ++f) {
      const float* row = posteriors.row(f);
      double other = -std::numeric_limits<double>::infinity();
      for (int j = 0; j < posteriors.tokens; ++j)
        if (j != tokens[k]) other = std::max(other, static_cast<double>(row[j]));
      // A letter is judged by its best single frame, since CTC letters tend to peak briefly. At
      // -1.5 against a best rival of -0.3 it scores -1.2; a letter that wins on some frame is
      // capped to 0 below.
      best = std::max(best, static_cast<double>(row[tokens[k]]) - other);
    }
    const double g = std::min(0.0, best);
    sum += g;
    out.letter_min = std::min(out.letter_min, g);
  }
  out.letter_mean = sum / static_cast<double>(n);
  return out;
}

// Tokens in no class keep -1, and a class letter the set lacks is passed over. The loop's bound
// must follow the number of class strings.
std::vector<int> sound_classes(const w2v::letter_set& letters) {
  const char* const classes[] = {"AEIOUY", "CKQ", "FV", "SZ"};
  std::vector<int> out(static_cast<std::size_t>(std::max(0, letters.size())), -1);
  for (int c = 0; c < 4; ++c)
    for (const char* l = classes[c]; *l; ++l) {
      const int id = letters.id_of(std::string(1, *l));
      if (id >= 0) out[static_cast<std::size_t>(id)] = c;
    }
  return out;
}

// Raises every classed token to the best of its class on that frame: C at -3 and K at -0.2 both
// become -0.2. The frame's maximum stays the same, but a row is no longer a distribution that sums
// to 1.
w2v::letter_posteriors sound_posteriors(const w2v::letter_posteriors& posteriors, const std::vector<int>& sound_class) {
  w2v::letter_posteriors out;
  out.frames = posteriors.frames;
  out.tokens = posteriors.tokens;
  out.frame_seconds = posteriors.frame_seconds;
  out.logprob = posteriors.logprob;
  std::vector<float> best;
  for (int f = 0; f < out.frames; ++f) {
    float* row = out.logprob.data() + static_cast<std::size_t>(f) * static_cast<std::size_t>(out.tokens);
    // Indexed by class id though sized by token count, so class ids must stay below that count.
    best.assign(sound_class.size(), -std::numeric_limits<float>::infinity());
    for (int t = 0; t < out.tokens && static_cast<std::size_t>(t) < sound_class.size(); ++t)
      if (sound_class[static_cast<std::size_t>(t)] >= 0)
        best[static_cast<std::size_t>(sound_class[static_cast<std::size_t>(t)])] =
            std::max(best[static_cast<std::size_t>(sound_class[static_cast<std::size_t>(t)])], row[t]);
    // A second loop, because the class's best is known only once the whole row has been read.
    for (int t = 0; t < out.tokens && static_cast<std::size_t>(t) < sound_class.size(); ++t)
      if (sound_class[static_cast<std::size_t>(t)] >= 0) row[t] = best[static_cast<std::size_t>(sound_class[static_cast<std::size_t>(t)])];
  }
  return out;
}

// Builds its own forced sum over the word's spans instead of using word.forced, because each
// letter frame now counts at the best of its class.
word_gop score_word_sounds(const w2v::letter_posteriors& posteriors, const forced_word& word,
                           const std::vector<int>& tokens, const std::vector<int>& sound_class,
                           const w2v::letter_set& letters) {
  word_gop out;
  if (word.first_frame < 0 || word.last_frame < word.first_frame) return out;
  const auto same = [&](int a, int b) {
    if (a == b) return true;
    const int ca = a >= 0 && static_cast<std::size_t>(a) < sound_class.size() ? sound_class[static_cast<std::size_t>(a)] : -1;
    const int cb = b >= 0 && static_cast<std::size_t>(b) < sound_class.size() ? sound_class[static_cast<std::size_t>(b)] : -1;
    // Two different tokens without a class are never the same, although both have -1.
    return ca >= 0 && ca == cb;
  };
  // The best of the letter's class on a frame, and the best outside it.
  const auto split = [&](const float* row, int letter, double* in, double* outside) {
    *in = *outside = -std::numeric_limits<double>::infinity();
    for (int j = 0; j < posteriors.tokens; ++j) {
      double& to = same(j, letter) ? *in : *outside;
      to = std::max(to, static_cast<double>(row[j]));
    }
  };
  // A frame between letters: a blank (or the delimiter between the parts of a hyphenated word).
  const auto gap = [&](int f) {
    const float* row = posteriors.row(f);
    const float d = letters.word_delimiter >= 0 ? row[letters.word_delimiter] : row[letters.blank];
    return static_cast<double>(std::max(row[letters.blank], d));
  };
  const std::size_t n = std::min(tokens.size(), word.letters.size());
  // A letter after one of its own class spells the same sound with it ("ea", "ou", "ck", "ll"):
  // the blank may stand for it, and the two are judged together.
  std::vector<bool> held(n, false);
  // Only the neighbour before is compared, so a run such as "EAU" chains into one group.
  for (std::size_t k = 1; k < n; ++k) held[k] = same(tokens[k], tokens[k - 1]);
  double forced = 0.0;
  // Counted from the word's first frame, not from the start of the answer.
  int next = 0;  // the frame the path has reached
  std::vector<double> best(n, -std::numeric_limits<double>::infinity());
  for (std::size_t k = 0; k < n; ++k) {
    const letter_frames& l = word.letters[k];
    if (l.first_frame < 0) continue;
    for (; next < l.first_frame - word.first_frame; ++next)
      forced += gap(word.first_frame + next);
    for (int f = l.first_frame; f <= l.last_frame; ++f) {
      double in = 0.0, outside = 0.0;
      const float* row = posteriors.row(f);
      split(row, tokens[k], &in, &outside);
      // If "OO" is heard as one O, the second O's frame may read blank -0.1 and O -5; it then
      // costs -0.1 instead of -5.
      forced += held[k] ? std::max(in, static_cast<double>(row[letters.blank])) : in;
      best[k] = std::max(best[k], in - outside);
    }
    next = l.last_frame + 1 - word.first_frame;
  }
  for (; next <= word.last_frame - word.first_frame; ++next) forced += gap(word.first_frame + next);
  for (int f = word.first_frame; f <= word.last_frame; ++f) {
    const float* row = posteriors.row(f);
    out.free += *std::max_element(row, row + posteriors.tokens);
  }
  out.gop = std::min(0.0, (forced - out.free) / (word.last_frame - word.first_frame + 1));
  // Also keeps n - 1 below from wrapping round, as n is unsigned.
  if (n == 0) return out;
  // Each group of letters of one sound takes its best member's figure.
  for (std::size_t k = 1; k < n; ++k)
    if (held[k]) best[k] = std::max(best[k], best[k - 1]);
  // The pass before carries the best figure rightwards, this one back to the group's start: -2,
  // 0.5, -1 becomes -2, 0.5, 0.5 and then 0.5 throughout.
  for (std::size_t k = n - 1; k > 0; --k)
    if (held[k]) best[k - 1] = std::max(best[k - 1], best[k]);
  double sum = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    if (word.letters[k].first_frame < 0) continue;
    const double g = std::min(0.0, best[k]);
    sum += g;
    out.letter_min = std::min(out.letter_min, g);
  }
  // Every letter of a group counts in the mean, so a poor two-letter group weighs twice; a letter
  // without frames adds 0 but still counts in n.
  out.letter_mean = sum / static_cast<double>(n);
  return out;
}

}  // namespace ctc
