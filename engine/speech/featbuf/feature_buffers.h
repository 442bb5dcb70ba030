#pragma once
// The speech module's feature buffers, each a feature_buffer<float> of three streams (static
// values, deltas, accelerations) with a size limit of 6000 frames (60 s):
//   mfcc_buffer: 13 values per stream, 39 per frame (156 bytes), limit 936000 bytes;
//   ftbk_buffer: 40 values per stream, 120 per frame (480 bytes), limit 2880000 bytes;
//   pitch_buffer: 1 value per stream (pitch, delta, acceleration), 12 bytes, limit 72000 bytes.
// Both come from the evaluation's element heap, one pool per type (first block 1 when the pool
// is made by an allocation, 20 when by a return, then blocks of 10); a pool rewinds a buffer when
// it hands it out, so a returned buffer stays readable until it is reused. They hang on tree
// nodes as feature_buffer<float> (put_slot_data), where every reader of features finds them.
#include "engine/data/feature_buffer.h"
#include "engine/data/heap/element_heap.h"

class mfcc_buffer : public feature_buffer<float> {
 public:
  static constexpr int k_values = 13;
  static constexpr int k_streams = 3;
  mfcc_buffer() { set_dims(k_values, k_streams, 6000); }
  ~mfcc_buffer() override = default;
};

class ftbk_buffer : public feature_buffer<float> {
 public:
  static constexpr int k_values = 40;
  static constexpr int k_streams = 3;
  ftbk_buffer() { set_dims(k_values, k_streams, 6000); }
  ~ftbk_buffer() override = default;
};

class pitch_buffer : public feature_buffer<float> {
 public:
  static constexpr int k_values = 1;
  static constexpr int k_streams = 3;
  pitch_buffer() { set_dims(k_values, k_streams, 6000); }
  ~pitch_buffer() override = default;
};

template <>
struct heap_pool_of<mfcc_buffer> {
  using type = pool_with_reset<mfcc_buffer>;
};
template <>
struct heap_pool_of<ftbk_buffer> {
  using type = pool_with_reset<ftbk_buffer>;
};
template <>
struct heap_pool_of<pitch_buffer> {
  using type = pool_with_reset<pitch_buffer>;
};

// A buffer from the type's pool: 0 "OK", or 520 "内存不足" with *out null (6 "无效参数" for no
// heap).
int alloc_custom_type(pool_map* heap, mfcc_buffer** out);
int alloc_custom_type(pool_map* heap, ftbk_buffer** out);
int alloc_custom_type(pool_map* heap, pitch_buffer** out);
// Returns the buffer to its pool: 0, or 6 "无效参数" for a null buffer or heap.
int free_custom_type(mfcc_buffer* buffer, pool_map* heap);
int free_custom_type(ftbk_buffer* buffer, pool_map* heap);
int free_custom_type(pitch_buffer* buffer, pool_map* heap);
