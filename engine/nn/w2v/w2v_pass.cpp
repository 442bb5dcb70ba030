#include "engine/nn/w2v/w2v_pass.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/nn/w2v/matrix_library.h"
#include "engine/nn/w2v/packed_matmul.h"
#include "engine/nn/w2v/q8_layer_tail.h"
#include "engine/nn/w2v/row_steps.h"
#include "engine/nn/w2v/w2v_quant.h"
#include "engine/nn/w2v/w2v_rows.h"
#include "engine/nn/xfmr/attention.h"
#include "engine/nn/xfmr/gelu.h"
#include "engine/nn/xfmr/layer_norm.h"

namespace w2v {

using rows::conv_rows;
using xfmr::gelu_rational;

namespace {

// A count of floats rounded up to whole 64-byte lines, so that the parts of the work space each
// start on a line of their own (no two threads write one line).
std::size_t lines_of(std::size_t floats) { return (floats + 15) / 16 * 16; }

}  // namespace

void window_pass::group_norm_of(const float* x, long n) {
  // The group norm after the first convolution takes each channel's mean and variance over the
  // whole input: a pass over the first convolution's output (cheap: one input channel), in
  // blocks so that memory stays bounded, gathers them.
  const conv_weights& c0 = w_.convs[0];
  const long rows0 = (n - c0.kernel) / c0.stride + 1;
  const int ch0 = c0.out;
  const long stat_block = 4096;
  const int stat_blocks = static_cast<int>((rows0 + stat_block - 1) / stat_block);
  buf_.stats.assign(static_cast<std::size_t>(stat_blocks) * 2 * ch0, 0.0);
  const std::size_t per_thread = lines_of(static_cast<std::size_t>(std::clamp(rows0, 1L, stat_block)) * ch0);
  float* const work = buf_.work.at_least(per_thread * state_.threads());
  state_.pool().run(stat_blocks, [&](int b, int th) {
    long r0 = b * stat_block, r = std::min(stat_block, rows0 - r0);
    float* const s = work + per_thread * th;
    conv_rows(x + r0 * c0.stride, 1, r, c0.w, c0.kernel, c0.stride, ch0, s);
    double* sum = buf_.stats.data() + static_cast<std::size_t>(b) * 2 * ch0;
    double* sq = sum + ch0;
    for (long t = 0; t < r; ++t) {
      const float* row = s + t * ch0;
      for (int ch = 0; ch < ch0; ++ch) {
        double v = row[ch] + (c0.b ? c0.b[ch] : 0.0f);
        sum[ch] += v;
        sq[ch] += v * v;
      }
    }
  });
  buf_.gn_scale.resize(ch0);
  buf_.gn_shift.resize(ch0);
  for (int ch = 0; ch < ch0; ++ch) {
    double s = 0, q = 0;
    for (int b = 0; b < stat_blocks; ++b) {
      s += buf_.stats[static_cast<std::size_t>(b) * 2 * ch0 + ch];
      q += buf_.stats[static_cast<std::size_t>(b) * 2 * ch0 + ch0 + ch];
    }
    double mean = s / rows0, var = std::max(0.0, q / rows0 - mean * mean);
    double scale = w_.group_norm.g[ch] / std::sqrt(var + 1e-5);
    buf_.gn_scale[ch] = static_cast<float>(scale);
    buf_.gn_shift[ch] = static_cast<float>(w_.group_norm.b[ch] - mean * scale + (c0.b ? c0.b[ch] * scale : 0.0));
  }
}

void window_pass::group_norm_given(const std::vector<float>& scale, const std::vector<float>& shift) {
  buf_.gn_scale = scale;
  buf_.gn_shift = shift;
}

void window_pass::check_time() const {
  if (pass_clock::now() > deadline_) throw pass_timed_out{};
}

void window_pass::run(const float* x, long n, long keep_from, long keep_to, float* out) {
  const int frames = static_cast<int>(c_.frames_of(n));
  buf_.features.resize(static_cast<std::size_t>(frames) * c_.conv_dim.back());
  front_end(x, n, frames, buf_.features.data());
  check_time();
  after_front_end(frames, keep_from, keep_to, out);
}

void window_pass::features(const float* x, long n, int frames, float* out) { front_end(x, n, frames, out); }

void window_pass::run_features(const float* features, int frames, long keep_from, long keep_to, float* out) {
  buf_.features.assign(features, features + static_cast<std::size_t>(frames) * c_.conv_dim.back());
  after_front_end(frames, keep_from, keep_to, out);
}

void window_pass::after_front_end(int frames, long keep_from, long keep_to, float* out) {
  feature_projection(frames);
  positional_conv(frames);
  // The layers' space: the queries, keys, values and contexts side by side, the feed-forward's
  // wide rows over them (read only once the contexts are), then the residual's rows and a
  // thread's attention scores.
  const std::size_t th = lines_of(static_cast<std::size_t>(frames) * c_.hidden);
  const std::size_t wide = std::max(lines_of(static_cast<std::size_t>(frames) * c_.intermediate), 4 * th);
  scores_each_ = lines_of(static_cast<std::size_t>(frames) * frames);
  float* const work = buf_.work.at_least(wide + th + scores_each_ * state_.threads());
  q_ = work;
  k_ = work + th;
  v_ = work + 2 * th;
  ctx_ = work + 3 * th;
  wide_ = work;
  tmp_ = work + wide;
  scores_ = tmp_ + th;
  int layer = 0;
  q8_ready_ = false;
  for (const layer_weights& l : w_.layers) {
    encoder_layer(l, frames, layer + 1 < static_cast<int>(w_.layers.size()) ? &w_.layers[layer + 1] : nullptr);
    if (++layer == row_layer_ && rows_)
      std::memcpy(rows_, buf_.h.data() + keep_from * c_.hidden,
                  static_cast<std::size_t>(keep_to - keep_from) * c_.hidden * sizeof(float));
    check_time();
  }
  letter_head(keep_from, keep_to, out);
}

namespace {

// A block of the front end's frames: its first frame computed, its first frame kept, its end.
using front_block = std::array<long, 3>;

// A kernel other than its stride reads each output row's taps gathered, in parts of rows.
constexpr long k_gather_rows = 256;

// The window's T frames in blocks, each from its own stretch of samples (a block recomputes the
// quarter frame of input it shares with the next): at most 100 frames, and at least four blocks a
// thread where the window has frames for them, so the threads end together. Where the convolutions
// are oneDNN's (packed), every block is 100, 50, 25, 10 or 5 frames, so that its products meet the
// same few row counts in every window: the window's frames in blocks of the largest of these its
// length gives (as above), the frames left in the smaller ones, and the last few in a block of 5
// moved back to end at the window's end (its frames before them computed and dropped).
void lay_out_front_blocks(int T, int threads, bool packed, std::vector<front_block>& layout) {
  const int spread = std::clamp((T + 4 * threads - 1) / (4 * threads), 16, 100);
  const int block = packed ? std::min(T, spread >= 100 ? 100 : spread >= 50 ? 50 : 25) : spread;
  layout.clear();
  long at = 0;
  for (; at + block <= T; at += block) layout.push_back({at, at, at + block});
  if (at < T && !packed) layout.push_back({at, at, T});
  if (at < T && packed) {
    static constexpr int k_smaller[] = {50, 25, 10, 5};
    for (int size : k_smaller)
      for (; size < block && at + size <= T; at += size) layout.push_back({at, at, at + size});
    if (at < T) layout.push_back({T - 5, at, T});  // T > block >= 5 here
  }
}

// What the later convolutions gather at most (floats): their taps for k_gather_rows rows.
long gather_space(const std::vector<conv_weights>& convs) {
  long gather = 0;
  for (std::size_t l = 1; l < convs.size(); ++l)
    if (convs[l].packed && convs[l].kernel != convs[l].stride)
      gather = std::max<long>(gather, k_gather_rows * convs[l].kernel * convs[l].in);
  return gather;
}

// A block's space (floats): the first convolution's rows, the second's, the rows of a block moved
// back, the gathered taps (the first convolution's whole, the later ones' in parts: the same space).
struct block_space {
  long rows, need, need1, moved, gather_here, total;
};

block_space space_of(const front_block& fb, long n, int P, int R, const std::vector<conv_weights>& convs, long gather,
                     int feat) {
  const conv_weights& c0 = convs[0];
  const long f0 = fb[0], f_first = fb[1], f1 = fb[2];
  const long s0 = f0 * P, s1 = std::min(n, (f1 - 1) * P + R);
  block_space bs;
  bs.rows = (s1 - s0 - c0.kernel) / c0.stride + 1;
  bs.need = bs.rows * c0.out;
  const long rows1 = convs.size() > 1 ? (bs.rows - convs[1].kernel) / convs[1].stride + 1 : 0;
  bs.need1 = convs.size() > 1 ? rows1 * convs[1].out : 0;
  bs.moved = f_first - f0;  // frames of the block computed but dropped
  bs.gather_here = std::max(gather, c0.packed ? bs.rows * c0.kernel * c0.in : 0);
  bs.total = bs.need + bs.need1 + 16 + (bs.moved ? (f1 - f0) * feat : 0) + bs.gather_here;
  return bs;
}

// The first convolution's rows of samples x into a, with the group norm's scale and shift a
// channel and GELU: through oneDNN, each output row's taps side by side in gathered (the rows
// overlap in the input), the norm and GELU inside the product; else by rows, then a row pass.
void first_convolution(const conv_weights& c0, const float* x, long rows, const float* gn_scale, const float* gn_shift,
                       float* gathered, float* a) {
  const int ch0 = c0.out;
  if (c0.packed) {
    const long taps = static_cast<long>(c0.kernel) * c0.in;
    for (long r = 0; r < rows; ++r)
      std::memcpy(gathered + r * taps, x + r * c0.stride * c0.in, static_cast<std::size_t>(taps) * 4);
    c0.packed->run_scaled(static_cast<int>(rows), gathered, a, gn_scale, gn_shift);
    return;
  }
  conv_rows(x, 1, rows, c0.w, c0.kernel, c0.stride, ch0, a);
  for (long r = 0; r < rows; ++r) {
    float* row = a + r * ch0;
    for (int ch = 0; ch < ch0; ++ch) row[ch] = gelu_rational(row[ch] * gn_scale[ch] + gn_shift[ch]);
  }
}

// A later convolution over a's rows (width wide) into next rows of dst, with its bias and GELU:
// through oneDNN in place where its kernel is its stride, else over taps gathered k_gather_rows rows
// at a time; without oneDNN by rows, then a row pass.
void later_convolution(const conv_weights& cv, const float* a, int width, long next, float* gathered, float* dst) {
  if (cv.packed && cv.kernel == cv.stride) {
    cv.packed->run(static_cast<int>(next), a, dst, cv.stride * width);  // the rows read in place
  } else if (cv.packed) {
    const long taps = static_cast<long>(cv.kernel) * width;
    for (long r0 = 0; r0 < next; r0 += k_gather_rows) {
      const long part = std::min(k_gather_rows, next - r0);
      for (long r = 0; r < part; ++r)
        std::memcpy(gathered + r * taps, a + (r0 + r) * cv.stride * width, static_cast<std::size_t>(taps) * 4);
      cv.packed->run(static_cast<int>(part), gathered, dst + r0 * cv.out);
    }
  } else {
    conv_rows(a, width, next, cv.w, cv.kernel, cv.stride, cv.out, dst);
    for (long r = 0; r < next; ++r) {
      float* row = dst + r * cv.out;
      if (cv.b)
        for (int ch = 0; ch < cv.out; ++ch) row[ch] = gelu_rational(row[ch] + cv.b[ch]);
      else
        for (int ch = 0; ch < cv.out; ++ch) row[ch] = gelu_rational(row[ch]);
    }
  }
}

}  // namespace

void window_pass::front_end(const float* x, long n, int T, float* out) {
  // In blocks of frames (lay_out_front_blocks), each block on one thread in its own part of the
  // work space: the first convolution, then each later one, the last into the window's rows (a
  // block moved back into a space of its own, its kept frames copied out after).
  const int threads = state_.threads();
  const int P = c_.frame_step(), R = c_.receptive_field();
  const int feat = c_.conv_dim.back();
  const std::vector<conv_weights>& convs = w_.convs;
  const float* gn_scale = buf_.gn_scale.data();
  const float* gn_shift = buf_.gn_shift.data();
  const bool packed = convs.size() > 1 && convs.back().packed;
  const long gather = gather_space(convs);
  std::vector<front_block>& layout = buf_.front_blocks;
  lay_out_front_blocks(T, threads, packed, layout);
  std::size_t per_thread = 0;
  for (const front_block& fb : layout)
    per_thread = std::max(per_thread, lines_of(static_cast<std::size_t>(space_of(fb, n, P, R, convs, gather, feat).total)));
  float* const work = buf_.work.at_least(per_thread * threads);
  const int blocks = static_cast<int>(layout.size());
  state_.pool().run(blocks, [&](int b, int th) {
    const front_block& fb = layout[static_cast<std::size_t>(b)];
    const long f0 = fb[0], f_first = fb[1], f1 = fb[2];
    const block_space bs = space_of(fb, n, P, R, convs, gather, feat);
    const long moved = bs.moved;
    float* const s = work + per_thread * th;
    float* a = s;
    float* bb = s + bs.need;
    float* moved_out = s + bs.need + bs.need1 + 16;
    float* gathered = moved_out + (moved ? (f1 - f0) * feat : 0);
    long rows = bs.rows;
    first_convolution(convs[0], x + f0 * P, rows, gn_scale, gn_shift, gathered, a);
    int width = convs[0].out;
    for (std::size_t l = 1; l < convs.size(); ++l) {
      const conv_weights& cv = convs[l];
      const long next = (rows - cv.kernel) / cv.stride + 1;
      float* dst = l + 1 == convs.size() ? (moved ? moved_out : out + f0 * feat) : bb;
      later_convolution(cv, a, width, next, gathered, dst);
      rows = next;
      width = cv.out;
      if (l + 1 < convs.size()) std::swap(a, bb);
    }
    if (convs.size() == 1) std::memcpy(out + f0 * feat, a, static_cast<std::size_t>(rows) * feat * 4);
    if (moved && convs.size() > 1)
      std::memcpy(out + f_first * feat, moved_out + moved * feat, static_cast<std::size_t>(f1 - f_first) * feat * 4);
  });
}

void window_pass::project(const linear_weights& l, const float* x, int T, float* y, bool with_gelu) {
  if (l.q8)
    q8_linear_rows(state_.pool(), buf_.q8, x, T, *l.q8, l.b, y, with_gelu);
  else if (l.packed)
    rows::packed_rows(state_.pool(), x, T, 1, &l.packed, &y);  // its tail: the bias (and GELU)
  else
    rows::linear_rows(state_.pool(), x, T, l.w, l.b, l.in, l.out, y, with_gelu);
}

void window_pass::norm_rows(float* x, const float* add, int T, int width, const norm_weights& n) {
  const int parts = std::min(T, state_.threads() * 4);
  state_.pool().run(parts, [&](int part, int) {
    const int r0 = static_cast<int>(static_cast<long>(T) * part / parts);
    const int r1 = static_cast<int>(static_cast<long>(T) * (part + 1) / parts);
    if (!w_.steps) {
      xfmr::layer_norm_rows(x, add, r0, r1, width, n.g, n.b, c_.layer_norm_eps);
      return;
    }
    float* part_rows = x + static_cast<std::size_t>(r0) * width;
    if (add) rows::add_rows(part_rows, add + static_cast<std::size_t>(r0) * width, static_cast<std::size_t>(r1 - r0) * width);
    w_.steps->layer_norm(r1 - r0, width, part_rows, n.g, n.b);
  });
}

void window_pass::feature_projection(int T) {
  const int feat = c_.conv_dim.back();
  norm_rows(buf_.features.data(), nullptr, T, feat, w_.projection_norm);
  buf_.h.resize(static_cast<std::size_t>(T) * c_.hidden);
  project(w_.projection, buf_.features.data(), T, buf_.h.data(), false);
}

void window_pass::positional_conv(int T) {
  // Groups of channels, zero padding of kernel / 2, the frames past the input dropped. A group's
  // patches (frames x taps x channels) are made for blocks of frames, so that the scratch stays
  // small; the group's output is added only after all its blocks have read the input.
  const int H = c_.hidden, groups = c_.pos_groups, cg = H / groups, K = c_.pos_kernel, pad = K / 2;
  const std::size_t pk = static_cast<std::size_t>(K) * cg;
  const int block = 128;
  const std::size_t per_thread = lines_of(static_cast<std::size_t>(block) * pk + static_cast<std::size_t>(T) * cg);
  float* const work = buf_.work.at_least(per_thread * state_.threads());
  state_.pool().run(groups, [&](int g, int th) {
    float* patch = work + per_thread * th;
    float* y = patch + static_cast<std::size_t>(block) * pk;
    for (int t0 = 0; t0 < T; t0 += block) {
      const int rows = std::min(block, T - t0);
      std::memset(patch, 0, static_cast<std::size_t>(rows) * pk * 4);
      for (int t = t0; t < t0 + rows; ++t)
        for (int j = 0; j < K; ++j) {
          int src = t + j - pad;
          if (src < 0 || src >= T) continue;
          std::memcpy(patch + static_cast<std::size_t>(t - t0) * pk + static_cast<std::size_t>(j) * cg,
                      buf_.h.data() + static_cast<std::size_t>(src) * H + g * cg, cg * 4);
        }
      rows::gemm_nt(rows, cg, static_cast<int>(pk), 1.0f, patch, static_cast<int>(pk),
                    w_.pos_w + static_cast<std::size_t>(g) * cg * pk, static_cast<int>(pk), 0.0f,
                    y + static_cast<std::size_t>(t0) * cg, cg);
    }
    for (int t = 0; t < T; ++t)
      for (int i = 0; i < cg; ++i)
        buf_.h[static_cast<std::size_t>(t) * H + g * cg + i] += gelu_rational(y[t * cg + i] + w_.pos_b[g * cg + i]);
  });
  norm_rows(buf_.h.data(), nullptr, T, H, w_.encoder_norm);
}

void window_pass::attention(int T) {
  const int H = c_.hidden, heads = c_.heads, dh = H / heads;
  state_.pool().run(heads, [&](int hd, int th) {
    float* const s = scores_ + scores_each_ * th;
    if (w_.steps) {
      w_.steps->attention_head(T, hd, q_, k_, v_, s, ctx_);
      return;
    }
    xfmr::attention_head(matrix_sgemm(), T, H, hd, dh, q_, k_, v_, s, ctx_);
  });
}

void window_pass::encoder_layer(const layer_weights& l, int T, const layer_weights* next) {
  const int H = c_.hidden;
  const float* const qkv_w[3] = {l.q.w, l.k.w, l.v.w};
  const float* const qkv_b[3] = {l.q.b, l.k.b, l.v.b};
  float* const qkv_y[3] = {q_, k_, v_};
  if (l.q.q8 && l.k.q8 && l.v.q8) {
    const q8_matrix* const qkv_q8[3] = {l.q.q8, l.k.q8, l.v.q8};
    q8_qkv_rows(state_.pool(), buf_.q8, buf_.h.data(), T, qkv_q8, qkv_b, qkv_y, q8_ready_);
  } else if (l.q.packed && l.k.packed && l.v.packed) {
    const packed_matmul* const qkv_p[3] = {l.q.packed, l.k.packed, l.v.packed};
    rows::packed_rows(state_.pool(), buf_.h.data(), T, 3, qkv_p, qkv_y);
  } else {
    rows::qkv_rows(state_.pool(), buf_.h.data(), T, H, qkv_w, qkv_b, qkv_y);
  }
  attention(T);
  q8_ready_ = false;
  if (q8_tail_packed(l)) {
    // The next layer's query, key and value products read the rows this step quantises.
    const bool quantise_next = next && next->q.q8 && next->q.q8->packed && next->k.q8 && next->k.q8->packed &&
                               next->v.q8 && next->v.q8->packed;
    const int H = c_.hidden;
    const rows_norm norm = [&](float* x, int m, const norm_weights& n) {
      if (w_.steps)
        w_.steps->layer_norm(m, H, x, n.g, n.b);
      else
        xfmr::layer_norm_rows(x, nullptr, 0, m, H, n.g, n.b, c_.layer_norm_eps);
    };
    q8_layer_tail(state_.pool(), buf_.q8, l, ctx_, buf_.h.data(), T, norm,
                  quantise_next ? &buf_.q8 : nullptr);
    q8_ready_ = quantise_next;
    return;
  }
  residual(l.o, ctx_, T, l.ln);
  project(l.ff1, buf_.h.data(), T, wide_, true);  // over the queries, keys, values and contexts, all read
  residual(l.ff2, wide_, T, l.final_ln);
}

void window_pass::residual(const linear_weights& l, const float* x, int T, const norm_weights& n) {
  float* h = buf_.h.data();
  if (!l.q8 && l.packed) {
    rows::packed_rows(state_.pool(), x, T, 1, &l.packed, &h);  // its tail adds the bias and h
    norm_rows(h, nullptr, T, c_.hidden, n);
  } else {
    project(l, x, T, tmp_, false);
    norm_rows(h, tmp_, T, c_.hidden, n);
  }
}

void window_pass::letter_head(long keep_from, long keep_to, float* out) {
  const int H = c_.hidden, V = c_.vocab;
  const int kept = static_cast<int>(keep_to - keep_from);
  rows::gemm_nt(kept, V, H, 1.0f, buf_.h.data() + keep_from * H, H, w_.head.w, H, 0.0f, out, V);
  for (int t = 0; t < kept; ++t) {
    float* row = out + static_cast<std::size_t>(t) * V;
    double m = -INFINITY;
    for (int i = 0; i < V; ++i) {
      row[i] += w_.head.b[i];
      m = std::max<double>(m, row[i]);
    }
    double sum = 0;
    for (int i = 0; i < V; ++i) sum += std::exp(row[i] - m);
    double lse = m + std::log(sum);
    for (int i = 0; i < V; ++i) row[i] = static_cast<float>(row[i] - lse);
  }
}

}  // namespace w2v
