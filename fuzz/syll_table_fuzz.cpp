// The score fitter's table of judged syllables (scorefit --target detect reads it): the table
// read, the syllable-error resources fitted on it and their figures computed.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/detect.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const std::vector<scorefit::syll_row> rows = scorefit::read_syll_table(text);
  if (rows.size() > 2000) return 0;  // the equal-error search grows with the square of the rows
  const scorefit::detect_models m = scorefit::fit_detect(rows);
  scorefit::syll_rates_of(m, rows);
  return 0;
}
