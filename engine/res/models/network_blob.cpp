#include "engine/res/models/network_blob.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>

#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/res/models/text_util.h"

namespace sres::nnblob {

int datatype_size(int code) {
  switch (code) {
    case dt_double: return 8;
    case dt_float:
    case dt_int: return 4;
    case dt_short:
    case dt_ushort: return 2;
    case dt_uchar:
    case dt_char: return 1;
    default: return 0;
  }
}

std::int32_t round32(std::int32_t d) {
  if (d == 1 || d % 32 == 0) return d;
  return (d / 32 + 1) * 32;
}

gate_split_t gate_split(std::int32_t cols) {
  // Below 32 columns a variable is neither split nor rounded.
  if (cols < 32) return {cols, cols};
  const std::int32_t gate = round32(cols / 4);
  return {gate, 4 * gate};
}

bool descriptor::assign(const unsigned char* bytes, std::size_t size) {
  if (!bytes || size < k_descriptor_size) return false;
  std::memcpy(d_.data(), bytes, k_descriptor_size);
  d_[k_descriptor_size] = 0;
  const std::int32_t n = models::get_at<std::int32_t>(d_.data(), desc_off::count);
  if (n < 0 || n > k_max_vars) {
    count_ = 0;
    return false;
  }
  count_ = n;
  return true;
}

bool descriptor::model_type_is(const char* type) const {
  return std::strncmp(reinterpret_cast<const char*>(d_.data() + desc_off::model_type), type,
                      desc_off::model_type_width) == 0;
}

const char* descriptor::name_at(int i) const {
  return reinterpret_cast<const char*>(d_.data() + desc_off::names + static_cast<std::size_t>(i) * desc_off::name_width);
}

int descriptor::find_var(const char* name) const {
  if (!name) return -1;
  for (int i = 0; i < count_; ++i)
    if (std::strncmp(name_at(i), name, desc_off::name_width) == 0) return i;
  return -1;
}

int descriptor::count_vars(const char* pattern) const {
  if (!pattern) return 0;
  const char* star = std::strchr(pattern, '*');
  const std::size_t len = std::strlen(pattern);
  int n = 0;
  for (int i = 0; i < count_; ++i) {
    const char* name = name_at(i);
    const std::size_t nl = strnlen(name, desc_off::name_width);
    if (!star) {
      if (nl == len && std::memcmp(name, pattern, len) == 0) ++n;
      continue;
    }
    const std::size_t at = static_cast<std::size_t>(star - pattern);
    if (nl != len || !std::isdigit(static_cast<unsigned char>(name[at]))) continue;
    if (std::memcmp(name, pattern, at) == 0 && std::memcmp(name + at + 1, pattern + at + 1, len - at - 1) == 0) ++n;
  }
  return n;
}

int descriptor::datatype_at(int i) const {
  if (i < 0 || i >= count_) return dt_unknown;
  const char* t = reinterpret_cast<const char*>(d_.data() + desc_off::types + static_cast<std::size_t>(i) * desc_off::type_width);
  static const struct {
    const char* text;
    int code;
  } types[] = {{"double", dt_double}, {"float", dt_float},  {"int", dt_int},  {"short", dt_short},
               {"ushort", dt_ushort}, {"uchar", dt_uchar}, {"char", dt_char}};
  for (const auto& e : types)
    if (std::strncmp(t, e.text, desc_off::type_width) == 0) return e.code;
  return dt_unknown;
}

int descriptor::get_var_datatype(const char* name) const {
  const int code = datatype_at(find_var(name));
  if (code == dt_unknown) log_error("get_var_datatype: do not support type %s.", name ? name : "");
  return code;
}

std::int32_t descriptor::rows(int i) const {
  if (i < 0 || i >= count_) return 0;
  return models::get_at<std::int32_t>(d_.data(), desc_off::rows + 4 * static_cast<std::size_t>(i));
}

std::int32_t descriptor::cols(int i) const {
  if (i < 0 || i >= count_) return 0;
  return models::get_at<std::int32_t>(d_.data(), desc_off::cols + 4 * static_cast<std::size_t>(i));
}

int check_tag(const unsigned char* blob, std::size_t size) {
  if (!blob || size < k_tag_offset + sizeof k_tag || std::memcmp(blob + k_tag_offset, k_tag, sizeof k_tag) != 0)
    return scom::ret_code(scom::ec::not_supported);
  return 0;
}

}  // namespace sres::nnblob

namespace sres::nnblob {

namespace {

constexpr std::int32_t k_int32_max = 0x7fffffff;

void* zalloc(std::size_t n, std::size_t align) {
  void* p = nullptr;
  if (::posix_memalign(&p, align, n > 0 ? n : 1) != 0) return nullptr;
  std::memset(p, 0, n > 0 ? n : 1);
  return p;
}

// The payload read front to back; a take past its end fails and keeps failing.
class payload_cursor {
 public:
  payload_cursor(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
  // A new zero-filled buffer aligned to align holding the next bytes; null when they are not
  // there or memory is short.
  void* take(std::int64_t bytes, std::size_t align) {
    if (!ok_ || bytes < 0 || static_cast<std::uint64_t>(bytes) > n_ - pos_) return fail();
    void* out = zalloc(static_cast<std::size_t>(bytes), align);
    if (!out) return fail();
    if (bytes) std::memcpy(out, p_ + pos_, static_cast<std::size_t>(bytes));
    pos_ += static_cast<std::size_t>(bytes);
    return out;
  }
  bool copy_to(void* dst, std::int64_t bytes) {
    if (!ok_ || bytes < 0 || static_cast<std::uint64_t>(bytes) > n_ - pos_) {
      fail();
      return false;
    }
    if (bytes) std::memcpy(dst, p_ + pos_, static_cast<std::size_t>(bytes));
    pos_ += static_cast<std::size_t>(bytes);
    return true;
  }
  bool ok() const { return ok_; }

 private:
  void* fail() {
    ok_ = false;
    return nullptr;
  }
  const unsigned char* p_;
  std::size_t n_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

std::string name_of(const char* fmt, int d) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, d);
  return buf;
}
std::string name_of(const char* fmt, const char* s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, s);
  return buf;
}

// Fills one block entry from the block's bias, recurrent, input and projection variables. False
// when a value does not fit 32 bits.
bool fill_block_entry(const descriptor& d, std::int32_t* e, const std::string& bias, const std::string& gifo_r,
                      const std::string& gifo_x, const std::string& proj, bool lstm) {
  const int ib = d.find_var(bias.c_str()), ir = d.find_var(gifo_r.c_str()), ix = d.find_var(gifo_x.c_str()),
            ip = d.find_var(proj.c_str());
  const std::int64_t b = gate_split(d.cols(ib)).total, r = gate_split(d.cols(ir)).total,
                     x = gate_split(d.cols(ix)).total;
  const std::int64_t in_rows = d.rows(ix), rec_rows = d.rows(ir);
  const std::int64_t j = in_rows * x, i = rec_rows * r;
  if (j > k_int32_max || i > k_int32_max) return false;
  for (int k = 1; k <= 3; ++k) {
    e[block_word::in_gate_off + k - 1] = static_cast<std::int32_t>(k * j / 4 * 4);
    e[block_word::bias_gate_off + k - 1] = static_cast<std::int32_t>(k * b / 4 * 4);
    e[block_word::rec_gate_off + k - 1] = static_cast<std::int32_t>(k * i / 4 * 4);
  }
  e[3] = e[7] = e[13] = 0;
  e[block_word::in_width] = static_cast<std::int32_t>(x / 4);
  e[block_word::in_rows] = static_cast<std::int32_t>(in_rows);
  e[block_word::rec_width] = static_cast<std::int32_t>(r / 4);
  e[block_word::rec_rows] = static_cast<std::int32_t>(rec_rows);
  e[block_word::cell] = static_cast<std::int32_t>(b / 4);
  e[block_word::zero] = 0;
  if (lstm) {
    e[block_word::lstm_zero] = 0;
    e[block_word::proj_cols] = round32(d.cols(ip));
    e[block_word::proj_rows] = round32(d.rows(ip));
  } else {
    e[block_word::proj_cols] = d.cols(ip);
    e[block_word::proj_rows] = d.rows(ip);
    e[block_word::half_proj_cols] = d.cols(ip);
  }
  return true;
}

// Copies the weights of block g from the cursor into new buffers of the record.
void copy_block(network_record* rec, int g, const std::int32_t* e, payload_cursor& cur) {
  block_record& b = rec->blocks[g];
  b.in_width = e[block_word::in_width];
  b.in_rows = e[block_word::in_rows];
  b.rec_width = e[block_word::rec_width];
  b.rec_rows = e[block_word::rec_rows];
  b.cell = e[block_word::cell];
  b.proj_cols = e[block_word::proj_cols];
  b.proj_rows = e[block_word::proj_rows];
  const std::int64_t in_cells = static_cast<std::int64_t>(b.in_width) * b.in_rows;
  for (int k = 0; k < k_gates; ++k) {
    b.in_gate[k] = cur.take(in_cells * (g == 0 ? 2 : 1), 64);
    if (g > 0) rec->in_rows[g][k] = static_cast<row_record*>(cur.take(12LL * b.in_width, 64));
  }
  for (int k = 0; k < k_gates; ++k) b.bias[k] = static_cast<float*>(cur.take(4LL * b.in_width, 64));
  const std::int64_t rec_cells = static_cast<std::int64_t>(b.rec_width) * b.rec_rows;
  for (int k = 0; k < k_gates; ++k) {
    b.rec_gate[k] = static_cast<std::int8_t*>(cur.take(rec_cells, 64));
    rec->rec_rows[g][k] = static_cast<row_record*>(cur.take(12LL * b.rec_width, 64));
  }
  for (int k = 0; k < k_peepholes; ++k) b.peephole[k] = static_cast<std::int16_t*>(cur.take(2LL * b.cell, 64));
  b.projection = static_cast<std::int16_t*>(cur.take(2LL * b.proj_cols * b.proj_rows, 64));
}

void free_block(block_record& b) {
  for (void*& p : b.in_gate) std::free(p);
  for (float*& p : b.bias) std::free(p);
  for (std::int8_t*& p : b.rec_gate) std::free(p);
  for (std::int16_t*& p : b.peephole) std::free(p);
  std::free(b.projection);
  b = block_record{};
}

void free_dense(dense_record& r) {
  std::free(r.weight);
  std::free(r.bias);
  r = dense_record{};
}

int damaged(const char* why) {
  log_error("build_network: %s; the network is not built.", why);
  return scom::ret_code(scom::ec::res_data_conflict);
}

}  // namespace

int build_network(const descriptor& d, const unsigned char* payload, std::size_t size, network_record** out) {
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  *out = nullptr;
  if (!payload && size) return scom::ret_code(scom::ec::invalid_arg);
  // Every variable's values are in the payload: no dimension may exceed it.
  std::uint64_t total = 0;
  for (int i = 0; i < d.count(); ++i) {
    const std::int64_t r = d.rows(i), c = d.cols(i);
    // Each dimension on its own too (a variable of no columns holds no values whatever its rows),
    // and small enough to round up to a multiple of 32 in 32 bits.
    constexpr std::int64_t k_dim_max = k_int32_max - 31;
    if (r < 0 || c < 0 || r > k_dim_max || c > k_dim_max || static_cast<std::uint64_t>(r) > size ||
        static_cast<std::uint64_t>(c) > size || static_cast<std::uint64_t>(r) * static_cast<std::uint64_t>(c) > size)
      return damaged("a variable's dimensions are negative or larger than the payload");
    total += static_cast<std::uint64_t>(round32(static_cast<std::int32_t>(r))) *
             static_cast<std::uint64_t>(round32(static_cast<std::int32_t>(c)));
  }
  const int x = d.count_vars("lstmp*_bias_");
  const int y = d.count_vars("seqnetp_bwd_bias_");
  const int h = d.count_vars("feedforward*_bias_");
  const int dense = h + d.count_vars("output_cemulti_bias_");
  if (x < 1) return damaged("the blob has no LSTM layer");
  if (y > 1 || x + y + 1 > k_max_blocks) return damaged("the blob has more than 5 blocks");
  if (dense > k_max_dense || h + 1 > k_record_dense) return damaged("the blob has more than 3 dense layers");

  auto* rec = static_cast<network_record*>(std::calloc(1, sizeof(network_record)));
  auto* lt = static_cast<layer_table*>(std::calloc(1, sizeof(layer_table)));
  const std::uint64_t float_bytes = total * 24 / 5;  // 4 x total x 1.2, the fraction dropped
  float* fbuf = static_cast<float*>(zalloc(static_cast<std::size_t>(float_bytes), 32));
  if (!rec || !lt || !fbuf) {
    std::free(rec);
    std::free(lt);
    std::free(fbuf);
    return scom::ret_code(scom::ec::alloc_failed);
  }
  rec->layers = lt;
  lt->float_buffer = fbuf;
  lt->lstm_layers = x;
  lt->backward = y;
  lt->dense = dense;
  auto fail = [&](const char* why) {
    free_network(rec);
    return damaged(why);
  };

  // The float variables, from the start of the payload.
  payload_cursor cur(payload, size);
  std::uint64_t fpos = 0;
  float** slots[3] = {&lt->mean, &lt->var, &lt->pri};
  const char* floats[3] = {"mean", "var", "pri"};
  for (int k = 0; k < 3; ++k) {
    const int i = d.find_var(floats[k]);
    if (i < 0) {
      log_error("register_value_typed: can't find  %s in resource", floats[k]);
      return fail("a float variable is missing");
    }
    const std::uint64_t n = static_cast<std::uint64_t>(d.rows(i)) * static_cast<std::uint64_t>(d.cols(i));
    if ((fpos + n) * 4 > float_bytes || !cur.copy_to(fbuf + fpos, static_cast<std::int64_t>(n * 4)))
      return fail("the payload is shorter than the float variables");
    *slots[k] = fbuf + fpos;
    fpos += n;
  }
  lt->fea_dim = d.cols(d.find_var("mean"));

  // Block entries and kinds.
  for (int l = 1; l <= x; ++l) {
    if (!fill_block_entry(d, lt->block[l - 1], name_of("lstmp%d_bias_", l), name_of("lstmp%d_w_gifo_r_", l),
                          name_of("lstmp%d_w_gifo_x_", l), name_of("lstmp%d_w_projection_", l), true))
      return fail("a layer's dimensions do not fit 32 bits");
    lt->kinds[l - 1] = kind_lstm;
  }
  const std::int32_t first_rows = d.rows(d.find_var("lstmp1_w_gifo_x_"));
  if (lt->fea_dim <= 0 || first_rows / lt->fea_dim <= 0) return fail("the first layer gives no splice count");
  lt->splice = first_rows / lt->fea_dim;
  lt->pri_per_splice = d.cols(d.find_var("pri")) / lt->splice;
  const char* halves[2] = {"fwd", "bwd"};
  for (int s = 0; s < 2; ++s) {
    if (!fill_block_entry(d, lt->block[x + s], name_of("seqnetp_%s_bias_", halves[s]),
                          name_of("seqnetp_%s_w_gifo_r_", halves[s]), name_of("seqnetp_%s_w_gifo_x_", halves[s]),
                          name_of("seqnetp_%s_w_projection_", halves[s]), false))
      return fail("a half's dimensions do not fit 32 bits");
    lt->kinds[x + s] = s == 0 ? kind_forward_half : kind_backward_half;
  }
  for (int k = 0; k <= h; ++k) {
    const int i = d.find_var(k < h ? name_of("feedforward%d_weight_", k + 1).c_str() : "output_cemulti_weight_");
    lt->dense_entry[k][0] = round32(d.cols(i));
    lt->dense_entry[k][1] = round32(d.rows(i));
    lt->kinds[x + 2 + k] = k < h ? kind_dense : kind_output;
  }

  // Constant bytes.
  for (int g = 0; g <= x + y; ++g) {
    for (int k = 0; k < k_gates; ++k) {
      rec->gate_c1[g][k] = g == 0 ? 10 : 7;
      rec->gate_c2[g][k] = 20;
      rec->gate_c3[g][k] = 7;
    }
    for (int k = 0; k < 3; ++k) rec->gate_c4[g][k] = 12;
    rec->block_c1[g] = 10;
    rec->block_c2[g] = 12;
  }
  for (int g = 0; g <= x + y + 1; ++g) rec->block_c3[g] = 5;
  for (int k = 0; k < dense; ++k) {
    rec->dense_c1[k] = 7;
    rec->dense_c2[k] = 20;
    rec->dense_c3[k] = k == 0 ? 6 : 5;
  }
  rec->shared_c[0] = 11;
  rec->shared_c[1] = 22;
  rec->shared_c[2] = 11;

  // Weights, continuing behind the float variables.
  for (int g = 0; g <= x + y && cur.ok(); ++g) copy_block(rec, g, lt->block[g], cur);
  for (int k = 0; k < dense && cur.ok(); ++k) {
    dense_record& r = rec->dense[k];
    r.cols = lt->dense_entry[k][0];
    r.rows = lt->dense_entry[k][1];
    r.weight = static_cast<std::int8_t*>(cur.take(static_cast<std::int64_t>(r.cols) * r.rows, 64));
    rec->dense_rows[k] = static_cast<row_record*>(cur.take(12LL * r.cols, 64));
    r.bias = static_cast<float*>(cur.take(4LL * r.cols, 64));
  }
  if (!cur.ok()) return fail("the payload is shorter than the weights");
  *out = rec;
  return 0;
}

void free_network(network_record* rec) {
  if (!rec) return;
  for (int g = 0; g < k_record_blocks; ++g) {
    free_block(rec->blocks[g]);
    free_block(rec->spare_blocks[g]);
    for (int k = 0; k < k_gates; ++k) {
      std::free(rec->in_rows[g][k]);
      std::free(rec->rec_rows[g][k]);
    }
    std::free(rec->dense_rows[g]);
  }
  for (int k = 0; k < k_record_dense; ++k) {
    free_dense(rec->dense[k]);
    free_dense(rec->spare_dense[k]);
  }
  if (rec->layers) std::free(rec->layers->float_buffer);
  std::free(rec->layers);
  std::free(rec);
}

int parse_network_blob(const unsigned char* blob, std::size_t size, network_holder* holder) {
  if (!holder) return scom::ret_code(scom::ec::invalid_arg);
  const int tag = check_tag(blob, size);
  if (tag != 0) return tag;
  const std::size_t off = models::get_at<std::uint16_t>(blob, 0);
  descriptor d;
  if (size < off || size - off < k_descriptor_size || !d.assign(blob + off, k_descriptor_size)) {
    log_error("parse_network_blob: the blob of %zu bytes holds no complete descriptor.", size);
    return scom::ret_code(scom::ec::res_data_conflict);
  }
  if (!d.model_type_is(k_model_type)) {
    log_error("parse_network_blob: the model type (MLP_RES_TYPE) is not supported.");
    return scom::ret_code(scom::ec::invalid_arg);
  }
  network_record* rec = nullptr;
  const std::size_t body = off + k_descriptor_size;
  const int rc = build_network(d, blob + body, size - body, &rec);
  if (rc != 0) return rc;
  holder->record = rec;
  holder->kind = k_holder_kind_network;
  return 0;
}

}  // namespace sres::nnblob
