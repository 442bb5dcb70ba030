// The 8-bit projections: weights per output channel and back, the integer products against sums
// written out from the same quantised values (shapes that split into column parts, one and three
// threads), and the 8-bit pass of a tiny model beside its float pass.
#include "engine/nn/w2v/w2v_quant.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "engine/nn/w2v/int8_library.h"
#include "engine/nn/w2v/pass_memo.h"
#include "tests/engine/nn/w2v/testutil/greedy_ctc.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/w2v/worker_pool.h"

namespace {

std::vector<float> random_values(std::size_t n, std::uint32_t seed, float scale = 1.0f) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0.0f, scale);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

TEST(W2vQuant, WeightsPerChannelAndBack) {
  // Rows: ordinary values, a row of zeros, one large value beside small ones, all negative; at
  // both levels (VNNI's 127, 63 elsewhere).
  const int in = 5;
  const std::vector<float> w = {0.5f, -0.25f, 0.125f, 1.0f, -1.0f,  //
                                0, 0, 0, 0, 0,                      //
                                100.0f, 0.3f, -0.2f, 0.1f, 0.0f,    //
                                -3.0f, -2.0f, -1.0f, -0.5f, -0.1f};
  for (int levels : {127, 63}) {
    SCOPED_TRACE(levels);
    const w2v::q8_matrix q = w2v::quantise_per_channel(w.data(), 4, in, levels);
    ASSERT_EQ(q.scale.size(), 4u);
    EXPECT_FLOAT_EQ(q.scale[0], 1.0f / levels);
    EXPECT_EQ(q.scale[1], 0.0f);
    EXPECT_FLOAT_EQ(q.scale[2], 100.0f / levels);
    EXPECT_EQ(q.q[0 * in + 3], levels);
    EXPECT_EQ(q.q[0 * in + 4], -levels);
    EXPECT_EQ(q.q[3 * in + 0], -levels);
    for (int o = 0; o < 4; ++o) {
      int sum = 0;
      for (int i = 0; i < in; ++i) sum += q.q[o * in + i];
      EXPECT_EQ(q.row_sum[o], sum) << o;
    }
    const std::vector<float> back = w2v::dequantise(q);
    for (int o = 0; o < 4; ++o)
      for (int i = 0; i < in; ++i)
        EXPECT_LE(std::fabs(back[o * in + i] - w[o * in + i]), q.scale[o] / 2 * 1.0001f + 1e-9f) << o << "," << i;
    for (int i = 0; i < in; ++i) EXPECT_EQ(back[1 * in + i], 0.0f);
  }
}

// Inputs per row onto 0 .. 255 with a zero point: 0 is a level, the row's ends are 0 and 255 (or
// the zero point when the row lies on one side of 0), every value within half a step.
TEST(W2vQuant, InputRowsWithAZeroPoint) {
  const int n = 4;
  const std::vector<float> x = {-1.0f, 0.0f, 0.5f, 3.0f,   // both sides of 0
                                0.2f, 0.4f, 0.6f, 0.8f,    // above 0 only: 0 is the row's bottom
                                -0.8f, -0.4f, -0.2f, -0.1f,  // below 0 only
                                0, 0, 0, 0};
  std::vector<std::uint8_t> q(x.size());
  std::vector<float> scale(4);
  std::vector<std::int32_t> zero(4);
  w2v::quantise_rows(x.data(), 0, 4, n, q.data(), scale.data(), zero.data());
  EXPECT_EQ(q[0], 0);
  EXPECT_EQ(q[3], 255);
  EXPECT_EQ(q[1], zero[0]);
  EXPECT_EQ(zero[1], 0);
  EXPECT_EQ(q[7], 255);
  EXPECT_EQ(zero[2], 255);
  EXPECT_EQ(q[8], 0);
  EXPECT_EQ(scale[3], 0.0f);
  for (int r = 0; r < 3; ++r)
    for (int i = 0; i < n; ++i)
      EXPECT_LE(std::fabs((q[r * n + i] - zero[r]) * scale[r] - x[r * n + i]), scale[r] / 2 * 1.0001f) << r << "," << i;

  // Values half-way between two levels go to the even one (the rounding of the integer products'
  // reference, lrint), at a step of 1 with the zero point 0 and at one with the zero point 128.
  const std::vector<float> ties = {0.5f, 1.5f, 2.5f, 3.5f, 253.5f, 254.5f, 0.0f, 255.0f,
                                   -128.0f, -127.5f, -0.5f, 0.5f, 1.5f, 125.5f, 126.5f, 127.0f};
  std::vector<std::uint8_t> tq(ties.size());
  w2v::quantise_rows(ties.data(), 0, 2, 8, tq.data(), scale.data(), zero.data());
  EXPECT_EQ(scale[0], 1.0f);
  EXPECT_EQ(zero[1], 128);
  EXPECT_EQ(tq, (std::vector<std::uint8_t>{0, 2, 2, 4, 254, 254, 0, 255, 0, 0, 128, 128, 130, 254, 254, 255}));
}

TEST(W2vQuant, ProductsEqualTheSumsOfTheQuantisedValues) {
  std::string error;
  ASSERT_TRUE(w2v::int8_library_ready(&error)) << error;
  struct shape {
    int rows, in, out;
  };
  // Widths below 32 (one column part), 50 (two parts that are not multiples of 16), 96; one row.
  const shape shapes[] = {{7, 12, 16}, {33, 40, 50}, {1, 64, 96}, {20, 3, 40}};
  for (const shape& s : shapes)
    for (int threads : {1, 3})
      for (bool with_gelu : {false, true}) {
        SCOPED_TRACE(testing::Message() << s.rows << "x" << s.in << "->" << s.out << ", " << threads << " threads"
                                        << (with_gelu ? ", gelu" : ""));
        const std::vector<float> x = random_values(static_cast<std::size_t>(s.rows) * s.in, 11);
        const std::vector<float> w = random_values(static_cast<std::size_t>(s.out) * s.in, 12, 0.3f);
        const std::vector<float> b = random_values(static_cast<std::size_t>(s.out), 13);
        const w2v::q8_matrix q = w2v::quantise_per_channel(w.data(), s.out, s.in);
        w2v::worker_pool pool(threads);
        w2v::q8_scratch scratch;
        std::vector<float> y(static_cast<std::size_t>(s.rows) * s.out, -1.0f);
        w2v::q8_linear_rows(pool, scratch, x.data(), s.rows, q, b.data(), y.data(), with_gelu);
        std::vector<std::uint8_t> xq(x.size());
        std::vector<float> xs(s.rows);
        std::vector<std::int32_t> xz(s.rows);
        w2v::quantise_rows(x.data(), 0, s.rows, s.in, xq.data(), xs.data(), xz.data());
        for (int r = 0; r < s.rows; ++r)
          for (int c = 0; c < s.out; ++c) {
            long sum = 0;
            for (int i = 0; i < s.in; ++i) sum += (static_cast<long>(xq[r * s.in + i]) - xz[r]) * q.q[c * s.in + i];
            double want = static_cast<double>(sum) * xs[r] * q.scale[c] + b[c];
            if (with_gelu) want = 0.5 * want * (1.0 + std::erf(want / std::sqrt(2.0)));
            ASSERT_NEAR(y[r * s.out + c], want, 1e-5 * (1.0 + std::fabs(want))) << r << "," << c;
          }
      }
}

std::string quant_folder(const std::string& tag) {
  return std::filesystem::temp_directory_path().string() + "/w2v_quant_" + tag + "_" + std::to_string(getpid());
}

TEST(W2vQuant, EightBitPassStaysNearTheFloatPassAndIsRememberedApart) {
  std::string error;
  ASSERT_TRUE(w2v::int8_library_ready(&error)) << error;
  const std::string folder = quant_folder("pass");
  w2v::testutil::tiny_shape shape;
  shape.hidden = 32;
  shape.heads = 4;
  shape.intermediate = 64;
  shape.pos_groups = 4;
  w2v::testutil::write_tiny_model(folder, shape, 5);
  std::unique_ptr<w2v::model> inner = w2v::model::load(folder, &error);
  ASSERT_TRUE(inner) << error;
  const w2v::pass_memo memo(std::move(inner));
  const std::vector<float> x = random_values(8000, 21, 0.1f);
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    w2v::letter_posteriors f, f_again, q, q_again;
    ASSERT_EQ(memo.forward(x.data(), x.size(), threads, &f, &error), w2v::forward_ok) << error;
    ASSERT_EQ(memo.forward_with(x.data(), x.size(), {threads, false}, &f_again, &error), w2v::forward_ok) << error;
    EXPECT_EQ(f.logprob, f_again.logprob);
    const std::size_t runs = memo.runs();
    ASSERT_EQ(memo.forward_with(x.data(), x.size(), {threads, true}, &q, &error), w2v::forward_ok) << error;
    EXPECT_EQ(memo.runs(), runs + 1) << "an 8-bit pass is never answered with a float one";
    ASSERT_EQ(q.frames, f.frames);
    const w2v::testutil::posterior_difference d = w2v::testutil::compare_posteriors(f, q);
    const double largest = d.largest;
    const int same_best = f.frames - d.best_differs;
    EXPECT_GT(largest, 0.0) << "the 8-bit form was not used";
    EXPECT_LT(largest, 0.1);
    EXPECT_GE(same_best, f.frames * 9 / 10);
    // The 8-bit pass does not depend on the threads (the items' sums are the same on any thread).
    ASSERT_EQ(memo.forward_with(x.data(), x.size(), {1, true}, &q_again, &error), w2v::forward_ok) << error;
    EXPECT_EQ(q.logprob, q_again.logprob);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
