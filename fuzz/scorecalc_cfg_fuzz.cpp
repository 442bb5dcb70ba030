// The score-computation module's configuration read from a unit's text: the module's own unit
// "scorecalc", its sections below "module\scorecalc" and "module\common" of a category unit,
// every key converted, the fixed items of the groups filled, the first missing key refused.
#include <string>

#include "engine/framework/cfgunit.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  cfgunit_ini_root root;
  if (cfgunit_ini::parse_text(&root, in.rest(), 0, "scorecalc", "scorecalc.cfu") != 0) return 0;
  cfgunit* own = root.find_child("scorecalc");
  cfgunit* module = own ? own->find_child("module\\scorecalc") : nullptr;
  cfgunit* common = own ? own->find_child("module\\common") : nullptr;
  cfghelper_scorecalc cfg;
  cfg.load_cfg_vars(own, module, common);
  cfg.load_cfg_vars(own, module, common);  // a second load rebuilds the item tables
  return 0;
}
