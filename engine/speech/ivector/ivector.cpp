/*
 * Turns a run of feature frames into one i-vector. loadRes checks the sizes against both
 * resources, allocates the buffers and borrows the model arrays. extract then clears the
 * statistics, feeds the frames through accumulate, builds the precision matrix from the weighted
 * model rows, inverts it and multiplies the inverse by the projected first-order statistics. The
 * matrix helpers add into their targets or expect zeroed ones, so the clearing in resetStats is
 * part of the arithmetic. The borrowed model arrays must outlive the loaded state.
 */
#include "engine/speech/ivector/ivector.h"

#include <xmmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/framework/log.h"
#include "engine/res/acoustic/hmm_res_i.h"
#include "engine/speech/frontend/aligned.h"
#include "engine/speech/ivector/ivect_readings.h"

namespace ivect_ns {

namespace {

using mfcc_ns::aligned_alloc16;
using mfcc_ns::aligned_free;

constexpr const char* k_ubm_hmm = "sil-a+sil";

float horizontal_sum(__m128 v) {
  alignas(16) float f[4];
  _mm_store_ps(f, v);
  return (f[0] + f[1]) + (f[2] + f[3]);
}

// Sum of a[i] * b[i] over n floats (n a multiple of 4, both 16-byte aligned).
float dot4(const float* a, const float* b, std::int64_t n) {
  // Keeps four partial sums, one per lane, and joins them only at the end, so the result can
  // differ in the last bits from a plain left-to-right sum.
  __m128 acc = _mm_setzero_ps();
  for (std::int64_t i = 0; i < n; i += 4) acc = _mm_add_ps(acc, _mm_mul_ps(_mm_load_ps(a + i), _mm_load_ps(b + i)));
  return horizontal_sum(acc);
}

// n row pointers into data, rows of cols floats.
template <class P>
P* row_table(float* data, std::int64_t n, std::int64_t cols) {
  // The table only points into data and never owns it. A null return means the table itself could
  // not be allocated, and std::free releases it.
  P* rows = static_cast<P*>(std::calloc(static_cast<std::size_t>(n), sizeof(P)));
  if (!rows) return nullptr;
  for (std::int64_t i = 0; i < n; ++i) rows[i] = data + i * cols;
  return rows;
}

}  // namespace

float LogAdd(float x, float y) {
  // Works in double and factors out the larger term, so the exponent is never positive and cannot
  // overflow. For x = y = 0 the result is ln 2, about 0.693; for -1 and -30 the gap of -29 is
  // below the limit and the result is -1.
  const double hi = x > y ? x : y;
  const double lo = x > y ? y : x;
  if (lo - hi < k_min_log_exp) return hi < k_lsmall ? k_lzero : static_cast<float>(hi);
  return static_cast<float>(hi + std::log(1.0 + std::exp(lo - hi)));
}

// Goes row by row and reads only the entries of A with j <= i, so the upper half may hold
// anything. For A = {4 2; 2 5} it gives L00 = 2, L10 = 2 / 2 = 1 and L11 = sqrt(5 - 1) = 2.
bool choleskyDecompose(float* const* A, float* const* L, int n) {
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      double a = A[i][j];
      for (int m = 0; m < j; ++m) a -= static_cast<double>(L[i][m]) * L[j][m];
      if (i == j) {
        // A pivot that is not a number fails like a non-positive one.
        if (!(a > 0.0)) return false;
        L[i][i] = static_cast<float>(std::sqrt(a));
      } else {
        // A tiny positive pivot can pass the test in double and still have a root that rounds to
        // zero as a float: 1e-100 gives 1e-50, which is stored as 0. This stops the division.
        if (L[j][j] == 0.0f) return false;
        L[i][j] = static_cast<float>(a / L[j][j]);
      }
    }
  }
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) L[i][j] = 0.0f;
  return true;
}

bool invertTriMat(float* const* L, float* const* Linv, int n) {
  const int w = 2 * n;
  // Each row holds L on the left and the identity on the right, 2n doubles wide. Reducing the left
  // half to the identity turns the right half into the inverse.
  std::vector<double> m(static_cast<std::size_t>(n) * w, 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) m[i * w + j] = L[i][j];
    m[i * w + n + i] = 1.0;
  }
  for (int i = 0; i < n; ++i) {
    const double pivot = m[i * w + i];
    // The smallest positive float is about 1.4e-45, so after the cast this holds only for a pivot
    // that is zero as a float.
    if (std::fabs(static_cast<float>(pivot)) < 1e-300) {
      log_warning("Error, Can Not Inverted");
      for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) Linv[r][c] = 0.0f;
      return false;
    }
    // The other rows are cleared before row i is scaled, because f already contains the division
    // by the pivot. In a lower-triangular input the entries above the pivot are zero, so those
    // rows are skipped.
    for (int j = 0; j < n; ++j) {
      if (j == i) continue;
      const double f = m[j * w + i] / pivot;
      if (f == 0.0) continue;
      for (int c = 0; c < w; ++c) m[j * w + c] -= f * m[i * w + c];
    }
    for (int c = 0; c < w; ++c) m[i * w + c] /= pivot;
  }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) Linv[i][j] = static_cast<float>(m[i * w + n + j]);
  return true;
}

bool invertSymmetric(float* const* A, float* const* Ainv, int n) {
  std::vector<float> lc(static_cast<std::size_t>(n) * n, 0.0f), li(static_cast<std::size_t>(n) * n, 0.0f);
  std::vector<float*> lc_rows(n), li_rows(n);
  for (int i = 0; i < n; ++i) {
    lc_rows[i] = lc.data() + static_cast<std::size_t>(i) * n;
    li_rows[i] = li.data() + static_cast<std::size_t>(i) * n;
  }
  // The inversion runs even after a failed factorization. lc starts zeroed, so the diagonal entry
  // that was refused is still 0, invertTriMat stops there with a zero result, and the sum below
  // adds nothing to Ainv.
  const bool factored = choleskyDecompose(A, lc_rows.data(), n);
  if (!factored) log_warning("Attention!!!!!!!!!!!!Matrix can not do Cholesky decomposition");
  const bool inverted = invertTriMat(lc_rows.data(), li_rows.data(), n);
  if (!inverted) log_warning("Attention!!!!, The TriMat can not inverted");
  // Ainv += Li' Li.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Since A = L L', its inverse is Li' Li. For L = {2 0; 1 2}, Li is {0.5 0; -0.25 0.5} and
      // the product is {0.3125 -0.125; -0.125 0.25}, the inverse of {4 2; 2 5}.
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += static_cast<double>(li_rows[k][i]) * li_rows[k][j];
      Ainv[i][j] += static_cast<float>(s);
    }
  return factored && inverted;
}

ivector::~ivector() { release(); }

// Undoes a partly finished load, so it can be called from any point after the first release in
// loadRes.
int ivector::fail_load(const char* what) {
  log_error("ivector::loadRes %s", what);
  release();
  return -1;
}

int ivector::loadRes(sres::hmm_res_i* ubm, sres::ivect_data_res_i* matrix) {
  // A null argument returns before the release, so models loaded earlier stay usable; every later
  // failure leaves the object empty.
  if (!ubm || !matrix) {
    log_error("Error input in function : %s", "ivector::loadRes");
    return -1;
  }
  release();
  const ivect_sizes s = read_sizes(matrix);
  if (s.kind != k_extractor_kind) {
    log_error("Error ivect_data_res_i in function : %s", "ivector::loadRes");
    return -1;
  }
  const sres::hmm_def* h = ubm->GetHMMByName(k_ubm_hmm);
  if (!h || h->state_count < 3 || !h->states || !h->states[0]) return fail_load("no HMM \"sil-a+sil\" with a state");
  const sres::hmm_state* st = h->states[0];

  alignedSizes = s.aligned;
  rawGaussCount = s.raw_gauss;
  rawFeatDim = s.raw_feat;
  rawIvecDim = s.raw_ivec;
  gaussCount = s.gauss;
  featDim = s.feat;
  ivecDim = s.ivec;
  // An unaligned state is sized from the raw triple; it never extracts.
  const std::int64_t C = alignedSizes ? gaussCount : rawGaussCount;
  const std::int64_t D = alignedSizes ? featDim : rawFeatDim;
  const std::int64_t R = alignedSizes ? ivecDim : rawIvecDim;
  // This comes before the component check below, where C is cast to unsigned: a negative count
  // would become a huge one there.
  if (C < 1 || D < 1 || R < 1) return fail_load("sizes are not positive");
  // accumulate steps four floats at a time with aligned access at c * D + i, so D must be a
  // multiple of 4 for the last step to stay in the row and for each row to begin on a 16-byte
  // boundary.
  if (alignedSizes && D % 4 != 0) return fail_load("feature dimension is not a multiple of 4");
  if (st->mix_count < static_cast<std::uint64_t>(C) || !st->mixes) return fail_load("UBM state has fewer than C components");
  for (std::int64_t c = 0; c < C; ++c)
    if (!st->mixes[c] || !st->mixes[c]->mean || !st->mixes[c]->ivar) return fail_load("UBM component without vectors");
  const std::int64_t stored = ubm->GetPackVecSize();
  if (stored < D) return fail_load("UBM vectors are shorter than the feature dimension");
  // With C = 2, D = 4 and R = 3 this is 24 floats or 96 bytes; at a matrix offset of 16 the data
  // block must then hold at least 112 bytes.
  const std::int64_t matrix_bytes = C * D * R * 4;
  if (s.matrix_offset < 0 || !matrix->get_data() || matrix->get_data_size() < 0 ||
      s.matrix_offset + matrix_bytes > matrix->get_data_size())
    return fail_load("data block is short of C*D*R floats");
  // The matrix is read as floats where it lies: an offset inside a float would misalign every row.
  if (s.matrix_offset % 4 != 0 || reinterpret_cast<std::uintptr_t>(matrix->get_data()) % alignof(float) != 0)
    return fail_load("matrix offset is not a whole float");

  const std::int64_t CD = C * D;
  gconst = aligned_alloc16<float>(C);
  logWeight = aligned_alloc16<float>(C);
  zeroStats = aligned_alloc16<float>(C);
  ivec = aligned_alloc16<float>(R);
  precData = aligned_alloc16<float>(R * R);
  covData = aligned_alloc16<float>(R * R);
  firstStats = aligned_alloc16<float>(CD);
  weightedData = aligned_alloc16<float>(R * CD);
  bool ok = gconst && logWeight && zeroStats && ivec && precData && covData && firstStats && weightedData;
  for (int f = 0; f < 4; ++f) {
    frameLogLik[f] = aligned_alloc16<float>(C);
    frameDiff[f] = aligned_alloc16<float>(CD);
    ok = ok && frameLogLik[f] && frameDiff[f];
  }
  mean = static_cast<const float**>(std::calloc(static_cast<std::size_t>(C), sizeof(float*)));
  invVar = static_cast<const float**>(std::calloc(static_cast<std::size_t>(C), sizeof(float*)));
  tvRows = static_cast<const float**>(std::calloc(static_cast<std::size_t>(CD), sizeof(float*)));
  // The row tables are computed from the data pointers, so they are built only once all of those
  // exist. Otherwise they stay null and the test below ends the load.
  if (ok) {
    firstRows = row_table<float*>(firstStats, C, D);
    weightedT = row_table<float*>(weightedData, R, CD);
    precMatrix = row_table<float*>(precData, R, R);
    covMatrix = row_table<float*>(covData, R, R);
  }
  if (!ok || !mean || !invVar || !tvRows || !firstRows || !weightedT || !precMatrix || !covMatrix)
    return fail_load("cannot allocate the buffers");

  const auto* data = static_cast<const unsigned char*>(matrix->get_data()) + s.matrix_offset;
  // Row k = c * D + i belongs to Gaussian c and dimension i. With D = 4 and R = 3, c = 1 and i = 2
  // give row 6, which starts 72 bytes into the matrix.
  for (std::int64_t k = 0; k < CD; ++k) tvRows[k] = reinterpret_cast<const float*>(data + k * R * 4);
  for (std::int64_t c = 0; c < C; ++c) {
    const sres::hmm_mix* m = st->mixes[c];
    gconst[c] = m->gconst;
    logWeight[c] = m->term;
    mean[c] = m->mean;
    invVar[c] = m->ivar;
  }
  return 0;
}

void ivector::release() {
  aligned_free(ivec);
  aligned_free(gconst);
  aligned_free(logWeight);
  aligned_free(zeroStats);
  for (int f = 0; f < 4; ++f) {
    aligned_free(frameLogLik[f]);
    aligned_free(frameDiff[f]);
  }
  aligned_free(covData);
  aligned_free(precData);
  aligned_free(firstStats);
  aligned_free(weightedData);
  // The pointer tables come from calloc and the number arrays from aligned_alloc16, so each group
  // goes back through its own function. The means, variances and matrix rows they point to belong
  // to the resources and are not freed.
  std::free(mean);
  std::free(invVar);
  std::free(tvRows);
  std::free(firstRows);
  std::free(weightedT);
  std::free(precMatrix);
  std::free(covMatrix);
  mean = invVar = tvRows = nullptr;
  firstRows = weightedT = precMatrix = covMatrix = nullptr;
  rawGaussCount = rawFeatDim = rawIvecDim = -1;
  gaussCount = featDim = ivecDim = -1;
}

void ivector::resetStats() {
  if (!ivec) return;
  const std::size_t C = static_cast<std::size_t>(gaussCount), D = static_cast<std::size_t>(featDim);
  const std::size_t R = static_cast<std::size_t>(ivecDim);
  std::memset(ivec, 0, R * sizeof(float));
  std::memset(zeroStats, 0, C * sizeof(float));
  std::memset(firstStats, 0, C * D * sizeof(float));
  std::memset(precData, 0, R * R * sizeof(float));
  std::memset(covData, 0, R * R * sizeof(float));
  std::memset(weightedData, 0, R * C * D * sizeof(float));
  for (int f = 0; f < 4; ++f) {
    std::memset(frameLogLik[f], 0, C * sizeof(float));
    std::memset(frameDiff[f], 0, C * D * sizeof(float));
  }
}

void ivector::accumulate(const float* frames, int dim, int n) {
  const int C = gaussCount, D = featDim;
  // Gaussians form the outer loop so that one load of mean and inverse variance serves up to four
  // frames. n may not exceed 4, the number of frame buffers.
  for (int c = 0; c < C; ++c) {
    const float* m = mean[c];
    const float* iv = invVar[c];
    __m128 acc[4] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
    for (int i = 0; i < D; i += 4) {
      // The model vectors and the caller's frames have no promised alignment, hence the unaligned
      // loads; frameDiff is our own aligned buffer.
      const __m128 mv = _mm_loadu_ps(m + i);
      const __m128 vv = _mm_loadu_ps(iv + i);
      for (int f = 0; f < n; ++f) {
        const __m128 d = _mm_sub_ps(_mm_loadu_ps(frames + static_cast<std::int64_t>(f) * dim + i), mv);
        // The difference is kept because the frame's posterior is known only after all Gaussians
        // are scored; the first-order statistics then reuse it and are thus centred on the means.
        _mm_store_ps(frameDiff[f] + static_cast<std::int64_t>(c) * D + i, d);
        acc[f] = _mm_add_ps(acc[f], _mm_mul_ps(_mm_mul_ps(d, d), vv));
      }
    }
    for (int f = 0; f < n; ++f) frameLogLik[f][c] = logWeight[c] - 0.5f * (gconst[c] + horizontal_sum(acc[f]));
  }
  for (int f = 0; f < n; ++f) {
    // The start value is so low that the first LogAdd returns an ordinary score unchanged.
    float total = k_lzero;
    for (int c = 0; c < C; ++c) total = LogAdd(total, frameLogLik[f][c]);
    for (int c = 0; c < C; ++c) {
      // Dividing in the log domain keeps very small likelihoods from underflowing before they are
      // normalised. Two Gaussians scoring -1 each give a total of about -0.307 and a posterior of
      // 0.5 apiece.
      const float g = std::exp(frameLogLik[f][c] - total);
      zeroStats[c] += g;
      const __m128 gv = _mm_set1_ps(g);
      float* fs = firstRows[c];
      const float* d = frameDiff[f] + static_cast<std::int64_t>(c) * D;
      for (int i = 0; i < D; i += 4)
        _mm_store_ps(fs + i, _mm_add_ps(_mm_load_ps(fs + i), _mm_mul_ps(gv, _mm_load_ps(d + i))));
    }
  }
}

int ivector::extract(const float* frames, int dim, int frameCount, float* out) {
  if (!frames || dim < 1 || frameCount < 1 || !out) return -1;
  // Must precede resetStats: the buffers of an unaligned state were sized from the raw triple,
  // while everything below counts with the aligned one.
  if (!alignedSizes) return -2;
  if (!ivec || dim != featDim) return -1;
  resetStats();
  const int C = gaussCount, D = featDim, R = ivecDim;
  const std::int64_t CD = static_cast<std::int64_t>(C) * D;

  int t = 0;
  // Ten frames make two passes of four and then two passes of one.
  for (; t + 4 <= frameCount; t += 4) accumulate(frames + static_cast<std::int64_t>(t) * dim, dim, 4);
  for (; t < frameCount; ++t) accumulate(frames + static_cast<std::int64_t>(t) * dim, dim, 1);

  // W[h][k] = T[k][h] sqrt(N_c invVar_c,i).
  for (int c = 0; c < C; ++c)
    for (int i = 0; i < D; ++i) {
      const std::int64_t k = static_cast<std::int64_t>(c) * D + i;
      // Putting the square root of the weight on both factors makes W W' equal the sum of N_c T_c'
      // S_c^-1 T_c. W is stored with one row per i-vector dimension, so dot4 can run along
      // contiguous aligned memory.
      const float sk = std::sqrt(zeroStats[c] * invVar[c][i]);
      const float* row = tvRows[k];
      for (int h = 0; h < R; ++h) weightedT[h][k] = row[h] * sk;
    }
  // L = I + W W' (upper triangle, then mirrored).
  for (int i = 0; i < R; ++i) {
    // The diagonal is set to the identity's 1 before the sum is added; the off-diagonal entries
    // rely on the zeros from resetStats.
    precMatrix[i][i] = 1.0f;
    for (int j = i; j < R; ++j) precMatrix[i][j] += dot4(weightedT[i], weightedT[j], CD);
  }
  // This copy is required, since choleskyDecompose reads just the lower half, which the loop above
  // left empty.
  for (int i = 0; i < R; ++i)
    for (int j = 0; j < i; ++j) precMatrix[i][j] = precMatrix[j][i];
  // A failed inversion leaves covMatrix zero: the i-vector is zero.
  invertSymmetric(precMatrix, covMatrix, R);

  // ivec = L^-1 (T' S^-1 F): the projected statistics first, then one R x R product.
  std::vector<double> y(static_cast<std::size_t>(R), 0.0);
  for (int c = 0; c < C; ++c)
    for (int i = 0; i < D; ++i) {
      const float v = invVar[c][i] * firstRows[c][i];
      // Skips R multiplications for dimensions that add nothing, such as padding dimensions with
      // zero inverse variance.
      if (v == 0.0f) continue;
      const float* row = tvRows[static_cast<std::int64_t>(c) * D + i];
      for (int h = 0; h < R; ++h) y[h] += static_cast<double>(row[h]) * v;
    }
  for (int h = 0; h < R; ++h) {
    double s = 0.0;
    for (int j = 0; j < R; ++j) s += static_cast<double>(covMatrix[h][j]) * y[j];
    ivec[h] = static_cast<float>(s);
  }
  std::memcpy(out, ivec, static_cast<std::size_t>(R) * sizeof(float));
  return 0;
}

}  // namespace ivect_ns
