#pragma once
// What one caller's passes reuse: the pass's threads (a worker_pool) and its window's buffers,
// kept from one answer to the next so that an answer starts no thread and allocates nothing its
// predecessor's window did not already hold. A state serves one pass at a time; the model keeps
// its idle states (w2v::net) and hands one to each pass.
#include <array>
#include <memory>
#include <vector>

#include "engine/nn/w2v/w2v_quant.h"
#include "engine/nn/w2v/worker_pool.h"

namespace w2v {

struct window_buffers {
  std::vector<float> features;              // frames x the front end's last width
  std::vector<float> h, q, k, v, ctx, tmp;  // frames x hidden
  std::vector<float> wide;                  // frames x intermediate
  std::vector<std::vector<float>> scratch;  // one a thread
  std::vector<double> stats;                // per front-end block: sum, sum of squares per channel
  std::vector<std::array<long, 3>> front_blocks;  // the front end's: first frame computed, first kept, end
  std::vector<float> gn_scale, gn_shift;    // the first layer's group norm over the whole input
  q8_scratch q8;                            // an 8-bit pass's quantised inputs and integer sums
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

 private:
  std::unique_ptr<worker_pool> pool_;
  window_buffers buffers_;
};

}  // namespace w2v
