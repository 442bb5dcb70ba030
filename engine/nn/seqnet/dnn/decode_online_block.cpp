// The block path of block networks (kind 6): K consecutive frames of one stream packed into one
// extended window, the hidden layers once per block, then per even sub-frame a pair of factor
// matrices for the output layer; an odd sub-frame gets the scores of the even one before it.
#include <cmath>
#include <cstring>

#include "engine/nn/seqnet/dnn/decode_online_imp.h"
#include "engine/nn/seqnet/dnn/dnn_steps.h"

namespace seqnet {

namespace {

template <class T>
int splice_blocks(T* buf, int n, int F, int C, int K, int D) {
  const int half = C / 2;
  int blocks = 0;
  // Every read lies at or after the place it is written to, so the copy runs in place.
  for (int b = 0; b * K < n; ++b, ++blocks) {
    T* out = buf + static_cast<std::ptrdiff_t>(b) * D;
    const T* first = buf + static_cast<std::ptrdiff_t>(b) * K * D;
    std::memmove(out, first, sizeof(T) * static_cast<std::size_t>(half) * F);
    int at = half * F;
    int last = b * K;
    for (int i = 0; i < K; ++i) {
      if (b * K + i < n) last = b * K + i;
      std::memmove(out + at, buf + static_cast<std::ptrdiff_t>(last) * D + half * F, sizeof(T) * F);
      at += F;
    }
    std::memmove(out + at, buf + static_cast<std::ptrdiff_t>(last) * D + (half + 1) * F,
                 sizeof(T) * static_cast<std::size_t>(half) * F);
    at += half * F;
    std::memset(out + at, 0, sizeof(T) * static_cast<std::size_t>(D - at));
  }
  return blocks;
}

}  // namespace

int splice_blocks_f32(float* buffer, int n, int F, int C, int K, int D) { return splice_blocks(buffer, n, F, C, K, D); }
int splice_blocks_fix16(std::int16_t* buffer, int n, int F, int C, int K, int D) {
  return splice_blocks(buffer, n, F, C, K, D);
}

int Decode_online_imp_float::forward_block_f32(MlpTask** tasks, int count) {
  const DnnModelRes& m = *model;
  const int K = m.block_frames, L = m.layer_count - 1;
  const int blocks = splice_blocks_f32(buf->in_f, count, m.feat_dim, m.win_frames, K, m.in_dim);
  // One handle per call: its record serves every block.
  const DnnIvecRes* block_ivec[4] = {ivec[0], ivec[0], ivec[0], ivec[0]};
  float* X = hidden(blocks, block_ivec, false);
  float* free = X == buf->in_f ? buf->work_f : buf->in_f;
  const DnnFloatBlock& W = *m.float_block;
  const int f1_in = m.f1_in[L], f1_out = m.f1_out[L], f2_in = m.f2_in[L], f2_out = m.f2_out[L];
  for (int i = 0; i < K; i += 2)
    k->matvec4_f32(f1_in, f1_out, W.factor1[L] + static_cast<std::ptrdiff_t>(i) * f1_out * f1_in, X,
                   free + static_cast<std::ptrdiff_t>(i) * blocks * f1_out);
  for (int i = 0; i < K; i += 2)
    k->matvec4_f32(f2_in, f2_out, W.factor2[L] + static_cast<std::ptrdiff_t>(i) * f2_out * f2_in,
                   free + static_cast<std::ptrdiff_t>(i) * blocks * f1_out, X + static_cast<std::ptrdiff_t>(i) * blocks * f2_out);
  for (int t = 0; t < count; ++t) {
    const int b = t / K, e = (t % K) / 2 * 2;
    const float* z = X + (static_cast<std::ptrdiff_t>(e) * blocks + b) * f2_out;
    const float* bias = W.bias[L] + static_cast<std::ptrdiff_t>(e) * f2_out;
    for (int j = 0; j < m.out_dim; ++j) free[t * m.out_dim + j] = z[j] + bias[j];
  }
  write_scores(tasks, count, free);
  return 0;
}

int Decode_online_imp_8bit::forward_block_fix8(MlpTask** tasks, int count) {
  const DnnModelRes& m = *model;
  const DnnFix8Block& b = *m.fix8_block;
  const int K = m.block_frames, L = m.layer_count - 1;
  const int blocks = splice_blocks_fix16(buf->in16, count, m.feat_dim, m.win_frames, K, m.in_dim);
  std::uint8_t* X = buf->in8;
  const int M0 = m.dims[0];
  k->matvec4x2_s16_s32(m.in_dim, M0, static_cast<const std::int16_t*>(b.weight[0]), buf->in16, buf->acc);
  const int d0 = b.blk_t7[1] - b.blk_t6[0] - b.blk_t6[1];
  for (int f = 0; f < blocks; ++f)
    for (int j = 0; j < M0; ++j) {
      const std::int32_t a =
          static_cast<std::int32_t>(static_cast<std::int64_t>(dnn::shift32(buf->acc[f * M0 + j], d0)) + b.bias[0][j]);
      X[f * M0 + j] = dnn::sigmoid_fix8(a, b.blk_t7[1], b.blk_t6[3]);
    }
  int in = M0;
  for (int l = 1; l < L; ++l) {
    const int M = m.dims[l];
    k->matvec4x2_u8s8_sat16(in, M, static_cast<const std::int8_t*>(b.weight[l]), X, buf->r16);
    const int d = b.blk_t7[2 * l] - b.blk_t6[2 * l] - b.blk_t6[2 * l + 1];
    for (int f = 0; f < blocks; ++f)
      for (int j = 0; j < M; ++j) {
        const std::int32_t a =
            static_cast<std::int32_t>(static_cast<std::int64_t>(dnn::shift32(buf->r16[f * M + j], d)) + b.bias[l][j]);
        X[f * M + j] = dnn::sigmoid_fix8(a, b.blk_t7[2 * l], b.blk_t6[2 * l + 3]);
      }
    in = M;
  }
  // The output layer's factor pairs: T_i (int16) in the 16-bit product area, Z_i (int32) in the
  // accumulators.
  const int f1_in = m.f1_in[L], f1_out = m.f1_out[L], f2_in = m.f2_in[L], f2_out = m.f2_out[L];
  for (int i = 0; i < K; i += 2)
    k->matvec4x2_u8s8_sat16(f1_in, f1_out, b.factor1[L] + static_cast<std::ptrdiff_t>(i) * f1_out * f1_in, X,
                            buf->r16 + static_cast<std::ptrdiff_t>(i) * blocks * f1_out);
  for (int i = 0; i < K; i += 2)
    k->matvec4x2_s16_s32(f2_in, f2_out, b.factor2[L] + static_cast<std::ptrdiff_t>(i) * f2_out * f2_in,
                         buf->r16 + static_cast<std::ptrdiff_t>(i) * blocks * f1_out,
                         buf->acc + static_cast<std::ptrdiff_t>(i) * blocks * f2_out);
  // Models keep this shift at 0 or above and 21 fractional bits in their outputs; a negative
  // one moves right.
  const int d = b.blk_t7[2 * L + 1] - b.blk_t5[2 * L] - b.blk_t4[2 * L] - b.blk_t4[2 * L + 1];
  const float q21 = std::ldexp(1.0f, -21);
  for (int t = 0; t < count; ++t) {
    const int blk = t / K, e = (t % K) / 2 * 2;
    const std::int32_t* z = buf->acc + (static_cast<std::ptrdiff_t>(e) * blocks + blk) * f2_out;
    const std::int32_t* bias = b.bias[L] + static_cast<std::ptrdiff_t>(e) * f2_out;
    for (int j = 0; j < m.out_dim; ++j) {
      const std::int32_t v = static_cast<std::int32_t>(static_cast<std::int64_t>(dnn::shift32(z[j], d)) + bias[j]);
      buf->work_f[t * m.out_dim + j] = static_cast<float>(v) * q21;
    }
  }
  write_scores(tasks, count, buf->work_f);
  return 0;
}

}  // namespace seqnet
