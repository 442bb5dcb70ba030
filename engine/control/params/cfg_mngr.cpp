/*
 * Builds a tree of categories, groups and items from the configuration, and answers lookups on it.
 * parse_cfg_forest needs init or init_with to have made the root; for each category it first
 * creates the nodes, then walks them to attach a parameter set and a module chain to each.
 * Structured categories also carry an array of node pointers that maps item numbers to nodes. The
 * flow of the first listed category is kept as the default. Tree attributes, heap_ and
 * atom_arrays_ belong together and are dropped together in fini.
 */
#include "engine/control/params/cfg_mngr.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/named.h"
#include "engine/control/params/tree_keys.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/cfg_read_unit.h"
#include "engine/framework/cfgunit.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/res/models/pw_res.h"
#include "engine/resmanage/res_pack_if.h"

namespace {

constexpr std::int32_t k_kind = k_attr_kind_output;
constexpr const char* k_category_list = "global\\param\\category";
// Type id of the piecewise-linear mapping resource.
constexpr int k_pw_res_type_id = 26;
// Node names are copied without a length; no name of the tree comes near this.
constexpr std::size_t k_name_buffer = 8192;

std::string trimmed(std::string s) {
  scom::trim_blank(s);
  return s;
}

// Each character of delims separates on its own. Callers pass drop_empty as false where an empty
// piece has to be noticed and rejected.
std::vector<std::string> split(const char* delims, const std::string& text, bool drop_empty) {
  std::vector<std::string> out;
  scom::split_str(delims, text.c_str(), &out, true, drop_empty);
  return out;
}

}  // namespace


orvo_cfg_mngr_imp::~orvo_cfg_mngr_imp() = default;

int orvo_cfg_mngr_imp::init() {
  void* tree = scom::data_mngr_create(path_tree_mngr_i::if_name());
  if (!tree) {
    log_error("pxe_utility::parse_paper Cannot acquire eva_data_mgr_i interface!");
    return scom::ret_code(scom::ec::data_mngr_unreachable);
  }
  // Remembered apart from tree_ so that fini releases only a tree acquired here, not one a caller
  // passed to init_with.
  foundry_tree_ = tree;
  return init_with(static_cast<path_tree_mngr_i*>(tree));
}

// Whatever the given tree held is cleared. The root's storage comes from heap_, so the tree must
// not be used after fini has cleared that heap.
int orvo_cfg_mngr_imp::init_with(path_tree_mngr_i* tree) {
  if (!tree) return scom::ret_code(scom::ec::invalid_arg);
  tree_ = tree;
  tree_->clear();
  DOMElement* root = nullptr;
  int rc = tree_->create_root(k_root_name, &root, &heap_);
  if (rc != 0) return rc;
  root_ = root;
  return 0;
}

int orvo_cfg_mngr_imp::fini() {
  // The tree is cleared while tree_ is still valid and before its release; the storage that its
  // attributes use goes last.
  if (tree_) tree_->clear();
  if (foundry_tree_) scom::data_mngr_release(path_tree_mngr_i::if_name(), foundry_tree_);
  tree_ = nullptr;
  foundry_tree_ = nullptr;
  root_ = nullptr;
  // Every attribute of the tree is gone with it; its records and values may be reused.
  heap_.clear();
  atom_arrays_.clear();
  return 0;
}

// Returns an empty string when there is no tree or the name can't be read, so callers can't tell
// failure from an empty name.
std::string orvo_cfg_mngr_imp::name_of(DOMElement* node) {
  std::vector<char> buf(k_name_buffer, '\0');
  if (!tree_ || tree_->get_node_name(node, buf.data(), static_cast<int>(buf.size())) != 0) return {};
  buf.back() = '\0';
  return buf.data();
}

// The cells start as null. The returned pointer stays good until fini because the inner array is
// not resized after this.
DOMElement** orvo_cfg_mngr_imp::new_atom_array(std::size_t count) {
  atom_arrays_.emplace_back(count, nullptr);
  return atom_arrays_.back().data();
}

int orvo_cfg_mngr_imp::parse_cfg_forest(cfg_holder* holder) {
  if (!holder) return scom::ret_code(scom::ec::invalid_config);
  holder_ = holder;
  if (!holder->find("global")) {
    log_error("orvo_cfg_mngr::parse_cfg_forest file [%s.cfu] is't exist!", "global");
    return scom::ret_code(scom::ec::global_param_file_missing);
  }
  cfgunit* list_unit = holder->find(k_category_list);
  if (!list_unit) {
    log_error("orvo_cfg_mngr::parse_cfg_forest key [%s] is't exist!", k_category_list);
    return scom::ret_code(scom::ec::invalid_config);
  }
  tree_list_keys list;
  if (const std::string bad = cfg_read_record(list_unit, &list); !bad.empty()) {
    log_error("orvo_cfg_mngr::parse_cfg_forest bad cfg \"%s\" - %s", list_unit->path(), bad.c_str());
    return scom::ret_code(scom::ec::invalid_config);
  }
  // Empty pieces are kept so that a list like "a||b" fails in the loop below instead of quietly
  // losing an entry.
  std::vector<std::string> names = split("|", list.value, false);
  if (names.empty()) {
    log_error("orvo_cfg_mngr::parse_cfg_forest some configure items is NULL!");
    return scom::ret_code(scom::ec::invalid_config);
  }
  // Set before the names are checked, so after a failed parse it can exceed the size of
  // categories_; category_name tests both.
  category_count_ = static_cast<std::int32_t>(names.size());
  categories_.clear();
  std::vector<std::pair<std::string, cfgunit*>> structured;
  for (const std::string& name : names) {
    if (name.empty()) {
      log_error("orvo_cfg_mngr::parse_cfg_forest some configure items is NULL!");
      return scom::ret_code(scom::ec::invalid_config);
    }
    categories_.push_back(name);
    cfgunit* unit = holder->find(name.c_str());
    if (!unit) {
      log_error("orvo_cfg_mngr::parse_cfg_forest category %s's configue is NULL!", name.c_str());
      return scom::ret_code(scom::ec::invalid_config);
    }
    if (cfgunit* structure = unit->find_child("category_structure")) {
      // Structured categories wait until the whole list has been checked, so a missing category
      // unit is reported before parse_cfged_category copies any units. With b structured, "a|b|c"
      // is built in the order a, c, b, while categories_ keeps the listed order.
      structured.emplace_back(name, structure);
      continue;
    }
    int rc = parse_category_structure(name.c_str(), nullptr);
    if (rc == 0) rc = parse_cfged_category(name.c_str(), nullptr);
    if (rc != 0) return rc;
  }
  for (const auto& [name, structure] : structured) {
    int rc = parse_category_structure(name.c_str(), structure);
    if (rc == 0) rc = parse_cfged_category(name.c_str(), structure);
    if (rc != 0) return rc;
  }
  return select_default_flow();
}

int orvo_cfg_mngr_imp::parse_category_structure(const char* category, cfgunit* structure) {
  if (!category) return scom::ret_code(scom::ec::invalid_arg);
  if (!tree_ || !root_) return scom::ret_code(scom::ec::cfg_mngr_not_initialised);
  DOMElement* cat_node = tree_->create_by_path(category, root_, 1, 0, 0);
  if (!cat_node) return scom::ret_code(scom::ec::invalid_config);
  if (!structure) return 0;

  const int n = std::max(0, structure->item_count());
  // One cell more than there are items, because items count from 1 and cell 0 is set to the
  // category node.
  DOMElement** atoms = new_atom_array(static_cast<std::size_t>(n) + 1);
  atoms[0] = cat_node;
  std::map<std::string, DOMElement*> node_by_name;
  std::map<std::string, int> item_by_name;
  std::vector<std::string> created;  // names in creation order

  for (int k = 1; k <= n; ++k) {
    const std::string key = "item" + std::to_string(k);
    std::string value;
    // The return code isn't needed: a missing key leaves value empty, which the check on entries
    // reports.
    structure->get_value(key.c_str(), &value);
    std::vector<std::string> entries = split("\\/", value, true);
    if (entries.empty()) {
      log_error("\xC5\xE4\xD6\xC3\xCF\xEE%s\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xA1", key.c_str());  // 配置项%s不存在！
      return scom::ret_code(scom::ec::cfg_item_missing);
    }
    // Through the groups: a known name continues from its node wherever it was made.
    DOMElement* current = cat_node;
    auto group_node = [&](const std::string& name) -> DOMElement* {
      auto it = node_by_name.find(name);
      if (it != node_by_name.end()) return it->second;
      DOMElement* made = tree_->create_by_path(name.c_str(), current, 1, 0, 0);
      if (made) {
        node_by_name[name] = made;
        created.push_back(name);
      }
      return made;
    };
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
      current = group_node(entries[i]);
      if (!current) return scom::ret_code(scom::ec::invalid_config);
    }
    // Only a closing backslash marks a group. A value ending in '/' takes the other branch and
    // gets a node named after its key.
    if (!trimmed(value).empty() && trimmed(value).back() == '\\') {
      // The last group is the item's node.
      if (!group_node(entries.back())) return scom::ret_code(scom::ec::invalid_config);
      item_by_name[entries.back()] = k;
    } else {
      DOMElement* item = tree_->create_by_path(key.c_str(), current, 1, 0, 0);
      if (!item) return scom::ret_code(scom::ec::invalid_config);
      atoms[k] = item;
    }
  }
  for (const std::string& name : created) {
    auto it = item_by_name.find(name);
    // A group on which no item ends is put in cell 0, replacing what was there, so with several
    // such groups the last one created remains.
    atoms[it == item_by_name.end() ? 0 : it->second] = node_by_name[name];
  }
  int rc = attach_atom_ptr(&heap_, cat_node, atoms);
  if (rc != 0) return rc;
  // The count is stored beside the array because the pointer alone has no length; item_atom relies
  // on it as its upper bound.
  return put_private_value<int>(&heap_, cat_node, "atom_size", n + 1, k_kind);
}

// Walks the category breadth first and gives each node its "param" and "module" values, empty sets
// included. The category node must already exist, so parse_category_structure has to run first.
int orvo_cfg_mngr_imp::parse_cfged_category(const char* category, cfgunit* structure) {
  DOMElement* cat_node = find_node(category);
  if (!cat_node) return scom::ret_code(scom::ec::invalid_config);
  std::deque<std::pair<DOMElement*, std::string>> queue;
  queue.emplace_back(cat_node, category);
  while (!queue.empty()) {
    auto [node, path] = queue.front();
    queue.pop_front();
    const std::string name = name_of(node);
    // Any name below the category that contains "item" is taken for an atom, so a group name must
    // not contain that text.
    if (structure && node != cat_node && name.find("item") != std::string::npos) {
      // An atom node: its configuration is the top-level unit its structure item ends with.
      std::string value;
      structure->get_value(name.c_str(), &value);
      std::string tail = value.substr(value.find_last_of("\\/") == std::string::npos ? 0 : value.find_last_of("\\/") + 1);
      tail = trimmed(tail);
      cfgunit* source = tail.empty() ? nullptr : holder_->find(tail.c_str());
      if (!source) {
        log_error("parse_cfged_category %s is't parsed.", value.c_str());
        return scom::ret_code(scom::ec::cfg_item_missing);
      }
      int rc;
      // The copy places the settings at the node's own path, where the parameter and module
      // parsing below looks for them; it therefore has to come first.
      if (cfgunit* target = holder_->find(path.c_str())) {
        rc = target->copy_to("", source);
      } else {
        cfgunit* cat_unit = holder_->find(category);
        if (!cat_unit) return scom::ret_code(scom::ec::invalid_config);
        // The category unit is made writable because the copy adds a child to it.
        cat_unit->set_read_only(false);
        rc = cat_unit->copy_to(name.c_str(), source);
      }
      if (rc != 0) return rc;
    }

    param_set params;
    int rc = parse_node_params(path, &params, structure);
    if (rc != 0) {
      log_error("orvo_cfg_mngr::parse_cfg_forest parse the params of [%s] failed!", path.c_str());
      return rc;
    }
    rc = put_private_value<param_set>(&heap_, node, "param", params, k_kind);
    if (rc != 0) return rc;

    pcd_set flow;
    rc = parse_node_modules(path, &flow, structure);
    if (rc != 0) {
      log_error("orvo_cfg_mngr::parse_cfg_forest parse the procecdres of [%s] failed!", path.c_str());
      return rc;
    }
    rc = put_private_value<pcd_set>(&heap_, node, "module", flow, k_kind);
    if (rc != 0) return rc;

    const int count = tree_->child_count(node);
    for (int i = 0; i < count; ++i) {
      DOMElement* child = tree_->child_at(node, i);
      if (!child) continue;
      const std::string child_name = name_of(child);
      const bool atom = child_name.find("item") != std::string::npos;
      // Atoms hang directly off the category in the configuration, however deep they sit in the
      // tree: item2 under group g of category c has path "c\item2", while a group h under g has
      // "c\g\h".
      queue.emplace_back(child, (atom ? std::string(category) : path) + "\\" + child_name);
    }
  }
  return 0;
}

int orvo_cfg_mngr_imp::node_unit(const std::string& path, cfgunit* structure, cfgunit** unit) {
  *unit = holder_ ? holder_->find(path.c_str()) : nullptr;
  // Three outcomes: 0 with the unit found, 1 for a node that may go without a unit, and an error
  // code for a structure entry that should have had one. Callers treat 1 as success with nothing
  // to read.
  if (*unit) return 0;
  // No unit: a structure item ("<category>\<item>") must then end with '\' (its node is a group).
  const std::size_t sep = path.find('\\');
  if (structure && sep != std::string::npos && sep > 0 && sep + 1 < path.size()) {
    std::string value;
    if (structure->get_value(path.substr(sep + 1).c_str(), &value) == 0) {
      value = trimmed(value);
      if (value.empty() || value.back() != '\\') return scom::ret_code(scom::ec::invalid_config);
    }
  }
  return 1;
}

// Each child of "param" is one parameter, named after the child's unit. A missing unit or "param"
// section is no error and leaves the set empty; a bad record or a refused parameter stops at once.
int orvo_cfg_mngr_imp::parse_node_params(const std::string& path, param_set* set, cfgunit* structure) {
  cfgunit* unit = nullptr;
  int rc = node_unit(path, structure, &unit);
  if (!unit) return rc == 1 ? 0 : rc;
  if (unit->child_count() == 0) return 0;
  cfgunit* params = unit->find_child("param");
  if (!params) return 0;
  const int n = params->child_count();
  for (int i = 0; i < n; ++i) {
    cfgunit* p = params->child_at(i);
    if (!p) continue;
    tree_param_keys param;
    if (const std::string bad = cfg_read_record(p, &param); !bad.empty()) {
      log_error("orvo_cfg_mngr::parse_node_params bad cfg \"%s\" - %s", p->path(), bad.c_str());
      return scom::ret_code(scom::ec::invalid_config);
    }
    rc = set->add_param(p->name(), param.value_type.c_str(), param.value.c_str());
    if (rc != 0) return rc;
  }
  return 0;
}

int orvo_cfg_mngr_imp::parse_node_modules(const std::string& path, pcd_set* flow, cfgunit* structure) {
  // The key is set before the unit is looked up, so a node without modules still carries its path
  // in the flow.
  flow_module_path(path.c_str(), flow);
  cfgunit* unit = nullptr;
  int rc = node_unit(path, structure, &unit);
  if (!unit) return rc == 1 ? 0 : rc;
  if (unit->child_count() == 0) return 0;
  cfgunit* module = unit->find_child("module");
  if (!module) return 0;
  tree_module_keys chain;
  if (const std::string bad = cfg_read_record(module, &chain); !bad.empty()) {
    log_error("orvo_cfg_mngr::parse_node_modules bad cfg \"%s\" - %s", module->path(), bad.c_str());
    return scom::ret_code(scom::ec::invalid_config);
  }
  return parse_module_list(chain.value.c_str(), &flow->modules);
}

int orvo_cfg_mngr_imp::select_default_flow() {
  cfgunit* list_unit = holder_ ? holder_->find(k_category_list) : nullptr;
  tree_list_keys list;
  if (!list_unit || !cfg_read_record(list_unit, &list).empty()) return scom::ret_code(scom::ec::invalid_config);
  std::vector<std::string> names = split("|", list.value, false);
  if (names.empty() || names[0].empty()) return scom::ret_code(scom::ec::invalid_config);
  // Index 0 gives the category node itself when it has no children, otherwise cell 0 of its atom
  // array. This needs the attributes to be attached already, so it runs last in parse_cfg_forest.
  DOMElement* node = item_atom(names[0].c_str(), 0);
  default_unit_ = holder_->find(names[0].c_str());
  int rc_params = get_private_value<param_set>("param", node, &default_params_);
  int rc_flow = get_private_value<pcd_set>("module", node, &default_flow_);
  // Both reads have been attempted by now; if both failed, the parameter code is the one reported.
  return rc_params != 0 ? rc_params : rc_flow;
}

int orvo_cfg_mngr_imp::atom_size(const char* path) {
  int size = 0;
  // A missing count, or an unknown path, reads as 1: a category without a structure acts as its
  // own single atom.
  if (get_private_value<int>("atom_size", find_node(path), &size) != 0) return 1;
  return size;
}

// A childless node answers only index 0, with itself. For a structure of three items the valid
// indices are 0 to 3. The result can be null even within that range if the cell was never filled.
DOMElement* orvo_cfg_mngr_imp::item_atom(const char* path, int index) {
  DOMElement* node = find_node(path);
  if (!node) return nullptr;
  if (!tree_->has_children(node)) return index == 0 ? node : nullptr;
  if (index < 0 || index >= atom_size(path)) return nullptr;
  DOMElement** atoms = nullptr;
  if (read_atom_ptr(node, &atoms) != 0 || !atoms) return nullptr;
  return atoms[index];
}

DOMElement* orvo_cfg_mngr_imp::find_node(const char* path) {
  if (!path || !tree_ || !root_) return nullptr;
  return tree_->find_by_path(path, root_);
}

int orvo_cfg_mngr_imp::child_count(DOMElement* node) { return tree_ ? tree_->child_count(node) : 0; }

DOMElement* orvo_cfg_mngr_imp::child_at(DOMElement* node, int index) {
  return tree_ ? tree_->child_at(node, index) : nullptr;
}

int orvo_cfg_mngr_imp::node_name(DOMElement* node, char* out) {
  if (!tree_ || !node || !out) return scom::ret_code(scom::ec::invalid_arg);
  std::vector<char> buf(k_name_buffer, '\0');
  if (const int rc = tree_->get_node_name(node, buf.data(), static_cast<int>(buf.size()))) return rc;
  // out has no length, so the caller must provide room for the name and its terminator. It is
  // written only on success.
  std::memcpy(out, buf.data(), std::strlen(buf.data()) + 1);
  return 0;
}

// Climbs from the node and puts each name in front, stopping at root_ or at a non-element parent.
// The result ends with a separator, as in "c\g\item2\", and is empty for the root itself. The
// caller provides a large enough buffer.
int orvo_cfg_mngr_imp::node_path(DOMElement* node, char* out) {
  if (!node || !out || !tree_) return scom::ret_code(scom::ec::invalid_arg);
  std::string text;
  for (DOMNode* n = node; n && n != root_ && n->getNodeType() == DOMNode::ELEMENT_NODE;) {
    auto* e = static_cast<DOMElement*>(n);
    text = name_of(e) + "\\" + text;
    n = tree_->parent_of(e);
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

void orvo_cfg_mngr_imp::category_name(int index, char* out) {
  // A bad index leaves out untouched, so the caller should set it beforehand.
  if (index < 0 || index >= category_count_ || !out || index >= static_cast<int>(categories_.size())) return;
  const std::string& n = categories_[static_cast<std::size_t>(index)];
  std::memcpy(out, n.c_str(), n.size() + 1);
}

void orvo_cfg_mngr_imp::get_flow(cfgunit** unit_out, param_set* params_out, pcd_set* flow_out) {
  // Each output is optional. The unit is handed out as the pointer found through the holder, so it
  // is usable only as long as that unit exists.
  if (unit_out) *unit_out = default_unit_;
  if (params_out) *params_out = default_params_;
  if (flow_out) *flow_out = default_flow_;
}

int orvo_cfg_mngr_imp::get_param_text(const char* path, const char* key, std::string* out) {
  cfgunit* unit = holder_ && path ? holder_->find(path) : nullptr;
  if (!unit) {
    log_error("orvo_cfg_mngr::parse_cfg_forest key [%s] is't exist!", path ? path : "");
    return scom::ret_code(scom::ec::invalid_config);
  }
  std::string v;
  // Appends to out instead of replacing it. A missing key still returns 0 with out unchanged; only
  // a missing unit is an error.
  if (key && unit->get_value(key, &v) == 0 && out) out->append(v);
  return 0;
}

std::vector<std::string> orvo_cfg_mngr_imp::param_entries(const char* path, const char* component) {
  if (!path) return {};
  std::string p = path;
  // Only '/' cuts the path: "c/x" with "flow_type" reads "c\param\flow_type", whereas "c\g" is
  // kept whole and reads "c\g\param\flow_type".
  const std::size_t slash = p.rfind('/');
  if (slash != std::string::npos) p.resize(slash);
  p += "\\param\\";
  p += component;
  std::string text;
  if (get_param_text(p.c_str(), "value", &text) != 0) return {};
  return split("|", text, true);
}

int orvo_cfg_mngr_imp::item_index_count(const char* path) {
  return static_cast<int>(param_entries(path, "item_index").size());
}

int orvo_cfg_mngr_imp::max_flow_type(const char* path) {
  // Starting from 0 makes 0 the answer for a missing or empty list and for one with only negative
  // numbers; "1|3|2" gives 3.
  int best = 0;
  for (const std::string& e : param_entries(path, "flow_type")) best = std::max(best, scom::str_to_int(e.c_str()));
  return best;
}

int parse_module_list(const char* value, std::vector<std::string>* out) {
  // A null value counts as nothing configured: success, with out left as it was. An empty text, in
  // contrast, ends as an error.
  if (!value) return 0;
  if (!out) return scom::ret_code(scom::ec::invalid_arg);
  out->clear();
  std::string text = value;
  scom::trim_blank(text);
  std::vector<std::string> names = split("|", text, false);
  std::set<std::string> seen;
  for (const std::string& n : names) {
    // Names must be 1 to 260 bytes long and unique, and their order is kept. In "a|b|a" the third
    // name fails and the whole list is emptied, so a caller never gets a partial chain.
    if (n.empty() || n.size() > 260 || !seen.insert(n).second) {
      out->clear();
      return scom::ret_code(scom::ec::invalid_config);
    }
    out->push_back(n);
  }
  if (out->empty()) return scom::ret_code(scom::ec::invalid_config);
  return 0;
}

void flow_module_path(const char* path, pcd_set* flow) {
  if (!path || !flow) return;
  flow->key = std::string(path) + "\\module";
}

int attach_atom_ptr(heap_mgr* heap, DOMElement* node, DOMElement** cells) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  // Without a heap from the caller, the choice falls to heap_or_node, which is given the node; if
  // that yields none either, nothing is attached.
  heap = heap_or_node(heap, node);
  if (!heap) return scom::ret_code(scom::ec::invalid_arg);
  return put_private_record(heap, node, "atom_ptr", cells, value_type_code<DOMElement*>(), k_kind,
                            static_cast<std::int32_t>(sizeof(DOMElement*)), false);
}

// Gives the cells without their number, so a reader must check its index against "atom_size", as
// item_atom does.
int read_atom_ptr(DOMElement* node, DOMElement*** out) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  return get_private_attr_data("atom_ptr", node, out);
}

namespace pexa {

// Returns null for every kind of miss: no manager, package or resource, a different type, or a
// failed query. A caller can't tell these apart.
void* find_typed_res(const char* package, const char* name, int type_id) {
  if (!package || !name) return nullptr;
  auto* mngr = static_cast<sres::SRes_Pack_Mngr*>(*get_res_pack_mngr());
  if (!mngr) return nullptr;
  sres::SRes_Pack* pack = mngr->find_package(package);
  if (!pack) return nullptr;
  sres::SRes_Resource* res = pack->find_resource(name, nullptr);
  // The type is compared before the query because the result is a bare void pointer, and the
  // caller's cast depends on type_id being right.
  if (!res || res->type() != type_id) return nullptr;
  void* typed = nullptr;
  if (res->query_if(nullptr, &typed) != 0 || !typed) return nullptr;
  return typed;
}

sres::pw_res_i* find_pw_res(const char* package, const char* name) {
  // Calls the template of the same name, pairing the interface type with its type id so that
  // callers can't mismatch them.
  return find_pw_res<sres::pw_res_i>(package, name, k_pw_res_type_id);
}

}  // namespace pexa
