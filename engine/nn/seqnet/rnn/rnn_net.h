#pragma once
// The LSTM network record (RnnNetRes) as the LSTM decoders read it, in place: built by the
// resource side and handed over by address at SeqnetStart, never written. A natural 64-bit
// in-process record (pointers and 32-bit words in their order; exponents are signed bytes in the
// low byte of a word). The float arrays serve the float form; the 8-bit arrays (weights as signed
// bytes, layer 0's input weights, peepholes and projections as 16-bit values, biases as 32-bit
// values at their accumulator's exponent) with their row sums and exponents serve the 8-bit form.
#include <cstdint>

namespace seqnet {

// One recurrent layer, 25 words in order; matrices row-major, one row per output value. Element
// types follow the form (float, or the 8-bit form's types above).
struct LstmLayerRes {
  const void* W[4];  // input weights, gate width x input width: input gate, forget gate, output gate, cell input
  const void* bias[4];
  std::int32_t gate_width;
  std::int32_t input_width;
  const void* U[4];  // recurrent weights, cell width x recurrent width
  std::int32_t cell_width;
  std::int32_t rec_width;  // = projection width
  const void* peep[3];     // input, forget, output gate
  std::int32_t cell_state_width;
  const void* proj;  // projection width x cell width
  const void* proj_bias;
  std::int32_t proj_width;
  std::int32_t proj_input_width;
  std::int32_t unused;
};

struct FcLayerRes {
  const void* W;  // rows x cols
  const void* bias;
  std::int32_t rows;
  std::int32_t cols;
};

struct RnnNetRes {
  std::int32_t kind;         // MLP_RES_RNN or MLP_RES_RNN_CTC
  std::int32_t layers;       // L (at most 10)
  std::int32_t frame_width;  // features per input frame
  std::int32_t frames;       // F, frames per group
  const float* mean;
  const float* scale;
  const float* prior;        // output width values (fixed-point forms)
  std::int32_t out_width;
  const LstmLayerRes* lstm;  // float
  const std::int32_t* rec_list;
  std::int32_t rec_count;
  const FcLayerRes* fc;      // float
  const std::int32_t* fc_list;
  std::int32_t fc_count;
  const LstmLayerRes* lstm16;  // the 16-bit form
  const FcLayerRes* fc16;
  const LstmLayerRes* lstm8;   // the 8-bit form
  const FcLayerRes* fc8;
  // Row-sum tables of the 8-bit matrices: three words per weight row, the third the row's sum.
  const std::int32_t* in_rowsum8[8][4];   // recurrent layers j >= 1
  const std::int32_t* rec_rowsum8[8][4];
  const std::int32_t* fc_rowsum8[10];
  // Exponents of the 8-bit form.
  std::int32_t ew[10][4];  // input weight matrices
  std::int32_t ea[10][4];  // gate accumulators
  std::int32_t eu[10][4];  // recurrent weight matrices
  std::int32_t ep[10][3];  // peepholes
  std::int32_t ej[10];     // projections
  std::int32_t ef;         // fully connected weights
  std::int32_t eb;         // fully connected accumulator
  std::int32_t et;         // tanh values and the 16-bit cell copy
  std::int32_t ec;         // cell state
  std::int32_t es;         // logistic values
  std::int32_t em[10];     // cell outputs
  std::int32_t ex[11];     // the 8-bit input of layer position p (p >= 1)
  // Adaptation defaults: eight pointers per recurrent layer j (8j + 2, 8j + 3 the default input
  // transforms of the output gate and the cell input, 8j + 6, 8j + 7 the weights after them) and
  // two per fully connected layer j (2j the default transform, 2j + 1 the weights after it).
  const float* const* rec_adapt;
  const float* const* fc_adapt;
  // Exponents of the 16-bit form, per recurrent layer j: the gate accumulators (input weights by
  // the layer's input, and the biases), the recurrent weights, the peepholes, the projection
  // weights (its bias has these plus the cell outputs' bits), the cell outputs m and the layer's
  // output rows; for the network the tanh values, the cell state and the logistic values (the
  // cell state's bits are the other two's sum), and the output layer's weights and accumulator.
  std::int32_t e16_acc[10];
  std::int32_t e16_rec[10];
  std::int32_t e16_peep[10];
  std::int32_t e16_proj[10];
  std::int32_t e16_m[10];
  std::int32_t e16_out[10];
  std::int32_t e16_t, e16_c, e16_s;
  std::int32_t e16_fw, e16_fb;
};

// The i-vector record of the recurrent kind (bound to the stream when its first word is 1).
struct IvecRes {
  std::int32_t bound_here;
  std::int32_t length;  // floats: four times the gate width of recurrent layer 0
  std::int32_t reserved[2];
  const float* values;
};

// The adaptation record (MLP_RES_RNN_APT) is an array of pointers of at least this many entries:
// 4j + 2 and 4j + 3 the stream's input transforms of the output gate and cell input of layer j,
// 512 + j its output-gate peephole, 544 + j that peephole as 16-bit values (exponent e16_peep[j],
// the 16-bit form), 640 + 4j + g its bias of gate g, 1024 the input transform of a
// fully connected layer, 1028 its bias.
constexpr int k_rnn_adapt_entries = 1029;

// Whether a network fits the decoders (the kernels' widths and alignment, the work buffers'
// limits, the fixed-point forms' layout) for a use type: empty, or what does not fit.
const char* rnn_net_misfit(const RnnNetRes* net, std::int32_t use_type);
// The same for a padded copy, whose first layer may read the input row padded to 16 values.
const char* rnn_net_misfit(const RnnNetRes* net, std::int32_t use_type, bool padded_row);
// The widest row of any form of the network (a recurrent layer's input, cells or projection, a
// fully connected layer's rows or columns): what the decode instance's rows must hold.
int rnn_net_row_values(const RnnNetRes* net);
// The values of one input row the form's first layer reads (the frames' values, or a padded
// copy's wider row).
int rnn_first_input(const RnnNetRes& net, std::int32_t use_type);

}  // namespace seqnet
