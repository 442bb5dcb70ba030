#pragma once
// A feature list: the evaluation features of one node, each a feature name with its value and a
// flag that the calculator clears when it could not compute the value, in the order in which the
// calculators appended them. The feature-extraction module makes the lists and stores them by
// pointer as node attributes; score computation and the exception checks read them.
#include <string>
#include <utility>
#include <vector>

namespace eftr {

struct score_struct {
  float score = 0.0f;
  bool valid = true;
};

using score_list = std::vector<std::pair<std::string, score_struct>>;

}  // namespace eftr
