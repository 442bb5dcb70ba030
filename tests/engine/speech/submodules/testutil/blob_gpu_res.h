#pragma once
// Tests only: a seeded block-RNN network of tools/netblob as a GPU-form network resource of a
// package (kind 32): its weight blob as the data, the record's prior as the values, the window and
// ring counts a test may change.
#include <cstdint>
#include <string>

#include "engine/res/models/dbn_res.h"
#include "tools/netblob/ubrnn_record.h"

namespace speech_test {

class blob_gpu_res final : public sres::seqnet_res_gpu {
 public:
  blob_gpu_res(const char* name, int fea_dim, unsigned seed)
      : net_(netblob::blob_shape(fea_dim, seed)), blob_(netblob::record_blob(*net_.record())) {
    set_name(name);
    set_type(32);
  }
  void* get_data() override { return blob_.data(); }
  std::int32_t get_data_size() override { return static_cast<std::int32_t>(blob_.size()); }
  const float* get_values() override { return net_.record()->layers->pri; }
  std::int32_t get_fea_dim() override { return net_.shape().fea_dim; }
  std::int32_t get_output_size() override { return net_.shape().n; }
  std::int32_t get_window_size() override { return window; }
  std::int32_t get_task_delay() override { return task_delay; }
  std::int32_t get_task_step() override { return task_step; }
  std::int32_t get_use_type() override { return 0; }
  netblob::ubrnn_record& net() { return net_; }

  int window = 4, task_delay = 15, task_step = 5;

 private:
  netblob::ubrnn_record net_;
  std::string blob_;
};

}  // namespace speech_test
