#pragma once
// A pass of the speech network over audio that arrives in pieces (model::open_stream): the
// samples are appended as they come, and once the answer is longer than one window the windows
// run as their input (their right context included) has arrived, so that at the end only the
// last window is left to run.
//
// A window run early cannot know the whole answer: the input's normalisation (zero mean, unit
// variance) and the first layer's group norm (each channel's mean and variance over time) are
// then the audio's so far. At the end each early window's statistics are compared with the whole
// answer's; a window whose first-layer values would move by more than `drift` (below) runs again
// with the whole answer's statistics, the rest are kept.
//
// The front end (the convolutions before the transformer) sees each frame's own samples only, so
// its output for the frames the last window needs is computed as the audio comes, in steps of
// `feature_frames`, with the statistics so far; a step whose statistics drift by more than half of
// `feature_drift` from those of a later step is computed again then, and at the end the steps past
// `feature_drift` from the whole answer's are. The end then runs the rest of the front end (the
// audio of the last step), the transformer and the letter head of the last window. A stream given
// in one append runs its answer at the end as one whole pass, the same values as
// model::forward_with gives, and so does any answer that never grew past one window when
// early_features is off.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/nn/w2v/w2v_model.h"

namespace w2v {

// How a stream cuts its input: windows of chunk_frames kept frames with context_frames of input
// on either side whose posteriors are dropped, the first run once the answer has more than
// chunk_frames + 2 x context_frames frames (26 s by default, the whole pass's own windows:
// shorter answers are one whole pass).
// drift bounds how far an early window's group norm may lie from the whole answer's: the largest
// change of a first-layer value over the channels, relative to the channel's spread (the
// channel's group-norm weight), at two spreads from its centre; 0 runs every early window again.
// early_features runs the front end as the audio comes (above), feature_frames frames a step (from
// the second append on), feature_drift its bound measured as drift is; 0 computes it all again at
// the end. It is off by default: the bound that keeps the readings the whole pass's (0.05) has the
// front end computed again many times while the audio comes (docs/performance.md).
// deferred (with early_features off) takes each window's statistics as the audio comes but runs
// no window before the end: there each runs once, with the statistics the drift rule picks, so a
// recording given whole gets the posteriors a stream of it would have given, at the cost of one
// pass (a recording given whole and the same recording streamed score alike).
struct stream_options {
  int chunk_frames = 1000;
  int context_frames = 150;
  double drift = 1.0;
  bool early_features = false;
  int feature_frames = 25;
  double feature_drift = 0.05;
  bool deferred = false;
};

// What a stream did (for the log and the benches).
struct stream_figures {
  int early = 0;         // windows run as the audio came
  int again = 0;         // early windows run again at the end (their statistics had drifted)
  int at_end = 0;        // windows run at the end (the last ones, or one whole pass)
  double largest_drift = 0;  // of the early windows, against the whole answer's statistics
  std::vector<double> drifts;  // each early window's, in order
  double early_seconds = 0, end_seconds = 0;  // the time of the windows run early and at the end
  int feature_steps = 0;       // steps of the front end run as the audio came
  long features_redone = 0;    // frames of the front end computed again while the audio came
  long features_at_end = 0;    // frames of the front end computed at the end (new or drifted)
  double feature_seconds = 0;  // the time of the front end's steps as the audio came
};

class stream_pass {
 public:
  virtual ~stream_pass() = default;
  // Appends mono samples at the model's rate, scaled to [-1, 1], and runs the windows whose input
  // has arrived. 0, or the pass's code (forward_bad_samples, forward_no_memory,
  // forward_timed_out) and *error; a stream that failed stays failed.
  virtual int append(const float* samples, std::size_t count, std::string* error) = 0;
  // The samples appended so far.
  virtual std::size_t samples() const = 0;
  // The input length from which the next append would run a window (a caller that copies the
  // audio may wait for it); SIZE_MAX when no window runs before the end.
  virtual std::size_t samples_wanted() const = 0;
  // The posteriors of everything appended: the windows left, and the early ones that drifted,
  // run. 0 or the code as forward_with gives it. Once only.
  virtual int finish(letter_posteriors* out, std::string* error) = 0;
  virtual stream_figures figures() const { return {}; }
};

}  // namespace w2v
