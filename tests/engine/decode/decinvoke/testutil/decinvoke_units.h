#pragma once
// Tests only: the decoding module's configuration over three in-memory units: the shipped unit
// "decinvoke" (read from the source tree, or a text given) as the module's own unit, and empty
// units for the category's module section and common section.
#include <memory>
#include <string>

#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/framework/cfgunit.h"
#include "tests/engine/speech/module/testutil/speech_world.h"
#include "tests/platform/win/testutil/scratch.h"

namespace decinvoke_test {

inline std::string shipped_unit_text() {
  return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/cfg/decinvoke.cfu");
}

using speech_test::put_item;  // an item at a "\\"-separated path of a unit, made as needed

struct units {
  explicit units(const std::string& text = shipped_unit_text()) {
    cfgunit_ini::parse_text(&root, text, 0, "decinvoke", "decinvoke.cfu");
    own = static_cast<cfgunit_ini*>(root.find_child("decinvoke"));
  }
  units(const units&) = delete;
  units& operator=(const units&) = delete;

  int load() { return cfg.load_cfg_vars(own, &section, &common); }

  cfgunit_ini_root root;
  cfgunit_ini* own = nullptr;
  cfgunit_ini section{"decinvoke", nullptr};
  cfgunit_ini common{"common", nullptr};
  cfghelper_decinvoke cfg;
};

}  // namespace decinvoke_test
