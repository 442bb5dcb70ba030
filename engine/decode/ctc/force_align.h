#pragma once
// Viterbi forced alignment of a word sequence over the CTC topology, in log space, O(frames x
// states) with one byte of back-pointer a frame and state. Around and between words (and between
// the parts of a hyphenated word): optional blanks, an optional word delimiter, optional blanks;
// inside a part: a blank between letters optional, required between repeated letters. A word the
// letters cannot spell holds a filler state of at least one frame that takes whatever the frame's
// best token is, less a small penalty, so its neighbours keep their own frames.
#include <cstddef>
#include <vector>

#include "engine/decode/ctc/spelling.h"
#include "engine/nn/w2v/w2v_model.h"

namespace ctc {

struct letter_frames {
  int first_frame = -1;  // the frames the path holds the letter (a spelt word always has one)
  int last_frame = -1;
};

struct forced_word {
  int first_frame = -1;  // first frame of its first letter (a filler's first frame when unspelt)
  int last_frame = -1;   // last frame of its last letter
  double forced = 0.0;   // the path's log posteriors over [first_frame, last_frame]
  std::vector<letter_frames> letters;  // one per spelt letter
};

struct forced_alignment {
  bool aligned = false;  // false: the words do not fit the frames (or the back-pointers would
                         // pass max_cells); the words keep their defaults
  double total = 0.0;    // the whole path's log-likelihood
  std::vector<forced_word> words;  // one per spelling
  std::vector<float> frame_score;  // the path's log posterior at each frame (gaps included)
};

// The forced alignment's bounds. Back-pointers take a byte a frame and state (a paper takes about
// 2 states a letter and 3 a word): up to direct_bytes they are kept for every frame; past it the
// scores of every sqrt(8 x frames)-th frame are kept and each segment between two is run again
// for its own back-pointers (twice the time; a ten-minute answer of a 1,500-word chapter then
// takes about 2 x 490 x 17,700 x 8 bytes = 14 MB instead of 530 MB). Past max_cells frames x
// states the words are not aligned.
struct align_bounds {
  std::size_t direct_bytes = std::size_t{64} << 20;  // a 60 s answer of 150 words takes 5 MB
  std::size_t max_cells = std::size_t{4} << 30;      // about 30 minutes of a 2,500-word paper
  // The pass first scores only the states within band_half of the previous frame's best state,
  // twice as many each time the path reaches the band's edge, and every state once the band
  // would hold a quarter of them (0: every state from the start). A path strictly inside the
  // band is the whole pass's; a long paper's pass then costs frames x band, not frames x paper.
  std::size_t band_half = 128;
};

// What a filler frame gives up against the frame's best token.
inline constexpr double k_filler_penalty = 0.1;

// The posteriors' token count must equal the letters' (the caller checks). Time is linear in
// frames x the band (frames x states where the band widens to the whole paper); so is memory up
// to bounds.direct_bytes.
forced_alignment force_align(const w2v::letter_posteriors& posteriors, const w2v::letter_set& letters,
                             const std::vector<spelling>& words, const align_bounds& bounds = {});

}  // namespace ctc
