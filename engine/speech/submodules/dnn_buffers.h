#pragma once
// The buffers the DNN sub-module publishes, taken from the evaluation tree's registry (pools of
// their own types, rewound when handed out):
//  - score_buffer: a float feature buffer (NODE_BOTTLENECK, NODE_DNN_STATESCORE) that can be marked
//    as a ring, so that what every reader has passed is released (is_ring_buf);
//  - hidden_value_buffer: the 16-bit form of the feature buffer (NODE_DNN_HIDDENVALUE): frames of
//    dim 16-bit values, its reader of kind 3 one frame per step, its head counting frames of
//    2 x dim bytes.
// Both hang on their nodes as the types readers take them by (feature_buffer<float>, and the
// 16-bit buffer itself).
#include <cstdint>

#include "engine/data/data_buffer.h"
#include "engine/data/feature_buffer.h"

class heap_mgr;

namespace speechproc {

class score_buffer : public feature_buffer<float> {
 public:
  void set_ring(bool ring) { set_consume_mode(ring); }
};

class hidden_value_buffer : public data_buffer<short> {
 public:
  static constexpr int k_frame_reader = 3;

  data_buffer<short>* make_new() override;
  reader* reader_by_kind(int kind, const char* name) override;
  frame_head* frame_info(frame_head* head, bool full) override;
  // Values per frame and the room for frames (the first storage size); the size in bytes, 0 when
  // it is not a positive 32-bit size.
  std::int32_t set_dims(int dim, int frames);
};

// One buffer from the registry's pool of its type (null without a registry or memory), and back.
score_buffer* take_score_buffer(heap_mgr* pools);
void give_back(score_buffer* buffer, heap_mgr* pools);
hidden_value_buffer* take_hidden_buffer(heap_mgr* pools);
void give_back(hidden_value_buffer* buffer, heap_mgr* pools);
// An int32 cell from the registry's value pool (null without one), and back.
std::int32_t* take_cell(heap_mgr* pools);
void give_back(std::int32_t* cell, heap_mgr* pools);

}  // namespace speechproc
