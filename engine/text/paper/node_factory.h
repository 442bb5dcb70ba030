#pragma once
// The node factory of the paper parser: one node parser per element of the standard paper, made
// by element name from the element table, given the element's node, the paper-information tree
// and the paper vocabulary record, and kept in production order. The factory owns its products.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/framework/log.h"
#include "engine/framework/text.h"
#include "engine/text/paper/tree_node_parser.h"

template <class Product>
class factory_i {
 public:
  using entry = std::pair<std::string, Product*>;
  using list_type = std::vector<entry>;

  virtual ~factory_i() = default;                                      // 0
  virtual const char* name() = 0;                                      // 1
  // Products for a "|"-separated list of names: 0, or -1 at the first name without a product.
  virtual int produce(const char* names) = 0;                          // 2
  virtual Product* find(const char* name) = 0;                         // 3
  virtual int unused_4() = 0;                                          // 4
  virtual int unused_5() = 0;                                          // 5
  virtual typename list_type::iterator begin() = 0;                    // 6
  virtual typename list_type::iterator end() = 0;                      // 7
  virtual std::size_t count() = 0;                                     // 8
  // Destroys every product and empties the map and the list.
  virtual void clear() = 0;                                            // 9
};

template <class Product>
class factory_base : public factory_i<Product> {
 public:
  using typename factory_i<Product>::list_type;

  factory_base() = default;
  factory_base(const factory_base&) = delete;
  factory_base& operator=(const factory_base&) = delete;
  ~factory_base() override { factory_base::clear(); }

  const char* name() override { return name_; }
  int produce(const char* names) override {
    clear();
    std::vector<std::string> pieces;
    scom::split_str("|", names ? names : "", &pieces, true, true);
    for (std::string& piece : pieces) {
      scom::trim_gbk(piece, ' ', true);
      Product* product = create(piece.c_str());
      if (!product) {
        log_error("factory_base::produce cannot produce \"%s\"!", piece.c_str());
        return -1;
      }
      record(piece, product);
    }
    return 0;
  }
  Product* find(const char* name) override {
    auto it = map_.find(name ? name : "");
    return it == map_.end() ? nullptr : it->second;
  }
  int unused_4() override { return 0; }
  int unused_5() override { return 0; }
  typename list_type::iterator begin() override { return list_.begin(); }
  typename list_type::iterator end() override { return list_.end(); }
  std::size_t count() override { return list_.size(); }
  void clear() override {
    for (auto& kv : map_) delete kv.second;
    map_.clear();
    list_.clear();
  }
  // One product for the name, or null.
  virtual Product* create(const char*) { return nullptr; }  // 10

 protected:
  void record(const std::string& name, Product* product) {
    map_[name] = product;
    list_.emplace_back(name, product);
  }

  char name_[64] = {};
  std::map<std::string, Product*> map_;
  list_type list_;
};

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
