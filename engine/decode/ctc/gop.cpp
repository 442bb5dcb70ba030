#include "engine/decode/ctc/gop.h"

#include <algorithm>
#include <limits>

namespace ctc {

word_gop score_word(const w2v::letter_posteriors& posteriors, const forced_word& word, const std::vector<int>& tokens) {
  word_gop out;
  if (word.first_frame < 0 || word.last_frame < word.first_frame) return out;
  for (int f = word.first_frame; f <= word.last_frame; ++f) {
    const float* row = posteriors.row(f);
    out.free += *std::max_element(row, row + posteriors.tokens);
  }
  out.gop = std::min(0.0, (word.forced - out.free) / (word.last_frame - word.first_frame + 1));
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
      best = std::max(best, static_cast<double>(row[tokens[k]]) - other);
    }
    const double g = std::min(0.0, best);
    sum += g;
    out.letter_min = std::min(out.letter_min, g);
  }
  out.letter_mean = sum / static_cast<double>(n);
  return out;
}

}  // namespace ctc
