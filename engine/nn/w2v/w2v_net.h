#pragma once
// The network behind w2v::model: the weights of a model folder in their staged form
// (weights_stager.h: every tensor in place, the front end's kernels tap-major and the positional
// convolution's weight norm folded) and the forward pass over windows of the input (w2v_pass.h),
// each pass on a state of its own (its threads and buffers, kept between passes: pass_state.h).
// Every matrix product is an sgemm of the matrix library, run single-threaded on each of the
// pass's own threads.
#include <deque>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/nn/w2v/pass_state.h"
#include "engine/nn/w2v/staged_record.h"
#include "engine/nn/xfmr/safetensors_file.h"
#include "engine/nn/w2v/w2v_config.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/w2v/w2v_quant.h"
#include "engine/nn/w2v/w2v_weights.h"
#include "platform/base/mutex.h"

namespace w2v {

class packed_matmul;
enum class matmul_tail;
class row_steps;
struct dnnl_api;
struct float_library_choice;
class window_pass;

// The samples as the network reads them (the hub's feature extractor's normalisation when
// normalise: zero mean and unit variance over all of them, epsilon 1e-7) into *x, the mean and
// the inverse deviation used into *mean and *inv when given (left as they are without the
// normalisation); forward_bad_samples and *error at a sample that is not a finite number.
int normalise_input(const float* samples, std::size_t count, bool normalise, std::vector<float>* x, std::string* error,
                    double* mean = nullptr, double* inv = nullptr);

// One product the load reorders for oneDNN: its weights (given back once reordered, unless
// keep_plain), bias, shape and fused tail, where its product goes, and its weight tensor's name
// in the staged copy.
struct product_job {
  const float** w;
  const float* b;
  int out, in;
  matmul_tail tail;
  const packed_matmul** packed;
  bool projection;
  std::string name;
  bool keep_plain = false;  // the plain weights still read (the first convolution's statistics)
};

class net final : public model {
 public:
  static std::unique_ptr<net> open(const std::string& folder, const load_options& options, std::string* error);

  const letter_set& letters() const override { return letters_; }
  int sample_rate() const override { return config_.sampling_rate; }
  const std::string& load_note() const override { return load_note_; }
  const std::string& products_note() const override { return products_note_; }
  std::size_t idle_buffer_bytes() const override EXCLUDES(states_lock_);
  int forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
              std::string* error) const override;
  int forward_with(const float* samples, std::size_t count, const pass_options& how, letter_posteriors* out,
                   std::string* error) const override;
  std::unique_ptr<stream_pass> open_stream(const pass_options& how, const stream_options& cut) const override;

  const net_config& config() const { return config_; }
  const load_options& options() const { return options_; }
  // The first convolution's weights and the group norm after it (a streamed pass's statistics).
  const conv_weights& first_conv() const { return w_.convs[0]; }
  const norm_weights& group_norm() const { return w_.group_norm; }

  // A pass on a state of the model's (one of its idle ones, else a new one) with the weights the
  // options ask for; done() gives the state back, a lease dropped without it drops the state (a
  // pass that failed).
  class pass_lease {
   public:
    pass_lease(const net& n, const pass_options& how);
    ~pass_lease();
    pass_lease(const pass_lease&) = delete;
    pass_lease& operator=(const pass_lease&) = delete;
    window_pass& pass() { return *pass_; }
    void done();

   private:
    const net& net_;
    std::unique_ptr<pass_state> state_;
    std::unique_ptr<window_pass> pass_;
  };

  // The samples [*s0, *s1) of the window of frames [w0, w1) in an input of F frames and count
  // samples (the last window takes every sample left).
  void window_range(long F, long count, long w0, long w1, long* s0, long* s1) const;
  // body() with the pass's failures turned into codes: not enough memory or threads
  // (forward_no_memory), its time bound passed (forward_timed_out, the bound and the audio's
  // seconds in *error); *out emptied on a failure.
  int guarded_pass(letter_posteriors* out, std::string* error, const std::function<int()>& body, double bound,
                   double audio_seconds) const;

 private:
  // The idle states kept for the next passes (one a caller that runs passes at once, as a rule).
  static constexpr std::size_t k_idle_states = 4;

  net() = default;
  // The staged weights bound, every tensor in place; false and *error when one is missing, of
  // another form, or left over. In a reordered copy (reordered_copy.h) a product's plain weights
  // may be absent: pack_products takes its reordered ones.
  bool bind(std::string* error);
  // Whether file_ is a reordered copy (reordered_copy.h) rather than the staged copy.
  bool from_reordered_copy() const;
  // The weights read again from the staged copy (the reordered copy refused) and bound.
  bool rebind_from_staged_copy(const std::string& folder, const std::string& refused, std::string* error);
  // The projections' weights reordered for oneDNN's matmul where the float products are its
  // (float_library.h: `choice`, `api`); the plain copies' pages given back. The choice is the
  // products note. From a reordered copy every product is taken as kept instead; false and *refused
  // when one does not fit what the library asks now (nothing is bound then).
  bool pack_products(const float_library_choice& choice, const dnnl_api* api, std::string* refused);
  // The products made (made[j] for jobs[j]; an empty one stays OpenBLAS's, why[j] saying why)
  // bound to the weights and kept; the note of what was reordered.
  std::string take_products(const std::vector<product_job>& jobs, std::vector<std::unique_ptr<packed_matmul>>& made,
                            const std::vector<std::string>& why, bool from_copy);
  // The reordered copy written beside the staged copy in the stage folder after a load that
  // reordered every product; what happened in the load note.
  void keep_reordered_copy(const std::string& folder, const std::string& tag);
  // A projection's float weights in their plain form (from the packed copy once packed).
  static std::vector<float> plain_weights(const linear_weights& l);

  // A state for a pass of `threads` threads: an idle one of that count, else a new one; given back
  // after the pass (a pass that failed drops its state), its buffers given back too where they
  // hold more than options_.kept_buffer_bytes.
  std::unique_ptr<pass_state> take_state(int threads) const EXCLUDES(states_lock_);
  void give_back(std::unique_ptr<pass_state> state) const EXCLUDES(states_lock_);
  // The weights of an 8-bit pass: the float ones with each projection's 8-bit form, quantised at
  // the first such pass; null when oneDNN cannot be loaded.
  const net_weights* eight_bit_weights() const EXCLUDES(q8_lock_);

  net_config config_;
  letter_set letters_;
  load_options options_;
  xfmr::safetensors_file file_;  // the staged weights, in private memory
  net_weights w_;
  std::vector<std::unique_ptr<packed_matmul>> packed_;  // the projections' oneDNN products
  std::unique_ptr<row_steps> steps_;  // the attention and layer norms on oneDNN, with the products
  std::string load_note_;
  std::string products_note_;
  // The weight tensors of the products reordered at this load (their plain pages given back), for
  // the reordered copy; empty when they were read from one.
  struct reordered_entry {
    std::string name;
    const packed_matmul* product = nullptr;
    bool plain_kept = false;  // its plain weights still read (the first convolution's)
  };
  std::vector<reordered_entry> reordered_now_;
  bool reordered_seen_ = false;  // a reordered copy was there when the load began, of this identity
  file_identity reordered_identity_;
  mutable vek::Mutex q8_lock_;
  mutable std::deque<q8_matrix> q8_ GUARDED_BY(q8_lock_);
  mutable std::unique_ptr<net_weights> w8_ GUARDED_BY(q8_lock_);
  mutable vek::Mutex states_lock_;
  mutable std::vector<std::unique_ptr<pass_state>> idle_ GUARDED_BY(states_lock_);
};

}  // namespace w2v
