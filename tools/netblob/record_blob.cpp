/*
 * Flattens a network record held in memory into the bytes of a weight blob. record_blob walks the
 * blocks and then the dense layers, adding descriptor entries to vars and raw weights to payload
 * as it goes, and make_blob joins the two at the end. The payload gets no markers between
 * sections, so the order of the appends is the format. blob_shape supplies dimensions for a record
 * that can make this trip.
 */
#include <cstring>
#include <string>
#include <vector>

#include "tools/netblob/netblob.h"
#include "tools/netblob/ubrnn_record.h"

namespace netblob {

namespace {

using sres::nnblob::block_record;
using sres::nnblob::dense_record;
using sres::nnblob::network_record;

// A null p stands for n zero bytes, which is how the row records are written; a weight pointer
// left null in the record also becomes zeros.
void bytes(std::string& out, const void* p, std::size_t n) {
  if (p) out.append(static_cast<const char*>(p), n);
  else out.append(n, '\0');
}

std::string block_prefix(int g, int F) {
  if (g < F) return "lstmp" + std::to_string(g + 1) + "_";
  return g == F ? "seqnetp_fwd_" : "seqnetp_bwd_";
}

}  // namespace

std::string record_blob(const network_record& rec) {
  const auto& lt = *rec.layers;
  // backward is added as a number, so it must be 0 or 1: two lower layers with a backward layer
  // give 2 + 1 + 1 = 4 blocks. K includes the output layer.
  const int F = lt.lstm_layers, blocks = F + 1 + lt.backward, K = lt.dense;
  std::vector<var> vars = {{"mean", 1, lt.fea_dim, "float"},
                           {"var", 1, lt.fea_dim, "float"},
                           {"pri", 1, lt.splice * lt.pri_per_splice, "float"}};
  std::string payload;
  bytes(payload, lt.mean, 4u * static_cast<std::size_t>(lt.fea_dim));
  bytes(payload, lt.var, 4u * static_cast<std::size_t>(lt.fea_dim));
  bytes(payload, lt.pri, 4u * static_cast<std::size_t>(lt.splice * lt.pri_per_splice));
  // Each block in the order the resource copies it: four input gates (later blocks each with its
  // row records), four biases, four recurrent gates with row records, three peepholes and the
  // projection. The row records are not read by the decoder and are written as zeros.
  for (int g = 0; g < blocks; ++g) {
    const block_record& b = rec.blocks[g];
    const std::string p = block_prefix(g, F);
    vars.push_back({p + "bias_", 1, 4 * b.in_width, "float"});
    // One entry covers all four gates, hence 4 x in_width columns. Its type must agree with the
    // element size of the payload below: two bytes in block 0, one byte after it.
    vars.push_back({p + "w_gifo_x_", b.in_rows, 4 * b.in_width, g == 0 ? "short" : "char"});
    vars.push_back({p + "w_gifo_r_", b.rec_rows, 4 * b.rec_width, "char"});
    vars.push_back({p + "w_projection_", b.proj_rows, b.proj_cols, "short"});
    for (const char* peep : {"peephole_i_c_", "peephole_f_c_", "peephole_o_c_"}) vars.push_back({p + peep, 1, b.cell, "short"});
    const std::size_t in_cells = static_cast<std::size_t>(b.in_width) * static_cast<std::size_t>(b.in_rows);
    for (int k = 0; k < 4; ++k) {
      bytes(payload, b.in_gate[k], in_cells * (g == 0 ? 2 : 1));
      if (g > 0) bytes(payload, nullptr, 12u * static_cast<std::size_t>(b.in_width));
    }
    for (int k = 0; k < 4; ++k) bytes(payload, b.bias[k], 4u * static_cast<std::size_t>(b.in_width));
    for (int k = 0; k < 4; ++k) {
      bytes(payload, b.rec_gate[k], static_cast<std::size_t>(b.rec_width) * static_cast<std::size_t>(b.rec_rows));
      bytes(payload, nullptr, 12u * static_cast<std::size_t>(b.rec_width));
    }
    for (int k = 0; k < 3; ++k) bytes(payload, b.peephole[k], 2u * static_cast<std::size_t>(b.cell));
    bytes(payload, b.projection, 2u * static_cast<std::size_t>(b.proj_cols) * static_cast<std::size_t>(b.proj_rows));
  }
  for (int k = 0; k < K; ++k) {
    const dense_record& d = rec.dense[k];
    const std::string name = k + 1 < K ? "feedforward" + std::to_string(k + 1) + "_" : "output_cemulti_";
    vars.push_back({name + "weight_", d.rows, d.cols, "char"});
    vars.push_back({name + "bias_", 1, d.cols, "float"});
    bytes(payload, d.weight, static_cast<std::size_t>(d.cols) * static_cast<std::size_t>(d.rows));
    bytes(payload, nullptr, 12u * static_cast<std::size_t>(d.cols));
    bytes(payload, d.bias, 4u * static_cast<std::size_t>(d.cols));
  }
  return make_blob(vars, payload);
}

ubrnn_shape blob_shape(int fea_dim, unsigned seed) {
  ubrnn_shape s;
  s.fea_dim = fea_dim;
  // With b left at 4, the output layer has 4 x 8 = 32 columns. The two parts of 16 set below fill
  // the 32 inputs of the first dense layer.
  s.n = 8;
  s.cells = {32};
  s.projections = {32};
  s.branch_cells = 32;
  s.branch_out = 16;
  s.backward_cells = 32;
  s.joined = 16;
  s.dense_out = {32};
  s.seed = seed;
  return s;
}

}  // namespace netblob
