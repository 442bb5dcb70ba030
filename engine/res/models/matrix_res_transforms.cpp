#include "engine/res/models/matrix_res.h"

#include <algorithm>

#include "engine/framework/trace.h"
#include "engine/res/models/matrix_res_impl.h"
#include "engine/res/models/text_util.h"
#include "platform/win/md5.h"

namespace sres {

using namespace matrix_impl;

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
