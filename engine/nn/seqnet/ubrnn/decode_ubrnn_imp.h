#pragma once
// The block-RNN decoder's schedule, shared by its arithmetic forms (Decode_ubrnn_imp): each call
// runs one super-frame (a group of b = 4 frames) of up to four streams through the forward
// layers, keeps layer F-1's output in the stream's ring of the fifteen latest super-frames and
// the forward branch's output in the stream's saved queue, and answers frames only when they
// became final:
//   - a stream whose super-frame w >= 14 has w mod 5 = 4 runs the backward layer over its ring
//     (newest first, 15 steps) and answers super-frames w-14 .. w-10;
//   - once the handle is flushed (flush mark T) and every frame up to T is pending, the rest are
//     answered through one backward pass over as many steps as there are pending super-frames.
// The backward outputs (oldest steps first) are joined with the saved forward outputs and passed
// through the output layers; frame k of super-frame q of block i takes the pending record at
// (i J + q) 4 + k. A task's completion record moves to the stream's pending queue when its
// super-frame is computed (the task is marked finished without a signal) and is signalled when
// its frame is answered; records without an output buffer (the missing frames of a short last
// super-frame) are skipped. A handle flushed after its last whole super-frame was batched sends a
// flush marker (a task without a frame), on which the decoder answers what the stream holds.
//
// The stream's lock guards its queues, pools and ring; it is never held across a product.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/nn/seqnet/rnn/decode_rnn_imp.h"
#include "engine/nn/seqnet/ubrnn/ubrnn_model.h"

namespace seqnet {

class Decode_ubrnn_imp : public Decode_rnn_imp {
 public:
  using Decode_rnn_imp::Decode_rnn_imp;

 protected:
  bool bind_model(const MlpTask* first, int* frames, int* frame_width) override;
  void notify_tasks(MlpTask**, int) override {}
  void forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) final;
  void put_outputs(MlpTask**, int) override {}

  // The form's steps. Layer j for the call's rows, with its history (loaded and stored).
  virtual void layer(int N, int j) = 0;
  // Row r of layer j's new output and its offset, and the bytes of a ring slot or saved part.
  virtual const void* layer_row(int j, int r) const = 0;
  virtual std::uint8_t layer_offset(int, int) const { return 0; }
  virtual std::size_t ring_bytes() const = 0;
  virtual std::size_t saved_bytes() const = 0;
  // Saves row r of the forward branch (layer F) into a pool block (saved_bytes of it).
  virtual void save_row(void* block, int r) const { std::memcpy(block, layer_row(view_->F, r), saved_bytes()); }
  // The stream's ring slot of the form.
  virtual void* ring_slot(RnnStreamState* st, int slot) const = 0;
  // Window input step k of block i (ring_bytes of it are written).
  virtual void* window_in(int k, int i) = 0;
  // The backward layer over W steps of B blocks, the join of J super-frames with the saved
  // outputs (saved_[i J + q], offsets saved_off_), and the output layers: final row q B + i holds
  // b x n floats.
  virtual void backward(int W, int B) = 0;
  virtual void join(int J, int B, int W) = 0;
  virtual void outputs(int J, int B) = 0;
  virtual const float* final_row(int row) const = 0;

  struct pending_record {
    float* out;
    done_record* done;
    SeqnetHandleRec* handle;
    RnnStreamState* state;
    std::int32_t frame;
  };
  struct saved_part {
    void* block;
    RnnStreamState* state;
  };
  // Writes frame k's n values (from k n of its super-frame's final row) into its output buffer.
  virtual void hand_over(const pending_record& rec, const float* row, int k) const {
    std::memcpy(rec.out, row + k * view_->n, sizeof(float) * static_cast<std::size_t>(view_->n));
  }
  const ubrnn::view* view_ = nullptr;
  std::vector<saved_part> saved_;
  std::vector<std::uint8_t> saved_off_;
  std::uint8_t win_in_off_[ubrnn::k_window][4] = {};

 private:
  void save_branch(int N);
  int window_streams(int N);
  void answer(int J, int B, int W);
  void flush_stream(RnnStreamState* st);
  std::vector<pending_record*> pending_;
  bool complete_[4] = {};
};

}  // namespace seqnet
