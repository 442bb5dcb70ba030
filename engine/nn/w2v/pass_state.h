#pragma once
// What one caller's passes reuse: the pass's threads (a worker_pool) and its window's buffers,
// kept from one answer to the next so that an answer starts no thread and allocates nothing its
// predecessor's window did not already hold (the model gives a long window's buffers back once
// its pass ends: load_options::kept_buffer_bytes). A state serves one pass at a time; the model keeps
// its idle states (w2v::net) and hands one to each pass.
#include <array>
#include <memory>
#include <vector>

#include "engine/nn/w2v/w2v_quant.h"
#include "engine/nn/w2v/worker_pool.h"

namespace w2v {

// The space the steps of a window share, one phase at a time: the front end's rows (a part a
// thread), the positional convolution's patches, then each layer's queries, keys, values and
// contexts (the feed-forward's wide rows over them once they are read), the residual's rows and the
// attention's scores (a head's a thread). Grown only between two steps, never while the workers
// run, and without copying (its old contents are not kept), so a window holds the largest of its
// phases rather than all of them side by side.
class work_space {
 public:
  // At least floats values (contents undefined), on a 64-byte boundary. Throws std::bad_alloc.
  float* at_least(std::size_t floats);
  float* data() { return data_.get(); }
  std::size_t bytes() const { return size_ * sizeof(float); }
  void release() {
    data_.reset();
    size_ = 0;
  }

 private:
  struct freer {
    void operator()(float* p) const;
  };
  std::unique_ptr<float, freer> data_;
  std::size_t size_ = 0;
};

struct window_buffers {
  std::vector<float> features;              // frames x the front end's last width
  std::vector<float> h;                     // frames x hidden: the rows every layer reads and writes
  work_space work;                          // the steps' shared space (above)
  std::vector<double> stats;                // per front-end block: sum, sum of squares per channel
  std::vector<std::array<long, 3>> front_blocks;  // the front end's: first frame computed, first kept, end
  std::vector<float> gn_scale, gn_shift;    // the first layer's group norm over the whole input
  q8_scratch q8;                            // an 8-bit pass's quantised inputs and integer sums

  // The bytes the buffers hold (their capacity), and all of them given back (the next window
  // allocates what it needs again).
  std::size_t bytes() const;
  void release();
};

class pass_state {
 public:
  // Throws std::system_error when the workers cannot start, std::bad_alloc.
  explicit pass_state(int threads);
  pass_state(const pass_state&) = delete;
  pass_state& operator=(const pass_state&) = delete;

  int threads() const { return pool_->threads(); }
  worker_pool& pool() { return *pool_; }
  window_buffers& buffers() { return buffers_; }
  const window_buffers& buffers() const { return buffers_; }

 private:
  std::unique_ptr<worker_pool> pool_;
  window_buffers buffers_;
};

}  // namespace w2v
