#pragma once
// The base of the recurrent decoders (Decode_rnn_imp) and the one decode sequence they all follow:
// check the batch (four groups of F task slots, one network), gather each group's frames into an
// input row (an empty tail slot repeats the frame before it), normalise, run the layers (the
// first task's callback_phase 1 meanwhile), hand out the outputs, report through the callback and
// signal every task. The forms supply the steps.
//
// A group is one stream's block: its recurrent layers wait on the stream's layer notification
// (j + 10 b) mod 640 before they read its history and set (j + 10 b + 10) mod 640 after they
// wrote it, so calls of one stream on different threads take its blocks in order.
#include <cstdint>
#include <vector>

#include "engine/nn/seqnet/kernels/kernels.h"
#include "engine/nn/seqnet/rnn/rnn_net.h"
#include "engine/nn/seqnet/task_mgr.h"

namespace seqnet {

class MLPDecodeRnnInst;
class RnnStreamState;

// The record of the final report: use type, frames per group, tasks per call, input frame width,
// distance between input rows (floats). The report during the layer pass has the first two.
struct RnnDecodeInfo {
  std::int32_t use_type;
  std::int32_t frames;
  std::int32_t tasks;
  std::int32_t frame_width;
  std::int32_t row_distance;
};

class Decode_rnn_imp : public mlp_decoder_i {
 public:
  explicit Decode_rnn_imp(const kernel_set& k) : k_(k) {}
  ~Decode_rnn_imp() override = default;
  int decode(MlpTask** tasks, int count, task_callback callback, void* param) final;
  // Takes the instance's input area as the input rows (the forms map the rest).
  virtual void bind_buffers(MLPDecodeRnnInst& inst);

 protected:
  virtual void normalize_input(int N, int F, int frame_width, int row_distance) = 0;
  // Binds the batch's network (its first task's model) and gives its frames per group and frame
  // width; false when the task has none. The LSTM forms read the LSTM record.
  virtual bool bind_model(const MlpTask* first, int* frames, int* frame_width);
  virtual void set_res(const RnnNetRes* net) { net_ = net; }
  virtual void notify_tasks(MlpTask** tasks, int count);
  virtual void forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) = 0;
  virtual void put_outputs(MlpTask** tasks, int count) = 0;

  // Layer j's wait and signal for every group of the call (streams without a history take none).
  void wait_layer(int N, int j);
  void signal_layer(int N, int j);
  // The report during the layer pass (after recurrent layer 0).
  void report_layer_pass(task_callback callback, void* param, MlpTask** tasks);

  struct group {
    RnnStreamState* state;
    MlpTask* const* tasks;  // its F task slots in the batch
    std::int32_t block;
    const float* const* adapt;
    const IvecRes* ivec;
  };
  const kernel_set& k_;
  float* input_rows_ = nullptr;
  group groups_[4] = {};
  // Groups headed by a flush marker (a task without a frame): a handle flushed after its last
  // whole group was batched. They are not computed; the decoder answers what the handle holds.
  std::vector<MlpTask*> flush_markers_;
  bool any_adapt_ = false, any_ivec_ = false;
  const RnnNetRes* net_ = nullptr;
  std::int32_t use_type_ = 0;
  int row_width_ = 0;  // values of an input row the first layer reads (bind_model; 0: the frames')
  int frames_ = 0;
};

}  // namespace seqnet
