// Walks of the paper information tree: descendants of a kind at a level, the first and last at a
// depth, neighbours, and the neighbour texts of an output element.
#include <algorithm>
#include <cstdio>
#include <set>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/paper_info_mgr.h"
#include "engine/data/datatrees/xml_platform.h"
#include "engine/framework/text.h"

namespace {

// Kinds index the six-entry counts and arrays directly, so the entry points that read a child list
// test the kind with this first; 6 or -1 would read past them.
bool valid_kind(int kind) { return kind >= 0 && kind < paper_info_mgr_i::k_kinds; }

DOMElement* element(DOMNode* n) {
  return n && n->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(n) : nullptr;
}

// The walk starts at the parent, so a node does not count as below itself, and a null node is
// below nothing. A node cut off from the tree runs out of parents before it meets the ancestor.
bool is_below(const DOMNode* node, const DOMNode* ancestor) {
  for (const DOMNode* n = node ? node->getParentNode() : nullptr; n; n = n->getParentNode())
    if (n == ancestor) return true;
  return false;
}

// The first (last) entry of kind in the child arrays of the nodes remaining levels below node,
// in document order.
DOMElement* edge_below(DOMNode* node, int remaining, int kind, bool last) {
  // The answer sits in the child arrays of the node one level above the wanted depth, so no
  // descent is left at 0. For depth 3 the search starts with remaining 2, goes down two levels and
  // reads the arrays there.
  if (remaining == 0) {
    const paper_info_mgr::st_child_list* list = paper_info_mgr::children_of(node);
    if (!list || list->counts[kind] <= 0) return nullptr;
    return list->arrays[kind][last ? list->counts[kind] - 1 : 0];
  }
  // A child whose subtree holds nothing of the kind is passed over for its next sibling (the
  // previous one when last is set), so a branch without a match does not end the search.
  for (DOMNode* c = last ? node->getLastChild() : node->getFirstChild(); c;
       c = last ? c->getPreviousSibling() : c->getNextSibling()) {
    if (!element(c)) continue;
    if (DOMElement* found = edge_below(c, remaining - 1, kind, last)) return found;
  }
  return nullptr;
}

}  // namespace

DOMElement* paper_info_mgr::edge_at_depth(DOMElement* parent, int depth, int kind, bool last) {
  if (!parent || !valid_kind(kind) || depth < 1) return nullptr;
  // One less than the depth, because the children of parent itself (depth 1) are read from its own
  // arrays without a descent.
  return edge_below(parent, depth - 1, kind, last);
}

DOMElement* paper_info_mgr::first_at_depth(DOMElement* parent, int depth, int kind) {
  return edge_at_depth(parent, depth, kind, false);
}
DOMElement* paper_info_mgr::last_at_depth(DOMElement* parent, int depth, int kind) {
  return edge_at_depth(parent, depth, kind, true);
}
DOMElement* paper_info_mgr::first_at_level(DOMElement* parent, const char* level, int kind) {
  // A level that is not below parent gives depth 0, which edge_at_depth turns into null.
  return edge_at_depth(parent, depth_below(parent, level), kind, false);
}
DOMElement* paper_info_mgr::last_at_level(DOMElement* parent, const char* level, int kind) {
  return edge_at_depth(parent, depth_below(parent, level), kind, true);
}

// The nodes of kind 0 one level up, from the first to the last through their next_node links,
// each contributing its array of kind.
std::vector<DOMElement*> paper_info_mgr::collect(DOMElement* parent, int depth, int kind) {
  std::vector<DOMElement*> out;
  if (!parent || depth < 1 || !valid_kind(kind)) return out;
  if (depth == 1) {
    if (const st_child_list* list = children_of(parent))
      out.assign(list->arrays[kind], list->arrays[kind] + list->counts[kind]);
    return out;
  }
  // For depth 3 these are the first and last nodes at depth 2, whatever their kind. With no node
  // there, first is null and the loop does not run.
  DOMElement* first = edge_at_depth(parent, depth - 1, kind_node, false);
  DOMElement* last = edge_at_depth(parent, depth - 1, kind_node, true);
  std::set<DOMElement*> seen;
  // Links cross parents and can outlast a removal, so the walk ends at the first node that is not
  // below parent. The seen set ends it if the links lead back to a node already visited.
  for (DOMElement* at = first; at && is_below(at, parent) && seen.insert(at).second; at = link_of(at, true, kind_node)) {
    if (const st_child_list* list = children_of(at))
      out.insert(out.end(), list->arrays[kind], list->arrays[kind] + list->counts[kind]);
    // Stopping here saves a step to the neighbour under the next parent, which would fail the
    // is_below test anyway.
    if (at == last) break;
  }
  return out;
}

DOMElement* paper_info_mgr::get_descendant(DOMElement* parent, int index, const char* level, int kind) {
  if (!parent || !valid_kind(kind)) return nullptr;
  const int depth = depth_below(parent, level);
  if (depth == 0) return nullptr;
  // The two ends are found by descending through the tree, without building the whole list or
  // following neighbour links. Depth 1 goes on to collect, which then only copies one array.
  if (depth > 1 && index == 0) return first_at_depth(parent, depth, kind);
  if (depth > 1 && index == -1) return last_at_depth(parent, depth, kind);
  const std::vector<DOMElement*> all = collect(parent, depth, kind);
  if (index == -1) return all.empty() ? nullptr : all.back();
  // Negative indexes other than -1 end here, as do those past the end: with 4 descendants, 3 is
  // the last valid index.
  if (index < 0 || static_cast<std::size_t>(index) >= all.size()) return nullptr;
  return all[static_cast<std::size_t>(index)];
}

int paper_info_mgr::count_descendants(DOMElement* parent, const char* level, int kind) {
  if (!parent || !valid_kind(kind)) return 0;
  const int depth = depth_below(parent, level);
  if (depth == 1) {
    const st_child_list* list = children_of(parent);
    return list ? list->counts[kind] : 0;
  }
  return depth == 0 ? 0 : static_cast<int>(collect(parent, depth, kind).size());
}

int paper_info_mgr::list_descendants(DOMElement* parent, DOMElement** out, int capacity, const char* level, int kind) {
  if (!parent || !out || !valid_kind(kind)) return -1;
  const int depth = depth_below(parent, level);
  // -1 sets a level that is not below parent apart from a level that is but holds no match, which
  // gives 0.
  if (depth == 0) return -1;
  const std::vector<DOMElement*> all = collect(parent, depth, kind);
  // A negative capacity counts as 0, since the cast to size_t would otherwise make it huge. With 5
  // matches and capacity 3 the first 3 are written and 3 is returned, so a full buffer does not
  // tell whether more exist.
  const int n = static_cast<int>(std::min<std::size_t>(all.size(), static_cast<std::size_t>(std::max(capacity, 0))));
  std::copy(all.begin(), all.begin() + n, out);
  return n;
}

DOMElement* paper_info_mgr::find_by_content(DOMElement* parent, const char* level, const char* value_name,
                                            const char* text, int kind) {
  if (!parent || !value_name || !text || !valid_kind(kind)) return nullptr;
  const int depth = depth_below(parent, level);
  if (depth == 0) return nullptr;
  std::string value;
  // Nodes come in document order, so the first of several equal texts wins. A node whose value
  // cannot be read is skipped, which also keeps a text left in value by an earlier node from being
  // compared.
  for (DOMElement* node : collect(parent, depth, kind))
    if (read_node_text(value_name, &value, node) == 0 && value == text) return node;
  return nullptr;
}

DOMElement* paper_info_mgr::prev_of_kind(DOMElement* node, int kind, DOMElement* ancestor) {
  DOMElement* found = link_of(node, false, kind);
  // The nearest neighbour is the only one tested: if it lies outside ancestor the answer is null
  // and no farther node is tried. A null ancestor turns the test off.
  return found && ancestor && !is_below(found, ancestor) ? nullptr : found;
}

DOMElement* paper_info_mgr::next_of_kind(DOMElement* node, int kind, DOMElement* ancestor) {
  DOMElement* found = link_of(node, true, kind);
  return found && ancestor && !is_below(found, ancestor) ? nullptr : found;
}

void paper_info_mgr::add_neighbour_texts(DOMElement* out, DOMElement* node) {
  if (!out || !node) return;
  // Both tables are indexed by kind number, so their order must follow the kind enum.
  static constexpr const char16_t* k_prev[k_kinds] = {u"prev_node", u"prev_paper", u"prev_sil",
                                                      u"prev_fil",  u"prev_sp",    u"prev_no_paper"};
  static constexpr const char16_t* k_next[k_kinds] = {u"next_node", u"next_paper", u"next_sil",
                                                      u"next_fil",  u"next_sp",    u"next_no_paper"};
  std::string text;
  std::u16string wide;
  for (int k = 0; k < k_kinds; ++k) {
    for (const bool next : {false, true}) {
      DOMElement* neighbour = link_of(node, next, k);
      // A missing neighbour, or one without readable content, leaves its attribute unset, and the
      // loop goes on with the others.
      if (!neighbour || read_node_text("content", &text, neighbour) != 0) continue;
      if (!datatrees::narrow_to_wide(text.c_str(), text.size(), &wide)) {
        std::fputs(next ? "smeta_parser::parse_xml convert node_name to wchar failed!"
                        : "smeta_parser::parse_xml convert node_name to wchar failed!\n",
                   stdout);
        // A failed conversion ends the whole call, and attributes set before it stay. If next
        // fails for kind 2, both attributes of kinds 0 and 1 and prev_sil may already be present.
        return;
      }
      out->setAttribute(next ? k_next[k] : k_prev[k], wide.c_str());
    }
  }
}
