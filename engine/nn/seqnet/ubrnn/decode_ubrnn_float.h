#pragma once
// The block-RNN decoder in single precision (Decode_ubrnn_imp_float): the model view's
// dequantised weights, the float kernels for products, biases and activations; LSTM layers with
// peepholes (input and forget gates on the tanh of the previous cell, the output gate on the new
// one) and a projection, a rectified first output layer and linear later ones. Each joined part
// holds as many values as the backward layer's output; outputs are handed over as computed.
#include <vector>

#include "engine/nn/seqnet/ubrnn/decode_ubrnn_imp.h"

namespace seqnet {

class Decode_ubrnn_imp_float final : public Decode_ubrnn_imp {
 public:
  explicit Decode_ubrnn_imp_float(const kernel_set& k);

 protected:
  void normalize_input(int N, int F, int frame_width, int row_distance) override;
  void layer(int N, int j) override;
  const void* layer_row(int j, int r) const override;
  std::size_t ring_bytes() const override;
  std::size_t saved_bytes() const override;
  void* ring_slot(RnnStreamState* st, int slot) const override;
  void* window_in(int k, int i) override;
  void backward(int W, int B) override;
  void join(int J, int B, int W) override;
  void outputs(int J, int B) override;
  const float* final_row(int row) const override;

 private:
  // One step of layer l over four rows: x (4 x in), r (4 x rec, the previous output), the cell
  // and its tanh (4 x cells, updated in place) into out (4 x out).
  void step(const ubrnn::lstm_layer_f& l, const float* x, const float* r, float* c, float* tc, float* out);
  static float* rows(std::vector<float>& v, std::size_t n) {
    if (v.size() < 4 * n) v.assign(4 * n, 0.0f);
    return v.data();
  }
  std::vector<float> G_[4], T_[4], P_, M_;
  std::vector<float> out_[8], cell_[8], tanh_[8];
  std::vector<float> win_in_[ubrnn::k_window], win_out_[ubrnn::k_window];
  std::vector<float> zero_, bcell_, btanh_;
  std::vector<float> joined_[ubrnn::k_window], final_[ubrnn::k_window], Y_[2];
  int B_ = 1;
};

}  // namespace seqnet
