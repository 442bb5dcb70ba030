#include "engine/text/paper/rbm_parsers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/text/paper/binary_paper_layout.h"
#include "engine/text/paper/text_utils.h"

namespace {

constexpr rbm_table_row k_rows[] = {
    {"rbm_ww_uni_rbm", "rbm_ww_u_rbm_res", true},
    {"rbm_ww_bi_rbm", "rbm_ww_b_rbm_res", true},
    {"rbm_ww_tri_rbm", "rbm_ww_t_rbm_res", true},
    {"rbm_ww_uni_rbm_1", "rbm_ww_u_rbm_res_1", true},
    {"rbm_ww_bi_rbm_1", "rbm_ww_b_rbm_res_1", true},
    {"rbm_ww_tri_rbm_1", "rbm_ww_t_rbm_res_1", true},
    {"rbm_ww_uni_rbm_2", "rbm_ww_u_rbm_res_2", true},
    {"rbm_ww_bi_rbm_2", "rbm_ww_b_rbm_res_2", true},
    {"rbm_ww_tri_rbm_2", "rbm_ww_t_rbm_res_2", true},
    {"rbm_ww_uni_ww", "rbm_ww_u_ww_res", false},
    {"rbm_ww_bi_ww", "rbm_ww_b_ww_res", false},
    {"rbm_ww_tri_ww", "rbm_ww_t_ww_res", false},
    {"rbm_ww_uni_ww_fc", "rbm_ww_u_ww_fc_res", false},
    {"rbm_ww_uni_ww_gra", "rbm_ww_u_ww_gra_res", false},
    {"rbm_ww_uni_ww_lr", "rbm_ww_u_ww_lr_res", false},
    {"rbm_ww_uni_ww_pron", "rbm_ww_u_ww_pron_res", false},
    {"rbm_ww_bi_ww_fc", "rbm_ww_b_ww_fc_res", false},
    {"rbm_ww_bi_ww_gra", "rbm_ww_b_ww_gra_res", false},
    {"rbm_ww_bi_ww_lr", "rbm_ww_b_ww_lr_res", false},
    {"rbm_ww_bi_ww_pron", "rbm_ww_b_ww_pron_res", false},
    {"rbm_ww_tri_ww_fc", "rbm_ww_t_ww_fc_res", false},
    {"rbm_ww_tri_ww_gra", "rbm_ww_t_ww_gra_res", false},
    {"rbm_ww_tri_ww_lr", "rbm_ww_t_ww_lr_res", false},
    {"rbm_ww_tri_ww_pron", "rbm_ww_t_ww_pron_res", false},
    {"rbm_ww_uni_ww_1", "rbm_ww_u_ww_res_1", false},
    {"rbm_ww_bi_ww_1", "rbm_ww_b_ww_res_1", false},
    {"rbm_ww_tri_ww_1", "rbm_ww_t_ww_res_1", false},
    {"rbm_ww_uni_ww_2", "rbm_ww_u_ww_res_2", false},
    {"rbm_ww_bi_ww_2", "rbm_ww_b_ww_res_2", false},
    {"rbm_ww_tri_ww_2", "rbm_ww_t_ww_res_2", false},
    {"rbm_ww_uni_lso", "rbm_ww_u_lso_res", false},
    {"rbm_ww_bi_lso", "rbm_ww_b_lso_res", false},
    {"rbm_ww_tri_lso", "rbm_ww_t_lso_res", false},
    {"rbm_ww_uni_lso_1", "rbm_ww_u_lso_res_1", false},
    {"rbm_ww_bi_lso_1", "rbm_ww_b_lso_res_1", false},
    {"rbm_ww_tri_lso_1", "rbm_ww_t_lso_res_1", false},
    {"rbm_ww_uni_lso_2", "rbm_ww_u_lso_res_2", false},
    {"rbm_ww_bi_lso_2", "rbm_ww_b_lso_res_2", false},
    {"rbm_ww_tri_lso_2", "rbm_ww_t_lso_res_2", false},
};
static_assert(sizeof k_rows / sizeof k_rows[0] == 39, "39 model and weight elements");

constexpr const char* k_illegal = "tree_node_parser_rbm_model::structure_rbm_ww_res rbm model param formal is illegal";

// The numeric start of text as a 32-bit float (0 without one); false when it is NaN or infinite.
bool read_value(const std::string& text, float* out) {
  *out = static_cast<float>(std::strtod(text.c_str(), nullptr));
  return std::isfinite(*out);
}

std::vector<std::string> split_fields(const std::string& line) {
  std::vector<std::string> fields;
  scom::split_str(" \t", line.c_str(), &fields, true, true);
  return fields;
}

void put_i32(char* buffer, std::int32_t* pos, std::int32_t value) {
  std::memcpy(buffer + *pos, &value, 4);
  *pos += 4;
}

// 4 + size(first) + 4 + size(second), and writing the two members with their lengths.
template <class A, class B>
int pair_size(A& first, B& second, std::int32_t* size) {
  std::int32_t a = 0, b = 0;
  if (const int rc = first.get_serialize_size(&a)) return rc;
  if (const int rc = second.get_serialize_size(&b)) return rc;
  if (size) *size = 8 + a + b;
  return scom::ret_code(scom::ec::ok);
}

template <class A, class B>
int pair_serialize(A& first, B& second, char* buffer, std::int32_t* length, const char* short_text) {
  std::int32_t size = 0;
  if (const int rc = pair_size(first, second, &size)) return rc;
  if (!buffer) {
    log_error("seri::rbm_ww_res::serialize-->buf is NULL!");
    return scom::ret_code(scom::ec::invalid_pointer);
  }
  if (!length || *length < size) {
    log_error(short_text, length ? *length : 0, size);
    return scom::ret_code(scom::ec::invalid_arg);
  }
  std::int32_t pos = 0;
  std::int32_t a = 0, b = 0;
  first.get_serialize_size(&a);
  second.get_serialize_size(&b);
  put_i32(buffer, &pos, a);
  std::int32_t written = a;
  if (const int rc = first.serialize(buffer + pos, &written)) return rc;
  pos += a;
  put_i32(buffer, &pos, b);
  written = b;
  if (const int rc = second.serialize(buffer + pos, &written)) return rc;
  *length = size;
  return scom::ret_code(scom::ec::ok);
}

}  // namespace

namespace seri {

int rbm_model::get_serialize_size(std::int32_t* size) { return pair_size(weights, biases, size); }
int rbm_model::serialize(char* buffer, std::int32_t* length) {
  return pair_serialize(weights, biases, buffer, length, "seri::rbm_model::serialize buf_len(%d) < size(%d)");
}
int rbm_ww_res::get_serialize_size(std::int32_t* size) { return pair_size(words, model, size); }
int rbm_ww_res::serialize(char* buffer, std::int32_t* length) {
  return pair_serialize(words, model, buffer, length, "seri::rbm_ww_res::serialize buf_len(%d) < size(%d)");
}

}  // namespace seri

const rbm_table_row* rbm_table_find(const char* element) {
  if (!element) return nullptr;
  for (const rbm_table_row& row : k_rows)
    if (std::strcmp(row.element, element) == 0) return &row;
  return nullptr;
}

const rbm_table_row* rbm_table_rows(std::size_t* count) {
  if (count) *count = sizeof k_rows / sizeof k_rows[0];
  return k_rows;
}

// ---- shared output --------------------------------------------------------------------------------

int tree_node_parser_rbm_base::out_to_head(char* buffer, std::int32_t capacity, std::int32_t* position) {
  const std::string element = name_;
  name_ = res_name_;
  const int rc = tree_node_parser_base::out_to_head(buffer, capacity, position);
  name_ = element;
  return rc;
}

int tree_node_parser_rbm_base::out_to_bin(char* buffer, std::int32_t capacity, std::int32_t* position) {
  if (!buffer || !position || *position < 0) return scom::ret_code(scom::ec::invalid_arg);
  char* record = nullptr;
  if (capacity >= paper_bin::k_head_size) {
    std::int32_t count = 0;
    std::memcpy(&count, buffer + paper_bin::k_entry_count_offset, 4);
    // Only records that lie inside the buffer are read.
    const std::int64_t room = (capacity - paper_bin::k_head_size) / paper_bin::k_entry_size;
    if (count > room) count = static_cast<std::int32_t>(room);
    for (std::int32_t i = 0; i < count; ++i) {
      char* entry = buffer + paper_bin::k_head_size + static_cast<std::int64_t>(i) * paper_bin::k_entry_size;
      if (::strnlen(entry, paper_bin::k_entry_name_size) == res_name_.size() &&
          std::memcmp(entry, res_name_.data(), res_name_.size()) == 0)
        record = entry;
    }
  }
  if (!record) {
    log_error("tree_node_parser_rbm_model::out_to_bin %s isn't in paper head !", name_.c_str());
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  if (static_cast<std::int64_t>(*position) + bin_size_ >= capacity)
    return scom::ret_code(scom::ec::caller_buffer_too_small);
  std::memcpy(record + paper_bin::k_entry_offset_at, position, 4);
  std::memcpy(record + paper_bin::k_entry_data_size_at, &bin_size_, 4);
  if (bin_size_ > 0) std::memcpy(buffer + *position, bin_.data(), static_cast<std::size_t>(bin_size_));
  *position += bin_size_;
  std::vector<char>().swap(bin_);
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_rbm_base::out_to_text(char*, std::int32_t, std::int32_t*) {
  return scom::ret_code(scom::ec::ok);
}

template <class T>
int tree_node_parser_rbm_base::build_bin(T& object, const char* error_text) {
  std::int32_t size = 0;
  if (const int rc = object.get_serialize_size(&size)) {
    log_error("%s --> 0x%x", "get_serialize_size", static_cast<unsigned>(rc));
    return rc;
  }
  try {
    // One byte at least, so that an empty block still has a buffer to go to.
    bin_.assign(static_cast<std::size_t>(size > 0 ? size : 1), 0);
  } catch (...) {
    return scom::ret_code(scom::ec::fail);
  }
  bin_size_ = size;
  std::int32_t length = size;
  if (const int rc = object.serialize(bin_.data(), &length)) {
    log_error("%s", error_text);
    return rc;
  }
  return scom::ret_code(scom::ec::ok);
}

void tree_node_parser_rbm_base::take_res_name() {
  const rbm_table_row* row = rbm_table_find(name_.c_str());
  res_name_ = row ? row->resource : "";
}

// ---- model parser ---------------------------------------------------------------------------------

int tree_node_parser_rbm_model::structure_rbm_ww_res(const std::string& text, seri::rbm_ww_res* res) {
  std::vector<std::string> lines;
  pxe_text::split_lines(text, &lines);
  if (lines.empty()) return scom::ret_code(scom::ec::ok);
  if (lines.size() % 2 == 0) {
    log_error("tree_node_parser_rbm_model::structure_rbm_ww_res rbm ww content lines number is not even number!");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  res->words.items = split_fields(lines[0]);
  const std::size_t n = (lines.size() - 1) / 2;
  if (n < 1) {
    log_error("%s", k_illegal);
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  std::size_t width = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::string> fields = split_fields(lines[1 + i]);
    if (i == 0) width = fields.size();
    if (fields.size() != width) {
      log_error("%s", k_illegal);
      return scom::ret_code(scom::ec::ex_paper_format);
    }
    seri::float_arr row;
    for (const std::string& f : fields) {
      float v = 0;
      if (!read_value(f, &v)) {
        log_error("%s", k_illegal);
        return scom::ret_code(scom::ec::ex_paper_format);
      }
      row.items.push_back(v);
    }
    res->model.weights.items.push_back(std::move(row));
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::vector<std::string> fields = split_fields(lines[1 + n + i]);
    float v = 0;
    if (fields.size() != 1 || !read_value(fields[0], &v)) {
      log_error("%s", k_illegal);
      return scom::ret_code(scom::ec::ex_paper_format);
    }
    res->model.biases.items.push_back(v);
  }
  if (width != res->words.items.size()) {
    log_error("tree_node_parser_rbm_model::structure_rbm_ww_res feature vector and rbm model is mismatching!");
    return scom::ret_code(scom::ec::ex_paper_format);
  }
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_rbm_model::structure_word_weight(const std::string& text,
                                                      std::vector<std::pair<std::string, float>>* out) {
  std::vector<std::string> lines;
  scom::split_str("\n\r", text.c_str(), &lines, true, true);
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = split_fields(line);
    if (fields.size() != 2) {
      log_error("tree_node_parser_rbm_model::structure_word_weight lines format is illegal - \"%s\"", line.c_str());
      return scom::ret_code(scom::ec::ex_paper_format);
    }
    out->emplace_back(fields[0], static_cast<float>(std::strtod(fields[1].c_str(), nullptr)));
  }
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_rbm_model::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  seri::rbm_ww_res res;
  if (const int rc = structure_rbm_ww_res(text_, &res)) return rc;
  if (const int rc = build_bin(res, "pxe_utility::output_rbm_model_bin rbm serialize error!")) return rc;
  take_res_name();
  return scom::ret_code(scom::ec::ok);
}

// ---- weight parser --------------------------------------------------------------------------------

int tree_node_parser_rbm_ww::structure_weights(const std::string& text, seri::float_arr* values) {
  std::vector<std::string> lines;
  pxe_text::split_lines(text, &lines);
  for (const std::string& line : lines) {
    float v = 0;
    if (!read_value(line, &v)) {
      log_error("tree_node_parser_rbm_ww::process weight \"%s\" is no finite number", line.c_str());
      return scom::ret_code(scom::ec::fail);
    }
    values->items.push_back(v);
  }
  return scom::ret_code(scom::ec::ok);
}

int tree_node_parser_rbm_ww::process() {
  if (const int rc = tree_node_parser_base::process()) return rc;
  seri::float_arr values;
  if (const int rc = structure_weights(text_, &values)) return rc;
  if (const int rc = build_bin(values, "tree_node_parser_rbm_ww::process rbm serialize error!")) return rc;
  take_res_name();
  return scom::ret_code(scom::ec::ok);
}
