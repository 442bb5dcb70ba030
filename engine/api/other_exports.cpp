// Exports without work of their own here: the serialisation exports and the two unsupported ones
// answer 3.
#include <cstdio>

#include "engine/api/exports.h"
#include "engine/api/frame.h"
#include "engine/framework/ret_code.h"

namespace pxe {

std::int32_t serialisation_export(const char* quoted_name) {
  const std::int32_t code = scom::ret_code(scom::ec::not_supported);
  result_line(quoted_name, code);
  return code;
}

std::int32_t unsupported_export() { return scom::ret_code(scom::ec::not_supported); }

}  // namespace pxe
