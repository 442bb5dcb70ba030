/*
 * Keeps one decode handle's recurrent state: zeroed buffers cut into slices, block pools, queues
 * and a ring of notifications. Without the history the buffers and pools stay null and most calls
 * return early. bind prepares a start by clearing the history, the queues and the ring,
 * reset_queues does a lighter version of that, and reset_for_stop winds the pools back. The stream
 * lock and the ring's mutexes are taken one after the other, not nested.
 */
#include "engine/nn/seqnet/rnn/rnn_stream_state.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace seqnet {

namespace {
// bytes must be a multiple of 64 to suit aligned_alloc; the k_sizes entries are, and fit_history
// rounds up to one.
void* zeroed64(std::size_t bytes) {
  void* p = std::aligned_alloc(64, bytes);
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, bytes);
  return p;
}
// Sizes of the six buffers: three history buffers, the slices, the two rings.
constexpr std::size_t k_sizes[6] = {163840, 163840, 163840, 245760, 61440, 122880};
}  // namespace

block_pool::block_pool() {
  chunks_.emplace_back(new std::int32_t[k_chunk]());
}

std::int32_t* block_pool::take() {
  if (!returned_.empty()) {
    std::int32_t* b = returned_.back();
    returned_.pop_back();
    // A recycled block keeps its old values; only a new chunk starts zeroed.
    return b;
  }
  if (next_ * k_block >= k_chunk) {
    chunks_.emplace_back(new std::int32_t[k_chunk]());
    next_ = 0;
  }
  return chunks_.back().get() + k_block * next_++;
}

void block_pool::give_back(std::int32_t* block) {
  if (block) returned_.push_back(block);
}

void block_pool::reset() {
  chunks_.resize(1);
  next_ = 0;
  // Emptied too, since it may point into the chunks just freed. Blocks handed out earlier must not
  // be used after this.
  returned_.clear();
}

void layer_notification::wait() {
  vek::MutexLock g(mutex);
  // Testing the flag under the mutex means a set that came before the wait is not lost; with
  // several waiters, one set lets one through.
  cond.wait(g, [&]() REQUIRES(mutex) { return flag; });
  flag = false;
}

void layer_notification::set() {
  vek::MutexLock g(mutex);
  flag = true;
  cond.notify_all();
}

RnnStreamState::RnnStreamState(bool with_history) : history_(with_history), ring_(new layer_notification[k_ring]) {
  if (!history_) return;
  try {
    for (int i = 0; i < 6; ++i) buffers_[i] = zeroed64(k_sizes[i]);
  } catch (...) {
    // The destructor does not run when the constructor throws; entries not yet allocated are null,
    // which free accepts.
    for (void*& b : buffers_) std::free(b);
    throw;
  }
  lay_out_history();
  for (int s = 0; s < k_slots; ++s) {
    slices[s] = static_cast<char*>(buffers_[3]) + s * k_slice;
    out_ring[s] = static_cast<char*>(buffers_[4]) + s * 4096;
    wide_ring[s] = static_cast<char*>(buffers_[5]) + s * 8192;
  }
  for (auto& p : pools) p = std::make_unique<block_pool>();
}

void RnnStreamState::lay_out_history() {
  auto* const out = static_cast<char*>(buffers_[0]);
  auto* const cell = static_cast<char*>(buffers_[1]);
  auto* const th = static_cast<char*>(buffers_[2]);
  for (int j = 0; j < k_layers; ++j) {
    hist_out_[j] = out + j * hist_slice_;
    hist_cell_[j] = cell + j * hist_slice_;
    hist_tanh_[j] = th + j * hist_slice_;
  }
}

void RnnStreamState::fit_history(std::size_t bytes) {
  if (!history_ || bytes <= hist_slice_) return;
  // 20,000 bytes become 20,032.
  const std::size_t slice = (bytes + 63) / 64 * 64;
  void* fresh[3] = {};
  try {
    for (void*& b : fresh) b = zeroed64(slice * k_layers);
  } catch (...) {
    for (void* b : fresh) std::free(b);
    throw;
  }
  // Swapped only once all three exist, so a failed allocation leaves the old history intact.
  // Pointers obtained earlier from hist_output, hist_cell or hist_tanh are stale afterwards.
  for (int i = 0; i < 3; ++i) {
    std::free(buffers_[i]);
    buffers_[i] = fresh[i];
  }
  hist_slice_ = slice;
  lay_out_history();
}

RnnStreamState::~RnnStreamState() {
  for (void* b : buffers_) std::free(b);
}

void RnnStreamState::release_ring() {
  for (int i = 0; i < 10; ++i) ring_[i].set();
  for (int i = 10; i < k_ring; ++i) {
    vek::MutexLock g(ring_[i].mutex);
    ring_[i].flag = false;
  }
}

void RnnStreamState::bind(std::int32_t kind, const void* ivec_entry, const void* model_, const void* adapt_entry) {
  model = model_;
  res_type = kind;
  if (!history_) return;
  adapt_res = adapt_entry;
  ivec_res = ivec_entry && *static_cast<const std::int32_t*>(ivec_entry) == 1 ? ivec_entry : nullptr;
  clear_history();
  {
    vek::MutexLock g(lock);
    for (auto& q : queues) q.clear();
  }
  release_ring();
}

void RnnStreamState::reset_queues(std::int32_t task_counter, bool heterogeneous) {
  if (!history_) return;
  if (!heterogeneous && task_counter > 0) release_ring();
  vek::MutexLock g(lock);
  // Unlike bind, this leaves queues[1] as it is.
  queues[0].clear();
  queues[2].clear();
  queues[3].clear();
  queues[4].clear();
}

void RnnStreamState::clear_history() {
  if (!history_) return;
  for (int i = 0; i < 3; ++i) std::memset(buffers_[i], 0, hist_slice_ * k_layers);
  for (std::int32_t& c : hist_counters) c = 0;
}

void RnnStreamState::reset_for_stop() {
  for (auto& p : pools)
    if (p) p->reset();
  ivec_res = nullptr;
}

}  // namespace seqnet
