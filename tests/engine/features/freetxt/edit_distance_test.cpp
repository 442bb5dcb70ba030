/*
 * Runs char_edit_distance over pairs of short strings and checks both the cost it returns and the
 * edit path it writes into the caller's trace. Each table row is tried with and without a trace
 * buffer. The remaining tests cover custom costs and the -1 result.
 */
#include "engine/features/freetxt/edit_distance.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace edit_distance_test {

struct distance_case {
  const char* a;
  const char* b;
  float distance;
  // An empty list means that just the distance is checked.
  std::vector<int> trace;
};

TEST(CharEditDistance, DistancesAndTraces) {
  const distance_case cases[] = {
      {"abc", "abc", 0, {0, 0, 0, 5}},
      {"abc", "abd", 2, {0, 0, 1, 2, 5}},  // a deletion and an insertion, never a substitution
      {"", "abc", 3, {1, 1, 1, 5}},
      {"ab", "", 2, {2, 2, 5}},
      {"", "", 0, {5}},
      {"kitten", "sitting", 5, {}},
      {"ab", "ba", 2, {}},  // no transposition
  };
  for (const distance_case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const int la = static_cast<int>(std::strlen(c.a)), lb = static_cast<int>(std::strlen(c.b));
    // The longest path drops all of a, inserts all of b and adds the closing 5: "abc" and "abd"
    // need up to 3 + 3 + 1 = 7 entries.
    std::vector<int> trace(static_cast<std::size_t>(la + lb + 1), -7);
    EXPECT_EQ(eftr::char_edit_distance(c.a, la, c.b, lb, trace.data()), c.distance);
    EXPECT_EQ(eftr::char_edit_distance(c.a, la, c.b, lb, nullptr), c.distance);
    if (c.trace.empty()) continue;
    // Entries behind the closing 5 are cut off before the comparison.
    trace.resize(c.trace.size());
    EXPECT_EQ(trace, c.trace);
  }
}

TEST(CharEditDistance, TranspositionsWhenEnabled) {
  eftr::edit_costs costs = eftr::k_char_edit_costs;
  costs.transposition = 0.5f;
  int trace[9] = {};
  EXPECT_FLOAT_EQ(eftr::char_edit_distance("xxab", 4, "xxba", 4, trace, costs), 0.5f);
  EXPECT_EQ(std::vector<int>(trace, trace + 4), (std::vector<int>{0, 0, 4, 5}));
}

TEST(CharEditDistance, NoWorkingMemoryLeavesTheTraceAlone) {
  int trace[2] = {9, 9};
  const char one = 'x';
  // A matrix beyond the working limit is memory the call cannot have; the strings are not read.
  EXPECT_EQ(eftr::char_edit_distance(&one, 1 << 20, &one, 1 << 20, trace), -1.0f);
  EXPECT_EQ(eftr::char_edit_distance(&one, -1, &one, 1, trace), -1.0f);
  EXPECT_EQ(trace[0], 9);
}

}  // namespace edit_distance_test
