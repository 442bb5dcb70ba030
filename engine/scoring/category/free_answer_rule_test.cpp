// The free answer's rule: what the answer means decides the accuracy, the delivery the fluency,
// and the total never rises above what the answer says.
#include "engine/scoring/category/free_answer_rule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FreeAnswerRule, AccuracyFollowsTheMeaning) {
  const scorecalc::free_answer_rule r = scorecalc::shipped_free_answer_rule();
  const float full = 1.0f - r.meaning_high, none = 1.0f - r.meaning_low;
  struct row {
    const char* what;
    float gap, word_hit, accuracy;
  } rows[] = {
      {"says what a reference says, in its words", 0.0f, 1.0f, 5.0f},
      {"says it in other words", full, 0.0f, 5.0f * r.share_meaning},
      {"halfway", (full + none) / 2, 0.0f, 2.5f * r.share_meaning},
      {"as far as the cut and beyond", none, 0.0f, 0.0f},
      {"beyond, with the references' words", 1.5f, 1.0f, 5.0f * (1.0f - r.share_meaning)},
      {"not a number", NAN, NAN, 0.0f},
  };
  for (const row& x : rows) EXPECT_NEAR(r.accuracy(x.gap, x.word_hit), x.accuracy, 1e-5) << x.what;
}

TEST(FreeAnswerRule, FluencyIsTheDelivery) {
  const scorecalc::free_answer_rule r = scorecalc::shipped_free_answer_rule();
  EXPECT_FLOAT_EQ(r.fluency(r.rate_high, 0, 1), 5.0f);
  // Slower speech, more long pauses, fewer confident words: each lowers it, none below 0.
  EXPECT_LT(r.fluency((r.rate_low + r.rate_high) / 2, 0, 1), 5.0f);
  EXPECT_LT(r.fluency(r.rate_high, 3, 1), r.fluency(r.rate_high, 1, 1));
  EXPECT_LT(r.fluency(r.rate_high, 0, 0.5f), 5.0f);
  EXPECT_FLOAT_EQ(r.fluency(0, 100, 0), 0.0f);
  EXPECT_FLOAT_EQ(r.fluency(NAN, NAN, NAN), 5.0f * r.share_pause);
  // The rate counts the words over their own frames: a fluent answer's (278 at the median) is
  // full, one with its words drawn out to twice their length (139) is not.
  EXPECT_FLOAT_EQ(r.fluency(278, 0, 1), 5.0f);
  EXPECT_LT(r.fluency(139, 0, 1), 4.5f);
}

TEST(FreeAnswerRule, TheTotalIsTheAccuracyWeighedByTheDelivery) {
  const scorecalc::free_answer_rule r = scorecalc::shipped_free_answer_rule();
  EXPECT_FLOAT_EQ(r.total(5, 5), 5.0f);
  EXPECT_FLOAT_EQ(r.total(5, 0), 5.0f * (1.0f - r.share_delivery));
  // A fluent answer that says nothing scores nothing.
  EXPECT_FLOAT_EQ(r.total(0, 5), 0.0f);
  EXPECT_FLOAT_EQ(r.total(9, 9), 5.0f);
  EXPECT_FLOAT_EQ(r.total(NAN, 5), 0.0f);
}

}  // namespace
