#include "engine/res/models/network_blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "tools/netblob/netblob.h"
#include "tools/netblob/ubrnn_record.h"

namespace {

using namespace sres::nnblob;

// A descriptor of named variables (name, rows, cols, element type).
struct var {
  const char* name;
  std::int32_t rows, cols;
  const char* type;
};
std::vector<unsigned char> make_descriptor(const std::vector<var>& vars, const char* model = k_model_type) {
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
  EXPECT_EQ(d.find_var("lstmp1_w_gifo_x_"), 5);
  EXPECT_EQ(d.find_var("lstmp1_w_gifo"), -1);
  EXPECT_EQ(d.rows(5), 120);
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
  EXPECT_EQ(check_tag(blob.data(), k_tag_offset + 7), 3);
}

// The record built from the fixture network, and the holder that owns it.
struct built {
  network_holder holder{nullptr, 0};
  int rc;
  explicit built(const std::string& blob)
      : rc(parse_network_blob(reinterpret_cast<const unsigned char*>(blob.data()), blob.size(), &holder)) {}
  ~built() { free_network(holder.record); }
};

// The record buffer a fixture section was copied to.
const void* buffer_of(const network_record* r, const std::string& what) {
  int g = 0, k = 0;
  char part[16] = {}, sub[16] = {};
  if (std::sscanf(what.c_str(), "block%d.%15[a-z]%d.%15s", &g, part, &k, sub) >= 2) {
    const std::string p = part, rows = sub;
    const block_record& b = r->blocks[g];
    if (p == "in") return rows == "rows" ? static_cast<const void*>(r->in_rows[g][k]) : b.in_gate[k];
    if (p == "bias") return b.bias[k];
    if (p == "rec") return rows == "rows" ? static_cast<const void*>(r->rec_rows[g][k]) : b.rec_gate[k];
    if (p == "peep") return b.peephole[k];
    if (p == "proj") return b.projection;
  }
  if (std::sscanf(what.c_str(), "dense%d.%15s", &k, part) == 2) {
    const std::string p = part;
    if (p == "weight") return r->dense[k].weight;
    if (p == "rows") return r->dense_rows[k];
    if (p == "bias") return r->dense[k].bias;
  }
  return nullptr;
}

TEST(NetworkRecord, FixtureNetworkBuildsLayerTableAndWeights) {
  const netblob::fixture f = netblob::network_fixture();
  built b(f.blob());
  ASSERT_EQ(b.rc, 0);
  ASSERT_EQ(b.holder.kind, k_holder_kind_network);
  const network_record* r = b.holder.record;
  ASSERT_NE(r, nullptr);
  const layer_table* t = r->layers;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->lstm_layers, 2);
  EXPECT_EQ(t->backward, 1);
  EXPECT_EQ(t->dense, 3);
  const std::int32_t kinds[12] = {1, 1, 2, 3, 4, 4, 5, 0, 0, 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t->kinds[i], kinds[i]) << i;
  EXPECT_EQ(t->fea_dim, 40);
  EXPECT_EQ(t->splice, 3);  // 120 input rows / 40
  EXPECT_EQ(t->pri_per_splice, 10);
  EXPECT_FLOAT_EQ(t->mean[3], 1.75f);
  EXPECT_FLOAT_EQ(t->var[0], 100.0f);
  EXPECT_FLOAT_EQ(t->pri[29], 200.0f + 29 / 4.0f);
  EXPECT_EQ(t->float_buffer, t->mean);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(t->float_buffer) % 32, 0u);

  // A bias of 4 x 100 columns: gates of 128, 512 in all; input rows 120 x 512.
  const std::int32_t* l1 = t->block[0];
  EXPECT_EQ(l1[block_word::cell], 128);
  EXPECT_EQ(l1[block_word::in_width], 128);
  EXPECT_EQ(l1[block_word::in_rows], 120);
  EXPECT_EQ(l1[block_word::rec_width], 128);
  EXPECT_EQ(l1[block_word::rec_rows], 32);
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(l1[block_word::bias_gate_off + k - 1], 512 * k);
    EXPECT_EQ(l1[block_word::in_gate_off + k - 1], 120 * 512 * k);
    EXPECT_EQ(l1[block_word::rec_gate_off + k - 1], 32 * 512 * k);
  }
  EXPECT_EQ(l1[block_word::proj_cols], 32);
  EXPECT_EQ(l1[block_word::proj_rows], 128);  // round32(100) for an LSTM layer
  const std::int32_t* fwd = t->block[2];
  EXPECT_EQ(fwd[block_word::proj_rows], 100);  // unrounded for a half
  EXPECT_EQ(fwd[block_word::half_proj_cols], 32);
  // The backward half's 20 columns are neither split nor rounded.
  const std::int32_t* bwd = t->block[3];
  EXPECT_EQ(bwd[block_word::cell], 5);
  EXPECT_EQ(bwd[block_word::in_width], 5);
  EXPECT_EQ(bwd[block_word::proj_cols], 5);
  const std::int32_t dense[3][2] = {{64, 64}, {64, 64}, {32, 64}};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(t->dense_entry[k][0], dense[k][0]) << k;
    EXPECT_EQ(t->dense_entry[k][1], dense[k][1]) << k;
    EXPECT_EQ(r->dense[k].cols, dense[k][0]) << k;
  }
  EXPECT_EQ(r->blocks[0].in_width, 128);
  EXPECT_EQ(r->blocks[3].cell, 5);

  // Every payload section landed in its own 64-aligned buffer, in order and whole.
  for (const auto& s : f.sections) {
    if (s.fill == 0) continue;
    SCOPED_TRACE(s.what);
    const auto* p = static_cast<const unsigned char*>(buffer_of(r, s.what));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 64, 0u);
    EXPECT_EQ(p[0], s.fill);
    EXPECT_EQ(p[s.size - 1], s.fill);
  }
  EXPECT_EQ(r->in_rows[0][0], nullptr);  // block 0 has 16-bit input weights without row records
  EXPECT_EQ(r->spare_blocks[0].in_gate[0], nullptr);

  // Constant bytes for blocks 0..3, dense layers 0..2.
  EXPECT_EQ(r->gate_c1[0][0], 10);
  EXPECT_EQ(r->gate_c1[3][3], 7);
  EXPECT_EQ(r->gate_c1[4][0], 0);
  EXPECT_EQ(r->gate_c2[1][1], 20);
  EXPECT_EQ(r->gate_c3[2][0], 7);
  EXPECT_EQ(r->gate_c4[3][2], 12);
  EXPECT_EQ(r->block_c1[3], 10);
  EXPECT_EQ(r->block_c2[0], 12);
  EXPECT_EQ(r->block_c3[4], 5);  // one block more than the network has
  EXPECT_EQ(r->block_c3[5], 0);
  EXPECT_EQ(r->dense_c1[2], 7);
  EXPECT_EQ(r->dense_c2[0], 20);
  EXPECT_EQ(r->dense_c3[0], 6);
  EXPECT_EQ(r->dense_c3[2], 5);
  EXPECT_EQ(r->dense_c3[3], 0);
  EXPECT_EQ(r->shared_c[0], 11);
  EXPECT_EQ(r->shared_c[1], 22);
  EXPECT_EQ(r->shared_c[2], 11);
}

TEST(NetworkRecord, WithoutBackwardHalfTheSlotIsStillNamed) {
  const netblob::fixture f = netblob::network_fixture(false);
  built b(f.blob());
  ASSERT_EQ(b.rc, 0);
  const layer_table* t = b.holder.record->layers;
  EXPECT_EQ(t->backward, 0);
  const std::int32_t kinds[7] = {1, 1, 2, 3, 4, 4, 5};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(t->kinds[i], kinds[i]) << i;
  EXPECT_EQ(t->block[3][block_word::cell], 0);
  EXPECT_EQ(b.holder.record->blocks[3].in_gate[0], nullptr);  // only X + 1 blocks copied
  EXPECT_NE(b.holder.record->dense[2].bias, nullptr);
  EXPECT_EQ(b.holder.record->block_c3[3], 5);
  EXPECT_EQ(b.holder.record->block_c3[4], 0);
}

TEST(NetworkRecord, RefusedBlobsLeaveTheHolderEmpty) {
  const netblob::fixture f = netblob::network_fixture();
  auto with_vars = [&](const std::vector<netblob::var>& extra, const char* drop) {
    std::vector<netblob::var> vars;
    for (const auto& v : f.vars)
      if (!drop || v.name != drop) vars.push_back(v);
    vars.insert(vars.end(), extra.begin(), extra.end());
    return netblob::make_blob(vars, f.payload);
  };
  netblob::blob_options no_tag;
  no_tag.tag = false;
  netblob::blob_options other;
  other.model = "MLP_RES_DNN";
  const std::string whole = f.blob();
  const struct {
    const char* what;
    std::string blob;
    int rc;
  } cases[] = {
      {"no tag", f.blob(no_tag), 3},
      {"another model type", f.blob(other), 6},
      {"payload one byte short", whole.substr(0, whole.size() - 1), 1290},
      {"descriptor cut", whole.substr(0, 64 + 13399), 1290},
      {"no \"var\"", with_vars({}, "var"), 1290},
      {"no LSTM layer", netblob::make_blob({{"mean", 1, 4, "float"}, {"var", 1, 4, "float"}, {"pri", 1, 4, "float"}},
                                           std::string(48, '\0')), 1290},
      {"six blocks", with_vars({{"lstmp3_bias_", 1, 4, "float"}, {"lstmp4_bias_", 1, 4, "float"}}, nullptr), 1290},
      {"four dense layers", with_vars({{"feedforward3_bias_", 1, 4, "float"}}, nullptr), 1290},
      {"dimension past the payload", with_vars({{"huge", 0x7fffffff, 2, "char"}}, nullptr), 1290},
      {"negative dimension", with_vars({{"neg", -1, 2, "char"}}, nullptr), 1290},
      // No values, so the product fits, but the rows cannot be rounded up to 32 in 32 bits.
      {"rows past the payload with no columns", with_vars({{"empty", 0x7ffffff0, 0, "char"}}, nullptr), 1290},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    built b(c.blob);
    EXPECT_EQ(b.rc, c.rc);
    EXPECT_EQ(b.holder.record, nullptr);
    EXPECT_EQ(b.holder.kind, 0);
  }
  free_network(nullptr);
}

// A seeded block-RNN record written as a weight blob comes back from the resource's build with
// the same dimensions, weights and exponents, so it computes the same outputs.
TEST(NetworkRecord, SeededRecordBlobBuildsTheSameNetwork) {
  netblob::ubrnn_record net{netblob::blob_shape(120, 3)};
  const network_record& want = *net.record();
  built b(netblob::record_blob(want));
  ASSERT_EQ(b.rc, 0);
  ASSERT_EQ(b.holder.kind, k_holder_kind_network);
  const network_record& got = *b.holder.record;
  const layer_table& t = *got.layers;
  EXPECT_EQ(t.fea_dim, 120);
  EXPECT_EQ(t.splice, 4);
  EXPECT_EQ(t.pri_per_splice, 8);
  EXPECT_EQ(t.lstm_layers, 1);
  EXPECT_EQ(t.backward, 1);
  EXPECT_EQ(t.dense, 2);
  auto same = [](const void* a, const void* b, std::size_t n) { return a && b && std::memcmp(a, b, n) == 0; };
  EXPECT_TRUE(same(t.mean, want.layers->mean, 120 * 4));
  EXPECT_TRUE(same(t.var, want.layers->var, 120 * 4));
  EXPECT_TRUE(same(t.pri, want.layers->pri, 32 * 4));
  for (int g = 0; g < 3; ++g) {
    SCOPED_TRACE(g);
    const block_record &x = got.blocks[g], &y = want.blocks[g];
    EXPECT_EQ(std::make_tuple(x.in_width, x.in_rows, x.rec_width, x.rec_rows, x.cell, x.proj_cols, x.proj_rows),
              std::make_tuple(y.in_width, y.in_rows, y.rec_width, y.rec_rows, y.cell, y.proj_cols, y.proj_rows));
    const std::size_t in = static_cast<std::size_t>(y.in_width) * static_cast<std::size_t>(y.in_rows) * (g == 0 ? 2 : 1);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(same(x.in_gate[k], y.in_gate[k], in)) << k;
      EXPECT_TRUE(same(x.bias[k], y.bias[k], 4u * static_cast<std::size_t>(y.in_width))) << k;
      EXPECT_TRUE(same(x.rec_gate[k], y.rec_gate[k], static_cast<std::size_t>(y.rec_width * y.rec_rows))) << k;
      EXPECT_EQ(got.gate_c1[g][k], want.gate_c1[g][k]);
      EXPECT_EQ(got.gate_c2[g][k], want.gate_c2[g][k]);
      EXPECT_EQ(got.gate_c3[g][k], want.gate_c3[g][k]);
    }
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(same(x.peephole[k], y.peephole[k], 2u * static_cast<std::size_t>(y.cell)));
    EXPECT_TRUE(same(x.projection, y.projection, 2u * static_cast<std::size_t>(y.proj_cols * y.proj_rows)));
    EXPECT_EQ(got.block_c1[g], want.block_c1[g]);
    EXPECT_EQ(got.block_c2[g], want.block_c2[g]);
  }
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    const dense_record &x = got.dense[k], &y = want.dense[k];
    EXPECT_EQ(std::make_pair(x.cols, x.rows), std::make_pair(y.cols, y.rows));
    EXPECT_TRUE(same(x.weight, y.weight, static_cast<std::size_t>(y.cols * y.rows)));
    EXPECT_TRUE(same(x.bias, y.bias, 4u * static_cast<std::size_t>(y.cols)));
    EXPECT_EQ(got.dense_c1[k], want.dense_c1[k]);
    EXPECT_EQ(got.dense_c3[k], want.dense_c3[k]);
  }
  // The same outputs over a run of frames long enough for the windows and the flush.
  std::vector<std::vector<float>> frames(70, std::vector<float>(120));
  for (std::size_t i = 0; i < frames.size(); ++i)
    for (std::size_t d = 0; d < 120; ++d) frames[i][d] = static_cast<float>((i * 7 + d * 3) % 11) / 5.0f - 1.0f;
  EXPECT_EQ(netblob::ubrnn_reference(got, frames), netblob::ubrnn_reference(want, frames));
}

}  // namespace
