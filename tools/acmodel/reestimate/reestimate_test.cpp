// The re-estimation: the M-step's rules on hand-made statistics (MAP means, floors, states and
// places seen too little keep the converted values), the float file's round trip and refusals,
// and whole iterations on frames drawn from the staged model with a known shift: held-out log
// likelihood rises over the conversion's, the means move toward the data, the same input gives the
// same model, and the re-estimated set becomes a model through acmodel.py that loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/platform/win/testutil/scratch.h"
#include "tools/acmodel/reestimate/reestimator.h"

namespace {

namespace fs = std::filesystem;
using reestimate::FloatModel;
using reestimate::k_dims;
using reestimate::Mixture;

Mixture one_gaussian(double mean, double var) {
  return Mixture{{1.0}, std::vector<double>(k_dims, mean), std::vector<double>(k_dims, var)};
}

// Statistics of `frames` frames all at x (posterior 1 on the single Gaussian).
reestimate::StateStats at_point(double frames, double x) {
  reestimate::StateStats s;
  s.n = {frames};
  s.sx.assign(k_dims, frames * x);
  s.sxx.assign(k_dims, frames * (x * x + 0.25));  // spread 0.5 around x
  s.frames = frames;
  return s;
}

TEST(MStep, MeansMoveByMapVariancesAndTransitionsByCounts) {
  FloatModel prior;
  prior.states[1] = one_gaussian(0.0, 1.0);
  prior.states[2] = one_gaussian(0.0, 1.0);
  prior.phones.push_back({"aa", {1, 2}, {0.6, 0.6}});
  reestimate::Stats stats;
  stats.states[1] = at_point(90, 2.0);
  stats.states[2] = at_point(49, 2.0);  // under 50 frames: keeps the converted state
  stats.places[{"aa", 0}] = {100, 20};
  stats.places[{"aa", 1}] = {40, 10};
  reestimate::Settings settings;
  settings.tau = 10;
  int updated = 0;
  const FloatModel out = reestimate::m_step(prior, stats, settings, &updated);
  EXPECT_EQ(updated, 1);
  const double mu = (10 * 0.0 + 90 * 2.0) / (10 + 90);
  EXPECT_NEAR(out.states.at(1).mean[0], mu, 1e-12);
  EXPECT_NEAR(out.states.at(1).var[5], 4.25 - 2 * mu * 2.0 + mu * mu, 1e-12);
  EXPECT_EQ(out.states.at(2).mean, prior.states.at(2).mean);
  EXPECT_NEAR(out.phones[0].self[0], 0.8, 1e-12);
  EXPECT_NEAR(out.phones[0].self[1], 0.6, 1e-12);  // 40 frames: the converted probability
}

TEST(MStep, FloorsHoldAndAnUnseenGaussianKeepsItsVariance) {
  FloatModel prior;
  prior.states[7] = Mixture{{0.5, 0.5}, std::vector<double>(2 * k_dims, 0.0), std::vector<double>(2 * k_dims, 3.0)};
  reestimate::StateStats s;
  s.n = {100.0, 0.0};
  s.sx.assign(2 * k_dims, 0.0);
  s.sxx.assign(2 * k_dims, 0.0);  // every frame at 0: an ML variance of 0
  s.frames = 100;
  reestimate::Stats stats;
  stats.states[7] = s;
  reestimate::Settings settings;
  settings.var_floor.assign(k_dims, 0.01);
  const Mixture m = reestimate::m_step(prior, stats, settings).states.at(7);
  EXPECT_DOUBLE_EQ(m.var[0], 0.01);
  EXPECT_DOUBLE_EQ(m.var[k_dims + 3], 3.0);
  EXPECT_NEAR(m.w[1], 1e-5 / (1 + 1e-5), 1e-12);
  EXPECT_NEAR(m.w[0] + m.w[1], 1.0, 1e-12);
}

TEST(FloatFile, RoundTripsAndRefusesDamage) {
  const fs::path dir = fs::path(testing::TempDir()) / "reestimate_float";
  fs::create_directories(dir);
  FloatModel m;
  m.states[3] = one_gaussian(0.125, 2.5);
  m.phones.push_back({"sil", {3}, {0.75}});
  std::string error;
  ASSERT_TRUE(reestimate::write_float_model((dir / "m.float").string(), m, &error)) << error;
  FloatModel back;
  ASSERT_TRUE(reestimate::read_float_model((dir / "m.float").string(), &back, &error)) << error;
  EXPECT_EQ(back.states.at(3).mean, m.states.at(3).mean);
  EXPECT_EQ(back.phones[0].self, m.phones[0].self);
  std::string ones, no_variance;  // means and variances of one Gaussian
  for (int i = 0; i < 2 * k_dims; ++i) {
    ones += " 1";
    no_variance += i + 1 < 2 * k_dims ? " 1" : " 0";
  }
  const struct {
    const char* what;
    std::string text;
  } bad[] = {
      {"a partial Gaussian", "state 1 1 0 0\n"},
      {"no variance", "state 1 1" + no_variance + "\n"},
      {"no weight", "state 1 0" + ones + "\n"},
      {"a self-loop of 1", "phone aa 1 1\nstate 1 1" + ones + "\n"},
      {"a phone's state without mixture", "phone aa 2 0.5\nstate 1 1" + ones + "\n"},
      {"a state twice", "state 1 1" + ones + "\nstate 1 1" + ones + "\n"},
      {"an unknown line", "tri a b c 1\n"},
      {"nothing", "# empty\n"},
  };
  for (const auto& c : bad) {
    std::ofstream(dir / "bad.float") << c.text;
    EXPECT_FALSE(reestimate::read_float_model((dir / "bad.float").string(), &back, &error)) << c.what;
  }
}

// ---- iterations on drawn frames ----------------------------------------------------------------

class Iterations : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = new sres::hmm_res;
    sres::sr_res_cfg cfg;
    const std::string path = (fs::path(VEK_ENGINE_HOME) / "data" / "en" / "am_en_us_ci.hmm").string();
    cfg.set_file(path.c_str());
    cfg.set_mode(sres::res_mode_binary);
    ASSERT_EQ(model_->load(&cfg), 0);
    // The converted float model as the resource derived it.
    const sres::hmm_set_head* set = model_->GetHMMSet();
    for (std::uint32_t p = 0; p < set->phone_count; ++p) {
      const sres::hmm_def* h = set->hmms[p];
      FloatModel::Phone phone{model_->GetPhoneName(static_cast<std::int32_t>(p)), {}, {}};
      for (std::uint32_t i = 0; i + 2 < h->state_count; ++i) {
        const sres::hmm_state* s = h->states[i];
        phone.ids.push_back(s->id);
        phone.self.push_back(std::exp(s->self_loop));
        Mixture m;
        for (std::uint32_t k = 0; k < s->mix_count; ++k) {
          m.w.push_back(std::exp(s->mixes[k]->term));
          for (int d = 0; d < k_dims; ++d) {
            m.mean.push_back(s->mixes[k]->mean[d]);
            m.var.push_back(1.0 / s->mixes[k]->ivar[d]);
          }
        }
        double sum = 0;
        for (double w : m.w) sum += w;
        for (double& w : m.w) w /= sum;
        converted_.states[s->id] = m;
      }
      converted_.phones.push_back(phone);
    }
  }
  static void TearDownTestSuite() { delete model_; }

  // Frames drawn from the phones' CI states, `per_state` a state, every dimension shifted by
  // `shift` standard deviations.
  static refalign::Frames draw(const std::vector<std::string>& phones, int per_state, unsigned seed, double shift) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> normal;
    refalign::Frames out;
    for (const auto& p : phones) {
      const sres::hmm_def* h = model_->GetHMMByPhoneNames("sil", p.c_str(), "sil");
      for (std::uint32_t i = 0; i + 2 < h->state_count; ++i) {
        const Mixture& m = converted_.states.at(h->states[i]->id);
        std::discrete_distribution<int> pick(m.w.begin(), m.w.end());
        for (int f = 0; f < per_state; ++f) {
          const int k = pick(rng);
          std::vector<float> x(k_dims);
          for (int d = 0; d < k_dims; ++d) {
            const double sd = std::sqrt(m.var[k * k_dims + d]);
            x[d] = static_cast<float>(m.mean[k * k_dims + d] + sd * (shift + normal(rng)));
          }
          out.push_back(x);
        }
      }
    }
    return out;
  }

  static sres::hmm_res* model_;
  static FloatModel converted_;
};
sres::hmm_res* Iterations::model_ = nullptr;
FloatModel Iterations::converted_;

TEST_F(Iterations, HeldOutLikelihoodRisesAndTheSameInputGivesTheSameModel) {
  const std::vector<std::vector<std::string>> phones = {{"hh", "ah", "l", "ow"}, {"w", "er", "l", "d"}};
  const std::vector<std::string> words = {"hello", "world"};
  std::vector<std::vector<std::vector<std::string>>> spoken = {{phones[0]}, {phones[1]}};
  refalign::Pronunciations prons = {&spoken[0], &spoken[1]};
  auto utterance = [&](unsigned seed) {
    std::vector<std::string> all = {"sil"};
    all.insert(all.end(), phones[0].begin(), phones[0].end());
    all.insert(all.end(), phones[1].begin(), phones[1].end());
    all.push_back("sil");
    return draw(all, 6, seed, 0.8);
  };
  std::vector<refalign::Frames> train, held;
  for (unsigned s = 1; s <= 12; ++s) train.push_back(utterance(s));
  for (unsigned s = 100; s < 103; ++s) held.push_back(utterance(s));
  auto held_ll = [&] {
    double score = 0, frames = 0;
    for (const auto& f : held) {
      refalign::Alignment a;
      std::string error;
      EXPECT_TRUE(refalign::align_pronunciations(*model_, prons, words, f, &a, &error)) << error;
      score += a.score;
      frames += static_cast<double>(f.size());
    }
    return score / frames;
  };
  auto run = [&](int iterations, std::vector<double>* lls) {
    std::string error;
    FloatModel current = converted_;
    EXPECT_TRUE(reestimate::apply(current, model_, &error)) << error;
    lls->push_back(held_ll());
    reestimate::Settings settings;
    settings.min_frames = 20;
    for (int it = 0; it < iterations; ++it) {
      reestimate::Stats stats;
      for (const auto& f : train) {
        refalign::Alignment a;
        EXPECT_TRUE(refalign::align_pronunciations(*model_, prons, words, f, &a, &error)) << error;
        reestimate::accumulate(a, f, current, &stats);
      }
      current = reestimate::m_step(converted_, stats, settings);
      EXPECT_TRUE(reestimate::apply(current, model_, &error)) << error;
      lls->push_back(held_ll());
    }
    return current;
  };
  std::vector<double> lls, again;
  const FloatModel a = run(2, &lls);
  const FloatModel b = run(2, &again);
  ASSERT_EQ(lls.size(), 3u);
  EXPECT_GT(lls[1], lls[0] + 0.5);
  EXPECT_GT(lls[2], lls[0] + 0.5);  // a second pass on this little data may give a little back
  EXPECT_EQ(lls, again);
  for (const auto& [id, m] : a.states) EXPECT_EQ(m.mean, b.states.at(id).mean) << id;
  // A state of "ah" moved toward the shifted data (its means rose on average).
  const int ah = model_->GetHMMByPhoneNames("sil", "ah", "sil")->states[1]->id;
  double moved = 0;
  for (std::size_t i = 0; i < a.states.at(ah).mean.size(); ++i)
    moved += a.states.at(ah).mean[i] - converted_.states.at(ah).mean[i];
  EXPECT_GT(moved, 0);
  std::string error;
  ASSERT_TRUE(reestimate::apply(converted_, model_, &error)) << error;

  // The re-estimated set goes through acmodel.py --from-float (its checks, quantiser and acblob)
  // and the model it writes loads, its derived float set holding the re-estimated means.
  // A folder of this run's own: two checkouts' runs at once never share it.
  const testutil::ScratchDir scratch(testing::TempDir() + "reestimate_model-XXXXXX");
  const fs::path dir = scratch.path();
  ASSERT_TRUE(reestimate::write_float_model((dir / "re.float").string(), a, &error)) << error;
  const std::string cmd = std::string(ACMODEL_PYTHON) + " " + ACMODEL_PY +
                          " --ci --no-lists --quiet --out " + dir.string() + " --acblob " + ACBLOB_PATH +
                          " --from-float " + (dir / "re.float").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
  sres::hmm_res written;
  sres::sr_res_cfg cfg;
  const std::string path = (dir / "am_en_us_ci.hmm").string();
  cfg.set_file(path.c_str());
  cfg.set_mode(sres::res_mode_binary);
  ASSERT_EQ(written.load(&cfg), 0);
  const sres::hmm_state* s = written.GetHMMByPhoneNames("sil", "ah", "sil")->states[1];
  ASSERT_EQ(s->id, ah);
  double worst = 0;
  for (int k = 0; k < static_cast<int>(s->mix_count); ++k)
    for (int d = 0; d < k_dims; ++d)
      worst = std::max(worst, std::abs(s->mixes[k]->mean[d] - a.states.at(ah).mean[k * k_dims + d]) /
                                  std::sqrt(a.states.at(ah).var[k * k_dims + d]));
  EXPECT_LT(worst, 0.05);  // within the quantiser's steps, in standard deviations
  // A float file whose states are not the model's is refused and stages nothing.
  FloatModel missing = a;
  missing.states.erase(missing.states.begin());
  ASSERT_TRUE(reestimate::write_float_model((dir / "missing.float").string(), missing, &error)) << error;
  fs::remove(dir / "am_en_us_ci.hmm");
  const std::string refused = std::string(ACMODEL_PYTHON) + " " + ACMODEL_PY +
                              " --ci --no-lists --quiet --out " + dir.string() + " --acblob " + ACBLOB_PATH +
                              " --from-float " + (dir / "missing.float").string() + " 2>/dev/null";
  EXPECT_NE(std::system(refused.c_str()), 0);
  EXPECT_FALSE(fs::exists(dir / "am_en_us_ci.hmm"));
}

}  // namespace
