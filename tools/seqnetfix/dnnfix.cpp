/*
 * Draws one set of random float weights per network and quantises the same numbers into the 16-bit
 * and 8-bit tables, so the forms agree up to rounding. The constructor walks the layers in order,
 * recording for each the fraction bits that readers need to align products with biases, and then
 * adds the output factors of tree networks. Adaptation records are made afterwards with a
 * generator seed of their own. The model points into the fixture's arena and member blocks, so the
 * fixture must outlive its users, and reordering the draws changes the weights that a seed yields.
 */
#include "tools/seqnetfix/dnnfix.h"

#include <cmath>
#include <cstring>

#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnetfix {

dnn_fixture::dnn_fixture(const dnn_shape& s) : shape_(s), arena_(s.seed * 2246822519u + 3u) {
  using S = dnn_shifts;
  const bool tree = s.kind == MLP_RES_DNN_TREE;
  const int N = static_cast<int>(s.hidden.size()) + 1;
  const int L = N - 1;
  const int K = tree ? s.block_frames : 1;
  m_.res_type = s.kind;
  m_.layer_count = N;
  m_.feat_dim = s.feat_dim;
  m_.win_frames = s.win_frames;
  m_.out_dim = s.out_dim;
  m_.input_shift = S::input;
  m_.block_frames = tree ? K : 0;
  // A block holds K centre frames plus the context on both sides: K = 2 with 3-frame windows of 16
  // values needs 64.
  const int real = s.feat_dim * (tree ? K + s.win_frames - 1 : s.win_frames);
  // For example, 13 values by 3 frames is 39, padded to 48.
  m_.in_dim = s.pad_input ? (real + 15) / 16 * 16 : real;
  for (int l = 0; l < L; ++l) m_.dims[l] = s.hidden[static_cast<std::size_t>(l)];
  m_.dims[L] = s.out_dim;
  m_.mean = random_floats(static_cast<std::size_t>(s.feat_dim), 0.5f);
  float* scale = random_floats(static_cast<std::size_t>(s.feat_dim), 0.3f);
  for (int k = 0; k < s.feat_dim; ++k) scale[k] += 1.0f;
  m_.scale = scale;
  m_.prior = random_floats(static_cast<std::size_t>(s.out_dim), 2.0f);
  int in = m_.in_dim;
  int x8_bits = S::input;  // the 8-bit form's input bits of the layer
  for (int l = 0; l < N; ++l) {
    const int rows = l == L ? s.out_dim : m_.dims[l];
    const std::size_t cells = static_cast<std::size_t>(rows) * in;
    // Dividing by the square root of the width keeps the spread of a row's sum from growing with
    // its input count.
    const float* w = fb_.weight[l] = random_floats(cells, 1.5f / std::sqrt(static_cast<float>(in)));
    // A tree's output layer has K bias sets, one per centre frame; the 16-bit table below copies
    // just the first.
    const float* b = fb_.bias[l] = random_floats(static_cast<std::size_t>(rows) * (tree && l == L ? K : 1), l == L ? 0.5f : 0.3f);
    // 16-bit form.
    const int in16 = l == 0 ? S::input : S::out16(l - 1);
    auto* w16 = alloc<std::int16_t>(cells);
    for (std::size_t i = 0; i < cells; ++i) w16[i] = quantise<std::int16_t>(w[i], S::w16(l), -32768, 32767);
    const int bias16 = l == L ? S::out16_bias : S::bias16(l);
    auto* b16 = alloc<std::int32_t>(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) b16[r] = quantise<std::int32_t>(b[r], bias16, -2147483647L, 2147483647L);
    f16_.weight[l] = w16;
    f16_.bias[l] = b16;
    // Product bits are weight bits plus input bits: layer 1 has 13 + 10 = 23, against 17 for its
    // bias.
    f16_.bias_shift[l][0] = static_cast<std::uint8_t>(S::w16(l) + in16);
    f16_.bias_shift[l][1] = static_cast<std::uint8_t>(bias16);
    f16_.act_shift[l][0] = static_cast<std::uint8_t>(bias16);
    f16_.act_shift[l][1] = static_cast<std::uint8_t>(l == L ? 0 : S::out16(l));
    // 8-bit form: layer 0 int16 weights with the bias at the product's bits, later layers 8-bit.
    const int wbits = l == 0 ? S::w8_0 : S::w8(l);
    // Layer 0 gives 12 + 10 = 22 for both product and bias, which lets a reader add them directly.
    const int bias8 = l == 0 ? S::w8_0 + S::input : S::bias8(l);
    if (l == 0) {
      auto* w0 = alloc<std::int16_t>(cells);
      for (std::size_t i = 0; i < cells; ++i) w0[i] = quantise<std::int16_t>(w[i], wbits, -32768, 32767);
      f8_.weight[l] = w0;
    } else if (!(tree && l == L)) {
      // A tree leaves its 8-bit output weight null, because the factors made after the loop
      // replace it.
      auto* w8 = alloc<std::int8_t>(cells);
      for (std::size_t i = 0; i < cells; ++i) w8[i] = quantise<std::int8_t>(w[i], wbits, -127, 127);
      f8_.weight[l] = w8;
    }
    const std::size_t bias_count = static_cast<std::size_t>(rows) * (tree && l == L ? K : 1);
    auto* b8 = alloc<std::int32_t>(bias_count);
    // Block networks keep their values at the block tables' bits (below).
    const int tree_bias_bits = l == 0 ? 20 : l == L ? 21 : 15;
    for (std::size_t r = 0; r < bias_count; ++r)
      b8[r] = quantise<std::int32_t>(b[r], tree ? tree_bias_bits : bias8, -2147483647L, 2147483647L);
    f8_.bias[l] = b8;
    f8_.bias_shift[l][0] = static_cast<std::uint8_t>(wbits + x8_bits);
    f8_.bias_shift[l][1] = static_cast<std::uint8_t>(bias8);
    f8_.act_shift[l][0] = static_cast<std::uint8_t>(bias8);
    f8_.act_shift[l][1] = static_cast<std::uint8_t>(l == L ? 0 : 7);
    if (tree) {
      // Weight bits sit at 2 * l and input bits at 2 * l + 1, so 2 * l + 3 is the next layer's
      // input.
      f8_.blk_t6[2 * l] = wbits;
      f8_.blk_t6[2 * l + 1] = x8_bits;
      if (l < L) f8_.blk_t6[2 * l + 3] = 7;
      if (l == 0) f8_.blk_t7[1] = tree_bias_bits;
      else if (l < L) f8_.blk_t7[2 * l] = tree_bias_bits;
    }
    // 8-bit activations leave 7 fraction bits, whereas the first layer reads the 10-bit input.
    x8_bits = 7;
    in = rows;
  }
  if (tree) {
    // A tree needs at least one hidden layer, since the first factor reads the last hidden width.
    const int f1_in = m_.dims[L - 1], f1_out = s.f1_out, f2_out = s.out_dim;
    m_.f1_in[L] = f1_in;
    m_.f1_out[L] = m_.f2_in[L] = f1_out;
    m_.f2_out[L] = f2_out;
    const std::size_t n1 = static_cast<std::size_t>(K) * f1_out * f1_in, n2 = static_cast<std::size_t>(K) * f2_out * f1_out;
    const float* a = fb_.factor1[L] = random_floats(n1, 1.2f / std::sqrt(static_cast<float>(f1_in)));
    const float* c = fb_.factor2[L] = random_floats(n2, 1.5f / std::sqrt(static_cast<float>(f1_out)));
    auto* a8 = alloc<std::int8_t>(n1);
    for (std::size_t i = 0; i < n1; ++i) a8[i] = quantise<std::int8_t>(a[i], 6, -127, 127);
    auto* c16 = alloc<std::int16_t>(n2);
    for (std::size_t i = 0; i < n2; ++i) c16[i] = quantise<std::int16_t>(c[i], 6, -32768, 32767);
    f8_.factor1[L] = a8;
    f8_.factor2[L] = c16;
    f8_.blk_t4[2 * L] = 6;      // first factor's bits
    f8_.blk_t4[2 * L + 1] = 7;  // its input's bits
    f8_.blk_t5[2 * L] = 6;      // second factor's bits
    f8_.blk_t7[2 * L + 1] = 21;
  }
  // Exactly one of the two float pointers is set, which lets tests exercise both places.
  m_.float_block = s.alt_float ? nullptr : &fb_;
  m_.float_block_alt = s.alt_float ? &fb_ : nullptr;
  m_.fix16_block = &f16_;
  m_.fix8_block = &f8_;
}

const seqnet::DnnIvecRes* dnn_fixture::ivec(unsigned seed, int dim, int shift_offset, std::int32_t kind) {
  const int n = dim < 0 ? m_.dims[0] : dim;
  // The generator state is put back at the end, so a record depends on its arguments and the
  // model, not on earlier calls.
  unsigned saved = arena_.rng;
  arena_.rng = seed * 747796405u + 1u;
  seqnet::DnnIvecRes r{};
  r.kind = kind;
  r.dim = n;
  r.shift16 = f16_.bias_shift[0][1] + shift_offset;
  r.shift8 = f8_.bias_shift[0][1] + shift_offset;
  const float* v = random_floats(static_cast<std::size_t>(n), 0.8f);
  auto* v16 = alloc<std::int32_t>(static_cast<std::size_t>(n));
  auto* v8 = alloc<std::int32_t>(static_cast<std::size_t>(n));
  for (int j = 0; j < n; ++j) {
    v16[j] = quantise<std::int32_t>(v[j], r.shift16, -2147483647L, 2147483647L);
    v8[j] = quantise<std::int32_t>(v[j], r.shift8, -2147483647L, 2147483647L);
  }
  r.vec_f = v;
  r.vec16 = v16;
  r.vec8 = v8;
  arena_.rng = saved;
  // Appending to a deque leaves references to its elements valid, so pointers returned earlier
  // still hold.
  ivecs_.push_back(r);
  return &ivecs_.back();
}

}  // namespace seqnetfix
