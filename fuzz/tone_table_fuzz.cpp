// The score fitter's table of judged words' contour features (scorefit --target prosody reads
// it): the table read, then, when both classes are there, the rising-tone model fitted on it and
// its figures computed.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/prosody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const std::vector<scorefit::tone_row> rows = scorefit::read_tone_table(text);
  if (rows.size() > 200) return 0;  // the fit's cost grows with the rows
  const scorefit::svc_model m = scorefit::fit_rising_tone(rows);
  scorefit::tone_rates_of(m, rows);
  scorefit::tone_equal_error(m, rows);
  scorefit::rising_tone_file(m);
  return 0;
}
