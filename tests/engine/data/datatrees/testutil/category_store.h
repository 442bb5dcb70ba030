#pragma once
// Tests only: the parameter store as an evaluation tree and the unit results see it: categories
// with their atoms (nodes of the store's own path tree below "eval_data_configue"), item-index
// counts and configuration texts, all given by the test.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/control/params/cfg_mngr.h"
#include "engine/data/datatrees/path_tree_mngr.h"
#include "engine/framework/ret_code.h"

namespace datatrees_test {

class category_store : public orvo_cfg_mngr {
 public:
  category_store() { tree_.create_root("eval_data_configue", &root_, nullptr); }

  DOMElement* node(const std::string& path) { return tree_.create_by_path(path.c_str(), root_, 1, 1, 0); }
  // A category whose atoms are the nodes at these paths (below the root).
  void category(const std::string& name, const std::vector<std::string>& atom_paths, int item_index_count = 1) {
    DOMElement* cat = node(name);
    std::vector<DOMElement*>& atoms = atoms_[name];
    atoms.clear();
    for (const std::string& p : atom_paths) atoms.push_back(p.empty() ? cat : node(p));
    item_indexes[name] = item_index_count;
  }
  std::map<std::string, std::map<std::string, std::string>> texts;  // unit path -> key -> value
  std::map<std::string, int> item_indexes;                           // category path -> entries

  int init() override { return 0; }
  int fini() override { return 0; }
  int parse_category_structure(const char*, cfgunit*) override { return 0; }
  int atom_size(const char* path) override {
    auto it = atoms_.find(path);
    return it == atoms_.end() ? 1 : static_cast<int>(it->second.size());
  }
  int child_count(DOMElement* n) override { return tree_.child_count(n); }
  DOMElement* item_atom(const char* path, int index) override {
    auto it = atoms_.find(path);
    if (it == atoms_.end() || index < 0 || index >= static_cast<int>(it->second.size())) return nullptr;
    return it->second[static_cast<std::size_t>(index)];
  }
  DOMElement* find_node(const char* path) override { return tree_.find_by_path(path, root_); }
  DOMElement* child_at(DOMElement* n, int index) override { return tree_.child_at(n, index); }
  int node_name(DOMElement*, char*) override { return 3; }
  int node_path(DOMElement*, char*) override { return 3; }
  int parse_cfg_forest(cfg_holder*) override { return 0; }
  int category_count() override { return static_cast<int>(atoms_.size()); }
  void category_name(int index, char* out) override {
    for (const auto& [name, atoms] : atoms_)
      if (index-- == 0) std::memcpy(out, name.c_str(), name.size() + 1);
  }
  void get_flow(cfgunit**, param_set*, pcd_set*) override {}
  int get_param_text(const char* path, const char* key, std::string* out) override {
    auto unit = texts.find(path);
    if (unit == texts.end()) return scom::ret_code(scom::ec::invalid_config);
    auto item = unit->second.find(key);
    if (item != unit->second.end()) out->append(item->second);
    return 0;
  }
  int item_index_count(const char* path) override {
    auto it = item_indexes.find(path);
    return it == item_indexes.end() ? 0 : it->second;
  }
  int max_flow_type(const char*) override { return 0; }

 private:
  path_tree_mngr tree_;
  DOMElement* root_ = nullptr;
  std::map<std::string, std::vector<DOMElement*>> atoms_;
};

}  // namespace datatrees_test
