// The network's products through oneDNN's matmul with the weights reordered once
// (engine/nn/w2v/packed_matmul.h), the 8-bit products on the reordered weights, and the choice of
// the float products' library a load makes and reports (float_library.h).
#include "engine/nn/w2v/packed_matmul.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "engine/nn/w2v/dnnl_api.h"
#include "engine/nn/w2v/float_library.h"
#include "engine/nn/w2v/w2v_model.h"
#include "engine/nn/w2v/w2v_quant.h"
#include "engine/nn/w2v/worker_pool.h"
#include "tests/engine/nn/w2v/testutil/tiny_model.h"

namespace {

using w2v::matmul_form;
using w2v::matmul_tail;

std::vector<float> packed_test_values(std::size_t n, std::uint32_t seed, float scale = 1.0f) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0.0f, scale);
  std::vector<float> v(n);
  for (float& x : v) x = d(rng);
  return v;
}

const w2v::dnnl_api* packed_test_library() {
  std::string error;
  return w2v::dnnl_library(&error);
}

// What a float product with its tail gives, in double precision: y (rows x out) holds the
// residual for bias_add; scale_shift_gelu takes scale a column and b as its shift.
std::vector<double> packed_test_reference(const std::vector<float>& x, const std::vector<float>& w, const std::vector<float>& b,
                                    const std::vector<float>& y0, int rows, int out, int in, matmul_tail tail,
                                    const std::vector<float>& scale = {}) {
  std::vector<double> y(static_cast<std::size_t>(rows) * out);
  for (int r = 0; r < rows; ++r)
    for (int o = 0; o < out; ++o) {
      double s = 0;
      for (int i = 0; i < in; ++i) s += static_cast<double>(x[r * in + i]) * w[o * in + i];
      if (tail == matmul_tail::scale_shift_gelu) s *= scale[o];
      if (tail != matmul_tail::none) s += b[o];
      if (tail == matmul_tail::bias_gelu || tail == matmul_tail::scale_shift_gelu)
        s = 0.5 * s * (1.0 + std::erf(s / std::sqrt(2.0)));
      if (tail == matmul_tail::bias_add) s += y0[r * out + o];
      y[r * out + o] = s;
    }
  return y;
}

struct float_case {
  const char* name;
  int out, in;
  matmul_tail tail;
};

TEST(W2vPackedMatmul, FloatProductsWithTheirTailsAgainstSumsWrittenOut) {
  const w2v::dnnl_api* api = packed_test_library();
  if (!api) GTEST_SKIP() << "oneDNN is not installed";
  // The network's kinds of product at small and odd widths (one column, a width off the library's
  // blocks), each tail; row counts of one, a few and more than the library's blocks, each a
  // primitive of its own, and a count met again (its kept primitive).
  const float_case cases[] = {
      {"plain", 24, 16, matmul_tail::none},       {"bias", 48, 40, matmul_tail::bias},
      {"gelu", 80, 24, matmul_tail::bias_gelu},   {"residual", 24, 80, matmul_tail::bias_add},
      {"one_column", 1, 7, matmul_tail::bias},    {"odd", 37, 19, matmul_tail::bias_gelu},
      {"normalised", 40, 10, matmul_tail::scale_shift_gelu},  // the first convolution's form
  };
  for (const float_case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> w = packed_test_values(static_cast<std::size_t>(c.out) * c.in, 1, 0.3f);
    const std::vector<float> b = packed_test_values(c.out, 2);
    std::string error;
    auto p = w2v::packed_matmul::pack(*api, matmul_form::f32, w.data(), c.out, c.in, b.data(), c.tail, &error);
    ASSERT_TRUE(p) << error;
    EXPECT_EQ(p->unpacked(), w);  // the reordered copy holds the weights exactly
    const bool scaled = c.tail == matmul_tail::scale_shift_gelu;
    for (int rows : {1, 5, 300, 5}) {
      SCOPED_TRACE(rows);
      const std::vector<float> x = packed_test_values(static_cast<std::size_t>(rows) * c.in, 3 + rows);
      std::vector<float> y = packed_test_values(static_cast<std::size_t>(rows) * c.out, 4 + rows);
      // A scale and shift of each run's own (an answer's group norm).
      const std::vector<float> scale = packed_test_values(c.out, 20 + rows, 2.0f);
      const std::vector<float> shift = scaled ? packed_test_values(c.out, 30 + rows) : b;
      const std::vector<double> want = packed_test_reference(x, w, shift, y, rows, c.out, c.in, c.tail, scale);
      if (scaled) {
        EXPECT_THROW(p->run(rows, x.data(), y.data()), std::logic_error);  // its run needs the scale
        p->run_scaled(rows, x.data(), y.data(), scale.data(), shift.data());
      } else {
        p->run(rows, x.data(), y.data());
      }
      double worst = 0;
      for (std::size_t i = 0; i < y.size(); ++i) worst = std::max(worst, std::fabs(y[i] - want[i]));
      EXPECT_LT(worst, 1e-4);
    }
  }
}

TEST(W2vPackedMatmul, IntegerSumsAreExactAndThreadsShareOneProduct) {
  const w2v::dnnl_api* api = packed_test_library();
  if (!api) GTEST_SKIP() << "oneDNN is not installed";
  const int out = 40, in = 70;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> wq(-127, 127), xq(0, 255);
  std::vector<std::int8_t> w(static_cast<std::size_t>(out) * in);
  for (auto& v : w) v = static_cast<std::int8_t>(wq(rng));
  w[0] = -127;  // the extremes' products
  std::string error;
  auto p = w2v::packed_matmul::pack(*api, matmul_form::u8s8s32, w.data(), out, in, nullptr, matmul_tail::none, &error);
  ASSERT_TRUE(p) << error;
  // Four threads at once, each its own row count, over the one product.
  const int counts[] = {1, 9, 64, 257};
  std::vector<std::vector<std::uint8_t>> xs;
  for (int rows : counts) {
    std::vector<std::uint8_t> x(static_cast<std::size_t>(rows) * in);
    for (auto& v : x) v = static_cast<std::uint8_t>(xq(rng));
    x[0] = 255;
    xs.push_back(std::move(x));
  }
  std::vector<std::vector<std::int32_t>> got(4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      got[t].resize(static_cast<std::size_t>(counts[t]) * out);
      for (int again = 0; again < 3; ++again) p->run(counts[t], xs[t].data(), got[t].data());
    });
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 4; ++t)
    for (int r = 0; r < counts[t]; ++r)
      for (int o = 0; o < out; ++o) {
        std::int32_t s = 0;
        for (int i = 0; i < in; ++i) s += xs[t][r * in + i] * w[o * in + i];
        ASSERT_EQ(got[t][r * out + o], s) << counts[t] << " rows, row " << r << ", column " << o;
      }
}

// The 8-bit products on the reordered weights (rows split over the threads, each part's inputs
// quantised in its item) give what oneDNN's GEMM on the plain rows gives, bit for bit: the
// integer sums are exact and the scaling back is the same.
TEST(W2vPackedMatmul, EightBitProductsOnReorderedWeightsEqualThePlainOnes) {
  const w2v::dnnl_api* api = packed_test_library();
  if (!api) GTEST_SKIP() << "oneDNN is not installed";
  const int in = 48, out = 80, rows = 37;
  const std::vector<float> x = packed_test_values(static_cast<std::size_t>(rows) * in, 6);
  std::vector<w2v::q8_matrix> plain, packed;
  std::vector<std::vector<float>> bias;
  for (int m = 0; m < 3; ++m) {
    const std::vector<float> w = packed_test_values(static_cast<std::size_t>(out) * in, 10 + m, 0.2f);
    plain.push_back(w2v::quantise_per_channel(w.data(), out, in));
    w2v::q8_matrix q = plain.back();
    std::string error;
    q.packed = w2v::packed_matmul::pack(*api, matmul_form::u8s8s32, q.q.data(), out, in, nullptr, matmul_tail::none, &error);
    ASSERT_TRUE(q.packed) << error;
    q.q.clear();  // the reordered copy alone serves
    packed.push_back(std::move(q));
    bias.push_back(packed_test_values(out, 20 + m));
  }
  for (int threads : {1, 3}) {
    SCOPED_TRACE(threads);
    w2v::worker_pool pool(threads);
    w2v::q8_scratch s;
    for (bool gelu : {false, true}) {
      std::vector<float> a(static_cast<std::size_t>(rows) * out), b(a.size());
      w2v::q8_linear_rows(pool, s, x.data(), rows, plain[0], bias[0].data(), a.data(), gelu);
      w2v::q8_linear_rows(pool, s, x.data(), rows, packed[0], bias[0].data(), b.data(), gelu);
      EXPECT_EQ(a, b) << "gelu " << gelu;
    }
    std::vector<std::vector<float>> a(3, std::vector<float>(static_cast<std::size_t>(rows) * out)), b = a;
    const w2v::q8_matrix* const pw[3] = {&plain[0], &plain[1], &plain[2]};
    const w2v::q8_matrix* const qw[3] = {&packed[0], &packed[1], &packed[2]};
    const float* const bs[3] = {bias[0].data(), bias[1].data(), bias[2].data()};
    float* const ay[3] = {a[0].data(), a[1].data(), a[2].data()};
    float* const by[3] = {b[0].data(), b[1].data(), b[2].data()};
    w2v::q8_qkv_rows(pool, s, x.data(), rows, pw, bs, ay);
    w2v::q8_qkv_rows(pool, s, x.data(), rows, qw, bs, by);
    EXPECT_EQ(a, b);
  }
}

std::string packed_test_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A load names its float products' library and why in its products note: named by the load, or
// measured once in the process; on oneDNN every projection and convolution is reordered at the load and the staged
// copy stays as it was written (the reordered weights kept in a copy of their own beside it).
TEST(W2vPackedMatmul, TheLoadReportsItsChoiceAndReordersOncePerLoad) {
  if (!packed_test_library()) GTEST_SKIP() << "oneDNN is not installed";
  namespace fs = std::filesystem;
  const std::string root = fs::temp_directory_path().string() + "/w2v_packed_" + std::to_string(getpid());
  fs::remove_all(root);
  w2v::testutil::tiny_shape shape;
  shape.layers = 3;
  shape.conv_kernel = {10, 3, 2};  // after the first, a kernel read gathered and one read in place
  w2v::testutil::write_tiny_model(root + "/model", shape, 9);
  // The projections, and every convolution of the front end (the first with its group norm).
  const std::string projections =
      std::to_string(1 + 6 * shape.layers) + " projections and 3 convolution products reordered at load";
  std::string error;
  w2v::load_options o;
  o.stage_folder = root + "/stage";

  o.float_library = w2v::float_products::openblas;
  auto blas = w2v::model::load(root + "/model", o, &error);
  ASSERT_TRUE(blas) << error;
  EXPECT_EQ(blas->products_note(), "float products: OpenBLAS (named by the load)");
  std::string copy;
  for (const auto& e : fs::directory_iterator(o.stage_folder))
    if (e.path().extension() == ".safetensors") copy = e.path().string();
  ASSERT_FALSE(copy.empty());
  const std::string bytes = packed_test_file(copy);

  o.float_library = w2v::float_products::onednn;
  auto dnnl = w2v::model::load(root + "/model", o, &error);
  ASSERT_TRUE(dnnl) << error;
  // The first load that reorders keeps the reordered weights beside the staged copy.
  EXPECT_EQ(dnnl->load_note(), "checked the staged copy " + copy + "; wrote the reordered copy " + copy + ".reordered");
  EXPECT_NE(dnnl->products_note().find("matmul (named by the load)"), std::string::npos) << dnnl->products_note();
  EXPECT_NE(dnnl->products_note().find(projections), std::string::npos) << dnnl->products_note();
  EXPECT_NE(dnnl->products_note().find("; attention and layer norms on oneDNN ("), std::string::npos)
      << dnnl->products_note();
  EXPECT_EQ(blas->products_note().find("attention"), std::string::npos) << blas->products_note();
  w2v::letter_posteriors a, b;
  std::vector<float> x = packed_test_values(4000, 8, 0.2f);
  ASSERT_EQ(dnnl->forward(x.data(), x.size(), 2, &a, &error), w2v::forward_ok) << error;
  ASSERT_EQ(blas->forward(x.data(), x.size(), 2, &b, &error), w2v::forward_ok) << error;
  ASSERT_EQ(a.logprob.size(), b.logprob.size());
  for (std::size_t i = 0; i < a.logprob.size(); ++i) ASSERT_NEAR(a.logprob[i], b.logprob[i], 1e-4) << i;
  EXPECT_EQ(packed_test_file(copy), bytes);

  // By default the process's measurement decides, once, and says what it measured.
  o.float_library = w2v::float_products::automatic;
  auto first = w2v::model::load(root + "/model", o, &error);
  auto second = w2v::model::load(root + "/model", o, &error);
  ASSERT_TRUE(first && second) << error;
  EXPECT_NE(first->products_note().find("measured at the first load"), std::string::npos) << first->products_note();
  EXPECT_EQ(first->products_note(), second->products_note());
  EXPECT_EQ(packed_test_file(copy), bytes);
  fs::remove_all(root);
}

// The measured choice is kept beside the staged copy, so a machine's later starts make the same
// products whatever its load was then: a kept file of this processor and oneDNN decides; one of
// another processor, another oneDNN or of no known form is measured again and rewritten.
TEST(W2vPackedMatmul, TheMeasuredChoiceIsKeptForTheNextStarts) {
  if (!packed_test_library()) GTEST_SKIP() << "oneDNN is not installed";
  namespace fs = std::filesystem;
  const std::string folder = fs::temp_directory_path().string() + "/w2v_kept_" + std::to_string(getpid());
  fs::remove_all(folder);
  fs::create_directories(folder);
  const std::string path = w2v::kept_float_library_path(folder);
  const w2v::float_library_choice first = w2v::choose_float_library(w2v::float_products::automatic, folder);
  EXPECT_NE(first.note.find("measured at the first load"), std::string::npos) << first.note;
  EXPECT_NE(first.note.find("; kept in " + path), std::string::npos) << first.note;
  const std::string written = packed_test_file(path);
  ASSERT_NE(written.find("\nlibrary "), std::string::npos) << written;
  const w2v::float_library_choice again = w2v::choose_float_library(w2v::float_products::automatic, folder);
  EXPECT_EQ(again.onednn, first.onednn);
  EXPECT_EQ(again.note, first.note);

  const std::string other = first.onednn ? "openblas" : "onednn";
  auto replaced = [](const std::string& base, const std::string& key, const std::string& value) {
    std::istringstream in(base);
    std::string line, out;
    while (std::getline(in, line)) out += (line.rfind(key + " ", 0) == 0 ? key + " " + value : line) + "\n";
    return out;
  };
  const std::string swapped = replaced(written, "library", other);
  struct planted {
    const char* what;
    std::string text;
    bool decides;  // the planted library is taken, the file left as it is
  };
  const planted cases[] = {
      {"the other library, this processor and oneDNN", swapped, true},
      {"another processor", replaced(swapped, "processor", "another processor"), false},
      {"another oneDNN", replaced(swapped, "onednn", "oneDNN 0.1"), false},
      {"no known form", "vek-float-library 9\nlibrary " + other + "\n", false},
      {"a library of no name", replaced(written, "library", "mkl"), false},
  };
  for (const planted& c : cases) {
    { std::ofstream(path, std::ios::trunc) << c.text; }
    const w2v::float_library_choice got = w2v::choose_float_library(w2v::float_products::automatic, folder);
    if (c.decides) {
      EXPECT_EQ(got.onednn, !first.onednn) << c.what;
      EXPECT_EQ(packed_test_file(path), c.text) << c.what;
    } else {
      EXPECT_EQ(got.onednn, first.onednn) << c.what;
      EXPECT_EQ(got.note, first.note) << c.what;
      EXPECT_EQ(packed_test_file(path), written) << c.what << ": measured again and rewritten";
    }
  }
  // Without a folder the process's own measurement decides and nothing is kept.
  const w2v::float_library_choice loose = w2v::choose_float_library(w2v::float_products::automatic, "");
  EXPECT_EQ(loose.onednn, first.onednn);
  EXPECT_EQ(loose.note.find("kept in"), std::string::npos) << loose.note;
  fs::remove_all(folder);
}

}  // namespace
