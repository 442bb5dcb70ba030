#pragma once
// Tests only: a block-RNN record of tools/netblob as the online network resource "rnn_fix" of a
// package (kind 31), with the window and frame width a test may change.
#include <cstdint>

#include "engine/res/models/dbn_res.h"
#include "tools/netblob/ubrnn_record.h"

namespace speech_test {

class record_res final : public sres::online_seqnet_res {
 public:
  explicit record_res(netblob::ubrnn_record* net) : net_(net), fea_dim(net->shape().fea_dim) {
    set_name("rnn_fix");
    set_type(31);
  }
  void* get_data() override { return net_->holder(); }
  const float* get_values() override { return net_->record()->layers->pri; }
  std::int32_t get_fea_dim() override { return fea_dim; }
  std::int32_t get_output_size() override { return net_->shape().n; }
  std::int32_t get_window_size() override { return window; }
  std::int32_t get_task_delay() override { return 15; }
  std::int32_t get_task_step() override { return 5; }
  std::int32_t get_use_type() override { return 0; }

 private:
  netblob::ubrnn_record* net_;

 public:
  int window = 4, fea_dim;
};

}  // namespace speech_test
