// pxeParsePaper: a paper turned into the binary paper and its new-word list by the instance's
// paper path, with the text-processing module's manager the engine holds since start-up.
#include <cstdio>

#include "engine/api/exports.h"
#include "engine/api/frame.h"
#include "engine/control/inst/pexainst_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace pxe {

// The first check that fails decides the code: a text_length of 0 gives data_size even when the
// pointers are null too.
std::int32_t parse_paper(HPXEINST h, const char* text, int text_length, char* out1, int* out1_length, char* out2,
                         int* out2_length) {
  export_frame frame("pxeParsePaper");
  if (!state().initialised.load()) return not_initialised("\"::pxeParsePaper\"");
  if (!h) return argument_error("pxeParsePaper", "hPXEInst", false, scom::ec::invalid_handle);
  if (text_length <= 0) {
    const std::int32_t code = scom::ret_code(scom::ec::data_size);
    log_error("::pxeParsePaper::parse_paper Length is invalid. ERR[0x%x]", static_cast<unsigned>(code));
    return code;
  }
  if (!out1_length || !out2_length) {
    const std::int32_t code = scom::ret_code(scom::ec::invalid_pointer);
    log_error("::pxeParsePaper::parse_paper Pointer is Invalid. ERR[0x%x]", static_cast<unsigned>(code));
    return code;
  }
  // Reading the lengths relies on the null check just above. Each must bring in a room of at least
  // 1.
  if (*out1_length < 1 || *out2_length < 1) {
    const std::int32_t code = scom::ret_code(scom::ec::buffer_too_small);
    log_error("::pxeParsePaper::parse_paper The output buffer is empty! ERR[0x%x]", static_cast<unsigned>(code));
    return code;
  }
  // Checked last, so a null buffer whose length is 0 is answered with buffer_too_small, not
  // invalid_pointer.
  if (!text || !out1 || !out2) {
    const std::int32_t code = scom::ret_code(scom::ec::invalid_pointer);
    log_error("::pxeParsePaper::parse_paper Pointer is Invalid. ERR[0x%x]", static_cast<unsigned>(code));
    return code;
  }
  std::int32_t code = 0;
  // Fills code for an unknown handle; otherwise code is free to take the parse result below.
  pexa::pexainst_i* inst = require_instance(h, "\"::pxeParsePaper\"", &code);
  if (!inst) return code;
  // The manager is read from the shared state at the moment of the call. The instance receives the
  // caller's buffers and length pointers directly, with no working copy in between.
  code = inst->parse_paper(text, text_length, out1, out1_length, out2, out2_length, state().paper_mngr.load());
  if (code != 0) result_line("\"::pxeParsePaper\"", code);
  success_line("pxeParsePaper", "pxeParsePaper is OK!", h);
  return code;
}

}  // namespace pxe
