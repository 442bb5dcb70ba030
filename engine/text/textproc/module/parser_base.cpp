/*
 * Empties the state that the element parsers share and looks after the single error record, which
 * is created on first demand, cleared in place and deleted only with the object.
 */
#include "engine/text/textproc/module/parser_base.h"

namespace textproc {

parser_base::~parser_base() { delete error_; }

void parser_base::empty_shared() {
  paper_text.clear();
  keyword_set.clear();
  keyword_hit_set.clear();
  antikeyword_set.clear();
  spare_set.clear();
  symbol_map.clear();
  num_replace_map.clear();
  replace_symbol_map.clear();
  video_time_list.clear();
  node_name_set.clear();
}

void parser_base::reset() {
  empty_shared();
  if (error_) *error_ = paper_error_info{};
  // These pointers are borrowed: they are dropped here, not deleted.
  config_ = nullptr;
  pools_ = nullptr;
  package_ = nullptr;
  paper_type_ = 0;
}

void parser_base::fini() {
  empty_shared();
  if (error_) *error_ = paper_error_info{};
}

paper_error_info* parser_base::open_error_info() {
  if (error_)
    *error_ = paper_error_info{};
  else
    error_ = new paper_error_info();
  return error_;
}

}  // namespace textproc
