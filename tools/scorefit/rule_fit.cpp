/*
 * Proposes cuts between a feature's observed values and searches two such lists exhaustively,
 * calling count once for each pair it visits.
 */
#include "tools/scorefit/rule_fit.h"

#include <algorithm>
#include <cmath>

namespace scorefit {

std::vector<float> threshold_cuts(std::vector<float> v, float below) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  std::vector<float> out;
  if (v.empty()) return out;
  out.push_back(v.front() - below);
  for (std::size_t i = 1; i < v.size(); ++i) {
    const float c = 0.5f * (v[i - 1] + v[i]);
    // The midpoint of two adjacent floats rounds to one of them and so does not lie strictly
    // between; that cut is left out.
    if (c > v[i - 1] && c < v[i]) out.push_back(c);
  }
  out.push_back(v.back() + 0.05f);
  return out;
}

std::optional<std::pair<float, float>> equal_error_pair(const std::vector<float>& a_cuts, const std::vector<float>& b_cuts,
                                                        const std::function<rule_counts(float, float)>& count) {
  std::optional<std::pair<float, float>> best;
  rule_counts kept;
  double best_gap = 0.0;
  for (float a : a_cuts)
    for (float b : b_cuts) {
      const rule_counts r = count(a, b);
      if (r.targets == 0 || r.others == 0) return std::nullopt;
      const double gap =
          std::fabs((1.0 - static_cast<double>(r.found) / r.targets) - static_cast<double>(r.flagged) / r.others);
      const int errors = r.targets - r.found + r.flagged;
      const int best_errors = kept.targets - kept.found + kept.flagged;
      const int raised = r.found + r.flagged;
      const int best_raised = kept.found + kept.flagged;
      // With 8 of 10 targets found and 4 of 20 others flagged, both shares are 0.2: the gap is 0,
      // with 2 + 4 = 6 errors and 12 raised. Until best is set, kept and best_gap hold only
      // placeholder zeros, so the first pair is taken without comparing.
      if (!best || gap < best_gap - 1e-12 ||
          (std::fabs(gap - best_gap) <= 1e-12 && (errors < best_errors || (errors == best_errors && raised < best_raised)))) {
        best = std::make_pair(a, b);
        kept = r;
        best_gap = gap;
      }
    }
  return best;
}

}  // namespace scorefit
