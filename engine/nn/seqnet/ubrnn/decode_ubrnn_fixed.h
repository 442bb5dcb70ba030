#pragma once
// The block-RNN decoder in fixed point, one schedule for both forms (Decode_ubrnn_fixed):
// 16-bit input features (10 fractional bits), 32-bit accumulators, the table-driven logistic and
// tanh, 16-bit peepholes and projections, the last output layer's 16-bit values (exponent 5)
// handed over as value / 32.
//   - Decode_ubrnn_imp_8bit: 16-bit input weights in layer 0, 8-bit weights and unsigned 8-bit
//     activations with one offset per row elsewhere; joined parts of 175 bytes; output layer 0
//     rectified and quantised to bytes without an offset, the later ones with offsets.
//   - Decode_ubrnn_imp_16bit: every matrix 16-bit (the 8-bit weights widened at their exponents),
//     signed 16-bit activations at the same exponents without offsets; joined parts of 300
//     values; with the softmax parameter on, each value becomes (prior x prior factor + v / 32) x
//     factor, as the LSTM forms write.
// Layer 0 takes the features at exponent 10 in both forms, and output layer 0 the joined parts at
// the exponent of the backward layer's input.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/nn/seqnet/ubrnn/decode_ubrnn_imp.h"

namespace seqnet {

template <bool Wide>
class Decode_ubrnn_fixed : public Decode_ubrnn_imp {
 public:
  using act = std::conditional_t<Wide, std::int16_t, std::uint8_t>;  // an activation
  static constexpr int k_part = Wide ? ubrnn::k_join16 : ubrnn::k_join8;
  explicit Decode_ubrnn_fixed(const kernel_set& k) : Decode_ubrnn_imp(k) {}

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
  // One step of layer l (exponent position j) over the call's rows: the input (16-bit features
  // for layer 0, else activations with offsets xo), the previous output r with offsets ro, the
  // cell and its tanh (updated in place) into out with offsets oo (the 8-bit form's).
  void step(const ubrnn::lstm_layer_q& l, int j, const void* x, const std::int8_t* xo, const act* r,
            const std::int8_t* ro, std::int32_t* c, std::int16_t* tc, act* out, std::int8_t* oo);
  // The product of a weight matrix (8-bit or 16-bit as the form reads it) with four rows.
  void product(int n, int M, const std::vector<std::int8_t>& W8, const std::vector<std::int16_t>& W16, const act* x,
               std::int32_t* out) const;
  template <class T>
  static T* rows(std::vector<T>& v, std::size_t n) {
    if (v.size() < 4 * n) v.assign(4 * n, T{});
    return v.data();
  }
  std::vector<std::int16_t> x16_;
  std::vector<std::int32_t> G_[4], T_[4], S_, P_;
  std::vector<std::int16_t> g16_[4], c16_, m16_;
  std::vector<act> out_[8];
  std::vector<std::int32_t> cell_[8];
  std::vector<std::int16_t> tanh_[8];
  std::int8_t off_[8][4] = {};
  std::vector<act> win_in_[ubrnn::k_window], win_out_[ubrnn::k_window], zero_;
  std::int8_t win_out_off_[ubrnn::k_window][4] = {};
  std::vector<std::int32_t> bcell_;
  std::vector<std::int16_t> btanh_;
  std::vector<act> joined_[ubrnn::k_window], y_[2];
  std::int8_t join_off_[ubrnn::k_window][2][4] = {};
  std::vector<std::int32_t> acc_;
  std::vector<std::int16_t> final16_;
  std::vector<float> final_[ubrnn::k_window];
  int B_ = 1;
  int rows_in_call_ = 4;  // rows of the current step that hold streams
};

class Decode_ubrnn_imp_8bit final : public Decode_ubrnn_fixed<false> {
 public:
  using Decode_ubrnn_fixed<false>::Decode_ubrnn_fixed;
};

class Decode_ubrnn_imp_16bit final : public Decode_ubrnn_fixed<true> {
 public:
  using Decode_ubrnn_fixed<true>::Decode_ubrnn_fixed;

 protected:
  void hand_over(const pending_record& rec, const float* row, int k) const override;
};

extern template class Decode_ubrnn_fixed<false>;
extern template class Decode_ubrnn_fixed<true>;

}  // namespace seqnet
