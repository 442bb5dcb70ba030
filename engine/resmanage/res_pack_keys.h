#pragma once
// The keys the resource manager reads from its units, each registered once with its default and
// rule (cfg_keys.h) and read through cfg_read_record: the manager's unit ("pexares\resource"), a
// package's unit below it, a group of resources and a resource entry.
#include <string>

#include "engine/framework/cfg_keys.h"

// The manager's unit: the master package, the folder every package's path is below and the
// manager's own interfaces.
struct res_mngr_keys {
  static constexpr const char* k_master = "zh-cn";  // the master when default_pack is left out or empty
  std::string default_pack;
  std::string path = "resource";
  std::string interfaces;
  std::string res_dll_name;
  void register_keys(cfg_keys k);
};

// A package's unit. name, path and description keep what they held when the unit lacks them.
struct res_pack_keys {
  std::string name, path, description, interfaces;
  bool reload = false;
  void register_keys(cfg_keys k);
};

// A group of resources: its folder below the package's (or its parent group's).
struct res_group_keys {
  std::string path;
  void register_keys(cfg_keys k);
};

// A resource entry: the type a resource file without one in its head is loaded as.
struct res_entry_keys {
  int res_type = 0;
  void register_keys(cfg_keys k);
};
