#include "engine/nn/seqnet/ubrnn/decode_ubrnn_imp.h"

#include <cstring>
#include <new>

#include "engine/nn/seqnet/rnn/rnn_stream_state.h"
#include "engine/nn/seqnet/seqnet_handle.h"
#include "platform/base/mutex.h"

namespace seqnet {

namespace {

using ubrnn::k_window;
using ubrnn::k_window_step;

// Stream queues of the block RNN: 0 pending output records, 2 saved forward-branch outputs, 3
// their offsets (all emptied by a reset). Pool 0 holds the pending records, pool 1 the saved
// outputs.
constexpr int k_pending = 0, k_saved = 2, k_saved_off = 3;

void* as_ptr(std::uint8_t v) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(v)); }
std::uint8_t as_byte(void* p) { return static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(p)); }

// True when super-frame w closes a window of the backward layer.
bool closes_window(std::int32_t w) { return w >= k_window - 1 && w % k_window_step == k_window_step - 1; }

}  // namespace

bool Decode_ubrnn_imp::bind_model(const MlpTask* first, int* frames, int* frame_width) {
  view_ = first->handle ? static_cast<const ubrnn::view*>(first->handle->net_view) : nullptr;
  if (!view_ || view_->misfit) return false;
  *frames = view_->b;
  *frame_width = view_->fea_dim;
  return true;
}

void Decode_ubrnn_imp::forward_layers(int N, task_callback callback, void* param, MlpTask** tasks) {
  for (bool& c : complete_) c = false;
  saved_.clear();
  saved_off_.clear();
  pending_.clear();
  const int F = view_->F, G = view_->G;
  int B = 0;
  for (int j = 0; j < F + G; ++j) {
    wait_layer(N, j);
    layer(N, j);
    if (j == F) save_branch(N);
    if (j == F - 1) B = window_streams(N);
    signal_layer(N, j);
    if (j == 0) report_layer_pass(callback, param, tasks);
  }
  if (B > 0) answer(k_window_step, B, k_window);
  for (int r = 0; r < N; ++r)
    if (complete_[r]) flush_stream(groups_[r].state);
  // A handle flushed after its last super-frame was computed: its stream is complete when every
  // frame up to the flush mark is pending.
  for (MlpTask* marker : flush_markers_) {
    RnnStreamState* st = marker->handle->rnn_state.get();
    bool complete = false;
    {
      vek::MutexLock g(st->lock);
      const auto& q = st->queues[k_pending];
      const std::int32_t T = marker->handle->flush_mark;
      complete = T > 0 && !q.empty() &&
                 T - static_cast<const pending_record*>(q.front())->frame == static_cast<std::int32_t>(q.size());
    }
    if (complete) flush_stream(st);
  }
}

// The forward branch's output of every stream is saved; a stream whose window closes hands its
// five oldest saved outputs to this call.
void Decode_ubrnn_imp::save_branch(int N) {
  const int F = view_->F;
  for (int r = 0; r < N; ++r) {
    RnnStreamState* st = groups_[r].state;
    vek::MutexLock g(st->lock);
    std::int32_t* block = st->pools[1]->take();
    save_row(block, r);
    st->queues[k_saved].push_back(block);
    st->queues[k_saved_off].push_back(as_ptr(layer_offset(F, r)));
    if (closes_window(groups_[r].block)) {
      for (int q = 0; q < k_window_step && !st->queues[k_saved].empty(); ++q) {
        saved_.push_back({st->queues[k_saved].front(), st});
        saved_off_.push_back(as_byte(st->queues[k_saved_off].front()));
        st->queues[k_saved].pop_front();
        st->queues[k_saved_off].pop_front();
      }
    }
  }
}

// Layer F-1's output goes into the stream's ring, the group's tasks become pending records, and
// each stream whose window closes becomes a block of the backward pass. Returns the blocks.
int Decode_ubrnn_imp::window_streams(int N) {
  const int F = view_->F, b = view_->b;
  int B = 0;
  for (int r = 0; r < N; ++r) {
    RnnStreamState* st = groups_[r].state;
    const std::int32_t w = groups_[r].block;
    vek::MutexLock g(st->lock);
    for (int s = 0; s < b; ++s) {
      MlpTask* t = groups_[r].tasks[s];
      if (!t) continue;
      void* slot = st->pools[0]->take();
      st->queues[k_pending].push_back(new (slot) pending_record{static_cast<float*>(t->out_scores), t->done_record_,
                                                                 t->handle, st, t->seq});
      t->finished = true;  // answered when its frame becomes final
    }
    std::memcpy(ring_slot(st, w % k_window), layer_row(F - 1, r), ring_bytes());
    st->ring_offsets[w % k_window] = layer_offset(F - 1, r);
    if (closes_window(w)) {
      for (int k = 0; k < k_window; ++k) {
        const int slot = static_cast<int>((w - k) % k_window);
        std::memcpy(window_in(k, B), ring_slot(st, slot), ring_bytes());
        win_in_off_[k][B] = st->ring_offsets[slot];
      }
      for (int k = 0; k < k_window_step * b && !st->queues[k_pending].empty(); ++k) {
        pending_.push_back(static_cast<pending_record*>(st->queues[k_pending].front()));
        st->queues[k_pending].pop_front();
      }
      ++B;
    }
    const std::int32_t T = groups_[r].tasks[0]->handle->flush_mark;
    const auto& q = st->queues[k_pending];
    if (T > 0 && !q.empty() &&
        T - static_cast<const pending_record*>(q.front())->frame == static_cast<std::int32_t>(q.size()))
      complete_[r] = true;
  }
  return B;
}

// Backward pass, join and output layers over J super-frames of B blocks, then the hand-over:
// the pool blocks go back before any frame is signalled (a signalled handle may go at once).
void Decode_ubrnn_imp::answer(int J, int B, int W) {
  backward(W, B);
  join(J, B, W);
  for (const saved_part& s : saved_) {
    vek::MutexLock g(s.state->lock);
    s.state->pools[1]->give_back(static_cast<std::int32_t*>(s.block));
  }
  saved_.clear();
  saved_off_.clear();
  outputs(J, B);
  const int b = view_->b;
  std::vector<pending_record> done;
  done.reserve(pending_.size());
  for (int i = 0; i < B; ++i)
    for (int q = 0; q < J; ++q) {
      const float* row = final_row(q * B + i);
      for (int k = 0; k < b; ++k) {
        const std::size_t at = static_cast<std::size_t>((i * J + q) * 4 + k);
        if (at >= pending_.size() || !pending_[at]) continue;
        const pending_record rec = *pending_[at];
        if (rec.out) hand_over(rec, row, k);
        done.push_back(rec);
      }
    }
  for (pending_record* p : pending_) {
    if (!p) continue;
    vek::MutexLock g(p->state->lock);
    p->state->pools[0]->give_back(reinterpret_cast<std::int32_t*>(p));
  }
  pending_.clear();
  for (const pending_record& rec : done)
    if (rec.done) finish_record(rec.done, rec.handle, true);
}

// The flushed stream's pending super-frames: ring slots D-1 .. D-C (newest first) as one block.
void Decode_ubrnn_imp::flush_stream(RnnStreamState* st) {
  const int b = view_->b;
  int C = 0;
  {
    vek::MutexLock g(st->lock);
    auto& q = st->queues[k_pending];
    if (q.empty()) return;
    const auto* oldest = static_cast<const pending_record*>(q.front());
    const std::int32_t T = oldest->handle->flush_mark;
    const std::int32_t m = oldest->frame;
    const int D = (T + b - 1) / b;
    C = (T - m + b - 1) / b;
    if (C < 1 || C > k_window - 1) C = 0;
    for (void* p : q) pending_.push_back(static_cast<pending_record*>(p));
    q.clear();
    while (static_cast<int>(pending_.size()) < b * C) pending_.push_back(nullptr);
    for (int k = 0; k < C && !st->queues[k_saved].empty(); ++k) {
      saved_.push_back({st->queues[k_saved].front(), st});
      saved_off_.push_back(as_byte(st->queues[k_saved_off].front()));
      st->queues[k_saved].pop_front();
      st->queues[k_saved_off].pop_front();
    }
    for (int k = 0; k < C; ++k) {
      const int slot = (D - 1 - k) % k_window;
      std::memcpy(window_in(k, 0), ring_slot(st, slot), ring_bytes());
      win_in_off_[k][0] = st->ring_offsets[slot];
    }
  }
  if (C > 0) answer(C, 1, C);
}

}  // namespace seqnet
