#pragma once
// The LSTM network in single precision (Decode_rnn_imp_float): normalised input rows, recurrent
// layers with peepholes and a projection, fully connected layers (logistic but for the last), the
// stream's adaptation transforms and i-vector per group. Four rows (one per stream of the call)
// share every pass over the weights.
#include "engine/nn/seqnet/rnn/decode_rnn_imp.h"

namespace seqnet {

class Decode_rnn_imp_float final : public Decode_rnn_imp {
 public:
  using Decode_rnn_imp::Decode_rnn_imp;
  void bind_buffers(MLPDecodeRnnInst& inst) override;

 protected:
  void normalize_input(int N, int F, int frame_width, int row_distance) override;
  void forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) override;
  void put_outputs(MlpTask** tasks, int count) override;

 private:
  void fc_layer(int N, int j, int p);
  void lstm_layer(int N, int j, int p);
  const float* area_in(int p) const { return p == 0 ? input_rows_ : areas_[p - 1]; }
  // Adds to row r of a block of width n one vector per row (or the same vector for all).
  static void add_row(float* block, int n, int r, const float* v);

  float* G_[4] = {};
  float* U_[4] = {};
  float* P_[4] = {};
  float* M_ = nullptr;
  float* areas_[10] = {};
  float* A_[10] = {};
  float* B_[10] = {};
  int last_area_ = 0;
};

}  // namespace seqnet
