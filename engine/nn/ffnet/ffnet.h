#pragma once
// The feed-forward network of the engine: fully connected sigmoid layers and a linear output
// layer, held in 16-bit fixed point, in fixed point with 8-bit hidden layers, or in float, and
// built from a network blob. The neural library (netcalc) and the audio-quality library's network
// run this code; neither keeps a copy of its own.
//
// Network blob (all values little-endian): a 1148-byte head, then the body.
//   0 int16 L, weight layers (hidden layers and the output layer), 2 to 10 (3 to 10 for 8-bit
//   hidden layers); 2 int16 F, values per feature frame; 4 int16 the largest padded width;
//   6 uint16 the output width; 8 int16 W, frames per network input; 52 int32 x 10 the output
//   width of layers 0 .. L-1; 92 int16 mean count; 94 int16 scale count; 98 int8 x 10 A, the
//   fractional bits of each layer's weights; 108 int8 x 10 B, those of its biases and
//   pre-activations; 120 uint32 the network type (0 or 4: 16-bit; 1 or 5: 16-bit outer layers and
//   8-bit hidden layers; 6: float). Other bytes are not read.
//   Body: layer 0's weights (size[0] rows of F*W values), the weights of the hidden layers 1 ..
//   L-2 (size[j] rows of size[j-1]), the output layer's (size[L-1] rows of size[L-2]), the biases
//   of every layer, then the means and the scales (floats). Float networks store floats
//   throughout; integer networks store weights as int16 and biases as int32. The hidden layers of
//   an 8-bit network are stored as int16 too and clipped to -128 .. 127 when read.
//
// Padded layout: the input width c is F*W rounded up to a multiple of 8; hidden layers are padded
// to multiples of 8 (16-bit), 16 (8-bit hidden) or 4 (float); the output layer keeps its size.
// Padding rows, columns and biases are zero. Mean and scale arrays hold F entries (zeros after
// the blob's counts). Everything is 16-byte aligned.
//
// A blob that does not hold what its head promises (a head or a section past the blob's end, a
// layer count or size out of range, more means or scales than F, exponents the fixed-point steps
// cannot use) is refused and nothing is kept.
#include <cstddef>
#include <cstdint>

namespace ffnet {

constexpr std::size_t k_head_bytes = 1148;
constexpr int k_max_layers = 10;
// Fractional bits of the 16-bit activations (2048 is 1.0).
constexpr int k_act16_bits = 11;

// The head's fields as the blob stores them.
struct dnn_head {
  int layers = 0;
  int feat_dim = 0;
  int largest = 0;
  int out_width = 0;
  int window = 0;
  std::int32_t sizes[k_max_layers] = {};
  int mean_count = 0;
  int scale_count = 0;
  std::int8_t wq[k_max_layers] = {};
  std::int8_t bq[k_max_layers] = {};
  std::uint32_t restype = 0;
};

// What a network type computes with.
enum class dnn_kind { int16, int8_hidden, float32, unknown };
dnn_kind kind_of(std::uint32_t restype);

// A built network. The caller sets dbn_restype and plain_product on a zeroed record before
// dnn_net_build; dnn_net_release frees what the build allocated.
struct dnn_net {
  std::uint32_t dbn_restype = 0;
  // Every matrix product by the plain loops instead of the SSSE3 ones (the same values).
  bool plain_product = false;
  int output_kind = 0;  // 0 linear, 1 sigmoid, 2 softmax
  int layers = 0;
  int feat_dim = 0;
  int largest = 0;     // the head's largest width
  int out_width = 0;   // the head's output width
  int window = 0;
  int input_width = 0;  // c
  int mean_count = 0;
  int scale_count = 0;
  int size[k_max_layers] = {};
  int padded[k_max_layers] = {};  // rows held per layer (the output layer unpadded)
  int cols[k_max_layers] = {};    // columns per layer: c for layer 0, else padded[j - 1]
  std::int8_t wq[k_max_layers] = {};  // A
  std::int8_t bq[k_max_layers] = {};  // B
  // int16 matrices, int8 for the hidden layers 1 .. L-2 of 8-bit networks, float for float
  // networks; biases int32 (float for float networks).
  void* weights[k_max_layers] = {};
  void* biases[k_max_layers] = {};
  float* mean = nullptr;
  float* scale = nullptr;
  // The widest of c, the padded layers and the output layer: sizes a module's work buffers.
  int work_width = 0;

  dnn_kind kind() const { return kind_of(dbn_restype); }
};

// A read position in a blob that never passes its end.
struct dnn_cursor {
  const unsigned char* pos = nullptr;
  const unsigned char* end = nullptr;
  std::size_t left() const { return pos && end > pos ? static_cast<std::size_t>(end - pos) : 0; }
};

// Reads the head of a blob of size bytes: 0, or -1 when the blob is null or shorter than the head.
int dnn_head_read(const void* blob, std::size_t size, dnn_head* head);

// Builds the network from the body at *cursor (advanced past everything read): the layer count,
// raw and padded sizes, exponents, zero-filled aligned matrices and arrays, then the body in its
// order. 0; -1 with "dbn_restype do not support\n" printed for another type, with
// "output != lastlayer\n" when an integer network's output width differs from its last layer,
// with "unknown output layer type in constructor." for an output kind outside 0 .. 2, and with
// "the network blob is malformed\n" for a blob the head does not describe (see above). A failed
// build leaves the record as it came, with nothing allocated.
int dnn_net_build(int largest, int out_width, dnn_net* net, dnn_cursor* cursor, const dnn_head& head, int feat_dim,
                  int input_width, int output_kind);

// Reads the float weights and biases of every layer of a float network from the cursor into its
// padded matrices: 0, or -1 when the body is short (the cursor then does not move).
int dnn_weights_read_f32(dnn_net* net, dnn_cursor* cursor);

// Frees every matrix and array of the network and clears the pointers; 0.
int dnn_net_release(dnn_net* net);

// The whole build from a blob: head, layer count (more than 10: "the layers is exceed\n" and
// 10007), input width, network. 0, 10007 or -1 (as dnn_net_build); on failure nothing is kept.
int dnn_net_from_blob(const void* blob, std::size_t size, dnn_net* net, int output_kind = 0);

// Input normalisation of a window of W frames of F features: out[w*F + k] = (x - mean[k]) *
// scale[k], each step rounded to single precision. 0.
int dnn_input_normalise(int window, int feat_dim, const float* in, const float* mean, const float* scale, float* out);

// The sum of the biases' lengths over all layers (the count the bias operations take).
int dnn_bias_count(const dnn_net& net);

}  // namespace ffnet
