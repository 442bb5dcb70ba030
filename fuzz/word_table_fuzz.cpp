// The score fitter's table of scored words (scorefit --target word reads it): the table read, the
// read-word total fitted on it and its figures computed.
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/word_set.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  if (text.size() > 20000) return 0;  // each fit runs thousands of passes over the rows and names
  const std::vector<scorefit::word_row> rows = scorefit::read_word_table(text);
  const std::vector<scorefit::word_answer> set = scorefit::word_set(4);
  const std::vector<bool> use(rows.size(), true);
  const scorefit::word_model m = scorefit::fit_read_word(set, rows, use);
  std::vector<double> totals;
  for (const scorefit::word_row& r : rows) totals.push_back(scorefit::word_total(m, r));
  scorefit::word_rates_of(set, rows, totals, use);
  return 0;
}
