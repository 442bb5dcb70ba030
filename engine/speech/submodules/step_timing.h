#pragma once
// The timing and tracing of a sub-module step: made on entry with the label
// "speechproc::<class>::<step>", it writes "<label> | enter." at the trace level; when the step
// leaves it writes "<label> | leave." and then "<label>  <ms> msec." at the performance level.
#include <string>

#include "engine/framework/trace.h"

namespace speechproc {

class step_timing {
 public:
  explicit step_timing(const char* label) : timer_(label), trace_(label) {}
  // The label made of the module name, the class and the step.
  step_timing(const char* class_name, const char* step)
      : step_timing(("speechproc::" + std::string(class_name) + "::" + step).c_str()) {}
  step_timing(const step_timing&) = delete;
  step_timing& operator=(const step_timing&) = delete;

 private:
  perf_timer timer_;  // reports after the trace has left (members end in reverse order)
  func_trace trace_;
};

}  // namespace speechproc
