// The decoding module's configuration read from a unit file's text: every key looked up and
// converted, the instance groups rebuilt, the first missing key refused.
#include <string>

#include "engine/decode/decinvoke/cfghelper_decinvoke.h"
#include "engine/framework/cfgunit.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  cfgunit_ini_root root;
  if (cfgunit_ini::parse_text(&root, in.rest(), 0, "decinvoke", "decinvoke.cfu") != 0) return 0;
  cfghelper_decinvoke cfg;
  cfg.load_cfg_vars(root.find_child("decinvoke"), nullptr, nullptr);
  for (const char* name : {"on_1st_fa", "off_1stfa_after_adp"}) {
    cfg.online_fa_params.find(name);
    cfg.offline_fa_params.find(name);
  }
  return 0;
}
