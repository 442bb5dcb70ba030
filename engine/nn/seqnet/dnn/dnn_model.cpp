/*
 * Decides whether a network record can be run in a given arithmetic form and answers with a fixed
 * text naming the first obstacle, or null if there is none. dnn_model_misfit tests the layer count
 * and sizes first, because the per-form checks index the layer arrays with them, and then passes
 * the record to the check for the use type. Only sizes, shifts and pointers are examined; the
 * weight values themselves are not read.
 */
#include "engine/nn/seqnet/dnn/dnn_model.h"

#include <cstdint>

#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnet {

namespace {

// With both factors at most 2^18, a product of two sizes can reach 2^36, hence the 64-bit
// arithmetic where sizes are multiplied.
constexpr std::int32_t k_max_size = 1 << 18;

bool aligned(const void* p) { return p && reinterpret_cast<std::uintptr_t>(p) % 16 == 0; }
bool size_ok(std::int32_t n) { return n >= 1 && n <= k_max_size; }
// The table logistic's index needs s_in in 8 .. 26; an output of `most` bits at most.
bool act_ok(const std::uint8_t act[2], int most) { return act[0] >= 8 && act[0] <= 26 && act[1] <= most; }

// The output layer is tested apart from the hidden ones because a block network has two factors
// there instead of one matrix. A plain network's out_dim has no width rule in this form.
const char* float_misfit(const DnnModelRes& m, bool tree) {
  const DnnFloatBlock* b = tree ? m.float_block : dnn_float_weights(m);
  if (!b) return "no float weights";
  const int N = m.layer_count;
  if (m.in_dim % 4 != 0) return "an input width that is not a multiple of 4";
  for (int l = 0; l < N - 1; ++l) {
    if (!aligned(b->weight[l]) || !b->bias[l]) return "a hidden layer without aligned weights or bias";
    if (m.dims[l] % 4 != 0) return "a hidden width that is not a multiple of 4";
  }
  const int L = N - 1;
  if (!tree) return aligned(b->weight[L]) && b->bias[L] ? nullptr : "no output weights or bias";
  if (!aligned(b->factor1[L]) || !aligned(b->factor2[L]) || !b->bias[L]) return "no output factors or bias";
  if (m.f1_in[L] % 4 != 0 || m.f2_in[L] % 4 != 0) return "factor widths that are not multiples of 4";
  return nullptr;
}

const char* fix16_misfit(const DnnModelRes& m) {
  const DnnFix16Block* b = m.fix16_block;
  if (!b) return "no 16-bit weights";
  const int N = m.layer_count;
  if (m.in_dim % 8 != 0) return "an input width that is not a multiple of 8";
  for (int l = 0; l < N; ++l) {
    if (!aligned(b->weight[l]) || !b->bias[l]) return "a layer without aligned weights or bias";
    const int rows = l == N - 1 ? m.out_dim : m.dims[l];
    // Hidden widths must be multiples of 8 anyway, so this test matters for the output layer,
    // where an out_dim of 2001 is refused.
    if (rows % 2 != 0) return "an odd row count";
    // The output layer is left out because it has no activation: its values go to float directly.
    // A hidden layer with shifts 12 and 15 fails, as 15 exceeds 14.
    if (l < N - 1 && (m.dims[l] % 8 != 0 || !act_ok(b->act_shift[l], 14))) return "a hidden width or shift the steps cannot take";
  }
  return nullptr;
}

const char* fix8_misfit(const DnnModelRes& m, bool tree) {
  const DnnFix8Block* b = m.fix8_block;
  if (!b) return "no 8-bit weights";
  const int N = m.layer_count;
  const int L = N - 1;
  if (m.in_dim % 8 != 0) return "an input width that is not a multiple of 8";
  for (int l = 0; l < N; ++l) {
    // A block network's output layer has no plain matrix; its factors are tested after the loop.
    if (tree && l == L) break;
    if (!aligned(b->weight[l]) || !b->bias[l]) return "a layer without aligned weights or bias";
    const int rows = l == L ? m.out_dim : m.dims[l];
    if (rows % 2 != 0) return "an odd row count";
    // Layer l reads the outputs of layer l - 1, so this also covers the last hidden layer's width
    // as the output layer's input.
    if (l >= 1 && m.dims[l - 1] % 16 != 0) return "an 8-bit input width that is not a multiple of 16";
    if (!tree && l < L && !act_ok(b->act_shift[l], 7)) return "a shift the steps cannot take";
  }
  if (!tree) return nullptr;
  // Layer 0 takes its input shift from entry 1, later layers from entry 2l; output shifts sit at
  // 3, 5, 7 and so on. With the largest L of 31 the last index is 2 * 30 + 3 = 63, just inside the
  // 64 entries.
  for (int l = 0; l < L; ++l) {
    const int s_in = l == 0 ? b->blk_t7[1] : b->blk_t7[2 * l];
    const int s_out = b->blk_t6[2 * l + 3];
    if (s_in < 8 || s_in > 26 || s_out < 0 || s_out > 7) return "a block shift the steps cannot take";
  }
  if (!aligned(b->factor1[L]) || !aligned(b->factor2[L]) || !b->bias[L]) return "no output factors or bias";
  // f2_in equals f1_out by the earlier joining test, so f1_out must in effect be a multiple of 8
  // too.
  if (m.f1_in[L] % 16 != 0 || m.f1_out[L] % 2 != 0 || m.f2_in[L] % 8 != 0 || m.f2_out[L] % 2 != 0)
    return "factor sizes the 8-bit kernels cannot take";
  return nullptr;
}

}  // namespace

const DnnFloatBlock* dnn_float_weights(const DnnModelRes& m) {
  if (m.res_type == MLP_RES_DNN_TREE) return m.float_block;
  return m.float_block ? m.float_block : m.float_block_alt;
}

const char* dnn_model_misfit(const DnnModelRes* m, std::int32_t use_type) {
  if (!m) return "no network record";
  const int N = m->layer_count;
  // Must come before any access by layer: the arrays have 32 entries, and L - 1 is a valid index
  // only from two layers on.
  if (N < 2 || N > k_dnn_max_layers) return "a layer count outside 2 .. 32";
  if (!size_ok(m->feat_dim) || !size_ok(m->win_frames) || !size_ok(m->out_dim) || !size_ok(m->in_dim))
    return "a size outside 1 .. 2^18";
  for (int l = 0; l < N; ++l)
    if (!size_ok(m->dims[l])) return "a layer size outside 1 .. 2^18";
  // A longer input is accepted, which leaves room for padding: 40 values * 11 frames = 440 fits an
  // in_dim of 448.
  if (static_cast<std::int64_t>(m->feat_dim) * m->win_frames > m->in_dim) return "an input shorter than its window";
  if (!m->mean || !m->scale || !m->prior) return "no mean, scale or prior";
  const bool tree = m->res_type == MLP_RES_DNN_TREE;
  if (tree) {
    const int L = N - 1;
    const int K = m->block_frames;
    if (K < 1 || K > 4) return "a block of sub-frames outside 1 .. 4";
    // An odd window has a centre frame with equal context on both sides, 5 and 5 for a window of
    // 11.
    if (m->win_frames % 2 == 0) return "an even window";
    // K neighbouring windows overlap: K = 4 and a window of 11 span 14 frames, so 40 values per
    // frame need an in_dim of at least 560.
    if (static_cast<std::int64_t>(m->feat_dim) * (K + m->win_frames - 1) > m->in_dim) return "an input shorter than its block";
    if (m->f1_in[L] != m->dims[L - 1] || m->f2_in[L] != m->f1_out[L] || m->f2_out[L] != m->out_dim ||
        !size_ok(m->f1_out[L]))
      return "output factors that do not join the layers";
  }
  switch (use_type) {
    case MLP_USE_FLOAT:
      return float_misfit(*m, tree);
    case MLP_USE_8BIT:
      return fix8_misfit(*m, tree);
    case MLP_USE_16BIT:
      return tree ? "a block network has no 16-bit form" : fix16_misfit(*m);
    default:
      return "an unknown use type";
  }
}

}  // namespace seqnet
