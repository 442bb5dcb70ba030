#pragma once
// Tests only: a GPU network resource over the weight blob of a seeded block-RNN network of
// tools/netblob (the raw blob as data, the record's prior as values), and the outside libraries'
// bindings loaded from the engine home's bin folder (or from a folder without them).
#include <string>
#include <vector>

#include "engine/res/models/dbn_res.h"
#include "tools/netblob/ubrnn_record.h"

namespace scorer_test {

class blob_res final : public sres::dbn_res_i {
 public:
  explicit blob_res(int fea_dim = 8, unsigned seed = 3)
      : net_(netblob::blob_shape(fea_dim, seed)), blob_(netblob::record_blob(*net_.record())) {}
  void* head_text_2() override { return nullptr; }
  void* head_text_1() override { return nullptr; }
  void* get_data() override { return blob_.data(); }
  std::int32_t get_data_size() override { return data_size >= 0 ? data_size : static_cast<std::int32_t>(blob_.size()); }
  const std::int16_t* get_id_map() override { return nullptr; }
  const float* get_values() override { return net_.record()->layers->pri; }
  std::int32_t get_id_count() override { return 0; }
  std::int32_t get_fea_dim() override { return fea_dim >= 0 ? fea_dim : net_.shape().fea_dim; }
  std::int32_t get_hidden_size() override { return 0; }
  std::int32_t get_output_size() override { return net_.shape().n; }
  std::int32_t get_window_size() override { return window; }
  std::int32_t get_mutil_frame() override { return 1; }
  std::int32_t get_task_delay() override { return task_delay; }
  std::int32_t get_task_step() override { return task_step; }
  std::int32_t get_use_type() override { return 0; }

  netblob::ubrnn_record& net() { return net_; }
  const std::string& blob() const { return blob_; }
  int window = 4, task_delay = 2, task_step = 1, fea_dim = -1, data_size = -1;

 private:
  netblob::ubrnn_record net_;
  std::string blob_;
};

// n seeded frames of width values in -2 .. 2.
inline std::vector<std::vector<float>> frames_of(int n, unsigned seed, int width = 8) {
  std::vector<std::vector<float>> f(static_cast<std::size_t>(n), std::vector<float>(static_cast<std::size_t>(width)));
  for (auto& frame : f)
    for (float& v : frame) {
      seed = seed * 1103515245u + 12345u;
      v = static_cast<float>((seed >> 9) % 2000) / 500.0f - 2.0f;
    }
  return f;
}

// The engine home's bin folder (where the build puts the libraries).
inline std::string engine_bin() { return std::string(VEK_ENGINE_HOME) + "/bin"; }

// The process's binding of T for a test: from the engine home's bin folder, or (present false)
// from a folder without the library.
template <class T, bool present = true>
T& binding() {
  static T lib;
  static const bool once = (lib.open(present ? engine_bin() : std::string("/nonexistent-engine-bin")), true);
  (void)once;
  return lib;
}

}  // namespace scorer_test
