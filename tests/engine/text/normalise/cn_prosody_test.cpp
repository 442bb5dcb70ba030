#include "engine/text/normalise/cn_prosody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

std::vector<prosody_item> words(const std::vector<int>& syllables, const std::vector<int>& scores) {
  std::vector<prosody_item> items(syllables.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    items[i].syllables = static_cast<std::uint8_t>(syllables[i]);
    items[i].b = scores[i];
    items[i].n = 256 - scores[i];
  }
  return items;
}

std::vector<int> breaks(const std::vector<prosody_item>& items) {
  std::vector<int> out;
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].b == 256) out.push_back(static_cast<int>(i));
  return out;
}

TEST(PhraseBreaks, LogisticTableFollowsTheExponential) {
  const std::int32_t* l = prosody_logistic();
  for (int d : {0, 1, 99, 350, 699})
    EXPECT_EQ(l[d], std::lround(1024.0 * std::exp((d + 1) / 100.0))) << d;
  EXPECT_EQ(l, prosody_logistic());  // computed once
}

TEST(PhraseBreaks, PickingByScoreAndPrior) {
  const struct {
    std::vector<int> syllables;
    std::vector<int> scores;
    std::vector<int> expected;
  } cases[] = {
      // Fifteen syllables, no score above 91: no inner break.
      {{2, 2, 2, 2, 2, 2, 3}, {90, 91, 50, 10, 0, 80, 0}, {6}},
      // A forced boundary is taken at once; the scan goes on after it.
      {{2, 2, 2}, {32767, 100, 0}, {0, 1, 2}},
      // Two candidates: the prior favours the one after six syllables over the one after two.
      {{2, 4, 2}, {200, 200, 0}, {1, 2}},
      // Twenty syllables without a qualifying score: the best score times prior within the limit
      // (after six syllables: 10 x 14415 beats 40 x 1673 after twelve); the fourteen left stay whole.
      {{2, 2, 2, 2, 2, 2, 2, 2, 2, 2}, {10, 10, 10, 10, 10, 40, 10, 10, 10, 0}, {2, 9}},
      // Nothing scores at all: no inner break even when long.
      {{4, 4, 4, 4, 4}, {0, 0, 0, 0, 0}, {4}},
  };
  for (const auto& c : cases) {
    std::vector<prosody_item> items = words(c.syllables, c.scores);
    phrase_break_pick(items.data(), static_cast<int>(items.size()), 1);
    EXPECT_EQ(breaks(items), c.expected);
    for (const auto& i : items) EXPECT_EQ(i.b + i.n, 256);
  }
}

TEST(PhraseBreaks, ProbabilitiesFromScoreDifferences) {
  prosody_item strong{};
  strong.b = 8000;
  strong.n = 0;
  prosody_probability(&strong);
  EXPECT_EQ(strong.b, 256);
  prosody_item weak{};
  weak.b = 0;
  weak.n = 6000;
  prosody_probability(&weak);
  EXPECT_EQ(weak.b, 0);
  prosody_item even{};
  even.b = even.n = 40;
  prosody_probability(&even);
  EXPECT_EQ(even.b, 40);  // equal scores are left as they are
  prosody_item close{};
  close.b = 5;
  close.n = 0;
  prosody_probability(&close);
  EXPECT_NEAR(close.b, 128, 1);
  EXPECT_EQ(prosody_sum_syllables(words({1, 2, 3}, {0, 0, 0}).data(), 1, 2), 5);
}

}  // namespace
