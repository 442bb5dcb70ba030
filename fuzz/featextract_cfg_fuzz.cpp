// The feature-extraction module's configuration read from a category unit's text: the module's
// sections looked up below "module\featextract" and "module\common", every key converted, the first
// missing key refused; then the bounds of one calculator path.
#include <string>

#include "engine/features/featextract/cfghelper_featextract.h"
#include "engine/framework/cfgunit.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  cfgunit_ini_root root;
  if (cfgunit_ini::parse_text(&root, in.rest(), 0, "read_sentence", "read_sentence.cfu") != 0) return 0;
  cfgunit* category = root.find_child("read_sentence");
  cfgunit* section = category ? category->find_child("module\\featextract") : nullptr;
  cfgunit* common = category ? category->find_child("module\\common") : nullptr;
  cfghelper_featextract cfg;
  cfg.load_cfg_vars(nullptr, section, common);
  float bound = 0.0f;
  cfg.read_float("feature_extract\\gop", "min", &bound);
  return 0;
}
