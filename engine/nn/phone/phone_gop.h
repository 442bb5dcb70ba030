#pragma once
// Each aligned phone's goodness: the best local path's score with the phone in its place against
// the best with any other phone there (a log posterior ratio in nats: above 0 the phone fits its
// frames better than every other, below 0 another fits better, and that one names what it sounded
// like), and a word's goodness from its phones'.
// The local path runs over the frames from the previous phone's first frame (frame 0 for the first
// phone) to the frame before the phone after next begins (the last frame for the last two phones),
// entering at the previous phone and leaving at the next one (or the blank after it), so that the
// phones on either side may take frames from it or give it theirs.
#include <vector>

#include "engine/nn/phone/phone_align.h"

namespace phone {

struct phone_goodness {
  int phone = 0;       // the sequence's phone
  int heard = 0;       // the best other phone in its place
  double gop = 0;      // score with the phone - score with `heard` (nats)
  phone_span span;     // its frames on the whole path
};

// One a phone of seq, over the alignment of seq (align_phones); empty when the alignment does not
// hold seq's phones. A k_any_phone of seq is not judged (its phone k_any_phone, heard 0, goodness 0)
// but holds its frames in its neighbours' local paths.
std::vector<phone_goodness> phone_gop(const phone_posteriors& post, const std::vector<int>& seq,
                                      const phone_alignment& alignment);

struct word_goodness {
  double mean_gop = 0;  // the mean of its phones' goodness
  double min_gop = 0;   // its weakest phone's
  int weakest = -1;     // that phone's index in the word (-1 for a word of no phones)
};

// A word's goodness from its judged phones' (a stretch of phone_gop's answer; stand-ins left out,
// a word of none has weakest -1).
word_goodness word_gop(const phone_goodness* phones, int count);

}  // namespace phone
