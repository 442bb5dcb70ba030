#pragma once
// The frame every export of the engine interface runs in, and the process-wide state of the
// interface: whether the engine is up, the controller, the paper module manager and the global
// lock that start-up and shut-down hold.
//
// Log lines of the frame (written only while the engine log is open):
//   result line    "ORVOEngine | <name>--><0xcode> <text>"   error level
//   failure line   "<name> --> <0xcode> <text>"              error level, codes an instance returned
//   success line   "ORVOEngine | <export>--><text>(Inst:0x<handle>)"   info level
// where text is the code's recorded text, or the code printed as "0x..." when none is recorded.
#include <atomic>
#include <cstdint>
#include <string>

#include "engine/framework/codes.h"
#include "engine/framework/trace.h"
#include "platform/base/mutex.h"

namespace pexa {
class pexactlr_i;
class pexainst_i;
class module_mngr_i;
}  // namespace pexa

namespace pxe {

struct engine_state {
  std::atomic<bool> initialised{false};
  // Set once the resource manager is open; cleared by the controller shut-down step.
  std::atomic<bool> controller_up{false};
  std::atomic<pexa::pexactlr_i*> controller{nullptr};
  std::atomic<pexa::module_mngr_i*> paper_mngr{nullptr};
};
engine_state& state();

// Held by start-up, shut-down and the controller shut-down step for their whole run.
vek::RecursiveMutex& global_lock();

// The text recorded for code, or the code printed as "0x%x" (in a buffer of this call).
std::string code_text(std::int32_t code);

void result_line(const char* name, std::int32_t code);
void failure_line(const char* name, std::int32_t code);
void success_line(const char* export_name, const char* text, std::uint32_t handle);
// Error line "<export>--><argument> is NULL!" (or " is't NULL!" for a reserved argument that is
// set); returns the code recorded with its standard text.
std::int32_t argument_error(const char* export_name, const char* argument, bool reserved, const scom::result& code);

// Records 17 and writes its result line; returns 17.
std::int32_t not_initialised(const char* quoted_name);

// The instance of a handle (null without controller or for an unknown handle).
pexa::pexainst_i* instance_of(std::uint32_t handle);
// The instance of a handle, or null after the result line with 259 (in *code).
pexa::pexainst_i* require_instance(std::uint32_t handle, const char* quoted_name, std::int32_t* code);
// The failure the instance recorded before (0 when none), written as a failure line with the
// export's quoted name.
std::int32_t recorded_failure(pexa::pexainst_i* inst, const char* quoted_name);

// Times the export and traces its entry and exit under the label "Pexa | <name>".
class export_frame {
 public:
  explicit export_frame(const char* name);
  export_frame(const export_frame&) = delete;
  export_frame& operator=(const export_frame&) = delete;

 private:
  struct label_text {
    explicit label_text(const char* name);
    char text[60];
  };
  label_text label_;
  perf_timer timer_;
  func_trace trace_;
};

}  // namespace pxe
