#pragma once
// `TonalExpDtctMod`: the last module of the chain. Its final step reads the statistics record the
// other modules filled and decides checks 1 to 8 and 10 in the fixed order (declared rate against
// the wav head, rate and length, no input, clipping, speech level, signal-to-noise ratio, front,
// dropout, tail), writing one result item per check (code 1000 passed, 1000 + index failed, value
// and extra value). A rate failure (item 1) ends the decisions and leaves item 1 the only present
// item. Check 8 reports the engine's SVM prediction instead of its own estimate when
// tonal_calc_snr_svm is 1 and a model was loaded.
#include <cstdint>

#include "engine/quality/tonal_chain.h"

namespace tonal {

struct svm_image;

struct exp_dtct_mod {
  const svm_image* svm;  // the engine's model, or null
  int32_t words[2];      // cleared by init and reset
  module_block block;
};

module_block* exp_dtct_mod_create(context* c);

// The level ratio of check 8 in dB from the average speech and non-speech levels
// (10 log10(v + 500000) averages): each level rounded to 0.1 and turned back into an energy above
// the 500000 offset; both levels below 0.0001 count as equal energies (0); a speech energy with no
// non-speech energy gives 29.888; any other energy below 0.0001 gives 0.
double exp_level_ratio(double speech_level, double nonspeech_level);

}  // namespace tonal
