#pragma once
// The network's weights as the pass reads them: pointers into the mapped weights file (or into
// the net's own aligned copies), bound once at load by w2v::net and never changed after.
#include <vector>

#include "engine/nn/xfmr/bound_weights.h"

namespace w2v {

class packed_matmul;
class row_steps;
struct q8_matrix;

// A projection: its float weights and bias (bound by the toolkit, xfmr/bound_weights.h) and the
// forms the pass may run it in.
struct linear_weights : xfmr::linear_params {
  // w: null once the product is packed (its pages given back).
  const q8_matrix* q8 = nullptr;  // its 8-bit form, in the weights of an 8-bit pass (w2v_quant.h)
  // Its product through oneDNN with the weights reordered at load (packed_matmul.h), where the
  // float products are oneDNN's; the tail it adds: the bias, with GELU (ff1) or onto the residual
  // (the attention's output and ff2).
  const packed_matmul* packed = nullptr;
};

using norm_weights = xfmr::norm_params;

struct conv_weights {
  const float* w = nullptr;  // out x (kernel x in): tap-major rows; null once packed
  const float* b = nullptr;  // out, or null
  int in = 0, out = 0, kernel = 0, stride = 0;
  // Its product through oneDNN over the whole kernel with the bias and GELU inside it
  // (packed_matmul.h), where the float products are oneDNN's; null otherwise. The first layer's
  // holds its group norm's scale and shift a channel (run_scaled) and GELU, and keeps w (the
  // group norm's statistics read it).
  const packed_matmul* packed = nullptr;
};

struct layer_weights {
  linear_weights q, k, v, o, ff1, ff2;
  norm_weights ln, final_ln;
};

struct net_weights {
  std::vector<conv_weights> convs;
  norm_weights group_norm;  // after the first convolution
  norm_weights projection_norm;
  linear_weights projection;
  const float* pos_w = nullptr;  // hidden x (kernel x hidden / groups), weight norm folded
  const float* pos_b = nullptr;
  norm_weights encoder_norm;
  std::vector<layer_weights> layers;
  linear_weights head;
  // The attention and the layer norms through oneDNN (row_steps.h), where the float products are
  // oneDNN's; null otherwise (the engine's own row loops, OpenBLAS's products).
  const row_steps* steps = nullptr;
};

}  // namespace w2v
