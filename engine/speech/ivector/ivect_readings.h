#pragma once
// What the i-vector code reads from an i-vector data resource, in one place: the extractor's
// matrix resource (kind 1: the raw and the aligned triple of Gaussian count, feature dimension and
// i-vector dimension, the aligned flag, the offset table) and the DNN adaptation resource (kind 2:
// the block count, the layout and four tables of at most 20 int32 values).
#include <cstdint>
#include <cstring>

#include "engine/res/models/ivect_data_res.h"

namespace ivect_ns {

constexpr std::int32_t k_extractor_kind = 1;
constexpr std::int32_t k_adapt_kind = 2;
constexpr int k_table_entries = 20;  // int32 values of one 80-byte table

struct ivect_sizes {
  std::int32_t kind = 0;
  bool aligned = false;
  std::int32_t raw_gauss = -1, raw_feat = -1, raw_ivec = -1;
  std::int32_t gauss = -1, feat = -1, ivec = -1;
  std::int32_t matrix_offset = -1;  // bytes from the start of the data block
};

inline std::int32_t table_entry(const void* table, int i) {
  std::int32_t v = 0;
  std::memcpy(&v, static_cast<const unsigned char*>(table) + 4 * i, 4);
  return v;
}

inline ivect_sizes read_sizes(sres::ivect_data_res_i* r) {
  ivect_sizes s;
  s.kind = r->get_ivect_version();
  s.aligned = r->get_second_set() != 0;
  s.raw_gauss = r->get_mixtures_1();
  s.raw_feat = r->get_feat_dim_1();
  s.raw_ivec = r->get_ivect_dim_1();
  s.gauss = r->get_mixtures_2();
  s.feat = r->get_feat_dim_2();
  s.ivec = r->get_ivect_dim_2();
  s.matrix_offset = table_entry(r->get_block0(), 0);
  return s;
}

// The adaptation resource: K blocks; block b has rows[b] rows of cols[b] floats at offsets[b]
// bytes into the data block, of which rows_kept[b] are stored (padded layout: rows[b] stored).
struct adapt_layout {
  std::int32_t kind = 0;
  std::int32_t blocks = 0;
  std::int32_t layout = 0;
  std::int32_t rows[k_table_entries] = {};
  std::int32_t rows_kept[k_table_entries] = {};
  std::int32_t cols[k_table_entries] = {};
  std::int32_t offsets[k_table_entries] = {};
};

inline adapt_layout read_adapt_layout(sres::ivect_data_res_i* r) {
  adapt_layout a;
  a.kind = r->get_ivect_version();
  a.blocks = r->get_word2();
  a.layout = r->get_second_set();
  const void* tables[4] = {r->get_block0(), r->get_block1(), r->get_block2(), r->get_block3()};
  std::int32_t* out[4] = {a.rows, a.rows_kept, a.cols, a.offsets};
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < k_table_entries; ++i) out[t][i] = table_entry(tables[t], i);
  return a;
}

}  // namespace ivect_ns
