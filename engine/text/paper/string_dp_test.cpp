// Word-sequence alignment: matches, substitutions, deletions and insertions with their tie order,
// and the two rates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/text/paper/string_dp.h"

namespace {

using words = std::vector<std::string>;

std::string ops(const dp::string_dp& d) {
  std::string out;
  for (const dp::align_entry& e : d.entries) {
    if (!out.empty()) out += ' ';
    out += std::to_string(e.op) + ":" + e.first + (e.second.empty() ? "" : "/" + e.second);
  }
  return out;
}

TEST(StringDp, AlignsTheTableOfCases) {
  struct row {
    words reference, other;
    std::string entries;
    float score, rate;
  } rows[] = {
      {{"a", "b", "c"}, {"a", "b", "c"}, "0:a 0:b 0:c", 1.0f, 1.0f},
      {{"a", "b", "c"}, {"a", "x", "c"}, "0:a 128:x/b 0:c", 2.0f / 3, 2.0f / 3},
      {{"a", "b"}, {"a"}, "0:a 16:b", 0.5f, 0.5f},
      {{"a"}, {"a", "b"}, "0:a 32:b", 0.0f, 1.0f},
      {{}, {"x", "y"}, "32:x 32:y", 0.0f, 0.0f},
      {{"x", "y"}, {}, "16:x 16:y", 0.0f, 0.0f},
      {{}, {}, "", 0.0f, 0.0f},
      {{"Word"}, {"word"}, "128:word/Word", 0.0f, 0.0f},
      // A number rewritten into two words: the tie goes to the deletion first, so the first word
      // of the reading replaces the number and the second is an insertion.
      {{"i", "am", "12", "now"}, {"i", "am", "twelve", "years", "now"}, "0:i 0:am 128:twelve/12 32:years 0:now",
       2.0f / 4, 3.0f / 4},
  };
  for (const row& r : rows) {
    dp::string_dp d;
    dp::align_input in;
    in.reference = r.reference;
    in.other = r.other;
    d.align(in);
    SCOPED_TRACE(r.entries);
    EXPECT_EQ(ops(d), r.entries);
    EXPECT_FLOAT_EQ(d.score, r.score);
    EXPECT_FLOAT_EQ(d.match_rate, r.rate);
  }
}

TEST(StringDp, DefaultCostsAndAReplacedResult) {
  dp::string_dp d;
  EXPECT_FLOAT_EQ(d.insert_cost, -1.0f);
  EXPECT_FLOAT_EQ(d.delete_cost, -1.0f);
  EXPECT_FLOAT_EQ(d.substitute_cost, -1.2f);
  EXPECT_FLOAT_EQ(d.weight_scale, 0.1f);
  dp::align_input in;
  in.reference = {"a", "b"};
  in.other = {"a", "b"};
  d.align(in);
  in.other = {"b"};
  d.align(in);
  EXPECT_EQ(ops(d), "16:a 0:b");
}

}  // namespace
