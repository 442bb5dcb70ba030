#pragma once
// Tests only: a resource file loaded as the engine's resource manager loads it (text mode).
#include <string>

#include "engine/res/res_cfg.h"

namespace scorefit_road {

template <class R>
int load_resource(R& r, const std::string& path) {
  sres::sr_res_cfg c;
  c.set_file(path.c_str());
  c.set_mode(sres::res_mode_text);
  return r.load(&c);
}

}  // namespace scorefit_road
