/*
 * Fills a resource entry's settings, either from its configuration unit or from another
 * sr_res_cfg. load_from_node reads into a temporary res_item_keys first and copies to the fields
 * only once the whole record is accepted.
 */
#include "engine/res/res_cfg.h"

#include <string>

#include "engine/framework/cfg_read_unit.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/res_cfg_keys.h"

namespace sres {

int sr_res_cfg::set_key(const char* key, const void*, const void*) {
  if (key) key_ = key;
  return 0;
}

int sr_res_cfg::close(bool save_first) {
  if (save_first) save();
  return 0;
}

// key_, name_ and cfg_flag_ are left out, so the target keeps its own identity.
void sr_res_cfg::copy_load_settings(const sr_res_cfg& other) {
  node_ = other.node_;
  file_ = other.file_;
  preload_ = other.preload_;
  access_ = other.access_;
  entry_ = other.entry_;
  mode_ = other.mode_;
}

int sr_res_cfg::load_from_node(cfgunit* node) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  // Every key first, so that a refused entry changes nothing.
  res_item_keys keys{file_, name_, access_, preload_, mode_};
  // keys starts with the current fields, so a key absent from the unit writes back the value
  // already held.
  if (const std::string bad = cfg_read_record(node, &keys); !bad.empty()) {
    log_error("sr_res_cfg::load_from_node | resource entry %s: %s", node->path(), bad.c_str());
    return scom::ret_code(scom::ec::invalid_res_item_cfg);
  }
  key_ = node->path();
  entry_ = node->path();
  // Only the pointer is kept; this class never deletes the unit.
  node_ = node;
  file_ = keys.file;
  name_ = keys.name;
  access_ = res_item_keys::number(keys.access);
  preload_ = res_item_keys::number(keys.preload);
  mode_ = res_item_keys::number(keys.mode);
  return 0;
}

}  // namespace sres
