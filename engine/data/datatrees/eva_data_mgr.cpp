// The evaluation data tree: items built from a category of the parameter store, the paper trees
// hanging on its nodes, and its binary form.
#include "engine/data/datatrees/eva_data_mgr.h"

#include <cstring>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/cfg_mngr_i.h"
#include "engine/data/datatrees/node_records.h"
#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace x = XERCES_CPP_NAMESPACE;

namespace {

constexpr const char* k_paper_info = "paper_info";
constexpr std::size_t k_max_category_component = 5119;
// Size the framework gives an object value.
constexpr std::int32_t k_object_size = 200;

// The components of a configuration path cut at backslashes, trimmed of characters up to 32,
// empty ones dropped, each at most 5119 characters.
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while (from <= path.size()) {
    std::size_t end = path.find('\\', from);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(from, std::min(end - from, k_max_category_component));
    std::size_t b = 0, e = part.size();
    while (b < e && static_cast<unsigned char>(part[b]) <= 32) ++b;
    while (e > b && static_cast<unsigned char>(part[e - 1]) <= 32) --e;
    if (e > b) out.push_back(part.substr(b, e - b));
    from = end + 1;
  }
  return out;
}

// The names of the store's nodes from below its root down to node, each followed by a backslash.
std::string store_path(DOMElement* node) {
  std::string path;
  for (DOMNode* n = node; n && n->getNodeType() == DOMNode::ELEMENT_NODE; n = n->getParentNode()) {
    DOMNode* up = n->getParentNode();
    if (!up || up->getNodeType() != DOMNode::ELEMENT_NODE) break;  // the store's root
    path.insert(0, scom::w2a(n->getNodeName()) + "\\");
  }
  return path;
}

void set_mark(DOMElement* node, const char16_t* key) {
  if (node) node->setUserData(key, datatrees::k_mark, nullptr);
}

}  // namespace

eva_data_mgr::eva_data_mgr() = default;

eva_data_mgr::~eva_data_mgr() = default;

// ---- binary form --------------------------------------------------------------------------------

int eva_data_mgr::get_serialize_size(std::int32_t* size) { return data_mgr_impl::get_serialize_size(size); }
int eva_data_mgr::serialize(char* buffer, std::int32_t* length) { return data_mgr_impl::serialize(buffer, length); }
int eva_data_mgr::get_node_serial_size(DOMElement* node, std::int32_t* size) {
  return data_mgr_impl::get_node_serial_size(node, size);
}
int eva_data_mgr::serialize_node(DOMElement* node, char* buffer, std::int32_t* length) {
  return data_mgr_impl::serialize_node(node, buffer, length);
}

int eva_data_mgr::unserialize(const char* buffer, std::int32_t length) {
  const int rc = load_tree_ex(buffer, &length);
  if (rc != 0) return rc;
  if (!has_table_ && root_) {
    items_.assign(1, root_);
    category_paths_.assign(1, std::string());
    has_table_ = true;
  }
  current_ = 0;
  current_item_ = items_.empty() ? nullptr : items_[0];
  return rc;
}

int eva_data_mgr::load_tree_ex(const char* buffer, std::int32_t* length) {
  return guarded_load(nullptr, false, buffer, length);
}

int eva_data_mgr::load_into_node(DOMElement*, const char*, std::int32_t*) { return scom::ret_code(scom::ec::ok); }

int eva_data_mgr::load_into_node(DOMElement* node, const char* buffer, std::int32_t length) {
  return guarded_load(node, true, buffer, &length);
}

int eva_data_mgr::guarded_load(DOMElement* node, bool into_node, const char* buffer, std::int32_t* length) {
  const bool had_document = doc_ != nullptr;
  const std::size_t items_before = items_.size();
  const bool had_table = has_table_;
  const int rc = into_node ? data_mgr_impl::load_into_node(node, buffer, length)
                           : data_mgr_impl::load_tree_ex(buffer, length);
  if (rc == 0) {
    // The root a block makes carries no marks: marked here, the tree can be written again.
    if (!had_document && root_) set_mark(root_, u"serialize");
    return rc;
  }
  // Nothing of the block stays, its items neither.
  items_.resize(had_document ? items_before : 0);
  category_paths_.resize(items_.size());
  has_table_ = had_document && had_table;
  if (static_cast<std::size_t>(current_) >= items_.size()) {
    current_ = 0;
    current_item_ = items_.empty() ? nullptr : items_[0];
  }
  return rc;
}

std::int32_t eva_data_mgr::write_element_ext(DOMElement* element) {
  return datatrees::mark_is_one(element, u"eval_item") ? 1 : 0;
}

DOMElement* eva_data_mgr::make_loaded_node(DOMElement* parent, const char* name, const element_record* record) {
  DOMElement* made = create_by_path(name, parent, 1, 0, 0);
  if (made && record && record->ext == 1) {
    items_.push_back(made);
    category_paths_.emplace_back();
    has_table_ = true;
    // Marked again, so the item survives the next writing.
    set_mark(made, u"eval_item");
  }
  return made;
}

int eva_data_mgr::reset() { return clear(); }

int eva_data_mgr::clear() {
  data_mgr_impl::clear();
  return clear_eval();
}

int eva_data_mgr::clear_eval() {
  release_document();
  items_.clear();
  category_paths_.clear();
  has_table_ = false;
  current_ = 0;
  current_item_ = nullptr;
  owned_.clear();
  // A rule list belongs to the module instance of the chain that published it.
  set_output_rules(nullptr);
  return scom::ret_code(scom::ec::ok);
}

// ---- paper information --------------------------------------------------------------------------

paper_info_mgr_i* eva_data_mgr::get_paper_info(DOMElement* node) {
  if (!node) return nullptr;
  private_attr* rec = datatrees::record_of(node, u"paper_info");
  // Only an object value holds a paper tree (a block may carry any value under this name).
  if (!rec || !rec->data || (rec->flags & k_flags_object) != k_flags_object) return nullptr;
  if (!is_dormant(rec->data)) return static_cast<paper_info_mgr_i*>(static_cast<seri_class*>(rec->data));
  // Loaded from a block and not rebuilt yet: the value holds the paper tree's own block.
  auto rebuilt = std::make_unique<paper_info_mgr>();
  const void* bytes = rec->data;
  if (rebuilt->load_tree(static_cast<const char*>(bytes), rec->size) != 0) return nullptr;
  paper_info_mgr* tree = rebuilt.get();
  owned_.push_back(std::move(rebuilt));
  set_paper_info(node, tree);
  forget_dormant_object(bytes);
  return tree;
}

int eva_data_mgr::set_paper_info(DOMElement* node, paper_info_mgr_i* info) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  return put_private_record(pools(), node, k_paper_info, static_cast<seri_class*>(info), 0, k_flags_object | k_flag_xml,
                            k_object_size, true);
}

bool eva_data_mgr::keep_value_out(const char* name, void* data, DOMElement* copy) {
  if (!name || std::strcmp(name, k_paper_info) != 0) return false;
  if (!data || is_dormant(data) || !copy) return true;
  // A live paper tree goes into the output as the element's last child, pruned like the rest.
  auto* tree = static_cast<paper_info_mgr_i*>(static_cast<seri_class*>(data));
  DOMElement* paper_root = tree->get_root();
  if (!paper_root) return true;
  try {
    DOMNode* imported = copy->getOwnerDocument()->importNode(paper_root, true);
    copy->appendChild(imported);
    prune_copy(imported, paper_root, true);
    set_skip_node(imported);
  } catch (const x::DOMException&) {
    // The paper tree stays out of the text.
  }
  return true;
}

// ---- items --------------------------------------------------------------------------------------

int eva_data_mgr::create_from_category(orvo_cfg_mngr* store, const char* path, void* heap) {
  if (!store || !path) return scom::ret_code(scom::ec::invalid_arg);
  DOMElement* category = store->find_node(path);
  if (root_) clear_eval();
  if (!category) return scom::ret_code(scom::ec::invalid_arg);
  DOMDocument* doc = make_document(category->getNodeName());
  if (!doc) return scom::ret_code(scom::ec::out_of_memory);
  set_document(doc);
  set_mark(root_, u"serialize");
  if (heap) root_->setUserData(u"heap_mgr", heap, nullptr);

  const int n = store->atom_size(path);
  has_table_ = true;
  items_.assign(static_cast<std::size_t>(std::max(n, 0)), nullptr);
  category_paths_.assign(items_.size(), std::string());
  if (n == 1) {
    items_[0] = root_;
    category_paths_[0] = path;
    set_mark(root_, u"eval_item");
  } else if (n > 1) {
    int period = 0;  // 0: the category does not repeat
    if (2 * store->item_index_count(path) < n) {
      const int per_atom = store->child_count(store->item_atom(path, 0));
      if (per_atom > 0) period = (n - 1) / per_atom;
    }
    for (int i = 0; i < n; ++i) {
      std::string atom = store_path(store->item_atom(path, i));
      std::vector<std::string> parts = components(atom);
      // The item's category path: for an item atom its category structure entry's last name,
      // else the atom's own path.
      std::string category_path;
      if (!parts.empty() && parts.back().find("item") != std::string::npos) {
        std::string entry;
        store->get_param_text((category_paths_[0] + "\\category_structure").c_str(), parts.back().c_str(), &entry);
        const std::vector<std::string> entry_parts = components(entry);
        if (!entry_parts.empty()) category_path = entry_parts.back();
      }
      if (category_path.empty()) category_path = atom.substr(0, atom.empty() ? 0 : atom.size() - 1);
      category_paths_[static_cast<std::size_t>(i)] = category_path;
      if (period > 0 && i >= period) {
        items_[static_cast<std::size_t>(i)] = items_[static_cast<std::size_t>(i % period)];
        continue;
      }
      if (period > 0 && parts.size() >= 2) {
        parts.erase(parts.begin() + 1);
        atom.clear();
        for (const std::string& p : parts) atom += p + "\\";
      }
      DOMElement* item = create_by_path(atom.c_str(), nullptr, 1, 0, 0);
      if (!item) item = i > 0 ? find_by_path(atom.c_str(), nullptr) : root_;
      items_[static_cast<std::size_t>(i)] = item;
      set_mark(item, u"eval_item");
      set_mark(item, u"output");
    }
  }
  current_ = 0;
  current_item_ = items_.empty() ? nullptr : items_[0];
  return scom::ret_code(scom::ec::ok);
}

int eva_data_mgr::set_items(const char* const* paths, int count) {
  if (!paths) return scom::ret_code(scom::ec::invalid_arg);
  items_.assign(static_cast<std::size_t>(std::max(count, 0)), nullptr);
  category_paths_.assign(items_.size(), std::string());
  has_table_ = true;
  for (std::size_t i = 0; i < items_.size(); ++i) items_[i] = create_by_path(paths[i], nullptr, 1, 0, 0);
  current_item_ = items_.empty() ? nullptr : items_[0];
  return scom::ret_code(scom::ec::ok);
}

int eva_data_mgr::select_item(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return scom::ret_code(scom::ec::invalid_arg);
  current_ = index;
  current_item_ = items_[static_cast<std::size_t>(index)];
  return scom::ret_code(scom::ec::ok);
}

int eva_data_mgr::clear_item(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return scom::ret_code(scom::ec::invalid_arg);
  return remove_children(items_[static_cast<std::size_t>(index)]);
}

DOMElement* eva_data_mgr::item_at(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) return nullptr;
  return items_[static_cast<std::size_t>(index)];
}

const char* eva_data_mgr::current_category_path() {
  if (static_cast<std::size_t>(current_) >= category_paths_.size()) return "";
  return category_paths_[static_cast<std::size_t>(current_)].c_str();
}
