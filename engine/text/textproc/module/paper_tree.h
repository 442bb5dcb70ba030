#pragma once
// The standard paper tree every later engine module reads: names of its levels and attributes, the
// node kind and attribute flags it is written with, the word property bits, and a thin wrapper over
// the data managers' paper-information tree with the operations the parsers use.
//
// Layout: root (named after the paper type) > "node" (one per paper element) > "part" >
// "sentence" > "word" > "syll" > "phone". The paper-information tree binds a level name to one
// depth, so a sentence always hangs below a part, never directly below a node or the root.
#include <cstdint>

#include "engine/data/datatrees/paper_info_mgr_i.h"

namespace textproc::tree {

inline constexpr const char* k_node = "node";
inline constexpr const char* k_part = "part";
inline constexpr const char* k_sentence = "sentence";
inline constexpr const char* k_word = "word";
inline constexpr const char* k_syll = "syll";
inline constexpr const char* k_phone = "phone";

inline constexpr const char* k_node_name = "node_name";
inline constexpr const char* k_content = "content";
inline constexpr const char* k_index = "index";
inline constexpr const char* k_global_index = "global_index";
inline constexpr const char* k_property = "property";
inline constexpr const char* k_word_arr = "word_arr";
inline constexpr const char* k_sent_arr = "sent_arr";
inline constexpr const char* k_keywords = "keywords";
inline constexpr const char* k_answer_id = "answer_id";
inline constexpr const char* k_ans_index = "ans_index";

// Every element is a paper element, serialised and written out.
inline constexpr int k_kind = 1;
// Attribute flags: values, the "content" of macanswer, question and vocabulary elements, lists.
inline constexpr std::int32_t k_flag_value = 0x101;
inline constexpr std::int32_t k_flag_plain_content = 1;
inline constexpr std::int32_t k_flag_list = 0x11;

// Word property bits.
enum property_bit : std::int32_t {
  prop_keyword = 0x001,
  prop_pause = 0x002,
  prop_hf = 0x004,
  prop_lm = 0x008,
  prop_linked = 0x010,
  prop_s0 = 0x020,
  prop_t1 = 0x040,
  prop_t2 = 0x080,
  prop_t0 = 0x100,
  prop_digit = 0x200,
};

// The parsers' view of a paper-information tree (not owned).
class paper_tree {
 public:
  explicit paper_tree(paper_info_mgr_i* mgr) : mgr_(mgr) {}
  paper_info_mgr_i* mgr() const { return mgr_; }
  DOMElement* root() const { return mgr_ ? mgr_->get_root() : nullptr; }
  // Appends a paper element named name below parent (null when the tree refuses).
  DOMElement* insert_child(DOMElement* parent, const char* name) const {
    return mgr_ ? mgr_->create_child(parent, -1, name, k_kind, 1, 1) : nullptr;
  }
  DOMElement* first_descendant(DOMElement* at, const char* name, int kind = k_kind) const {
    return mgr_ ? mgr_->first_at_level(at, name, kind) : nullptr;
  }
  DOMElement* last_descendant(DOMElement* at, const char* name, int kind = k_kind) const {
    return mgr_ ? mgr_->last_at_level(at, name, kind) : nullptr;
  }
  DOMElement* next_of_kind(DOMElement* node, DOMElement* ancestor = nullptr, int kind = k_kind) const {
    return mgr_ ? mgr_->next_of_kind(node, kind, ancestor) : nullptr;
  }
  DOMElement* find_by_attr(DOMElement* at, const char* name, const char* attr, const char* text,
                           int kind = k_kind) const {
    return mgr_ ? mgr_->find_by_content(at, name, attr, text, kind) : nullptr;
  }
  int remove_attr(DOMElement* node, const char* name) const { return mgr_ ? mgr_->remove_value(node, name) : 6; }
  void save_xml(const char* path) const {
    if (mgr_ && root()) mgr_->write_xml_file(path, root());
  }
  void clear() const {
    if (mgr_) mgr_->clear_paper();
  }

 private:
  paper_info_mgr_i* mgr_;
};

}  // namespace textproc::tree
