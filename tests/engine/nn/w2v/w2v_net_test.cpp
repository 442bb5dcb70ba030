// The speech network's forward pass on tiny generated models in the hub's layout, against a
// double-precision pass written out plainly here; chunked inputs, short and odd inputs, the
// refusals of malformed model folders and samples; the pass over audio arriving in pieces; the
// pass's time bound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <thread>

#include "engine/nn/w2v/pass_clock.h"
#include "engine/nn/w2v/stream_pass.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"
#include "engine/nn/w2v/w2v_model.h"

namespace {

using w2v::testutil::tiny_shape;
using w2v::testutil::tiny_weights;
using matrix = std::vector<std::vector<double>>;  // rows of time

// ---- the reference pass, in double precision -------------------------------------------------

double gelu(double x) { return 0.5 * x * (1.0 + std::erf(x / std::sqrt(2.0))); }

struct reference {
  const tiny_shape& s;
  const tiny_weights& w;

  const std::vector<float>& t(const std::string& name) const { return w.at(name).values; }

  void layer_norm(std::vector<double>& row, const std::string& p) const {
    const auto& g = t(p + ".weight");
    const auto& b = t(p + ".bias");
    double mean = 0, var = 0;
    for (double v : row) mean += v;
    mean /= row.size();
    for (double v : row) var += (v - mean) * (v - mean);
    var /= row.size();
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = (row[i] - mean) / std::sqrt(var + s.layer_norm_eps) * g[i] + b[i];
  }

  matrix linear(const matrix& x, const std::string& p, int out) const {
    const auto& W = t(p + ".weight");
    const auto& B = t(p + ".bias");
    matrix y(x.size(), std::vector<double>(out));
    for (std::size_t r = 0; r < x.size(); ++r)
      for (int o = 0; o < out; ++o) {
        double a = B[o];
        for (std::size_t i = 0; i < x[r].size(); ++i) a += W[o * x[r].size() + i] * x[r][i];
        y[r][o] = a;
      }
    return y;
  }

  // The log-posteriors (frames x vocab) of raw samples: zero mean and unit variance, then the net.
  matrix run(const std::vector<float>& samples) const { return run_window(normalised(samples)); }

  static std::vector<float> normalised(const std::vector<float>& samples) {
    const std::size_t n = samples.size();
    double mean = 0, var = 0;
    for (float v : samples) mean += v;
    mean /= n;
    for (float v : samples) var += (v - mean) * (v - mean);
    var /= n;
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>((samples[i] - mean) / std::sqrt(var + 1e-7));
    return out;
  }

  // The first convolution's output (rows x channels) of samples.
  matrix first_conv(const std::vector<float>& samples) const {
    const int K = s.conv_kernel[0], S = s.conv_stride[0], out = s.conv_dim[0];
    const std::string p = "wav2vec2.feature_extractor.conv_layers.0.";
    const auto& W = t(p + "conv.weight");
    const std::size_t rows = (samples.size() - K) / S + 1;
    matrix y(rows, std::vector<double>(out));
    for (std::size_t r = 0; r < rows; ++r)
      for (int o = 0; o < out; ++o) {
        double a = s.conv_bias ? t(p + "conv.bias")[o] : 0.0;
        for (int j = 0; j < K; ++j) a += W[o * K + j] * samples[r * S + j];
        y[r][o] = a;
      }
    return y;
  }

  // The network over samples as given; the first layer's group norm takes its statistics over
  // norm_from (the whole input a window is part of) when given.
  matrix run_window(const std::vector<float>& samples, const std::vector<float>* norm_from = nullptr) const {
    const std::size_t n = samples.size();
    matrix x(n, std::vector<double>(1));
    for (std::size_t i = 0; i < n; ++i) x[i][0] = samples[i];
    // The front end.
    for (std::size_t l = 0; l < s.conv_dim.size(); ++l) {
      const int K = s.conv_kernel[l], S = s.conv_stride[l], out = s.conv_dim[l], in = static_cast<int>(x[0].size());
      const std::string p = "wav2vec2.feature_extractor.conv_layers." + std::to_string(l) + ".";
      const auto& W = t(p + "conv.weight");
      const std::size_t rows = (x.size() - K) / S + 1;
      matrix y(rows, std::vector<double>(out));
      for (std::size_t r = 0; r < rows; ++r)
        for (int o = 0; o < out; ++o) {
          double a = s.conv_bias ? t(p + "conv.bias")[o] : 0.0;
          for (int i = 0; i < in; ++i)
            for (int j = 0; j < K; ++j) a += W[(o * in + i) * K + j] * x[r * S + j][i];
          y[r][o] = a;
        }
      if (l == 0) {  // group norm: each channel over time
        const auto& g = t(p + "layer_norm.weight");
        const auto& b = t(p + "layer_norm.bias");
        const matrix stats = norm_from ? first_conv(*norm_from) : y;
        for (int o = 0; o < out; ++o) {
          double m = 0, v = 0;
          for (auto& row : stats) m += row[o];
          m /= stats.size();
          for (auto& row : stats) v += (row[o] - m) * (row[o] - m);
          v /= stats.size();
          for (auto& row : y) row[o] = (row[o] - m) / std::sqrt(v + 1e-5) * g[o] + b[o];
        }
      }
      for (auto& row : y)
        for (double& v : row) v = gelu(v);
      x = std::move(y);
    }
    const std::size_t T = x.size();
    for (auto& row : x) layer_norm(row, "wav2vec2.feature_projection.layer_norm");
    matrix h = linear(x, "wav2vec2.feature_projection.projection", s.hidden);
    // The positional convolution with its weight norm over dimension 2.
    const int H = s.hidden, K = s.pos_kernel, G = s.pos_groups, cg = H / G, pad = K / 2;
    const std::string pc = "wav2vec2.encoder.pos_conv_embed.conv.";
    const auto& g = t(pc + "weight_g");
    const auto& v = t(pc + "weight_v");
    const auto& pb = t(pc + "bias");
    std::vector<double> norm(K, 0.0);
    for (int o = 0; o < H; ++o)
      for (int i = 0; i < cg; ++i)
        for (int j = 0; j < K; ++j) norm[j] += static_cast<double>(v[(o * cg + i) * K + j]) * v[(o * cg + i) * K + j];
    matrix pos(T, std::vector<double>(H));
    for (std::size_t r = 0; r < T; ++r)
      for (int o = 0; o < H; ++o) {
        const int grp = o / cg;
        double a = pb[o];
        for (int i = 0; i < cg; ++i)
          for (int j = 0; j < K; ++j) {
            const long src = static_cast<long>(r) + j - pad;
            if (src < 0 || src >= static_cast<long>(T)) continue;
            a += g[j] * v[(o * cg + i) * K + j] / std::sqrt(norm[j]) * h[src][grp * cg + i];
          }
        pos[r][o] = a;
      }
    for (std::size_t r = 0; r < T; ++r) {
      for (int o = 0; o < H; ++o) h[r][o] += gelu(pos[r][o]);
      layer_norm(h[r], "wav2vec2.encoder.layer_norm");
    }
    // The post-norm layers.
    const int dh = H / s.heads;
    for (int l = 0; l < s.layers; ++l) {
      const std::string p = "wav2vec2.encoder.layers." + std::to_string(l) + ".";
      matrix q = linear(h, p + "attention.q_proj", H), k = linear(h, p + "attention.k_proj", H),
             vv = linear(h, p + "attention.v_proj", H);
      matrix ctx(T, std::vector<double>(H, 0.0));
      for (int hd = 0; hd < s.heads; ++hd)
        for (std::size_t a = 0; a < T; ++a) {
          std::vector<double> e(T);
          double m = -1e300;
          for (std::size_t b = 0; b < T; ++b) {
            double d = 0;
            for (int i = 0; i < dh; ++i) d += q[a][hd * dh + i] * k[b][hd * dh + i];
            e[b] = d / std::sqrt(static_cast<double>(dh));
            m = std::max(m, e[b]);
          }
          double sum = 0;
          for (double& x2 : e) sum += (x2 = std::exp(x2 - m));
          for (std::size_t b = 0; b < T; ++b)
            for (int i = 0; i < dh; ++i) ctx[a][hd * dh + i] += e[b] / sum * vv[b][hd * dh + i];
        }
      matrix o = linear(ctx, p + "attention.out_proj", H);
      for (std::size_t r = 0; r < T; ++r) {
        for (int i = 0; i < H; ++i) h[r][i] += o[r][i];
        layer_norm(h[r], p + "layer_norm");
      }
      matrix f = linear(h, p + "feed_forward.intermediate_dense", s.intermediate);
      for (auto& row : f)
        for (double& x2 : row) x2 = gelu(x2);
      matrix f2 = linear(f, p + "feed_forward.output_dense", H);
      for (std::size_t r = 0; r < T; ++r) {
        for (int i = 0; i < H; ++i) h[r][i] += f2[r][i];
        layer_norm(h[r], p + "final_layer_norm");
      }
    }
    matrix logits = linear(h, "lm_head", s.vocab);
    for (auto& row : logits) {
      double m = *std::max_element(row.begin(), row.end()), sum = 0;
      for (double z : row) sum += std::exp(z - m);
      for (double& z : row) z -= m + std::log(sum);
    }
    return logits;
  }
};

// ---- fixtures ---------------------------------------------------------------------------------

std::string temp_folder(const std::string& tag) {
  const std::string f = std::filesystem::temp_directory_path().string() + "/w2v_test_" + std::to_string(getpid()) +
                        "_" + tag;
  std::filesystem::remove_all(f);
  std::filesystem::create_directories(f);
  return f;
}

// A voiced-sounding test signal: a few partials with a slow swell and a little noise.
std::vector<float> signal(std::size_t n, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0.0, 0.05);
  std::vector<float> x(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double tt = i / 16000.0;
    x[i] = static_cast<float>(0.3 * std::sin(2 * M_PI * 180 * tt) * (1.2 + std::sin(2 * M_PI * 3 * tt)) +
                              0.1 * std::sin(2 * M_PI * 1230 * tt) + noise(rng));
  }
  return x;
}

double largest_difference(const w2v::letter_posteriors& got, const matrix& want, int from = 0) {
  double d = 0;
  for (int t = 0; t < got.frames; ++t)
    for (int k = 0; k < got.tokens; ++k) d = std::max(d, std::abs(got.row(t)[k] - want[from + t][k]));
  return d;
}

double largest_difference(const w2v::letter_posteriors& a, const w2v::letter_posteriors& b) {
  double d = 0;
  for (std::size_t i = 0; i < a.logprob.size() && i < b.logprob.size(); ++i)
    d = std::max(d, static_cast<double>(std::abs(a.logprob[i] - b.logprob[i])));
  return d;
}

struct tiny_model_folder {
  tiny_shape shape;
  tiny_weights weights;
  std::string folder;
  tiny_model_folder(const std::string& tag, const tiny_shape& s, std::uint32_t seed = 7) : shape(s) {
    folder = temp_folder(tag);
    weights = w2v::testutil::write_tiny_model(folder, shape, seed);
  }
  ~tiny_model_folder() { std::filesystem::remove_all(folder); }
};

std::unique_ptr<w2v::model> load_ok(const std::string& folder, const w2v::load_options& o = {}) {
  std::string error;
  auto m = w2v::model::load(folder, o, &error);
  EXPECT_TRUE(m) << error;
  return m;
}

// ---- the forward pass against the reference ----------------------------------------------------

// Float32 products and norms against double precision: a log-probability of these unit-scale
// networks moves by a few float roundings per layer, far below 1e-4.
constexpr double k_tolerance = 1e-4;

struct shape_case {
  const char* name;
  tiny_shape shape;
  std::size_t samples;
};

tiny_shape shape_of(std::vector<int> dim, std::vector<int> kernel, std::vector<int> stride, bool bias, int hidden,
                    int heads, int intermediate, int layers, int pos_kernel, int pos_groups, int vocab) {
  tiny_shape s;
  s.conv_dim = dim;
  s.conv_kernel = kernel;
  s.conv_stride = stride;
  s.conv_bias = bias;
  s.hidden = hidden;
  s.heads = heads;
  s.intermediate = intermediate;
  s.layers = layers;
  s.pos_kernel = pos_kernel;
  s.pos_groups = pos_groups;
  s.vocab = vocab;
  return s;
}

TEST(W2vForward, MatchesTheDoublePrecisionPassOverATableOfShapes) {
  const shape_case cases[] = {
      {"default", tiny_shape(), 1600},
      // 300 frames: the positional convolution's blocks of 128 frames, the front end's of 100.
      {"three_hundred_frames", tiny_shape(), 6001},
      // 488 frames: on oneDNN the front end's blocks of 100 (one thread) or 25 (more), then the
      // smaller ones of 50, 25 and 10 frames, and the last 3 frames in a block of 5 moved back.
      {"front_end_blocks_of_every_size", tiny_shape(), 9787},
      // The hub's seven layers of kernels and strides at small widths, an odd length.
      {"hub_front_end", shape_of({16, 8, 8, 8, 8, 8, 8}, {10, 3, 3, 3, 3, 2, 2}, {5, 2, 2, 2, 2, 2, 2}, false, 16, 4, 24,
                                 2, 16, 4, 32),
       8001},
      // Convolution biases, an odd positional kernel (nothing dropped), one group, one head.
      {"bias_odd_pos_kernel", shape_of({6, 10}, {4, 3}, {2, 3}, true, 8, 1, 16, 1, 5, 1, 7), 999},
      // Several layers, heads of width 4, as many groups as channels of a group 1; no layers at all.
      {"deep_many_heads", shape_of({8, 8}, {5, 3}, {3, 2}, false, 16, 4, 32, 4, 4, 16, 12), 1234},
      {"no_layers", shape_of({8, 8}, {5, 3}, {3, 2}, false, 8, 2, 8, 0, 6, 2, 6), 777},
      // A feed-forward wider than the queries, keys, values and contexts together (its rows reach
      // past them in the pass's work space, up to the residual's rows).
      {"wide_feed_forward", shape_of({8, 8}, {5, 3}, {3, 2}, false, 8, 2, 44, 2, 4, 2, 9), 2345},
  };
  // The float projections on either library (OpenBLAS's sgemm with the engine's row loops, or
  // oneDNN's matmul with the weights reordered at load and the bias, GELU and residual inside it).
  const std::pair<const char*, w2v::float_products> libraries[] = {{"openblas", w2v::float_products::openblas},
                                                                   {"onednn", w2v::float_products::onednn}};
  for (const shape_case& c : cases)
    for (const auto& [library, products] : libraries) {
      SCOPED_TRACE(std::string(c.name) + " on " + library);
      tiny_model_folder m(c.name, c.shape);
      w2v::load_options options;
      options.float_library = products;
      auto net = load_ok(m.folder, options);
      ASSERT_TRUE(net);
      EXPECT_EQ(net->letters().size(), c.shape.vocab);
      EXPECT_EQ(net->letters().blank, 0);
      EXPECT_EQ(net->letters().word_delimiter, 4);
      const std::vector<float> x = signal(c.samples, 3);
      const matrix want = reference{c.shape, m.weights}.run(x);
      // 0 and 1000 are outside the pass's bound: the pass runs with 1 and 64 threads.
      for (int threads : {1, 3, 0, 1000}) {
        w2v::letter_posteriors got;
        std::string error;
        ASSERT_EQ(net->forward(x.data(), x.size(), threads, &got, &error), w2v::forward_ok) << error;
        ASSERT_EQ(got.frames, static_cast<int>(want.size()));
        ASSERT_EQ(got.tokens, c.shape.vocab);
        EXPECT_LT(largest_difference(got, want), k_tolerance) << threads << " threads";
      }
    }
}

// Weights stored as F16 or BF16 are widened at load: with values both forms hold exactly, the
// pass is the F32 model's.
TEST(W2vForward, ReadsHalfPrecisionWeights) {
  const tiny_shape shape;
  const tiny_weights w = w2v::testutil::rounded_to_128ths(w2v::testutil::make_tiny_weights(shape, 9));
  const std::vector<float> x = signal(1601, 4);
  const matrix want = reference{shape, w}.run(x);
  for (const char* dtype : {"F16", "BF16"}) {
    SCOPED_TRACE(dtype);
    const std::string folder = temp_folder(std::string("half_") + dtype);
    w2v::testutil::write_text(folder + "/config.json", w2v::testutil::tiny_config_json(shape));
    w2v::testutil::write_text(folder + "/vocab.json", w2v::testutil::tiny_vocab_json(shape.vocab));
    w2v::testutil::write_text(folder + "/preprocessor_config.json", w2v::testutil::tiny_preprocessor_json());
    w2v::testutil::write_text(folder + "/model.safetensors", w2v::testutil::safetensors_bytes(w, 1, dtype));
    auto net = load_ok(folder);
    ASSERT_TRUE(net);
    w2v::letter_posteriors got;
    std::string error;
    ASSERT_EQ(net->forward(x.data(), x.size(), 2, &got, &error), w2v::forward_ok) << error;
    ASSERT_EQ(got.frames, static_cast<int>(want.size()));
    EXPECT_LT(largest_difference(got, want), k_tolerance);
    std::filesystem::remove_all(folder);
  }
}

TEST(W2vForward, ShortInputsGiveNoFramesOrOne) {
  tiny_model_folder m("short", tiny_shape());
  auto net = load_ok(m.folder);
  ASSERT_TRUE(net);
  // The default front end's receptive field: kernels 10, 3, 3 at strides 5, 2, 2 -> 40 samples.
  const std::vector<float> x = signal(40, 5);
  w2v::letter_posteriors got;
  std::string error;
  for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{39}}) {
    got.frames = 9;
    EXPECT_EQ(net->forward(n ? x.data() : nullptr, n, 1, &got, &error), w2v::forward_ok) << n;
    EXPECT_EQ(got.frames, 0) << n;
    EXPECT_TRUE(got.logprob.empty()) << n;
  }
  ASSERT_EQ(net->forward(x.data(), 40, 2, &got, &error), w2v::forward_ok) << error;
  ASSERT_EQ(got.frames, 1);
  EXPECT_DOUBLE_EQ(got.frame_seconds, 20.0 / 16000);
  EXPECT_LT(largest_difference(got, reference{m.shape, m.weights}.run(x)), k_tolerance);
}

// The threads of the process (this test's and the passes' workers).
int process_threads() {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory();
  return n;
}

// A caller's passes reuse their state: after the first pass of a thread count no later pass of
// that count starts a thread, and it gives the first one's values (buffers of a longer answer
// reused by a shorter one and back); another count gets a state of its own. (The workers live as
// long as the model.)
TEST(W2vForward, PassesReuseTheirWorkersAndBuffers) {
  tiny_model_folder m("reuse", tiny_shape());
  auto net = load_ok(m.folder);
  ASSERT_TRUE(net);
  const std::vector<float> long_x = signal(6001, 3), short_x = signal(1600, 4);
  std::string error;
  w2v::letter_posteriors first_long, first_short, again;
  const int before = process_threads();
  ASSERT_EQ(net->forward(long_x.data(), long_x.size(), 3, &first_long, &error), w2v::forward_ok) << error;
  ASSERT_EQ(net->forward(short_x.data(), short_x.size(), 3, &first_short, &error), w2v::forward_ok) << error;
  const int threads = process_threads();
  EXPECT_EQ(threads, before + 2);  // the state's two workers, kept for the next pass
  for (int round = 0; round < 3; ++round) {
    ASSERT_EQ(net->forward(long_x.data(), long_x.size(), 3, &again, &error), w2v::forward_ok) << error;
    EXPECT_EQ(again.logprob, first_long.logprob);
    ASSERT_EQ(net->forward(short_x.data(), short_x.size(), 3, &again, &error), w2v::forward_ok) << error;
    EXPECT_EQ(again.logprob, first_short.logprob);
    EXPECT_EQ(process_threads(), threads) << "round " << round;
  }
  ASSERT_EQ(net->forward(short_x.data(), short_x.size(), 2, &again, &error), w2v::forward_ok) << error;
  EXPECT_EQ(process_threads(), threads + 1);  // a state of two threads: one worker more
  EXPECT_LT(largest_difference(again, first_short), k_tolerance);
}

// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"), -1 when missing.
long status_kb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + field.size());
  return -1;
}

// Where the products are reordered for oneDNN at the load, each product's plain weights are given
// back once its reorder is made: the load's peak holds the two copies of a few products, not of
// the whole network (the staged copy and the reordered one side by side were the process's peak,
// about twice the weights). A model of twelve 256-wide layers (38 MB of products) loaded from its
// staged copy: the peak during the load stays within a third of the products above the resident
// set after it.
TEST(W2vLoad, TheReorderHoldsBothCopiesOfOnlyAFewProductsAtOnce) {
  tiny_shape shape = shape_of({8, 8}, {5, 3}, {3, 2}, false, 256, 4, 1024, 12, 4, 4, 12);
  tiny_model_folder m("reorder_peak", shape);
  w2v::load_options options;
  options.float_library = w2v::float_products::onednn;
  options.stage_folder = m.folder + "/stage";
  ASSERT_TRUE(load_ok(m.folder, options));  // writes the staged copy (and the reordered one)
  // The reorder itself measured: the reordered copy the first load kept is taken away.
  for (const auto& e : std::filesystem::directory_iterator(options.stage_folder))
    if (e.path().extension() == ".reordered") std::filesystem::remove(e.path());
  {
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";  // the peak resident set starts again from the resident set
    reset.flush();
    if (!reset) GTEST_SKIP() << "the peak resident set cannot be reset here";
  }
  const long before = status_kb("VmHWM:");
  ASSERT_GT(before, 0);
  auto net = load_ok(m.folder, options);
  ASSERT_TRUE(net);
  if (net->products_note().find("reordered at load") == std::string::npos)
    GTEST_SKIP() << "no products reordered here: " << net->products_note();
  const long after = status_kb("VmRSS:"), peak = status_kb("VmHWM:");
  const long products_kb = 12L * (4L * 256 * 256 + 2L * 256 * 1024) * 4 / 1024;
  EXPECT_LT(peak - after, products_kb / 3) << "peak " << peak << " kB, " << after << " kB after the load, "
                                           << before << " kB before it";
}

// An idle state keeps its window's buffers up to the load's bound and gives larger ones back;
// the passes after it allocate what they need again and give the same posteriors bit for bit,
// whichever was kept (a long answer, a short one, the long one again, on one thread and three).
TEST(W2vForward, BuffersPastTheBoundAreGivenBackAndTheNextPassesAreTheSame) {
  tiny_model_folder m("release", tiny_shape());
  const std::vector<float> long_x = signal(6001, 3), short_x = signal(1600, 4);
  struct sizes {
    std::size_t after_long = 0, after_short = 0;
  };
  auto run = [&](std::size_t kept, int threads, sizes* held) {
    w2v::load_options o;
    o.kept_buffer_bytes = kept;
    auto net = load_ok(m.folder, o);
    std::vector<std::vector<float>> got;
    std::string error;
    for (const std::vector<float>* x : {&long_x, &short_x, &long_x, &short_x}) {
      w2v::letter_posteriors p;
      EXPECT_EQ(net->forward(x->data(), x->size(), threads, &p, &error), w2v::forward_ok) << error;
      got.push_back(p.logprob);
      (x == &long_x ? held->after_long : held->after_short) = net->idle_buffer_bytes();
    }
    return got;
  };
  for (int threads : {1, 3}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    sizes all;
    const auto want = run(std::numeric_limits<std::size_t>::max(), threads, &all);
    ASSERT_GT(all.after_long, 0u);
    EXPECT_EQ(all.after_short, all.after_long);  // the long window's buffers, kept and reused
    sizes none, between;
    EXPECT_EQ(run(0, threads, &none), want);
    EXPECT_EQ(none.after_long, 0u);
    EXPECT_EQ(none.after_short, 0u);
    // A bound between the two: the long answer's buffers go, the short one's stay.
    EXPECT_EQ(run(all.after_long - 1, threads, &between), want);
    EXPECT_EQ(between.after_long, 0u);
    EXPECT_GT(between.after_short, 0u);
    EXPECT_LT(between.after_short, all.after_long);
  }
}

// A chunked input: each window's kept frames are the pass over that window's samples (normalised
// over the whole input first, the first layer's group norm over the whole input too), so the
// stitched reference of the windows is matched as tightly as one pass.
TEST(W2vForward, LongInputsRunInWindowsThatCrossOneAndTwoBoundaries) {
  tiny_model_folder m("chunks", tiny_shape());
  w2v::load_options o;
  o.chunk_frames = 20;
  o.context_frames = 6;
  auto chunked = load_ok(m.folder, o);
  w2v::load_options whole;
  whole.chunk_frames = 100000;
  auto unchunked = load_ok(m.folder, whole);
  ASSERT_TRUE(chunked && unchunked);
  const reference ref{m.shape, m.weights};
  const int P = 20, R = 40;  // the frame step and receptive field of the default front end
  // 35 frames: windows [0, 20) and [20, 35); 57 frames: [0, 20), [20, 40), [40, 57). 32 frames
  // (chunk + 2 x context) still run as one window.
  for (int frames : {32, 35, 57}) {
    SCOPED_TRACE(frames);
    const std::size_t n = static_cast<std::size_t>(frames - 1) * P + R + 7;  // a few samples past the last frame
    std::vector<float> x = signal(n, 11);
    w2v::letter_posteriors a, b;
    std::string error;
    ASSERT_EQ(chunked->forward(x.data(), n, 2, &a, &error), w2v::forward_ok) << error;
    ASSERT_EQ(unchunked->forward(x.data(), n, 2, &b, &error), w2v::forward_ok) << error;
    ASSERT_EQ(a.frames, frames);
    ASSERT_EQ(b.frames, frames);
    // The stitched reference: the input normalised as a whole, then the net over each window.
    const std::vector<float> xn = reference::normalised(x);
    matrix stitched;
    if (frames <= o.chunk_frames + 2 * o.context_frames) {
      stitched = ref.run(x);
    } else {
      for (int f0 = 0; f0 < frames; f0 += o.chunk_frames) {
        const int f1 = std::min(frames, f0 + o.chunk_frames);
        const int w0 = std::max(0, f0 - o.context_frames), w1 = std::min(frames, f1 + o.context_frames);
        const std::size_t s0 = static_cast<std::size_t>(w0) * P;
        const std::size_t s1 = w1 == frames ? n : static_cast<std::size_t>(w1 - 1) * P + R;
        std::vector<float> win(xn.begin() + s0, xn.begin() + s1);
        matrix part = ref.run_window(win, &xn);
        for (int f = f0; f < f1; ++f) stitched.push_back(part[f - w0]);
      }
    }
    EXPECT_LT(largest_difference(a, stitched), k_tolerance);
    // One window is the unchunked pass itself. Across windows the random weights' attention is
    // nearly even over every frame, so 6 frames of context cannot stand for the rest (the
    // kept frames move by tenths here); how far chunking moves a trained model's posteriors
    // is checked on the hub's model (w2v_real_model_test).
    if (frames <= o.chunk_frames + 2 * o.context_frames) {
      EXPECT_EQ(largest_difference(a, b), 0.0);
    }
  }
}

// ---- the pass over audio arriving in pieces -----------------------------------------------------

// What a stream did with each early window: the samples it had when the window ran.
struct fed_stream {
  w2v::letter_posteriors out;
  w2v::stream_figures figures;
  std::vector<std::size_t> had;  // window k ran when the stream held had[k] samples
};

fed_stream feed(const w2v::model& net, const std::vector<float>& x, std::size_t piece, const w2v::stream_options& cut) {
  fed_stream f;
  std::unique_ptr<w2v::stream_pass> s = net.open_stream({2, false, 0}, cut);
  std::string error;
  for (std::size_t at = 0; at < x.size(); at += piece) {
    const std::size_t n = std::min(piece, x.size() - at);
    EXPECT_EQ(s->append(x.data() + at, n, &error), w2v::forward_ok) << error;
    EXPECT_EQ(s->samples(), at + n);
    while (f.had.size() < static_cast<std::size_t>(s->figures().early)) f.had.push_back(s->samples());
  }
  EXPECT_EQ(s->finish(&f.out, &error), w2v::forward_ok) << error;
  f.figures = s->figures();
  return f;
}

// Windows of 20 frames with 6 of context (the default front end: a frame every 20 samples, 40 in
// its field): an answer of up to 32 frames is one whole pass at the end, bit for bit
// forward_with's; a longer one runs window k (kept frames [20k, 20k + 20)) once more than
// 20k + 26 frames and 32 frames have come, normalised and group-normed over the audio it had then,
// and the last window with the whole answer's; with a drift bound of 0 every early window runs
// again at the end with the whole answer's statistics. Pieces of one sample, of odd sizes and the
// whole answer at once.
TEST(W2vStream, RunsTheWindowsAsTheAudioComesWithTheStatisticsSoFar) {
  tiny_model_folder m("stream", tiny_shape());
  auto net = load_ok(m.folder);
  ASSERT_TRUE(net);
  const reference ref{m.shape, m.weights};
  const long P = 20, R = 40, C = 20, X = 6;
  for (int frames : {32, 57, 90}) {
    const std::size_t n = static_cast<std::size_t>(frames - 1) * P + R + 7;
    const std::vector<float> x = signal(n, 21);
    w2v::letter_posteriors whole;
    std::string error;
    ASSERT_EQ(net->forward_with(x.data(), n, {2, false, 0}, &whole, &error), w2v::forward_ok) << error;
    for (std::size_t piece : {std::size_t{1}, std::size_t{137}, n}) {
      for (double drift : {static_cast<double>(INFINITY), 0.0}) {
        SCOPED_TRACE(std::to_string(frames) + " frames, pieces of " + std::to_string(piece) + ", drift " +
                     std::to_string(drift));
        w2v::stream_options cut;
        cut.chunk_frames = static_cast<int>(C);
        cut.context_frames = static_cast<int>(X);
        cut.drift = drift;
        cut.early_features = false;  // the front end's steps: the next test
        const fed_stream f = feed(*net, x, piece, cut);
        ASSERT_EQ(f.out.frames, frames);
        if (frames <= C + 2 * X) {
          EXPECT_EQ(f.figures.early, 0);
          EXPECT_EQ(f.out.logprob, whole.logprob);
          continue;
        }
        const int early = static_cast<int>((frames - X - 1) / C);  // window k once frames > 20 (k + 1) + 6
        EXPECT_EQ(f.figures.early, early);
        EXPECT_EQ(f.figures.again, drift == 0 ? early : 0);
        ASSERT_EQ(f.had.size(), static_cast<std::size_t>(early));
        const std::vector<float> all = reference::normalised(x);
        matrix want;
        for (int k = 0; k <= early; ++k) {
          const long f0 = k * C, f1 = k < early ? f0 + C : frames, w0 = std::max(0L, f0 - X);
          const bool last = k == early;
          const std::size_t s1 = last ? n : static_cast<std::size_t>(f1 + X - 1) * P + R;
          // An early window kept: the audio it had normalised as a whole, its group norm over it.
          const std::vector<float> so_far =
              last || drift == 0 ? all : reference::normalised(std::vector<float>(x.begin(), x.begin() + f.had[k]));
          std::vector<float> win(so_far.begin() + w0 * P, so_far.begin() + s1);
          const matrix part = ref.run_window(win, &so_far);
          for (long t = f0; t < f1; ++t) want.push_back(part[t - w0]);
          if (!last && piece == 1) {
            EXPECT_EQ(f.had[k], static_cast<std::size_t>(std::max(C + 2 * X, (k + 1) * C + X) * P + R)) << k;
          }
        }
        EXPECT_LT(largest_difference(f.out, want), k_tolerance);
      }
    }
  }
}

// A stream fed as the decoding feeds it (up to samples_wanted() each time), and the same audio
// given to a deferred stream the same way (a recording given whole): the same posteriors bit for
// bit, whatever the drift bound, the deferred one running every window once and only at the end.
// So an answer scores the same whether its windows ran while it came, ran late on a busy machine,
// or the recording came as a file.
TEST(W2vStream, ADeferredStreamGivesTheFedStreamsPosteriors) {
  tiny_model_folder m("deferred", tiny_shape());
  auto net = load_ok(m.folder);
  ASSERT_TRUE(net);
  const auto run = [&](const std::vector<float>& x, const w2v::stream_options& cut, w2v::stream_figures* figures) {
    std::unique_ptr<w2v::stream_pass> s = net->open_stream({2, false, 0}, cut);
    std::string error;
    for (std::size_t wanted = s->samples_wanted(); wanted <= x.size(); wanted = s->samples_wanted())
      EXPECT_EQ(s->append(x.data() + s->samples(), wanted - s->samples(), &error), w2v::forward_ok) << error;
    EXPECT_EQ(s->append(x.data() + s->samples(), x.size() - s->samples(), &error), w2v::forward_ok) << error;
    w2v::letter_posteriors out;
    EXPECT_EQ(s->finish(&out, &error), w2v::forward_ok) << error;
    *figures = s->figures();
    return out.logprob;
  };
  for (int frames : {32, 57, 90}) {
    // Loud first, quiet after: the early windows' statistics lie far from the whole answer's.
    std::vector<float> x = signal(static_cast<std::size_t>(frames - 1) * 20 + 40 + 7, 29);
    for (std::size_t i = x.size() / 2; i < x.size(); ++i) x[i] *= 0.05f;
    for (double drift : {static_cast<double>(INFINITY), 1.0, 0.0}) {
      SCOPED_TRACE(std::to_string(frames) + " frames, drift " + std::to_string(drift));
      w2v::stream_options cut;
      cut.chunk_frames = 20;
      cut.context_frames = 6;
      cut.drift = drift;
      w2v::stream_figures fed_figures, deferred_figures;
      const std::vector<float> fed = run(x, cut, &fed_figures);
      cut.deferred = true;
      const std::vector<float> deferred = run(x, cut, &deferred_figures);
      EXPECT_EQ(deferred, fed);
      EXPECT_EQ(deferred_figures.early, 0);
      EXPECT_EQ(deferred_figures.again, 0);
      EXPECT_EQ(deferred_figures.at_end, fed_figures.early + 1);
      EXPECT_EQ(deferred_figures.drifts, fed_figures.drifts);
    }
  }
}

// The time bound is the pass's own processor time: a thread that waits (for a processor, here
// asleep) is not charged for it, one that works is.
TEST(W2vStream, ThePassClockCountsTheThreadsOwnWork) {
  const w2v::pass_clock::time_point before = w2v::pass_clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_LT(w2v::pass_seconds_since(before), 0.1);
  const w2v::pass_clock::time_point busy = w2v::pass_clock::now();
  volatile double sink = 0;
  while (w2v::pass_seconds_since(busy) < 0.02) sink = sink + 1;
  EXPECT_GE(w2v::pass_seconds_since(busy), 0.02);
}

// The front end run as the audio comes, in steps of 5 frames. With a bound of 0 every step is
// computed again at the end with the whole answer's statistics, so the stream gives what it gives
// with the front end run at the end (the test above), whatever the pieces: of one sample, of odd
// sizes, of 160 samples (100 ms at this front end's rate), as the decoding feeds it (up to
// samples_wanted() each time) and ending mid-frame. With no bound the steps are kept and only the
// frames past the last step are run at the end; a recording given in one append is the whole pass
// bit for bit.
TEST(W2vStream, RunsTheFrontEndAsTheAudioComes) {
  tiny_model_folder m("stream_front", tiny_shape());
  auto net = load_ok(m.folder);
  ASSERT_TRUE(net);
  const long P = 20, R = 40, C = 20, X = 6, step = 5;
  for (int frames : {32, 57, 90}) {
    const std::size_t n = static_cast<std::size_t>(frames - 1) * P + R + 7;
    const std::vector<float> x = signal(n, 24);
    for (double drift : {static_cast<double>(INFINITY), 0.0}) {
      w2v::stream_options cut;
      cut.chunk_frames = static_cast<int>(C);
      cut.context_frames = static_cast<int>(X);
      cut.drift = drift;
      cut.feature_frames = static_cast<int>(step);
      for (std::size_t piece : {std::size_t{1}, std::size_t{61}, std::size_t{137}, std::size_t{160}, std::size_t{0}}) {
        SCOPED_TRACE(std::to_string(frames) + " frames, pieces of " + std::to_string(piece) + ", drift " +
                     std::to_string(drift));
        // The same early windows at the same places (as the decoding appends they run where they
        // are due, as with pieces of one sample).
        cut.early_features = false;
        const fed_stream at_end = feed(*net, x, piece > 0 ? piece : 1, cut);
        cut.early_features = true;
        // The last window's first frame, its left context included.
        const long last = std::max(0L, at_end.figures.early * C - X);
        cut.feature_drift = 0;
        fed_stream f;
        if (piece > 0) {
          f = feed(*net, x, piece, cut);
        } else {  // up to where the stream wants more, as the decoding appends
          std::unique_ptr<w2v::stream_pass> s = net->open_stream({2, false, 0}, cut);
          std::string error;
          int appends = 0;
          while (s->samples() < n) {
            const std::size_t to = std::min(n, s->samples_wanted());
            ASSERT_GT(to, s->samples());
            ASSERT_EQ(s->append(x.data() + s->samples(), to - s->samples(), &error), w2v::forward_ok) << error;
            ++appends;
          }
          ASSERT_EQ(s->finish(&f.out, &error), w2v::forward_ok) << error;
          f.figures = s->figures();
          EXPECT_GE(f.figures.feature_steps, (frames - last) / step - 1);
          EXPECT_LT(f.figures.feature_steps, appends);
        }
        ASSERT_EQ(f.out.frames, frames);
        EXPECT_EQ(f.figures.early, at_end.figures.early);
        EXPECT_GT(f.figures.feature_steps, 0);
        EXPECT_EQ(f.figures.features_at_end, frames - last);
        EXPECT_LT(largest_difference(f.out, at_end.out), k_tolerance);
        // No bound: the steps kept, the frames since the last one run at the end.
        cut.feature_drift = INFINITY;
        const fed_stream kept = feed(*net, x, piece > 0 ? piece : 160, cut);
        EXPECT_EQ(kept.figures.features_redone, 0);
        EXPECT_LT(kept.figures.features_at_end, step + static_cast<long>(piece > 0 ? piece : 160) / P + 1);
        EXPECT_GT(largest_difference(kept.out, at_end.out), k_tolerance);  // their statistics were the audio's so far
      }
      cut.feature_drift = INFINITY;
      const fed_stream whole = feed(*net, x, n, cut);
      EXPECT_EQ(whole.figures.feature_steps, 0);
      if (frames <= C + 2 * X) {
        w2v::letter_posteriors pass;
        std::string error;
        ASSERT_EQ(net->forward_with(x.data(), n, {2, false, 0}, &pass, &error), w2v::forward_ok) << error;
        EXPECT_EQ(whole.out.logprob, pass.logprob);
      }
    }
  }
}

// A sample that is not a finite number fails the stream at its piece, naming its place in the
// whole answer; the stream stays failed. A stream finishes once.
TEST(W2vStream, ABadSampleFailsTheStreamForGood) {
  tiny_model_folder m("stream_bad", tiny_shape());
  auto net = load_ok(m.folder);
  ASSERT_TRUE(net);
  std::vector<float> x = signal(3000, 22);
  x[2100] = NAN;
  w2v::stream_options cut;
  cut.chunk_frames = 20;
  cut.context_frames = 6;
  std::unique_ptr<w2v::stream_pass> s = net->open_stream({1, false, 0}, cut);
  std::string error;
  ASSERT_EQ(s->append(x.data(), 2000, &error), w2v::forward_ok) << error;
  EXPECT_EQ(s->append(x.data() + 2000, 1000, &error), w2v::forward_bad_samples);
  EXPECT_NE(error.find("sample 2100 "), std::string::npos) << error;
  EXPECT_EQ(s->append(x.data(), 10, &error), w2v::forward_bad_samples);
  w2v::letter_posteriors out;
  EXPECT_EQ(s->finish(&out, &error), w2v::forward_bad_samples);
  EXPECT_EQ(out.frames, 0);
  std::unique_ptr<w2v::stream_pass> t = net->open_stream({1, false, 0}, cut);
  ASSERT_EQ(t->append(x.data(), 100, &error), w2v::forward_ok);
  ASSERT_EQ(t->finish(&out, &error), w2v::forward_ok) << error;
  EXPECT_EQ(t->finish(&out, &error), w2v::forward_bad_call);
  EXPECT_EQ(t->append(x.data(), 10, &error), w2v::forward_bad_call);
}

// A pass past its time bound stops with forward_timed_out and says its bound and the audio's
// length; an answer under a minute is allowed a minute's time; no bound (0) lets it run.
TEST(W2vStream, APassPastItsTimeBoundStops) {
  tiny_model_folder m("bound", tiny_shape());
  auto net = load_ok(m.folder);
  ASSERT_TRUE(net);
  EXPECT_DOUBLE_EQ(w2v::pass_time_bound({1, false, 20}, 16000 * 30, 16000), 20.0);
  EXPECT_DOUBLE_EQ(w2v::pass_time_bound({1, false, 20}, 16000 * 180, 16000), 60.0);
  EXPECT_DOUBLE_EQ(w2v::pass_time_bound({1, false, 0}, 16000 * 180, 16000), 0.0);
  const std::vector<float> x = signal(3000, 23);
  w2v::letter_posteriors out;
  std::string error;
  EXPECT_EQ(net->forward_with(x.data(), x.size(), {2, false, 1e-12}, &out, &error), w2v::forward_timed_out);
  EXPECT_NE(error.find("past its bound"), std::string::npos) << error;
  EXPECT_EQ(out.frames, 0);
  EXPECT_EQ(net->forward_with(x.data(), x.size(), {2, false, 0}, &out, &error), w2v::forward_ok) << error;
  w2v::stream_options cut;
  cut.chunk_frames = 20;
  cut.context_frames = 6;
  std::unique_ptr<w2v::stream_pass> s = net->open_stream({2, false, 1e-12}, cut);
  EXPECT_EQ(s->append(x.data(), x.size(), &error), w2v::forward_timed_out);  // at its first window
  EXPECT_EQ(s->finish(&out, &error), w2v::forward_timed_out);
}

// A long answer's windows run side by side at its end (pass_options::windows_at_once) give the
// posteriors and kept rows of the windows run in turn, bit for bit, whatever the order in which
// they end: the whole pass in windows, a recording given whole to a deferred stream, and a fed
// stream whose early windows all run again at the end (drift 0). A side-by-side pass past its
// time bound still stops.
TEST(W2vWindowsAtOnce, GiveThePosteriorsOfTheWindowsRunInTurn) {
  tiny_model_folder m("at_once", tiny_shape());
  w2v::load_options o;
  o.chunk_frames = 20;
  o.context_frames = 6;
  auto chunked = load_ok(m.folder, o);
  auto net = load_ok(m.folder);
  ASSERT_TRUE(chunked && net);
  const auto streamed = [&](const std::vector<float>& x, const w2v::pass_options& how, bool deferred) {
    w2v::stream_options cut;
    cut.chunk_frames = 20;
    cut.context_frames = 6;
    cut.drift = deferred ? 1.0 : 0.0;
    cut.deferred = deferred;
    std::unique_ptr<w2v::stream_pass> s = net->open_stream(how, cut);
    std::string error;
    for (std::size_t wanted = s->samples_wanted(); wanted <= x.size(); wanted = s->samples_wanted())
      EXPECT_EQ(s->append(x.data() + s->samples(), wanted - s->samples(), &error), w2v::forward_ok) << error;
    EXPECT_EQ(s->append(x.data() + s->samples(), x.size() - s->samples(), &error), w2v::forward_ok) << error;
    w2v::letter_posteriors out;
    EXPECT_EQ(s->finish(&out, &error), w2v::forward_ok) << error;
    return out;
  };
  for (int frames : {57, 150}) {
    std::vector<float> x = signal(static_cast<std::size_t>(frames - 1) * 20 + 40 + 7, 31);
    for (std::size_t i = x.size() / 2; i < x.size(); ++i) x[i] *= 0.05f;
    for (int threads : {1, 2}) {
      const w2v::pass_options in_turn{threads, false, 0, 1, 1};
      w2v::letter_posteriors whole_in_turn;
      std::string error;
      ASSERT_EQ(chunked->forward_with(x.data(), x.size(), in_turn, &whole_in_turn, &error), w2v::forward_ok) << error;
      const w2v::letter_posteriors deferred_in_turn = streamed(x, in_turn, true);
      const w2v::letter_posteriors fed_in_turn = streamed(x, in_turn, false);
      for (int at_once : {2, 3, 16}) {
        SCOPED_TRACE(std::to_string(frames) + " frames, " + std::to_string(threads) + " threads, " +
                     std::to_string(at_once) + " at once");
        const w2v::pass_options side_by_side{threads, false, 0, 1, at_once};
        w2v::letter_posteriors whole;
        ASSERT_EQ(chunked->forward_with(x.data(), x.size(), side_by_side, &whole, &error), w2v::forward_ok) << error;
        EXPECT_EQ(whole.logprob, whole_in_turn.logprob);
        EXPECT_EQ(whole.rows, whole_in_turn.rows);
        const w2v::letter_posteriors deferred = streamed(x, side_by_side, true);
        EXPECT_EQ(deferred.logprob, deferred_in_turn.logprob);
        EXPECT_EQ(deferred.rows, deferred_in_turn.rows);
        const w2v::letter_posteriors fed = streamed(x, side_by_side, false);
        EXPECT_EQ(fed.logprob, fed_in_turn.logprob);
        EXPECT_EQ(fed.rows, fed_in_turn.rows);
      }
    }
  }
  const std::vector<float> x = signal(149 * 20 + 47, 37);
  w2v::letter_posteriors out;
  std::string error;
  EXPECT_EQ(chunked->forward_with(x.data(), x.size(), {1, false, 1e-12, 0, 4}, &out, &error), w2v::forward_timed_out);
  EXPECT_EQ(out.frames, 0);
  w2v::stream_options cut;
  cut.chunk_frames = 20;
  cut.context_frames = 6;
  cut.deferred = true;
  std::unique_ptr<w2v::stream_pass> s = net->open_stream({1, false, 1e-12, 0, 4}, cut);
  ASSERT_EQ(s->append(x.data(), x.size(), &error), w2v::forward_ok) << error;  // deferred: nothing runs yet
  EXPECT_EQ(s->finish(&out, &error), w2v::forward_timed_out);
  EXPECT_NE(error.find("past its bound"), std::string::npos) << error;
}

}  // namespace
