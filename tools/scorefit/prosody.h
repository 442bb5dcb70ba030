#pragma once
// The prosody target of the score fitter: the rising-tone model "svm_rising_tone" of package
// "en", a support-vector classifier over the seven contour features the engine's rising-tone
// check computes (rising_tone_check), in the text form that check loads: the feature names, the
// bounds as the "max" and "min" lists (min-max scaling to [-1, 1]), the kernel, rho and the
// support vectors. The decision value is at or above 0 for a rising tone. The fit is
// deterministic: the same rows give the same bytes.
//
// Its rows come from a feature table, one judged word a line:
// "<voice>\t<rise|fall>\tname=value name=value ...".
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/scorefit/nonsense.h"

namespace scorefit {

// The seven features in the model's order.
const std::vector<std::string>& rising_tone_features();

struct tone_row {
  std::string voice;
  bool rising = false;
  std::map<std::string, double> features;  // a missing name counts 0
};

std::string tone_table_line(const tone_row& row);
// Rows of the table; lines that do not parse are skipped and counted in *skipped.
std::vector<tone_row> read_tone_table(const std::string& text, std::size_t* skipped = nullptr);

// RBF C-SVC (cost 1) over the rows with use[n] (all when use is empty), both classes weighing the
// same. An empty model (dimension 0) without rows of both classes.
svc_model fit_rising_tone(const std::vector<tone_row>& rows, const std::vector<bool>& use = {});
std::string rising_tone_file(const svc_model& m);

// How the model tells the rows with use[n]: rising rows judged not rising, falling rows judged
// rising (the engine's rule: rising at a decision value of 0 or more).
struct tone_rates {
  int rising = 0, rising_missed = 0, falling = 0, falling_passed = 0;
  double correct() const;
};
tone_rates tone_rates_of(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use = {});
// The equal-error rate over the rows with use[n]: the threshold on the decision value at which the
// share of rising rows below it comes nearest the share of falling rows at or above it, and their
// mean there.
double tone_equal_error(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use = {});

}  // namespace scorefit
