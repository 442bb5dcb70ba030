#pragma once
// The DNN decode instance: the decoder set's feed-forward member (made by create_dnn_decoder on
// the processor device). One call scores a batch of DNN tasks of one model and use type (the first
// task's): the buffers grow to the largest model first, the windows are copied and normalised
// (and converted to int16 for the fixed-point forms), the use type's form runs the layers, the
// scores go to each task's output buffer with its own handle's parameters, the caller's callback
// hears once and the tasks' records are signalled, last to first. Batches of more than four
// frames (4 * K for block networks) are scored four (4 * K) at a time.
//
// A call that fails (an unknown use type: 17016) neither reports nor signals: the task manager
// fails its tasks, so their waits answer 0 at once. One call runs at a time (the single decode
// worker); the instance takes no lock.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/nn/seqnet/dnn/decode_online_imp.h"
#include "engine/nn/seqnet/task_mgr.h"

namespace seqnet {

class MlpDecodeInstBase : public mlp_decoder_i {
 public:
  ~MlpDecodeInstBase() override = default;
};

class MLPDecodeDNNInst : public MlpDecodeInstBase {
 public:
  static constexpr std::int32_t k_start_capacity = 9024;
  // frames: the frames the buffers hold per unit of block factor (4, or 1024 on the heterogeneous
  // device).
  explicit MLPDecodeDNNInst(int frames);
  ~MLPDecodeDNNInst() override;
  MLPDecodeDNNInst(const MLPDecodeDNNInst&) = delete;
  MLPDecodeDNNInst& operator=(const MLPDecodeDNNInst&) = delete;

  int decode(MlpTask** tasks, int count, task_callback callback, void* param) override;
  virtual int bindModel(const DnnModelRes* model, std::int32_t use_type) = 0;
  virtual int afterDecode() = 0;
  virtual int normalizeBufs(MlpTask** tasks, int count) = 0;
  virtual int forward(MlpTask** tasks, int count) = 0;
  virtual int updateOutput(MlpTask** tasks, int count) = 0;

  std::int32_t use_type = MLP_USE_UNSET;
  // The record computed (the handle's padded copy when it has one) and the caller's sizes.
  const DnnModelRes* model = nullptr;
  std::int32_t caller_in = 0, caller_out = 0, caller_first = 0;
  std::int32_t capacity = k_start_capacity;
  std::int32_t block_cap = 1;
  dnn_buffers buffers;

 protected:
  // Grows both buffers to the model (its largest width and block factor); never shrinks.
  void ensureBuffers(const DnnModelRes& m);
  void gatherInputs(MlpTask** tasks, int count);

 private:
  void allocate();
  void release();
  int frames_;
};

class Decode_online final : public MLPDecodeDNNInst {
 public:
  Decode_online(const kernel_set& kernels, int frames = 4);
  int bindModel(const DnnModelRes* model, std::int32_t use_type) override;
  int afterDecode() override { return 0; }
  int normalizeBufs(MlpTask** tasks, int count) override;
  int forward(MlpTask** tasks, int count) override;
  int updateOutput(MlpTask** tasks, int count) override;

 private:
  const kernel_set& kernels_;
  Decode_online_imp_8bit fix8_;
  Decode_online_imp_16bit fix16_;
  Decode_online_imp_float float_;
  Decode_online_imp* bound_ = nullptr;
};

}  // namespace seqnet
