#pragma once
// The recurrent state of one decode handle (RnnStreamState): what must survive from one decode
// call of a stream to the next, so that calls of one stream may run on different workers in order.
//
// It holds the block-RNN decoder's five queues and three block pools, the layer notification ring
// (640 one-shot notifications that order each recurrent layer's history updates block by block),
// the stream lock, the per-layer history and the block RNN's fifteen-slot rings, the bound
// adaptation and i-vector records and the handle's kind and model. The history, rings, pools and
// counters exist only when bit value 2 of the library default's xnn_mask was set when the state
// was made; that decision is kept for the handle's life.
//
// The exported calls use it on the handle's calling thread while none of the handle's tasks is
// being decoded; the decoders use the lock and the ring from the workers.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/base/mutex.h"

namespace seqnet {

// Blocks of 320 four-byte values cut from chunks of 10,240 (32 a chunk); returned blocks are
// handed out first, new chunks are added when needed.
class block_pool {
 public:
  static constexpr std::size_t k_block = 320, k_chunk = 10240;
  block_pool();
  std::int32_t* take();
  void give_back(std::int32_t* block);
  // Every chunk but the first is freed; the first is handed out again from its start.
  void reset();
  std::size_t chunks() const { return chunks_.size(); }

 private:
  std::vector<std::unique_ptr<std::int32_t[]>> chunks_;
  std::size_t next_ = 0;  // next fresh block of the last chunk
  std::vector<std::int32_t*> returned_;
};

// A flag with a lock and a condition; waiting consumes the flag.
struct layer_notification {
  bool flag = false;
  vek::Mutex mutex;
  vek::CondVar cond;
  void wait();
  void set();
};

class RnnStreamState {
 public:
  static constexpr int k_ring = 640, k_layers = 10, k_slots = 15;
  static constexpr std::size_t k_slice = 16384;

  // create: with_history is bit value 2 of the library default's xnn_mask at this moment.
  explicit RnnStreamState(bool with_history);
  ~RnnStreamState();  // destroy
  RnnStreamState(const RnnStreamState&) = delete;
  RnnStreamState& operator=(const RnnStreamState&) = delete;

  // At start: the model and kind always; with the history also the adaptation record, the
  // i-vector record when its first word is 1, a cleared history, empty queues and a released ring.
  void bind(std::int32_t kind, const void* ivec_entry, const void* model, const void* adapt_entry) EXCLUDES(lock);
  // At reset of a recurrent handle: with the history, releases the ring (device not heterogeneous
  // and task_counter > 0) and empties the first, third, fourth and fifth queues.
  void reset_queues(std::int32_t task_counter, bool heterogeneous) EXCLUDES(lock);
  // Zeroes the three history buffers and counters (the rings keep their contents).
  void clear_history();
  // At stop: the pools go back to one chunk and the i-vector record is unbound.
  void reset_for_stop();
  // Entries 0-9 set (waking their waiters), entries 10-639 cleared: block 0 runs at once.
  void release_ring();
  // Makes each layer's history slices at least `bytes` long (a network wider than the slices'
  // 16,384 bytes), cleared; smaller requests keep the slices.
  void fit_history(std::size_t bytes);
  // The bytes of each history slice (at least k_slice).
  std::size_t hist_slice() const { return hist_slice_; }

  bool has_history() const { return history_; }
  // The history slices of recurrent layer j (hist_slice() bytes each): last output row, cell state,
  // tanh of the cell state; null without the history.
  void* hist_output(int j) const { return hist_out_[j]; }
  void* hist_cell(int j) const { return hist_cell_[j]; }
  void* hist_tanh(int j) const { return hist_tanh_[j]; }
  layer_notification& notification(int index) { return ring_[index % k_ring]; }

  vek::Mutex lock;  // the stream lock
  std::deque<void*> queues[5] GUARDED_BY(lock);
  std::unique_ptr<block_pool> pools[3];
  std::uint8_t ring_offsets[k_slots] = {};
  std::int32_t hist_counters[3] = {};
  std::int32_t block_count = 0;
  const void* adapt_res = nullptr;
  const void* ivec_res = nullptr;
  std::int32_t res_type = 0;
  const void* model = nullptr;

  // The block RNN's buffers: fifteen slices of 16,384 bytes, the ring of the last fifteen
  // super-frames' outputs (slots of 4,096 bytes) and fifteen slots of 8,192 bytes.
  void* slices[k_slots] = {};
  void* out_ring[k_slots] = {};
  void* wide_ring[k_slots] = {};

 private:
  void lay_out_history();
  bool history_;
  std::size_t hist_slice_ = k_slice;
  std::unique_ptr<layer_notification[]> ring_;
  void* buffers_[6] = {};
  void* hist_out_[k_layers] = {};
  void* hist_cell_[k_layers] = {};
  void* hist_tanh_[k_layers] = {};
};

}  // namespace seqnet
