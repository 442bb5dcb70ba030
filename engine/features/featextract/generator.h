#pragma once
// The feature generator: it makes the calculator factories a feature pass needs (by name, from
// the kind table), lets each produce its calculators, hands every factory the context of the
// node being computed, warms them and runs their calculators into a feature list.
//
// Per pass: clear, register_factories; per node: reset, set_context, warm_data, then
// generate_all (every calculator) or generate (the named ones). Factories are visited in the
// order of their names, calculators in production order. A calculator name that a factory lacks
// is only logged (twice per generate: once while checking, once while writing).
//
// The kind table is a list of rows (factory name, kind number, maker). Rows whose factory class
// does not exist yet have no maker and make nothing (register_factories answers -1 for them, as
// for a name outside the table); install_kind gives a maker to such a row, or adds a row, once.
// The generator owns its factories; nothing is locked (one evaluation at a time).
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/data/score_list.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class cfghelper_featextract;
class eva_data_mgr_i;
class heap_mgr;
class paper_info_mgr_i;
namespace sres {
class binary_data_res_i;
class cost_weight_res_i;
class dict_res_i;
class err_list_res_i;
class hmm_res_i;
class svm_res_i;
class trvd_dict_res_i;
class trvd_lm_res_i;
}  // namespace sres

namespace eftr {

class eftr_calc_factory;

// One factory to warm: its registered name, the recognition tree it reads (entries without one
// are skipped) and the node of that tree whose subtree it reads.
struct factory_entry {
  std::string name;
  paper_info_mgr_i* tree = nullptr;
  DOMElement* root = nullptr;
};

// What every calculator factory is given. Pointers are not owned; the entries and texts are.
struct generator_context {
  eva_data_mgr_i* data_mgr = nullptr;                 // 1
  std::vector<factory_entry> entries;                 // 2
  paper_info_mgr_i* paper = nullptr;                  // 3
  paper_info_mgr_i* resplit_tree = nullptr;           // 4
  paper_info_mgr_i* rec_tree = nullptr;               // 5
  heap_mgr* attr_map = nullptr;                       // 6
  DOMElement* paper_root = nullptr;                   // 7
  DOMElement* resplit_root = nullptr;                 // 8
  DOMElement* current_node = nullptr;                 // 9
  cfghelper_featextract* cfg = nullptr;               // 10
  std::vector<std::int32_t>* amplitude = nullptr;     // 11
  sres::cost_weight_res_i* time_gauss = nullptr;      // 12
  sres::hmm_res_i* hmm_rej = nullptr;                 // 13
  sres::err_list_res_i* error_list_rej = nullptr;     // 14
  const std::string* pca_content = nullptr;           // 15
  sres::cost_weight_res_i* cost_phone_weight = nullptr;  // 16
  sres::trvd_dict_res_i* trvd_dict = nullptr;         // 17
  sres::dict_res_i* stopwords = nullptr;              // 18
  sres::dict_res_i* stopwords_rej = nullptr;          // 19
  sres::dict_res_i* synonym = nullptr;                // 20
  sres::dict_res_i* morph = nullptr;                  // 21
  sres::dict_res_i* styma = nullptr;                  // 22
  sres::dict_res_i* frewords = nullptr;               // 23
  sres::trvd_lm_res_i* lm_special = nullptr;          // 24
  sres::cost_weight_res_i* idf = nullptr;             // 25
  sres::binary_data_res_i* crf_pos = nullptr;         // 26
  sres::binary_data_res_i* crf_sent_boundary = nullptr;  // 27
  // 28: model, ww and lso type names of the uni-, bi- and tri-gram word-vector models, in that order.
  std::array<std::string, 9> rbm_type_names;
  sres::svm_res_i* paper_svm = nullptr;               // 29
  std::string meaning_source;                         // 30: the sentence-meaning model's source, or empty
};

// A factory for a kind-table row.
using calc_factory_maker = eftr_calc_factory* (*)();

class generator {
 public:
  generator() = default;
  ~generator();
  generator(const generator&) = delete;
  generator& operator=(const generator&) = delete;

  // One factory per "|"-separated name (trimmed; a later one of the same name replaces the
  // earlier), each producing the calculators of calculators: 0; 0x80000000 "FAIL" for null
  // names; -1 for a name without a factory; a production's non-zero code at once.
  int register_factories(const char* factories, const char* calculators);
  // reset_all of every factory in name order: 0.
  int reset();
  // Deletes every factory: 0.
  int clear();
  // Copies every field of context.
  void set_context(const generator_context& context);
  // Warms the factory of every entry with a tree, the context's recognition tree and current node
  // set to the entry's: 0; 0x80000000 "FAIL" for an entry naming no registered factory; a
  // factory's code (each with its line).
  int warm_data();
  // Every calculator's feature, appended to list: the first non-zero OR of the checks of one
  // factory, else the OR of every output.
  int generate_all(score_list* list);
  // The features of the "|"-separated calculator names that the factories have, appended to
  // list: a check's or output's non-zero code, else 0.
  int generate(score_list* list, const char* names);

  void set_section(const std::string& section) { section_ = section; }
  const std::string& section() const { return section_; }
  generator_context& context() { return context_; }
  paper_info_mgr_i* saved_tree() const { return saved_tree_; }
  const std::map<std::string, eftr_calc_factory*>& factories() const { return factories_; }

  // Gives the kind-table row of name a maker, or adds the row (name, kind, maker): true when the
  // row had no maker or was new.
  static bool install_kind(const char* name, int kind, calc_factory_maker make);
  // The kind number of a row that can make its factory, or -1.
  static int kind_of(const char* name);
  // The names of the kind table's rows that can make their factories (the factory keys' rule).
  static std::vector<std::string> kind_names();

 private:
  eftr_calc_factory* current_ = nullptr;
  std::map<std::string, eftr_calc_factory*> factories_;
  generator_context context_;
  paper_info_mgr_i* saved_tree_ = nullptr;
  std::string section_;
};

}  // namespace eftr
