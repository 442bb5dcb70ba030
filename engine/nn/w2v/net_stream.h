#pragma once
// The network's streamed pass (stream_pass.h) over w2v::net. As the samples come it keeps their
// sums and those of the first convolution's output (a channel's sum and sum of squares: one input
// channel, cheap), so that an early window runs with the input's normalisation and the group
// norm of the audio so far; it keeps what each early window used and its kept frames' posteriors.
// At the end the whole answer's normalisation and group norm are computed as forward_with does,
// each early window's drift is measured against them, and the windows that drifted, then the
// last window (its kept frames from the first one not run, with its left context), run with them.
#include <string>
#include <vector>

#include "engine/nn/w2v/stream_pass.h"
#include "engine/nn/w2v/w2v_net.h"

namespace w2v {

class net_stream final : public stream_pass {
 public:
  net_stream(const net& n, const pass_options& how, const stream_options& cut);

  int append(const float* samples, std::size_t count, std::string* error) override;
  std::size_t samples() const override { return raw_.size(); }
  std::size_t samples_wanted() const override;
  int finish(letter_posteriors* out, std::string* error) override;
  stream_figures figures() const override { return figures_; }

 private:
  // An early window: its kept frames, the normalisation and group norm it ran with, the posteriors
  // of its kept frames.
  struct early_window {
    long f0 = 0, f1 = 0;
    double mean = 0, inv = 1;
    std::vector<float> scale, shift;
    std::vector<float> logprob;
  };

  // The first convolution's rows over the samples not yet summed.
  void sum_first_conv();
  // Runs every window whose input has arrived (none while the answer fits one window).
  int run_due(std::string* error);
  // The first frame count from which window `next` may run.
  long frames_wanted() const;
  // How far a window's first-layer values lie from the whole answer's (stream_options::drift).
  double drift_of(const early_window& w, double mean, double inv, const std::vector<float>& scale,
                  const std::vector<float>& shift) const;
  // The clock's deadline of a window begun now: the pass's bound less the time spent.
  std::chrono::steady_clock::time_point deadline(std::chrono::steady_clock::time_point now) const;
  int fail(int code, const std::string& why, std::string* error);

  const net& net_;
  pass_options how_;
  stream_options cut_;
  std::vector<float> raw_;
  double sum_ = 0, sq_ = 0;  // of the samples
  long conv_rows_ = 0;       // rows of the first convolution summed
  std::vector<double> ch_sum_, ch_sq_;  // a channel's sum and sum of squares (without the bias)
  std::vector<double> tap_sum_;         // a channel's sum of taps
  std::vector<float> conv_scratch_;
  std::vector<early_window> early_;
  long next_ = 0;  // the next window's index (its kept frames from next_ x chunk_frames)
  double spent_ = 0;
  int failed_ = 0;
  std::string failure_;
  bool finished_ = false;
  stream_figures figures_;
};

}  // namespace w2v
