#pragma once
// The node factory of the paper parser: one node parser per element of the standard paper, made
// by element name from the element table, given the element's node, the paper-information tree
// and the paper vocabulary record, and kept in production order. The factory owns its products.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/framework/factory_base.h"
#include "engine/text/paper/tree_node_parser.h"

class isu_paper_base;
class paper_info_mgr_i;

class tree_node_factory : public factory_base<tree_node_parser_i> {
 public:
  // The parser of the element table for the element name, with its priority; null for a name
  // the table does not list.
  tree_node_parser_i* create(const char* name) override;                       // 10
  // The parser of one element of the standard paper: 28693 "试卷格式有误" when the name was
  // produced already; 0 without a product (a warning) for an unknown name; else 0 with the
  // parser set up and recorded.
  virtual int produce(const char* name, DOMElement* node);                     // 11
  using factory_base<tree_node_parser_i>::produce;
  virtual void set_tree(paper_info_mgr_i* tree) { tree_ = tree; }             // 12
  virtual void set_paper(isu_paper_base* paper) { paper_ = paper; }           // 13
  virtual int init() {                                                         // 14
    max_priority_ = 0;
    return 0;
  }
  virtual int reset() {                                                        // 15
    max_priority_ = 0;
    clear();
    return 0;
  }
  virtual int reset_all() { return reset(); }                                  // 16
  virtual std::int32_t max_priority() { return max_priority_; }               // 17

 private:
  paper_info_mgr_i* tree_ = nullptr;
  isu_paper_base* paper_ = nullptr;
  std::int32_t max_priority_ = 0;
};

// The element table: the parser kind and priority of an element name (false when not listed).
struct node_element_kind {
  enum kind_t { common, content, number_replace, vocabulary, lmtext, choice, topic, keywords, answer, question,
                script, rbm_model, rbm_ww } kind;
  std::int32_t priority;
};
bool node_element_of(const char* name, node_element_kind* out);
