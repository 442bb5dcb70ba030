// The free answer's rule: what the answer means decides the accuracy, the delivery the fluency,
// and the total never rises above what the answer says.
#include "engine/scoring/category/free_answer_rule.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(FreeAnswerRule, AccuracyFollowsTheMeaningAndTheKeyWords) {
  // The shares as a fit may leave them: meaning, key words and the references' words all count.
  scorecalc::free_answer_rule r = scorecalc::shipped_free_answer_rule();
  r.share_meaning = 0.6f;
  r.share_keyword = 0.25f;
  const float words = 1.0f - r.share_meaning - r.share_keyword;
  const float full = 1.0f - r.meaning_high, none = 1.0f - r.meaning_low;
  struct row {
    const char* what;
    float gap, word_hit, keyword_hit, accuracy;
  } rows[] = {
      {"says what a reference says, in its words", 0.0f, 1.0f, 1.0f, 5.0f},
      {"says it in other words, with the key words", full, 0.0f, 1.0f, 5.0f * (r.share_meaning + r.share_keyword)},
      {"says it in other words, without them", full, 0.0f, 0.0f, 5.0f * r.share_meaning},
      {"halfway, half the key words", (full + none) / 2, 0.0f, 0.5f,
       2.5f * (r.share_meaning + r.share_keyword)},
      {"as far as the cut and beyond", none, 0.0f, 0.0f, 0.0f},
      {"beyond, with the references' words", 1.5f, 1.0f, 0.0f, 5.0f * words},
      {"shares above the whole are held to it", 0.0f, 2.0f, 2.0f, 5.0f},
      {"not a number", NAN, NAN, NAN, 0.0f},
  };
  for (const row& x : rows) EXPECT_NEAR(r.accuracy(x.gap, x.word_hit, x.keyword_hit), x.accuracy, 1e-5) << x.what;

  // Shares that add up past the whole leave the references' words nothing, never less.
  r.share_meaning = 0.8f;
  r.share_keyword = 0.4f;
  EXPECT_NEAR(r.accuracy(1.5f, 1.0f, 0.0f), 0.0f, 1e-6);
}

TEST(FreeAnswerRule, WithPointsTheAccuracyIsWhatTheyCover) {
  scorecalc::free_answer_rule r = scorecalc::shipped_free_answer_rule();
  r.share_points = 0.8f;
  struct row {
    const char* what;
    float share, word_hit, accuracy;
  } rows[] = {
      {"every point, in the references' words", 1.0f, 1.0f, 5.0f},
      {"every point, in other words", 1.0f, 0.0f, 4.0f},
      {"half the points", 0.5f, 0.5f, 2.5f},
      {"no point, some of the references' words (the question read back)", 0.0f, 0.3f, 0.3f},
      {"beyond the whole, held to it", 2.0f, -1.0f, 4.0f},
      {"not a number", NAN, NAN, 0.0f},
  };
  for (const row& x : rows) EXPECT_NEAR(r.accuracy_by_points(x.share, x.word_hit), x.accuracy, 1e-5) << x.what;
  r.share_points = 1.5f;  // a share past the whole leaves the words nothing, never less
  EXPECT_NEAR(r.accuracy_by_points(1.0f, 1.0f), 5.0f, 1e-5);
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
