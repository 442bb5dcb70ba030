/*
 * Measures and frees the buffers that one pass leaves for the next, and grows the shared work
 * space. Vectors are counted by capacity, so memory held but not in use is included.
 */
#include "engine/nn/w2v/pass_state.h"

#include <cstdlib>
#include <new>

namespace w2v {

namespace {

template <typename T>
std::size_t held(const std::vector<T>& v) {
  return v.capacity() * sizeof(T);
}

template <typename T>
void drop(std::vector<T>& v) {
  // Swapping with an empty vector frees the storage; clear() would keep the capacity.
  std::vector<T>().swap(v);
}

}  // namespace

void work_space::freer::operator()(float* p) const { std::free(p); }

float* work_space::at_least(std::size_t floats) {
  if (floats > size_) {
    // The old space goes first: its contents are not kept, and the two never stand side by side.
    release();
    // aligned_alloc is given a multiple of its alignment: 20 floats are 80 bytes, rounded up to
    // 128, while size_ records the 20.
    const std::size_t bytes = (floats * sizeof(float) + 63) / 64 * 64;
    data_.reset(static_cast<float*>(std::aligned_alloc(64, bytes)));
    if (!data_) throw std::bad_alloc();
    size_ = floats;
  }
  return data_.get();
}

std::size_t window_buffers::bytes() const {
  std::size_t n = held(features) + held(h) + work.bytes() + held(stats) + held(front_blocks) + held(gn_scale) +
                  held(gn_shift) + held(q8.xq) + held(q8.xs) + held(q8.xz) + held(q8.acc) + held(q8.parts);
  for (const q8_part_scratch& p : q8.parts) n += held(p.xq) + held(p.xs) + held(p.xz) + held(p.acc) + held(p.wide);
  return n;
}

void window_buffers::release() {
  drop(features);
  drop(h);
  work.release();
  drop(stats);
  drop(front_blocks);
  drop(gn_scale);
  drop(gn_shift);
  drop(q8.xq);
  drop(q8.xs);
  drop(q8.xz);
  drop(q8.acc);
  drop(q8.parts);
}

pass_state::pass_state(int threads) : pool_(std::make_unique<worker_pool>(threads)) {}

}  // namespace w2v
