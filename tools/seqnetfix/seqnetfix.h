#pragma once
// Fixture builder of the neural library's LSTM network records (RnnNetRes) from seeded weights:
// the float form, and optionally its 8-bit form (weights quantised with fixed exponents, row-sum
// tables, a prior), adaptation defaults and adaptation and i-vector records. Everything lives in
// the fixture (16-byte aligned arrays); the record points into it. No trained weights.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "engine/nn/seqnet/rnn/rnn_net.h"
#include "tools/seqnetfix/seeded.h"

namespace seqnetfix {

struct net_shape {
  std::int32_t kind = 3;  // MLP_RES_RNN or MLP_RES_RNN_CTC
  int frame_width = 16;
  int frames = 3;
  int out_width = 4;
  std::vector<int> cells = {32, 32};        // cell width of each recurrent layer (positions 0 ..)
  std::vector<int> projections = {32, 32};  // its projection width
  std::vector<int> fc_rows = {32, 12};      // the fully connected layers after them; the last: outputs
  bool eight_bit = false;                   // also the 8-bit form (one fully connected layer)
  bool adapt_tables = false;                // the network's default adaptation transforms
  unsigned seed = 1;
  bool sixteen_bit = false;                 // also the 16-bit form (one fully connected layer)
};

// The exponents of the 8-bit form (the fixture's choice; the record holds them per matrix).
struct exponents {
  static constexpr int in_w0 = 14, w = 7, u = 7, acc = 12, peep = 12, proj = 14, m = 12, x = 5, fc_w = 7, fc_acc = 12;
  static constexpr int tanh = 13, sigmoid = 14, cell = 27;
};
// The exponents of the 16-bit form: input features 10, gate accumulators 24 (input weights 14 on
// layer 0, 12 after it), recurrent weights 14, peepholes 14, projections 14 (bias 28), cell
// outputs 14, layer rows 12, tanh 13, logistic 14, cell 27, output weights 14, accumulator 26.
struct exponents16 {
  static constexpr int in = 10, acc = 24, rec = 14, peep = 14, proj = 14, m = 14, out = 12, fc_w = 14, fc_acc = 26;
  static constexpr int tanh = 13, sigmoid = 14, cell = 27;
};

class fixture {
 public:
  explicit fixture(const net_shape& s);
  const seqnet::RnnNetRes* net() const { return &net_; }
  seqnet::RnnNetRes* mutable_net() { return &net_; }
  const net_shape& shape() const { return shape_; }
  // An adaptation record (k_rnn_adapt_entries pointers) with seeded transforms, biases and
  // output-gate peepholes for every recurrent and fully connected layer.
  const void* adaptation(unsigned seed);
  // An i-vector record of the recurrent kind (first word 1) for recurrent layer 0's gate width.
  const seqnet::IvecRes* ivec(unsigned seed, int length = -1);

 private:
  template <class T>
  T* alloc(std::size_t n) {
    return arena_.alloc<T>(n);
  }
  float* random_floats(std::size_t n, float scale) { return arena_.random_floats(n, scale); }
  net_shape shape_;
  arena arena_;
  void build_sixteen_bit();
  std::vector<seqnet::LstmLayerRes> lstm_, lstm8_, lstm16_;
  std::vector<seqnet::FcLayerRes> fc_, fc8_, fc16_;
  std::vector<std::int32_t> rec_list_, fc_list_;
  std::vector<const float*> rec_adapt_, fc_adapt_;
  std::vector<std::vector<const float*>> adapt_records_;
  std::deque<seqnet::IvecRes> ivecs_;
  seqnet::RnnNetRes net_{};
};

}  // namespace seqnetfix
