#pragma once
// The block-RNN decoder's view of an online network record (kind 12, handed over as the
// resource's network holder): the shape the decoder works with and the float form's weights
// (the record's integers times 2^-E of their exponents), columns padded to multiples of four.
// A view is built at SeqnetStart when no started handle holds one of the record, and shared by
// the handles started on it; the record itself is never written.
//
// The record's blocks are the lower forward layers (X of them, F = X), the forward branch (G = 1)
// and the backward layer (L = F + G); its dense layers are the output layers (K of them). Refused
// (17016 at SeqnetStart): a super-frame of b != 4 frames, no backward layer, K < 2, a layer whose
// input is not the width of the layer before, widths past the decoder's buffers or not multiples
// of 4, or an output layer 0 narrower than the two joined parts.
#include <cstdint>
#include <memory>
#include <vector>

namespace seqnet::ubrnn {

constexpr int k_window = 15, k_window_step = 5, k_frames = 4;

struct lstm_layer_f {
  int cells = 0;     // N
  int in = 0;        // input width (padded)
  int rec = 0;       // recurrent input width: the layer's own output (padded)
  int out = 0;       // P, the projection's rows
  int out_pad = 0;   // P padded
  int cells_pad = 0; // N padded (the projection's columns)
  std::vector<float> W[4], bias[4], U[4], peep[3], proj;
};

struct dense_layer_f {
  int rows = 0, cols = 0;  // outputs, inputs (padded)
  std::vector<float> W, bias;
};

struct view {
  const void* record = nullptr;
  int fea_dim = 0;
  int b = 0;   // frames per super-frame
  int n = 0;   // outputs per frame
  int F = 0, G = 0, K = 0;
  int join_part = 0;  // values of each joined part (float form)
  const float* mean = nullptr;
  const float* scale = nullptr;
  const float* prior = nullptr;
  std::vector<lstm_layer_f> layers;  // F + G forward layers, then the backward layer
  std::vector<dense_layer_f> dense;
  const char* misfit = nullptr;  // why the decoder cannot run it (null: it can)
};

// The view of a network holder's record; null for a null holder or record. Handles started on
// the record share one view; it goes with the last of them (a record may be freed and another
// built at its address once no handle uses it).
std::shared_ptr<const view> view_of(const void* holder);
// Forgets the views no handle holds (the library's uninitialisation).
void release_views();

inline int pad4(int v) { return (v + 3) / 4 * 4; }

}  // namespace seqnet::ubrnn
