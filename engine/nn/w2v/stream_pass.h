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
// with the whole answer's statistics, the rest are kept. An answer that never grew past one
// window runs at the end as one whole pass, the same values as model::forward_with gives.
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
struct stream_options {
  int chunk_frames = 1000;
  int context_frames = 150;
  double drift = 1.0;
};

// What a stream did (for the log and the benches).
struct stream_figures {
  int early = 0;         // windows run as the audio came
  int again = 0;         // early windows run again at the end (their statistics had drifted)
  int at_end = 0;        // windows run at the end (the last ones, or one whole pass)
  double largest_drift = 0;  // of the early windows, against the whole answer's statistics
  std::vector<double> drifts;  // each early window's, in order
  double early_seconds = 0, end_seconds = 0;  // the time of the windows run early and at the end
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
