// The score fitter's table of free readings (scorefit --target free_reading reads it): the table
// read, the free-reading lines fitted on it and their figures computed.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/free_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  if (text.size() > 20000) return 0;
  const std::vector<scorefit::free_row> rows = scorefit::read_free_table(text);
  const std::vector<scorefit::free_answer> set = scorefit::free_set(2);
  const std::vector<bool> use(rows.size(), true);
  const scorefit::free_models m = scorefit::fit_free_reading(set, rows, use);
  std::vector<double> totals;
  for (const scorefit::free_row& r : rows) totals.push_back(scorefit::free_total(m, r));
  scorefit::free_figures_of(set, rows, totals, use);
  return 0;
}
