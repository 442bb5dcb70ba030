#pragma once
// The recurrent decode instance (MLPDecodeRnnInst): the decoder set's recurrent member. It owns
// one decoder per arithmetic form and network family and the work buffers they all share, and
// hands each batch to the decoder of its first handle's use type and network kind. One instance
// serves one call at a time (the decode worker runs its calls one after the other).
//
// The LSTM and block-RNN networks each in float, 8-bit and 16-bit arithmetic. A 16-bit batch for
// an LSTM network without that form answers 17016 and its tasks end failed.
#include <cstddef>
#include <memory>

#include "engine/nn/seqnet/kernels/kernels.h"
#include "engine/nn/seqnet/rnn/decode_rnn_imp.h"

namespace seqnet {

class MLPDecodeRnnInst final : public mlp_decoder_i {
 public:
  static constexpr std::size_t k_gate_bytes = 65536, k_product_bytes = 576512, k_layer_bytes = 1297408,
                               k_state_bytes = 65536;
  static constexpr int k_input_floats = 2048, k_area_floats = 16384;
  // The values of one row the buffers hold at first (four rows of 4,096 in a gate buffer).
  static constexpr int k_row_values = 4096;

  explicit MLPDecodeRnnInst(const kernel_set& kernels);
  ~MLPDecodeRnnInst() override;
  MLPDecodeRnnInst(const MLPDecodeRnnInst&) = delete;
  MLPDecodeRnnInst& operator=(const MLPDecodeRnnInst&) = delete;
  int decode(MlpTask** tasks, int count, task_callback callback, void* param) override;
  // Grows the shared buffers (and the decoders' own) to rows of row_values values and an input
  // area of input_floats, binding them to every decoder again; smaller sizes keep the buffers.
  void fit(int row_values, int input_floats);
  int row_values() const { return row_values_; }
  int input_floats() const { return input_floats_; }

  // The decoders, in their order: LSTM 8-bit, 16-bit, float; block RNN float, 8-bit, 16-bit.
  std::unique_ptr<Decode_rnn_imp> decoders[6];
  Decode_rnn_imp* used = nullptr;
  // Work buffers, 64-byte aligned and zeroed: three sets of four gate buffers (four rows of
  // row_values), the product buffer, the layer areas (the input area, then ten areas of four
  // rows) and two sets of ten state buffers (four rows). They start at rows of 4,096 values and
  // grow with the widest network decoded.
  void* gates[3][4] = {};
  void* product = nullptr;
  float* layer_areas[11] = {};
  void* states[2][10] = {};

 private:
  void release_buffers();
  void allocate(int row_values, int input_floats);
  void* layer_buffer_ = nullptr;
  int row_values_ = 0, input_floats_ = 0;
};

// A 64-byte aligned zeroed buffer (std::bad_alloc when memory runs out); freed with std::free.
void* zeroed_buffer(std::size_t bytes);

}  // namespace seqnet
