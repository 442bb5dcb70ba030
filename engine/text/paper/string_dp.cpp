#include "engine/text/paper/string_dp.h"

#include <algorithm>
#include <cstddef>

namespace dp {
namespace {

struct cell {
  float score = 0.0f;
  int direction = 0;  // 0 diagonal, 1 from the left, 2 from above
  int op = op_match;
};

}  // namespace

void string_dp::align(const align_input& input) {
  const std::vector<std::string>& ref = input.reference;
  const std::vector<std::string>& other = input.other;
  const std::size_t n = ref.size();
  const std::size_t m = other.size();
  const std::size_t width = n + 1;
  std::vector<cell> grid((m + 1) * width);
  auto at = [&](std::size_t r, std::size_t c) -> cell& { return grid[r * width + c]; };

  for (std::size_t c = 1; c <= n; ++c) at(0, c) = {at(0, c - 1).score + delete_cost, 1, op_delete};
  for (std::size_t r = 1; r <= m; ++r) at(r, 0) = {at(r - 1, 0).score + insert_cost, 2, op_insert};

  const bool use_weights = !input.weights.empty() && !input.weighted;
  for (std::size_t r = 1; r <= m; ++r) {
    for (std::size_t c = 1; c <= n; ++c) {
      const bool equal = ref[c - 1] == other[r - 1];
      float match_value = substitute_cost;
      if (equal) {
        match_value = 1.0f;
        if (use_weights && r - 1 < input.weights.size()) match_value = 1.0f + weight_scale * input.weights[r - 1];
      }
      const float diagonal = at(r - 1, c - 1).score + match_value;
      const float above = at(r - 1, c).score + insert_cost;
      const float left = at(r, c - 1).score + delete_cost;
      cell& here = at(r, c);
      if (diagonal > above && diagonal > left)
        here = {diagonal, 0, equal ? op_match : op_substitute};
      else if (above > left)
        here = {above, 2, op_insert};
      else
        here = {left, 1, op_delete};
    }
  }

  entries.clear();
  int matches = 0, substitutions = 0, deletions = 0, insertions = 0;
  std::size_t r = m, c = n;
  while (r > 0 || c > 0) {
    int direction;
    if (c == 0)
      direction = 2;
    else if (r == 0)
      direction = 1;
    else
      direction = at(r, c).direction;
    if (direction == 0) {
      if (at(r, c).op == op_match) {
        entries.push_back({op_match, ref[c - 1], std::string()});
        ++matches;
      } else {
        entries.push_back({op_substitute, other[r - 1], ref[c - 1]});
        ++substitutions;
      }
      --r;
      --c;
    } else if (direction == 1) {
      entries.push_back({op_delete, ref[c - 1], std::string()});
      ++deletions;
      --c;
    } else {
      entries.push_back({op_insert, other[r - 1], std::string()});
      ++insertions;
      --r;
    }
  }
  std::reverse(entries.begin(), entries.end());

  const int total = matches + substitutions + deletions;
  score = total ? static_cast<float>(matches - insertions) / static_cast<float>(total) : 0.0f;
  match_rate = total ? static_cast<float>(matches) / static_cast<float>(total) : 0.0f;
}

}  // namespace dp
