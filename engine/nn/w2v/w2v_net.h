#pragma once
// The network behind w2v::model: the weights of a model folder in their staged form
// (weights_stager.h: every tensor in place, the front end's kernels tap-major and the positional
// convolution's weight norm folded) and the forward pass over windows of the input. Every matrix product is an sgemm of the matrix library, run single-threaded on each of
// the pass's own threads.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/nn/w2v/safetensors_file.h"
#include "engine/nn/w2v/w2v_config.h"
#include "engine/nn/w2v/w2v_model.h"

namespace w2v {

class worker_pool;

class net final : public model {
 public:
  static std::unique_ptr<net> open(const std::string& folder, const load_options& options, std::string* error);

  const letter_set& letters() const override { return letters_; }
  int sample_rate() const override { return config_.sampling_rate; }
  const std::string& load_note() const override { return load_note_; }
  int forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
              std::string* error) const override;

  const net_config& config() const { return config_; }

 private:
  struct linear {
    const float* w = nullptr;  // out x in, row-major
    const float* b = nullptr;  // out
    int out = 0, in = 0;
  };
  struct norm {
    const float* g = nullptr;
    const float* b = nullptr;
  };
  struct conv {
    const float* w = nullptr;  // out x (kernel x in): tap-major rows
    const float* b = nullptr;  // out, or null
    int in = 0, out = 0, kernel = 0, stride = 0;
  };
  struct layer {
    linear q, k, v, o, ff1, ff2;
    norm ln, final_ln;
  };
  struct window_buffers;

  net() = default;
  // The staged weights bound, every tensor in place; false and *error when one is missing, of
  // another form, or left over.
  bool bind(std::string* error);
  const float* tensor_f32(const std::string& name, const std::vector<std::int64_t>& shape, std::string* error);
  bool bind_linear(const std::string& prefix, int out, int in, linear* l, std::string* error);
  bool bind_norm(const std::string& prefix, int n, norm* l, std::string* error);

  // The first layer's group norm (scale and shift a channel) over the whole input into buf.
  void group_norm_of(const float* x, long n, worker_pool& pool, window_buffers& buf) const;
  // The log-posteriors of frames [keep_from, keep_to) of the window's frames into out (rows
  // of tokens values, the first at keep_from), the group norm taken from buf.
  void run_window(const float* x, long n, worker_pool& pool, window_buffers& buf, long keep_from,
                  long keep_to, float* out) const;

  net_config config_;
  letter_set letters_;
  load_options options_;
  safetensors_file file_;  // the staged weights, in private memory
  std::set<std::string> bound_;  // the tensors bound (at load)
  std::vector<conv> convs_;
  norm group_norm_;  // after the first convolution
  norm projection_norm_;
  linear projection_;
  const float* pos_w_ = nullptr;  // hidden x (kernel x hidden / groups), weight norm folded
  const float* pos_b_ = nullptr;
  norm encoder_norm_;
  std::vector<layer> layers_;
  linear head_;
  std::string load_note_;
};

}  // namespace w2v
