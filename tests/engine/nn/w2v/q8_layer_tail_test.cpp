// The second half of an 8-bit layer run a part of the rows at a time (engine/nn/w2v/q8_layer_tail.h)
// against the same steps run one after the other over all the rows on the plain 8-bit rows: the
// same values bit for bit, on any thread count and row count, and the next layer's quantised
// inputs those of its rows.
#include "engine/nn/w2v/q8_layer_tail.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/nn/w2v/dnnl_api.h"
#include "engine/nn/w2v/packed_matmul.h"
#include "engine/nn/w2v/worker_pool.h"
#include "engine/nn/xfmr/layer_norm.h"

namespace {

std::vector<float> tail_values(std::size_t n, std::uint32_t seed, float scale = 1.0f, float mean = 0.0f) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(mean, scale);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

struct tail_matrix {
  w2v::q8_matrix plain, packed;
  std::vector<float> bias;
};

tail_matrix make_matrix(const w2v::dnnl_api& api, int out, int in, std::uint32_t seed) {
  tail_matrix m;
  const std::vector<float> w = tail_values(static_cast<std::size_t>(out) * in, seed, 0.2f);
  m.plain = w2v::quantise_per_channel(w.data(), out, in);
  m.packed = m.plain;
  std::string error;
  m.packed.packed = w2v::packed_matmul::pack(api, w2v::matmul_form::u8s8s32, m.plain.q.data(), out, in, nullptr,
                                             w2v::matmul_tail::none, &error);
  EXPECT_TRUE(m.packed.packed) << error;
  m.packed.q.clear();
  m.bias = tail_values(static_cast<std::size_t>(out), seed + 100);
  return m;
}

TEST(W2vQ8LayerTail, EqualsTheStepsRunOverAllTheRows) {
  std::string error;
  const w2v::dnnl_api* api = w2v::dnnl_library(&error);
  if (!api) GTEST_SKIP() << "oneDNN is not installed: " << error;
  const int H = 48, wide = 80;
  const double eps = 1e-5;
  const tail_matrix o = make_matrix(*api, H, H, 1), ff1 = make_matrix(*api, wide, H, 2), ff2 = make_matrix(*api, H, wide, 3);
  ASSERT_TRUE(o.packed.packed && ff1.packed.packed && ff2.packed.packed);
  const std::vector<float> g1 = tail_values(H, 4, 0.3f, 1.0f), b1 = tail_values(H, 5, 0.1f);
  const std::vector<float> g2 = tail_values(H, 6, 0.3f, 1.0f), b2 = tail_values(H, 7, 0.1f);
  w2v::layer_weights plain, packed;
  const std::pair<w2v::linear_weights*, const tail_matrix*> links[] = {
      {&plain.o, &o}, {&plain.ff1, &ff1}, {&plain.ff2, &ff2}, {&packed.o, &o}, {&packed.ff1, &ff1}, {&packed.ff2, &ff2}};
  for (int i = 0; i < 6; ++i) {
    links[i].first->q8 = i < 3 ? &links[i].second->plain : &links[i].second->packed;
    links[i].first->b = links[i].second->bias.data();
  }
  plain.ln = packed.ln = {g1.data(), b1.data()};
  plain.final_ln = packed.final_ln = {g2.data(), b2.data()};
  EXPECT_FALSE(w2v::q8_tail_packed(plain));
  ASSERT_TRUE(w2v::q8_tail_packed(packed));
  const w2v::rows_norm norm = [&](float* x, int m, const w2v::norm_weights& n) {
    xfmr::layer_norm_rows(x, nullptr, 0, m, H, n.g, n.b, eps);
  };
  // One row; fewer rows than a part holds; parts of 32 rows and a shorter last one.
  for (int rows : {1, 20, 101})
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << rows << " rows, " << threads << " threads");
      const std::vector<float> ctx = tail_values(static_cast<std::size_t>(rows) * H, 10 + rows, 0.5f);
      const std::vector<float> h0 = tail_values(static_cast<std::size_t>(rows) * H, 20 + rows);
      w2v::worker_pool pool(threads);
      // The steps one after the other, as the pass ran them before.
      w2v::q8_scratch s;
      std::vector<float> want = h0, tmp(want.size()), wide_rows(static_cast<std::size_t>(rows) * wide);
      w2v::q8_linear_rows(pool, s, ctx.data(), rows, o.plain, o.bias.data(), tmp.data(), false);
      xfmr::layer_norm_rows(want.data(), tmp.data(), 0, rows, H, g1.data(), b1.data(), eps);
      w2v::q8_linear_rows(pool, s, want.data(), rows, ff1.plain, ff1.bias.data(), wide_rows.data(), true);
      w2v::q8_linear_rows(pool, s, wide_rows.data(), rows, ff2.plain, ff2.bias.data(), tmp.data(), false);
      xfmr::layer_norm_rows(want.data(), tmp.data(), 0, rows, H, g2.data(), b2.data(), eps);
      std::vector<std::uint8_t> want_q(want.size());
      std::vector<float> want_s(rows);
      std::vector<std::int32_t> want_z(rows);
      w2v::quantise_rows(want.data(), 0, rows, H, want_q.data(), want_s.data(), want_z.data());

      w2v::q8_scratch fused, next;
      std::vector<float> got = h0;
      w2v::q8_layer_tail(pool, fused, packed, ctx.data(), got.data(), rows, norm, &next);
      EXPECT_EQ(got, want);
      EXPECT_EQ(next.xq, want_q);
      EXPECT_EQ(next.xs, want_s);
      EXPECT_EQ(next.xz, want_z);
      // Without a next step nothing else is written; the same scratch serves again.
      std::vector<float> again = h0;
      w2v::q8_layer_tail(pool, fused, packed, ctx.data(), again.data(), rows, norm, nullptr);
      EXPECT_EQ(again, want);
    }
}

}  // namespace
