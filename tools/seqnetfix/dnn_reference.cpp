/*
 * Evaluates a feed-forward network record in double precision, or in wrapped and saturated
 * integers for its 16-bit and 8-bit weights. Windows are normalised in single precision, passed
 * through the hidden layers and then the output layer. Tree networks first pack consecutive
 * windows into blocks, run the hidden layers once per block and derive one output per centre frame
 * from two factor matrices. The integer paths hold values in 64-bit variables and narrow them
 * explicitly, so the places where they narrow are part of the result. Their outputs become real
 * numbers again just before the score step.
 */
#include "tools/seqnetfix/dnn_reference.h"

#include <cmath>

#include "engine/nn/seqnet/seqnet_api.h"

namespace seqnetfix {

using seqnet::DnnIvecRes;
using seqnet::DnnModelRes;

namespace {

using vec = std::vector<double>;

bool tree_of(const DnnModelRes& m) { return m.res_type == MLP_RES_DNN_TREE; }
// Tree networks read float_block even when it is null; the other kinds then fall back to
// float_block_alt.
const seqnet::DnnFloatBlock* float_weights(const DnnModelRes& m) {
  return tree_of(m) || m.float_block ? m.float_block : m.float_block_alt;
}

// A record of another kind, or whose length differs from the first layer's width, is ignored
// without an error, and the network runs unadapted.
const DnnIvecRes* applied(const DnnModelRes& m, const dnn_params& p) {
  return p.ivec && p.ivec->kind == 0 && p.ivec->dim == m.dims[0] ? p.ivec : nullptr;
}

// A window normalised in single precision (the frames of the window; the rest as given).
std::vector<float> normalised(const DnnModelRes& m, const std::vector<float>& w) {
  std::vector<float> x = w;
  // Values past win_frames * feat_dim are padding and must stay as given, since mean and scale
  // have no entries for them.
  for (int c = 0; c < m.win_frames; ++c)
    for (int k = 0; k < m.feat_dim; ++k) {
      float v = x[static_cast<std::size_t>(c * m.feat_dim + k)] - m.mean[k];
      x[static_cast<std::size_t>(c * m.feat_dim + k)] = v * m.scale[k];
    }
  return x;
}

// A stream's windows packed K to a block: left context of the first, the K centre frames (the last
// existing repeated), the right context of the last used one, zeros.
template <class T>
std::vector<std::vector<T>> blocks_of(const DnnModelRes& m, const std::vector<std::vector<T>>& w) {
  // A block spans K + 2 * half frames: with K = 2, win_frames = 3 and F = 16 that is 16 + 32 + 16
  // = 64 values.
  const int F = m.feat_dim, half = m.win_frames / 2, K = m.block_frames;
  std::vector<std::vector<T>> out;
  // Five windows with K = 2 give three blocks; the last one holds window 4's centre frame twice.
  for (std::size_t b = 0; b * K < w.size(); ++b) {
    std::vector<T> x;
    const auto& first = w[b * K];
    x.insert(x.end(), first.begin(), first.begin() + half * F);
    std::size_t last = b * K;
    for (int i = 0; i < K; ++i) {
      if (b * K + i < w.size()) last = b * K + i;
      x.insert(x.end(), w[last].begin() + half * F, w[last].begin() + (half + 1) * F);
    }
    x.insert(x.end(), w[last].begin() + (half + 1) * F, w[last].begin() + (2 * half + 1) * F);
    // Brings the block to in_dim, the column count that the first layer's weights are stored with.
    x.resize(static_cast<std::size_t>(m.in_dim), T{});
    out.push_back(x);
  }
  return out;
}

// Weights are row-major and the column count is taken from x, so x must have exactly the stored
// width. A null bias counts as zero.
vec dense(const float* W, const float* b, const vec& x, int rows) {
  vec y(static_cast<std::size_t>(rows));
  const std::size_t in = x.size();
  for (int r = 0; r < rows; ++r) {
    double s = b ? b[r] : 0.0;
    for (std::size_t k = 0; k < in; ++k) s += static_cast<double>(W[r * in + k]) * x[k];
    y[static_cast<std::size_t>(r)] = s;
  }
  return y;
}

// The hidden layers of the float form over one input vector.
vec hidden_float(const DnnModelRes& m, const vec& x0, const dnn_params& p) {
  const seqnet::DnnFloatBlock* W = float_weights(m);
  const bool low_rank = m.res_type == MLP_RES_DNN_LR;
  const DnnIvecRes* iv = applied(m, p);
  vec x = x0;
  // Stops before the output layer, which the caller computes because it differs between tree and
  // plain networks.
  for (int l = 0; l < m.layer_count - 1; ++l) {
    vec y = dense(W->weight[l], W->bias[l], x, m.dims[l]);
    if (l == 0 && iv)
      for (int j = 0; j < m.dims[0]; ++j) y[static_cast<std::size_t>(j)] += iv->vec_f[j];
    // Odd layers of a low-rank network stay linear. Elsewhere active_func 0 is the logistic and
    // other values clip to 0..8.
    if (!(low_rank && l % 2 == 1))
      for (double& v : y) v = p.active_func == 0 ? 1.0 / (1.0 + std::exp(-v)) : v < 0 ? 0 : v > 8 ? 8 : v;
    x = y;
  }
  return x;
}

}  // namespace

// Truncates toward zero, then clamps before the cast, because converting an out-of-range double to
// 16 bits is undefined. Without softmax, -0.01 gives -2.56 and so -2, while 200 gives 51200 and so
// 32767.
std::int16_t dnn_reference_score(double y, double prior, const dnn_params& p) {
  const double v = std::trunc(p.is_softmax ? (prior * p.prior_factor + y) * p.factor * 256.0 : y * 256.0);
  return static_cast<std::int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

std::vector<vec> dnn_float_reference(const DnnModelRes& m, const windows_t& windows, const dnn_params& p) {
  std::vector<std::vector<float>> xs;
  for (const auto& w : windows) xs.push_back(normalised(m, w));
  std::vector<vec> out;
  const int L = m.layer_count - 1;
  if (!tree_of(m)) {
    const seqnet::DnnFloatBlock* W = float_weights(m);
    for (const auto& x : xs) out.push_back(dense(W->weight[L], W->bias[L], hidden_float(m, vec(x.begin(), x.end()), p), m.out_dim));
    return out;
  }
  // dense() takes its columns from h, while the offsets below use f1_in, so f1_in must equal the
  // last hidden width.
  const int K = m.block_frames, f1_in = m.f1_in[L], f1_out = m.f1_out[L], f2_out = m.f2_out[L];
  const auto blocks = blocks_of(m, xs);
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const vec h = hidden_float(m, vec(blocks[b].begin(), blocks[b].end()), p);
    for (int i = 0; i < K && b * K + i < windows.size(); ++i) {
      // Neighbouring frames share a factor set: i = 0 and 1 use set 0, i = 2 and 3 use set 2. The
      // 8-bit path picks its sets the same way.
      const int e = i / 2 * 2;
      const vec t = dense(m.float_block->factor1[L] + static_cast<std::size_t>(e) * f1_out * f1_in, nullptr, h, f1_out);
      out.push_back(dense(m.float_block->factor2[L] + static_cast<std::size_t>(e) * f2_out * f1_out,
                          m.float_block->bias[L] + static_cast<std::size_t>(e) * f2_out, t, f2_out));
    }
  }
  return out;
}

// ---- fixed point ---------------------------------------------------------------------------------

namespace {

using ivec_t = std::vector<std::int64_t>;

// Keeps the low 32 bits, so 2^31 becomes -2^31.
std::int32_t low32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }
// Left shifts happen in 64 bits and are then narrowed; right shifts narrow first and round down,
// so shifted(-5, -1) is -3. A right shift must stay below 32.
std::int64_t shifted(std::int64_t v, int d) {
  return d >= 0 ? low32(static_cast<std::int64_t>(static_cast<std::uint64_t>(v) << d)) : low32(v) >> -d;
}
// Rounds toward zero, unlike the right shifts in shifted(), and then wraps.
std::int32_t trunc32(double v) { return low32(static_cast<std::int64_t>(std::trunc(v))); }

// 32-bit sums of 16-bit products (they wrap).
ivec_t product16(const std::int16_t* W, const ivec_t& x, int rows) {
  // Narrowing once after the loop gives the same result as wrapping at each addition.
  ivec_t y(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    std::int64_t s = 0;
    for (std::size_t k = 0; k < x.size(); ++k) s += static_cast<std::int64_t>(W[r * x.size() + k]) * x[k];
    y[static_cast<std::size_t>(r)] = low32(s);
  }
  return y;
}

// Unsigned 8-bit inputs by signed 8-bit weights: pairs saturated to 16 bits, eight lane sums
// saturated at every step, reduced pairwise with saturation.
std::int64_t sat(std::int64_t v) { return v < -32768 ? -32768 : v > 32767 ? 32767 : v; }
// The order of additions matters because saturation is not associative. A pair of inputs 255, 255
// with weights 127, 127 sums to 64770 and is held at 32767 before it reaches its lane.
ivec_t product8(const std::int8_t* W, const ivec_t& x, int rows) {
  ivec_t y(static_cast<std::size_t>(rows));
  const std::size_t n = x.size();
  for (int r = 0; r < rows; ++r) {
    const std::int8_t* w = W + r * n;
    std::int64_t lane[8] = {};
    // A width that is not a multiple of 16 counts as padded with zeros.
    auto at = [&](std::size_t k) { return k < n ? x[k] * w[k] : 0; };
    for (std::size_t j = 0; j < (n + 15) / 16; ++j)
      for (int l = 0; l < 8; ++l) {
        const std::size_t k = 16 * j + 2 * l;
        lane[l] = sat(lane[l] + sat(at(k) + at(k + 1)));
      }
    // A plain sum of the lanes would differ: 30000, 30000, -30000 and zeros reduce to 32767 -
    // 30000 = 2767, not 30000.
    y[static_cast<std::size_t>(r)] = sat(sat(sat(lane[0] + lane[1]) + sat(lane[2] + lane[3])) +
                                         sat(sat(lane[4] + lane[5]) + sat(lane[6] + lane[7])));
  }
  return y;
}

// Maps an input with s_in fraction bits to 256 steps per unit, with zero at entry 4096. With s_in
// = 16, the value 1.0 (65536) gives 4352. s_in must be at least 8.
std::int64_t table_index(std::int64_t acc, int s_in) {
  const std::int64_t i = (acc + (std::int64_t{1} << (s_in + 4))) >> (s_in - 8);
  return i;
}
// Inputs of 16 and above give exactly 1.0 at s_out bits, and entries at or below 0 give 0, so the
// table formula covers indices 1 to 8191.
std::int64_t sigmoid(std::int64_t acc, int s_in, int s_out, bool nearest) {
  const std::int64_t i = table_index(acc, s_in);
  if (i >= 8192) return std::int64_t{1} << s_out;
  if (i <= 0) return 0;
  // The logistic table's entry i: trunc(2^30 * float(1 / (1 + float(e^-z)))), z = i / 256 - 16.
  const double z = static_cast<double>(i) / 256.0 - 16.0;
  const auto t = static_cast<std::int64_t>(
      static_cast<double>(static_cast<float>(1.0 / (1.0 + static_cast<double>(static_cast<float>(std::exp(-z)))))) *
      1073741824.0);
  // The 8-bit paths round to nearest and the 16-bit path rounds down. Near the top of the range,
  // nearest can reach the full 2^s_out.
  return nearest ? (t + (std::int64_t{1} << (29 - s_out))) >> (30 - s_out) : t >> (30 - s_out);
}
// Works through single precision and truncates: 40960 at 14 bits is 2.5, which is 2560 at 10 bits.
std::int64_t clip_relu(std::int64_t acc, int s_in, int s_out) {
  float x = static_cast<float>(static_cast<double>(acc) / std::ldexp(1.0, s_in));
  x = x < 0 ? 0 : x > 8 ? 8 : x;
  return trunc32(std::ldexp(1.0f, s_out) * x);
}
// Rounds half away from zero and saturates: with s_in - s_out = 7, -192 is -1.5 and becomes -2.
std::int64_t linear16(std::int64_t acc, int s_in, int s_out) {
  float t = static_cast<float>(static_cast<double>(acc) * std::ldexp(1.0, s_out - s_in));
  t = t > 0 ? t + 0.5f : t - 0.5f;
  t = t > 32767.0f ? 32767.0f : t < -32768.0f ? -32768.0f : t;
  return static_cast<std::int16_t>(static_cast<int>(t));
}

ivec_t input16(const DnnModelRes& m, const std::vector<float>& w) {
  const std::vector<float> x = normalised(m, w);
  ivec_t q(x.size());
  const float s = std::ldexp(1.0f, m.input_shift);
  for (std::size_t i = 0; i < x.size(); ++i) q[i] = static_cast<std::int16_t>(trunc32(x[i] * s));
  return q;
}

std::vector<double> forward16(const DnnModelRes& m, const ivec_t& x0, const dnn_params& p) {
  const seqnet::DnnFix16Block& b = *m.fix16_block;
  const DnnIvecRes* iv = applied(m, p);
  const int L = m.layer_count - 1;
  ivec_t x = x0;
  for (int l = 0; l <= L; ++l) {
    const int rows = l == L ? m.out_dim : m.dims[l];
    ivec_t a = product16(b.weight[l], x, rows);
    // Moves the product from its own fraction bits to the bias's bits; 22 and 16 give a factor of
    // 2^-6.
    const float f = std::ldexp(1.0f, b.bias_shift[l][1] - b.bias_shift[l][0]);
    for (int j = 0; j < rows; ++j) {
      std::int64_t& v = a[static_cast<std::size_t>(j)];
      // The sum is formed in single precision before truncation, so float rounding of large
      // accumulators is part of the expected result.
      v = trunc32(static_cast<float>(b.bias[l][j]) + static_cast<float>(v) * f);
      // The accumulator moves to the vector's fraction bits before the addition, and the sum wraps
      // at 32 bits.
      if (l == 0 && iv) v = low32(shifted(v, iv->shift16 - b.bias_shift[0][1]) + iv->vec16[j]);
      if (l == L) continue;
      const int s_in = b.act_shift[l][0], s_out = b.act_shift[l][1];
      // active_func is tested first, so the linear step of odd low-rank layers is reached only
      // with the logistic setting.
      if (p.active_func != 0) v = static_cast<std::int16_t>(clip_relu(v, s_in, s_out));
      else if (m.res_type == MLP_RES_DNN_LR && l % 2 == 1) v = linear16(v, s_in, s_out);
      else v = static_cast<std::int16_t>(sigmoid(v, s_in, s_out, false));
    }
    if (l == L) {
      std::vector<double> y;
      for (std::int64_t v : a) y.push_back(static_cast<float>(v) * std::ldexp(1.0f, -b.act_shift[L][0]));
      return y;
    }
    x = a;
  }
  return {};
}

// The byte cast keeps the low eight bits. A logistic value of 1.0 at 7 bits is 128 and still fits.
std::int64_t act8(std::int64_t v, int s_in, int s_out, int active_func) {
  return static_cast<std::uint8_t>(active_func == 0 ? sigmoid(v, s_in, s_out, true) : clip_relu(v, s_in, s_out));
}

std::vector<double> forward8(const DnnModelRes& m, const ivec_t& x0, const dnn_params& p) {
  const seqnet::DnnFix8Block& b = *m.fix8_block;
  const DnnIvecRes* iv = applied(m, p);
  const int L = m.layer_count - 1;
  // The first layer has 16-bit weights and a bias at the product's own bits, so the two are added
  // without rescaling.
  ivec_t x = product16(static_cast<const std::int16_t*>(b.weight[0]), x0, m.dims[0]);
  for (int j = 0; j < m.dims[0]; ++j) {
    std::int64_t v = low32(x[static_cast<std::size_t>(j)] + b.bias[0][j]);
    if (iv) v = low32(shifted(v, iv->shift8 - b.bias_shift[0][1]) + iv->vec8[j]);
    x[static_cast<std::size_t>(j)] = act8(v, b.act_shift[0][0], b.act_shift[0][1], p.active_func);
  }
  for (int l = 1; l <= L; ++l) {
    const int rows = l == L ? m.out_dim : m.dims[l];
    ivec_t r = product8(static_cast<const std::int8_t*>(b.weight[l]), x, rows);
    const float f = std::ldexp(1.0f, b.bias_shift[l][1] - b.bias_shift[l][0]);
    for (int j = 0; j < rows; ++j) {
      std::int64_t& v = r[static_cast<std::size_t>(j)];
      // Here the scaled product is truncated before the integer bias is added, whereas forward16
      // truncates after the addition. A product of -3 scaled by 2^-1 contributes -1.
      v = low32(static_cast<std::int64_t>(trunc32(f * static_cast<float>(v))) + b.bias[l][j]);
      if (l < L) v = act8(v, b.act_shift[l][0], b.act_shift[l][1], p.active_func);
    }
    if (l == L) {
      std::vector<double> y;
      for (std::int64_t v : r) y.push_back(static_cast<float>(v) * std::ldexp(1.0f, -b.act_shift[L][0]));
      return y;
    }
    x = r;
  }
  return {};
}

// The 8-bit block path: the table logistic always, no adaptation vector, the factor pairs.
std::vector<std::vector<double>> forward8_blocks(const DnnModelRes& m, const std::vector<ivec_t>& windows) {
  const seqnet::DnnFix8Block& b = *m.fix8_block;
  const int K = m.block_frames, L = m.layer_count - 1;
  const int f1_in = m.f1_in[L], f1_out = m.f1_out[L], f2_out = m.f2_out[L];
  std::vector<std::vector<double>> out;
  // Packs windows that are already quantised, so the repeated frames and the zero padding are
  // integers too.
  const auto blocks = blocks_of(m, windows);
  for (std::size_t blk = 0; blk < blocks.size(); ++blk) {
    ivec_t x = product16(static_cast<const std::int16_t*>(b.weight[0]), blocks[blk], m.dims[0]);
    for (int j = 0; j < m.dims[0]; ++j) {
      // Aligns the product, which has weight bits plus input bits, with the bias: 20 - 12 - 10 =
      // -2 shifts right by two and rounds down.
      const std::int64_t v =
          low32(shifted(x[static_cast<std::size_t>(j)], b.blk_t7[1] - b.blk_t6[0] - b.blk_t6[1]) + b.bias[0][j]);
      x[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(sigmoid(v, b.blk_t7[1], b.blk_t6[3], true));
    }
    for (int l = 1; l < L; ++l) {
      ivec_t r = product8(static_cast<const std::int8_t*>(b.weight[l]), x, m.dims[l]);
      for (int j = 0; j < m.dims[l]; ++j) {
        const std::int64_t v =
            low32(shifted(r[static_cast<std::size_t>(j)], b.blk_t7[2 * l] - b.blk_t6[2 * l] - b.blk_t6[2 * l + 1]) + b.bias[l][j]);
        // The output bits at 2 * l + 3 are the input bits that layer l + 1 subtracts in its own
        // shift.
        r[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(sigmoid(v, b.blk_t7[2 * l], b.blk_t6[2 * l + 3], true));
      }
      x = r;
    }
    // The two factor products add up their bits: 6 + 7 + 6 = 19, so a 21-bit target gives a left
    // shift of 2.
    const int d = b.blk_t7[2 * L + 1] - b.blk_t5[2 * L] - b.blk_t4[2 * L] - b.blk_t4[2 * L + 1];
    for (int i = 0; i < K && blk * K + i < windows.size(); ++i) {
      const int e = i / 2 * 2;
      const ivec_t t = product8(b.factor1[L] + static_cast<std::size_t>(e) * f1_out * f1_in, x, f1_out);
      // product8 saturates to 16 bits, so its result can feed the 16-bit product without another
      // scaling step.
      const ivec_t z = product16(b.factor2[L] + static_cast<std::size_t>(e) * f2_out * f1_out, t, f2_out);
      std::vector<double> y;
      // The scale is fixed at 2^-21, so blk_t7[2 * L + 1] and the output bias must stand at 21
      // fraction bits.
      for (int j = 0; j < f2_out; ++j)
        y.push_back(static_cast<float>(low32(shifted(z[static_cast<std::size_t>(j)], d) + b.bias[L][e * f2_out + j])) *
                    std::ldexp(1.0f, -21));
      out.push_back(y);
    }
  }
  return out;
}

}  // namespace

std::vector<std::vector<std::int16_t>> dnn_fixed_reference(const DnnModelRes& m, int use_type, const windows_t& windows,
                                                           const dnn_params& p) {
  std::vector<ivec_t> xs;
  for (const auto& w : windows) xs.push_back(input16(m, w));
  std::vector<std::vector<double>> y;
  // Tree networks take the 8-bit block path whatever use_type says. For the others, any value but
  // MLP_USE_16BIT selects the 8-bit form.
  if (tree_of(m)) y = forward8_blocks(m, xs);
  else
    for (const auto& x : xs) y.push_back(use_type == MLP_USE_16BIT ? forward16(m, x, p) : forward8(m, x, p));
  std::vector<std::vector<std::int16_t>> out;
  for (const auto& v : y) {
    std::vector<std::int16_t> s;
    for (std::size_t j = 0; j < v.size(); ++j) s.push_back(dnn_reference_score(v[j], m.prior[j], p));
    out.push_back(s);
  }
  return out;
}

}  // namespace seqnetfix
