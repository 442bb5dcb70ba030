#pragma once
// Timing and function tracing for the module log.
#include <cstdint>
#include <string>

// Times a span from its construction. report() measures once (later calls reuse the value),
// writes "<label> <detail> <ms> msec." at the timing level and stores the nanoseconds where
// set_output asked. The destructor reports when nothing was reported yet.
class perf_timer {
 public:
  explicit perf_timer(const char* label);
  ~perf_timer();
  perf_timer(const perf_timer&) = delete;
  perf_timer& operator=(const perf_timer&) = delete;

  void report();
  // Elapsed nanoseconds, measured on the first call; the same address and value afterwards.
  double* elapsed_ns();
  void set_detail(const std::string& detail) { detail_ = detail; }
  void set_output(double* out) { out_ = out; }
  const char* label() const { return label_; }

 private:
  std::int64_t freq_;
  std::int64_t start_;
  double elapsed_ = 0;
  char label_[60];
  std::string detail_;
  double value_ = 0;
  double* out_ = nullptr;
  bool measured_ = false;
  bool reported_ = false;
};

// Writes "<label> | enter." when made and "<label> | leave." when it ends, at the trace level.
class func_trace {
 public:
  explicit func_trace(const char* label);
  ~func_trace();
  func_trace(const func_trace&) = delete;
  func_trace& operator=(const func_trace&) = delete;

 private:
  std::string label_;
};
