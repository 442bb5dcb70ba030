#pragma once
// The online block-RNN scorer over the neural library seqnet (rnn_online_ns::rnn_online): each
// frame is copied into a ring of 4 x task_delay frames and pushed as one task on the scorer's
// seqnet handle; the library computes on its own threads and holds frames back until their block
// is final, while the caller goes on feeding. Once the frames fed but not waited for fill the
// ring, the scorer waits for the oldest 4 x task_step tasks and moves the caller's produced
// counter on by as many; at the last frame it flushes and waits for all. So with task_delay d and
// task_step s the caller sees no output for the first 4d frames, then 4s more every 4s frames,
// and all at the last frame. The network outputs are raw (the library's softmax is off); the
// score operations are the recurrent ones over the resource's prior.
//
// Calling order: load_res, start, process_frame per frame (the last one flagged), stop,
// unload_res; one object serves one run. The caller's output buffers (output_size floats each)
// must live until the last frame's call or stop has returned. One thread; no locks.
//
// Every operation that calls seqnet answers 48 "加载模块失败" when the library did not load or
// lacks an entry point. load_res refuses a resource whose task_delay or window_size is 0 or whose
// task_step exceeds its task_delay (the waits would reach past the pushed tasks) with 1281.
#include <cstdint>
#include <vector>

#include "engine/speech/scorers/recurrent_score_slots.h"
#include "engine/speech/scorers/score_ops.h"

struct SeqnetHandleRec;

namespace sres {
class dbn_res_i;
}

namespace rnn_online_ns {

class seqnet_lib;

// The scorer interface: 12 slots in this order.
class rnn_i {
 public:
  virtual ~rnn_i() = default;                                                                         // 0
  virtual int load_res(sres::dbn_res_i* res) = 0;                                                      // 1
  virtual int unload_res() = 0;                                                                        // 2
  virtual int start() = 0;                                                                             // 3
  virtual int stop() = 0;                                                                              // 4
  virtual int restart() = 0;                                                                           // 5
  virtual int process_frame(const float* frame, float* out, int* produced, int flag, bool last) = 0;   // 6
  virtual int log_softmax_range(const float* in, float* out, float scale, int first, int last) = 0;    // 7
  virtual int log_softmax(const float* in, float* out, float scale, int count) = 0;                    // 8
  virtual void prior_subtract(const float* in, float* out, int count, float a, float b, float c) = 0;  // 9
  virtual void score_frame(float* post, float* score, int first, const mlp_ns::dbn_param& param) = 0;  // 10
  virtual void append_max(const float* in, float* out, int index, float offset) = 0;                   // 11
};

class rnn_online final : public mlp_ns::recurrent_score_slots<rnn_i> {
 public:
  // Over the process's seqnet binding, or over lib (tests; it must stay loaded).
  rnn_online();
  explicit rnn_online(seqnet_lib* lib);
  ~rnn_online() override;  // frees the ring and the lists; does not stop or unload
  rnn_online(const rnn_online&) = delete;
  rnn_online& operator=(const rnn_online&) = delete;

  int load_res(sres::dbn_res_i* res) override;
  int unload_res() override;
  int start() override;
  int stop() override;
  int restart() override;
  int process_frame(const float* frame, float* out, int* produced, int flag, bool last) override;

  // What the tests look at.
  int frames_pushed() const { return frames_; }
  int frames_waited() const { return waited_; }
  bool finished() const { return finished_; }
  SeqnetHandleRec* handle() const { return handle_; }

 protected:
  const float* prior_values() const override { return prior(); }
  int prior_width() const override { return width(); }

 private:
  bool usable() const;
  int not_loaded(const char* op) const;
  // Pushes one frame through the ring; false when a task identifier could not be had.
  void push(const float* frame, float* out);
  // Waits for tasks from .. to - 1 in order; false at the first that did not complete.
  bool wait_tasks(int from, int to);
  const float* prior() const;
  int width() const { return output_size_; }

  seqnet_lib* lib_;
  SeqnetHandleRec* handle_ = nullptr;  // the library's opaque handle
  sres::dbn_res_i* res_ = nullptr;
  std::vector<float> ring_;
  int frames_ = 0;
  int waited_ = 0;
  std::vector<void*> tasks_;
  std::vector<float*> outputs_;
  int fea_dim_ = 0, output_size_ = 0, window_size_ = 0, task_delay_ = 0, task_step_ = 0;
  int ring_frames_ = 0, wait_step_ = 0;
  bool finished_ = false;
};

}  // namespace rnn_online_ns
