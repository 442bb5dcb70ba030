// The score fitter's sectioned files (the run list data/engine/fit/calibration.txt and the
// manifest scorefit --manifest reads): the sections read and every value read as a held-out
// figure; and the run list's fits as the fitter program's "all" target reads them.
#include <string>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/manifest.h"

namespace {

// Whether a path has a "." or ".." part (a name with dots in it, "a..b.tsv", is a name).
bool climbs(const std::string& path) {
  std::size_t from = 0;
  for (;;) {
    const std::size_t slash = path.find('/', from);
    const std::string part = path.substr(from, slash == std::string::npos ? std::string::npos : slash - from);
    if (part == "." || part == "..") return true;
    if (slash == std::string::npos) return false;
    from = slash + 1;
  }
}

}  // namespace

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
  for (const scorefit::calibration_run& r : scorefit::read_run_list(text, &error))
    if (r.target.empty() || r.road_test.empty() || climbs(r.table) ||
        (!r.table.empty() && (r.table[0] == '/' || r.manifest_section.empty())))
      __builtin_trap();
  return 0;
}
