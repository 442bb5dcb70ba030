#pragma once
// The i-vector extractor: Baum-Welch statistics of a matrix of feature frames against a
// diagonal-covariance universal background model (the UBM), then the posterior mean of the hidden
// factor of a total-variability model T: w = (I + sum_c N_c T_c' S_c^-1 T_c)^-1 T' S^-1 F.
//
// The UBM is the first state of the HMM "sil-a+sil" of an HMM-set resource (log weights, gconst,
// means, inverse variances); T (C*D rows of R floats, row-major) and all sizes come from an
// i-vector data resource of kind 1. Both stay owned by the resource manager: the extractor
// borrows their arrays and copies only the scalar UBM parameters. Computation uses the aligned
// triple C (Gaussians), D (feature dimension, a multiple of 4; dimensions past the raw feature
// dimension carry zero inverse variance) and R (i-vector dimension). Number arrays are 16-byte
// aligned; frames go four at a time through the Gaussians with SSE over four dimensions.
//
// Lines (engine log, error level): "Error input in function : ivector::loadRes" (a resource
// missing), "Error ivect_data_res_i in function : ivector::loadRes" (kind other than 1), and
// "ivector::loadRes <what>" for a UBM or a data block the sizes do not fit; a failed inversion
// logs "Attention!!!!!!!!!!!!Matrix can not do Cholesky decomposition", "Error, Can Not Inverted"
// and "Attention!!!!, The TriMat can not inverted" as they happen (warning level).
#include <cstdint>

namespace sres {
class hmm_res_i;
class ivect_data_res_i;
}  // namespace sres

namespace ivect_ns {

constexpr float k_lzero = -1.0e10f;
constexpr float k_lsmall = -5.0e9f;
constexpr double k_min_log_exp = -23.025850929940457;  // ln(1e-10)

// x + y in the log domain (LZERO -1e10 below LSMALL -5e9; a difference past ln(1e-10) gives the
// larger term).
float LogAdd(float x, float y);

// Lower-triangular L with A = L L' (n x n row pointers); false when a pivot is not positive (or
// not a number). On failure the rows already done stay in L and the rest stays as it was.
bool choleskyDecompose(float* const* A, float* const* L, int n);
// Inverse of a lower-triangular matrix by Gauss-Jordan without row exchanges; false (Linv all
// zero, one line) on a zero pivot.
bool invertTriMat(float* const* L, float* const* Linv, int n);
// Adds the inverse of the symmetric positive-definite A into Ainv (zeroed by the caller); true only
// when the factor and its inverse both succeed.
bool invertSymmetric(float* const* A, float* const* Ainv, int n);

class ivector {
 public:
  ivector() = default;
  ~ivector();
  ivector(const ivector&) = delete;
  ivector& operator=(const ivector&) = delete;

  // Binds the models and allocates every buffer: 0, or -1 with a line. A loaded state is
  // released first. Refused: a missing resource, kind other than 1, no "sil-a+sil" or a state of
  // fewer than C components, stored vectors shorter than D, non-positive sizes, an aligned D not
  // a multiple of 4, an offset table or data block short of C*D*R floats.
  int loadRes(sres::hmm_res_i* ubm, sres::ivect_data_res_i* matrix);
  // frameCount rows of dim floats (dim must be D) to R floats in out: 0; -1 for bad arguments or
  // no models, -2 when the resource's aligned flag is clear (out untouched either way). Every
  // call starts from fresh statistics.
  int extract(const float* frames, int dim, int frameCount, float* out);
  // Zeroes the i-vector, the statistics, both R x R matrices, the weighted T and the frame buffers.
  void resetStats();
  // Frees every buffer and sets the sizes back to -1.
  void release();

  bool aligned_sizes() const { return alignedSizes; }
  std::int32_t raw_gauss_count() const { return rawGaussCount; }
  std::int32_t raw_feat_dim() const { return rawFeatDim; }
  std::int32_t raw_ivec_dim() const { return rawIvecDim; }
  std::int32_t gauss_count() const { return gaussCount; }
  std::int32_t feat_dim() const { return featDim; }
  std::int32_t ivec_dim() const { return ivecDim; }
  // The statistics of the last extraction (C floats; C*D floats, Gaussian-major).
  const float* zero_stats() const { return zeroStats; }
  const float* first_stats() const { return firstStats; }

 private:
  // One pass of n (1 to 4) frames through every Gaussian into the statistics.
  void accumulate(const float* frames, int dim, int n);
  int fail_load(const char* what);

  bool alignedSizes = true;
  std::int32_t rawGaussCount = -1, rawFeatDim = -1, rawIvecDim = -1;
  std::int32_t gaussCount = -1, featDim = -1, ivecDim = -1;
  float* ivec = nullptr;
  const float** mean = nullptr;
  const float** tvRows = nullptr;
  const float** invVar = nullptr;
  float* gconst = nullptr;
  float* logWeight = nullptr;
  float* frameLogLik[4] = {};
  float* zeroStats = nullptr;
  float* frameDiff[4] = {};
  float* covData = nullptr;
  float** covMatrix = nullptr;
  float* precData = nullptr;
  float** precMatrix = nullptr;
  float* firstStats = nullptr;
  float** firstRows = nullptr;
  float* weightedData = nullptr;
  float** weightedT = nullptr;
};

}  // namespace ivect_ns
