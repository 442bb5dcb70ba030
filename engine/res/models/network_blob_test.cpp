/*
 * Checks the size, lookup and tag rules of the weight blob code against small buffers built in
 * memory, so no blob file is read. make_descriptor places variables at the desc_off offsets, and
 * the descriptor tests load those bytes through assign before they ask anything of them.
 */
#include "engine/res/models/network_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace sres::nnblob;

// A descriptor of named variables (name, rows, cols, element type).
struct var {
  const char* name;
  std::int32_t rows, cols;
  const char* type;
};
std::vector<unsigned char> make_descriptor(const std::vector<var>& vars, const char* model = k_model_type) {
  // The zero fill matters: the copies below leave out the terminators, so a string ends at the
  // zeros that follow it in its slot. A name must therefore stay under 64 bytes and a type under
  // 8.
  std::vector<unsigned char> d(k_descriptor_size, 0);
  std::memcpy(&d[desc_off::model_type], model, std::strlen(model));
  const std::int32_t n = static_cast<std::int32_t>(vars.size());
  std::memcpy(&d[desc_off::count], &n, 4);
  for (std::size_t i = 0; i < vars.size(); ++i) {
    std::memcpy(&d[desc_off::rows + 4 * i], &vars[i].rows, 4);
    std::memcpy(&d[desc_off::cols + 4 * i], &vars[i].cols, 4);
    std::memcpy(&d[desc_off::names + 64 * i], vars[i].name, std::strlen(vars[i].name));
    std::memcpy(&d[desc_off::types + 8 * i], vars[i].type, std::strlen(vars[i].type));
  }
  return d;
}

TEST(NetworkBlob, Round32AndGateSplit) {
  const struct {
    std::int32_t in, out;
  } rounds[] = {{1, 1}, {2, 32}, {32, 32}, {33, 64}, {100, 128}, {0, 0}};
  for (const auto& c : rounds) EXPECT_EQ(round32(c.in), c.out) << c.in;
  // 400 columns are 100 per gate, rounded up to 128, and four gates make 512; 128 columns give 32
  // each with nothing to round. Widths 1 and 20 are expected back unchanged, as gate and as total.
  const struct {
    std::int32_t cols, gate, total;
  } splits[] = {{400, 128, 512}, {1, 1, 1}, {20, 20, 20}, {128, 32, 128}};
  for (const auto& c : splits) {
    EXPECT_EQ(gate_split(c.cols).gate, c.gate) << c.cols;
    EXPECT_EQ(gate_split(c.cols).total, c.total) << c.cols;
  }
}

TEST(NetworkBlob, LookupRules) {
  const auto bytes = make_descriptor({{"mean", 1, 40, "float"},
                                      {"lstmp1_bias_", 1, 400, "float"},
                                      {"lstmp2_bias_", 1, 400, "float"},
                                      {"lstmp12_bias_", 1, 400, "float"},
                                      {"lstmpx_bias_", 1, 400, "float"},
                                      {"lstmp1_w_gifo_x_", 120, 400, "char"},
                                      {"seqnetp_bwd_bias_", 1, 400, "double"},
                                      {"odd", 1, 1, "half"}});
  descriptor d;
  ASSERT_TRUE(d.assign(bytes.data(), bytes.size()));
  EXPECT_TRUE(d.model_type_is(k_model_type));
  EXPECT_EQ(d.count_vars("lstmp*_bias_"), 2);  // neither a two-digit number nor a letter at the star
  EXPECT_EQ(d.count_vars("seqnetp_bwd_bias_"), 1);
  EXPECT_EQ(d.count_vars("feedforward*_bias_"), 0);
  // Positions follow the order of the list above, counted from 0; a name that is only the start of
  // a stored one gives -1.
  EXPECT_EQ(d.find_var("lstmp1_w_gifo_x_"), 5);
  EXPECT_EQ(d.find_var("lstmp1_w_gifo"), -1);
  EXPECT_EQ(d.rows(5), 120);
  // The -1 of a failed lookup goes straight into cols, which must answer 0 for it.
  EXPECT_EQ(d.cols(d.find_var("absent")), 0);
  const struct {
    const char* name;
    int code;
  } types[] = {{"mean", dt_float}, {"lstmp1_w_gifo_x_", dt_char}, {"seqnetp_bwd_bias_", dt_double},
               {"odd", dt_unknown}, {"absent", dt_unknown}};
  for (const auto& t : types) EXPECT_EQ(d.get_var_datatype(t.name), t.code) << t.name;
  EXPECT_EQ(datatype_size(dt_short), 2);
  EXPECT_EQ(datatype_size(dt_unknown), 0);
}

TEST(NetworkBlob, DescriptorAndTagChecks) {
  auto bytes = make_descriptor({}, "MLP_RES_OTHER");
  descriptor d;
  ASSERT_TRUE(d.assign(bytes.data(), bytes.size()));
  EXPECT_FALSE(d.model_type_is(k_model_type));
  const std::int32_t too_many = 129;
  std::memcpy(&bytes[desc_off::count], &too_many, 4);
  EXPECT_FALSE(d.assign(bytes.data(), bytes.size()));
  EXPECT_FALSE(d.assign(bytes.data(), bytes.size() - 1));

  std::vector<unsigned char> blob(64, 0);
  EXPECT_EQ(check_tag(blob.data(), blob.size()), 3);
  std::memcpy(&blob[k_tag_offset], k_tag, sizeof k_tag);
  EXPECT_EQ(check_tag(blob.data(), blob.size()), 0);
  // The tag bytes are still in the buffer, but the stated length ends 7 bytes past the tag's start
  // and the answer must be 3 again.
  EXPECT_EQ(check_tag(blob.data(), k_tag_offset + 7), 3);
}

}  // namespace
