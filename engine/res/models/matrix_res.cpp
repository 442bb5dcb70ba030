#include "engine/res/models/matrix_res.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <strings.h>

#include "engine/framework/trace.h"
#include "engine/res/models/text_util.h"
#include "platform/win/md5.h"

namespace sres {

using models::get_at;
using models::put_at;

namespace {

int read_failed() { return scom::ret_code(scom::ec::read_file); }
int conflict() { return scom::ret_code(scom::ec::res_data_conflict); }
int bad_memory() { return scom::ret_code(scom::ec::read_memory); }
int failed() { return scom::ret_code(scom::ec::fail); }
int bad_arg() { return scom::ret_code(scom::ec::invalid_arg); }

// n floats, zeroed, 16-byte aligned (never null for n = 0); null when memory is short.
float* alloc_floats(std::size_t n) {
  auto* p = static_cast<float*>(::operator new(std::max<std::size_t>(n, 1) * sizeof(float), std::align_val_t(16),
                                               std::nothrow));
  if (p) std::fill(p, p + std::max<std::size_t>(n, 1), 0.0f);
  return p;
}
void free_floats(float* p) { ::operator delete(p, std::align_val_t(16)); }

void free_transform(matrix_transform& m) {
  if (m.blocks) {
    for (std::int32_t b = 0; b < m.block_count; ++b) free_floats(m.blocks[b].data);
    delete[] m.blocks;
  }
  free_floats(m.bias);
  m.blocks = nullptr;
  m.bias = nullptr;
}

std::int32_t size_hint(std::int32_t block_count, std::int32_t vector_size) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(block_count) + vector_size) * 4 + 24);
}

// A text line without its line end; control bytes (below 0x20) are stripped from both ends,
// blanks are kept.
bool next_line(std::FILE* f, std::string* line) {
  static thread_local std::vector<char> buf(k_item_buffer);
  if (!std::fgets(buf.data(), static_cast<int>(buf.size()), f)) return false;
  std::string s(buf.data());
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 0x20) --e;
  *line = s.substr(b, e - b);
  return true;
}

// Pieces of a line cut at every blank or tab; two separators in a row give an empty piece.
std::vector<std::string> cut_line(const std::string& line) {
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ' ' || c == '\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// A "<KEY> value" line: exactly two pieces, the first the key.
bool get_key_value(std::FILE* f, const char* key, int* value) {
  std::string line;
  if (next_line(f, &line)) {
    const std::vector<std::string> p = cut_line(line);
    if (p.size() == 2 && p[0] == key) {
      *value = std::atoi(p[1].c_str());
      return true;
    }
  }
  log_error("matrix_res::get_key_value MatrixSet file format error : %s ", key);
  return false;
}

// A line of exactly n values appended to out; 0, 1 at the end of the file, 2 for another count.
int read_values(std::FILE* f, std::int64_t n, std::vector<float>* out) {
  std::string line;
  if (!next_line(f, &line)) return 1;
  const std::vector<std::string> p = cut_line(line);
  if (static_cast<std::int64_t>(p.size()) != n) return 2;
  for (const std::string& s : p) out->push_back(static_cast<float>(std::atof(s.c_str())));
  return 0;
}


void write_row(std::FILE* f, const float* v, std::int64_t n) {
  for (std::int64_t i = 0; i < n; ++i) std::fprintf(f, i + 1 < n ? "%e " : "%e\n", static_cast<double>(v[i]));
}

// The state of the set as the object image form carries it.
struct image_state {
  std::int32_t vector_size;
  std::int32_t matrix_count;
  std::int32_t map_count;
  float set_value_1;
  float set_value_2;
  unsigned char flags[2];
  unsigned char pad[2];
};
constexpr std::size_t k_image_state_size = sizeof(image_state) + sizeof(matrix_map_entry) * k_matrix_map_capacity;

}  // namespace

matrix_res::matrix_res() : map_(static_cast<std::size_t>(k_matrix_map_capacity)) {}

matrix_res::~matrix_res() {
  free_matrices();
  if (work_file_) std::fclose(work_file_);
}

int matrix_res::query_if(const char* name, void** out, int) {
  if (!out) return -1;
  if (name && strcasecmp(name, this->name()) != 0) return -1;
  *out = static_cast<matrix_res_i*>(this);
  return 0;
}

res_item_list* matrix_res::item_list() {
  res_item_list* l = nullptr;
  items(&l);
  return l;
}

void matrix_res::free_matrices() {
  for (matrix_transform& m : matrices_) free_transform(m);
  matrices_.clear();
  matrices_.shrink_to_fit();
  bias_len_.clear();
}

void matrix_res::set_has_data(bool on) {
  if (on) flags_[0] |= 1;
  else flags_[0] &= static_cast<unsigned char>(~1u);
}

bool matrix_res::append_copy(const matrix_transform& m, std::int32_t bias_len) {
  matrix_transform c{m.size_hint, m.number, m.block_count, m.block_size, nullptr, nullptr};
  c.blocks = new (std::nothrow) matrix_block[static_cast<std::size_t>(std::max(m.block_count, 1))]();
  bool ok = c.blocks != nullptr;
  for (std::int32_t b = 0; ok && b < m.block_count; ++b) {
    const std::int32_t n = m.blocks[b].n;
    const std::size_t cells = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    c.blocks[b].n = n;
    c.blocks[b].data = alloc_floats(cells);
    ok = c.blocks[b].data != nullptr;
    if (ok && cells) std::memcpy(c.blocks[b].data, m.blocks[b].data, cells * sizeof(float));
  }
  if (ok) {
    c.bias = alloc_floats(static_cast<std::size_t>(bias_len));
    ok = c.bias != nullptr;
    if (ok && bias_len > 0) std::memcpy(c.bias, m.bias, static_cast<std::size_t>(bias_len) * sizeof(float));
  }
  if (!ok) {
    free_transform(c);
    log_error("matrix_res::malloc data fail");
    return false;
  }
  matrices_.push_back(c);
  bias_len_.push_back(bias_len);
  return true;
}

// ---- framework operations --------------------------------------------------------------------

int matrix_res::load(sr_res_cfg* cfg) {
  clear();
  return sr_res<matrix_res_head>::load(cfg);
}

int matrix_res::unload() {
  sr_res<matrix_res_head>::unload();
  free_matrices();
  map_count_ = 0;
  set_has_data(false);
  return 0;
}

int matrix_res::clear() {
  unload();
  if (work_file_) std::fclose(work_file_);
  work_file_ = nullptr;
  vector_size_ = 0;
  map_count_ = 0;
  std::fill(std::begin(set_values_), std::end(set_values_), 0.0f);
  return 0;
}

int matrix_res::initialise(std::int32_t vector_size) {
  unload();
  vector_size_ = vector_size;
  std::fill(map_.begin(), map_.end(), matrix_map_entry{});
  set_value_1_ = -1.0f;
  set_value_2_ = 0.0f;
  std::fill(std::begin(set_values_), std::end(set_values_), 0.0f);
  flags_[0] = flags_[1] = 0;
  std::lock_guard<std::mutex> lock(ids_lock_);
  ids_.clear();
  return 0;
}

// ---- text form -------------------------------------------------------------------------------

int matrix_res::LoadFromTextFile(const char* path, bool read_head) {
  if (!path || !*path) {
    log_error("matrix_res::LoadFromTextFile The input file name is NULL or empty!");
    return read_failed();
  }
  if (read_head) {
    const int rc = head_.read_txt(path);
    if (rc != 0) {
      log_error("abc");
      return rc;
    }
  }
  if (work_file_) std::fclose(work_file_);
  work_file_ = res_fopen(path, "r");
  if (!work_file_) {
    log_error("matrix_res::LoadFromTextFile Cannot open the file %s to load matrix set.", path);
    return read_failed();
  }
  std::FILE* f = work_file_;
  find_data_section(f);
  auto done = [&](bool ok) {
    std::fclose(f);
    work_file_ = nullptr;
    return ok ? 0 : read_failed();
  };

  int vs = 0, count = 0, map_count = 0;
  if (!get_key_value(f, "<MEAN_TR>", &vs) || vs < 0) {
    log_error("matrix_res::load_matrix_head MatrixSet file format error at line 11.");
    log_error("COResource::LoadMatrixSetFromTxt load matrixset head failed.");
    return done(false);
  }
  if (!get_key_value(f, "<MATRIX_NUM>", &count) || count < 0) {
    log_error("matrix_res::load_matrix_head MatrixSet file format error at line 12.");
    log_error("COResource::LoadMatrixSetFromTxt load matrixset head failed.");
    return done(false);
  }
  bool map_ok = true;
  bool name_too_long = false;
  if (!get_key_value(f, "<MAP>", &map_count) || map_count < 0) {
    log_error("matrix_res::load_matrix_map MatrixSet file format error at line 13.");
    map_ok = false;
  } else if (map_count >= k_matrix_map_capacity) {
    log_error("matrix_res::load_matrix_map MatrixSet map size is bigger than the max map size %d.",
              k_matrix_map_capacity);
    map_ok = false;
  }
  for (int i = 0; map_ok && i < map_count; ++i) {
    std::string line;
    std::vector<std::string> p;
    if (next_line(f, &line)) p = cut_line(line);
    if (p.size() < 2 || p.size() > 6) {
      log_error("matrix_res::load_matrix_map MatrixSet file format error at line %d.", i + 14);
      map_ok = false;
      break;
    }
    if (p[0].size() >= k_matrix_name_width) {
      log_error("matrix_res::load_matrix_map MatrixSet class name \"%s\" at line %d is longer than %d characters.",
                p[0].c_str(), i + 14, static_cast<int>(k_matrix_name_width) - 1);
      map_ok = false;
      name_too_long = true;
      break;
    }
    matrix_map_entry e{};
    std::memcpy(e.name, p[0].c_str(), p[0].size());
    e.n = static_cast<std::int32_t>(p.size() - 1);
    for (std::size_t k = 1; k < p.size(); ++k) e.values[k - 1] = std::atoi(p[k].c_str());
    map_[static_cast<std::size_t>(i)] = e;
  }
  if (!map_ok) {
    log_error("COResource::LoadMatrixSetFromTxt load matrixset map failed.");
    if (name_too_long) {
      done(false);
      return conflict();  // the map entry has no room for the name
    }
    return done(false);
  }
  vector_size_ = vs;
  map_count_ = map_count;
  if (count > 0) set_has_data(true);
  for (int i = 1; i <= count; ++i) {
    if (read_matrix_text(f, i) != 0) {
      log_error("COResource::LoadMatrixSetFromTxt load matrixset %d failed.", i);
      free_matrices();
      return done(false);
    }
  }
  set_data_loaded(true);
  return done(true);
}

int matrix_res::read_matrix_text(std::FILE* f, int number) {
  int value = 0;
  if (!get_key_value(f, "<MATRIX>", &value)) {
    log_error("matrix_res::load_matrix The matrix error.");
    return -1;
  }
  if (value != number) {
    log_error("matrix_res::load_matrix The matrix index error.");
    return -1;
  }
  int block_count = 0;
  if (!get_key_value(f, "<BLOCK_NUM>", &block_count) || block_count <= 0) {
    log_error("matrix_res::load_matrix The matrix block number error.");
    return -1;
  }
  const std::int32_t block_size = vector_size_ / block_count;
  std::vector<std::vector<float>> blocks;
  for (int j = 1; j <= block_count; ++j) {
    bool ok = get_key_value(f, "<BLOCK>", &value);
    if (!ok) log_error("matrix_res::load_matrix_block The block error.");
    else if (value != j) {
      log_error("matrix_res::load_matrix_block The block index error.");
      ok = false;
    }
    std::vector<float> cells;
    for (int l = 1; ok && l <= block_size; ++l) {
      const int rc = read_values(f, block_size, &cells);
      if (rc == 1) log_error("matrix_res::load_matrix_block load matrix %d, block %d, line %d error.", number, j, l);
      if (rc == 2)
        log_error("matrix_res::load_matrix_block load matrix %d, block %d, line %d error : data size.", number, j, l);
      ok = rc == 0;
    }
    if (!ok) {
      log_error("matrix_res::load_matrix load the matrix %d block %d error.", number, j);
      return -1;
    }
    blocks.push_back(std::move(cells));
  }
  std::vector<float> bias;
  bool ok = get_key_value(f, "<BIASOFFSET>", &value) && value == vector_size_;
  if (!ok) log_error("matrix_res::load_matrix_biasoffset load matrix %d biasoffset error.", number);
  if (ok && read_values(f, vector_size_, &bias) != 0) {
    log_error("matrix_res::load_matrix_biasoffset load matrix %d, biasoffset error.", number);
    ok = false;
  }
  if (!ok) {
    log_error("matrix_res::load_matrix load the matrix %d biasoffset error.", number);
    return -1;
  }
  std::vector<matrix_block> recs(static_cast<std::size_t>(block_count));
  for (int j = 0; j < block_count; ++j) {
    recs[static_cast<std::size_t>(j)] = {block_size, blocks[static_cast<std::size_t>(j)].data()};
  }
  const matrix_transform m{size_hint(block_count, vector_size_), number, block_count, block_size, recs.data(),
                           bias.data()};
  return append_copy(m, vector_size_) ? 0 : failed();
}

int matrix_res::SaveToTextFile(const char* path, bool) {
  std::FILE* f = path && *path ? res_fopen(path, "w") : nullptr;
  if (!f) {
    log_error("matrix_res::SaveToTextFile Cannot open the file %s to save matrix set.", path ? path : "");
    return scom::ret_code(scom::ec::open_file);
  }
  std::fclose(f);
  head_.write_txt(path);
  f = res_fopen(path, "a");
  if (!f) {
    log_error("matrix_res::SaveToTextFile Cannot open the file %s to save matrix set.", path);
    return scom::ret_code(scom::ec::open_file);
  }
  std::fputs("\n[DATA]\n", f);
  std::fprintf(f, "<MEAN_TR> %d\n", vector_size_);
  std::fprintf(f, "<MATRIX_NUM> %d\n", matrix_count());
  std::fprintf(f, "<MAP> %d\n", map_count_);
  for (int i = 0; i < map_count_; ++i) {
    const matrix_map_entry& e = map_[static_cast<std::size_t>(i)];
    std::fprintf(f, "%s", e.name);
    for (std::int32_t k = 0; k < e.n && k < k_matrix_class_max; ++k) std::fprintf(f, " %d", e.values[k]);
    std::fputs("\n", f);
  }
  std::vector<float> bias;
  for (std::size_t i = 0; i < matrices_.size(); ++i) {
    const matrix_transform& m = matrices_[i];
    std::fprintf(f, "<MATRIX> %d\n", m.number);
    std::fprintf(f, "<BLOCK_NUM> %d\n", m.block_count);
    for (std::int32_t b = 0; b < m.block_count; ++b) {
      std::fprintf(f, "<BLOCK> %d\n", b + 1);
      const std::int32_t n = m.blocks[b].n;
      for (std::int32_t r = 0; r < n; ++r) write_row(f, m.blocks[b].data + static_cast<std::size_t>(r) * n, n);
    }
    std::fprintf(f, "<BIASOFFSET> %d\n", vector_size_);
    bias.assign(static_cast<std::size_t>(std::max(vector_size_, 0)), 0.0f);
    std::memcpy(bias.data(), m.bias, static_cast<std::size_t>(std::min(bias_len_[i], vector_size_)) * sizeof(float));
    write_row(f, bias.data(), vector_size_);
  }
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    log_error("matrix_res::SaveToTextFile write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

// ---- memory forms ----------------------------------------------------------------------------

std::int64_t matrix_res::form_size(bool image) {
  std::int64_t n = static_cast<std::int64_t>(head_.head_length()) + 4 + 4 * k_matrix_set_values + 4;
  n += image ? static_cast<std::int64_t>(k_image_state_size) : 24 + 48 * static_cast<std::int64_t>(map_count_);
  for (const matrix_transform& m : matrices_) {
    n += 4 + (image ? static_cast<std::int64_t>(sizeof(matrix_transform)) : 16);
    for (std::int32_t b = 0; b < m.block_count; ++b)
      n += (image ? static_cast<std::int64_t>(sizeof(matrix_block)) : 4) +
           4 * static_cast<std::int64_t>(m.blocks[b].n) * m.blocks[b].n;
    n += 4 * static_cast<std::int64_t>(m.block_size) * m.block_count;
  }
  return n;
}

std::int64_t matrix_res::mem_size() { return form_size(false); }
std::int64_t matrix_res::image_size() { return form_size(true); }
int matrix_res::save_to_mem(void* buffer, int* size, int flag) { return save_form(buffer, size, flag, false, "save_to_mem"); }
int matrix_res::save_image(void* buffer, int* size, int flag) { return save_form(buffer, size, flag, true, "save_image"); }
int matrix_res::load_from_mem(const void* buffer, std::int64_t size) { return load_form(buffer, size, false); }
int matrix_res::load_image(const void* buffer, std::int64_t size) { return load_form(buffer, size, true); }

int matrix_res::save_form(void* buffer, int* size, int flag, bool image, const char* who) {
  if (!flag) return failed();
  if (!buffer || !size) return bad_arg();
  const std::int64_t total = form_size(image);
  if (total > *size) {
    log_error("matrix_res::%s buffer of %d bytes cannot hold the %lld bytes of the set.", who, *size,
              static_cast<long long>(total));
    return scom::ret_code(scom::ec::buffer_too_small);
  }
  const std::size_t hs = head_.head_length();
  put_at<std::int32_t>(head_.record(), k_matrix_head_map_word, k_matrix_map_capacity);
  head_.set_data_size(static_cast<std::int32_t>(total));
  models::byte_writer w(static_cast<unsigned char*>(buffer), static_cast<std::size_t>(total));
  w.put_bytes(head_.record(), hs);
  w.put(set_value_1_);
  w.put_bytes(set_values_, sizeof set_values_);
  w.put(set_value_2_);
  if (image) {
    const image_state st{vector_size_, matrix_count(), map_count_, set_value_1_, set_value_2_,
                         {flags_[0], flags_[1]}, {0, 0}};
    w.put_bytes(&st, sizeof st);
    w.put_bytes(map_.data(), sizeof(matrix_map_entry) * map_.size());
  } else {
    w.put(vector_size_);
    w.put(static_cast<std::int32_t>(matrix_count()));
    w.put(map_count_);
    w.put(set_value_1_);
    w.put(set_value_2_);
    const unsigned char tail[4] = {flags_[0], flags_[1], 0, 0};
    w.put_bytes(tail, 4);
    w.put_bytes(map_.data(), sizeof(matrix_map_entry) * static_cast<std::size_t>(map_count_));
  }
  for (std::size_t i = 0; i < matrices_.size(); ++i) w.put<std::int32_t>(0);
  for (std::size_t i = 0; i < matrices_.size(); ++i) {
    const matrix_transform& m = matrices_[i];
    if (image) {
      w.put_bytes(&m, sizeof m);
    } else {
      w.put(m.size_hint);
      w.put(m.number);
      w.put(m.block_count);
      w.put(m.block_size);
    }
    for (std::int32_t b = 0; b < m.block_count; ++b) {
      if (image) w.put_bytes(&m.blocks[b], sizeof(matrix_block));
      else w.put(m.blocks[b].n);
      w.put_bytes(m.blocks[b].data, 4 * static_cast<std::size_t>(m.blocks[b].n) * static_cast<std::size_t>(m.blocks[b].n));
    }
    const std::int64_t want = static_cast<std::int64_t>(m.block_size) * m.block_count;
    const std::int64_t have = std::min<std::int64_t>(want, bias_len_[i]);
    w.put_bytes(m.bias, 4 * static_cast<std::size_t>(have));
    for (std::int64_t k = have; k < want; ++k) w.put(0.0f);
  }
  if (!w.ok() || static_cast<std::int64_t>(w.pos()) != total) return failed();
  *size = static_cast<int>(total);
  log_debug("matrix_res::save_to_mem after all total_size is: %d", *size);
  return 0;
}

int matrix_res::load_form(const void* buffer, std::int64_t size, bool image) {
  unload();
  if (!buffer || size < 0) return bad_arg();
  const std::size_t hs = head_.head_length();
  const auto* p = static_cast<const unsigned char*>(buffer);
  auto size_mismatch = [&]() {
    unload();
    log_error("matrix_res::load_from_mem Matrix memory size donot equal data size.");
    return conflict();
  };
  if (size < static_cast<std::int64_t>(hs)) return size_mismatch();
  head_.take_raw(p, hs);
  if (get_at<std::int32_t>(p, k_matrix_head_map_word) != k_matrix_map_capacity) {
    log_error("matrix_res::load_from_mem MAP size is bigger than the normal.");
    return conflict();
  }
  models::byte_reader r(p + hs, static_cast<std::size_t>(size) - hs);
  float v1 = 0, v2 = 0;
  float values[k_matrix_set_values] = {};
  r.take(&v1);
  for (float& v : values) r.take(&v);
  r.take(&v2);
  image_state st{};
  if (image) {
    r.take(&st);
  } else {
    r.take(&st.vector_size);
    r.take(&st.matrix_count);
    r.take(&st.map_count);
    std::int32_t skip[3];
    for (std::int32_t& s : skip) r.take(&s);
  }
  if (!r.ok()) return size_mismatch();
  set_value_1_ = v1;
  set_value_2_ = v2;
  std::memcpy(set_values_, values, sizeof values);
  vector_size_ = st.vector_size;
  const std::int64_t map_bytes =
      image ? static_cast<std::int64_t>(sizeof(matrix_map_entry)) * k_matrix_map_capacity
            : static_cast<std::int64_t>(sizeof(matrix_map_entry)) * std::max<std::int64_t>(st.map_count, 0);
  if (st.matrix_count < 0) {
    set_has_data(false);
    log_error("matrix_res::load_from_mem matrix_amount_ is illegal.");
    return conflict();
  }
  if (st.matrix_count == 0) {
    set_has_data(true);
    log_warning("matrix_res::load_from_mem matrix_amount_ is 0.");
    std::string skipped;
    if (!r.take_bytes(&skipped, static_cast<std::size_t>(std::min<std::int64_t>(map_bytes, size))) ||
        static_cast<std::int64_t>(r.pos() + hs) != size)
      return size_mismatch();
    return 0;
  }
  set_has_data(true);
  auto map_error = [&]() {
    unload();
    log_error("matrix_res::load_from_mem MAP size is bigger than the normal.");
    return bad_memory();
  };
  if (st.map_count < 0 || st.map_count >= k_matrix_map_capacity) return map_error();
  const std::int64_t entries = image ? k_matrix_map_capacity : st.map_count;
  for (std::int64_t i = 0; i < entries; ++i) {
    matrix_map_entry e{};
    if (!r.take(&e)) return size_mismatch();
    if (i < st.map_count && (e.n < 0 || e.n >= k_matrix_class_max)) return map_error();
    if (i < st.map_count && std::memchr(e.name, 0, k_matrix_name_width) == nullptr) {
      unload();
      log_error("matrix_res::load_from_mem a class name of the map has no end within %zu bytes.", k_matrix_name_width);
      return conflict();
    }
    map_[static_cast<std::size_t>(i)] = e;
  }
  map_count_ = st.map_count;
  const std::size_t left = static_cast<std::size_t>(size) - hs - r.pos();
  if (left / 4 < static_cast<std::size_t>(st.matrix_count)) return size_mismatch();
  for (std::int32_t i = 0; i < st.matrix_count; ++i) {
    std::int32_t zero;
    r.take(&zero);
  }
  for (std::int32_t i = 0; i < st.matrix_count; ++i) {
    matrix_transform m{};
    if (image) {
      r.take(&m);
    } else {
      r.take(&m.size_hint);
      r.take(&m.number);
      r.take(&m.block_count);
      r.take(&m.block_size);
    }
    if (!r.ok()) return size_mismatch();
    const std::int64_t bias_len = static_cast<std::int64_t>(m.block_size) * m.block_count;
    if (m.block_size < 0 || m.block_count < 0 || bias_len >= 40) {
      unload();
      log_error("matrix_res::load_from_mem block_vector_size or block_amount size is bigger than the normal(39/1).");
      return bad_memory();
    }
    // The block size may be 0, so the bias bound above does not bound the count: every block
    // is one of the vector's dimensions and needs its record in the bytes that are left.
    const std::size_t block_record = image ? sizeof(matrix_block) : sizeof(std::int32_t);
    if (m.block_count > k_matrix_block_max ||
        (static_cast<std::size_t>(size) - hs - r.pos()) / block_record < static_cast<std::size_t>(m.block_count)) {
      unload();
      log_error("matrix_res::load_from_mem a transform of %d blocks is outside the format or the data.", m.block_count);
      return conflict();
    }
    std::vector<matrix_block> recs(static_cast<std::size_t>(m.block_count));
    std::vector<std::vector<float>> cells(static_cast<std::size_t>(m.block_count));
    for (std::int32_t b = 0; b < m.block_count; ++b) {
      matrix_block blk{};
      if (image) r.take(&blk);
      else r.take(&blk.n);
      if (!r.ok() || blk.n < 0) return size_mismatch();
      const std::size_t count = static_cast<std::size_t>(blk.n) * static_cast<std::size_t>(blk.n);
      if ((static_cast<std::size_t>(size) - hs - r.pos()) / 4 < count) return size_mismatch();
      cells[static_cast<std::size_t>(b)].resize(count);
      for (float& c : cells[static_cast<std::size_t>(b)]) r.take(&c);
      recs[static_cast<std::size_t>(b)] = {blk.n, cells[static_cast<std::size_t>(b)].data()};
    }
    std::vector<float> bias(static_cast<std::size_t>(bias_len));
    for (float& c : bias) r.take(&c);
    if (!r.ok()) return size_mismatch();
    m.blocks = recs.data();
    m.bias = bias.data();
    if (!append_copy(m, static_cast<std::int32_t>(bias_len))) {
      unload();
      return failed();
    }
  }
  if (static_cast<std::int64_t>(r.pos() + hs) != size) return size_mismatch();
  set_has_data(true);
  set_data_loaded(true);
  return 0;
}

int matrix_res::LoadFromMemory(const void* data, std::int64_t size, bool) { return load_from_mem(data, size); }

int matrix_res::SaveToMemory(void* buffer, int* size, bool) { return save_to_mem(buffer, size, 1); }

// ---- binary file -----------------------------------------------------------------------------

int matrix_res::LoadFromBinaryFile(const char* path, bool) { return LoadMatrixSet(path); }

int matrix_res::LoadMatrixSet(const char* path) {
  std::FILE* f = path && *path ? res_fopen(path, "rb") : nullptr;
  if (!f) {
    log_error("matrix_res::LoadMatrixSet Cannot open the Matrix binarry file %s to load Matrixt Set data",
              path ? path : "");
    return read_failed();
  }
  std::vector<unsigned char> buf(k_matrix_form_max + 1, 0);
  const std::size_t got = std::fread(buf.data(), 1, buf.size(), f);
  std::fclose(f);
  if (got > k_matrix_form_max) {
    log_error("matrix_res::LoadMatrixSet the file %s is longer than %zu bytes.", path, k_matrix_form_max);
    return conflict();
  }
  return load_from_mem(buf.data(), static_cast<std::int64_t>(got));
}

int matrix_res::SaveToBinaryFile(const char* path, bool, bool append) {
  if (!path || !*path) {
    log_error("matrix_res::SaveToBinaryFile The file name is NULL or empty.");
    return read_failed();
  }
  const std::int64_t total = mem_size();
  if (total > static_cast<std::int64_t>(k_matrix_form_max)) {
    log_error("matrix_res::SaveToBinaryFile the set needs %lld bytes, more than %zu.", static_cast<long long>(total),
              k_matrix_form_max);
    return conflict();
  }
  std::FILE* f = res_fopen(path, append ? "ab" : "wb");
  if (!f) {
    log_error("COResource::SaveToBinaryFile Cannot open the file %s to write.", path);
    return read_failed();
  }
  std::vector<unsigned char> buf(static_cast<std::size_t>(total), 0);
  int size = static_cast<int>(total);
  const int rc = save_to_mem(buf.data(), &size, 1);
  bool ok = true;
  if (rc == 0) {
    head_.set_data_size(size);
    ok = std::fwrite(buf.data(), 1, static_cast<std::size_t>(size), f) == static_cast<std::size_t>(size);
  } else {
    log_error("matrix_res::SaveToBinaryFile Save MatrixSet infot to memory failed.");
  }
  ok = std::fclose(f) == 0 && ok;
  if (rc != 0) return rc;
  if (!ok) {
    log_error("matrix_res::SaveToBinaryFile write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

// ---- transforms ------------------------------------------------------------------------------

int matrix_res::get_transforms(const char* name, std::vector<matrix_transform*>* out) {
  if (!name || !out) return 0;
  for (int i = 0; i < map_count_; ++i) {
    const matrix_map_entry& e = map_[static_cast<std::size_t>(i)];
    if (std::strcmp(e.name, name) != 0) continue;
    for (std::int32_t k = 0; k < e.n && k < k_matrix_class_max; ++k)
      if (e.values[k] >= 0 && e.values[k] < matrix_count()) out->push_back(&matrices_[static_cast<std::size_t>(e.values[k])]);
    break;
  }
  return 0;
}

int matrix_res::AddMatrix(const matrix_transform* matrix, const char* const* names, int count) {
  if (count <= 0) {
    log_error("matrix_res::AddMatrix failed!");
    return 0;
  }
  if (!matrix || !names) {
    log_error("matrix_res::AddMatrix the matrix or its names are missing.");
    return bad_arg();
  }
  if (matrix_count() >= k_matrix_max) {
    log_error("matrix_res::AddMatrix the set already holds %d matrices.", k_matrix_max);
    return bad_arg();
  }
  const matrix_transform& m = *matrix;
  bool shape_ok = m.block_count >= 0 && m.block_size >= 0 && (m.block_count == 0 || m.blocks) &&
                  (static_cast<std::int64_t>(m.block_size) * m.block_count == 0 || m.bias);
  for (std::int32_t b = 0; shape_ok && b < m.block_count; ++b) shape_ok = m.blocks[b].n >= 0 && (m.blocks[b].n == 0 || m.blocks[b].data);
  if (!shape_ok) {
    log_error("matrix_res::AddMatrix the matrix has no blocks or bias of its size.");
    return bad_arg();
  }
  // Check every name against the map first, so that a refused call changes nothing.
  std::vector<int> grown(static_cast<std::size_t>(map_count_), 0);
  std::vector<std::string> fresh;
  std::vector<int> fresh_count;
  for (int i = 0; i < count; ++i) {
    const char* name = names[i];
    if (!name || std::strlen(name) >= k_matrix_name_width) {
      log_error("matrix_res::AddMatrix the class name \"%s\" is empty or longer than %d characters.", name ? name : "",
                static_cast<int>(k_matrix_name_width) - 1);
      return bad_arg();
    }
    bool found = false;
    for (int e = 0; e < map_count_ && !found; ++e) {
      if (std::strcmp(map_[static_cast<std::size_t>(e)].name, name) != 0) continue;
      found = true;
      if (map_[static_cast<std::size_t>(e)].n + ++grown[static_cast<std::size_t>(e)] > k_matrix_class_max) {
        log_error("matrix_res::AddMatrix the class \"%s\" already has %d matrices.", name, k_matrix_class_max);
        return bad_arg();
      }
    }
    for (std::size_t k = 0; k < fresh.size() && !found; ++k) {
      if (fresh[k] != name) continue;
      found = true;
      if (++fresh_count[k] > k_matrix_class_max) {
        log_error("matrix_res::AddMatrix the class \"%s\" already has %d matrices.", name, k_matrix_class_max);
        return bad_arg();
      }
    }
    if (!found) {
      fresh.emplace_back(name);
      fresh_count.push_back(1);
    }
  }
  if (map_count_ + static_cast<std::int64_t>(fresh.size()) >= k_matrix_map_capacity) {
    log_error("matrix_res::AddMatrix the map has no room for %zu more classes.", fresh.size());
    return bad_arg();
  }
  if (matrices_.capacity() < static_cast<std::size_t>(k_matrix_first_room)) matrices_.reserve(k_matrix_first_room);
  if (matrix_count() >= k_matrix_first_room) matrices_.reserve(k_matrix_max);
  matrix_transform copy = m;
  copy.number = matrix_count() + 1;
  copy.size_hint = size_hint(m.block_count, vector_size_);
  if (!append_copy(copy, static_cast<std::int32_t>(static_cast<std::int64_t>(m.block_size) * m.block_count)))
    return failed();
  const std::int32_t index = matrix_count() - 1;
  for (int i = 0; i < count; ++i) {
    matrix_map_entry* hit = nullptr;
    for (int e = 0; e < map_count_ && !hit; ++e)
      if (std::strcmp(map_[static_cast<std::size_t>(e)].name, names[i]) == 0) hit = &map_[static_cast<std::size_t>(e)];
    if (hit) {
      hit->values[hit->n++] = index;
    } else {
      matrix_map_entry& e = map_[static_cast<std::size_t>(map_count_++)];
      e = matrix_map_entry{};
      std::memcpy(e.name, names[i], std::strlen(names[i]));
      e.n = 1;
      e.values[0] = index;
    }
  }
  set_has_data(true);
  return 0;
}

int matrix_res::CopyMatrix(matrix_res_i* source) {
  auto* src = dynamic_cast<matrix_res*>(source);
  if (!src) {
    log_error("matrix_res::CopyMatrix ori_matrix can not be NULL!\n");
    return 0;
  }
  if (src == this) return 0;
  clear();
  vector_size_ = src->vector_size_;
  map_count_ = src->map_count_;
  std::copy(src->map_.begin(), src->map_.begin() + map_count_, map_.begin());
  if (src->matrix_count() > 0) set_has_data(true);
  matrices_.reserve(src->matrices_.capacity());
  for (std::size_t i = 0; i < src->matrices_.size(); ++i) {
    if (!append_copy(src->matrices_[i], src->bias_len_[i])) {
      free_matrices();
      return failed();
    }
  }
  return 0;
}

// ---- settings and ids ------------------------------------------------------------------------

void matrix_res::set_set_value_1(float v) {
  set_value_1_ = v;
  set_has_data(true);
}
void matrix_res::set_set_value_2(float v) {
  set_value_2_ = v;
  set_has_data(true);
}
void matrix_res::set_set_values(const float* values) {
  if (!values) return;
  std::memcpy(set_values_, values, sizeof set_values_);
  set_has_data(true);
}

int matrix_res::add_id(std::int32_t id) {
  std::lock_guard<std::mutex> lock(ids_lock_);
  ids_.insert(id);
  return 0;
}
int matrix_res::remove_id(std::int32_t id) {
  std::lock_guard<std::mutex> lock(ids_lock_);
  if (ids_.empty()) return 0;
  if (ids_.erase(id) == 0) return failed();
  return 0;
}
int matrix_res::id_count() {
  std::lock_guard<std::mutex> lock(ids_lock_);
  return static_cast<int>(ids_.size());
}

// ---- digest, HTK export and the padded layout ------------------------------------------------

int matrix_res::hash_str(std::string* text) {
  func_trace trace("matrix_res::hash_str");
  perf_timer timer("matrix_res::hash_str");
  if (matrices_.empty() || !text) return failed();
  if (vector_size_ != k_matrix_default_vector) {
    log_error("matrix_res::hash_str the set has %d dimensions, not %d.", vector_size_, k_matrix_default_vector);
    return failed();
  }
  const std::size_t vs = static_cast<std::size_t>(vector_size_);
  std::vector<unsigned char> buf(vs * (vs + 1) * 4, 0);
  const matrix_transform& m = matrices_[0];
  if (m.block_count > 0) {
    const std::size_t n = static_cast<std::size_t>(m.blocks[0].n);
    std::memcpy(buf.data(), m.blocks[0].data, std::min(n * n, vs * vs) * sizeof(float));
  }
  std::memcpy(buf.data() + vs * vs * 4, m.bias, std::min(vs, static_cast<std::size_t>(bias_len_[0]) * sizeof(float)));
  MD5_CTX ctx;
  MD5Init(&ctx);
  MD5Update(&ctx, buf.data(), static_cast<unsigned int>(buf.size()));
  MD5Final(&ctx);
  static const char hex[] = "0123456789abcdef";
  text->clear();
  for (unsigned char c : ctx.digest) {
    text->push_back(hex[c >> 4]);
    text->push_back(hex[c & 15]);
  }
  return 0;
}

int matrix_res::save_to_htk_file(const char* path) {
  if (matrices_.empty()) return 0;
  std::FILE* f = path && *path ? res_fopen(path, "w") : nullptr;
  if (!f) {
    log_error("matrix_res::save_to_htk_file Cannot open the file %s to save matrix set.", path ? path : "");
    return scom::ret_code(scom::ec::open_file);
  }
  std::fputs("<ADAPTKIND>BASE\n", f);
  std::fputs("<BASECLASS>~b \"global\"\n", f);
  std::fputs("<XFORMSET>\n", f);
  std::fputs("<XFORMKIND>MLLRMEAN\n", f);
  std::fprintf(f, "<NUMXFORMS> %d\n", matrix_count());
  std::fprintf(f, "<LINXFORM> %d\n", matrix_count());
  std::fprintf(f, "<VECSIZE> %d\n", vector_size_);
  std::vector<float> bias, column;
  for (std::size_t i = 0; i < matrices_.size(); ++i) {
    const matrix_transform& m = matrices_[i];
    std::fputs("<OFFSET>\n", f);
    std::fprintf(f, "<BIAS> %d\n ", vector_size_);
    bias.assign(static_cast<std::size_t>(std::max(vector_size_, 0)), 0.0f);
    std::memcpy(bias.data(), m.bias, static_cast<std::size_t>(std::min(bias_len_[i], vector_size_)) * sizeof(float));
    write_row(f, bias.data(), vector_size_);
    std::fprintf(f, "<BLOCKINFO> %d %d\n", m.block_count, vector_size_);
    for (std::int32_t b = 0; b < m.block_count; ++b) {
      const std::int32_t n = m.blocks[b].n;
      std::fprintf(f, "<BLOCK> %d\n", b + 1);
      std::fprintf(f, "<XFORM> %d %d\n", n, n);
      column.resize(static_cast<std::size_t>(n));
      for (std::int32_t c = 0; c < n; ++c) {
        for (std::int32_t r = 0; r < n; ++r)
          column[static_cast<std::size_t>(r)] = m.blocks[b].data[static_cast<std::size_t>(r) * n + c];
        std::fputs(" ", f);
        write_row(f, column.data(), n);
      }
    }
  }
  std::fputs("<XFORMWGTSET>\n", f);
  std::fprintf(f, "<CLASSXFORM> 1 %d\n", matrix_count());
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    log_error("matrix_res::save_to_htk_file write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

bool matrix_res::blocks_fit_padding() {
  for (const matrix_transform& m : matrices_)
    for (std::int32_t b = 0; b < m.block_count; ++b)
      if (m.blocks[b].n > k_matrix_default_vector) {
        log_error("matrix_res::padded layout a block of %d rows does not fit %d.", m.blocks[b].n,
                  k_matrix_default_vector);
        return false;
      }
  return true;
}

// Padded rows: row l of a padded block (40 values apart) holds column l of the plain block read
// with a row stride of 39, then a 0; values the plain block does not hold read as 0. Back from
// the padded layout, row l, column b of a plain block is value l + 40b of the padded one.
int matrix_res::relayout(bool pad, const char* who) {
  if (vector_size_ != k_matrix_default_vector) {
    log_error("matrix_res::%s the set has %d dimensions, not %d.", who, vector_size_, k_matrix_default_vector);
    return failed();
  }
  if (padded() == pad) return 0;
  if (!blocks_fit_padding()) return failed();
  const std::size_t vs = static_cast<std::size_t>(vector_size_), row = k_matrix_padded_row;
  for (matrix_transform& m : matrices_) {
    if (m.block_count <= 0) continue;
    const std::size_t k = vs / static_cast<std::size_t>(m.block_count);
    for (std::int32_t b = 0; b < m.block_count; ++b) {
      float* fresh = alloc_floats(vs * (pad ? row : vs));
      if (!fresh) {
        log_error("matrix_res::malloc data fail");
        return failed();
      }
      const float* old = m.blocks[b].data;
      const std::size_t cells = static_cast<std::size_t>(m.blocks[b].n) * static_cast<std::size_t>(m.blocks[b].n);
      if (pad) {
        for (std::size_t l = 0; l < vs; ++l)
          for (std::size_t j = 0; j < k; ++j) fresh[l * row + j] = l + vs * j < cells ? old[l + vs * j] : 0.0f;
      } else {
        for (std::size_t l = 0; l < k; ++l)
          for (std::size_t c = 0; c < k; ++c) fresh[l * vs + c] = old[l + row * c];
      }
      free_floats(m.blocks[b].data);
      m.blocks[b].data = fresh;
    }
  }
  flags_[1] = pad ? 1 : 0;
  return 0;
}

}  // namespace sres
