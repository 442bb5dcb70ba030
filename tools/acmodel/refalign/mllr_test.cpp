// refalign's --mllr on real speech: a LibriVox utterance aligned with the staged CI model, the
// model adapted to it (one transform, or one per regression class), aligned again: the likelihood
// per frame rises and the word starts stay beside pocketsphinx's.
#include "tools/acmodel/refalign/mllr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tools/acmodel/refalign/testutil/librivox_case.h"

namespace {

namespace fs = std::filesystem;

TEST(RefalignMllr, AdaptingToTheUtteranceRaisesItsLikelihoodAndKeepsTheWords) {
  sres::hmm_res model;
  sres::sr_res_cfg cfg;
  const std::string path = (fs::path(VEK_ENGINE_HOME) / "data" / "en" / "am_en_us_ci.hmm").string();
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  ASSERT_EQ(model.load(&cfg), 0);
  refalign_test::librivox_case c;
  std::string error;
  ASSERT_TRUE(c.load(&error)) << error;
  const refalign::Frames& frames = c.frames;
  const refalign::Dictionary& dict = c.dict;
  const std::vector<std::string>& words = c.words;
  refalign::Alignment first;
  ASSERT_TRUE(refalign::align(model, dict, words, frames, &first, &error)) << error;
  for (const bool global : {true, false}) {
    SCOPED_TRACE(global ? "global" : "regression classes");
    adapt::adaptation a;
    std::vector<float> rows;
    int transforms = 0;
    sres::hmm_res* adapted = refalign::adapt_to(model, first, frames, global, &a, &rows, &transforms, &error);
    ASSERT_NE(adapted, nullptr) << error;
    EXPECT_NE(adapted, &model);
    EXPECT_GE(transforms, 1);
    if (global) EXPECT_EQ(transforms, 1);
    refalign::Alignment second;
    ASSERT_TRUE(refalign::align(*adapted, dict, words, frames, &second, &error)) << error;
    EXPECT_GT(second.score / frames.size(), first.score / frames.size());
    ASSERT_EQ(second.words.size(), words.size());
    for (std::size_t w = 0; w < words.size(); ++w) EXPECT_LE(std::abs(second.words[w].first - c.pocketsphinx[w]), 8) << words[w];
  }
  // The model itself is unchanged: aligned again, the same score.
  refalign::Alignment again;
  ASSERT_TRUE(refalign::align(model, dict, words, frames, &again, &error)) << error;
  EXPECT_EQ(again.score, first.score);
}

}  // namespace
