#pragma once
// The SNR support-vector machine of check 8: resource 2 of TonalInitialize (an image record, word 0
// its whole length as in tonal_network.h), turned once into a libsvm model with the per-feature
// scaling tables beside it, and predicted on the ten check features of a recording. Loaded only
// when the engine's tonal_calc_snr_svm is 1; shared read-only by every instance.
//
// Image (little-endian, packed; n features, k classes, l support vectors, T node records):
//   0 int32 svm type (libsvm's 0-4), 4 int32 kernel type (0-3), 8 int32 degree, 12 float64 gamma,
//   20 float64 coef0, 28 int32 n, 32 .. 83 not read, 84 n x float64 maxima, then n x float64
//   minima, then int32 k, T, l, k labels, k support-vector counts per class, k(k-1)/2 float64
//   decision constants, (k-1) x l float64 coefficients, l int32 node counts and T 16-byte node
//   records (int32 index, 4 bytes not read, float64 value), each vector's ending with index -1.
#include <cstddef>
#include <cstdint>

struct svm_model;
struct svm_node;

namespace tonal {

struct pool;

inline constexpr int32_t svm_features = 10;

struct svm_image {
  svm_model* model;
  svm_node* nodes;      // T records, the support vectors point into them
  int32_t* counts;      // l node counts
  int32_t features;     // n
  double* maximum;      // n + 1 entries, feature index 1 .. n
  double* minimum;
};

// Loads an image record: 0 with *out; -1 for an image that does not hold together (a length past
// the record, fewer than ten features, an svm type outside 0-4, a kernel outside 0-3, fewer than two
// classes or a regression or one-class model of other than two, per-class counts or node counts
// that do not sum to l and T, a vector whose indices do not ascend from 1 or that does not end with
// index -1) or memory that cannot be had; nothing is kept on failure.
int32_t svm_image_load(const void* record, svm_image** out);
// Frees a model of svm_image_load and everything it allocated (null is ignored).
void svm_image_release(svm_image* model);

// The ten features x[0..9] (features 1 to 10) scaled by the tables ((x - min) / (max - min), no
// clipping; 0 where max = min) into an eleven-node list from the pool and predicted, cut toward
// zero into *value: 0, or 7 when the pool has no room for the list (nothing predicted).
int32_t svm_image_predict(const svm_image* model, pool* p, const double* x, int32_t* value);

}  // namespace tonal
