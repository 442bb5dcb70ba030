/*
 * Lends out the pooled buffers and integer cells used around the network, and gives the hidden
 * value buffer its frame layout. Each take function has a give_back that must get the same pools,
 * and both accept null and then do nothing. A hidden value frame is dim_ 16-bit values, and the
 * readers and the frame header derive their sizes from that.
 */
#include "engine/speech/submodules/dnn_buffers.h"

#include <algorithm>
#include <limits>
#include <new>

#include "engine/data/pools/heap_mgr.h"
#include "platform/base/mutex.h"

namespace speechproc {

namespace {

constexpr std::size_t k_first = 1, k_growth = 10;

// Sizes that are not positive or exceed 32 bits become 0: 40000 values by 30000 frames at 2 bytes
// is 2.4 billion, over the limit of 2147483647.
std::int32_t positive_size(long long v) {
  return v > 0 && v <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(v) : 0;
}

}  // namespace

// The new buffer takes over this one's dimensions and initial capacity but none of its data; null
// when memory runs out.
data_buffer<short>* hidden_value_buffer::make_new() {
  auto* b = new (std::nothrow) hidden_value_buffer;
  if (!b) return nullptr;
  b->dim_ = dim_;
  b->order_ = 1;
  b->init_capacity_ = init_capacity_;
  return b;
}

std::int32_t hidden_value_buffer::set_dims(int dim, int frames) {
  vek::RecursiveMutexLock g(mutex());
  dim_ = dim;
  order_ = 1;
  // The product is formed in 64 bits so that positive_size sees the true value; 440 values by 100
  // frames give 88000 bytes.
  init_capacity_ = dim > 0 && frames > 0 ? positive_size(static_cast<long long>(dim) * frames * 2) : 0;
  return init_capacity_;
}

data_buffer<short>::reader* hidden_value_buffer::reader_by_kind(int kind, const char* name) {
  // Without a dimension a frame would be 0 bytes long, so set_dims has to come first.
  if (kind != k_frame_reader || dim_ <= 0) return nullptr;
  const auto frame = static_cast<std::uint32_t>(dim_) * 2;
  return open_reader(frame, frame, name);
}

frame_head* hidden_value_buffer::frame_info(frame_head* head, bool) {
  vek::RecursiveMutexLock g(mutex());
  const long long frame = static_cast<long long>(std::max(dim_, 0)) * 2;
  // Only whole frames count: with 100 values a frame, 450 bytes hold 2 frames and 200 values are
  // reported.
  const long long frames = frame > 0 ? data_size() / frame : 0;
  frame_head_set(head, static_cast<std::int32_t>(std::min<long long>(frames * dim_, std::numeric_limits<std::int32_t>::max())),
                 static_cast<std::int16_t>(std::min<long long>(frame, 0x7FFF)), feature_buffer<float>::k_kind);
  return head;
}

score_buffer* take_score_buffer(heap_mgr* pools) {
  auto* pool = pools ? pools->get_pool<pool_with_reset<score_buffer>>(k_first, k_growth) : nullptr;
  return pool ? pool->alloc() : nullptr;
}

void give_back(score_buffer* buffer, heap_mgr* pools) {
  auto* pool = pools && buffer ? pools->get_pool<pool_with_reset<score_buffer>>(k_first, k_growth) : nullptr;
  if (!pool) return;
  // Ring mode is switched off before recycling, so the next taker does not inherit it.
  buffer->set_ring(false);
  pool->recycle(buffer);
}

hidden_value_buffer* take_hidden_buffer(heap_mgr* pools) {
  auto* pool = pools ? pools->get_pool<pool_with_reset<hidden_value_buffer>>(k_first, k_growth) : nullptr;
  return pool ? pool->alloc() : nullptr;
}

void give_back(hidden_value_buffer* buffer, heap_mgr* pools) {
  auto* pool = pools && buffer ? pools->get_pool<pool_with_reset<hidden_value_buffer>>(k_first, k_growth) : nullptr;
  if (pool) pool->recycle(buffer);
}

std::int32_t* take_cell(heap_mgr* pools) {
  auto* pool = value_pool_of<std::int32_t>(pools);
  return pool ? pool->alloc() : nullptr;
}

void give_back(std::int32_t* cell, heap_mgr* pools) {
  auto* pool = cell ? value_pool_of<std::int32_t>(pools) : nullptr;
  if (pool) pool->recycle(cell);
}

}  // namespace speechproc
