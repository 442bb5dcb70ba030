// The aligner on frames drawn from the staged context-independent model along a known path:
// word boundaries come back within a frame or two, a pause between words is found, a word
// without pronunciation is refused, and a substituted phone scores a lower GOP than the right one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

#include "tools/acmodel/refalign/aligner.h"
#include "tools/acmodel/refalign/features.h"
#include "tools/acmodel/refalign/testutil/librivox_case.h"

namespace {

namespace fs = std::filesystem;
const fs::path k_en = fs::path(VEK_ENGINE_HOME) / "data" / "en";

class Refalign : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = new sres::hmm_res;
    sres::sr_res_cfg cfg;
    const std::string path = (k_en / "am_en_us_ci.hmm").string();
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_binary);
    ASSERT_EQ(model_->load(&cfg), 0);
    std::string error;
    dict_ = new refalign::Dictionary;
    (*dict_)["hello"] = {{"hh", "ah", "l", "ow"}};
    (*dict_)["world"] = {{"w", "er", "l", "d"}};
    (*dict_)["bat"] = {{"b", "ae", "t"}};
  }
  static void TearDownTestSuite() {
    delete model_;
    delete dict_;
  }

  // Frames drawn from the states of the phones in turn, `per_state` frames a state.
  static refalign::Frames draw(const std::vector<std::string>& phones, int per_state, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    refalign::Frames out;
    for (const auto& p : phones) {
      const sres::hmm_def* h = model_->GetHMMByPhoneNames("sil", p.c_str(), "sil");
      for (std::uint32_t i = 0; i + 2 < h->state_count; ++i) {
        const sres::hmm_state* s = h->states[i];
        std::vector<double> w;
        for (std::uint32_t k = 0; k < s->mix_count; ++k) w.push_back(std::exp(s->mixes[k]->term));
        std::discrete_distribution<int> pick(w.begin(), w.end());
        for (int f = 0; f < per_state; ++f) {
          const sres::hmm_mix* m = s->mixes[pick(rng)];
          std::vector<float> x(39);
          for (int d = 0; d < 39; ++d) x[d] = static_cast<float>(m->mean[d] + normal(rng) / std::sqrt(m->ivar[d]));
          out.push_back(x);
        }
      }
    }
    return out;
  }
  static sres::hmm_res* model_;
  static refalign::Dictionary* dict_;
};
sres::hmm_res* Refalign::model_ = nullptr;
refalign::Dictionary* Refalign::dict_ = nullptr;

TEST_F(Refalign, WordBoundariesOfAKnownPath) {
  // sil (3 states x 4), hello (4 phones x 3 x 4), sil, world, sil: words at 12-59 and 72-119.
  const auto frames = draw({"sil", "hh", "ah", "l", "ow", "sil", "w", "er", "l", "d", "sil"}, 4, 3);
  refalign::Alignment a;
  std::string error;
  ASSERT_TRUE(refalign::align(*model_, *dict_, {"hello", "world"}, frames, &a, &error)) << error;
  ASSERT_EQ(a.words.size(), 2u);
  EXPECT_NEAR(a.words[0].first, 12, 2);
  EXPECT_NEAR(a.words[0].last, 59, 2);
  EXPECT_NEAR(a.words[1].first, 72, 2);
  EXPECT_NEAR(a.words[1].last, 119, 2);
  int pauses = 0;
  for (const auto& p : a.phones) pauses += p.word < 0 && p.first > 0 && p.last + 1 < static_cast<int>(frames.size());
  EXPECT_EQ(pauses, 1);
}

TEST_F(Refalign, SubstitutedPhoneScoresLower) {
  // "bat" said as b ae t and as b iy t: the vowel's GOP drops.
  refalign::Alignment right, wrong;
  std::string error;
  ASSERT_TRUE(refalign::align(*model_, *dict_, {"bat"}, draw({"sil", "b", "ae", "t", "sil"}, 5, 9), &right, &error));
  ASSERT_TRUE(refalign::align(*model_, *dict_, {"bat"}, draw({"sil", "b", "iy", "t", "sil"}, 5, 9), &wrong, &error));
  auto vowel = [](const refalign::Alignment& a, bool ci) {
    for (const auto& p : a.phones)
      if (p.label == "ae") return ci ? p.gop_ci : p.gop;
    return 1e9;
  };
  EXPECT_LT(vowel(wrong, false), vowel(right, false) - 1.0);
  EXPECT_LT(vowel(wrong, true), vowel(right, true) - 1.0);
  // The phone's own model's best state is never below the path's state.
  for (const auto& p : right.phones) {
    if (p.word < 0) continue;
    EXPECT_GE(p.gop_ci, p.gop - 1e-9) << p.label;
  }
}

TEST_F(Refalign, SpokenPhonesAlignAsTheDictionaryAndThePathFollowsTheSegments) {
  // "hello" given as the phones spoken (the re-estimation's transcriptions) aligns as the
  // dictionary's entry does; the per-frame path walks each phone's states in order.
  const auto frames = draw({"sil", "hh", "ah", "l", "ow", "sil"}, 4, 5);
  refalign::Alignment by_dict, spoken;
  std::string error;
  ASSERT_TRUE(refalign::align(*model_, *dict_, {"hello"}, frames, &by_dict, &error)) << error;
  const std::vector<std::vector<std::string>> hello = {{"hh", "ah", "l", "ow"}};
  ASSERT_TRUE(refalign::align_pronunciations(*model_, {&hello}, {"hello"}, frames, &spoken, &error)) << error;
  EXPECT_EQ(spoken.score, by_dict.score);
  ASSERT_EQ(spoken.path.size(), frames.size());
  for (const auto& seg : spoken.phones) {
    for (int t = seg.first; t <= seg.last; ++t) {
      EXPECT_EQ(spoken.path[t].phone, seg.label) << t;
      if (t > seg.first) {
        EXPECT_GE(spoken.path[t].position, spoken.path[t - 1].position) << t;
        EXPECT_EQ(spoken.path[t].step, spoken.path[t - 1].step) << t;
      }
    }
    if (seg.last + 1 < static_cast<int>(frames.size()))
      EXPECT_EQ(spoken.path[seg.last + 1].step, spoken.path[seg.last].step + 1);
  }
  EXPECT_EQ(spoken.path.front().position, 0);
  EXPECT_FALSE(refalign::align_pronunciations(*model_, {}, {"hello"}, frames, &spoken, &error));
}

TEST_F(Refalign, RefusesWhatItCannotAlign) {
  refalign::Alignment a;
  std::string error;
  EXPECT_FALSE(refalign::align(*model_, *dict_, {"zorp"}, draw({"sil"}, 4, 1), &a, &error));
  EXPECT_NE(error.find("zorp"), std::string::npos);
  EXPECT_FALSE(refalign::align(*model_, *dict_, {"hello"}, {}, &a, &error));
  // Fewer frames than the word's states: no path.
  EXPECT_FALSE(refalign::align(*model_, *dict_, {"hello"}, draw({"sil"}, 1, 1), &a, &error));
}

// A real recording through the engine's front end and the staged CI model: word starts against
// pocketsphinx's alignment of the same clip with its own model and front end (JSGF of the text).
// Catches a front end, gain or dimension order that no longer fits the model.
TEST_F(Refalign, RecordingThroughTheEngineFrontEndFollowsPocketsphinx) {
  refalign_test::librivox_case c;
  std::string error;
  ASSERT_TRUE(c.load(&error)) << error;
  refalign::Alignment a;
  ASSERT_TRUE(refalign::align(*model_, c.dict, c.words, c.frames, &a, &error)) << error;
  ASSERT_EQ(a.words.size(), c.words.size());
  std::vector<int> off;
  for (std::size_t w = 0; w < c.words.size(); ++w) {
    off.push_back(std::abs(a.words[w].first - c.pocketsphinx[w]));
    EXPECT_LE(off.back(), 8) << c.words[w];
  }
  std::sort(off.begin(), off.end());
  EXPECT_LE(off[off.size() / 2], 4);
}

TEST(RefalignDictionary, AlternatesAndTheWordsAsked) {
  const fs::path p = fs::temp_directory_path() / ("refalign_dict_" + std::to_string(::getpid()) + ".txt");
  std::ofstream(p) << "read r iy d\nread r eh d\n\nthe dh ax\nthe dh iy\nbare\nzoo z uw\n";
  refalign::Dictionary all, some;
  std::string error;
  ASSERT_TRUE(refalign::read_dictionary(p.string(), &all, &error)) << error;
  EXPECT_EQ(all.size(), 3u);  // a word without phones is left out
  EXPECT_EQ(all["read"], (std::vector<std::vector<std::string>>{{"r", "iy", "d"}, {"r", "eh", "d"}}));
  ASSERT_TRUE(refalign::read_dictionary(p.string(), &some, &error, {"the", "absent"}));
  EXPECT_EQ(some.size(), 1u);
  EXPECT_EQ(some["the"].size(), 2u);
  fs::remove(p);
  EXPECT_FALSE(refalign::read_dictionary(p.string(), &some, &error));
}

}  // namespace
