#pragma once
// Thresholds of a rule over two features, set at the equal-error point of answers it should raise
// (targets) and answers it should pass: the read-the-question check's and the keyword check's.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace scorefit {

// Candidate thresholds over a feature's values: the least value less `below`, midway between
// neighbouring distinct values (as floats strictly between them), and one beyond the greatest
// (+0.05).
std::vector<float> threshold_cuts(std::vector<float> values, float below);

// What a rule raised: of the targets, and of the other answers.
struct rule_counts {
  int targets = 0, found = 0, others = 0, flagged = 0;
};

// Over every pair (a of a_cuts, then b of b_cuts), the pair whose shares of targets missed and of
// others raised are closest, then with the fewer errors, then that raises less, then the first;
// count(a, b) gives the rule's counts with those thresholds. nullopt when a pair finds no target or
// no other answer.
std::optional<std::pair<float, float>> equal_error_pair(const std::vector<float>& a_cuts, const std::vector<float>& b_cuts,
                                                        const std::function<rule_counts(float, float)>& count);

}  // namespace scorefit
