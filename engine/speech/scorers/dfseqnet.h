#pragma once
// The GPU block-RNN scorer (dfseqnet_ns::dfseqnet) over the outside network library mlp and the
// model its resource manager holds (seqnet_gpu_res_mngr): each frame is copied into a ring of
// 4 x task_delay frames; every window_size frames the block is pushed to the library with an output
// block of its own (appended to the caller's block list; the caller frees the blocks), and the
// library computes it on its own thread. Once the frames not yet waited for fill the ring, the
// scorer waits for the oldest task_step blocks and appends the address of each of their frames'
// outputs to the caller's frame list, moving the produced counter on by 4 x task_step; the last
// frame pushes its zero-padded block, waits for all and delivers every real frame.
//
// Calling order: load_res, start, process_frame per frame (the last one flagged), stop,
// unload_res; one object serves one run. One thread; no locks. The output blocks must stay alive
// until the last frame's call or stop has returned.
//
// Every operation that needs a library answers 48 when it did not load; a GPU number whose
// accelerator does not exist answers 48 with "seqnet_gpu::load_res no accelerator for gpu %d".
// load_res refuses (1281) a resource whose task_delay or window_size is 0, whose task_step
// exceeds its task_delay, or whose window_size is not 4 (the blocks and waits then would not
// fit the ring), and answers 1294 when the manager holds no model.
#include <vector>

#include "engine/nn/outside/outside_api.h"
#include "engine/speech/scorers/recurrent_score_slots.h"

namespace sres {
class dbn_res_i;
}

namespace dfseqnet_ns {

class seqnet_gpu_lib;
class seqnet_gpu_res_mngr;

// The scorer interface: 12 slots in this order.
class rnn_i {
 public:
  virtual ~rnn_i() = default;                                                                         // 0
  virtual int load_res(sres::dbn_res_i* res, int gpu) = 0;                                             // 1
  virtual int unload_res() = 0;                                                                        // 2
  virtual int start() = 0;                                                                             // 3
  virtual int stop() = 0;                                                                              // 4
  virtual int restart() = 0;                                                                           // 5
  virtual int process_frame(const float* frame, std::vector<float*>* frame_outputs, std::vector<float*>* blocks, int* produced,
                            int flag, bool last) = 0;                                                  // 6
  virtual int log_softmax_range(const float* in, float* out, float scale, int first, int last) = 0;    // 7
  virtual int log_softmax(const float* in, float* out, float scale, int count) = 0;                    // 8
  virtual void prior_subtract(const float* in, float* out, int count, float a, float b, float c) = 0;  // 9
  virtual void score_frame(float* post, float* score, int first, const mlp_ns::dbn_param& param) = 0;  // 10
  virtual void append_max(const float* in, float* out, int index, float offset) = 0;                   // 11
};

class dfseqnet final : public mlp_ns::recurrent_score_slots<rnn_i> {
 public:
  // The manager of a GPU number (the process's, or a test's).
  using mngr_source = seqnet_gpu_res_mngr& (*)(int gpu);

  dfseqnet();
  dfseqnet(seqnet_gpu_lib* lib, mngr_source mngr);
  ~dfseqnet() override;  // frees the ring and the task list; does not stop or unload
  dfseqnet(const dfseqnet&) = delete;
  dfseqnet& operator=(const dfseqnet&) = delete;

  int load_res(sres::dbn_res_i* res, int gpu) override;
  int unload_res() override;
  int start() override;
  int stop() override;
  int restart() override;
  int process_frame(const float* frame, std::vector<float*>* frame_outputs, std::vector<float*>* blocks, int* produced, int flag,
                    bool last) override;

  void* handle() const { return handle_; }
  int frames() const { return frames_; }
  int waited() const { return waited_; }
  bool finished() const { return finished_; }
  const outside::resource_pair& pair() const { return pair_; }

 protected:
  const float* prior_values() const override;
  int prior_width() const override { return output_size_; }

 private:
  bool loaded() const;
  int not_loaded(const char* op) const;
  // Pushes the block that starts at ring slot `slot` with output block out.
  void push_block(int slot, float* out);
  // Waits for blocks from .. to - 1; with list, appends their frames' addresses (the last block's
  // first `last_frames` only).
  void wait_blocks(int from, int to, std::vector<float*>* list, int last_frames);
  float* new_block();

  seqnet_gpu_lib* lib_;
  mngr_source mngr_;
  void* handle_ = nullptr;
  sres::dbn_res_i* res_ = nullptr;
  std::vector<float> ring_;
  std::vector<void*> tasks_;
  std::vector<float*> block_list_;  // every block pushed, in order (the caller's, and stop's own)
  int fea_dim_ = 0, output_size_ = 0, window_size_ = 0, task_delay_ = 0, task_step_ = 0;
  int ring_frames_ = 0, wait_step_ = 0;
  int frames_ = 0, waited_ = 0;
  bool finished_ = false;
  outside::resource_pair pair_{nullptr, outside::k_managed_model_kind};
};

// Frees an output block the scorer appended to a caller's block list.
void free_block(float* block);

}  // namespace dfseqnet_ns
