/*
 * Checks a network record against what the decoders need and derives the widths their buffers
 * depend on. rnn_net_misfit checks the layer lists and general sizes, then the arithmetic form
 * asked for, and returns the reason for the first mismatch or null when it finds none. The form
 * checks carry each layer's output width to the next one's input. They rely on list entries and
 * sizes that layout_misfit has already bounded, so the order matters.
 */
#include "engine/nn/seqnet/rnn/rnn_net.h"

#include <algorithm>
#include <cstdint>

#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnet {

namespace {
// Null counts as not aligned, so these tests also catch a missing table.
bool aligned(const void* p) { return p && (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }
bool multiple(int v, int m) { return v > 0 && v % m == 0; }
// The first layer reads the input row: its frames' values (a padded copy: padded to a multiple
// of 16).
bool first_input(const RnnNetRes& n, int w, bool padded) {
  // A row of 8 frames of 75 values has 600; with padding allowed, a first layer of 608 inputs fits
  // too, and decode fills the other 8 with zeros.
  const int row = n.frames * n.frame_width;
  return w == row || (padded && w == (row + 15) / 16 * 16);
}

// The 16-bit form keeps rows of at most 4,096 values (its output layer's frame jobs); the work
// buffers of the other forms grow with the network.
constexpr int k_row_limit = 4096;

// The positions: every one in exactly one list, the last a fully connected layer.
const char* layout_misfit(const RnnNetRes& n) {
  // This bound comes first because seen below has ten entries.
  if (n.layers < 1 || n.layers > 10) return "the network has no layers or more than ten";
  if (n.rec_count < 0 || n.fc_count < 1 || n.rec_count + n.fc_count != n.layers || !n.fc_list ||
      (n.rec_count > 0 && !n.rec_list))
    return "its layer lists do not cover its layers";
  // A second visit to a position finds its count nonzero. With no repeats and the list lengths
  // adding up to layers, each position is covered: for 3 layers, lists 0, 1 and 1 fail at the
  // second 1.
  int seen[10] = {};
  for (int j = 0; j < n.rec_count; ++j)
    if (n.rec_list[j] < 0 || n.rec_list[j] >= n.layers || seen[n.rec_list[j]]++) return "a recurrent position is wrong";
  for (int j = 0; j < n.fc_count; ++j)
    if (n.fc_list[j] < 0 || n.fc_list[j] >= n.layers || seen[n.fc_list[j]]++) return "a fully connected position is wrong";
  // The float checks take the last entry of fc as the output layer, which holds only if the list
  // ends with the last position.
  if (n.fc_list[n.fc_count - 1] != n.layers - 1) return "its last layer is not fully connected";
  if (n.frames < 1 || n.frame_width < 1 || n.out_width < 1) return "it has no frames or outputs";
  // Once this passes, the int products of frames and frame_width in the form checks cannot
  // overflow.
  if (n.frames * static_cast<long>(n.frame_width) > (1L << 20)) return "its input rows pass a million values";
  if (!n.mean || !n.scale) return "it has no normalisation";
  return nullptr;
}

const char* float_misfit(const RnnNetRes& n, bool padded) {
  if (!n.lstm && n.rec_count > 0) return "it has no float recurrent layers";
  if (!n.fc) return "it has no float fully connected layers";
  // prev is the width the layer at p has to accept: the plain input row, then the output of the
  // layer before, which for a recurrent layer is its projection.
  int prev = n.frames * n.frame_width;
  for (int p = 0; p < n.layers; ++p) {
    // layout_misfit has put p in exactly one list, so when fc stays -1, rec is a valid index.
    int fc = -1, rec = -1;
    for (int j = 0; j < n.fc_count; ++j)
      if (n.fc_list[j] == p) fc = j;
    for (int j = 0; j < n.rec_count; ++j)
      if (n.rec_list[j] == p) rec = j;
    if (fc >= 0) {
      const FcLayerRes& l = n.fc[fc];
      if ((p == 0 ? !first_input(n, l.cols, padded) : l.cols != prev) || !multiple(l.cols, 4) || !multiple(l.rows, 4) || !aligned(l.W) ||
          !aligned(l.bias))
        return "a fully connected layer's sizes do not fit";
      prev = l.rows;
    } else {
      const LstmLayerRes& l = n.lstm[rec];
      // The gates act on the cell value by value, so their widths must agree, and the recurrent
      // input is the layer's own projection fed back.
      if ((p == 0 ? !first_input(n, l.input_width, padded) : l.input_width != prev) || l.gate_width != l.cell_width ||
          l.rec_width != l.proj_width || l.proj_input_width != l.cell_width || !multiple(l.input_width, 4) || !multiple(l.cell_width, 4) ||
          !multiple(l.proj_width, 4))
        return "a recurrent layer's sizes do not fit";
      for (int k = 0; k < 4; ++k)
        if (!aligned(l.W[k]) || !aligned(l.U[k]) || !aligned(l.bias[k])) return "a recurrent layer is not aligned";
      for (int k = 0; k < 3; ++k)
        if (!aligned(l.peep[k])) return "a recurrent layer is not aligned";
      if (!aligned(l.proj) || !aligned(l.proj_bias)) return "a recurrent layer is not aligned";
      prev = l.proj_width;
    }
  }
  return nullptr;
}

const char* fixed8_misfit(const RnnNetRes& n, bool padded) {
  if (!n.lstm8 || !n.fc8 || !n.prior) return "it has no 8-bit form";
  const int K = n.rec_count;
  if (K < 1 || K > 8 || n.fc_count != 1) return "the 8-bit form takes one to eight recurrent layers and one output layer";
  // With the positions in order, lstm8 and the row-sum tables can be indexed by j directly.
  for (int j = 0; j < K; ++j)
    if (n.rec_list[j] != j) return "the 8-bit form's recurrent layers come first, in order";
  int prev = n.frames * n.frame_width;
  for (int j = 0; j < K; ++j) {
    const LstmLayerRes& l = n.lstm8[j];
    // Layer 0 reads 16-bit features, the others 8-bit rows; the projection reads 16-bit values.
    const bool in_ok = j == 0 ? multiple(l.input_width, 16) : multiple(l.input_width, 32);
    // The projection is the next layer's 8-bit input, hence the same multiple of 32; 2048 is the
    // longest row requant8 takes.
    if ((j == 0 ? !first_input(n, l.input_width, padded) : l.input_width != prev) || !in_ok || l.gate_width != l.cell_width ||
        l.rec_width != l.proj_width ||
        !multiple(l.proj_width, 32) || !multiple(l.cell_width, 16) || l.proj_width > 2048)
      return "an 8-bit recurrent layer's sizes do not fit";
    for (int k = 0; k < 4; ++k) {
      // The row sums serve the offset correction of 8-bit inputs. Layer 0 reads 16-bit features,
      // which have no such offset, so only later layers need in_rowsum8, while the fed-back row
      // needs rec_rowsum8 in each layer.
      if (!aligned(l.W[k]) || !aligned(l.U[k]) || !l.bias[k] || !n.rec_rowsum8[j][k] || (j > 0 && !n.in_rowsum8[j][k]))
        return "an 8-bit recurrent layer is incomplete or not aligned";
    }
    for (int k = 0; k < 3; ++k)
      if (!l.peep[k]) return "an 8-bit recurrent layer is incomplete";
    if (!aligned(l.proj)) return "an 8-bit recurrent layer is not aligned";
    prev = l.proj_width;
  }
  const FcLayerRes& f = n.fc8[0];
  if (f.cols != prev || !multiple(f.rows, 2) || !aligned(f.W) || !f.bias || !n.fc_rowsum8[0])
    return "the 8-bit output layer's sizes do not fit";
  // The table steps take accumulators with at least 8 fractional bits.
  for (int j = 0; j < K; ++j)
    for (int k = 0; k < 4; ++k)
      if (static_cast<std::int8_t>(n.ea[j][k]) < 8) return "an accumulator exponent is below 8";
  // table_index shifts right by the exponent less 8, so a lower one would make the shift count
  // negative.
  if (static_cast<std::int8_t>(n.ec) < 8) return "the cell exponent is below 8";
  return nullptr;
}
const char* fixed16_misfit(const RnnNetRes& n, bool padded) {
  if (!n.lstm16 || !n.fc16 || !n.prior) return "it has no 16-bit form";
  const int K = n.rec_count;
  if (K < 1 || K > 8 || n.fc_count != 1) return "the 16-bit form takes one to eight recurrent layers and one output layer";
  for (int j = 0; j < K; ++j)
    if (n.rec_list[j] != j) return "the 16-bit form's recurrent layers come first, in order";
  int prev = n.frames * n.frame_width;
  // Only the low byte counts and it is signed: 0x10c reads as 12 and 0xfa as -6, which the range
  // tests refuse.
  auto e = [](std::int32_t w) { return static_cast<int>(static_cast<std::int8_t>(w & 0xff)); };
  for (int j = 0; j < K; ++j) {
    const LstmLayerRes& l = n.lstm16[j];
    // 16-bit products take rows of multiples of 8 in pairs; the history keeps 16-bit rows.
    if ((j == 0 ? !first_input(n, l.input_width, padded) : l.input_width != prev) || !multiple(l.input_width, 8) ||
        l.gate_width != l.cell_width ||
        l.rec_width != l.proj_width || !multiple(l.proj_width, 8) || !multiple(l.cell_width, 8) ||
        l.proj_width > 4096 || l.cell_width > k_row_limit)
      return "a 16-bit recurrent layer's sizes do not fit";
    for (int k = 0; k < 4; ++k)
      if (!aligned(l.W[k]) || !aligned(l.U[k]) || !l.bias[k]) return "a 16-bit recurrent layer is incomplete or not aligned";
    for (int k = 0; k < 3; ++k)
      if (!l.peep[k]) return "a 16-bit recurrent layer is incomplete";
    if (!aligned(l.proj) || !l.proj_bias) return "a 16-bit recurrent layer is incomplete or not aligned";
    if (e(n.e16_acc[j]) < 8 || e(n.e16_acc[j]) > 40) return "a 16-bit accumulator exponent outside 8 .. 40";
    prev = l.proj_width;
  }
  const FcLayerRes& f = n.fc16[0];
  // A CTC network needs one output row per group, others one per frame. With 4 frames of 100
  // outputs the layer needs at least 400 rows; 500 fits too, but 450 is not a whole number of
  // frames.
  const int outputs = n.kind == MLP_RES_RNN_CTC ? n.out_width : n.frames * n.out_width;
  if (f.cols != prev || f.rows < outputs || f.rows % n.out_width != 0 || !multiple(n.out_width, 2) ||
      f.rows > k_row_limit || f.rows / n.out_width > 16 || !aligned(f.W) || !f.bias)
    return "the 16-bit output layer's sizes do not fit";
  // A product of values with exponents t and s has exponent t + s, so 12 and 14 require 26; the
  // cell can then take such products without a shift.
  if (e(n.e16_c) != e(n.e16_t) + e(n.e16_s) || e(n.e16_c) < 8 || e(n.e16_c) > 40)
    return "the 16-bit cell exponent is not the tanh and logistic exponents' sum within 8 .. 40";
  return nullptr;
}
}  // namespace

// decode gets this through bind_model to space the input rows, so a padded layer has a row as wide
// as it reads. The fixed-point forms start with a recurrent layer; a float network may start with
// either kind, so both lists are searched for position 0. Without the tables the plain row width
// is returned.
int rnn_first_input(const RnnNetRes& n, std::int32_t use_type) {
  const int row = n.frames * n.frame_width;
  if (use_type == MLP_USE_8BIT) return n.lstm8 && n.rec_count > 0 ? n.lstm8[0].input_width : row;
  if (use_type == MLP_USE_16BIT) return n.lstm16 && n.rec_count > 0 ? n.lstm16[0].input_width : row;
  for (int j = 0; n.lstm && j < n.rec_count; ++j)
    if (n.rec_list && n.rec_list[j] == 0) return n.lstm[j].input_width;
  for (int j = 0; n.fc && j < n.fc_count; ++j)
    if (n.fc_list && n.fc_list[j] == 0) return n.fc[j].cols;
  return row;
}

// The maximum runs over all three forms, not just the one in use, so a later batch in another form
// needs no wider rows. Forms whose tables are null are skipped.
int rnn_net_row_values(const RnnNetRes* net) {
  if (!net) return 0;
  int w = 0;
  for (const LstmLayerRes* ls : {net->lstm, net->lstm8, net->lstm16})
    for (int j = 0; ls && j < net->rec_count; ++j)
      w = std::max({w, ls[j].input_width, ls[j].cell_width, ls[j].proj_width});
  // The 8-bit and 16-bit forms hold a single fully connected layer; fc_count applies to the float
  // table.
  const int fcs[3] = {net->fc_count, 1, 1};
  const FcLayerRes* fl[3] = {net->fc, net->fc8, net->fc16};
  for (int f = 0; f < 3; ++f)
    for (int j = 0; fl[f] && j < fcs[f]; ++j) w = std::max({w, fl[f][j].rows, fl[f][j].cols});
  return w;
}

const char* rnn_net_misfit(const RnnNetRes* net, std::int32_t use_type) { return rnn_net_misfit(net, use_type, false); }

const char* rnn_net_misfit(const RnnNetRes* net, std::int32_t use_type, bool padded_row) {
  if (!net) return "there is no network";
  if (const char* m = layout_misfit(*net)) return m;
  // Compared with the last layer here for the float and 8-bit forms; fixed16_misfit makes that
  // test itself.
  const int outputs = net->kind == MLP_RES_RNN_CTC ? net->out_width : net->frames * net->out_width;
  if (use_type == MLP_USE_FLOAT) {
    if (const char* m = float_misfit(*net, padded_row)) return m;
    if (net->fc[net->fc_count - 1].rows < outputs) return "its last layer is narrower than its outputs";
  } else if (use_type == MLP_USE_8BIT) {
    if (const char* m = fixed8_misfit(*net, padded_row)) return m;
    if (net->fc8[0].rows < outputs) return "its last layer is narrower than its outputs";
  } else if (use_type == MLP_USE_16BIT) {
    if (const char* m = fixed16_misfit(*net, padded_row)) return m;
  }
  return nullptr;
}

}  // namespace seqnet
