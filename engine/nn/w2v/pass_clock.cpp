/*
 * Reads the calling thread's processor clock and turns the gap between two readings into seconds;
 * a failed read gives the epoch, not an error.
 */
#include "engine/nn/w2v/pass_clock.h"

#include <ctime>

namespace w2v {

pass_clock::time_point pass_clock::now() noexcept {
  timespec ts{};
  if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return time_point{};
  return time_point{std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec)};
}

double pass_seconds_since(pass_clock::time_point t) {
  return std::chrono::duration<double>(pass_clock::now() - t).count();
}

}  // namespace w2v
