// The score fitter's table of judged words' contour features (scorefit --target prosody reads
// it): the table read, then, when both classes are there, the rising-tone model fitted on it and
// its figures computed; its keys split by question. Each line also as a check's debug log line
// (the rising-tone and the pause check's), the pause rows fitted at their equal-error point.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "tools/scorefit/prosody.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vekfuzz::Input in(data, size);
  const std::string text = in.rest();
  const std::vector<scorefit::tone_row> rows = scorefit::read_tone_table(text);
  if (rows.size() > 200) return 0;  // the fit's cost grows with the rows
  scorefit::tone_training(rows);
  std::vector<scorefit::pause_row> pauses;
  std::vector<bool> paused;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::map<std::string, double> f;
    scorefit::judged_log_line(line, &f);
    scorefit::pause_row r;
    if (!scorefit::pause_log_line(line, &r)) continue;
    pauses.push_back(r);
    paused.push_back(!r.flagged);
  }
  scorefit::fit_pause_rate(pauses, paused, 13, 1.4);
  const scorefit::svc_model m = scorefit::fit_rising_tone(rows);
  scorefit::tone_rates_of(m, rows);
  scorefit::tone_equal_error(m, rows);
  scorefit::rising_tone_file(m);
  return 0;
}
