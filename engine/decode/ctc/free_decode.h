#pragma once
// The free decoding of letter posteriors: the words the network heard, with their frames and a
// confidence, without any knowledge of the paper. `free_decoder` is the seam a later decoding
// (a prefix beam search with a language model) fills; `greedy_decoder` is the best path.
#include <string>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

namespace ctc {

struct heard_word {
  std::string text;        // the letters' texts joined ("BOOK", "DON'T")
  int first_frame = -1;    // first frame of its first letter
  int last_frame = -1;     // last frame of its last letter
  double confidence = 0.0; // mean posterior (0..1) of its letters over the frames they hold
};

class free_decoder {
 public:
  virtual ~free_decoder() = default;
  // The heard words in order. The posteriors' token count equals the letters' (checked by the caller).
  virtual std::vector<heard_word> decode(const w2v::letter_posteriors& posteriors,
                                         const w2v::letter_set& letters) const = 0;
};

// Best path: the most likely token a frame, repeats collapsed, blanks dropped, words split at the
// word delimiter (a set without one gives one word).
class greedy_decoder : public free_decoder {
 public:
  std::vector<heard_word> decode(const w2v::letter_posteriors& posteriors,
                                 const w2v::letter_set& letters) const override;
};

}  // namespace ctc
