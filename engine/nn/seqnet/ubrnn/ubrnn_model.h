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

// A layer in fixed point (the 8-bit and 16-bit forms): the record's integer weights with their
// columns padded (8-bit inputs to 32, 16-bit inputs to 16, zeros in the pads), biases as
// round(b 2^EA) at the gate accumulator's exponent, and the row sums of each 8-bit matrix over its
// real columns (the offset correction). The 16-bit form reads every matrix as 16-bit: the 8-bit
// ones widened at the same exponents.
struct lstm_layer_q {
  int cells = 0, out = 0;  // N, P
  int in = 0, in_pad = 0;  // input width; padded to 16 (layer 0, 16-bit features) or 32
  int rec_pad = 0;         // P padded to 32 (the recurrent input and the next layer's input)
  int cells_pad = 0;       // N padded to 16 (the projection's columns)
  std::vector<std::int16_t> W16[4];  // input weights as 16-bit (N x in_pad; layer 0's as held)
  std::vector<std::int8_t> W8[4];    // later layers' input weights (N x in_pad)
  std::vector<std::int32_t> bias[4], in_sum[4], rec_sum[4];
  std::vector<std::int8_t> U[4];     // N x rec_pad
  std::vector<std::int16_t> U16[4];
  std::vector<std::int16_t> peep[3]; // N
  std::vector<std::int16_t> proj;    // P x cells_pad
  int EW[4] = {}, EA[4] = {}, EU[4] = {}, EP[3] = {}, EJ = 0, EM = 0;
};

struct dense_layer_q {
  int rows = 0, cols = 0, cols_pad = 0;  // outputs, inputs, inputs padded to 32
  std::vector<std::int8_t> W;            // rows x cols_pad
  std::vector<std::int16_t> W16;
  std::vector<std::int32_t> bias;        // round(b 2^EB)
  // Row sums over the joined input's two parts (output layer 0) and over all columns.
  std::vector<std::int32_t> sum_fwd, sum_bwd, sum_all;
  int EF = 0, EB = 0, EY = 0;
};

// Bytes (values) of each joined part in the fixed-point forms, whatever the layers' widths: a
// narrower output fills the rest of its part with zeros, a wider one is cut.
constexpr int k_join8 = 175, k_join16 = 300;

// The 8-bit matrix widened to 16 bits.
inline std::vector<std::int16_t> widened(const std::vector<std::int8_t>& w) { return {w.begin(), w.end()}; }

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
  // The fixed-point forms' layers and exponents (EX of every layer position; Es, Et, Ec).
  std::vector<lstm_layer_q> qlayers;
  std::vector<dense_layer_q> qdense;
  std::vector<int> EX;
  int Es = 0, Et = 0, Ec = 0;
};

// Why a handle of the use type cannot run the view (null: it can), beyond the view's own misfit:
// the fixed-point forms need output layer 0 of at least two joined parts (350 columns for 8-bit,
// 600 for 16-bit) and rows that fit the stream's rings.
const char* misfit_for(const view& v, int use_type);

// The view of a network holder's record; null for a null holder or record. Handles started on
// the record share one view; it goes with the last of them (a record may be freed and another
// built at its address once no handle uses it).
std::shared_ptr<const view> view_of(const void* holder);
// Forgets the views no handle holds (the library's uninitialisation).
void release_views();

inline int pad4(int v) { return (v + 3) / 4 * 4; }

}  // namespace seqnet::ubrnn
