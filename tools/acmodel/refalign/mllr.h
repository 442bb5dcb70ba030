#pragma once
// refalign's --mllr: the model adapted to one aligned utterance by the engine's adaptation (MLLR
// mean transforms estimated from the utterance's own aligned speech).
#include <string>
#include <vector>

#include "engine/decode/adapt/adaptation.h"
#include "tools/acmodel/refalign/aligner.h"

namespace refalign {

// The model adapted to the utterance `first` aligned (its copy in the adaptation object `a`, which
// keeps it), or null with a reason: one label per pass through an HMM of the path, the frames as
// 40-float rows (kept in *rows), occupation threshold 100, one transform (global) or one per
// regression class, applied to the copy. `transforms` receives the number estimated.
sres::hmm_res* adapt_to(sres::hmm_res& model, const Alignment& first, const Frames& frames, bool global,
                        adapt::adaptation* a, std::vector<float>* rows, int* transforms, std::string* error);

}  // namespace refalign
