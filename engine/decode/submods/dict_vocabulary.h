#pragma once
// The letter tree of a decoder dictionary's words (ctc::beam_vocabulary), for the searches over the
// speech network's letters: the free answer's recognition and the single word's rivals. The last
// one made is kept for the process (the items of a paper, and of every paper without new words,
// share one dictionary's words), found again by a digest of the words' names in order; building it
// for the staged dictionary takes about 60 ms.
#include <memory>

#include "engine/decode/ctc/ctc_beam.h"
#include "engine/nn/w2v/w2v_model.h"

namespace sres {
class trvd_dict_res_i;
}

namespace decinvoke {

std::shared_ptr<const ctc::beam_vocabulary> trvd_vocabulary(sres::trvd_dict_res_i* dict, const w2v::letter_set& letters);

}  // namespace decinvoke
