// The exception-checking module's configuration read from a unit's text: the module's own unit
// "exceptcheck" with its sections and "module\common" below it, every key converted, the first
// missing key refused; then the sub-module list produced and the abnormal-reading check's
// strategy list split and made (the strategies' own init is left out: it needs the package).
#include <string>

#include "engine/checks/exceptcheck/abnormal_reading.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/checks/exceptcheck/submod_factory.h"
#include "engine/framework/cfgunit.h"
#include "fuzz/fuzz_util.h"

namespace {
// Makes the strategies without initialising them.
struct strategies_only : exceptcheck::abnormal_reading {
  int make(const std::string& list) {
    std::vector<std::unique_ptr<exceptcheck::stra_i>> made;
    std::vector<std::string> names;
    scom::split_str("|", list.c_str(), &names, true, true);
    for (const std::string& name : names)
      if (get_exceptcheck_strategy(name, &made) != 0) return 23;
    return 0;
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  cfgunit_ini_root root;
  if (cfgunit_ini::parse_text(&root, in.rest(), 0, "exceptcheck", "exceptcheck.cfu") != 0) return 0;
  cfgunit* own = root.find_child("exceptcheck");
  cfgunit* common = own ? own->find_child("module\\common") : nullptr;
  cfghelper_exceptcheck cfg;
  if (cfg.load_cfg_vars(own, nullptr, common) != 0) return 0;
  exceptcheck::exceptcheck_submod_factory factory;
  factory.produce(cfg.sub_module.c_str());
  strategies_only check;
  check.make(cfg.strategy);
  return 0;
}
