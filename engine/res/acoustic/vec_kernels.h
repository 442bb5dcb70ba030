#pragma once
// Four-float vector kernels of the requantisation and the mean transforms: 40 floats are ten
// groups of four, and four-float bound vectors apply lane by lane (value k takes bound k mod 4).
// x, y and out are 16-byte aligned; bound vectors need not be. The scalar forms are the reference:
// both give the same bits (the same operations in the same order).
namespace sres::vec_kernels {

constexpr int k_width = 40;

// out[k] = max(min(x[k] y[k], hi[k mod 4]), lo[k mod 4]).
void ClampProduct(const float* x, const float* y, const float* hi, const float* lo, float* out);
// out[k] = min(sqrt(min(x[k], c[k mod 4])) y[k], d[k mod 4]).
void SqrtMinProduct(const float* x, const float* y, const float* c, const float* d, float* out);
// Sum of the 40 products: four lane sums (lane l over positions 4j + l), added lane 1 + lane 0 +
// lane 2 + lane 3.
float DotProduct40(const float* x, const float* y);
// to[i] = from[i] for n floats; a[i] += alpha from[i] for n floats.
void CopyFloats(int n, const float* from, float* to);
void AddScaled(int n, float* a, const float* from, float alpha);

namespace scalar {
void ClampProduct(const float* x, const float* y, const float* hi, const float* lo, float* out);
void SqrtMinProduct(const float* x, const float* y, const float* c, const float* d, float* out);
float DotProduct40(const float* x, const float* y);
void CopyFloats(int n, const float* from, float* to);
void AddScaled(int n, float* a, const float* from, float alpha);
}  // namespace scalar

}  // namespace sres::vec_kernels
