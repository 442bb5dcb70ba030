#include "tools/scorefit/prosody.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace scorefit {

namespace {

std::vector<double> row_values(const tone_row& r) {
  std::vector<double> x;
  for (const std::string& name : rising_tone_features()) {
    const auto it = r.features.find(name);
    x.push_back(it == r.features.end() ? 0.0 : it->second);
  }
  return x;
}

bool used(const std::vector<bool>& use, std::size_t n) { return use.empty() || (n < use.size() && use[n]); }

}  // namespace

const std::vector<std::string>& rising_tone_features() {
  static const std::vector<std::string> names{"total_slope",     "avg_knl_slope",    "last_syll_slope", "word_pitch_var",
                                              "first_seg_slope", "second_seg_slope", "third_seg_slope"};
  return names;
}

std::string tone_table_line(const tone_row& row) {
  std::string line = row.voice + "\t" + (row.rising ? "rise" : "fall") + "\t";
  for (const auto& [name, v] : row.features) line += name + "=" + exact(v) + " ";
  return line + "\n";
}

std::vector<tone_row> read_tone_table(const std::string& text, std::size_t* skipped) {
  std::vector<tone_row> rows;
  std::size_t bad = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    const std::string label = b == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1);
    if (a == 0 || (label != "rise" && label != "fall")) {
      ++bad;
      continue;
    }
    tone_row r{line.substr(0, a), label == "rise", {}};
    std::istringstream fields(line.substr(b + 1));
    std::string field;
    bool ok = true;
    while (fields >> field) {
      const std::size_t eq = field.find('=');
      char* end = nullptr;
      const double v = eq == std::string::npos ? 0.0 : std::strtod(field.c_str() + eq + 1, &end);
      if (eq == 0 || eq == std::string::npos || !end || *end || end == field.c_str() + eq + 1 || !std::isfinite(v)) {
        ok = false;
        break;
      }
      r.features[field.substr(0, eq)] = v;
    }
    if (!ok) {
      ++bad;
      continue;
    }
    rows.push_back(std::move(r));
  }
  if (skipped) *skipped = bad;
  return rows;
}

svc_model fit_rising_tone(const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  std::vector<std::vector<double>> x;
  std::vector<bool> rising;
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (used(use, n)) {
      x.push_back(row_values(rows[n]));
      rising.push_back(rows[n].rising);
    }
  // No rho shift: the classes weigh the same and the engine decides at 0.
  return fit_svc(rising_tone_features(), x, rising, k_kernel_rbf, 1.0, 1.0);
}

std::string rising_tone_file(const svc_model& m) {
  return svc_file("svm_rising_tone",
                  "Rising-tone check: RBF support-vector classifier over the contour features, fitted by the score fitter",
                  m, svc_lists::min_max);
}

double tone_rates::correct() const {
  const int all = rising + falling;
  return all ? static_cast<double>(all - rising_missed - falling_passed) / all : 0.0;
}

tone_rates tone_rates_of(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  tone_rates r;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!used(use, n)) continue;
    const bool says_rising = m.value(row_values(rows[n])) >= 0.0;
    if (rows[n].rising) {
      ++r.rising;
      r.rising_missed += !says_rising;
    } else {
      ++r.falling;
      r.falling_passed += says_rising;
    }
  }
  return r;
}

double tone_equal_error(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  std::vector<double> up, down;
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (used(use, n)) (rows[n].rising ? up : down).push_back(m.value(row_values(rows[n])));
  if (up.empty() || down.empty()) return 0.0;
  std::vector<double> cuts = up;
  cuts.insert(cuts.end(), down.begin(), down.end());
  cuts.push_back(std::numeric_limits<double>::infinity());
  double best_gap = 2.0, best = 1.0;
  for (const double t : cuts) {
    const double missed = static_cast<double>(std::count_if(up.begin(), up.end(), [&](double v) { return v < t; })) /
                          static_cast<double>(up.size());
    const double passed = static_cast<double>(std::count_if(down.begin(), down.end(), [&](double v) { return v >= t; })) /
                          static_cast<double>(down.size());
    if (std::fabs(missed - passed) < best_gap) {
      best_gap = std::fabs(missed - passed);
      best = 0.5 * (missed + passed);
    }
  }
  return best;
}

}  // namespace scorefit
