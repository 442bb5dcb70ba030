// The linking check's trace file (continuas_check.txt), as the score fitter reads it: the records
// read, the thresholds fitted on them and every record judged with them.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/prosody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const std::vector<scorefit::link_row> rows = scorefit::read_link_trace(text);
  const scorefit::link_thresholds t = scorefit::fit_link_thresholds(rows, std::vector<bool>(rows.size() / 2, false), 1.0, 2.0);
  for (const scorefit::link_row& r : rows) scorefit::link_passes(t, r, 1.0, 2.0);
  return 0;
}
