#pragma once
// Fixture builder of the neural library's feed-forward network records (DnnModelRes) from seeded
// weights, in the three forms at once: single precision, 16-bit fixed point and 8-bit fixed point
// (block networks: the 8-bit block shift tables), with per-layer shifts that differ from layer to
// layer, and adaptation records (DnnIvecRes). Everything lives in the fixture (16-byte aligned
// arrays); the record points into it. No trained weights.
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "tools/seqnetfix/seeded.h"
#include "engine/nn/seqnet/dnn/dnn_model.h"
#include "tools/seqnetfix/seeded.h"

namespace seqnetfix {

struct dnn_shape {
  std::int32_t kind = 1;  // MLP_RES_DNN, _GENERAL, _LR or _TREE
  int feat_dim = 16;
  int win_frames = 3;
  std::vector<int> hidden = {32, 32};  // hidden widths
  int out_dim = 6;
  int block_frames = 2;                // block networks: K
  int f1_out = 8;                      // block networks: rows of the output layer's first factor
  bool alt_float = false;              // the float weights in float_block_alt (float_block null)
  unsigned seed = 1;
  bool pad_input = true;               // in_dim rounded up to a multiple of 16 (else F x C, or the block's)
};

class dnn_fixture {
 public:
  explicit dnn_fixture(const dnn_shape& s);
  const seqnet::DnnModelRes* model() const { return &m_; }
  seqnet::DnnModelRes* mutable_model() { return &m_; }
  const dnn_shape& shape() const { return shape_; }
  // An adaptation record of kind 0 (or `kind`) with seeded vectors of dim values (-1: dims[0]);
  // its fixed-point vectors have the first layer's bias bits plus shift_offset.
  const seqnet::DnnIvecRes* ivec(unsigned seed, int dim = -1, int shift_offset = 0, std::int32_t kind = 0);

 private:
  template <class T>
  T* alloc(std::size_t n) {
    return arena_.alloc<T>(n);
  }
  float* random_floats(std::size_t n, float scale) { return arena_.random_floats(n, scale); }
  dnn_shape shape_;
  arena arena_;
  seqnet::DnnFloatBlock fb_{};
  seqnet::DnnFix16Block f16_{};
  seqnet::DnnFix8Block f8_{};
  std::deque<seqnet::DnnIvecRes> ivecs_;
  seqnet::DnnModelRes m_{};
};

// The shifts the fixture gives layer l of a network of N layers (exposed for the tests' notes).
struct dnn_shifts {
  static int w16(int l) { return 12 + l % 2; }
  static int bias16(int l) { return 16 + l % 3; }
  static int out16(int l) { return 10 + l % 2; }
  static constexpr int out16_bias = 14;
  static constexpr int input = 10;
  static constexpr int w8_0 = 12;
  static int w8(int l) { return 7 - l % 2; }
  static int bias8(int l) { return 12 + l % 2; }
};

}  // namespace seqnetfix
