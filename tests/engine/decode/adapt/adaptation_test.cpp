// The adaptation engine: the minimum-duration rule, the statistics of an alignment, the feature
// bias, the global and regression-class transforms as the matrix resource receives them, and the
// recovery of a known mean transform from frames generated through it.
#include "engine/decode/adapt/adaptation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/res/acoustic/hmm_res.h"
#include "tests/engine/res/acoustic/testutil/acoustic_fixture.h"
#include "engine/res/models/matrix_res.h"
#include "tests/engine/res/testutil/res_files.h"
#include "tools/fake_res_pack/fake_res_pack.h"
#include "tools/hmmimage/hmmimage.h"

namespace {

using adapt::adaptation;
using adapt::frame_ref;

// A model set of `models` HMMs of `states` emitting states, one Gaussian each (variance var),
// the means drawn from N(0, spread^2) per dimension; the set is a resource of a fake package.
struct model_world {
  int V;
  hmmimage::Desc desc;
  sres::test::temp_folder dir;
  fake_res::pack pack{"en"};
  sres::hmm_res set;
  std::vector<std::vector<std::vector<float>>> means;  // [model][state][dim]

  model_world(const std::vector<std::string>& names, int states, int vec, float spread, float var, unsigned seed = 1)
      : V(vec) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, spread);
    desc.form = 0;
    desc.vec = vec;
    desc.packed = (vec + 3) / 4 * 4;
    for (const std::string& name : names) {
      hmmimage::Hmm h;
      h.name = name;
      means.emplace_back();
      for (int s = 0; s < states; ++s) {
        hmmimage::State st;
        st.self = 0.6f;
        st.forward = 0.4f;
        hmmimage::Mixture m;
        for (int d = 0; d < vec; ++d) {
          m.mean.push_back(n(rng));
          m.var.push_back(var);
        }
        means.back().push_back(m.mean);
        st.mixes.push_back(m);
        h.states.push_back(st);
      }
      desc.hmms.push_back(h);
    }
    EXPECT_EQ(acoustic_test::load_file(set, dir.file("set.bin"), hmmimage::write_resource(desc)), 0);
    pack.make = [] { return std::make_unique<sres::hmm_res>(); };
    set.set_name("hmm_main");
    set.set_type(1);
    set.set_package(&pack);
  }
  int index_of(const std::string& name) const {
    for (std::size_t i = 0; i < desc.hmms.size(); ++i)
      if (desc.hmms[i].name == name) return static_cast<int>(i);
    return -1;
  }
};

// Frames of a label sequence: each state of each model emits `per_state` frames around its mean
// moved by mean_of (the true transform), with N(0, noise^2) added; 3 streams of V/3.
struct frames {
  std::vector<std::vector<float>> store;
  std::vector<frame_ref> refs;
  template <class Move>
  frames(const model_world& w, const std::vector<std::string>& labels, int per_state, float noise, Move mean_of,
         unsigned seed = 7) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, noise);
    for (const std::string& l : labels) {
      const int m = w.index_of(l);
      for (const auto& mu : w.means[static_cast<std::size_t>(m)])
        for (int k = 0; k < per_state; ++k) {
          std::vector<float> f = mean_of(mu);
          f.resize(static_cast<std::size_t>(w.V) + 1, 0.0f);
          for (int d = 0; d < w.V; ++d) f[static_cast<std::size_t>(d)] += noise > 0 ? n(rng) : 0.0f;
          store.push_back(std::move(f));
        }
    }
    for (auto& f : store) refs.push_back(frame_ref{f.data(), 3, w.V / 3});
  }
};

std::vector<float> same(const std::vector<float>& mu) { return mu; }

// The adaptation on a world's set, initialised.
std::unique_ptr<adaptation> make(model_world& w, bool global, float threshold) {
  auto a = std::make_unique<adaptation>();
  EXPECT_EQ(a->SetModel(&w.set, 0, 0), 0);
  EXPECT_EQ(a->Initialize(false, 1, 1, global), 0);
  a->SetOccThreshold(threshold);
  return a;
}

TEST(Adaptation, MinimumDurationDecidesWhetherARecordIsAligned) {
  model_world w({"a", "b", "sil"}, 3, 39, 2.0f, 1.0f);
  struct row {
    const char* what;
    std::vector<std::string> labels;
    int frames;
    bool aligned;
  } rows[] = {
      {"one model at its minimum", {"a"}, 3, true},
      {"one frame short of two models", {"a", "b"}, 5, false},
      {"two models at their minimum", {"a", "b"}, 6, true},
      {"three models, more frames", {"sil", "a", "sil"}, 30, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    frames f(w, {"a"}, 10, 0.1f, same);
    std::vector<frame_ref> refs(f.refs.begin(), f.refs.begin() + r.frames);
    auto a = make(w, true, 1000.0f);
    EXPECT_EQ(a->DoAdaptation(refs, r.labels), 0);
    if (r.aligned) {
      // Every frame's occupation sums to one (less the pruned Gaussians).
      EXPECT_NEAR(a->total_occupation(), r.frames, 1e-3);
      EXPECT_GT(a->last_log_likelihood(), adaptation::k_log_zero);
    } else {
      EXPECT_EQ(a->total_occupation(), 0.0);
      EXPECT_EQ(a->last_log_likelihood(), adaptation::k_log_zero);
    }
  }
}

TEST(Adaptation, RefusesEmptyListsUnknownLabelsAndAMissingCopy) {
  model_world w({"a", "sil"}, 3, 39, 2.0f, 1.0f);
  frames f(w, {"a"}, 4, 0.1f, same);
  auto a = make(w, true, 1000.0f);
  EXPECT_EQ(a->DoAdaptation({}, {"a"}), -1);
  EXPECT_EQ(a->DoAdaptation(f.refs, {}), -1);
  // A label naming no model fails before any pass: nothing is added for the known one.
  EXPECT_EQ(a->DoAdaptation(f.refs, {"a", "zz"}), -1);
  EXPECT_EQ(a->total_occupation(), 0.0);
  // A package that makes no resource: no private copy; every later call answers -1.
  model_world lone({"a"}, 3, 39, 2.0f, 1.0f);
  lone.pack.refuse = true;
  adaptation b;
  EXPECT_EQ(b.SetModel(&lone.set, 0, 0), -1);
  EXPECT_EQ(b.Initialize(false, 1, 1, true), -1);
  EXPECT_EQ(b.DoAdaptation(f.refs, {"a"}), -1);
  sres::matrix_res m;
  sres::matrix_res_i* mp = &m;
  EXPECT_EQ(b.Get_transform_matrix(&mp), -1);
  EXPECT_EQ(b.SetModel(&w.set, 0, 0), -1);
}

TEST(Adaptation, PrivateCopiesHaveTheirOwnNamesAndLeaveWithTheObject) {
  model_world w({"a"}, 3, 39, 2.0f, 1.0f);
  {
    adaptation a, b;
    ASSERT_EQ(a.SetModel(&w.set, 0, 0), 0);
    ASSERT_EQ(b.SetModel(&w.set, 0, 0), 0);
    EXPECT_NE(a.model_name(), b.model_name());
    EXPECT_NE(a.model(), b.model());
    EXPECT_EQ(w.pack.held.size(), 2u);
  }
  EXPECT_TRUE(w.pack.held.empty());
  // A set that no package holds: the object's own copy, aligned like any other.
  w.set.set_package(nullptr);
  adaptation own;
  ASSERT_EQ(own.SetModel(&w.set, 0, 0), 0);
  ASSERT_NE(own.model(), nullptr);
  EXPECT_NE(own.model(), static_cast<sres::hmm_res_i*>(&w.set));
  EXPECT_TRUE(w.pack.held.empty());
  ASSERT_EQ(own.Initialize(false, 1, 1, true), 0);
  frames f(w, {"a"}, 4, 0.1f, same);
  EXPECT_EQ(own.DoAdaptation(f.refs, {"a"}), 0);
  EXPECT_NEAR(own.total_occupation(), 12.0, 1e-3);
}

TEST(Adaptation, BiasOfTheStaticStreamOnly) {
  // A pitch set: V = 3 (one value per stream).
  model_world w({"TONE1"}, 3, 3, 5.0f, 0.5f);
  // Frames 0.7 above every mean in the static value, at the mean in the others.
  frames f(w, {"TONE1"}, 20, 0.0f, [](std::vector<float> mu) {
    mu[0] += 0.7f;
    return mu;
  });
  auto a = make(w, true, 100.0f);
  EXPECT_EQ(a->vector_size(), 3);
  std::vector<float> bias(3, 9.0f);
  adapt::bias_row row{bias.data(), 1, 3};
  // No statistics yet: 0 everywhere.
  ASSERT_EQ(a->GetBias(&row), 0);
  EXPECT_EQ(bias, std::vector<float>(3, 0.0f));
  ASSERT_EQ(a->DoBiasAdaptation(f.refs, {"TONE1"}, nullptr), 0);
  ASSERT_EQ(a->GetBias(&row), 0);
  EXPECT_NEAR(bias[0], 0.7f, 0.05f);
  EXPECT_EQ(bias[1], 0.0f);
  EXPECT_EQ(bias[2], 0.0f);
  // The statistics stay after GetBias.
  EXPECT_GT(a->total_occupation(), 0.0);
}

TEST(Adaptation, BiasAdaptationLowersTheStoredFramesEvenWithoutStatistics) {
  model_world w({"TONE1"}, 3, 3, 1.0f, 0.5f);
  frames f(w, {"TONE1"}, 1, 0.0f, same);
  std::vector<frame_ref> two(f.refs.begin(), f.refs.begin() + 2);  // below the model's 3 frames
  const std::vector<float> before = f.store[0];
  auto a = make(w, true, 100.0f);
  std::vector<float> half(3, 0.5f);
  adapt::bias_row row{half.data(), 1, 3};
  ASSERT_EQ(a->DoBiasAdaptation(two, {"TONE1"}, &row), 0);
  EXPECT_EQ(a->total_occupation(), 0.0);
  for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(f.store[0][static_cast<std::size_t>(k)], before[static_cast<std::size_t>(k)] - 0.5f);
}

TEST(Adaptation, GlobalThresholdEqualityWritesNothing) {
  model_world w({"a"}, 1, 39, 2.0f, 1.0f);
  frames f(w, {"a"}, 1, 0.0f, same);
  for (const bool above : {false, true}) {
    SCOPED_TRACE(above ? "threshold just below" : "threshold equal");
    auto a = make(w, true, 0.0f);
    ASSERT_EQ(a->DoAdaptation(f.refs, {"a"}), 0);
    const auto total = static_cast<float>(a->total_occupation());
    ASSERT_EQ(static_cast<double>(total), a->total_occupation());
    a->SetOccThreshold(above ? std::nextafter(total, 0.0f) : total);
    sres::matrix_res m;
    sres::matrix_res_i* mp = &m;
    EXPECT_EQ(a->Get_transform_matrix(&mp), 0);
    EXPECT_EQ(m.matrix_count(), above ? 1 : 0);
    EXPECT_EQ(a->total_occupation(), 0.0);
  }
}

// The matrix of the transform of a class name (the first), or null.
const sres::matrix_transform* transform_of(sres::matrix_res& m, const char* name) {
  std::vector<sres::matrix_transform*> out;
  m.get_transforms(name, &out);
  return out.empty() ? nullptr : out.front();
}

TEST(Adaptation, OneBlockIsStoredColumnByColumn) {
  model_world w({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n"}, 3, 39, 2.0f, 1.0f);
  std::vector<std::string> labels;
  for (const auto& h : w.desc.hmms) labels.push_back(h.name);
  frames f(w, labels, 4, 0.2f, [](std::vector<float> mu) {
    for (std::size_t d = 0; d < mu.size(); ++d) mu[d] = 1.1f * mu[d] + 0.05f * mu[(d + 1) % mu.size()] + 0.3f;
    return mu;
  });
  auto a = make(w, true, 10.0f);
  a->SetUpdateModel(false);
  ASSERT_EQ(a->DoAdaptation(f.refs, labels), 0);
  sres::matrix_res m;
  sres::matrix_res_i* mp = &m;
  ASSERT_EQ(a->Get_transform_matrix(&mp), 0);
  ASSERT_EQ(m.matrix_count(), 1);
  const sres::matrix_transform* t = transform_of(m, "a");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t, transform_of(m, "n"));  // every model's name maps to the one transform
  ASSERT_EQ(t->block_count, 1);
  ASSERT_EQ(t->blocks[0].n, 39);
  const std::vector<float>& A = a->last_a();
  for (int k : {0, 1, 38, 39, 40, 100, 1520})
    EXPECT_EQ(t->blocks[0].data[k], A[static_cast<std::size_t>(k % 39) * 39 + static_cast<std::size_t>(k / 39)]) << k;
  EXPECT_EQ(t->bias[5], a->last_b()[5]);
}

bool t_equal(const sres::matrix_transform& x, const sres::matrix_transform& y) {
  if (x.block_count != y.block_count || x.blocks[0].n != y.blocks[0].n) return false;
  const int n = x.blocks[0].n;
  for (int k = 0; k < n * n; ++k)
    if (x.blocks[0].data[k] != y.blocks[0].data[k]) return false;
  for (int k = 0; k < n; ++k)
    if (x.bias[k] != y.bias[k]) return false;
  return true;
}

TEST(Adaptation, RegressionClassesAndTheirCarriers) {
  // "sil" and three speech models: the tree's leaves are the silence Gaussians and the others.
  model_world w({"a", "b", "c", "sil"}, 3, 39, 2.0f, 1.0f);
  const std::vector<std::string> labels = {"sil", "a", "b", "c", "sil"};
  frames f(w, labels, 4, 0.2f, same);
  // Silence holds 24 frames, speech 36, the root 60.
  struct row {
    const char* what;
    float threshold;
    int written;      // transforms the resource holds
    bool sil_shared;  // silence and speech map to one transform
    bool sil_has;     // silence has a transform
  } rows[] = {
      {"both leaves above", 20.0f, 2, false, true},
      // Silence at or below: the root carries it with a transform from the silence Gaussians.
      {"silence below, root above", 30.0f, 2, false, true},
      // Both leaves below, the root above: one transform from all, written for both leaves.
      {"both below, root above", 40.0f, 2, true, true},
      {"everything below", 70.0f, 0, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    auto a = make(w, false, r.threshold);
    a->SetUpdateModel(false);
    ASSERT_EQ(a->DoAdaptation(f.refs, labels), 0);
    sres::matrix_res m;
    sres::matrix_res_i* mp = &m;
    ASSERT_EQ(a->Get_transform_matrix(&mp), 0);
    EXPECT_EQ(m.matrix_count(), r.written);
    const sres::matrix_transform* sil = transform_of(m, "sil");
    const sres::matrix_transform* sp = transform_of(m, "b");
    EXPECT_EQ(sil != nullptr, r.sil_has);
    if (sil && sp) {
      EXPECT_EQ(t_equal(*sil, *sp), r.sil_shared);
      EXPECT_EQ(sil->block_size, 39);
    }
  }
}

TEST(Adaptation, ASecondClassEstimateOnTheSameCopyWritesTheSameTransforms) {
  // Both leaves above the threshold: two transforms. The first estimate marks every Gaussian it
  // used; the second, over the same frames, must take them again rather than find them all used.
  model_world w({"a", "b", "c", "sil"}, 3, 39, 2.0f, 1.0f);
  const std::vector<std::string> labels = {"sil", "a", "b", "c", "sil"};
  frames f(w, labels, 4, 0.2f, same);
  auto a = make(w, false, 20.0f);
  a->SetUpdateModel(false);
  sres::matrix_res first, second;
  for (sres::matrix_res* m : {&first, &second}) {
    ASSERT_EQ(a->DoAdaptation(f.refs, labels), 0);
    sres::matrix_res_i* mp = m;
    ASSERT_EQ(a->Get_transform_matrix(&mp), 0);
    ASSERT_EQ(m->matrix_count(), 2);
  }
  for (const char* name : {"sil", "b"}) {
    SCOPED_TRACE(name);
    const sres::matrix_transform* x = transform_of(first, name);
    const sres::matrix_transform* y = transform_of(second, name);
    ASSERT_NE(x, nullptr);
    ASSERT_NE(y, nullptr);
    EXPECT_TRUE(t_equal(*x, *y));
  }
}

TEST(Adaptation, AKnownMeanTransformIsRecoveredAndRaisesTheLikelihood) {
  // 120 Gaussians spread widely (three times the unknowns of a row), frames generated around
  // A mu + b.
  std::vector<std::string> labels;
  for (int i = 0; i < 40; ++i) labels.push_back("m" + std::to_string(i));
  model_world w(labels, 3, 39, 2.0f, 0.01f);
  std::mt19937 rng(3);
  std::normal_distribution<float> n(0.0f, 1.0f);
  std::vector<float> A(39 * 39), b(39);
  for (int i = 0; i < 39; ++i) {
    for (int j = 0; j < 39; ++j) A[static_cast<std::size_t>(i * 39 + j)] = (i == j ? 1.0f : 0.0f) + 0.1f * n(rng) / std::sqrt(39.0f);
    b[static_cast<std::size_t>(i)] = 0.3f * n(rng);
  }
  auto move = [&](const std::vector<float>& mu) {
    std::vector<float> out(39);
    for (int i = 0; i < 39; ++i) {
      double v = b[static_cast<std::size_t>(i)];
      for (int j = 0; j < 39; ++j) v += static_cast<double>(A[static_cast<std::size_t>(i * 39 + j)]) * mu[static_cast<std::size_t>(j)];
      out[static_cast<std::size_t>(i)] = static_cast<float>(v);
    }
    return out;
  };
  frames f(w, labels, 10, 0.1f, move);
  auto a = make(w, true, 100.0f);
  ASSERT_EQ(a->DoAdaptation(f.refs, labels), 0);
  const double before = a->last_log_likelihood() / a->last_frames();
  sres::matrix_res m;
  sres::matrix_res_i* mp = &m;
  ASSERT_EQ(a->Get_transform_matrix(&mp), 0);
  ASSERT_EQ(m.matrix_count(), 1);
  double err = 0.0, norm = 0.0;
  for (int i = 0; i < 39; ++i) {
    for (int j = 0; j < 39; ++j) {
      const double t = A[static_cast<std::size_t>(i * 39 + j)], e = a->last_a()[static_cast<std::size_t>(i * 39 + j)];
      err += (e - t) * (e - t);
      norm += t * t;
    }
    const double t = b[static_cast<std::size_t>(i)], e = a->last_b()[static_cast<std::size_t>(i)];
    err += (e - t) * (e - t);
    norm += t * t;
  }
  EXPECT_LT(std::sqrt(err / norm), 0.02);
  // The copy took the resource's transform through its own update: every mean is b + A mu of
  // the estimate.
  sres::hmm_set_head* copy = nullptr;
  ASSERT_EQ(a->GetModel(&copy, nullptr), 0);
  for (const int h : {0, 17, 39}) {
    const std::vector<float>& mu = w.means[static_cast<std::size_t>(w.index_of(labels[static_cast<std::size_t>(h)]))][1];
    const sres::hmm_def* hmm = sres::FindHMMInSet(copy, labels[static_cast<std::size_t>(h)].c_str());
    ASSERT_NE(hmm, nullptr);
    const float* got = hmm->states[1]->mixes[0]->mean;
    for (int i = 0; i < 39; ++i) {
      double want = a->last_b()[static_cast<std::size_t>(i)];
      for (int j = 0; j < 39; ++j) want += static_cast<double>(a->last_a()[static_cast<std::size_t>(i * 39 + j)]) * mu[static_cast<std::size_t>(j)];
      EXPECT_NEAR(got[i], want, 1e-3 * (1.0 + std::fabs(want))) << h << " " << i;
    }
  }
  sres::free_hmm_image(copy);
  // The copy took the transform: the same frames align better.
  ASSERT_EQ(a->DoAdaptation(f.refs, labels), 0);
  EXPECT_GT(a->last_log_likelihood() / a->last_frames(), before);
}

}  // namespace
