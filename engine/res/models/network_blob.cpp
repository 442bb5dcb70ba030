#include "engine/res/models/network_blob.h"

#include <cctype>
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

int descriptor::get_var_datatype(const char* name) const {
  const int i = find_var(name);
  if (i >= 0) {
    const char* t = reinterpret_cast<const char*>(d_.data() + desc_off::types + static_cast<std::size_t>(i) * desc_off::type_width);
    static const struct {
      const char* text;
      int code;
    } types[] = {{"double", dt_double}, {"float", dt_float},  {"int", dt_int},  {"short", dt_short},
                 {"ushort", dt_ushort}, {"uchar", dt_uchar}, {"char", dt_char}};
    for (const auto& e : types)
      if (std::strncmp(t, e.text, desc_off::type_width) == 0) return e.code;
  }
  log_error("get_var_datatype: do not support type %s.", name ? name : "");
  return dt_unknown;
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
