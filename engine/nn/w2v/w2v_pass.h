#pragma once
// One forward pass of the network over windows of an input, on a caller's state (its threads and
// buffers, pass_state.h), one function a block: the first layer's group norm over the whole input,
// then for each window the front end, the feature projection, the positional convolution, each
// encoder layer (its attention and its feed-forward half) and the letter head.
#include "engine/nn/w2v/pass_clock.h"
#include "engine/nn/w2v/pass_state.h"
#include "engine/nn/w2v/w2v_config.h"
#include "engine/nn/w2v/w2v_weights.h"

namespace w2v {

// Thrown by a pass that ran past its deadline (window_pass::set_deadline), between two steps.
struct pass_timed_out {};

class window_pass {
 public:
  window_pass(const net_config& config, const net_weights& weights, pass_state& state)
      : c_(config), w_(weights), state_(state), buf_(state.buffers()) {}

  // The first layer's group norm (a scale and shift a channel) over the whole input x of n samples
  // (normalised), for every window after it.
  void group_norm_of(const float* x, long n);
  // The group norm given (a scale and shift a channel, on the first convolution's output without
  // its bias), for a window run before the whole input is known.
  void group_norm_given(const std::vector<float>& scale, const std::vector<float>& shift);
  // The group norm in use.
  const std::vector<float>& group_norm_scale() const { return buf_.gn_scale; }
  const std::vector<float>& group_norm_shift() const { return buf_.gn_shift; }
  // run() throws pass_timed_out once the pass's clock (pass_clock.h: the calling thread's processor
  // time) is past this, after its front end or a layer.
  void set_deadline(pass_clock::time_point at) { deadline_ = at; }
  // The next run()s also write the rows after encoder layer `layer` (1-based; 0: none) of their
  // kept frames into rows (frames x hidden, the first at keep_from), as run() writes out.
  void keep_rows(int layer, float* rows) {
    row_layer_ = layer;
    rows_ = rows;
  }
  // The log-posteriors of frames [keep_from, keep_to) of the window x of n samples into out (rows
  // of the letters' count, the first at keep_from).
  void run(const float* x, long n, long keep_from, long keep_to, float* out);
  // The front end's output (frames x the last convolution's width) of the first `frames` frames of
  // x (n samples, normalised), with the group norm in use, into out: a frame sees only its own
  // samples, so frames computed apart are those of a pass over the whole input.
  void features(const float* x, long n, int frames, float* out);
  // run() from the front end's output of the window's frames (features(), frames x its width).
  void run_features(const float* features, int frames, long keep_from, long keep_to, float* out);

 private:
  // The convolutions into out (frames x the last width), in blocks of frames.
  void front_end(const float* x, long n, int frames, float* out);
  // Everything after the front end, on buf_.features.
  void after_front_end(int frames, long keep_from, long keep_to, float* out);
  // Layer norm and projection into buf_.h (frames x hidden).
  void feature_projection(int frames);
  // The grouped positional convolution through GELU added to buf_.h, then the encoder's norm.
  void positional_conv(int frames);
  // One post-norm layer on buf_.h (next: the layer after it, or null).
  void encoder_layer(const layer_weights& l, int frames, const layer_weights* next);
  // Self-attention of the layer's queries, keys and values into buf_.ctx, a head an item.
  void attention(int frames);
  // Y = X W^T + b (then GELU) by the layer's float weights or, when it has them, its 8-bit form.
  void project(const linear_weights& l, const float* x, int frames, float* y, bool with_gelu);
  // buf_.h replaced by the layer norm of h + X W^T + b (a residual branch's last product).
  void residual(const linear_weights& l, const float* x, int frames, const norm_weights& n);
  // Rows of x replaced by their layer norm (after adding add, when given), over the threads.
  void norm_rows(float* x, const float* add, int frames, int width, const norm_weights& n);
  // The letter head and log-softmax of the kept frames.
  void letter_head(long keep_from, long keep_to, float* out);
  void check_time() const;

  const net_config& c_;
  const net_weights& w_;
  pass_state& state_;
  window_buffers& buf_;
  pass_clock::time_point deadline_ = pass_clock::time_point::max();
  int row_layer_ = 0;
  float* rows_ = nullptr;
  // An 8-bit pass's buf_.q8 holds buf_.h's rows quantised (by the layer before).
  bool q8_ready_ = false;
  // The layers' rows in buf_.work (after_front_end), frames x hidden each but wide_ (frames x
  // intermediate, over q_ .. ctx_) and scores_ (frames x frames a thread, scores_each_ apart).
  float *q_ = nullptr, *k_ = nullptr, *v_ = nullptr, *ctx_ = nullptr, *tmp_ = nullptr, *wide_ = nullptr;
  float* scores_ = nullptr;
  std::size_t scores_each_ = 0;
};

}  // namespace w2v
