// The error-detection module's configuration read from a unit's text: the module's own unit
// "detectcalc" with its sections and "module\common" below it, every key converted, the first
// missing key refused; then the sub-module list produced and the syllable-error strategy made.
#include <string>

#include "engine/checks/detectcalc/cfghelper_detectcalc.h"
#include "engine/checks/detectcalc/sed_strategies.h"
#include "engine/checks/detectcalc/submod_factory.h"
#include "engine/framework/cfgunit.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  cfgunit_ini_root root;
  if (cfgunit_ini::parse_text(&root, in.rest(), 0, "detectcalc", "detectcalc.cfu") != 0) return 0;
  cfgunit* own = root.find_child("detectcalc");
  cfgunit* common = own ? own->find_child("module\\common") : nullptr;
  cfghelper_detectcalc cfg;
  if (cfg.load_cfg_vars(own, nullptr, common) != 0) return 0;
  detectcalc::detectcalc_submod_factory factory;
  factory.produce(cfg.sub_module.c_str());
  detectcalc::make_strategy(cfg.syll_error.detectcalc_stg_name);
  return 0;
}
