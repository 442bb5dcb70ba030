// The SVD and pseudo-inverse: reconstruction of a 40 x 40 system, orthonormal factors, and the
// least-norm solution of singular systems (a zero row and column give 0, never NaN).
#include "engine/decode/adapt/svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

std::vector<double> random_matrix(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> d(0.0, 1.0);
  std::vector<double> m(static_cast<std::size_t>(n * n));
  for (double& v : m) v = d(rng);
  return m;
}

TEST(Svd, ReconstructsA40By40MatrixWithOrthonormalFactors) {
  const int n = 40;
  // A symmetric, badly scaled system like the transform estimation's (sums of outer products).
  const std::vector<double> r = random_matrix(n, 5);
  std::vector<double> m(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      for (int k = 0; k < n; ++k) m[static_cast<std::size_t>(i * n + j)] += r[static_cast<std::size_t>(k * n + i)] * r[static_cast<std::size_t>(k * n + j)] * (k + 1);
  for (const auto& mat : {m, random_matrix(n, 9)}) {
    std::vector<double> u, s, w;
    ASSERT_TRUE(adapt::svd(mat, n, &u, &s, &w));
    double worst = 0.0, scale = 0.0;
    for (double v : mat) scale = std::max(scale, std::fabs(v));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double v = 0.0;
        for (int k = 0; k < n; ++k) v += u[static_cast<std::size_t>(i * n + k)] * s[static_cast<std::size_t>(k)] * w[static_cast<std::size_t>(j * n + k)];
        worst = std::max(worst, std::fabs(v - mat[static_cast<std::size_t>(i * n + j)]));
      }
    EXPECT_LT(worst, 1e-10 * scale);
    for (int a = 0; a < n; ++a)
      for (int b = 0; b < n; ++b) {
        double uu = 0.0, ww = 0.0;
        for (int k = 0; k < n; ++k) {
          uu += u[static_cast<std::size_t>(k * n + a)] * u[static_cast<std::size_t>(k * n + b)];
          ww += w[static_cast<std::size_t>(k * n + a)] * w[static_cast<std::size_t>(k * n + b)];
        }
        EXPECT_NEAR(uu, a == b ? 1.0 : 0.0, 1e-10);
        EXPECT_NEAR(ww, a == b ? 1.0 : 0.0, 1e-10);
      }
    for (double v : s) EXPECT_GE(v, 0.0);
  }
}

TEST(Svd, PseudoInverseSolvesRegularAndSingularSystems) {
  // Regular: P M = I.
  const int n = 6;
  const std::vector<double> m = random_matrix(n, 11);
  std::vector<double> p;
  ASSERT_TRUE(adapt::pseudo_inverse(m, n, &p));
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double v = 0.0;
      for (int k = 0; k < n; ++k) v += p[static_cast<std::size_t>(i * n + k)] * m[static_cast<std::size_t>(k * n + j)];
      EXPECT_NEAR(v, i == j ? 1.0 : 0.0, 1e-10);
    }
  // Row and column 2 of a 4 x 4 system are zero: the solution's entry 2 is 0, the others solve
  // the rest.
  const std::vector<double> s = {4, 1, 0, 0,  //
                                 1, 3, 0, 1,  //
                                 0, 0, 0, 0,  //
                                 0, 1, 0, 2};
  ASSERT_TRUE(adapt::pseudo_inverse(s, 4, &p));
  const double z[4] = {1, 2, 5, 3};
  double w[4] = {};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) w[i] += p[static_cast<std::size_t>(i * 4 + k)] * z[k];
  for (double v : w) EXPECT_TRUE(std::isfinite(v));
  EXPECT_EQ(w[2], 0.0);
  EXPECT_NEAR(4 * w[0] + w[1], 1.0, 1e-12);
  EXPECT_NEAR(w[0] + 3 * w[1] + w[3], 2.0, 1e-12);
  EXPECT_NEAR(w[1] + 2 * w[3], 3.0, 1e-12);
  // All zero: P = 0.
  ASSERT_TRUE(adapt::pseudo_inverse(std::vector<double>(9, 0.0), 3, &p));
  for (double v : p) EXPECT_EQ(v, 0.0);
  // A singular value under 1e-8 of the largest counts as 0; one above it is inverted.
  struct DropCase {
    double small;
    double inverse;
  };
  for (const DropCase& c : {DropCase{1e-9, 0.0}, DropCase{1e-7, 1e7}}) {
    ASSERT_TRUE(adapt::pseudo_inverse({1.0, 0.0, 0.0, c.small}, 2, &p));
    EXPECT_NEAR(p[0], 1.0, 1e-12);
    EXPECT_NEAR(p[3], c.inverse, c.inverse * 1e-9) << c.small;
  }
  // Sizes that do not match are refused.
  EXPECT_FALSE(adapt::pseudo_inverse(std::vector<double>(8, 1.0), 3, &p));
  EXPECT_FALSE(adapt::pseudo_inverse({}, 0, &p));
}

}  // namespace
