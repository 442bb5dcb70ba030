/*
 * Runs the layers of feed-forward networks in float, 16-bit or 8-bit arithmetic and turns the
 * output values into int16 scores. A forward call first picks each task's adaptation record, then
 * repeats product, bias and activation per layer, and hands the last layer's real values to the
 * score step. All forms work in the shared dnn_buffers, so bind must come first and the input must
 * already lie in in_f (float) or in16 (fixed point). That input does not survive the call in
 * general, since the buffers are reused for activations. Block networks branch off right after the
 * records are gathered.
 */
#include "engine/nn/seqnet/dnn/decode_online_imp.h"

#include <cmath>
#include <utility>

#include "engine/nn/seqnet/dnn/dnn_steps.h"
#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnet {

using dnn::add_bias_fix16;
using dnn::add_bias_fix8;
using dnn::shift32;

void Decode_online_imp::normalize(float* v, int feat_dim, int frames) {
  for (int c = 0; c < frames; ++c)
    for (int j = 0; j < feat_dim; ++j) {
      float& x = v[c * feat_dim + j];
      x = x - model->mean[j];
      x = x * model->scale[j];
    }
}

const float* Decode_online_imp::priorVector() const { return model ? model->prior : nullptr; }

// Refills ivec for this call only; entries at count and beyond keep what an earlier call left, so
// readers must stay below count.
void Decode_online_imp::gather_ivecs(MlpTask** tasks, int count) {
  any_ivec = false;
  for (int i = 0; i < count && i < k_max_frames; ++i) {
    const auto* r = static_cast<const DnnIvecRes*>(tasks[i]->handle ? tasks[i]->handle->ivec : nullptr);
    // Compared with the caller's unpadded width: if a first layer of 100 was padded to 112, a
    // record of 100 values still applies and the 12 extra outputs get nothing added.
    ivec[i] = r && r->dim == first_dim_ ? r : nullptr;
    any_ivec = any_ivec || ivec[i];
  }
}

// Example without softmax: y = 1.5 gives 384, and y = 200 gives 51200, held at 32767. With
// softmax, prior -2, prior factor 0.5, y = 3 and factor 1 give (-1 + 3) * 256 = 512. A NaN fails
// every ordered comparison, so the negated lower test catches it too and it scores 0.
std::int16_t dnn_score(double y, double prior, const CFG_MLP& cfg) {
  const double v = cfg.is_softmax ? (prior * cfg.acmodel_prior_factor + y) * cfg.acmodel_factor * 256.0 : y * 256.0;
  const double t = std::trunc(v);
  // Held at the range's ends: a wrapped score would turn a very good frame into the worst.
  if (!(t >= -32768.0)) return t != t ? 0 : -32768;
  return t > 32767.0 ? 32767 : static_cast<std::int16_t>(t);
}

// Rows are spaced by the bound model's out_dim, which is the padded count when the model is a
// padded copy. The settings are read per task, so handles with and without softmax can share a
// batch. prior[j] is read in both cases and must not be null.
void Decode_online_imp::write_scores(MlpTask** tasks, int count, const float* y) const {
  const int n = model->out_dim;
  const float* prior = priorVector();
  for (int i = 0; i < count; ++i) {
    const CFG_MLP& cfg = tasks[i]->handle->cfg;
    for (int j = 0; j < n; ++j) buf->scores[i * n + j] = dnn_score(y[i * n + j], prior[j], cfg);
  }
}

// ---- single precision ----------------------------------------------------------------------------

namespace {
void add_bias(float* y, int frames, int M, const float* bias) {
  for (int f = 0; f < frames; ++f)
    for (int j = 0; j < M; ++j) y[f * M + j] = y[f * M + j] + bias[j];
}
}  // namespace

// Input and output trade places after each layer, so nothing is copied. With layer_count 4 there
// are three hidden layers and the result ends in work_f; with an even number of them it ends in
// in_f.
float* Decode_online_imp_float::hidden(int frames, const DnnIvecRes* const* ivecs, bool low_rank) {
  const DnnModelRes& m = *model;
  const DnnFloatBlock* W = dnn_float_weights(m);
  float* X = buf->in_f;
  float* Y = buf->work_f;
  int in = m.in_dim;
  for (int l = 0; l < m.layer_count - 1; ++l) {
    const int M = m.dims[l];
    // The kernel takes no frame count, whereas the bias and activation loops stop at `frames`.
    k->matvec4_f32(in, M, W->weight[l], X, Y);
    add_bias(Y, frames, M, W->bias[l]);
    if (l == 0)
      for (int f = 0; f < frames; ++f)
        if (ivecs[f])
          for (int j = 0; j < ivecs[f]->dim; ++j) Y[f * M + j] = Y[f * M + j] + ivecs[f]->vec_f[j];
    if (!(low_rank && l % 2 == 1))
      for (int i = 0; i < frames * M; ++i) {
        const float x = Y[i];
        if (active_func_ == 0) {
          // The exponential is taken in double and rounded to float before the division; x = 0
          // gives e = 1 and an output of 0.5.
          const float e = static_cast<float>(std::exp(-static_cast<double>(x)));
          Y[i] = 1.0f / (1.0f + e);
        } else {
          Y[i] = x < 0.0f ? 0.0f : x > 8.0f ? 8.0f : x;
        }
      }
    std::swap(X, Y);
    in = M;
  }
  return X;
}

int Decode_online_imp_float::forward(MlpTask** tasks, int count) {
  gather_ivecs(tasks, count);
  if (model->res_type == MLP_RES_DNN_TREE) return forward_block_f32(tasks, count);
  const DnnModelRes& m = *model;
  const DnnFloatBlock* W = dnn_float_weights(m);
  const int L = m.layer_count - 1;
  // Only the first task's type is looked at, so it decides for the whole batch.
  float* X = hidden(count, ivec, tasks[0]->eMlpTaskType == 2);
  // hidden may end in either buffer; the output layer must write to the other one, as the product
  // cannot overwrite its own input.
  float* Y = X == buf->in_f ? buf->work_f : buf->in_f;
  k->matvec4_f32(m.dims[L - 1], m.out_dim, W->weight[L], X, Y);
  add_bias(Y, count, m.out_dim, W->bias[L]);
  write_scores(tasks, count, Y);
  return 0;
}

// ---- 16-bit fixed point --------------------------------------------------------------------------

int Decode_online_imp_16bit::forward(MlpTask** tasks, int count) {
  gather_ivecs(tasks, count);
  const DnnModelRes& m = *model;
  const DnnFix16Block& b = *m.fix16_block;
  const bool low_rank = tasks[0]->eMlpTaskType == 2;
  std::int16_t* X = buf->in16;
  std::int32_t* acc = buf->acc;
  int in = m.in_dim;
  const int L = m.layer_count - 1;
  for (int l = 0; l < L; ++l) {
    const int M = m.dims[l];
    // The batch's products are complete in acc before the first activation is written, which is
    // why X can be both the layer's input and its output.
    k->matvec4x2_s16_s32(in, M, b.weight[l], X, acc);
    const int s_in = b.act_shift[l][0], s_out = b.act_shift[l][1];
    const float rescale = dnn::bias_factor(b.bias_shift[l][0], b.bias_shift[l][1]);
    for (int f = 0; f < count; ++f)
      for (int j = 0; j < M; ++j) {
        std::int32_t a = add_bias_fix16(acc[f * M + j], b.bias[l][j], rescale);
        if (l == 0 && ivec[f] && j < ivec[f]->dim)
          a = static_cast<std::int32_t>(
              static_cast<std::int64_t>(shift32(a, ivec[f]->shift16 - b.bias_shift[0][1])) + ivec[f]->vec16[j]);
        std::int16_t& out = X[f * M + j];
        // The order of the tests matters: a nonzero active_func clips the low-rank layers as well,
        // and the linear requantising is reached only with the logistic.
        if (active_func_ != 0) out = dnn::clip_relu_fix16(a, s_in, s_out);
        else if (low_rank && l % 2 == 1) out = dnn::requant_linear16(a, s_in, s_out);
        else out = dnn::sigmoid_fix16(a, s_in, s_out);
      }
    in = M;
  }
  k->matvec4x2_s16_s32(in, m.out_dim, b.weight[L], X, acc);
  // Turns the fixed-point sum back into a real value: with 10 fractional bits, 2560 becomes 2.5.
  const float to_float = std::ldexp(1.0f, -b.act_shift[L][0]);
  const float rescale = dnn::bias_factor(b.bias_shift[L][0], b.bias_shift[L][1]);
  for (int i = 0; i < count * m.out_dim; ++i) {
    const int j = i % m.out_dim;
    buf->work_f[i] = static_cast<float>(add_bias_fix16(acc[i], b.bias[L][j], rescale)) * to_float;
  }
  write_scores(tasks, count, buf->work_f);
  return 0;
}

// ---- 8-bit fixed point ---------------------------------------------------------------------------

int Decode_online_imp_8bit::forward(MlpTask** tasks, int count) {
  gather_ivecs(tasks, count);
  if (model->res_type == MLP_RES_DNN_TREE) return forward_block_fix8(tasks, count);
  const DnnModelRes& m = *model;
  const DnnFix8Block& b = *m.fix8_block;
  std::uint8_t* X = buf->in8;
  const int L = m.layer_count - 1;
  auto activate = [&](std::int32_t a, int l) {
    return active_func_ == 0 ? dnn::sigmoid_fix8(a, b.act_shift[l][0], b.act_shift[l][1])
                             : dnn::clip_relu_fix8(a, b.act_shift[l][0], b.act_shift[l][1]);
  };
  // Layer 0: int16 weights by the int16 input; the bias is at the product's bits already.
  const int M0 = m.dims[0];
  // weight is untyped because the element size depends on the layer: int16 here, signed 8-bit in
  // the loop below.
  k->matvec4x2_s16_s32(m.in_dim, M0, static_cast<const std::int16_t*>(b.weight[0]), buf->in16, buf->acc);
  for (int f = 0; f < count; ++f)
    for (int j = 0; j < M0; ++j) {
      // Added in 64 bits so that the sum itself cannot overflow before it is narrowed.
      std::int32_t a = static_cast<std::int32_t>(static_cast<std::int64_t>(buf->acc[f * M0 + j]) + b.bias[0][j]);
      if (ivec[f] && j < ivec[f]->dim)
        a = static_cast<std::int32_t>(static_cast<std::int64_t>(shift32(a, ivec[f]->shift8 - b.bias_shift[0][1])) +
                                      ivec[f]->vec8[j]);
      X[f * M0 + j] = activate(a, 0);
    }
  int in = M0;
  // Runs through the output layer too, which shares the product and bias steps but stores floats
  // for the score step instead of activations.
  for (int l = 1; l <= L; ++l) {
    const int M = l == L ? m.out_dim : m.dims[l];
    // The sums go to r16, so X may be overwritten with this layer's activations afterwards.
    k->matvec4x2_u8s8_sat16(in, M, static_cast<const std::int8_t*>(b.weight[l]), X, buf->r16);
    const float to_float = std::ldexp(1.0f, -b.act_shift[l][0]);
    const float rescale = dnn::bias_factor(b.bias_shift[l][0], b.bias_shift[l][1]);
    for (int f = 0; f < count; ++f)
      for (int j = 0; j < M; ++j) {
        const std::int32_t a = add_bias_fix8(buf->r16[f * M + j], b.bias[l][j], rescale);
        if (l == L) buf->work_f[f * M + j] = static_cast<float>(a) * to_float;
        else X[f * M + j] = activate(a, l);
      }
    in = M;
  }
  write_scores(tasks, count, buf->work_f);
  return 0;
}

}  // namespace seqnet
