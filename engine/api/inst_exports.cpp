// The instance and input exports: each wraps one or a few operations of the controller or of an
// evaluation instance in the export frame, checking its arguments in a fixed order.
#include <cstring>

#include "engine/api/exports.h"
#include "engine/api/frame.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/control/pexactl/pexactlr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace pxe {
namespace {

using scom::ec::invalid_arg;
using scom::ec::invalid_handle;
using scom::ec::invalid_pointer;

// Working buffer of pxeGetParam: the instance writes values of at most 128 characters.
constexpr std::size_t k_param_buffer = 132;

// The exports here ask this before they look at an argument, so a call made while the engine is
// down gets 17 even when its arguments are null.
bool engine_up() { return state().initialised.load(); }

}  // namespace

// Both address and reserved must be null; a set one is refused before the controller is asked. The
// handle reaches the caller through ph, which the controller fills and the success line reads
// back.
std::int32_t create_instance(HPXEINST* ph, void* address, void* reserved) {
  export_frame frame("pxeCreateInstance");
  if (!engine_up()) return not_initialised("\"::pxeCreateInstance\"");
  if (!ph) return argument_error("pxeCreateInstance", "phPXEInst", false, invalid_handle);
  if (address) return argument_error("pxeCreateInstance", "pAddress", true, invalid_arg);
  if (reserved) return argument_error("pxeCreateInstance", "pvReserved", true, invalid_arg);
  pexa::pexactlr_i* controller = state().controller.load();
  pexa::pexainst_i* made = nullptr;
  // A missing controller and a failed creation look alike to the caller: both give
  // create_instance_failed, and the controller's own code is not passed on.
  if (!controller || controller->create_instance(ph, &made) != 0) {
    const std::int32_t code = scom::ret_code(scom::ec::create_instance_failed);
    result_line("\"::pxeCreateInstance --> create_instance\"", code);
    return code;
  }
  success_line("pxeCreateInstance", "pxeCreateInstance is ok!", *ph);
  return 0;
}

std::int32_t destroy_instance(HPXEINST* ph) {
  export_frame frame("pxeDestroyInstance");
  if (!engine_up()) return not_initialised("\"::pxeDestroyInstance\"");
  if (!ph) return argument_error("pxeDestroyInstance", "phPXEInst", false, invalid_handle);
  // instance_of is used here instead of require_instance, so an unknown handle gives the
  // "real_inst is NULL!" line and no result line.
  if (!instance_of(*ph)) return argument_error("pxeDestroyInstance", "real_inst", false, invalid_handle);
  if (state().controller.load()->destroy_instance(*ph) != 0)
    result_line("\"::pxeDestroyInstance\"", scom::ret_code(scom::ec::destroy_instance_failed));
  success_line("pxeDestroyInstance", "pxeDestroyInstance is OK!", *ph);
  return 0;
}

std::int32_t reset_instance(HPXEINST h, void* reserved) {
  export_frame frame("pxeResetInstance");
  if (!engine_up()) return not_initialised("\"::pxeResetInstance\"");
  // Handle 0 is refused as a missing argument before any lookup; another handle that belongs to no
  // instance is reported below under the name real_inst.
  if (!h) return argument_error("pxeResetInstance", "hPXEInst", false, invalid_handle);
  if (reserved) return argument_error("pxeResetInstance", "pvReserved", true, invalid_arg);
  pexa::pexainst_i* inst = instance_of(h);
  if (!inst) return argument_error("pxeResetInstance", "real_inst", false, invalid_handle);
  if (const std::int32_t rc = inst->reset()) result_line("\"::pxeResetInstance\"", rc);
  return 0;
}

// Both name and value must end with a zero byte, because the log line prints them with %s.
// value_length is passed to the instance as given, and the instance's code comes back unchanged.
std::int32_t set_param(HPXEINST h, const char* name, const char* value, int value_length) {
  export_frame frame("pxeSetParam");
  if (!engine_up()) return not_initialised("\"::pxeSetParam\"");
  if (!h) return argument_error("pxeSetParam", "hPXEInst", false, invalid_handle);
  if (!name) return argument_error("pxeSetParam", "szParam", false, invalid_arg);
  if (!value) return argument_error("pxeSetParam", "szParamVal", false, invalid_arg);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeSetParam\"", &code);
  if (!inst) return code;
  log_info("::pxeSetParam | param = %s, value = %s.", name, value);
  if (const std::int32_t rc = inst->set_param(name, value, value_length)) {
    result_line("real_inst->set_param", rc);
    return rc;
  }
  success_line("pxeSetParam", "pxeSetParam is OK!", h);
  return 0;
}

// The instance writes into a local buffer, and the caller's buffer gets the value once its length
// is known to fit. *buffer_length goes in as the room in buffer and comes out as the length of the
// value without its end mark.
std::int32_t get_param(HPXEINST h, const char* name, char* buffer, int* buffer_length) {
  export_frame frame("pxeGetParam");
  if (!engine_up()) return not_initialised("\"::pxeGetParam\"");
  if (!h) return argument_error("pxeGetParam", "hPXEInst", false, invalid_handle);
  if (!name) return argument_error("pxeGetParam", "szParam", false, invalid_arg);
  if (!buffer) return argument_error("pxeGetParam", "pValueBuf", false, invalid_arg);
  if (!buffer_length) return argument_error("pxeGetParam", "pnBufLen", false, invalid_arg);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeGetParam\"", &code);
  if (!inst) return code;
  // The zero fill ends a value that was written without an end mark. strnlen below looks at 131
  // bytes at most, so the last byte is never counted.
  char work[k_param_buffer] = {};
  // A buffer of no room is not written to.
  if (*buffer_length > 0) buffer[0] = '\0';
  // On this path *buffer_length keeps the caller's number, and a buffer with room holds an empty
  // string.
  if (const std::int32_t rc = inst->get_param(name, work)) {
    result_line("\"::pxeGetParam\"", rc);
    return rc;
  }
  const int n = static_cast<int>(strnlen(work, sizeof work - 1));
  // The end mark needs a place too, so the room must exceed n. For the value "hello" a room of 6
  // is enough; a room of 5 gives the error and sets *buffer_length to 5, so the caller must come
  // back with at least one more than the number reported.
  if (*buffer_length <= n) {
    code = scom::ret_code(scom::ec::caller_buffer_too_small);
    result_line("\"::pxeGetParam-->pnBufLen\"", code);
    *buffer_length = n;
    return code;
  }
  std::memcpy(buffer, work, static_cast<std::size_t>(n));
  buffer[n] = '\0';
  *buffer_length = n;
  log_info("::pxeGetParam | OK, param = %s,value = %s.", name, buffer);
  success_line("pxeGetParam", "pxeGetParam is OK!", h);
  return 0;
}

// Starts an evaluation from its text. The length is judged before the handle is looked up, so an
// unknown handle with a length of 0 gives data_size and not 259.
std::int32_t input_begin(HPXEINST h, const char* text, int text_length, PXE_STATUS_CALLBACK callback, void* user) {
  export_frame frame("pxeInputBegin");
  if (!engine_up()) return not_initialised("\"::pxeInputBegin\"");
  if (!h) return argument_error("pxeInputBegin", "hPXEInst", false, invalid_handle);
  if (!text) return argument_error("pxeInputBegin", "pText", false, invalid_pointer);
  if (text_length <= 0) {
    log_error("::pxeInputBegin Data length is invalid: text[%d].", text_length);
    return scom::ret_code(scom::ec::data_size);
  }
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeInputBegin\"", &code);
  if (!inst) return code;
  // A failure recorded earlier ends the call before the instance's callback, user data, handle and
  // flag are replaced.
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeInputBegin\"")) return rc;
  // These four settings go in ahead of input_begin, so they are in place when the instance starts
  // to work on the text.
  inst->set_callback(callback);
  inst->set_user_data(user);
  inst->set_handle(h);
  // The flag is fixed at 1 on this path; pxeOfflineProcess passes on its caller's value.
  inst->set_api_flag(1);
  if (const std::int32_t rc = inst->input_begin(text, text_length)) {
    failure_line("real_inst->input_begin", rc);
    return rc;
  }
  return 0;
}

// Just the pointer is checked here; length goes to the instance as given, and the instance's code
// is the answer.
std::int32_t input_append(HPXEINST h, const void* data, int length) {
  export_frame frame("pxeInputAppend");
  if (!engine_up()) return not_initialised("\"::pxeInputAppend\"");
  if (!h) return argument_error("pxeInputAppend", "hPXEInst", false, invalid_handle);
  if (!data) return argument_error("pxeInputAppend", "pEvalData", false, invalid_pointer);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeInputAppend\"", &code);
  if (!inst) return code;
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeInputAppend\"")) return rc;
  if (const std::int32_t rc = inst->input_append(data, length)) {
    failure_line("\"::pxeInputAppend\"", rc);
    return rc;
  }
  return 0;
}

std::int32_t input_finish(HPXEINST h, void* reserved) {
  export_frame frame("pxeInputFinish");
  if (!engine_up()) return not_initialised("\"::pxeInputFinish\"");
  if (!h) return argument_error("pxeInputFinish", "hPXEInst", false, invalid_handle);
  if (reserved) return argument_error("pxeInputFinish", "pvReserved", true, invalid_arg);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeInputFinish\"", &code);
  if (!inst) return code;
  // An instance that already recorded a failure returns that code, and its input_finish is not
  // called.
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeInputFinish\"")) return rc;
  if (const std::int32_t rc = inst->input_finish()) {
    failure_line("\"::pxeInputFinish\"", rc);
    return rc;
  }
  return 0;
}

// Runs the instance's final step, and does so even after one of the five recorded exceptions
// listed below. Other recorded codes stop it and are returned.
std::int32_t final_process(HPXEINST h, void* reserved) {
  export_frame frame("pxeFinalProcess");
  if (!engine_up()) return not_initialised("\"::pxeFinalProcess\"");
  if (!h) return argument_error("pxeFinalProcess", "hPXEInst", false, invalid_handle);
  if (reserved) return argument_error("pxeFinalProcess", "pvReserved", true, invalid_arg);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeFinalProcess\"", &code);
  if (!inst) return code;
  // Audio and adaptation exceptions do not stop the final processing.
  static constexpr scom::result k_tolerated[] = {scom::ec::ex_no_speech, scom::ec::ex_no_input, scom::ec::ex_adapt_text,
                                                 scom::ec::ex_adapt_speech, scom::ec::ex_adapt_partial};
  // check_exception is called directly because recorded_failure would write a failure line for the
  // tolerated codes as well.
  if (const std::int32_t rc = inst->check_exception()) {
    bool tolerated = false;
    for (const scom::result& r : k_tolerated) {
      if (r.code == rc) {
        // Called for its effect of recording the code; the returned value is not needed.
        scom::ret_code(r);
        tolerated = true;
      }
    }
    if (!tolerated) {
      failure_line("\"::pxeFinalProcess\"", rc);
      return rc;
    }
  }
  // The result goes straight to the caller, with no result or success line written here.
  return inst->final_process();
}

// Does the work of begin, append and finish in one call on a complete recording. The first step
// that fails ends the call with its code, and the steps after it are not run. final_process is not
// part of this sequence.
std::int32_t offline_process(HPXEINST h, const char* text, int text_length, const void* data, int data_length,
                             PXE_STATUS_CALLBACK callback, void* user, int api_flag) {
  export_frame frame("pxeOfflineProcess");
  if (!engine_up()) return not_initialised("\"::pxeOfflineProcess\"");
  if (!h) return argument_error("pxeOfflineProcess", "hPXEInst", false, invalid_handle);
  if (!text) return argument_error("pxeOfflineProcess", "pText", false, invalid_arg);
  if (!data) return argument_error("pxeOfflineProcess", "pEvalData", false, invalid_arg);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeOfflineProcess\"", &code);
  if (!inst) return code;
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeOfflineProcess\"")) return rc;
  inst->set_callback(callback);
  inst->set_user_data(user);
  // The cast keeps the low eight bits: 256 arrives as 0 and 257 as 1.
  inst->set_api_flag(static_cast<std::uint8_t>(api_flag));
  if (const std::int32_t rc = inst->input_begin(text, text_length)) {
    log_error("pxeOfflineProcess --> \"real_inst->input_begin failed\"");
    return rc;
  }
  if (const std::int32_t rc = inst->input_append(data, data_length)) {
    log_error("pxeOfflineProcess --> \"real_inst->input_append failed\"");
    return rc;
  }
  if (const std::int32_t rc = inst->input_finish()) {
    log_error("pxeOfflineProcess --> \"real_inst->input_finish failed\"");
    return rc;
  }
  success_line("pxeOfflineProcess", "pxeOfflineProcess is OK!", h);
  return 0;
}

std::int32_t cancel(HPXEINST h, void* reserved) {
  export_frame frame("pxeCancel");
  if (!engine_up()) return not_initialised("\"::pxeCancel\"");
  if (!h) return argument_error("pxeCancel", "hPXEInst", false, invalid_handle);
  if (reserved) return argument_error("pxeCancel", "pvReserved", true, invalid_arg);
  std::int32_t code = 0;
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeCancel\"", &code);
  if (!inst) return code;
  if (const std::int32_t rc = recorded_failure(inst, "\"::pxeCancel\"")) return rc;
  if (const std::int32_t rc = inst->cancel()) {
    failure_line("\"::pxeCancel\"", rc);
    return rc;
  }
  // Set after the instance's own cancel has succeeded, so a failed cancel does not leave this
  // mark. The code is not in the list that pxeFinalProcess tolerates.
  inst->set_exception(scom::ret_code(scom::ec::cancelled));
  return 0;
}

// Does not ask for a recorded failure, so the status can still be read from an instance that has
// one.
std::int32_t get_status(HPXEINST h, int* status) {
  export_frame frame("pxeGetStatus");
  if (!engine_up()) return not_initialised("\"::pxeGetStatus\"");
  if (!h) return argument_error("pxeGetStatus", "hPXEInst", false, invalid_handle);
  if (!status) return argument_error("pxeGetStatus", "pStatus", false, invalid_pointer);
  std::int32_t code = 0;
  // The lookup serves as a check of the handle; the status itself comes from the controller.
  if (!require_instance(h, "\"::pxeGetStatus\"", &code)) return code;
  *status = state().controller.load()->inst_status(h);
  return 0;
}

}  // namespace pxe
