#pragma once
// The block-RNN scorer over the outside library rnn (rnn_ns::rnn): frames gather in an input block
// of window_size frames; a full block, or the last frame's block padded with copies of the last
// frame, goes to RNNDecodeModuleTransform with the caller's reset flag, and the outputs of the
// block's real frames are copied into the caller's output buffers in feeding order. So outputs
// arrive window_size at a time after every window_size-th frame, and the rest after the last one.
// The library computes on the calling thread; the outputs of row i lie at i x output_size.
//
// Calling order: load_res, start, process_frame per frame (the last one flagged), stop,
// unload_res; one object serves one run. One thread; no locks.
//
// Every operation that needs the library answers 48 "加载模块失败" when it did not load. The
// network handed to the library is the resource's weight blob, which is given without its size:
// load_res refuses (1281) a resource whose blob is shorter than its descriptor says, or whose
// window_size, fea_dim or output_size is not positive; start refuses (0x80000000) a network whose
// head is not the resource's (the library would read and write blocks of another size).
#include <cstdint>
#include <vector>

#include "engine/speech/scorers/recurrent_score_slots.h"
#include "engine/speech/scorers/rnn_online.h"

namespace rnn_ns {

class rnn_lib;

// The scorer interface: the 12 slots of the online recurrent scorer.
using rnn_i = rnn_online_ns::rnn_i;

class rnn final : public mlp_ns::recurrent_score_slots<rnn_i> {
 public:
  // Over the process's binding, or over lib (tests).
  rnn();
  explicit rnn(rnn_lib* lib);
  ~rnn() override;  // frees the blocks and the list; does not stop
  rnn(const rnn&) = delete;
  rnn& operator=(const rnn&) = delete;

  int load_res(sres::dbn_res_i* res) override;
  int unload_res() override;
  int start() override;
  int stop() override;
  int restart() override;
  int process_frame(const float* frame, float* out, int* produced, int flag, bool last) override;

  std::uint64_t handle() const { return handle_; }
  int delivered() const { return delivered_; }

 protected:
  const float* prior_values() const override;
  int prior_width() const override { return output_size_; }

 private:
  bool loaded() const;
  int not_loaded(const char* op) const;

  rnn_lib* lib_;
  std::uint64_t handle_ = 0;
  sres::dbn_res_i* res_ = nullptr;
  std::vector<float> in_, out_;
  int fea_dim_ = 0, output_size_ = 0, window_size_ = 0;
  int position_ = 0, delivered_ = 0;
  std::vector<float*> outputs_;
};

}  // namespace rnn_ns
