#pragma once
// A phone sequence's best CTC path over the frames of a phone_posteriors (Viterbi: the blank
// before, between and after the phones, a phone held over frames, the blank between two phones
// skipped unless they are the same phone), and the same best path's score over a stretch of
// frames with given entry and exit states (the goodness's local rescoring, phone_gop.h).
#include <vector>

#include "engine/nn/phone/phone_head.h"

namespace phone {

// The frames [first, last] a phone's own state holds on the path (the blanks around it excluded).
// A sequence's stand-in for speech whose phones are not known (a word of units the ear has no
// phones for): it holds its frames as any phone would, scored on each frame by the frame's best
// id less 0.01 nats (a frame a known phone fits as well stays that phone's), so that the phones
// on either side keep their own frames; it is not judged itself.
// (Not -1, head::id_of's answer for a name it does not know, which stays refused.)
constexpr int k_any_phone = -2;

struct phone_span {
  int first = 0, last = 0;
};

struct phone_alignment {
  double score = 0;  // the path's summed log posteriors
  std::vector<phone_span> spans;  // one a phone of the sequence
};

// The best path of seq (phone ids, none the blank 0, all below post.phones, or k_any_phone) over
// every frame. False when seq is empty, holds an id outside the head's phones or the blank, or the frames
// cannot hold it (fewer frames than phones plus the blanks between repeated phones).
bool align_phones(const phone_posteriors& post, const std::vector<int>& seq, phone_alignment* out);

// The states of a sequence's path: 2 i + 1 is phone i's state, the even ones blanks.
// The best path's score over frames [t0, t1] through the sequence's states, entering at one of
// the first `enter_states` states (1: the first phone's state; 2: the blank before it too) at t0
// and leaving from the last phone's state or the blank after it at t1; -infinity when none.
double local_path_score(const phone_posteriors& post, const std::vector<int>& seq, int t0, int t1, int enter_states);

}  // namespace phone
