/*
 * Finds, creates and deletes nodes of the inherited document by paths of element names. A path is
 * first split into trimmed components, then followed one child at a time from the start node, or
 * from the root once the first component has matched its name. Creation fills in missing steps on
 * the way, while deletion first runs the same lookup as a search. Creation also cuts at '/', the
 * lookup at '\' only.
 */
#include "engine/data/datatrees/path_tree_mngr.h"

#include <algorithm>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/node_records.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace x = XERCES_CPP_NAMESPACE;

namespace {

constexpr std::size_t k_max_component = 2048;

}  // namespace

// The size and length arguments stay untouched in this group, so a 0 here does not mean that a
// size was written.
int path_tree_mngr::get_serialize_size(std::int32_t*) { return scom::ret_code(scom::ec::ok); }
int path_tree_mngr::serialize(char*, std::int32_t*) { return scom::ret_code(scom::ec::ok); }
int path_tree_mngr::unserialize(const char*, std::int32_t) { return scom::ret_code(scom::ec::ok); }
int path_tree_mngr::get_node_serial_size(DOMElement*, std::int32_t*) { return scom::ret_code(scom::ec::ok); }
int path_tree_mngr::serialize_node(DOMElement*, char*, std::int32_t*) { return scom::ret_code(scom::ec::ok); }
int path_tree_mngr::load_into_node(DOMElement*, const char*, std::int32_t*) { return scom::ret_code(scom::ec::ok); }

std::vector<std::u16string> path_tree_mngr::split_path(const char* path, const char16_t* seps) {
  std::vector<std::u16string> parts;
  if (!path) return parts;
  const std::u16string wide = scom::a2w(path);
  const std::u16string_view separators(seps);
  std::size_t from = 0;
  // from may equal the size, after a trailing separator or for an empty path; that turn yields an
  // empty part, which is dropped.
  while (from <= wide.size()) {
    std::size_t end = wide.find_first_of(separators, from);
    if (end == std::u16string::npos) end = wide.size();
    // The cut comes before the trimming, so leading blanks count towards the limit. The rest of a
    // longer component is skipped, not made into another one.
    std::u16string part = wide.substr(from, std::min(end - from, k_max_component));
    std::size_t b = 0, e = part.size();
    while (b < e && part[b] <= 32) ++b;
    while (e > b && part[e - 1] <= 32) --e;
    if (e > b) parts.push_back(part.substr(b, e - b));
    from = end + 1;
  }
  return parts;
}

DOMElement* path_tree_mngr::child_named(DOMElement* node, const std::u16string& name) {
  for (DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
    if (c->getNodeType() == DOMNode::ELEMENT_NODE && name == c->getNodeName()) return static_cast<DOMElement*>(c);
  return nullptr;
}

DOMElement* path_tree_mngr::create_by_path(const char* path, DOMElement* start, int serialize, int output,
                                           int heap) {
  if (!path || !root_) return nullptr;
  const std::vector<std::u16string> parts = split_path(path, u"\\/");
  std::size_t first = 0;
  DOMElement* at = start;
  if (!at) {
    // The root is never created here, so a path naming it alone gives null, whereas find_by_path
    // returns the root for it.
    if (parts.size() < 2 || parts[0] != root_->getNodeName()) return nullptr;
    at = root_;
    first = 1;
  }
  if (first >= parts.size()) return nullptr;
  for (std::size_t i = first; i < parts.size(); ++i) {
    DOMElement* next = child_named(at, parts[i]);
    if (!next) {
      try {
        // When a later name is refused, nodes already made for earlier components stay in the
        // tree.
        next = doc_->createElement(parts[i].c_str());
      } catch (const x::DOMException&) {
        return nullptr;  // not an element name
      }
      at->appendChild(next);
      const bool last = i + 1 == parts.size();
      // For a new "root\a\b" with serialize 0 and output 1, a gets both marks and b only "output".
      if (!last || serialize) next->setUserData(u"serialize", datatrees::k_mark, nullptr);
      if (!last || output) next->setUserData(u"output", datatrees::k_mark, nullptr);
    }
    at = next;
  }
  // This applies to a node that already existed too. The pointer itself is shared with the parent,
  // with no handler to release it.
  if (heap) {
    DOMNode* parent = at->getParentNode();
    if (void* pool_map = parent ? parent->getUserData(u"heap_mgr") : nullptr)
      at->setUserData(u"heap_mgr", pool_map, nullptr);
  }
  return at;
}

DOMElement* path_tree_mngr::find_by_path(const char* path, DOMElement* start) {
  if (!path || !root_) return nullptr;
  // A node created as "root/a" must be looked up as "root\a", because '/' stays part of the
  // component here.
  const std::vector<std::u16string> parts = split_path(path, u"\\");
  std::size_t first = 0;
  DOMElement* at = start;
  if (!at) {
    if (parts.empty() || parts[0] != root_->getNodeName()) return nullptr;
    if (parts.size() == 1) return root_;
    at = root_;
    first = 1;
  }
  if (first >= parts.size()) return nullptr;
  // The first missing child makes at null, which ends the loop and becomes the result.
  for (std::size_t i = first; i < parts.size() && at; ++i) at = child_named(at, parts[i]);
  return at;
}

int path_tree_mngr::delete_by_path(const char* path, DOMElement* start) {
  DOMElement* node = find_by_path(path, start);
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  return delete_node(&node);
}
