#pragma once
// The staged copy's tensors made from a source weights file in the hub's layout: what the pass
// reads, under the hub's names (matrices, vectors and norms widened to F32 from F16 or BF16
// where stored so), the front end's kernels tap-major as "...conv.weight.taps" [out, kernel, in]
// and the positional convolution's weight norm (weight_g [1, 1, K] and weight_v, the norm over
// dimension 2; or the newer parametrizations.weight.original0/1; or a plain weight) folded as
// "...pos_conv_embed.conv.weight.folded" [hidden, kernel, hidden / groups]. Every tensor the
// config asks for is checked against the source's name, dtype and shape first.
#include <string>
#include <vector>

#include "engine/nn/w2v/staged_weights.h"
#include "engine/nn/w2v/w2v_config.h"

namespace xfmr {
class safetensors_file;
}

namespace w2v {

// The tensors (their fills read source, which must outlive them) and the source's tensors the
// network does not use (by name). False and *error ("model.safetensors: no tensor ...", "...
// has the shape [12, 9]; the config gives [9, 12]", an unread dtype) otherwise.
bool plan_staged_tensors(const xfmr::safetensors_file& source, const net_config& config, std::vector<staged_tensor>* out,
                         std::vector<std::string>* unused, std::string* error);

}  // namespace w2v
