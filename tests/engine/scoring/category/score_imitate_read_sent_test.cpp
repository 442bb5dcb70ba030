// The imitation-reading category over the data-tree plug-in's paper managers: the standard's
// image in the paper content, the rejection, the faults and the two scores of a faithful and an
// unfaithful imitation.
#include "engine/scoring/category/score_imitate_read_sent.h"

#include <gtest/gtest.h>

#include "tests/engine/scoring/category/testutil/imitation_world.h"

namespace {

using imitation_test::imitation_world;

TEST(ImitateReadSent, ToneOfTheCadence) {
  EXPECT_FLOAT_EQ(scorecalc::tone_from_cadence(1.2f), 0.0f);
  EXPECT_NEAR(scorecalc::tone_from_cadence(3.15f), 2.5f, 1e-5);
  const float top = scorecalc::tone_from_cadence(6.0f);
  EXPECT_LT(top, 5.0f);
  EXPECT_GT(top, 4.9f);
}

TEST(ImitateReadSent, ScoresTheImitation) {
  imitation_world faithful;
  faithful.readings(2.0f, 1, 2.0f, 1);
  ASSERT_EQ(faithful.evaluate(), 0);
  EXPECT_GE(faithful.get("tone_score"), 4.5f);
  EXPECT_GE(faithful.get("speeking_speed"), 4.5f);

  imitation_world flat_slow;  // flat pitch at half speed
  flat_slow.readings(2.0f, 1, 0.0f, 2);
  ASSERT_EQ(flat_slow.evaluate(), 0);
  EXPECT_LT(flat_slow.get("tone_score"), faithful.get("tone_score"));
  EXPECT_LT(flat_slow.get("speeking_speed"), faithful.get("speeking_speed"));
}

// The alignment's silences between the words carry no verdict: they are no words of the
// reading, and the answer scores as without them.
TEST(ImitateReadSent, SilencesBetweenWordsAreNoWords) {
  imitation_world plain, with_silence;
  plain.readings(2.0f, 1, 2.0f, 1);
  with_silence.readings(2.0f, 1, 2.0f, 1, true, true);
  ASSERT_EQ(plain.evaluate(), 0);
  ASSERT_EQ(with_silence.evaluate(), 0);
  // Near 5 both: the random lowering of a 5 differs between the two.
  EXPECT_NEAR(with_silence.get("tone_score"), plain.get("tone_score"), 0.1f);
  EXPECT_NEAR(with_silence.get("speeking_speed"), plain.get("speeking_speed"), 0.1f);
  EXPECT_GE(with_silence.get("speeking_speed"), 4.5f);
}

TEST(ImitateReadSent, RejectionAndFaults) {
  for (bool ftr_reject : {true, false}) {
    SCOPED_TRACE(ftr_reject);
    imitation_world w;
    w.u.cfg.score_mapping.imitate_read_sent.ftr_reject = ftr_reject;
    for (auto& [n, item] : w.u.cfg.score_mapping.imitate_read_sent_items) item->ftr_reject = ftr_reject;
    w.readings(2.0f, 1, 2.0f, 1);
    // The verdict as the exception check writes it.
    put_private_attr_text(&w.t.heap, w.rec->get_root(), "is_rejected", "true");
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_EQ(w.get("tone_score") == -99, ftr_reject);  // rejected with ftr_reject: nothing written
  }
  {
    imitation_world w;  // "false" is no rejection (its first byte is no false bool)
    w.u.cfg.score_mapping.imitate_read_sent.ftr_reject = true;
    for (auto& [n, item] : w.u.cfg.score_mapping.imitate_read_sent_items) item->ftr_reject = true;
    w.readings(2.0f, 1, 2.0f, 1);
    put_private_attr_text(&w.t.heap, w.rec->get_root(), "is_rejected", "false");
    ASSERT_EQ(w.evaluate(), 0);
    EXPECT_NE(w.get("tone_score"), -99);
  }
  {
    imitation_world w;  // no mark in the content
    w.readings(2.0f, 1, 2.0f, 1, false);
    EXPECT_EQ(w.evaluate(), 6);
  }
  {
    imitation_world w;  // no frame statistics
    w.en.resources.clear();
    w.readings(2.0f, 1, 2.0f, 1);
    EXPECT_EQ(w.evaluate(), 1294);
  }
}

}  // namespace
