#pragma once
// The keys the parameter store reads from the category tree's units, each registered once with
// its default and rule (cfg_keys.h) and read through cfg_read_record.
#include <string>

#include "engine/framework/cfg_keys.h"

// The category list ("global\param\category"): the categories' names, separated by '|'.
struct tree_list_keys {
  std::string value;
  void register_keys(cfg_keys k);
};

// A node's module chain ("module"): the modules that run, separated by '|' (none when left out).
struct tree_module_keys {
  std::string value;
  void register_keys(cfg_keys k);
};

// One parameter below a node's "param": its type and its values.
struct tree_param_keys {
  std::string value_type = "string", value;
  void register_keys(cfg_keys k);
};
