// The stress checks' feature table and debug log lines, as the score fitter reads them: the rows
// read, both models fitted on them and every row judged with each.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/stress.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const std::vector<scorefit::stress_row> rows = scorefit::read_stress_table(text);
  for (const std::vector<std::string>* names : {&scorefit::syll_stress_features(), &scorefit::word_stress_features()}) {
    const scorefit::svc_model m = scorefit::fit_stress(*names, rows);
    if (!m.coef.empty()) scorefit::stress_rates_of(m, rows);
  }
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::string content;
    std::map<std::string, double> features;
    scorefit::stress_log_line(line, "syll_stress", &content, &features);
  }
  return 0;
}
