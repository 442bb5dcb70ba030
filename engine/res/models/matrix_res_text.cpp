/*
 * Reads and writes a transform set in its text form: the head, then a data section of key lines,
 * map lines and rows of numbers. Loading goes strictly line by line through small helpers that
 * demand an exact number of pieces, so spacing matters as much as content. The size and the map
 * are read first because each transform's block size and bias length derive from the vector size;
 * every transform is then parsed into local storage and handed over as a deep copy. Saving emits
 * the same keys in the same order.
 */
#include "engine/res/models/matrix_res.h"

#include <algorithm>
#include <cstdlib>

#include "engine/framework/trace.h"
#include "engine/res/models/matrix_res_impl.h"
#include "engine/res/models/text_util.h"

namespace sres {

using namespace matrix_impl;

namespace {

// A text line without its line end; control bytes (below 0x20) are stripped from both ends,
// blanks are kept.
bool next_line(std::FILE* f, std::string* line) {
  // One buffer per thread, reused between calls. A line longer than it arrives in parts, the
  // remainder as the next line.
  static thread_local std::vector<char> buf(k_item_buffer);
  if (!std::fgets(buf.data(), static_cast<int>(buf.size()), f)) return false;
  std::string s(buf.data());
  // Tabs count as control bytes and go, but a trailing blank stays: "1 2 " is later cut into three
  // pieces, the last one empty, and fails a count of two.
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 0x20) --e;
  *line = s.substr(b, e - b);
  return true;
}
// Pieces of a line cut at every blank or tab; two separators in a row give an empty piece.
std::vector<std::string> cut_line(const std::string& line) {
  // Starts with one empty piece, so an empty line gives one piece, never zero.
  std::vector<std::string> out(1);
  for (char c : line) {
    if (c == ' ' || c == '\t') out.emplace_back();
    else out.back() += c;
  }
  return out;
}
// A "<KEY> value" line: exactly two pieces, the first the key.
bool get_key_value(std::FILE* f, const char* key, int* value) {
  // Consumes the line even when it does not match, and leaves value untouched on failure.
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
  // Checked before converting, so out grows by n values or not at all. As a line has at least one
  // piece, n = 0 cannot succeed; a vector size of 0 therefore loads only with no transforms.
  if (static_cast<std::int64_t>(p.size()) != n) return 2;
  for (const std::string& s : p) out->push_back(static_cast<float>(std::atof(s.c_str())));
  return 0;
}

}  // namespace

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
  // Each exit from here on goes through this, so work_file_ never keeps a closed stream that the
  // next load would close again.
  auto done = [&](bool ok) {
    std::fclose(f);
    work_file_ = nullptr;
    return ok ? 0 : read_failed();
  };

  // Locals hold the counts until the whole map has parsed; a failure before that leaves
  // vector_size_ and map_count_ as they were.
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
    // A name and one to five numbers, which stays within the seven slots of values.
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
    // Zeroed first, because the copy below brings no terminator: a name of 15 characters fills
    // bytes 0 to 14 and byte 15 remains 0.
    matrix_map_entry e{};
    std::memcpy(e.name, p[0].c_str(), p[0].size());
    e.n = static_cast<std::int32_t>(p.size() - 1);
    for (std::size_t k = 1; k < p.size(); ++k) e.values[k - 1] = std::atoi(p[k].c_str());
    map_[static_cast<std::size_t>(i)] = e;
  }
  if (!map_ok) {
    log_error("COResource::LoadMatrixSetFromTxt load matrixset map failed.");
    if (name_too_long) {
      // Called only to close the file; its result is dropped since this case reports a different
      // code.
      done(false);
      return conflict();  // the map entry has no room for the name
    }
    return done(false);
  }
  // Must be set before the loop, as read_matrix_text takes block and bias sizes from it.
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

// Parses one transform, whose number in the file must equal its 1-based place. Nothing joins the
// set until blocks and bias have been read completely. Any non-zero result makes the caller give
// up the load.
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
  // Refusing zero here also protects the division that follows.
  if (!get_key_value(f, "<BLOCK_NUM>", &block_count) || block_count <= 0) {
    log_error("matrix_res::load_matrix The matrix block number error.");
    return -1;
  }
  // With vector size 39 and 3 blocks this is 13: each block is then 13 lines of 13 values.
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
    // A bad block line skips the rows, and the first bad row ends them.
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
  // These records only borrow the storage of the local vectors, which dies on return; append_copy
  // has to copy the floats.
  std::vector<matrix_block> recs(static_cast<std::size_t>(block_count));
  for (int j = 0; j < block_count; ++j) {
    recs[static_cast<std::size_t>(j)] = {block_size, blocks[static_cast<std::size_t>(j)].data()};
  }
  const matrix_transform m{size_hint(block_count, vector_size_), number, block_count, block_size, recs.data(),
                           bias.data()};
  return append_copy(m, vector_size_) ? 0 : failed();
}

// The flag is ignored: the head is written in either case.
int matrix_res::SaveToTextFile(const char* path, bool) {
  std::FILE* f = path && *path ? res_fopen(path, "w") : nullptr;
  if (!f) {
    log_error("matrix_res::SaveToTextFile Cannot open the file %s to save matrix set.", path ? path : "");
    return scom::ret_code(scom::ec::open_file);
  }
  // Closed before head_ writes to the same path by name; reopening with "a" then keeps the head in
  // front of the data.
  std::fclose(f);
  head_.write_txt(path);
  f = res_fopen(path, "a");
  if (!f) {
    log_error("matrix_res::SaveToTextFile Cannot open the file %s to save matrix set.", path);
    return scom::ret_code(scom::ec::open_file);
  }
  // The leading newline puts the marker at the start of a line however the head ended.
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
      // Row r starts at r x n, so row 2 of a 13 x 13 block begins at float 26.
      for (std::int32_t r = 0; r < n; ++r) write_row(f, m.blocks[b].data + static_cast<std::size_t>(r) * n, n);
    }
    std::fprintf(f, "<BIASOFFSET> %d\n", vector_size_);
    // The loader wants exactly vector_size_ values, whatever length is stored: a bias of 13 floats
    // in a 39-dimensional set is followed by 26 zeros, and a longer one is cut.
    bias.assign(static_cast<std::size_t>(std::max(vector_size_, 0)), 0.0f);
    std::memcpy(bias.data(), m.bias, static_cast<std::size_t>(std::min(bias_len_[i], vector_size_)) * sizeof(float));
    write_row(f, bias.data(), vector_size_);
  }
  // Read before closing, while the stream still exists; fclose flushes the rest and can fail by
  // itself, so both results count.
  const bool ok = !std::ferror(f);
  if (std::fclose(f) != 0 || !ok) {
    log_error("matrix_res::SaveToTextFile write file %s failed.", path);
    return scom::ret_code(scom::ec::write_file);
  }
  return 0;
}

}  // namespace sres
