/*
 * Measures spans on the monotonic clock and logs them, and logs the start and end of a scope. Log
 * lines depend on a module logger being present; the measured value is stored either way.
 */
#include "engine/framework/trace.h"

#include <time.h>

#include <cstring>

#include "engine/framework/log.h"

namespace {

std::int64_t counter_now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

perf_timer::perf_timer(const char* label) : freq_(1000000000) {
  std::strncpy(label_, label ? label : "", sizeof label_ - 1);
  // strncpy writes no terminator when the label fills the space; 59 bytes are kept.
  label_[sizeof label_ - 1] = '\0';
  start_ = counter_now();
}

perf_timer::~perf_timer() {
  if (!reported_) report();
}

double* perf_timer::elapsed_ns() {
  if (!measured_) {
    elapsed_ = static_cast<double>(counter_now() - start_) * 1e9 / static_cast<double>(freq_);
    measured_ = true;
  }
  return &elapsed_;
}

void perf_timer::report() {
  reported_ = true;
  double ns = *elapsed_ns();
  value_ = ns;
  if (scom::module_logger()) log_perf("%s %s %.03f msec.", label_, detail_.c_str(), ns / 1e6);
  // The target must outlive the timer, because the destructor may be what reports.
  if (out_) *out_ = ns;
}

// The label is copied, so the leave line does not need the caller's buffer.
func_trace::func_trace(const char* label) : label_(label ? label : "") {
  if (scom::module_logger()) log_trace("%s | enter.", label_.c_str());
}

func_trace::~func_trace() {
  if (scom::module_logger()) log_trace("%s | leave.", label_.c_str());
}
