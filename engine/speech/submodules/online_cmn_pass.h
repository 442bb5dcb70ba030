#pragma once
// What the online mean normalisations of the speech sub-modules share (the energy-VAD first pass
// and the model-VAD second pass): the "step" that hands one more frame to an online normaliser,
// the running mean over the speech frames taken so far, and the forward reader of raw frames by
// number. One evaluation thread at a time.
#include <cstdint>

#include "engine/data/feature_buffer.h"
#include "engine/speech/featbuf/cmn_core.h"

namespace speechproc {

// One pass over an online normaliser: a step at k (k = counter) calls the online normalisation
// with last = k, the pass's initial mean and the final flag clear, then the counter rises by one.
// Without a fixed mean nothing is written until 50 frames are due; with one (the running mean)
// each step writes at most one more frame, with the mean of that moment.
template <int N>
struct cmn_pass {
  cmn_ns::cmn_core<N>* norm = nullptr;
  const float* initial_mean = nullptr;
  int counter = 0;

  void step() {
    norm->online_step(counter, initial_mean, false);
    ++counter;
  }
  // Steps until the counter reaches k.
  void step_below(int k) {
    while (counter < k) step();
  }
  // Steps the remaining held frames, then the final normalisation: every frame written.
  void finish() {
    step_below(static_cast<int>(norm->records()));
    norm->online_step(-1, initial_mean, true);
  }
};

// The mean of the speech frames summed so far (statics only), a count carried over from an
// earlier sum included.
template <int N>
struct speech_mean {
  float sum[N] = {};
  float mean[N] = {};
  int summed = 0;   // frames added here
  int carried = 0;  // frames behind a sum taken over
  bool established = false;

  void add(const float* frame) {
    for (int q = 0; q < N; ++q) sum[q] += frame[q];
    ++summed;
  }
  void update() {
    const int n = summed + carried;
    if (n <= 0) return;
    for (int q = 0; q < N; ++q) mean[q] = sum[q] / static_cast<float>(n);
  }
  void take_over(const float* other_sum, int other_count) {
    for (int q = 0; q < N; ++q) sum[q] = other_sum[q];
    carried = other_count;
  }
};

// Raw frames of a feature buffer by number, read forward through a reader of its own (opened by
// the owner): frame(k) for k at or after the last frame asked for; null when the buffer does not
// hold frame k (yet) or k lies behind.
class frame_cursor {
 public:
  void bind(data_buffer<float>::reader* reader) {
    reader_ = reader;
    at_ = 0;
  }
  data_buffer<float>::reader* reader() const { return reader_; }
  const float* frame(int k);

 private:
  data_buffer<float>::reader* reader_ = nullptr;
  int at_ = 0;
};

}  // namespace speechproc
