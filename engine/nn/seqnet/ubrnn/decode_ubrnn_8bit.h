#pragma once
// The block-RNN decoder in 8-bit fixed point (Decode_ubrnn_imp_8bit): 16-bit input features
// (10 fractional bits) and 16-bit input weights in layer 0, 8-bit weights and unsigned 8-bit
// activations with one offset per row elsewhere, 16-bit peepholes and projections, 32-bit
// accumulators and the table-driven logistic and tanh. Each joined part is 175 bytes; output
// layer 0 is rectified and quantised without an offset, the later ones carry offsets, and the last
// writes 16-bit values (exponent 5) that are handed over as value / 32.
#include <cstdint>
#include <vector>

#include "engine/nn/seqnet/ubrnn/decode_ubrnn_imp.h"

namespace seqnet {

class Decode_ubrnn_imp_8bit final : public Decode_ubrnn_imp {
 public:
  explicit Decode_ubrnn_imp_8bit(const kernel_set& k);
  // A layer's history slice keeps its row's offset in its last byte.
  static constexpr int k_offset_byte = 16383;

 protected:
  void normalize_input(int N, int F, int frame_width, int row_distance) override;
  void layer(int N, int j) override;
  const void* layer_row(int j, int r) const override;
  std::uint8_t layer_offset(int j, int r) const override;
  std::size_t ring_bytes() const override;
  std::size_t saved_bytes() const override;
  void save_row(void* block, int r) const override;
  void* ring_slot(RnnStreamState* st, int slot) const override;
  void* window_in(int k, int i) override;
  void backward(int W, int B) override;
  void join(int J, int B, int W) override;
  void outputs(int J, int B) override;
  const float* final_row(int row) const override;

 private:
  // One step of layer l (exponent position j) over four rows: the input (16-bit features for
  // layer 0, else bytes with offsets xo), the previous output r with offsets ro, the cell and its
  // tanh (updated in place) into out with offsets oo.
  void step(const ubrnn::lstm_layer_q& l, int j, const void* x, const std::int8_t* xo, const std::uint8_t* r,
            const std::int8_t* ro, std::int32_t* c, std::int16_t* tc, std::uint8_t* out, std::int8_t* oo);
  template <class T>
  static T* rows(std::vector<T>& v, std::size_t n) {
    if (v.size() < 4 * n) v.assign(4 * n, T{});
    return v.data();
  }
  std::vector<std::int16_t> x16_;
  std::vector<std::int32_t> G_[4], T_[4], S_, P_;
  std::vector<std::int16_t> g16_[4], c16_, m16_;
  std::vector<std::uint8_t> out_[8], prev_;
  std::vector<std::int32_t> cell_[8];
  std::vector<std::int16_t> tanh_[8];
  std::int8_t off_[8][4] = {}, prev_off_[4] = {};
  std::vector<std::uint8_t> win_in_[ubrnn::k_window], win_out_[ubrnn::k_window], zero_;
  std::int8_t win_out_off_[ubrnn::k_window][4] = {};
  std::vector<std::int32_t> bcell_;
  std::vector<std::int16_t> btanh_;
  std::vector<std::uint8_t> joined_[ubrnn::k_window], y8_[2];
  std::int8_t join_off_[ubrnn::k_window][2][4] = {};
  std::vector<std::int32_t> acc_;
  std::vector<std::int16_t> final16_;
  std::vector<float> final_[ubrnn::k_window];
  int B_ = 1;
  int rows_in_call_ = 4;  // rows of the current step that hold streams
};

}  // namespace seqnet
