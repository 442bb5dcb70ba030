#pragma once
// The clock a pass's time bound is measured on (pass_options::seconds_per_minute): the processor
// time of the thread that runs the pass, not the wall clock. On a machine shared with other work
// a pass that waits for a processor is not charged for the wait, so the same audio is bounded the
// same whatever else runs beside it; only a pass that itself needs more than its bound stops. A
// pass's matrix products may run on further threads of the pool (pass_options::threads): the
// calling thread's time then counts its own share, which is at most the pass's wall time.
// A time point is meaningful only on the thread that read it.
#include <chrono>

namespace w2v {

struct pass_clock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<pass_clock>;
  static constexpr bool is_steady = true;

  // The calling thread's processor time so far.
  static time_point now() noexcept;
};

// Seconds of the calling thread's processor time since t.
double pass_seconds_since(pass_clock::time_point t);

}  // namespace w2v
