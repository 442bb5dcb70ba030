#pragma once
// The keys the step procedure reads from a module's own unit ("module\<name>" of the category's
// configuration), registered once with their defaults (cfg_keys.h) and read through
// cfg_read_record.
#include <cstdint>
#include <string>

#include "engine/framework/cfg_keys.h"

namespace pcd {

struct module_unit_keys {
  // The module's place in the run order, lowest first. Kept as the text it is written as: a
  // number in any base strtol reads (0x10 is 16), an empty value 0, a unit without it 1000.
  std::string pri = "1000";
  void register_keys(cfg_keys k);
  std::int32_t priority() const;
};

}  // namespace pcd
