#pragma once
// Tone sandhi of a finished Chinese phrase: a sentence-final particle becomes neutral, runs of
// third tones inside a prosodic word become second tones by the word's inner structure, and
// 一 and 不 take the tone their context asks for. Syllables whose reading is fixed stay.
#include "engine/text/txtfe/cn_phrase.h"

namespace txtfe {

// Nothing happens unless the reading mode is 1.
void fe_cn_tone_sandhi(fe_context* context, fe_cn_res* res, fe_cn_phrase* phrase);
void fe_cn_third_tone(fe_cn_res* res, fe_cn_phrase* phrase, fe_context* context);

}  // namespace txtfe
