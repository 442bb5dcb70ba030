#pragma once
// The LSTM network in 16-bit fixed point (Decode_rnn_imp_16bit): 16-bit input features (the
// 8-bit form's quantisation), 16-bit weights and rows between layers, 32-bit accumulators and cell
// states, 16-bit gate values from the tables, one output layer whose 16-bit outputs (exponent 5)
// are handed out as the 8-bit form's are. Recurrent layers take positions 0 .. K-1 in order and
// the output layer position K. A call with adaptation records takes each group's 16-bit output-gate
// peephole from its record (entry 544 + j; a group without a record keeps the layer's own); no
// other adaptation or i-vector record is applied in this form.
//
// The heavy products are jobs: four gate jobs per recurrent layer and one job per output frame of
// the output layer, queued on two process-wide job pools and waited for. The pools are not started
// by the library; while a pool has no threads its jobs run on the calling thread, in order (a job
// nobody takes would hang the layer). Either way the results are the same.
//
// A gate job k of layer j (gates in the order input, forget, output, cell input), over the call's
// N rows: a = W_k x + bias_k (exponent B(j) = e16_acc[j]; the input weights have B(j) less the
// input's bits: 10 for layer 0, e16_out[j-1] after it), u = U_k h(t-1) (exponent F(j) + D(j):
// recurrent weights e16_rec[j] by the previous output row, e16_out[j]). The input and forget
// gates add u and their peephole times tanh(c(t-1)) (exponent A(j) + Et) aligned to B(j), and
// become logistic values (exponent Es); the cell input adds u and becomes a tanh value (Et); the
// output gate leaves a in its recurrent buffer and u in the product buffer (aligned to B(j) when
// the call has adaptation). A frame job f: the output layer's rows f w .. f w + w - 1 (w the output
// width) for the N rows, rounded to exponent 5 with saturation.
#include <cstdint>

#include "engine/nn/seqnet/rnn/decode_rnn_imp.h"

namespace seqnet {

// The two job pools (gate jobs, frame jobs) and their start (threads each) and stop.
Thread_pool<Tsk_i>& lstm16_gate_pool();
Thread_pool<Tsk_i>& lstm16_frame_pool();
void start_lstm16_jobs(int threads);
void stop_lstm16_jobs();

class Decode_rnn_imp_16bit final : public Decode_rnn_imp {
 public:
  static constexpr int k_frame_jobs = 16;
  explicit Decode_rnn_imp_16bit(const kernel_set& k);
  ~Decode_rnn_imp_16bit() override;
  void bind_buffers(MLPDecodeRnnInst& inst) override;

  // The jobs' work (called by a pool's thread or the layer's).
  void gate_job(int k, int j, int N);
  void frame_job(int f, int N);

 protected:
  void normalize_input(int N, int F, int frame_width, int row_distance) override;
  void forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) override;
  void put_outputs(MlpTask** tasks, int count) override;

 private:
  struct job final : Tsk_i {
    Decode_rnn_imp_16bit* owner = nullptr;
    bool gate = true;
    int index = 0, layer = 0, rows = 0;
    int svc(MlpDecoders*, int, task_callback, void*) override;
  };
  void run_jobs(Thread_pool<Tsk_i>& pool, job* jobs, int count);
  void lstm_layer(int N, int j);

  job gate_jobs_[4];
  job frame_jobs_[k_frame_jobs];
  std::int16_t* gate16_[4] = {};  // i, f, (unused), g as 16-bit values
  std::int32_t* acc_[4] = {};     // input part and bias per gate; gate o's is its recurrent buffer
  std::int32_t* rec_[4] = {};     // recurrent part per gate
  std::int32_t* product_ = nullptr;
  std::int16_t* areas_[10] = {};
  std::int32_t* A_[10] = {};
  std::int16_t* B_[10] = {};
  std::int16_t* m16_ = nullptr;
  std::int32_t* out32_ = nullptr;
  std::int16_t* out16_ = nullptr;
  int rows_ = 4096;  // the row values the own buffers hold (the instance's first rows)
};

}  // namespace seqnet
