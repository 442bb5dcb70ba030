#pragma once
// Block-RNN network records (the online network record of kind 12) built in memory from seeded
// integer weights, for the neural library's tests, and their oracle: the dequantised network
// (every integer times 2^-E of its exponent) computed in double precision with the decoder's
// windows (the backward layer over the 15 latest super-frames every 5, and the flush).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/res/models/network_record.h"

namespace netblob {

struct ubrnn_shape {
  int fea_dim = 8;
  int b = 4;                        // frames per super-frame
  int n = 3;                        // outputs per frame
  std::vector<int> cells = {16};    // the lower forward layers (F of them)
  std::vector<int> projections = {12};
  int branch_cells = 16, branch_out = 8;  // the forward branch
  int backward_cells = 8, joined = 8;     // the backward layer; its output is each joined part
  std::vector<int> dense_out = {12};      // output layers but the last (which has b x n rows)
  int dense0_in = 0;                      // columns of output layer 0 (0: 2 x joined)
  int int8_range = 40;                    // 8-bit weights are drawn from -range .. range
  int int8_exponent = 7;                  // their exponent (input, recurrent and output weights)
  unsigned seed = 1;
};

class ubrnn_record {
 public:
  explicit ubrnn_record(const ubrnn_shape& s);
  sres::nnblob::network_record* record() { return &rec_; }
  sres::nnblob::network_holder* holder() { return &holder_; }
  const ubrnn_shape& shape() const { return shape_; }

 private:
  template <class T>
  T* alloc(std::size_t n);
  template <class T>
  T* seeded(std::size_t n, int range);
  ubrnn_shape shape_;
  unsigned rng_;
  std::vector<std::unique_ptr<unsigned char[]>> store_;
  sres::nnblob::layer_table table_{};
  sres::nnblob::network_record rec_{};
  sres::nnblob::network_holder holder_{};
};

// The weight blob that the online resource builds rec back from: its weights in the blob's
// variables and payload order, the row records zero. The resource rounds a width of 32 columns or
// more up to a multiple of 32, so the record is rebuilt exactly when its cells, LSTM projections,
// dense widths and b x n are multiples of 32 (or, for cells, below 8).
std::string record_blob(const sres::nnblob::network_record& rec);

// A seeded shape of that kind over fea_dim inputs per frame: b = 4, 8 outputs per frame, one
// LSTM layer of 32 cells and projection, a branch and backward layer of 32 cells with parts of 16,
// one dense layer of 32 before the output layer.
ubrnn_shape blob_shape(int fea_dim, unsigned seed);

// The outputs of T frames of one stream (the last super-frame padded with copies of its last
// frame), one row of n per frame.
std::vector<std::vector<double>> ubrnn_reference(const sres::nnblob::network_record& rec,
                                                 const std::vector<std::vector<float>>& frames);

// The fixed-point forms of the same windows in integers, written from the fixed-point rules:
// 16-bit features and layer-0 weights, biases as round(b 2^EA), activations requantised to 8 bits
// (held by their values: an 8-bit row's bytes plus its offset) or, wide, to 16 bits; each joined
// part the first 175 (wide: 300) values of its layer's output, zeros past a narrower one; output
// layer 0 rectified (to bytes or 16-bit values), the last layer's 16-bit values (exponent 5) as
// value / 32. Products are exact: with the fixtures' small 8-bit weights no pair sum of the 8-bit
// kernels saturates.
std::vector<std::vector<float>> ubrnn_fixed_reference(const sres::nnblob::network_record& rec,
                                                      const std::vector<std::vector<float>>& frames, bool wide);

}  // namespace netblob
