#include "engine/nn/w2v/w2v_net.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <set>
#include <system_error>

#include <cblas.h>

#include "engine/nn/w2v/weights_stager.h"
#include "engine/nn/w2v/worker_pool.h"

extern "C" void openblas_set_num_threads(int threads);

namespace w2v {

namespace {

// The matrix library's own threads are held at one for the whole process, once: each pass
// runs its products on its own threads (worker_pool), so passes running at once never change
// each other's thread counts.
void single_threaded_blas() {
  static std::once_flag once;
  std::call_once(once, [] { openblas_set_num_threads(1); });
}

// C (m x n, ldc) = alpha A (m x k, lda) B^T (B: n x k, ldb) + beta C.
inline void gemm_nt(int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                    float beta, float* c, int ldc) {
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

// erf in single precision by a rational function of x on [-4, 4] (erf is +-1 in single precision
// outside): within 4.2e-7 of the exact value, without branches, so that the loops over a row
// vectorise; the library's erff was an eighth of a pass.
inline float erf_rational(float x) {
  x = std::min(4.0f, std::max(-4.0f, x));
  const float x2 = x * x;
  float p = -2.72614225801306e-10f;
  p = p * x2 + 2.77068142495902e-08f;
  p = p * x2 - 2.10102402082508e-06f;
  p = p * x2 - 5.69250639462346e-05f;
  p = p * x2 - 7.34990630326855e-04f;
  p = p * x2 - 2.95459980854025e-03f;
  p = p * x2 - 1.60960333262415e-02f;
  float q = -1.45660718464996e-05f;
  q = q * x2 - 2.13374055278905e-04f;
  q = q * x2 - 1.68282697438203e-03f;
  q = q * x2 - 7.37332916720468e-03f;
  q = q * x2 - 1.42647390514189e-02f;
  return x * p / q;
}

// e^x for x <= 0 (a softmax's terms after their maximum) in single precision: x = n ln 2 + r with
// |r| <= ln 2 / 2, e^r by Cephes' polynomial, 2^n put into the exponent; within 2 ulp of expf,
// 0 below -87 (where expf is subnormal). Branch-free, so that a row's loop vectorises.
inline float exp_nonpositive(float x) {
  x = std::max(x, -87.0f);
  const int n = static_cast<int>(x * 1.44269504088896341f - 0.5f);  // round(x / ln 2), x <= 0
  const float fn = static_cast<float>(n);
  const float r = (x - fn * 0.693359375f) + fn * 2.12194440e-4f;
  float p = 1.9875691500e-4f;
  p = p * r + 1.3981999507e-3f;
  p = p * r + 8.3334519073e-3f;
  p = p * r + 4.1665795894e-2f;
  p = p * r + 1.6666665459e-1f;
  p = p * r + 5.0000001201e-1f;
  const float y = p * r * r + r + 1.0f;
  const std::uint32_t bits = static_cast<std::uint32_t>(n + 127) << 23;
  float scale;
  std::memcpy(&scale, &bits, 4);
  return y * scale;
}

// The exact GELU, x Phi(x).
inline float gelu(float x) { return 0.5f * x * (1.0f + erf_rational(x * 0.70710678118654752f)); }

std::string shape_text(const std::vector<std::int64_t>& s) {
  std::string t = "[";
  for (std::size_t i = 0; i < s.size(); ++i) t += (i ? ", " : "") + std::to_string(s[i]);
  return t + "]";
}

// Rows [r0, r1) of x (width n) replaced by their layer norm (eps), optionally after adding add.
void layer_norm_rows(float* x, const float* add, int r0, int r1, int n, const float* g, const float* b, double eps) {
  for (int r = r0; r < r1; ++r) {
    float* row = x + static_cast<std::size_t>(r) * n;
    if (add) {
      const float* a = add + static_cast<std::size_t>(r) * n;
      for (int i = 0; i < n; ++i) row[i] += a[i];
    }
    double s = 0, ss = 0;
    for (int i = 0; i < n; ++i) s += row[i];
    double mean = s / n;
    for (int i = 0; i < n; ++i) {
      double d = row[i] - mean;
      ss += d * d;
    }
    float inv = static_cast<float>(1.0 / std::sqrt(ss / n + eps));
    float m = static_cast<float>(mean);
    for (int i = 0; i < n; ++i) row[i] = (row[i] - m) * inv * g[i] + b[i];
  }
}

// Splits [0, n) into parts of whole multiples of 16 for the threads' share of a product's columns.
int column_parts(int n, int threads) {
  int parts = std::min(threads, std::max(1, n / 32));
  return parts;
}
void column_range(int n, int parts, int part, int* c0, int* c1) {
  int step = ((n + parts - 1) / parts + 15) / 16 * 16;
  *c0 = std::min(n, part * step);
  *c1 = std::min(n, *c0 + step);
}

// Y (rows x out) = X W^T + b, then GELU when asked; columns over the pool's threads.
void linear_rows(worker_pool& pool, const float* x, int rows, const float* w, const float* b, int in, int out,
                 float* y, bool with_gelu) {
  int parts = column_parts(out, pool.threads());
  pool.run(parts, [&](int part, int) {
    int c0, c1;
    column_range(out, parts, part, &c0, &c1);
    if (c1 <= c0) return;
    gemm_nt(rows, c1 - c0, in, 1.0f, x, in, w + static_cast<std::size_t>(c0) * in, in, 0.0f, y + c0, out);
    for (int r = 0; r < rows; ++r) {
      float* row = y + static_cast<std::size_t>(r) * out;
      if (with_gelu)
        for (int c = c0; c < c1; ++c) row[c] = gelu(row[c] + b[c]);
      else
        for (int c = c0; c < c1; ++c) row[c] += b[c];
    }
  });
}

// The query, key and value projections of one input in one step (their columns' parts together,
// so that the threads share three products' work between two waits instead of six).
void qkv_rows(worker_pool& pool, const float* x, int rows, int width, const float* const w[3], const float* const b[3],
              float* const y[3]) {
  const int parts = column_parts(width, pool.threads());
  pool.run(3 * parts, [&](int item, int) {
    const int m = item / parts, part = item % parts;
    int c0, c1;
    column_range(width, parts, part, &c0, &c1);
    if (c1 <= c0) return;
    gemm_nt(rows, c1 - c0, width, 1.0f, x, width, w[m] + static_cast<std::size_t>(c0) * width, width, 0.0f,
            y[m] + c0, width);
    for (int r = 0; r < rows; ++r) {
      float* row = y[m] + static_cast<std::size_t>(r) * width;
      for (int c = c0; c < c1; ++c) row[c] += b[m][c];
    }
  });
}

// A convolution of valid padding over time-major input (rows x in) into (out_rows x out), the
// kernel's taps in runs of at most stride taps so that each run reads the input in place (a
// run's rows lie stride x in values apart and hold run x in consecutive values).
void conv_rows(const float* x, int in, long out_rows, const float* w, int kernel, int stride, int out, float* y) {
  const int ldw = kernel * in;
  for (int t0 = 0; t0 < kernel; t0 += stride) {
    int run = std::min(stride, kernel - t0);
    gemm_nt(static_cast<int>(out_rows), out, run * in, 1.0f, x + static_cast<std::size_t>(t0) * in, stride * in,
            w + static_cast<std::size_t>(t0) * in, ldw, t0 == 0 ? 0.0f : 1.0f, y, out);
  }
}

}  // namespace

struct net::window_buffers {
  std::vector<float> features;  // frames x conv_dim.back()
  std::vector<float> h, q, k, v, ctx, tmp;  // frames x hidden
  std::vector<float> wide;  // frames x intermediate
  std::vector<std::vector<float>> scratch;  // per thread
  std::vector<double> stats;  // per front-end block: sum, sum of squares per channel
  std::vector<float> gn_scale, gn_shift;  // the first layer's group norm over the whole input
};

std::unique_ptr<model> model::load(const std::string& folder, std::string* error) {
  return load(folder, load_options(), error);
}

std::unique_ptr<model> model::load(const std::string& folder, const load_options& options, std::string* error) {
  return net::open(folder, options, error);
}

std::unique_ptr<net> net::open(const std::string& folder, const load_options& options, std::string* error) {
  std::string local;
  if (!error) error = &local;
  try {
    std::unique_ptr<net> n(new net());
    n->options_ = options;
    n->options_.chunk_frames = std::max(1, options.chunk_frames);
    n->options_.context_frames = std::max(0, options.context_frames);
    // One path: the weights in the staged form (made by the staging step where no good copy is
    // there), every tensor bound in place.
    if (!read_net_config(folder, &n->config_, &n->letters_, error) ||
        !stage_weights(folder, n->config_, options.stage_folder, &n->file_, &n->load_note_, error) ||
        !n->bind(error))
      return nullptr;
    single_threaded_blas();
    return n;
  } catch (const std::bad_alloc&) {
    *error = "not enough memory to load the model in " + folder;
    return nullptr;
  }
}

const float* net::tensor_f32(const std::string& name, const std::vector<std::int64_t>& shape, std::string* error) {
  const safetensors_file::tensor* t = file_.find(name);
  if (!t) {
    *error = "the staged weights have no tensor " + name;
    return nullptr;
  }
  const unsigned char* p = file_.data(*t);
  if (t->shape != shape || t->dtype != "F32" || reinterpret_cast<std::uintptr_t>(p) % 64 != 0) {
    *error = "the staged weights' tensor " + name + " is not F32 " + shape_text(shape) + " on a 64-byte boundary";
    return nullptr;
  }
  bound_.insert(name);
  return reinterpret_cast<const float*>(p);
}

bool net::bind_linear(const std::string& prefix, int out, int in, linear* l, std::string* error) {
  l->out = out;
  l->in = in;
  l->w = tensor_f32(prefix + ".weight", {out, in}, error);
  if (!l->w) return false;
  l->b = tensor_f32(prefix + ".bias", {out}, error);
  return l->b != nullptr;
}

bool net::bind_norm(const std::string& prefix, int n, norm* l, std::string* error) {
  l->g = tensor_f32(prefix + ".weight", {n}, error);
  if (!l->g) return false;
  l->b = tensor_f32(prefix + ".bias", {n}, error);
  return l->b != nullptr;
}

bool net::bind(std::string* error) {
  const net_config& c = config_;
  const std::string fe = "wav2vec2.feature_extractor.conv_layers.";
  int in = 1;
  for (std::size_t i = 0; i < c.conv_dim.size(); ++i) {
    conv cv;
    cv.in = in;
    cv.out = c.conv_dim[i];
    cv.kernel = c.conv_kernel[i];
    cv.stride = c.conv_stride[i];
    const std::string p = fe + std::to_string(i) + ".conv.";
    cv.w = tensor_f32(p + "weight.taps", {cv.out, cv.kernel, cv.in}, error);
    if (!cv.w) return false;
    if (c.conv_bias) {
      cv.b = tensor_f32(p + "bias", {cv.out}, error);
      if (!cv.b) return false;
    }
    convs_.push_back(std::move(cv));
    in = c.conv_dim[i];
  }
  const std::string pc = "wav2vec2.encoder.pos_conv_embed.conv.";
  const int feat = c.conv_dim.back();
  if (!bind_norm(fe + "0.layer_norm", c.conv_dim[0], &group_norm_, error) ||
      !bind_norm("wav2vec2.feature_projection.layer_norm", feat, &projection_norm_, error) ||
      !bind_linear("wav2vec2.feature_projection.projection", c.hidden, feat, &projection_, error) ||
      !(pos_w_ = tensor_f32(pc + "weight.folded", {c.hidden, c.pos_kernel, c.hidden / c.pos_groups}, error)) ||
      !(pos_b_ = tensor_f32(pc + "bias", {c.hidden}, error)) ||
      !bind_norm("wav2vec2.encoder.layer_norm", c.hidden, &encoder_norm_, error))
    return false;
  layers_.resize(c.layers);
  for (int i = 0; i < c.layers; ++i) {
    const std::string p = "wav2vec2.encoder.layers." + std::to_string(i) + ".";
    layer& l = layers_[i];
    if (!bind_linear(p + "attention.q_proj", c.hidden, c.hidden, &l.q, error) ||
        !bind_linear(p + "attention.k_proj", c.hidden, c.hidden, &l.k, error) ||
        !bind_linear(p + "attention.v_proj", c.hidden, c.hidden, &l.v, error) ||
        !bind_linear(p + "attention.out_proj", c.hidden, c.hidden, &l.o, error) ||
        !bind_norm(p + "layer_norm", c.hidden, &l.ln, error) ||
        !bind_linear(p + "feed_forward.intermediate_dense", c.intermediate, c.hidden, &l.ff1, error) ||
        !bind_linear(p + "feed_forward.output_dense", c.hidden, c.intermediate, &l.ff2, error) ||
        !bind_norm(p + "final_layer_norm", c.hidden, &l.final_ln, error))
      return false;
  }
  if (!bind_linear("lm_head", c.vocab, c.hidden, &head_, error)) return false;
  // Every tensor of the staged form has its place: one left over means the staging and the
  // network disagree on the layout.
  for (const auto& [name, t] : file_.tensors())
    if (!bound_.count(name)) {
      *error = "the staged weights hold the tensor " + name + ", which the network does not bind";
      return false;
    }
  return true;
}

void net::group_norm_of(const float* x, long n, worker_pool& pool, window_buffers& buf) const {
  // The group norm after the first convolution takes each channel's mean and variance over the
  // whole input: a pass over the first convolution's output (cheap: one input channel), in
  // blocks so that memory stays bounded, gathers them.
  const conv& c0 = convs_[0];
  const int threads = pool.threads();
  const long rows0 = (n - c0.kernel) / c0.stride + 1;
  const int ch0 = c0.out;
  const long stat_block = 4096;
  const int stat_blocks = static_cast<int>((rows0 + stat_block - 1) / stat_block);
  buf.stats.assign(static_cast<std::size_t>(stat_blocks) * 2 * ch0, 0.0);
  buf.scratch.resize(threads);
  pool.run(stat_blocks, [&](int b, int th) {
    long r0 = b * stat_block, r = std::min(stat_block, rows0 - r0);
    std::vector<float>& s = buf.scratch[th];
    s.resize(static_cast<std::size_t>(r) * ch0);
    conv_rows(x + r0 * c0.stride, 1, r, c0.w, c0.kernel, c0.stride, ch0, s.data());
    double* sum = buf.stats.data() + static_cast<std::size_t>(b) * 2 * ch0;
    double* sq = sum + ch0;
    for (long t = 0; t < r; ++t) {
      const float* row = s.data() + t * ch0;
      for (int ch = 0; ch < ch0; ++ch) {
        double v = row[ch] + (c0.b ? c0.b[ch] : 0.0f);
        sum[ch] += v;
        sq[ch] += v * v;
      }
    }
  });
  buf.gn_scale.resize(ch0);
  buf.gn_shift.resize(ch0);
  for (int ch = 0; ch < ch0; ++ch) {
    double s = 0, q = 0;
    for (int b = 0; b < stat_blocks; ++b) {
      s += buf.stats[static_cast<std::size_t>(b) * 2 * ch0 + ch];
      q += buf.stats[static_cast<std::size_t>(b) * 2 * ch0 + ch0 + ch];
    }
    double mean = s / rows0, var = std::max(0.0, q / rows0 - mean * mean);
    double scale = group_norm_.g[ch] / std::sqrt(var + 1e-5);
    buf.gn_scale[ch] = static_cast<float>(scale);
    buf.gn_shift[ch] = static_cast<float>(group_norm_.b[ch] - mean * scale + (c0.b ? c0.b[ch] * scale : 0.0));
  }
}

void net::run_window(const float* x, long n, worker_pool& pool, window_buffers& buf, long keep_from, long keep_to,
                     float* out) const {
  const net_config& c = config_;
  const int threads = pool.threads();
  const int T = static_cast<int>(c.frames_of(n));
  const int P = c.frame_step(), R = c.receptive_field();
  const int H = c.hidden, feat = c.conv_dim.back();
  const conv& c0 = convs_[0];
  const int ch0 = c0.out;
  const float* gn_scale = buf.gn_scale.data();
  const float* gn_shift = buf.gn_shift.data();
  buf.scratch.resize(threads);

  // Front end, in blocks of frames, each from its own stretch of samples (a block recomputes the
  // quarter frame of input it shares with the next): at most 100 frames, and at least four
  // blocks a thread where the window has frames for them, so the threads end together.
  buf.features.resize(static_cast<std::size_t>(T) * feat);
  const int block = std::clamp((T + 4 * threads - 1) / (4 * threads), 16, 100);
  const int blocks = (T + block - 1) / block;
  pool.run(blocks, [&](int b, int th) {
    const long f0 = static_cast<long>(b) * block, f1 = std::min<long>(T, f0 + block);
    const long s0 = f0 * P, s1 = std::min(n, (f1 - 1) * P + R);
    std::vector<float>& s = buf.scratch[th];
    long len = s1 - s0;
    long rows = (len - c0.kernel) / c0.stride + 1;
    long need = rows * ch0;
    long rows1 = convs_.size() > 1 ? (rows - convs_[1].kernel) / convs_[1].stride + 1 : 0;
    long need1 = convs_.size() > 1 ? rows1 * convs_[1].out : 0;
    s.resize(static_cast<std::size_t>(need + need1 + 16));
    float* a = s.data();
    float* bb = s.data() + need;
    conv_rows(x + s0, 1, rows, c0.w, c0.kernel, c0.stride, ch0, a);
    for (long r = 0; r < rows; ++r) {
      float* row = a + r * ch0;
      for (int ch = 0; ch < ch0; ++ch) row[ch] = gelu(row[ch] * gn_scale[ch] + gn_shift[ch]);
    }
    int width = ch0;
    for (std::size_t l = 1; l < convs_.size(); ++l) {
      const conv& cv = convs_[l];
      long next = (rows - cv.kernel) / cv.stride + 1;
      float* dst = l + 1 == convs_.size() ? buf.features.data() + f0 * feat : bb;
      conv_rows(a, width, next, cv.w, cv.kernel, cv.stride, cv.out, dst);
      for (long r = 0; r < next; ++r) {
        float* row = dst + r * cv.out;
        if (cv.b)
          for (int ch = 0; ch < cv.out; ++ch) row[ch] = gelu(row[ch] + cv.b[ch]);
        else
          for (int ch = 0; ch < cv.out; ++ch) row[ch] = gelu(row[ch]);
      }
      rows = next;
      width = cv.out;
      if (l + 1 < convs_.size()) std::swap(a, bb);
    }
    if (convs_.size() == 1) std::memcpy(buf.features.data() + f0 * feat, a, static_cast<std::size_t>(rows) * feat * 4);
  });

  // Feature projection.
  const int row_parts = std::min(T, threads * 4);
  auto row_range = [&](int part, int* r0, int* r1) {
    *r0 = static_cast<int>(static_cast<long>(T) * part / row_parts);
    *r1 = static_cast<int>(static_cast<long>(T) * (part + 1) / row_parts);
  };
  pool.run(row_parts, [&](int part, int) {
    int r0, r1;
    row_range(part, &r0, &r1);
    layer_norm_rows(buf.features.data(), nullptr, r0, r1, feat, projection_norm_.g, projection_norm_.b,
                    c.layer_norm_eps);
  });
  const std::size_t TH = static_cast<std::size_t>(T) * H;
  buf.h.resize(TH);
  linear_rows(pool, buf.features.data(), T, projection_.w, projection_.b, feat, H, buf.h.data(), false);

  // Positional convolution (groups of channels, zero padding of kernel / 2, the frames past the
  // input dropped), GELU, added to the input; then the encoder's layer norm.
  const int groups = c.pos_groups, cg = H / groups, K = c.pos_kernel, pad = K / 2;
  // A group's patches (frames x taps x channels) are made for blocks of frames, so that the
  // scratch stays small; the group's output is added only after all its blocks have read the input.
  pool.run(groups, [&](int g, int th) {
    std::vector<float>& s = buf.scratch[th];
    const std::size_t pk = static_cast<std::size_t>(K) * cg;
    const int block = 128;
    s.resize(static_cast<std::size_t>(block) * pk + static_cast<std::size_t>(T) * cg);
    float* patch = s.data();
    float* y = s.data() + static_cast<std::size_t>(block) * pk;
    for (int t0 = 0; t0 < T; t0 += block) {
      const int rows = std::min(block, T - t0);
      std::memset(patch, 0, static_cast<std::size_t>(rows) * pk * 4);
      for (int t = t0; t < t0 + rows; ++t)
        for (int j = 0; j < K; ++j) {
          int src = t + j - pad;
          if (src < 0 || src >= T) continue;
          std::memcpy(patch + static_cast<std::size_t>(t - t0) * pk + static_cast<std::size_t>(j) * cg,
                      buf.h.data() + static_cast<std::size_t>(src) * H + g * cg, cg * 4);
        }
      gemm_nt(rows, cg, static_cast<int>(pk), 1.0f, patch, static_cast<int>(pk),
              pos_w_ + static_cast<std::size_t>(g) * cg * pk, static_cast<int>(pk), 0.0f,
              y + static_cast<std::size_t>(t0) * cg, cg);
    }
    for (int t = 0; t < T; ++t)
      for (int i = 0; i < cg; ++i)
        buf.h[static_cast<std::size_t>(t) * H + g * cg + i] += gelu(y[t * cg + i] + pos_b_[g * cg + i]);
  });
  pool.run(row_parts, [&](int part, int) {
    int r0, r1;
    row_range(part, &r0, &r1);
    layer_norm_rows(buf.h.data(), nullptr, r0, r1, H, encoder_norm_.g, encoder_norm_.b, c.layer_norm_eps);
  });

  // The post-norm layers.
  const int heads = c.heads, dh = H / heads;
  const float scale = 1.0f / std::sqrt(static_cast<float>(dh));
  buf.q.resize(TH);
  buf.k.resize(TH);
  buf.v.resize(TH);
  buf.ctx.resize(TH);
  buf.tmp.resize(TH);
  buf.wide.resize(static_cast<std::size_t>(T) * c.intermediate);
  for (const layer& l : layers_) {
    const float* const qkv_w[3] = {l.q.w, l.k.w, l.v.w};
    const float* const qkv_b[3] = {l.q.b, l.k.b, l.v.b};
    float* const qkv_y[3] = {buf.q.data(), buf.k.data(), buf.v.data()};
    qkv_rows(pool, buf.h.data(), T, H, qkv_w, qkv_b, qkv_y);
    pool.run(heads, [&](int hd, int th) {
      std::vector<float>& s = buf.scratch[th];
      s.resize(static_cast<std::size_t>(T) * T);
      gemm_nt(T, T, dh, scale, buf.q.data() + hd * dh, H, buf.k.data() + hd * dh, H, 0.0f, s.data(), T);
      for (int t = 0; t < T; ++t) {
        float* row = s.data() + static_cast<std::size_t>(t) * T;
        float m = *std::max_element(row, row + T);
        float sum = 0;
        for (int u = 0; u < T; ++u) row[u] = exp_nonpositive(row[u] - m);
        for (int u = 0; u < T; ++u) sum += row[u];
        float inv = 1.0f / sum;
        for (int u = 0; u < T; ++u) row[u] *= inv;
      }
      cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, T, dh, T, 1.0f, s.data(), T, buf.v.data() + hd * dh, H,
                  0.0f, buf.ctx.data() + hd * dh, H);
    });
    linear_rows(pool, buf.ctx.data(), T, l.o.w, l.o.b, H, H, buf.tmp.data(), false);
    pool.run(row_parts, [&](int part, int) {
      int r0, r1;
      row_range(part, &r0, &r1);
      layer_norm_rows(buf.h.data(), buf.tmp.data(), r0, r1, H, l.ln.g, l.ln.b, c.layer_norm_eps);
    });
    linear_rows(pool, buf.h.data(), T, l.ff1.w, l.ff1.b, H, c.intermediate, buf.wide.data(), true);
    linear_rows(pool, buf.wide.data(), T, l.ff2.w, l.ff2.b, c.intermediate, H, buf.tmp.data(), false);
    pool.run(row_parts, [&](int part, int) {
      int r0, r1;
      row_range(part, &r0, &r1);
      layer_norm_rows(buf.h.data(), buf.tmp.data(), r0, r1, H, l.final_ln.g, l.final_ln.b, c.layer_norm_eps);
    });
  }

  // The letter head and log-softmax of the kept frames.
  const int V = c.vocab;
  const int kept = static_cast<int>(keep_to - keep_from);
  gemm_nt(kept, V, H, 1.0f, buf.h.data() + keep_from * H, H, head_.w, H, 0.0f, out, V);
  for (int t = 0; t < kept; ++t) {
    float* row = out + static_cast<std::size_t>(t) * V;
    double m = -INFINITY;
    for (int i = 0; i < V; ++i) {
      row[i] += head_.b[i];
      m = std::max<double>(m, row[i]);
    }
    double sum = 0;
    for (int i = 0; i < V; ++i) sum += std::exp(row[i] - m);
    double lse = m + std::log(sum);
    for (int i = 0; i < V; ++i) row[i] = static_cast<float>(row[i] - lse);
  }
}

int net::forward(const float* samples, std::size_t count, int threads, letter_posteriors* out,
                 std::string* error) const {
  std::string local;
  if (!error) error = &local;
  if (!out || (!samples && count > 0)) {
    *error = "forward: no samples or no place for the posteriors";
    return forward_bad_call;
  }
  const net_config& c = config_;
  out->tokens = c.vocab;
  out->frame_seconds = static_cast<double>(c.frame_step()) / c.sampling_rate;
  out->frames = 0;
  out->logprob.clear();
  try {
    double sum = 0, sq = 0;
    for (std::size_t i = 0; i < count; ++i) {
      if (!std::isfinite(samples[i])) {
        *error = "forward: sample " + std::to_string(i) + " is not a finite number";
        return forward_bad_samples;
      }
      sum += samples[i];
    }
    const long F = c.frames_of(static_cast<long>(count));
    if (F <= 0) return forward_ok;
    if (F > (1L << 24)) {
      *error = "forward: the input is too long";
      return forward_bad_call;
    }
    // Zero mean and unit variance over the whole input, as the hub's feature extractor does.
    std::vector<float> x(samples, samples + count);
    if (c.do_normalize) {
      double mean = sum / count;
      for (std::size_t i = 0; i < count; ++i) sq += (samples[i] - mean) * (samples[i] - mean);
      double inv = 1.0 / std::sqrt(sq / count + 1e-7);
      for (std::size_t i = 0; i < count; ++i) x[i] = static_cast<float>((samples[i] - mean) * inv);
    }
    out->logprob.resize(static_cast<std::size_t>(F) * c.vocab);
    out->frames = static_cast<int>(F);
    threads = std::clamp(threads, 1, 64);
    worker_pool pool(threads);
    window_buffers buf;
    const long chunk = options_.chunk_frames, ctx = options_.context_frames;
    const long P = c.frame_step(), R = c.receptive_field();
    group_norm_of(x.data(), static_cast<long>(count), pool, buf);
    if (F <= chunk + 2 * ctx) {
      run_window(x.data(), static_cast<long>(count), pool, buf, 0, F, out->logprob.data());
      return forward_ok;
    }
    for (long f0 = 0; f0 < F; f0 += chunk) {
      const long f1 = std::min(F, f0 + chunk);
      const long w0 = std::max(0L, f0 - ctx), w1 = std::min(F, f1 + ctx);
      const long s0 = w0 * P, s1 = w1 == F ? static_cast<long>(count) : (w1 - 1) * P + R;
      run_window(x.data() + s0, s1 - s0, pool, buf, f0 - w0, f1 - w0,
                 out->logprob.data() + static_cast<std::size_t>(f0) * c.vocab);
    }
    return forward_ok;
  } catch (const std::bad_alloc&) {
    out->frames = 0;
    out->logprob.clear();
    *error = "forward: not enough memory";
    return forward_no_memory;
  } catch (const std::system_error& e) {  // a worker thread that could not start
    out->frames = 0;
    out->logprob.clear();
    *error = std::string("forward: cannot start its threads (") + e.what() + ")";
    return forward_no_memory;
  }
}

}  // namespace w2v
