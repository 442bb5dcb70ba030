#pragma once
// The DNN forward pass in its three arithmetic forms, one object each, owned by the decode
// instance (decode_online.h): single precision (Decode_online_imp_float, use type 0), 8-bit fixed
// point (Decode_online_imp_8bit, use type 1) and 16-bit fixed point (Decode_online_imp_16bit, use
// type 2). The instance has normalised the call's windows (and converted them to int16 for the
// fixed-point forms); a form runs the layers four frames at a time by the build's kernels and ends
// with the score step. Hidden layers use the table logistic (library-wide active_func 0) or the
// linear function clipped to [0, 8] (any other value); a handle's own active_func is not read. In
// a low-rank call (task type 2) the float form leaves the odd hidden layers linear and the 16-bit
// form requantises them (with active_func 0); the 8-bit form activates every layer. Block networks
// (kind 6) take the block path of the float and 8-bit forms (decode_online_block.cpp).
#include <cstddef>
#include <cstdint>

#include "engine/nn/seqnet/dnn/dnn_model.h"
#include "engine/nn/seqnet/kernels/kernels.h"
#include "engine/nn/seqnet/seqnet_handle.h"

namespace seqnet {

// The decode instance's two buffers, each in the views the forms use (one allocation per view, all
// of `elems` elements, 64-byte aligned, zeroed when made). The input buffer: frames of floats, the
// same frames as int16 (the fixed-point forms' input and 16-bit activations) and unsigned 8-bit
// activations; the work buffer: float values, int32 accumulators and the 8-bit products' int16
// sums. scores: the call's int16 scores, frame i at i * out_dim.
struct dnn_buffers {
  float* in_f = nullptr;
  std::int16_t* in16 = nullptr;
  std::uint8_t* in8 = nullptr;
  float* work_f = nullptr;
  std::int32_t* acc = nullptr;
  std::int16_t* r16 = nullptr;
  std::int16_t* scores = nullptr;
  std::size_t elems = 0;
};

class Decode_online_imp {
 public:
  static constexpr int k_max_frames = 1024;
  virtual ~Decode_online_imp() = default;
  // The call's tasks (at most 4, block networks 4 * K): layers, then the score step. 0.
  virtual int forward(MlpTask** tasks, int count) = 0;
  // For each of `frames` frames of feat_dim values: x = (x - mean[k]) * scale[k], each step in
  // single precision.
  virtual void normalize(float* vector, int feat_dim, int frames);
  virtual const float* priorVector() const;

  // first_dim: the dims[0] an adaptation record must have (the caller's, before padding).
  void bind(const DnnModelRes* m, dnn_buffers* buffers, const kernel_set* kernels, std::int32_t active_func,
            std::int32_t first_dim) {
    model = m;
    first_dim_ = first_dim;
    buf = buffers;
    k = kernels;
    active_func_ = active_func;
  }

 protected:
  // ivec[i]: task i's handle's record when it applies (its dim equals the caller's dims[0]), else
  // null; it adds its dim values.
  void gather_ivecs(MlpTask** tasks, int count);
  // The score step over count frames of out_dim output values y: buf->scores.
  void write_scores(MlpTask** tasks, int count, const float* y) const;

  const DnnModelRes* model = nullptr;
  const DnnIvecRes* ivec[k_max_frames] = {};
  bool any_ivec = false;
  dnn_buffers* buf = nullptr;
  const kernel_set* k = nullptr;
  std::int32_t active_func_ = 0;
  std::int32_t first_dim_ = 0;
};

class Decode_online_imp_float final : public Decode_online_imp {
 public:
  int forward(MlpTask** tasks, int count) override;

 private:
  // Hidden layers 0 .. N-2 over `frames` frames of X (in_f); ivecs[f] the record of frame f.
  // Returns the buffer holding the last hidden layer's values (the other one is free).
  float* hidden(int frames, const DnnIvecRes* const* ivecs, bool low_rank);
  int forward_block_f32(MlpTask** tasks, int count);
};

class Decode_online_imp_16bit final : public Decode_online_imp {
 public:
  int forward(MlpTask** tasks, int count) override;
};

class Decode_online_imp_8bit final : public Decode_online_imp {
 public:
  int forward(MlpTask** tasks, int count) override;

 private:
  int forward_block_fix8(MlpTask** tasks, int count);
};

// The score of output value y for a handle: trunc((prior * prior_factor + y) * factor * 256) with
// the softmax parameter on, else trunc(y * 256), in double precision; held within the 16-bit range.
std::int16_t dnn_score(double y, double prior, const CFG_MLP& cfg);

// Packs a call's n windows of D values (in place) into ceil(n / K) extended windows of D values:
// the left context of the block's first task, the centre frames of its K tasks (the last existing
// one repeated), the right context of the last used centre frame, zeros. Returns the block count.
int splice_blocks_f32(float* buffer, int n, int F, int C, int K, int D);
int splice_blocks_fix16(std::int16_t* buffer, int n, int F, int C, int K, int D);

}  // namespace seqnet
