// Exports without work of their own here: those whose work arrives later keep the frame and the
// engine check, the serialisation exports and the two unsupported ones answer 3.
#include <cstdio>

#include "engine/api/exports.h"
#include "engine/api/frame.h"
#include "engine/framework/ret_code.h"

namespace pxe {

std::int32_t pending_export(const char* name) {
  export_frame frame(name);
  if (!state().initialised.load()) {
    char quoted[64];
    std::snprintf(quoted, sizeof quoted, "\"::%s\"", name);
    return not_initialised(quoted);
  }
  return scom::ret_code(scom::ec::not_supported);
}

std::int32_t serialisation_export(const char* quoted_name) {
  const std::int32_t code = scom::ret_code(scom::ec::not_supported);
  result_line(quoted_name, code);
  return code;
}

std::int32_t unsupported_export() { return scom::ret_code(scom::ec::not_supported); }

}  // namespace pxe
