// The score fitter's sectioned files (the run list data/engine/fit/calibration.txt and the
// manifest scorefit --manifest reads): the sections read and every value read as a held-out
// figure.
#include <string>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  std::string error;
  const scorefit::sections s = scorefit::read_sections(text, &error);
  for (const auto& [name, keys] : s)
    for (const auto& [key, value] : keys) {
      int n = 0, of = 0;
      if (scorefit::read_share(value, &n, &of) && (n < 0 || n > of || of < 1)) __builtin_trap();
    }
  return 0;
}
