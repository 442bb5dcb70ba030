// The speech-processing module's configuration read from a unit file's text: every key looked up
// and converted, the first missing one refused.
#include <string>

#include "engine/framework/cfgunit.h"
#include "engine/speech/module/cfghelper_speechproc.h"
#include "fuzz/fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  cfgunit_ini_root root;
  if (cfgunit_ini::parse_text(&root, in.rest(), 0, "speechproc", "speechproc.cfu") != 0) return 0;
  cfghelper_speechproc cfg;
  cfg.load_cfg_vars(root.find_child("speechproc"), nullptr, nullptr);
  return 0;
}
