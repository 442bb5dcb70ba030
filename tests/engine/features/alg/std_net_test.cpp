// The answer network: loading the network text and the match rate of word strings against
// hand-made networks.
#include "engine/features/alg/std_net.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace std_net_test {

using words = std::vector<std::string>;

float rate(const char* net, const words& said) {
  alg::std_net n;
  testing::internal::CaptureStdout();
  const bool ok = n.load(net);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok) << net;
  return n.match_rate(said);
}

TEST(StdNet, MatchRates) {
  // hello (world | there) friend, "friend" optional through an epsilon arc.
  const char* net = "T 0 1 hello\r\nT 1 2 world\nT 1 2 there\n\nT 2 3 friend\nT 2 3 -\nF 3\n";
  const struct {
    const char* what;
    words said;
    float want;
  } cases[] = {
      {"one path exactly", {"hello", "world", "friend"}, 1.0f},
      {"the other wording, the optional word left out", {"hello", "there"}, 1.0f},
      {"words before, between and after are insertions", {"um", "hello", "uh", "world", "friend", "yes"}, 1.0f},
      {"markers are passed over", {"<s>", "hello", "world", "</s>"}, 1.0f},
      {"a missing word counts in the total only", {"world", "friend"}, 11.0f / 16.0f},
      {"a substituted word counts in the total only", {"hello", "word", "friend"}, 11.0f / 16.0f},
      {"nothing said", {}, 0.0f},
  };
  for (const auto& c : cases) EXPECT_NEAR(rate(net, c.said), c.want, 1e-6) << c.what;
  // Long words weigh more than short ones.
  EXPECT_NEAR(rate("T 0 1 an\nT 1 2 elephant\nF 2", {"an"}), 2.0f / 10.0f, 1e-6);
  EXPECT_NEAR(rate("T 0 1 an\nT 1 2 elephant\nF 2", {"elephant"}), 8.0f / 10.0f, 1e-6);
}

TEST(StdNet, FinalStates) {
  alg::std_net n;
  testing::internal::CaptureStdout();
  // 2 and 4 have no outgoing arcs; 1 has, so it is no candidate but still joined to the final.
  ASSERT_TRUE(n.load("T 0 1 a\nT 1 2 b\nT 0 4 c\nF 2\nF 1\nF 4\n"));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " 4 duplicate finals\n");
  EXPECT_EQ(n.final_state(), 2);
  EXPECT_EQ(n.arc_count(), 5);  // three arcs and two epsilon arcs into 2
  EXPECT_FLOAT_EQ(n.match_rate({"c"}), 1.0f);
  EXPECT_FLOAT_EQ(n.match_rate({"a"}), 1.0f);
  EXPECT_FLOAT_EQ(n.match_rate({"a", "b"}), 1.0f);
}

TEST(StdNet, RefusedTexts) {
  const std::string long_line = "T 0 1 " + std::string(254, 'w');
  const std::string long_label = "T 0 1 " + std::string(104, 'w') + "\nF 1";
  std::string many_finals = "T 0 1 a\n";
  for (int i = 0; i < 101; ++i) many_finals += "F 1\n";
  const struct {
    const char* what;
    const char* text;
    const char* printed;
  } cases[] = {
      {"no text", nullptr, "Error in load std net\n"},
      {"no final line", "T 0 1 a\n", "Error: nFnl = -1\n"},
      {"every final has outgoing arcs", "T 0 1 a\nT 1 2 b\nF 1\n", "Error: nFnl = -1\n"},
      {"a state out of range", "T 0 10000 a\nF 10000\n", "Error in load std net\n"},
      {"a negative state", "T -1 1 a\nF 1\n", "Error in load std net\n"},
      {"a line over 259 characters", long_line.c_str(), "Error in load std net\n"},
      {"a label over 103 characters", long_label.c_str(), "Error in load std net\n"},
      {"over 100 final lines", many_finals.c_str(), "Error in load std net\n"},
  };
  for (const auto& c : cases) {
    alg::std_net n;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(n.load(c.text)) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.what;
    EXPECT_FALSE(n.loaded()) << c.what;
    EXPECT_EQ(n.match_rate({"a"}), 0.0f) << c.what;  // a failed load never matches
  }
  // Other lines are skipped.
  EXPECT_FLOAT_EQ(rate("# a comment\nX 1 2\nT 0 1 a\nF 1", {"a"}), 1.0f);
}

TEST(StdNet, CyclesAndLimits) {
  // An epsilon cycle between 1 and 2 and a labelled loop on 1: the search ends.
  EXPECT_FLOAT_EQ(rate("T 0 1 a\nT 1 2 -\nT 2 1 -\nT 1 1 again\nT 2 3 b\nF 3", {"a", "b"}), 1.0f);
  EXPECT_FLOAT_EQ(rate("T 0 1 a\nT 1 1 again\nT 1 2 b\nF 2", {"a", "again", "again", "b"}), 1.0f);
  // An answer of more than 4999 words, or a word over 103 characters, matches 0.
  alg::std_net n;
  ASSERT_TRUE(n.load("T 0 1 a\nF 1"));
  EXPECT_EQ(n.match_rate(words(5000, "a")), 0.0f);
  EXPECT_GT(n.match_rate(words(4999, "a")), 0.0f);
  EXPECT_EQ(n.match_rate({"a", std::string(104, 'x')}), 0.0f);
  // A path of epsilon arcs only has no characters: 0, not NaN.
  EXPECT_EQ(rate("T 0 1 -\nF 1", {"a"}), 0.0f);
}

}  // namespace std_net_test
