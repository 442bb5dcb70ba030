#pragma once
// The speech network's pass as the decoding module's [off_ctc_rec] keys give it (threads,
// products), with the 8-bit form only where its library loads: asked for where it cannot be
// loaded, the pass is the float one and the engine log says why, once a process.
#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/nn/w2v/w2v_model.h"

namespace decinvoke {

w2v::pass_options network_pass(const decinvoke_ctc_vars& ctc);

}  // namespace decinvoke
