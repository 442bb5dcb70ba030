#pragma once
// The network's streamed pass (stream_pass.h) over w2v::net. As the samples come it keeps their
// sums and those of the first convolution's output (a channel's sum and sum of squares: one input
// channel, cheap), so that an early window runs with the input's normalisation and the group
// norm of the audio so far; it keeps what each early window used and its kept frames' posteriors.
// At the end the whole answer's normalisation and group norm are computed as forward_with does,
// each early window's drift is measured against them, and the windows that drifted, then the
// last window (its kept frames from the first one not run, with its left context), run with them.
// The front end's output of the last window's frames is kept as it is computed, step by step, each
// step with the statistics it ran with.
#include <chrono>
#include <string>
#include <vector>

#include "engine/nn/w2v/pass_clock.h"
#include "engine/nn/w2v/stream_pass.h"
#include "engine/nn/w2v/w2v_net.h"
#include "engine/nn/w2v/window_jobs.h"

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
  // The input's normalisation and the group norm (a scale and shift a channel) a part ran with.
  struct norm_stats {
    double mean = 0, inv = 1;
    std::vector<float> scale, shift;
  };
  // An early window: its kept frames, its input's samples, its statistics, the posteriors of its
  // kept frames (none yet when the stream is deferred).
  struct early_window {
    long f0 = 0, f1 = 0;
    long s0 = 0, s1 = 0;
    norm_stats stats;
    std::vector<float> logprob;
    std::vector<float> rows;  // its kept frames' rows of pass_options::keep_layer (empty without)
  };
  // Frames [f0, f1) of the front end's output, computed with `stats` at step `step`.
  struct feature_part {
    long f0 = 0, f1 = 0;
    int step = 0;
    norm_stats stats;
  };

  // The first convolution's rows over the samples not yet summed.
  void sum_first_conv();
  // The statistics of the audio so far.
  norm_stats stats_so_far();
  // Runs every window whose input has arrived (none while the answer fits one window).
  int run_due(std::string* error);
  // The front end's next step once its frames have come, and the steps that drifted.
  int run_features(std::string* error);
  // The first frame of the last window (its left context included).
  long last_window_from() const;
  // Drops the front end's output before frame f.
  void drop_features_before(long f);
  // The front end's output of frames [f0, f1) into features_ with the pass's group norm, from x
  // (the input normalised, its first sample frame 0's) or, when null, from the samples normalised
  // with `stats`.
  void compute_features(window_pass& pass, long f0, long f1, const float* x, const norm_stats* stats);
  // Computes again with the pass's group norm the parts whose drift from `now` exceeds `bound`,
  // neighbours together, and gives them `now` and `step`; the frames computed.
  long redo_features(window_pass& pass, const norm_stats& now, double bound, int step, const float* x);
  // The first frame count from which window `next` may run.
  long frames_wanted() const;
  // How far a window's first-layer values lie from the whole answer's (stream_options::drift).
  double drift_of(const norm_stats& part, const norm_stats& whole) const;
  // The deadline of a window begun now on the pass's clock (pass_clock.h): the pass's bound less
  // the time spent.
  pass_clock::time_point deadline(pass_clock::time_point now) const;
  int fail(int code, const std::string& why, std::string* error);
  // finish's steps over the whole answer (x: its input normalised; logprob and rows: the
  // output's, rows null without kept rows): an early window's kept frames, and the last window.
  // An early window whose kept posteriors cannot be kept is added to *jobs (window_jobs.h).
  void finish_early_window(const early_window& w, const norm_stats& whole, const float* x, long F, long count,
                           float* logprob, float* rows, std::vector<window_job>* jobs);
  void finish_last_window(window_pass& pass, const norm_stats& whole, const float* x, long F, long count,
                          float* logprob, float* rows);

  const net& net_;
  pass_options how_;
  // Whether the passes keep a layer's rows (pass_options::keep_layer within the encoder).
  bool keeps_rows() const { return how_.keep_layer > 0 && how_.keep_layer <= net_.config().layers; }
  stream_options cut_;
  std::vector<float> raw_;
  double sum_ = 0, sq_ = 0;  // of the samples
  long conv_rows_ = 0;       // rows of the first convolution summed
  std::vector<double> ch_sum_, ch_sq_;  // a channel's sum and sum of squares (without the bias)
  std::vector<double> tap_sum_;         // a channel's sum of taps
  std::vector<float> conv_scratch_;
  std::vector<early_window> early_;
  std::vector<float> features_;        // the front end's output of frames [feat_from_, feat_to_)
  long feat_from_ = 0, feat_to_ = 0;
  std::vector<feature_part> parts_;    // in order, covering [feat_from_, feat_to_)
  long next_ = 0;  // the next window's index (its kept frames from next_ x chunk_frames)
  double spent_ = 0;  // the pass clock's seconds of the windows and steps run
  int failed_ = 0;
  std::string failure_;
  bool finished_ = false;
  stream_figures figures_;
};

}  // namespace w2v
