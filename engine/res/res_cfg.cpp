#include "engine/res/res_cfg.h"

#include <boost/lexical_cast.hpp>

#include "engine/framework/cfgunit.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"

namespace sres {

int sr_res_cfg::set_key(const char* key, const void*, const void*) {
  if (key) key_ = key;
  return 0;
}

int sr_res_cfg::close(bool save_first) {
  if (save_first) save();
  return 0;
}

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
  // Numbers first, so that a refused entry changes nothing.
  const char* const keys[] = {"access", "preload", "mode"};
  int values[3] = {access_, preload_, mode_};
  for (int i = 0; i < 3; ++i) {
    std::string text;
    if (node->get_value(keys[i], &text) != 0) continue;
    try {
      values[i] = static_cast<int>(boost::lexical_cast<unsigned int>(text));
    } catch (const boost::bad_lexical_cast&) {
      log_error("sr_res_cfg::load_from_node | resource entry %s: \"%s\" = \"%s\" is not a number.",
                node->path(), keys[i], text.c_str());
      return scom::ret_code(scom::ec::invalid_res_item_cfg);
    }
  }
  key_ = node->path();
  entry_ = node->path();
  node_ = node;
  std::string text;
  if (node->get_value("file", &text) == 0) file_ = text;
  if (node->get_value("name", &text) == 0) name_ = text;
  access_ = values[0];
  preload_ = values[1];
  mode_ = values[2];
  return 0;
}

}  // namespace sres
