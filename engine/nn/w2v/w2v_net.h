#pragma once
// The network behind w2v::model: the weights of a model folder in their staged form
// (weights_stager.h: every tensor in place, the front end's kernels tap-major and the positional
// convolution's weight norm folded) and the forward pass over windows of the input (w2v_pass.h),
// each pass on a state of its own (its threads and buffers, kept between passes: pass_state.h).
// Every matrix product is an sgemm of the matrix library, run single-threaded on each of the
// pass's own threads.
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/nn/w2v/pass_state.h"
#include "engine/nn/w2v/safetensors_file.h"
#include "engine/nn/w2v/w2v_config.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/w2v/w2v_quant.h"
#include "engine/nn/w2v/w2v_weights.h"
#include "platform/mutex.h"

namespace w2v {

class net final : public model {
 public:
  static std::unique_ptr<net> open(const std::string& folder, const load_options& options, std::string* error);

  const letter_set& letters() const override { return letters_; }
  int sample_rate() const override { return config_.sampling_rate; }
  const std::string& load_note() const override { return load_note_; }
  int forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
              std::string* error) const override;
  int forward_with(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out,
                   std::string* error) const override;

  const net_config& config() const { return config_; }

 private:
  // The idle states kept for the next passes (one a caller that runs passes at once, as a rule).
  static constexpr std::size_t k_idle_states = 4;

  net() = default;
  // The staged weights bound, every tensor in place; false and *error when one is missing, of
  // another form, or left over.
  bool bind(std::string* error);
  const float* tensor_f32(const std::string& name, const std::vector<std::int64_t>& shape, std::string* error);
  bool bind_linear(const std::string& prefix, int out, int in, linear_weights* l, std::string* error);
  bool bind_norm(const std::string& prefix, int n, norm_weights* l, std::string* error);

  // A state for a pass of `threads` threads: an idle one of that count, else a new one; given back
  // after the pass (a pass that failed drops its state).
  std::unique_ptr<pass_state> take_state(int threads) const EXCLUDES(states_lock_);
  void give_back(std::unique_ptr<pass_state> state) const EXCLUDES(states_lock_);
  // The weights of an 8-bit pass: the float ones with each projection's 8-bit form, quantised at
  // the first such pass; null when oneDNN cannot be loaded.
  const net_weights* eight_bit_weights() const EXCLUDES(q8_lock_);

  net_config config_;
  letter_set letters_;
  load_options options_;
  safetensors_file file_;  // the staged weights, in private memory
  std::set<std::string> bound_;  // the tensors bound (at load)
  net_weights w_;
  std::string load_note_;
  mutable vek::Mutex q8_lock_;
  mutable std::deque<q8_matrix> q8_ GUARDED_BY(q8_lock_);
  mutable std::unique_ptr<net_weights> w8_ GUARDED_BY(q8_lock_);
  mutable vek::Mutex states_lock_;
  mutable std::vector<std::unique_ptr<pass_state>> idle_ GUARDED_BY(states_lock_);
};

}  // namespace w2v
