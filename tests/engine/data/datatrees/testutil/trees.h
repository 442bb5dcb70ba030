#pragma once
// Tests only: data trees to test the shared tree model on, and helpers that put values on nodes
// as the engine's modules do.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/pools/heap_mgr.h"
#include "engine/data/datatrees/data_mgr_impl.h"
#include "engine/data/datatrees/path_tree_mngr.h"
#include "engine/framework/text.h"

namespace datatrees_test {

// The shared tree model with the loading that a concrete tree adds; with build_children it also
// makes the nodes of a loaded block below their parents (as the evaluation tree does), marked
// "serialize" and, when the record says so, "output".
class plain_tree : public data_mgr_impl {
 public:
  explicit plain_tree(bool build_children = false) : build_children_(build_children) {}
  int unserialize(const char* buffer, std::int32_t length) override { return load_tree_ex(buffer, &length); }
  DOMElement* make_loaded_node(DOMElement* parent, const char* name, const element_record* record) override {
    if (!build_children_) return data_mgr_impl::make_loaded_node(parent, name, record);
    DOMElement* e = doc_->createElement(scom::a2w(name).c_str());
    parent->appendChild(e);
    e->setUserData(u"serialize", reinterpret_cast<void*>(1), nullptr);
    if (record->output) e->setUserData(u"output", reinterpret_cast<void*>(1), nullptr);
    ext_seen.push_back(record->ext);
    return e;
  }
  std::int32_t write_element_ext(DOMElement* element) override {
    return ext_of ? ext_of(element) : data_mgr_impl::write_element_ext(element);
  }
  bool keep_value_out(const char* name, void* data, DOMElement* copy) override {
    return keep_out ? keep_out(this, name, data, copy) : false;
  }
  // Exposes the pruning hooks to tests.
  void skip(DOMNode* node) { set_skip_node(node); }
  void prune(DOMNode* copy, DOMNode* source) { prune_copy(copy, source, true); }

  std::int32_t (*ext_of)(DOMElement*) = nullptr;
  bool (*keep_out)(plain_tree*, const char*, void*, DOMElement*) = nullptr;
  std::vector<std::int32_t> ext_seen;

 private:
  bool build_children_;
};

inline void* const k_mark = reinterpret_cast<void*>(1);

inline void mark(DOMElement* e, bool serialize, bool output) {
  e->setUserData(u"serialize", serialize ? k_mark : nullptr, nullptr);
  e->setUserData(u"output", output ? k_mark : nullptr, nullptr);
}

// A child named name appended to parent, marked as given.
inline DOMElement* child(DOMElement* parent, const char* name, bool serialize = true, bool output = true) {
  DOMElement* e = parent->getOwnerDocument()->createElement(scom::a2w(name).c_str());
  parent->appendChild(e);
  mark(e, serialize, output);
  return e;
}

// A value record stored under name, declared as an attribute unless it is the text value.
inline data_mgr_impl::private_attr* put(heap_mgr& heap, DOMElement* node, const char* name, std::int32_t type,
                                        std::int32_t flags, void* data, std::int32_t size, bool declare = true) {
  data_mgr_impl::private_attr* rec = nullptr;
  if (alloc_private_attr(&heap, &rec) != 0) return nullptr;
  rec->type = type;
  rec->flags = flags;
  rec->data = data;
  rec->size = size;
  attach_private_attr(name, node, rec, declare);
  return rec;
}

// A text (type 5) held by the test and stored under name.
inline data_mgr_impl::private_attr* put_text(heap_mgr& heap, DOMElement* node, const char* name, std::string& text,
                                             std::int32_t flags, bool declare = true) {
  return put(heap, node, name, 5, flags, text.data(), static_cast<std::int32_t>(text.size() + 1), declare);
}

inline std::string name_of(const DOMNode* n) { return n ? scom::w2a(n->getNodeName()) : std::string(); }

inline std::uint32_t u32_at(const std::vector<char>& b, std::size_t at) {
  std::uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

}  // namespace datatrees_test
