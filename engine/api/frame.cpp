/*
 * Holds the interface's shared state and the lookup and logging steps that the exports repeat. An
 * export reads from the state whether the engine is up, turns its handle into an instance through
 * the controller kept there, and reports a refusal through one of the line writers.
 */
#include "engine/api/frame.h"

#include <cstdio>

#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace pxe {

engine_state& state() {
  static engine_state s;
  return s;
}

vek::RecursiveMutex& global_lock() {
  static vek::RecursiveMutex lock;
  return lock;
}

std::string code_text(std::int32_t code) {
  std::string recorded;
  if (scom::recorded_text(code, &recorded)) return recorded;
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%x", static_cast<unsigned>(code));
  return buf;
}

void result_line(const char* name, std::int32_t code) {
  // With the log closed, the code's text is not looked up either.
  if (!scom::module_logger()) return;
  log_error("ORVOEngine | %s-->0x%x %s", name, static_cast<unsigned>(code), code_text(code).c_str());
}

void failure_line(const char* name, std::int32_t code) {
  if (!scom::module_logger()) return;
  log_error("%s --> 0x%x %s", name, static_cast<unsigned>(code), code_text(code).c_str());
}

void success_line(const char* export_name, const char* text, std::uint32_t handle) {
  log_info("ORVOEngine | %s-->%s(Inst:0x%x)", export_name, text, handle);
}

std::int32_t argument_error(const char* export_name, const char* argument, bool reserved, const scom::result& code) {
  log_error("%s-->%s %s", export_name, argument, reserved ? "is't NULL!" : "is NULL!");
  return scom::ret_code(code);
}

std::int32_t not_initialised(const char* quoted_name) {
  const std::int32_t code = scom::ret_code(scom::ec::not_initialised);
  result_line(quoted_name, code);
  return code;
}

pexa::pexainst_i* instance_of(std::uint32_t handle) {
  // Loaded once, so the test and the call use the same pointer even if the field changes in
  // between.
  pexa::pexactlr_i* controller = state().controller.load();
  return controller ? controller->get_inst(handle) : nullptr;
}

pexa::pexainst_i* require_instance(std::uint32_t handle, const char* quoted_name, std::int32_t* code) {
  pexa::pexainst_i* inst = instance_of(handle);
  if (!inst) {
    *code = scom::ret_code(scom::ec::invalid_handle);
    result_line(quoted_name, *code);
  }
  return inst;
}

std::int32_t recorded_failure(pexa::pexainst_i* inst, const char* quoted_name) {
  const std::int32_t code = inst->check_exception();
  if (code != 0) failure_line(quoted_name, code);
  return code;
}

export_frame::label_text::label_text(const char* name) {
  // The buffer holds 59 characters and the end mark. The prefix takes 7, which leaves 52 for the
  // name; snprintf cuts off the rest.
  std::snprintf(text, sizeof text, "Pexa | %s", name ? name : "");
}

// label_ is declared first, so it is built before the timer and the trace that receive its text,
// and destroyed after them.
export_frame::export_frame(const char* name) : label_(name), timer_(label_.text), trace_(label_.text) {}

}  // namespace pxe
