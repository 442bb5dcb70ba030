#pragma once
// The keys of a resource entry's unit, each registered once with its default and rule
// (cfg_keys.h) and read through cfg_read_record by sr_res_cfg::load_from_node.
#include <cstdint>
#include <string>

#include "engine/framework/cfg_keys.h"

namespace sres {

// A resource entry. Each field keeps what it held when the unit lacks its key. A number's text
// must be a 32-bit whole number in decimal digits, else the entry is refused instead of reading as
// 0; number() gives the value a field stands for.
struct res_item_keys {
  std::string file, name;
  std::int64_t access = 0, preload = 0, mode = 0;
  void register_keys(cfg_keys k);
  // A field's value: a whole number past 2147483647 wraps as a 32-bit unsigned value does.
  static int number(std::int64_t n);
};

}  // namespace sres
