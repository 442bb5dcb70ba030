/*
 * Reads words off the posteriors in one pass: each frame's best token extends the current word,
 * and a delimiter or the end of the frames closes it.
 */
#include "engine/decode/ctc/free_decode.h"

#include <cmath>

namespace ctc {

std::vector<heard_word> greedy_decoder::decode(const w2v::letter_posteriors& posteriors,
                                               const w2v::letter_set& letters) const {
  std::vector<heard_word> out;
  heard_word cur;
  int held = 0;  // frames of cur's letters
  auto close = [&] {
    if (!cur.text.empty()) {
      // Text is only added on a frame that is also counted, so held is at least 1 here.
      cur.confidence /= held;
      out.push_back(cur);
    }
    cur = heard_word{};
    held = 0;
  };
  int previous = -1;
  for (int f = 0; f < posteriors.frames; ++f) {
    const float* row = posteriors.row(f);
    int best = 0;
    for (int k = 1; k < posteriors.tokens; ++k)
      if (row[k] > row[best]) best = k;
    const bool repeat = best == previous;
    // Updated before blanks are skipped, so a blank separates equal letters: L L blank L gives
    // "LL", L L L gives "L".
    previous = best;
    if (best == letters.blank) continue;
    if (best == letters.word_delimiter) {
      close();
      continue;
    }
    if (!repeat) {
      if (cur.text.empty()) cur.first_frame = f;
      cur.text += letters.tokens[static_cast<std::size_t>(best)];
    }
    cur.last_frame = f;
    cur.confidence += std::exp(static_cast<double>(row[best]));
    ++held;
  }
  close();
  return out;
}

}  // namespace ctc
