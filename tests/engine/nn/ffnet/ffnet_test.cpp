// The network code's steps: the activation table and sigmoids at their limits, the plain and SSSE3
// products against each other and against sums written out here (wrap-around and saturation), and
// the blob reader's layout and refusals over hand-made heads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/nn/ffnet/ffnet.h"
#include "engine/nn/ffnet/ffnet_kernels.h"
#include "engine/nn/ffnet/ffnet_module.h"

namespace {

// Exercises the network code from its smallest steps up to whole blobs, each step against numbers
// worked out by hand or a second computation. The product tests put weights and frames in 16-byte
// aligned buffers, run the plain and the SSSE3 routine on the same operands and compare the full
// result arrays, laid out as one block of rows per frame. The blob tests describe a head in a
// struct, serialise it with a zero body, break or fill single parts and hand it to the reader. A
// net that was built must be released by the test, while a refused one has to come back with
// nothing to release.
template <class T>
struct aligned {
  // aligned_alloc wants a size that is a multiple of the alignment, so the byte count is rounded
  // up: 5 int16 values are 10 bytes and take 16. Inside the initialisers n is the parameter, so
  // the order of the members does not matter.
  explicit aligned(std::size_t n) : p(static_cast<T*>(std::aligned_alloc(16, (n * sizeof(T) + 15) / 16 * 16))), n(n) {
    // Clears the rounded size, so the spare bytes after element n - 1 are defined too.
    std::memset(p, 0, (n * sizeof(T) + 15) / 16 * 16);
  }
  ~aligned() { std::free(p); }
  // A copy would free the same block twice.
  aligned(const aligned&) = delete;
  T& operator[](std::size_t i) { return p[i]; }
  T* p;
  // Elements asked for, not the rounded size; the fill loops run to it.
  std::size_t n;
};

TEST(FfnetSteps, TableAndSigmoidLimits) {
  // Entries are fractions of 2^30, so the middle one, 2^29, is the sigmoid's 0.5 at zero.
  EXPECT_EQ(ffnet::dnn_sigmoid_table[4096], 1 << 29);
  // The top of the table stays just below 2^30. An output of exactly 1.0 can therefore not come
  // from an entry, and the steps below check that case separately.
  EXPECT_EQ(ffnet::dnn_sigmoid_table[8191], (1 << 30) - 128);
  EXPECT_EQ(ffnet::dnn_sigmoid_table[8190], (1 << 30) - 128);
  for (int i = 1; i < ffnet::k_sigmoid_entries; ++i) ASSERT_LE(ffnet::dnn_sigmoid_table[i - 1], ffnet::dnn_sigmoid_table[i]);

  // Pre-activations with b = 20 fractional bits: 0, at and past +-16, just inside.
  const int b = 20;
  // 1.0 at 20 fractional bits. The table spans 32 units in 8192 entries, so one entry covers
  // 1/256, or 4096 of these units; 16 * one - 4096 thus falls on entry 8191.
  const std::int32_t one = 1 << b;
  const struct {
    std::int32_t v;
    // Expected value with 11 fractional bits: 2^29 >> 19 = 1024 for 0.5 and 2048 for 1.0. The last
    // entry, (2^30 - 128) >> 19, truncates to 2047.
    std::int16_t q11;
  } cases[] = {{0, 1024},         {16 * one, 2048},     {17 * one, 2048}, {-16 * one, 0},
               {-20 * one, 0},    {16 * one - 4096, static_cast<std::int16_t>(((1 << 30) - 128) >> 19)}};
  // The routines take four frames at once, stored one after another; each frame gets the same six
  // cases.
  std::int32_t in[4 * 6];
  for (int f = 0; f < 4; ++f)
    for (int i = 0; i < 6; ++i) in[f * 6 + i] = cases[i].v;
  std::int16_t out[4 * 6];
  ffnet::dnn_sigmoid_q11(b, 6, in, out);
  // Index 18 = 3 * 6 starts the fourth frame, so a routine that stopped after fewer frames would
  // fail here.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[18 + i], cases[i].q11) << cases[i].v;

  // 8-bit with a = 7: 128 at and above 16.0, the largest entry gives 127; a = 5 halves at 0.
  std::uint8_t out8[4 * 6];
  // With 7 bits 1.0 becomes 128, which fits an unsigned byte but not a signed one; (2^30 - 128) >>
  // 23 gives 127.
  ffnet::dnn_sigmoid_q8(b, 7, 6, in, out8);
  EXPECT_EQ(out8[1], 128);
  EXPECT_EQ(out8[5], 127);
  EXPECT_EQ(out8[3], 0);
  // With 5 bits 1.0 is 32, so the 0.5 at zero gives 16.
  ffnet::dnn_sigmoid_q8(b, 5, 6, in, out8);
  EXPECT_EQ(out8[0], 16);
  EXPECT_EQ(out8[1], 32);
}

// The product with 2048 is cut toward zero and keeps its low 16 bits instead of saturating.
// -0.0004 gives -0.82 and so 0, -0.00049 gives -1.004 and so -1, 16.0 gives 32768 and wraps to
// -32768, and 32.0 gives 65536 and wraps to 0.
TEST(FfnetSteps, ConversionToQ11) {
  const struct {
    float v;
    std::int16_t q;
  } cases[] = {{1.5f, 3072}, {-0.0004f, 0}, {16.0f, -32768}, {-16.0f, -32768}, {32767.0f / 2048.0f, 32767},
               {-1.0f, -2048}, {32.0f, 0},  {1e30f, 0},       {-0.00049f, -1}};
  for (const auto& c : cases) EXPECT_EQ(ffnet::dnn_to_q11(c.v), c.q) << c.v;
}

TEST(FfnetSteps, VectorProductsMatchThePlainOnesAndTheDefinition) {
  std::mt19937 rng(5);
  // Widths are multiples of 8, as padded layers have them; 432 is 39 x 11 = 429 rounded up. The
  // row counts include 1 and odd 7, so a loop that handles rows in groups also meets a remainder.
  for (const int n : {8, 16, 48, 432}) {
    for (const int rows : {1, 2, 7, 20}) {
      SCOPED_TRACE(testing::Message() << n << " x " << rows);
      // Weights are row by row, n columns each; x holds four frames of n values.
      aligned<std::int16_t> w(static_cast<std::size_t>(rows) * n), x(4 * static_cast<std::size_t>(n));
      std::uniform_int_distribution<int> v16(-32768, 32767);
      for (std::size_t i = 0; i < w.n; ++i) w[i] = static_cast<std::int16_t>(v16(rng));
      for (std::size_t i = 0; i < x.n; ++i) x[i] = static_cast<std::int16_t>(v16(rng));
      // Extremes: a row of -32768 against -32768 overflows 32 bits and wraps.
      for (int k = 0; k < n; ++k) w[k] = -32768, x[k] = -32768;
      std::vector<std::int32_t> plain(4 * rows), vec(4 * rows);
      ffnet::dnn_matvec4_s16_plain(n, rows, w.p, x.p, plain.data());
      ffnet::dnn_matvec4_s16_ssse3(n, rows, w.p, x.p, vec.data());
      EXPECT_EQ(plain, vec);
      // Each product is 2^30, so n = 8 sums to 2^33, whose low 32 bits are 0. The sum is taken in
      // 64 bits and cut through unsigned, which keeps the expected value free of signed overflow.
      const std::uint64_t wrapped = static_cast<std::uint64_t>(n) << 30;
      EXPECT_EQ(plain[0], static_cast<std::int32_t>(static_cast<std::uint32_t>(wrapped)));

      // The 8-bit products work on widths that are multiples of 16, so n = 8 ends here.
      if (n % 16 != 0) continue;
      aligned<std::int8_t> w8(static_cast<std::size_t>(rows) * n);
      aligned<std::uint8_t> x8(4 * static_cast<std::size_t>(n));
      std::uniform_int_distribution<int> s8(-128, 127), u8(0, 255);
      for (std::size_t i = 0; i < w8.n; ++i) w8[i] = static_cast<std::int8_t>(s8(rng));
      for (std::size_t i = 0; i < x8.n; ++i) x8[i] = static_cast<std::uint8_t>(u8(rng));
      // Row 0 of frame 0: every pair 255 * 127 * 2 saturates at 32767, and the sums wrap in 16 bits.
      for (int k = 0; k < n; ++k) w8[k] = 127, x8[k] = 255;
      std::vector<std::int16_t> p8(4 * rows), v8(4 * rows);
      ffnet::dnn_matvec4_u8s8_plain(n, rows, w8.p, x8.p, p8.data());
      ffnet::dnn_matvec4_u8s8_ssse3(n, rows, w8.p, x8.p, v8.data());
      EXPECT_EQ(p8, v8);
      // For n = 16 eight pairs of 32767 sum to 262136, which is -8 in 16 bits. Saturation thus
      // applies to each pair, while the running sum wraps.
      EXPECT_EQ(p8[0], static_cast<std::int16_t>(static_cast<std::uint16_t>(32767u * (n / 2))));
      // Frame 1, row 1 written out: small values, no saturation.
      if (rows < 2) continue;
      // The plain sum equals the routine's result only if no pair saturates; other draws are left
      // to the comparison of the two routines above.
      std::int32_t sum = 0;
      for (int k = 0; k < n; ++k) sum += x8[n + k] * w8[n + k];
      if (sum > -32768 && sum < 32768) {
        bool saturates = false;
        // Columns are paired (0, 1), (2, 3) and so on, the grouping in which saturation happens.
        // Index n + k is row 1 in the weights and frame 1 in the input, as both are n wide.
        for (int k = 0; k < n; k += 2) {
          const int pair = x8[n + k] * w8[n + k] + x8[n + k + 1] * w8[n + k + 1];
          saturates |= pair > 32767 || pair < -32768;
        }
        if (!saturates) {
          EXPECT_EQ(p8[rows + 1], static_cast<std::int16_t>(sum));
        }
      }
    }
  }
}

TEST(FfnetSteps, FloatProductSumsFourLanes) {
  // Lane l takes the columns 4m + l; a large value in lane 0 does not absorb a small one in lane 1.
  aligned<float> w(8), x(4 * 8);
  const float wv[8] = {1e8f, 1.0f, 0, 0, -1e8f, 1.0f, 0, 0};
  for (int k = 0; k < 8; ++k) w[k] = wv[k];
  for (int f = 0; f < 4; ++f)
    for (int k = 0; k < 8; ++k) x[f * 8 + k] = 1.0f;
  float out[4];
  ffnet::dnn_matvec4_f32(8, 1, w.p, x.p, out);
  // Lane 0 cancels to 0 and lane 1 holds 1 + 1, so the total is 2. One running float sum would
  // lose the first 1 in 1e8, where floats are 8 apart, and end at 1.
  EXPECT_EQ(out[0], 2.0f);
}

// ---- blobs -------------------------------------------------------------------------------------

struct head_fields {
  // The defaults form a valid 16-bit network of 13 x 11 = 143 inputs, so each test changes just
  // the fields it is about.
  int layers = 2, feat = 13, window = 11, type = 0, out = 5, means = 13, scales = 13;
  std::vector<int> sizes = {500, 5};
  // A bias exponent must be at least the weight exponent plus the input's 11 bits: 12 + 11 = 23.
  std::vector<int> wq = {12, 12}, bq = {23, 23};
};

// A blob of that head with a body of zeros (weights, biases, means, scales), or trimmed.
std::string make_blob(const head_fields& h, long trim = 0) {
  std::string s(ffnet::k_head_bytes, '\0');
  auto put16 = [&](int at, int v) {
    const auto x = static_cast<std::int16_t>(v);
    std::memcpy(&s[at], &x, 2);
  };
  // The layer count is written from its own field, not from sizes, so a test can make the two
  // disagree.
  put16(0, h.layers);
  put16(2, h.feat);
  put16(4, 512);
  put16(6, h.out);
  put16(8, h.window);
  // Sizes are 4 bytes each from offset 52, and the means count follows at 92, which leaves room
  // for ten layers.
  for (std::size_t j = 0; j < h.sizes.size(); ++j) std::memcpy(&s[52 + 4 * j], &h.sizes[j], 4);
  put16(92, h.means);
  put16(94, h.scales);
  for (std::size_t j = 0; j < h.wq.size(); ++j) s[98 + j] = static_cast<char>(h.wq[j]);
  for (std::size_t j = 0; j < h.bq.size(); ++j) s[108 + j] = static_cast<char>(h.bq[j]);
  const auto t = static_cast<std::uint32_t>(h.type);
  std::memcpy(&s[120], &t, 4);
  // Weights take 2 bytes even in 8-bit networks, since the reader narrows them, and 4 in float
  // ones. The default head gives 145000 bytes for layer 0, 5020 for layer 1 and 104 for means and
  // scales, 150124 in all.
  long body = 0;
  const int layers = static_cast<int>(h.sizes.size());
  for (int j = 0; j < layers; ++j) {
    const long in = j == 0 ? h.feat * h.window : h.sizes[j - 1];
    body += h.sizes[j] * in * (h.type == 6 ? 4 : 2) + h.sizes[j] * 4L;
  }
  body += (h.means + h.scales) * 4L;
  // The sum can be negative, -776 for sizes {-3, 5}, or smaller than trim; converted to size_t it
  // would ask for a huge string, so only the head is returned.
  if (body - trim > 0) s.append(static_cast<std::size_t>(body - trim), '\0');
  return s;
}

int build(const std::string& blob, ffnet::dnn_net* net) {
  return ffnet::dnn_net_from_blob(blob.data(), blob.size(), net);
}

// Hidden widths round up to the vector step of the products: 500 becomes 504 (multiple of 8) in
// 16-bit form, 512 (multiple of 16) in 8-bit form and stays 500 in float. The output layer is
// never padded here, and the next layer's columns follow the padded width.
TEST(FfnetBlob, PaddedLayoutPerType) {
  const struct {
    int type;
    int padded;
    std::vector<int> wq, bq;
  } cases[] = {{0, 504, {12, 12}, {23, 23}}, {1, 512, {12, 6, 12}, {23, 20, 23}}, {6, 500, {}, {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    head_fields h;
    h.type = c.type;
    h.wq = c.wq;
    h.bq = c.bq;
    if (c.type == 1) h.sizes = {500, 500, 5}, h.layers = 3;
    ffnet::dnn_net net;
    ASSERT_EQ(build(make_blob(h), &net), 0);
    EXPECT_EQ(net.input_width, 144);  // 13 x 11 = 143 rounded up to 8
    EXPECT_EQ(net.padded[0], c.padded);
    EXPECT_EQ(net.padded[net.layers - 1], 5);
    EXPECT_EQ(net.cols[1], c.padded);
    EXPECT_EQ(net.work_width, c.padded);
    ffnet::dnn_net_release(&net);
    // Release also clears the pointers.
    EXPECT_EQ(net.weights[0], nullptr);
  }
}

TEST(FfnetBlob, RefusedBlobsKeepNothing) {
  using edit = void (*)(head_fields&);
  // Each edit spoils one rule and leaves the others satisfied. The exponents 16 and 27, for
  // instance, still meet 27 >= 16 + 11, so only the upper bound of 26 can refuse them. Too many
  // layers has its own code, 10007; the rest return -1.
  const struct {
    const char* what;
    edit change;
    long trim;
    int rc;
  } cases[] = {
      {"eleven layers", [](head_fields& h) { h.layers = 11; }, 0, 10007},
      {"one layer", [](head_fields& h) { h.layers = 1, h.sizes = {5}; }, 0, -1},
      {"no layer", [](head_fields& h) { h.layers = 0; }, 0, -1},
      {"8-bit with two layers", [](head_fields& h) { h.type = 1; }, 0, -1},
      {"type 2", [](head_fields& h) { h.type = 2; }, 0, -1},
      {"output width not the last layer's", [](head_fields& h) { h.out = 6; }, 0, -1},
      {"zero-sized layer", [](head_fields& h) { h.sizes = {0, 5}; }, 0, -1},
      {"negative layer size", [](head_fields& h) { h.sizes = {-3, 5}; }, 0, -1},
      {"more means than features", [](head_fields& h) { h.means = 14; }, 0, -1},
      {"negative scale count", [](head_fields& h) { h.scales = -1; }, 0, -1},
      {"no features", [](head_fields& h) { h.feat = 0; }, 0, -1},
      {"bias exponent below the accumulator's", [](head_fields& h) { h.bq = {22, 23}; }, 0, -1},
      {"hidden bias exponent past 26", [](head_fields& h) { h.wq = {16, 12}, h.bq = {27, 23}; }, 0, -1},
      {"body one byte short", [](head_fields&) {}, 1, -1},
      {"body missing", [](head_fields&) {}, 100000000, -1},
      {"float network without outputs", [](head_fields& h) { h.type = 6, h.out = 0; }, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    head_fields h;
    c.change(h);
    // A fresh net per case, so null pointers and a zero layer count cannot be left over from an
    // earlier one.
    ffnet::dnn_net net;
    EXPECT_EQ(build(make_blob(h, c.trim), &net), c.rc);
    for (void* w : net.weights) EXPECT_EQ(w, nullptr);
    EXPECT_EQ(net.mean, nullptr);
    EXPECT_EQ(net.layers, 0);
  }
  ffnet::dnn_net net;
  EXPECT_EQ(ffnet::dnn_net_from_blob(nullptr, 2000, &net), -1);
  const std::string short_head(ffnet::k_head_bytes - 1, '\0');
  EXPECT_EQ(ffnet::dnn_net_from_blob(short_head.data(), short_head.size(), &net), -1);
  // A float network's output width may differ from its last layer; it is built.
  head_fields f;
  f.type = 6;
  f.out = 7;
  ASSERT_EQ(build(make_blob(f), &net), 0);
  ffnet::dnn_net_release(&net);
}

TEST(FfnetBlob, BodyOrderAndEightBitClip) {
  // Two frames of two features, hidden 3 (8-bit layer between), output 2.
  head_fields h;
  h.type = 1;
  h.feat = 2;
  h.window = 2;
  h.means = 2;
  h.scales = 1;
  h.layers = 3;
  h.sizes = {3, 3, 2};
  h.out = 2;
  h.wq = {12, 6, 12};
  h.bq = {23, 20, 23};
  // The zero body has the right length already; the writers below overwrite it in the reader's
  // order: weights of all layers, then biases of all layers, means, scales.
  std::string blob = make_blob(h);
  std::size_t at = ffnet::k_head_bytes;
  auto put16 = [&](int v) {
    const auto x = static_cast<std::int16_t>(v);
    std::memcpy(&blob[at], &x, 2), at += 2;
  };
  auto put32 = [&](std::int32_t v) { std::memcpy(&blob[at], &v, 4), at += 4; };
  auto putf = [&](float v) { std::memcpy(&blob[at], &v, 4), at += 4; };
  for (int i = 0; i < 12; ++i) put16(i + 1);  // layer 0: 3 rows of 4
  // The 8-bit layer's weights are stored in 16 bits; 300 and -300 lie outside a signed byte and
  // must clip, not wrap.
  for (int v : {300, -300, 5, 6, 7, 8, 9, 10, 11}) put16(v);
  for (int i = 0; i < 6; ++i) put16(100 + i);  // output: 2 rows of 3
  // Biases run on across layers, 3 + 3 + 2, so the output layer owns 1006 and 1007.
  for (int i = 0; i < 8; ++i) put32(1000 + i);
  putf(0.5f), putf(-0.25f), putf(2.0f);
  // Catches a wrong count in the writes above: 24 + 18 + 12 + 32 + 12 bytes must fill the body
  // exactly.
  ASSERT_EQ(at, blob.size());
  ffnet::dnn_net net;
  ASSERT_EQ(build(blob, &net), 0);
  const auto* w0 = static_cast<const std::int16_t*>(net.weights[0]);
  EXPECT_EQ(net.cols[0], 8);
  EXPECT_EQ(w0[0], 1);
  EXPECT_EQ(w0[3], 4);
  EXPECT_EQ(w0[4], 0);  // padding column
  EXPECT_EQ(w0[8], 5);  // row 1
  const auto* w1 = static_cast<const std::int8_t*>(net.weights[1]);
  EXPECT_EQ(net.cols[1], 16);
  EXPECT_EQ(w1[0], 127);
  EXPECT_EQ(w1[1], -128);
  EXPECT_EQ(w1[16], 6);
  const auto* w2 = static_cast<const std::int16_t*>(net.weights[2]);
  // Output row 1 starts at 16, because the hidden width before it is padded from 3 to 16; its
  // first weight is 100 + 3.
  EXPECT_EQ(w2[16], 103);
  const auto* b2 = static_cast<const std::int32_t*>(net.biases[2]);
  EXPECT_EQ(b2[1], 1007);
  EXPECT_EQ(static_cast<const std::int32_t*>(net.biases[0])[3], 0);  // padding bias
  EXPECT_EQ(net.mean[1], -0.25f);
  EXPECT_EQ(net.scale[0], 2.0f);
  EXPECT_EQ(net.scale[1], 0.0f);  // past the blob's count
  ffnet::dnn_net_release(&net);
}

}  // namespace
