// The adaptation bias over generated blocks: plain and padded layouts against products formed
// here, the packing of kept rows, the unit-length i-vector and the refusals.
#include "engine/speech/submodules/adapt_bias.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engine/framework/testutil/test_log.h"
#include "engine/speech/frontend/aligned.h"

namespace {

struct block {
  int rows, kept, cols;
};

// The layout and data of blocks laid one after another (16-byte aligned starts); values m(b, r, c).
struct generated {
  ivect_ns::adapt_layout layout;
  std::vector<float> data;
  generated(int kind, std::vector<block> blocks) {
    layout.layout = kind;
    layout.blocks = static_cast<int>(blocks.size());
    std::size_t at = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      layout.rows[b] = blocks[b].rows;
      layout.rows_kept[b] = blocks[b].kept;
      layout.cols[b] = blocks[b].cols;
      layout.offsets[b] = static_cast<std::int32_t>(at * 4);
      data.resize(at + static_cast<std::size_t>(blocks[b].rows) * blocks[b].cols);
      for (int r = 0; r < blocks[b].rows; ++r)
        for (int c = 0; c < blocks[b].cols; ++c) data[at + r * blocks[b].cols + c] = value(b, r, c);
      at = (data.size() + 3) / 4 * 4;
      data.resize(at);
    }
  }
  static float value(std::size_t b, int r, int c) { return 0.01f * static_cast<float>((b + 1) * (r + 2)) - 0.03f * c; }
  int run(const std::vector<float>& iv, std::vector<float>* out, int* rows, int* used) {
    float* bias = nullptr;
    const int rc = speechproc::compute_adapt_bias(layout, data.data(), static_cast<std::int64_t>(data.size() * 4),
                                                  iv.data(), static_cast<int>(iv.size()), &bias, rows, used);
    out->assign(bias, bias + (rc == 0 ? *rows : 0));
    mfcc_ns::aligned_free(bias);
    return rc;
  }
};

float product(std::size_t b, int r, int cols, const std::vector<float>& iv) {
  double s = 0.0;
  for (int c = 0; c < cols; ++c) s += static_cast<double>(generated::value(b, r, c)) * iv[c];
  return static_cast<float>(s);
}

TEST(AdaptBias, NormalizeIvector) {
  std::vector<float> v = {3.0f, 4.0f};
  EXPECT_EQ(speechproc::normalize_ivector(2, v.data()), 0);
  EXPECT_FLOAT_EQ(v[0], 0.6f);
  EXPECT_FLOAT_EQ(v[1], 0.8f);
  std::vector<float> zeros(5, 0.0f);
  EXPECT_EQ(speechproc::normalize_ivector(5, zeros.data()), 0);
  EXPECT_EQ(zeros, std::vector<float>(5, 0.0f));
  EXPECT_EQ(speechproc::normalize_ivector(0, v.data()), -1);
  EXPECT_EQ(speechproc::normalize_ivector(2, nullptr), -1);
}

TEST(AdaptBias, PlainLayoutRowsAndRemainders) {
  // Row counts and column counts with and without remainders of four.
  generated g(0, {{5, 5, 7}, {4, 4, 4}, {1, 1, 9}});
  std::vector<float> iv(9);
  for (int i = 0; i < 9; ++i) iv[i] = 0.1f * (i + 1) - 0.4f;
  std::vector<float> out;
  int rows = -1, used = -1;
  ASSERT_EQ(g.run(iv, &out, &rows, &used), 0);
  EXPECT_EQ(rows, 10);
  EXPECT_EQ(used, 10);
  std::vector<float> want;
  for (int r = 0; r < 5; ++r) want.push_back(product(0, r, 7, iv));
  for (int r = 0; r < 4; ++r) want.push_back(product(1, r, 4, iv));
  want.push_back(product(2, 0, 9, iv));
  ASSERT_EQ(out.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(out[i], want[i], 1e-6) << i;
}

TEST(AdaptBias, PaddedLayoutPacksTheKeptRows) {
  generated g(1, {{8, 6, 4}, {8, 6, 8}});
  const std::vector<float> iv = {0.5f, -0.25f, 1.0f, 0.75f, -1.0f, 0.125f, 0.0f, 2.0f};
  std::vector<float> out;
  int rows = -1, used = -1;
  ASSERT_EQ(g.run(iv, &out, &rows, &used), 0);
  EXPECT_EQ(rows, 16);
  EXPECT_EQ(used, 12);
  for (int r = 0; r < 6; ++r) EXPECT_NEAR(out[r], product(0, r, 4, iv), 1e-6) << r;
  for (int r = 0; r < 6; ++r) EXPECT_NEAR(out[6 + r], product(1, r, 8, iv), 1e-6) << r;
}

TEST(AdaptBias, NoBlocks) {
  generated g(1, {});
  std::vector<float> out;
  int rows = -1, used = -1;
  ASSERT_EQ(g.run({1.0f}, &out, &rows, &used), 0);
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(used, 0);
  EXPECT_TRUE(out.empty());
}

TEST(AdaptBias, Refusals) {
  struct row {
    const char* what;
    int kind;
    std::vector<block> blocks;
    int ivec;
    void (*change)(ivect_ns::adapt_layout&);
    const char* line;
  };
  const row rows[] = {
      {"layout 2", 2, {{4, 4, 4}}, 4, nullptr, "nUseAlig Type is Error!"},
      {"wider than the i-vector", 0, {{4, 4, 6}}, 5, nullptr, "more columns than the i-vector"},
      {"past the data", 0, {{4, 4, 4}}, 4, [](ivect_ns::adapt_layout& a) { a.offsets[0] = 16; }, "past the data"},
      {"offset inside a float", 0, {{2, 2, 2}}, 2, [](ivect_ns::adapt_layout& a) { a.offsets[0] = 2; }, "whole float"},
      {"kept above rows", 1, {{4, 8, 4}}, 4, nullptr, "keeps more rows"},
      {"padded not in fours", 1, {{6, 6, 4}}, 4, nullptr, "groups of four"},
      {"count above 20", 0, {{4, 4, 4}}, 4, [](ivect_ns::adapt_layout& a) { a.blocks = 21; }, "outside 0..20"},
  };
  for (const row& r : rows) {
    pexapi_test::test_log log;
    generated g(r.kind, r.blocks);
    if (r.change) r.change(g.layout);
    std::vector<float> out;
    int computed = -7, used = -7;
    EXPECT_EQ(g.run(std::vector<float>(r.ivec, 1.0f), &out, &computed, &used), -1) << r.what;
    EXPECT_EQ(computed, -7) << r.what;
    EXPECT_NE(log.text().find("speechproc::mlp_ac_ftr::calc_sc_adapt_bias "), std::string::npos) << r.what;
    EXPECT_NE(log.text().find(r.line), std::string::npos)
        << r.what << log.text();
  }
}

}  // namespace
