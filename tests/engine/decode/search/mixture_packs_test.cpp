// The mixtures' packs against the one-component form (gmm_frame_scorer::mixture_score), bit for
// bit, on every kernel the processor has, and the inline log_add against its branching form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/decode/search/frame_scorer.h"
#include "engine/decode/search/gmm_frame_scorer.h"
#include "engine/decode/search/mixture_packs.h"
#include "engine/decode/search/search_score.h"
#include "engine/res/acoustic/hmm_set.h"

namespace mixture_packs_test {

constexpr float k_zero = k_search_log_zero;

// The form log_add had before it was made inline: a branch on the difference, a clamped index
// (a difference that is not a number converted as the processor does, to the lowest int).
float branching_log_add(float a, float b) {
  const float m = a >= b ? a : b;
  const float o = a >= b ? b : a;
  const float d = m - o;
  if (d > 10.0f) return m;
  const float t = 10.0f * d;
  const int k = t >= -2147483648.0f && t < 2147483648.0f ? static_cast<int>(t) : std::numeric_limits<int>::min();
  return m + static_cast<float>(std::log1p(std::exp(-std::clamp(k, 0, 100) / 10.0)));
}

bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(LogAdd, TableAndInlineFormMatchTheBranchingForm) {
  for (int k = 0; k <= 100; ++k)
    ASSERT_TRUE(same_bits(k_log_add_table[k], static_cast<float>(std::log1p(std::exp(-k / 10.0))))) << k;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float cases[][2] = {
      {-5.0f, -5.0f},   {0.0f, -10.0f},  {0.0f, std::nextafter(-10.0f, -11.0f)}, {-3.0f, -3.05f}, {-3.05f, -3.0f},
      {k_zero, -42.0f}, {-42.0f, k_zero}, {k_zero, k_zero},       {0.0f, -9.99f},  {-1e9f, 1e9f},  {inf, 3.0f},
      {3.0f, -inf},     {-inf, -inf},    {inf, inf},     {nan, 1.0f},     {1.0f, nan},    {-0.0f, 0.0f},
      {-7.25f, -17.0f}, {-17.0f, -7.25f},
  };
  for (const auto& c : cases) {
    const float want = branching_log_add(c[0], c[1]);
    const float got = log_add(c[0], c[1]);
    EXPECT_TRUE(same_bits(got, want) || (std::isnan(got) && std::isnan(want))) << c[0] << " " << c[1];
  }
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-60.0f, 0.0f);
  for (int i = 0; i < 20000; ++i) {
    const float a = u(rng), b = u(rng);
    ASSERT_TRUE(same_bits(log_add(a, b), branching_log_add(a, b))) << a << " " << b;
  }
}

// A state of hand-made components over 40 values (the mixtures' memory kept with it).
struct made_state {
  std::vector<std::vector<float>> means, ivars;
  std::vector<sres::hmm_mix> mixes;
  std::vector<sres::hmm_mix*> pointers;
  sres::hmm_state state{};

  made_state(int id, int components, std::mt19937* rng, float spread) {
    std::uniform_real_distribution<float> u(-4.0f, 4.0f), w(0.05f, 3.0f), g(-spread, spread);
    means.assign(components, std::vector<float>(40));
    ivars.assign(components, std::vector<float>(40));
    mixes.assign(components, sres::hmm_mix{});
    for (int c = 0; c < components; ++c) {
      for (int i = 0; i < 40; ++i) means[c][i] = u(*rng), ivars[c][i] = w(*rng);
      mixes[c].size = sizeof(sres::hmm_mix);
      mixes[c].mean = means[c].data();
      mixes[c].ivar = ivars[c].data();
      mixes[c].gconst = 40.0f + g(*rng);
      mixes[c].term = g(*rng);
    }
    for (auto& m : mixes) pointers.push_back(&m);
    state.size = sizeof state;
    state.id = id;
    state.mix_count = static_cast<std::uint32_t>(components);
    state.mixes = pointers.data();
  }
};

std::vector<std::string> kernels_here() {
  std::vector<std::string> out;
  for (const char* k : {"avx512f", "avx2", "sse2"}) {
    mixture_packs p;
    if (p.use_kernel(k)) out.push_back(k);
  }
  return out;
}

TEST(MixturePacks, EveryKernelGivesTheOneComponentFormsBits) {
  frame_source source;  // 13 statics: the 40-value form
  gmm_frame_scorer plain(&source);
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  // Component counts around the block of 16; a narrow spread of the constants keeps many
  // components within 10 of the sum (the table's side), a wide one puts most beyond it.
  struct shape {
    int components;
    float spread;
  };
  const shape shapes[] = {{1, 2.0f}, {3, 2.0f}, {15, 2.0f}, {16, 2.0f}, {16, 80.0f}, {17, 2.0f}, {33, 80.0f}, {48, 6.0f}};
  const std::vector<std::string> kernels = kernels_here();
  ASSERT_FALSE(kernels.empty());
  for (const std::string& k : kernels) {
    mixture_packs packs;
    ASSERT_TRUE(packs.use_kernel(k.c_str()));
    EXPECT_EQ(packs.kernel_name(), k);
    int id = 0;
    for (const shape& sh : shapes) {
      made_state st(id++, sh.components, &rng, sh.spread);
      for (int f = 0; f < 30; ++f) {
        alignas(16) float x[40];
        for (float& v : x) v = u(rng);
        if (f % 3 == 0) x[39] = 0.0f;  // the search's frame: 39 values and a zero
        float got = 0.0f;
        ASSERT_TRUE(packs.score(&st.state, x, &got));
        const float want = plain.mixture_score(&st.state, x, x + 13, x + 26);
        ASSERT_TRUE(same_bits(got, want)) << k << " components " << sh.components << " frame " << f << ": " << got
                                          << " against " << want;
      }
    }
  }
}

TEST(MixturePacks, ScoresThatAreNotNumbersTakeEveryComponentAsThePlainFormDoes) {
  frame_source source;
  gmm_frame_scorer plain(&source);
  std::mt19937 rng(9);
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // A component that scores not a number (its mean) or infinitely well (its constant), first,
  // inside and last of the block: after a not-a-number the sum restarts from the next component.
  struct odd {
    int component;
    bool not_a_number;
  };
  const odd odds[] = {{0, true}, {5, true}, {15, true}, {0, false}, {9, false}};
  for (const std::string& k : kernels_here()) {
    for (const odd& o : odds) {
      made_state st(3, 16, &rng, 80.0f);
      if (o.not_a_number) st.means[o.component][7] = nan;
      else st.mixes[o.component].gconst = -inf;
      mixture_packs packs;
      ASSERT_TRUE(packs.use_kernel(k.c_str()));
      alignas(16) float x[40] = {};
      float got = 0.0f;
      ASSERT_TRUE(packs.score(&st.state, x, &got));
      const float want = plain.mixture_score(&st.state, x, x + 13, x + 26);
      EXPECT_TRUE(same_bits(got, want) || (std::isnan(got) && std::isnan(want)))
          << k << " component " << o.component << ": " << got << " against " << want;
    }
  }
}

TEST(MixturePacks, ManyStatesAtOnceGiveEachStatesOwnBits) {
  // Groups of four with every kind a group may hold: one block, several blocks, a score that is
  // not a number, a state that cannot be packed, and a short last group.
  frame_source source;
  gmm_frame_scorer plain(&source);
  std::mt19937 rng(21);
  std::vector<std::unique_ptr<made_state>> made;
  const int components[] = {16, 1, 17, 16, 0, 5, 33, 16, 16, 12, 16};
  for (int i = 0; i < static_cast<int>(std::size(components)); ++i) {
    made.push_back(std::make_unique<made_state>(i, std::max(components[i], 1), &rng, i % 2 ? 80.0f : 3.0f));
    if (components[i] == 0) made.back()->state.mix_count = 0;
  }
  made[7]->means[4][11] = std::numeric_limits<float>::quiet_NaN();
  std::vector<const sres::hmm_state*> states;
  for (auto& m : made) states.push_back(&m->state);
  std::uniform_real_distribution<float> u(-5.0f, 5.0f);
  for (const std::string& k : kernels_here()) {
    mixture_packs packs;
    ASSERT_TRUE(packs.use_kernel(k.c_str()));
    for (int f = 0; f < 10; ++f) {
      alignas(16) float x[40];
      for (float& v : x) v = u(rng);
      std::vector<float> out(states.size(), 99.0f);
      std::unique_ptr<bool[]> done(new bool[states.size()]);
      packs.score_many(states.data(), static_cast<int>(states.size()), x, out.data(), done.get());
      for (std::size_t i = 0; i < states.size(); ++i) {
        float one = 0.0f;
        const bool packed = packs.score(states[i], x, &one);
        ASSERT_EQ(done[i], packed) << k << " state " << i;
        if (!packed) {
          EXPECT_EQ(out[i], 99.0f) << i;
          continue;
        }
        EXPECT_TRUE(same_bits(out[i], one) || (std::isnan(out[i]) && std::isnan(one))) << k << " state " << i;
        const float want = plain.mixture_score(states[i], x, x + 13, x + 26);
        EXPECT_TRUE(same_bits(out[i], want) || (std::isnan(out[i]) && std::isnan(want))) << k << " state " << i;
      }
    }
  }
}

TEST(MixturePacks, RenewRepacksAdaptedMixturesAndAnotherStateOfTheSameIdIsPackedAnew) {
  frame_source source;
  gmm_frame_scorer plain(&source);
  std::mt19937 rng(3);
  made_state a(7, 16, &rng, 4.0f), b(7, 16, &rng, 4.0f);
  alignas(16) float x[40] = {};
  mixture_packs packs;
  float before = 0.0f, got = 0.0f;
  ASSERT_TRUE(packs.score(&a.state, x, &before));
  EXPECT_EQ(packs.packed_states(), 1);
  // The same id from another set (another state record): its own components.
  ASSERT_TRUE(packs.score(&b.state, x, &got));
  EXPECT_TRUE(same_bits(got, plain.mixture_score(&b.state, x, x + 13, x + 26)));
  // The model adapted between two searches: the pack of the search before keeps the old means
  // until the next search renews it.
  ASSERT_TRUE(packs.score(&a.state, x, &got));
  EXPECT_TRUE(same_bits(got, before));
  for (auto& m : a.means) m[0] += 1.5f;
  const float adapted = plain.mixture_score(&a.state, x, x + 13, x + 26);
  ASSERT_FALSE(same_bits(adapted, before));
  ASSERT_TRUE(packs.score(&a.state, x, &got));
  EXPECT_TRUE(same_bits(got, before));
  packs.renew();
  EXPECT_EQ(packs.packed_states(), 0);
  ASSERT_TRUE(packs.score(&a.state, x, &got));
  EXPECT_TRUE(same_bits(got, adapted));
}

TEST(MixturePacks, StatesThatCannotBePackedAreLeftToThePlainForm) {
  std::mt19937 rng(1);
  made_state none(1, 1, &rng, 1.0f);
  none.state.mix_count = 0;
  made_state negative(-1, 4, &rng, 1.0f);
  made_state missing(2, 4, &rng, 1.0f);
  missing.pointers[2] = nullptr;
  mixture_packs packs;
  alignas(16) float x[40] = {};
  float out = 123.0f;
  EXPECT_FALSE(packs.score(&none.state, x, &out));
  EXPECT_FALSE(packs.score(&negative.state, x, &out));
  EXPECT_FALSE(packs.score(&missing.state, x, &out));
  EXPECT_FALSE(packs.score(nullptr, x, &out));
  EXPECT_EQ(out, 123.0f);
  EXPECT_EQ(packs.packed_states(), 0);
  EXPECT_FALSE(packs.use_kernel("neon"));
}

}  // namespace mixture_packs_test
