// The toolkit's row steps against the same steps written out in double precision: the layer norm
// (with a residual added first, a flat row), the softmax (a row's largest far from zero, a
// one-value row), one head's attention (one to four heads, one to 40 rows, only the head's
// columns written) over a product written out here, and both GELU forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/nn/xfmr/attention.h"
#include "engine/nn/xfmr/gelu.h"
#include "engine/nn/xfmr/layer_norm.h"
#include "engine/nn/xfmr/softmax.h"
#include "tests/engine/nn/xfmr/testutil/row_reference.h"

namespace {

using xfmr::testutil::attention_reference;
using xfmr::testutil::row_test_values;

// cblas_sgemm's row-major product written out (sums in double), for the attention's calls.
void plain_sgemm(int order, int trans_a, int trans_b, int m, int n, int k, float alpha, const float* a, int lda,
                 const float* b, int ldb, float beta, float* c, int ldc) {
  // The index formulas below hold for row-major storage only. A fatal assertion returns from this
  // function alone, which is why it has to return void.
  ASSERT_EQ(order, xfmr::k_row_major);
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0;
      for (int p = 0; p < k; ++p) {
        // A transposed operand is read with its indices swapped while its leading dimension stays
        // that of the stored matrix.
        const float x = trans_a == xfmr::k_trans ? a[p * lda + i] : a[i * lda + p];
        const float y = trans_b == xfmr::k_trans ? b[j * ldb + p] : b[p * ldb + j];
        s += static_cast<double>(x) * y;
      }
      // With beta zero the old value of c is not read, as BLAS has it, so a buffer holding
      // anything, even a NaN, cannot leak into the result.
      c[i * ldc + j] = static_cast<float>(alpha * s + (beta == 0 ? 0.0 : beta * c[i * ldc + j]));
    }
}

TEST(XfmrRows, LayerNormOfRowsWithAndWithoutAResidual) {
  const int rows = 5, n = 24;
  const double eps = 1e-5;
  std::vector<float> x = row_test_values(rows * n, 1, 3.0f), add = row_test_values(rows * n, 2, 1.0f);
  const std::vector<float> g = row_test_values(n, 3, 1.0f), b = row_test_values(n, 4, 0.5f);
  // A flat row has zero variance, so eps alone keeps the divisor from zero (about 0.0032, the root
  // of 1e-5) and the result comes down to b.
  std::fill(x.begin() + 2 * n, x.begin() + 3 * n, 7.25f);  // row 2 flat (before its residual)
  for (const bool with_add : {false, true}) {
    // The step works in place; x keeps the input for the reference.
    std::vector<float> y = x;
    // Rows 1 .. 3 only; the others stay as they were.
    xfmr::layer_norm_rows(y.data(), with_add ? add.data() : nullptr, 1, 4, n, g.data(), b.data(), eps);
    for (int r = 0; r < rows; ++r) {
      std::vector<double> v(n);
      for (int i = 0; i < n; ++i) v[i] = x[r * n + i] + (with_add ? add[r * n + i] : 0.0f);
      // The range is half open: rows 0 and 4 must come back bit for bit, without the residual
      // added either.
      if (r < 1 || r >= 4) {
        for (int i = 0; i < n; ++i) EXPECT_EQ(y[r * n + i], x[r * n + i]) << r;
        continue;
      }
      double mean = 0, var = 0;
      // The variance divides by n, not n - 1, and eps goes inside the root.
      for (double e : v) mean += e / n;
      for (double e : v) var += (e - mean) * (e - mean) / n;
      for (int i = 0; i < n; ++i) {
        const double want = (v[i] - mean) / std::sqrt(var + eps) * g[i] + b[i];
        // The tolerance is absolute near zero and grows with the value: 2e-5 at 0, 8e-5 at 3.
        EXPECT_NEAR(y[r * n + i], want, 2e-5 * (1 + std::fabs(want))) << "row " << r << " add " << with_add;
      }
    }
  }
}

TEST(XfmrRows, SoftmaxOfRowsAgainstTheExponentialWrittenOut) {
  struct row {
    int n;
    // At -300 a plain float exponential underflows to zero and the row would become 0/0, so the
    // step has to work relative to the row's largest value.
    float offset;  // added to every value: the result must not change
  } cases[] = {{1, 0.0f}, {7, 0.0f}, {40, 80.0f}, {33, -300.0f}};
  for (const row& c : cases) {
    const int rows = 3;
    std::vector<float> s = row_test_values(rows * c.n, 5 + c.n, 4.0f);
    for (float& v : s) v += c.offset;
    std::vector<float> got = s;
    xfmr::softmax_rows(got.data(), rows, c.n);
    for (int r = 0; r < rows; ++r) {
      const float* in = s.data() + r * c.n;
      // Taking the largest off first makes its term exactly 1, so the sum is never below 1.
      const double top = *std::max_element(in, in + c.n);
      double sum = 0;
      for (int j = 0; j < c.n; ++j) sum += std::exp(static_cast<double>(in[j]) - top);
      double total = 0;
      for (int j = 0; j < c.n; ++j) {
        const double want = std::exp(static_cast<double>(in[j]) - top) / sum;
        EXPECT_NEAR(got[r * c.n + j], want, 1e-6 + 4e-6 * want) << c.n << " " << r << " " << j;
        total += got[r * c.n + j];
      }
      EXPECT_NEAR(total, 1.0, 1e-5);
    }
  }
  EXPECT_EQ(xfmr::exp_nonpositive(0.0f), 1.0f);
  // Inputs below -87 give the value at -87, which is still a normal float (about 1.6e-38).
  EXPECT_EQ(xfmr::exp_nonpositive(-200.0f), xfmr::exp_nonpositive(-87.0f));
}

TEST(XfmrRows, OneHeadsAttentionWritesItsOwnColumnsOnly) {
  struct shape {
    int rows, heads, head_width;
  } shapes[] = {{1, 1, 8}, {5, 2, 4}, {40, 4, 6}, {17, 3, 16}};
  for (const shape& c : shapes) {
    // The heads lie side by side in each row: with 4 heads of width 6 a row has 24 columns, and
    // head 2 owns columns 12 to 17.
    const int width = c.heads * c.head_width, T = c.rows;
    const std::vector<float> q = row_test_values(T * width, 11, 1.0f), k = row_test_values(T * width, 12, 1.0f),
                             v = row_test_values(T * width, 13, 1.0f);
    for (int head = 0; head < c.heads; ++head) {
      // The -5 marks columns nobody wrote; a fresh buffer for each head keeps one head's output
      // from hiding another's stray write.
      std::vector<float> ctx(T * width, -5.0f), scores(T * T);
      // The product goes in as a function pointer, so the test checks the attention without a BLAS
      // library's rounding.
      xfmr::attention_head(&plain_sgemm, T, width, head, c.head_width, q.data(), k.data(), v.data(), scores.data(),
                           ctx.data());
      const int at = head * c.head_width;
      // The reference holds this head's columns only, hence the shifted index below: for head 2 of
      // width 6, column 13 is entry 1 of its row.
      const std::vector<double> want = attention_reference(q, k, v, T, width, c.heads, head);
      for (int t = 0; t < T; ++t)
        for (int col = 0; col < width; ++col) {
          const float got = ctx[t * width + col];
          if (col < at || col >= at + c.head_width)
            EXPECT_EQ(got, -5.0f) << "column " << col << " of another head";
          else
            EXPECT_NEAR(got, want[t * c.head_width + col - at], 2e-5) << T << " rows, head " << head << ", row " << t;
        }
    }
  }
}

TEST(XfmrRows, BothGeluFormsAgainstTheExactValue) {
  double worst_erf = 0, worst_gelu = 0;
  for (float x = -12.0f; x <= 12.0f; x += 0.0137f) {
    // GELU is x times the normal distribution function, written here through erf in double
    // precision.
    const double exact = 0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0)));
    worst_erf = std::max(worst_erf, std::fabs(xfmr::erf_rational(x) - std::erf(static_cast<double>(x))));
    // Dividing by 1 + |exact| makes the bound absolute near zero and relative further out: at x =
    // 12 an error of about 1.3e-5 passes.
    worst_gelu = std::max(worst_gelu, std::fabs(xfmr::gelu_rational(x) - exact) / (1.0 + std::fabs(exact)));
    EXPECT_NEAR(xfmr::gelu_erf(x), exact, 1e-6 * (1.0 + std::fabs(exact))) << x;
  }
  EXPECT_LT(worst_erf, 4.5e-7);
  EXPECT_LT(worst_gelu, 1e-6);
  EXPECT_EQ(xfmr::gelu_rational(0.0f), 0.0f);
  // This far out 1 + erf is zero, and a negative x makes the product minus zero; the comparison
  // takes either sign.
  EXPECT_EQ(xfmr::gelu_erf(-20.0f), -0.0f);
}

}  // namespace
