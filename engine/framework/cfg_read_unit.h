#pragma once
// Reading one unit's keys through their registration, for the readers of units outside a
// module's configuration (resource packages, the category tree).
#include <string>

#include "engine/framework/cfg_keys.h"

class cfgunit;

// Reads the registry's keys from the one unit (a key's section is a path below it, "" the unit
// itself) as cfg_read_var reads them; an optional key the unit lacks keeps its fallback. "" when
// every required key is there and every value keeps its rule, else the first fault: "<key>:
// missing" or cfg_bad_value's "<key> = <value>: <why>".
std::string cfg_read_unit(cfgunit* unit, const cfg_registry& registry);
// The same for one options record (R::register_keys); a null unit reads nothing and keeps every
// field.
template <class R>
std::string cfg_read_record(cfgunit* unit, R* record) {
  if (!unit) return std::string();
  cfg_registry keys;
  record->register_keys(cfg_keys(&keys));
  return cfg_read_unit(unit, keys);
}
