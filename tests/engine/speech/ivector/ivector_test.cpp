// The i-vector extractor over small models built in memory, against a double-precision
// reference that solves (I + sum_c N_c T_c' S_c^-1 T_c) w = T' S^-1 F directly.
#include "engine/speech/ivector/ivector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "tests/engine/speech/ivector/testutil/ivect_models.h"

namespace {

using ivect_test::ubm_model;

// Posterior-weighted statistics and the i-vector in double precision, straight from the model.
std::vector<double> reference_ivector(const ubm_model& m, const std::vector<float>& frames, int count) {
  // Frames and F are stepped by D floats a row, but the sums over i stop at V, so the D - V
  // padding values that end each row take no part.
  const int C = m.gauss, D = m.dim, V = m.raw_dim, R = m.ivec;
  std::vector<double> N(C, 0.0), F(static_cast<std::size_t>(C) * D, 0.0);
  for (int t = 0; t < count; ++t) {
    const float* x = frames.data() + static_cast<std::size_t>(t) * D;
    std::vector<double> ll(C);
    double top = -1e300;
    for (int c = 0; c < C; ++c) {
      // q gathers the constant, the log variances and the scaled squared distances, which is minus
      // twice the log density of a diagonal Gaussian; hence the half below.
      double q = V * std::log(2.0 * M_PI);
      for (int i = 0; i < V; ++i) {
        const double d = x[i] - m.mean[c][i];
        q += std::log(static_cast<double>(m.var[c][i])) + d * d / m.var[c][i];
      }
      ll[c] = std::log(static_cast<double>(m.weight[c])) - 0.5 * q;
      top = std::max(top, ll[c]);
    }
    double sum = 0.0;
    // Taking top off before the exponential keeps far frames from underflowing. Log likelihoods of
    // -1000 and -1001 would both give 0 in double, but shifted they give 1 and 0.368. The largest
    // term is exactly 1, so the division by sum is never by zero.
    for (int c = 0; c < C; ++c) sum += std::exp(ll[c] - top);
    for (int c = 0; c < C; ++c) {
      const double g = std::exp(ll[c] - top) / sum;
      N[c] += g;
      // First-order sums are centred on the Gaussian's own mean, so a frame lying on that mean
      // adds nothing here although it adds to N.
      for (int i = 0; i < V; ++i) F[static_cast<std::size_t>(c) * D + i] += g * (x[i] - m.mean[c][i]);
    }
  }
  // T is stored as C * D rows of R values. With D = 8 and R = 5, c = 1, i = 2, h = 3 is element (8
  // + 2) * 5 + 3 = 53.
  auto T = [&](int c, int i, int h) { return static_cast<double>(m.t[(static_cast<std::size_t>(c) * D + i) * R + h]); };
  // The left R columns hold the precision matrix and the extra last column the right-hand side T'
  // S^-1 F, so row operations carry both along together.
  std::vector<std::vector<double>> A(R, std::vector<double>(R + 1, 0.0));
  for (int a = 0; a < R; ++a) {
    // The identity term keeps the system solvable when the counts are small: what is added to it
    // is positive semidefinite for positive variances.
    A[a][a] = 1.0;
    for (int c = 0; c < C; ++c)
      for (int i = 0; i < V; ++i) {
        const double iv = 1.0 / m.var[c][i];
        for (int b = 0; b < R; ++b) A[a][b] += N[c] * T(c, i, a) * iv * T(c, i, b);
        A[a][R] += T(c, i, a) * iv * F[static_cast<std::size_t>(c) * D + i];
      }
  }
  // Gaussian elimination with partial pivoting.
  for (int col = 0; col < R; ++col) {
    int p = col;
    for (int r = col + 1; r < R; ++r)
      if (std::fabs(A[r][col]) > std::fabs(A[p][col])) p = r;
    std::swap(A[col], A[p]);
    // Rows above the pivot are cleared as well as those below, so the matrix ends up diagonal and
    // needs no back substitution.
    for (int r = 0; r < R; ++r) {
      if (r == col) continue;
      // The factor is taken before the inner loop because that loop overwrites A[r][col]. It can
      // start at col since the pivot row is already zero to the left.
      const double f = A[r][col] / A[col][col];
      for (int k = col; k <= R; ++k) A[r][k] -= f * A[col][k];
    }
  }
  std::vector<double> w(R);
  for (int r = 0; r < R; ++r) w[r] = A[r][R] / A[r][r];
  return w;
}

// One model with both resources and an extractor loaded from them. The extractor is declared last
// and so destroyed first, while the resources it was given still exist.
struct loaded {
  ubm_model m;
  sres::hmm_res ubm;
  sres::ivect_data_res mat;
  ivect_ns::ivector iv;
  // The checks here are EXPECT because googletest's ASSERT macros return from the function, which
  // a constructor does not allow. The model is taken by value, so a test may go on changing its
  // own copy.
  explicit loaded(ubm_model model) : m(std::move(model)) {
    EXPECT_EQ(ivect_test::load_ubm(ubm, m), 0);
    EXPECT_EQ(ivect_test::load_matrix(mat, m), 0);
    EXPECT_EQ(iv.loadRes(&ubm, &mat), 0);
  }
  std::vector<float> run(const std::vector<float>& frames, int count) {
    // The fill of 99 makes an entry that extract did not write show up in the comparison.
    std::vector<float> out(m.ivec, 99.0f);
    EXPECT_EQ(iv.extract(frames.data(), m.dim, count, out.data()), 0);
    return out;
  }
};

TEST(Ivector, EqualsTheDoubleReference) {
  loaded t(ivect_test::random_model(8, 6, 8, 5));
  EXPECT_EQ(t.iv.gauss_count(), 8);
  EXPECT_EQ(t.iv.feat_dim(), 8);
  EXPECT_EQ(t.iv.ivec_dim(), 5);
  EXPECT_EQ(t.iv.raw_feat_dim(), 6);
  for (const int count : {1, 3, 4, 7, 200}) {
    const std::vector<float> frames = ivect_test::frames_near(t.m, count);
    const std::vector<float> got = t.run(frames, count);
    const std::vector<double> want = reference_ivector(t.m, frames, count);
    double norm = 0.0;
    for (double v : want) norm += v * v;
    // The squared norm above 0.01 means a length above 0.1, so among five values at least one
    // exceeds 0.04, far more than the 1e-4 tolerance. An all-zero result would therefore fail.
    EXPECT_GT(norm, 0.01) << "frames " << count;  // a vector the tolerance can tell from zero
    for (int h = 0; h < t.m.ivec; ++h) EXPECT_NEAR(got[h], want[h], 1e-4) << "frames " << count << " h " << h;
  }
  // Each call starts afresh: the first extraction again gives its own answer.
  const std::vector<float> frames = ivect_test::frames_near(t.m, 3);
  // If counts were carried over from one call to the next, the later run would weigh the prior
  // against six frames instead of three and give another vector.
  EXPECT_EQ(t.run(frames, 3), t.run(frames, 3));
}

TEST(Ivector, PaddedDimensionsChangeNothing) {
  // Five of the eight stored dimensions are real, so indices 5 to 7 are the padding changed below.
  ubm_model m = ivect_test::random_model(6, 5, 8, 4);
  const std::vector<float> frames = ivect_test::frames_near(m, 40);
  loaded plain(m);
  const std::vector<float> want = plain.run(frames, 40);
  // Values in the padded dimensions of the frames and of T's rows are never used.
  std::vector<float> noisy = frames;
  for (int t = 0; t < 40; ++t)
    for (int i = m.raw_dim; i < m.dim; ++i) noisy[static_cast<std::size_t>(t) * m.dim + i] = 50.0f + t + i;
  for (int c = 0; c < m.gauss; ++c)
    for (int i = m.raw_dim; i < m.dim; ++i)
      for (int h = 0; h < m.ivec; ++h) m.t[(static_cast<std::size_t>(c) * m.dim + i) * m.ivec + h] = 3.0f;
  loaded padded(m);
  // The comparison is exact, so not even a rounding difference from the padding is accepted.
  EXPECT_EQ(padded.run(noisy, 40), want);
}

TEST(Ivector, FiveFramesEqualFiveSingleFrames) {
  loaded t(ivect_test::random_model(7, 6, 8, 3));
  const std::vector<float> frames = ivect_test::frames_near(t.m, 5);
  // Seven Gaussians give seven counts, and the first-order sums are 7 rows of 8 values, padding
  // included.
  std::vector<float> n(7, 0.0f), f(7 * 8, 0.0f);
  for (int k = 0; k < 5; ++k) {
    const std::vector<float> one(frames.begin() + k * 8, frames.begin() + (k + 1) * 8);
    t.run(one, 1);
    // Posteriors are worked out frame by frame, so the statistics of single frames add up to those
    // of the whole run. The statistics read here are those of the latest extraction.
    for (int c = 0; c < 7; ++c) n[c] += t.iv.zero_stats()[c];
    for (int j = 0; j < 56; ++j) f[j] += t.iv.first_stats()[j];
  }
  const std::vector<float> together = t.run(frames, 5);
  for (int c = 0; c < 7; ++c) EXPECT_NEAR(t.iv.zero_stats()[c], n[c], 1e-5) << c;
  for (int j = 0; j < 56; ++j) EXPECT_NEAR(t.iv.first_stats()[j], f[j], 1e-5) << j;
  // The i-vectors themselves do not add up, because the counts also enter the precision matrix.
  // The joint one is therefore checked against the reference and not against a sum of five.
  const std::vector<double> want = reference_ivector(t.m, frames, 5);
  for (int h = 0; h < 3; ++h) EXPECT_NEAR(together[h], want[h], 1e-5);
}

TEST(Ivector, AFrameAtOneMeanTakesItsGaussianWhole) {
  ubm_model m = ivect_test::random_model(3, 4, 4, 2);
  // The other two means are moved far off before the model is loaded. With variances near 1 and
  // the first mean near the origin, four distances of 40 give a log likelihood about 4 * 1600 / 2
  // = 3200 lower, which leaves a posterior of exactly 0.
  m.mean[1] = {40, 40, 40, 40};
  m.mean[2] = {-40, 40, -40, 40};
  loaded t(m);
  const std::vector<float> frame(m.mean[0].begin(), m.mean[0].end());
  t.run(frame, 1);
  EXPECT_EQ(t.iv.zero_stats()[0], 1.0f);
  EXPECT_EQ(t.iv.zero_stats()[1], 0.0f);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(t.iv.first_stats()[i], 0.0f) << i;
}

TEST(Ivector, LogAdd) {
  struct row {
    float x, y, want;
  };
  // ln(1e-10) is about -23.026, so a gap of 23.1 drops the smaller term and a gap of 23.0 keeps
  // it. That last case can be seen only because the larger term is 0: a float near 1 could not
  // hold an addition of 1e-10. At -1e10 the added ln 2 is lost in rounding too, as neighbouring
  // floats lie about a thousand apart.
  const row rows[] = {
      {0.0f, -23.1f, 0.0f},                   // beyond ln(1e-10): the larger term exactly
      {-23.1f, 0.0f, 0.0f},
      {-6e9f, -7e9f, ivect_ns::k_lzero},      // both below -5e9
      {-1e10f, -1e10f, -1e10f + std::log(2.0f)},
      {0.0f, 0.0f, std::log(2.0f)},
      {1.0f, 0.0f, 1.0f + std::log1p(std::exp(-1.0f))},
  };
  for (const row& r : rows) EXPECT_FLOAT_EQ(ivect_ns::LogAdd(r.x, r.y), r.want) << r.x << " " << r.y;
  // Just inside the limit the smaller term still counts.
  EXPECT_GT(ivect_ns::LogAdd(0.0f, -23.0f), 0.0f);
}

TEST(Ivector, ExtractRefusals) {
  loaded t(ivect_test::random_model(4, 4, 4, 3));
  const std::vector<float> frames = ivect_test::frames_near(t.m, 4);
  // The value 7 lets the test see that a refused call leaves the output untouched.
  std::vector<float> out(3, 7.0f);
  EXPECT_EQ(t.iv.extract(frames.data(), 4, 0, out.data()), -1);
  EXPECT_EQ(t.iv.extract(nullptr, 4, 4, out.data()), -1);
  EXPECT_EQ(t.iv.extract(frames.data(), 0, 4, out.data()), -1);
  // Two rows of 8 need the same 16 floats as the four rows of 4 supplied, so the stride is the
  // only thing wrong.
  EXPECT_EQ(t.iv.extract(frames.data(), 8, 2, out.data()), -1);  // a row stride other than D
  EXPECT_EQ(out, std::vector<float>(3, 7.0f));

  // The resource's aligned flag clear: the state loads but never extracts.
  ivect_test::data_fields f = ivect_test::fields_of(t.m);
  f.aligned = 0;
  sres::ivect_data_res unaligned;
  ASSERT_EQ(ivect_test::load_data(unaligned, f, ivect_test::matrix_block(t.m)), 0);
  ivect_ns::ivector iv;
  ASSERT_EQ(iv.loadRes(&t.ubm, &unaligned), 0);
  EXPECT_FALSE(iv.aligned_sizes());
  // This refusal has its own code, -2, apart from the -1 for bad arguments.
  EXPECT_EQ(iv.extract(frames.data(), 4, 4, out.data()), -2);
  EXPECT_EQ(out, std::vector<float>(3, 7.0f));
}

TEST(Ivector, LoadRefusals) {
  const ubm_model m = ivect_test::random_model(4, 6, 8, 3);
  sres::hmm_res good_ubm;
  ASSERT_EQ(ivect_test::load_ubm(good_ubm, m), 0);
  sres::hmm_res other_name, fewer;
  ASSERT_EQ(ivect_test::load_ubm(other_name, m, "speech"), 0);
  ASSERT_EQ(ivect_test::load_ubm(fewer, m, "sil-a+sil", 3), 0);
  // Each row starts from the valid fields and changes one of them. In aligned3 the entries are C,
  // D and R in that order, here 4, 8 and 3, so the block holds 96 floats or 384 bytes.
  auto with = [&](auto change) {
    ivect_test::data_fields f = ivect_test::fields_of(m);
    change(f);
    return f;
  };
  struct row {
    const char* what;
    sres::hmm_res* ubm;
    ivect_test::data_fields fields;
    std::string block;
    const char* line;
  };
  const std::string block = ivect_test::matrix_block(m);
  // Some blocks are lengthened so that the size check cannot answer first. D = 12 needs 4 * 12 * 3
  // = 144 floats, hence 48 more; offset 3 needs 387 bytes, and 4 more make 388. Offset 36 gets no
  // extra bytes and leaves only 348 of the 384.
  const row rows[] = {
      {"kind 2", &good_ubm, with([](auto& f) { f.kind = 2; }), block,
       "Error ivect_data_res_i in function : ivector::loadRes"},
      {"no sil-a+sil", &other_name, with([](auto&) {}), block, "ivector::loadRes no HMM"},
      {"fewer than C components", &fewer, with([](auto&) {}), block, "fewer than C components"},
      {"vectors shorter than D", &good_ubm, with([](auto& f) { f.aligned3[1] = 12; }), block + std::string(4 * 48, '\0'),
       "shorter than the feature dimension"},
      {"D not a multiple of 4", &good_ubm, with([](auto& f) { f.aligned3[1] = 6; }), block, "multiple of 4"},
      {"no Gaussians", &good_ubm, with([](auto& f) { f.aligned3[0] = 0; }), block, "not positive"},
      {"negative i-vector dimension", &good_ubm, with([](auto& f) { f.aligned3[2] = -3; }), block, "not positive"},
      {"block one float short", &good_ubm, with([](auto&) {}), block.substr(0, block.size() - 4), "short of C*D*R"},
      {"offset past the block", &good_ubm, with([](auto& f) { f.tables[0][0] = 36; }), block, "short of C*D*R"},
      {"negative offset", &good_ubm, with([](auto& f) { f.tables[0][0] = -8; }), block, "short of C*D*R"},
      {"offset inside a float", &good_ubm, with([](auto& f) { f.tables[0][0] = 3; }), block + std::string(4, '\0'),
       "not a whole float"},
  };
  for (const row& r : rows) {
    pexapi_test::test_log log;
    sres::ivect_data_res mat;
    // The resource itself must load, so that the refusal comes from loadRes.
    ASSERT_EQ(ivect_test::load_data(mat, r.fields, r.block), 0) << r.what;
    ivect_ns::ivector iv;
    EXPECT_EQ(iv.loadRes(r.ubm, &mat), -1) << r.what;
    EXPECT_EQ(iv.gauss_count(), -1) << r.what;
    EXPECT_EQ(iv.ivec_dim(), -1) << r.what;
    EXPECT_NE(log.text().find(r.line), std::string::npos) << r.what << ": " << log.text();
    std::vector<float> out(3, 1.0f), frame(8, 0.0f);
    // The frame has valid arguments for this model, so the -1 comes from the state that never
    // loaded.
    EXPECT_EQ(iv.extract(frame.data(), 8, 1, out.data()), -1) << r.what;
  }
  pexapi_test::test_log log;
  ivect_ns::ivector iv;
  sres::ivect_data_res mat;
  ASSERT_EQ(ivect_test::load_matrix(mat, m), 0);
  EXPECT_EQ(iv.loadRes(nullptr, &mat), -1);
  EXPECT_EQ(iv.loadRes(&good_ubm, nullptr), -1);
  EXPECT_NE(log.text().find("Error input in function : ivector::loadRes"), std::string::npos);
  // A second load on a loaded state starts from its own sizes.
  ASSERT_EQ(iv.loadRes(&good_ubm, &mat), 0);
  ASSERT_EQ(iv.loadRes(&good_ubm, &mat), 0);
  EXPECT_EQ(iv.gauss_count(), 4);
  iv.release();
  EXPECT_EQ(iv.gauss_count(), -1);
  EXPECT_EQ(iv.feat_dim(), -1);
}

TEST(Ivector, AFailedInversionGivesZerosAndItsLinesInOrder) {
  loaded t(ivect_test::random_model(3, 4, 4, 3));
  // Negative inverse variances make the precision matrix no number: its factor fails at once.
  sres::hmm_def* h = t.ubm.GetHMMByName("sil-a+sil");
  ASSERT_NE(h, nullptr);
  // The values are changed in the resource after loadRes has run, so the test relies on the
  // extractor reading the inverse variances from the resource and not from a copy taken at load.
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < 4; ++i) h->states[0]->mixes[c]->ivar[i] = -1.0f;
  pexapi_test::test_log log;
  const std::vector<float> frames = ivect_test::frames_near(t.m, 6);
  // run also expects extract to return 0, so a failed inversion is reported by the log and the
  // zeros, not by the return code. The zeros must have been written, since the output started at
  // 99.
  EXPECT_EQ(t.run(frames, 6), std::vector<float>(3, 0.0f));
  const std::string text = log.text();
  const std::size_t a = text.find("Attention!!!!!!!!!!!!Matrix can not do Cholesky decomposition");
  const std::size_t b = text.find("Error, Can Not Inverted");
  const std::size_t c = text.find("Attention!!!!, The TriMat can not inverted");
  // A missing line gives npos, the largest size_t, which could satisfy the order checks below; so
  // presence is settled first.
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  ASSERT_NE(c, std::string::npos) << text;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
}

TEST(Ivector, MatrixRoutines) {
  // A symmetric positive-definite matrix and its inverse.
  float a[3][3] = {{4, 2, 0.4f}, {2, 5, 1}, {0.4f, 1, 3}};
  float inv[3][3] = {};
  // The routines take arrays of row pointers, so each matrix gets one beside it.
  float* ar[3] = {a[0], a[1], a[2]};
  float* ir[3] = {inv[0], inv[1], inv[2]};
  ASSERT_TRUE(ivect_ns::invertSymmetric(ar, ir, 3));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      float s = 0;
      for (int k = 0; k < 3; ++k) s += a[i][k] * inv[k][j];
      EXPECT_NEAR(s, i == j ? 1.0f : 0.0f, 1e-5) << i << j;
    }
  // Not positive definite: the factor fails at its second row and keeps the first.
  float b[2][2] = {{1, 2}, {2, 1}};
  float l[2][2] = {};
  float* br[2] = {b[0], b[1]};
  float* lr[2] = {l[0], l[1]};
  // The first row gives 1 and then 2 / 1 = 2; the second pivot would be 1 - 2 * 2 = -3, which has
  // no real root, so l[1][1] keeps its initial 0.
  EXPECT_FALSE(ivect_ns::choleskyDecompose(br, lr, 2));
  EXPECT_EQ(l[0][0], 1.0f);
  EXPECT_EQ(l[1][0], 2.0f);
  EXPECT_EQ(l[1][1], 0.0f);
  // A lower-triangular matrix and its inverse; a zero pivot zeroes the output.
  float t[2][2] = {{2, 0}, {1, 4}}, ti[2][2] = {{9, 9}, {9, 9}};
  float* tr[2] = {t[0], t[1]};
  float* tir[2] = {ti[0], ti[1]};
  ASSERT_TRUE(ivect_ns::invertTriMat(tr, tir, 2));
  EXPECT_FLOAT_EQ(ti[0][0], 0.5f);
  // The off-diagonal entry is -(1 * 0.5) / 4 = -0.125.
  EXPECT_FLOAT_EQ(ti[1][0], -0.125f);
  EXPECT_FLOAT_EQ(ti[1][1], 0.25f);
  // This reuses the factor left by the failed decomposition, whose second pivot is 0. The output
  // still holds the inverse from above, so the zeros below show that it was cleared.
  EXPECT_FALSE(ivect_ns::invertTriMat(lr, tir, 2));
  EXPECT_EQ(ti[0][0], 0.0f);
  EXPECT_EQ(ti[1][0], 0.0f);
}

}  // namespace
