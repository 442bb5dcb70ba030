#pragma once
// The RBM model and word-weight parsers: a paper may carry, as elements of its standard paper,
// restricted Boltzmann machine models over a word list and plain lists of word weights, as text in
// the element's "content". The parsers turn the text into serialised blocks once and place each
// block in the binary paper under the element's resource name.
//
// Model text: one line of words, then n weight rows (one value per word) and n bias lines of one
// value each. Weight text: one value per line. Lines are cut at LF and trimmed of LF, CR, blanks
// and tabs; empty lines are dropped. A value is the numeric start of its text (0 without one),
// stored as a 32-bit float; NaN and infinite values are refused.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/textproc/seri_arrays.h"
#include "engine/text/paper/tree_node_parser.h"

namespace seri {

// Block: R (weight block length), the flt_arr_arr block, B (bias block length), the float_arr
// block.
class rbm_model {
 public:
  alg::flt_arr_arr weights;
  float_arr biases;

  int get_serialize_size(std::int32_t* size);
  int serialize(char* buffer, std::int32_t* length);
};

// Block: W (word block length), the str_arr block, M (model block length), the model block.
class rbm_ww_res {
 public:
  str_arr words;
  rbm_model model;

  int get_serialize_size(std::int32_t* size);
  int serialize(char* buffer, std::int32_t* length);
};

}  // namespace seri

// The element names the two parsers take and their resource names (39 rows: 9 models, 30 weight
// lists); null for an element name outside the table.
struct rbm_table_row {
  char element[64];
  char resource[64];
  bool model;
};
const rbm_table_row* rbm_table_find(const char* element);
const rbm_table_row* rbm_table_rows(std::size_t* count);

// What the two parsers share: the resource name, the serialised block and its place in the
// binary paper.
class tree_node_parser_rbm_base : public tree_node_parser_base {
 public:
  ~tree_node_parser_rbm_base() override = default;
  // The directory record with the resource name: 0, or 36.
  int out_to_head(char* buffer, std::int32_t capacity, std::int32_t* position) override;
  // Fills this element's directory record (the last one of its resource name) and copies the
  // block: 0; 28693 "试卷格式有误" when the head has no such record; 36 when the block does not
  // end before the capacity. The block is handed over (freed) on success.
  int out_to_bin(char* buffer, std::int32_t capacity, std::int32_t* position) override;
  // Nothing; 0.
  int out_to_text(char* buffer, std::int32_t capacity, std::int32_t* position) override;

  const std::string& res_name() const { return res_name_; }
  const std::vector<char>& bin() const { return bin_; }
  std::int32_t bin_size() const { return bin_size_; }

 protected:
  // Sizes, allocates and serialises object into bin; error_text names the serialise failure.
  template <class T>
  int build_bin(T& object, const char* error_text);
  // res_name from the table row of the element name.
  void take_res_name();

  std::string res_name_;
  std::vector<char> bin_;
  std::int32_t bin_size_ = 0;
};

class tree_node_parser_rbm_model : public tree_node_parser_rbm_base {
 public:
  int process() override;
  // Model text into res: 0, or 28693 after its log line.
  static int structure_rbm_ww_res(const std::string& text, seri::rbm_ww_res* res);
  // "word weight" lines (cut at LF or CR) into pairs in line order: 0, or 28693 for a line of
  // another shape.
  static int structure_word_weight(const std::string& text, std::vector<std::pair<std::string, float>>* out);
};

class tree_node_parser_rbm_ww : public tree_node_parser_rbm_base {
 public:
  int process() override;
  // Weight text into values: 0, or 0x80000000 "FAIL" for a NaN or infinite value.
  static int structure_weights(const std::string& text, seri::float_arr* values);
};
