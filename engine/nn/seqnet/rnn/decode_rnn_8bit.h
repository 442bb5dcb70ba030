#pragma once
// The LSTM network in 8-bit fixed point (Decode_rnn_imp_8bit): 16-bit input features, 8-bit
// weights, 8-bit activations between layers with one offset per row, 32-bit accumulators,
// 16-bit gate values from the tables, and a last fully connected layer whose 16-bit outputs
// (exponent 5) are handed out as floats. The recurrent layers take positions 0 .. K-1 in order and
// the output layer position K. Adaptation and i-vector records are not applied in this form.
#include <cstdint>

#include "engine/nn/seqnet/rnn/decode_rnn_imp.h"

namespace seqnet {

// The fixed-point forms' shared steps. The N input rows (floats, F frames of `width` a row,
// rows `distance` apart) normalised and rewritten in place as 16-bit features with 10 fractional
// bits (an all-zero frame of a CTC network stays zero).
void quantise_rows(const RnnNetRes& net, float* rows, int N, int F, int width, int distance);
// Each task's output values from the 16-bit output rows (R values a group, exponent 5): v / 32,
// or with the softmax parameter (prior x prior factor + v / 32) x factor.
void put_fixed_outputs(const RnnNetRes& net, const std::int16_t* out16, int R, MlpTask** tasks, int count);

class Decode_rnn_imp_8bit final : public Decode_rnn_imp {
 public:
  explicit Decode_rnn_imp_8bit(const kernel_set& k);
  ~Decode_rnn_imp_8bit() override;
  void bind_buffers(MLPDecodeRnnInst& inst) override;
  // The history slice of a layer's output row keeps the row's offset in its last byte.

 protected:
  void normalize_input(int N, int F, int frame_width, int row_distance) override;
  void forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) override;
  void put_outputs(MlpTask** tasks, int count) override;

 private:
  void lstm_layer(int N, int j);
  void output_layer(int N, int K);

  std::int32_t* G_[4] = {};
  std::int32_t* T_[4] = {};
  std::int32_t* S_[3] = {};
  std::uint8_t* areas_[10] = {};
  std::int8_t offsets_[10][8] = {};
  std::int32_t* A_[10] = {};
  std::int16_t* B_[10] = {};
  // Own buffers: two 32-bit scratch buffers and the 16-bit output frames.
  std::int32_t* scratch1_ = nullptr;
  std::int32_t* scratch2_ = nullptr;
  std::int16_t* out16_ = nullptr;
  int rows_ = 4096;  // the row values the own buffers hold (the instance's first rows)
};

}  // namespace seqnet
