#pragma once
// The parameter store "orvo_cfg_mngr": turns the configuration units of the holder into a tree of
// evaluation categories below the root "eval_data_configue". Each category node (and each node of
// its item structure) carries its parameter set as "param" and its module flow as "module";
// categories with an item structure also carry their atom array ("atom_ptr", node pointers by
// atom number: 0 the category or its last group, k the node of structure item k) and its length
// ("atom_size").
//
// Configuration read: "global\param\category" item "value" lists the categories ('|'); unit
// <category> may have "category_structure" with items item1, item2, ... ("group\...\name", a
// trailing '\' makes the last group the item's node); the unit at a node's configuration path
// has "param\<name>" units (items "value_type", "value") and "module" (item "value", module
// names separated by '|').
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "engine/data/datatrees/cfg_mngr_i.h"
#include "engine/data/datatrees/path_tree_mngr_i.h"
#include "engine/data/params/param_set.h"
#include "engine/data/pools/heap_mgr.h"
#include "engine/framework/module.h"

class cfgunit;
class cfg_holder;

namespace sres {
class pw_res_i;
}

class orvo_cfg_mngr_imp : public orvo_cfg_mngr, public scom::singleton<orvo_cfg_mngr_imp> {
 public:
  static constexpr const char* k_root_name = "eval_data_configue";

  orvo_cfg_mngr_imp() = default;
  ~orvo_cfg_mngr_imp() override;

  // Acquires "path_tree_mngr" from the foundry of module "data_mngr" and starts the tree;
  // 1570 when it cannot be acquired.
  int init() override;
  // Starts the tree on a path tree the caller provides (kept, not owned).
  int init_with(path_tree_mngr_i* tree);
  int fini() override;
  int parse_category_structure(const char* category, cfgunit* structure) override;
  int atom_size(const char* path) override;
  int child_count(DOMElement* node) override;
  DOMElement* item_atom(const char* path, int index) override;
  DOMElement* find_node(const char* path) override;
  DOMElement* child_at(DOMElement* node, int index) override;
  int node_name(DOMElement* node, char* out) override;
  int node_path(DOMElement* node, char* out) override;
  int parse_cfg_forest(cfg_holder* holder) override;
  int category_count() override { return category_count_; }
  void category_name(int index, char* out) override;
  void get_flow(cfgunit** unit_out, param_set* params_out, pcd_set* flow_out) override;
  int get_param_text(const char* path, const char* key, std::string* out) override;
  int item_index_count(const char* path) override;
  int max_flow_type(const char* path) override;

  DOMElement* root() const { return root_; }
  // The tree the store's nodes belong to (null before init and after fini).
  path_tree_mngr_i* tree() const { return tree_; }
  const std::vector<std::string>& category_names() const { return categories_; }

 private:
  int parse_cfged_category(const char* category, cfgunit* structure);
  int parse_node_params(const std::string& path, param_set* set, cfgunit* structure);
  int parse_node_modules(const std::string& path, pcd_set* flow, cfgunit* structure);
  // The unit at path when it exists (0), else the missing-unit rule: 23 when path names a
  // structure item that does not end with '\', otherwise 1 (nothing to read).
  int node_unit(const std::string& path, cfgunit* structure, cfgunit** unit);
  int select_default_flow();
  std::string name_of(DOMElement* node);
  std::vector<std::string> param_entries(const char* path, const char* component);
  DOMElement** new_atom_array(std::size_t count);

  path_tree_mngr_i* tree_ = nullptr;
  void* foundry_tree_ = nullptr;  // the tree when it came from the foundry
  DOMElement* root_ = nullptr;
  cfg_holder* holder_ = nullptr;
  cfgunit* default_unit_ = nullptr;
  param_set default_params_;
  pcd_set default_flow_;
  std::int32_t category_count_ = 0;
  std::vector<std::string> categories_;
  std::deque<std::vector<DOMElement*>> atom_arrays_;  // live as long as the store
};

// Module names of a flow's "module" value: trimmed, split at '|'; every name 1 to 260 characters
// and not repeated. A null value changes nothing (0); an empty value, a bad or repeated name 23.
int parse_module_list(const char* value, std::vector<std::string>* out);
// The flow's key: the configuration path followed by "\module" (nothing for a null path).
void flow_module_path(const char* path, pcd_set* flow);

// The "atom_ptr" attribute of a node: the address of its atom array (kind 0x101, pointer size).
// attach: 6 without node or registry (the node's "heap_mgr" when heap is null). read: 6 without
// node, 2055 when the node has none.
int attach_atom_ptr(heap_mgr* heap, DOMElement* node, DOMElement** cells);
int read_atom_ptr(DOMElement* node, DOMElement*** out);

namespace pexa {
// The interface of the resource of that name in that package of the resource package manager
// "SRes_Pack_Mngr" (held once found), when the resource is of kind type_id; null when the
// manager, the package or the resource is missing or the resource is of another kind.
void* find_typed_res(const char* package, const char* name, int type_id);
// The same as interface I (the resource's kind must be type_id).
template <class I>
I* find_pw_res(const char* package, const char* name, int type_id) {
  return static_cast<I*>(find_typed_res(package, name, type_id));
}
// The piecewise-linear mapping resource of that name in that package; null when the package or
// resource is missing or is of another kind.
sres::pw_res_i* find_pw_res(const char* package, const char* name);
}  // namespace pexa
