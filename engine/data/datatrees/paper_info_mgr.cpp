// The paper information tree: registration of nodes (kinds, neighbour links, child arrays),
// levels, adding and removing nodes, and its binary form. Walks over descendants are in
// paper_info_walk.cpp.
#include "engine/data/datatrees/paper_info_mgr.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <xercesc/dom/DOM.hpp>

#include "engine/data/datatrees/node_records.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"

namespace x = XERCES_CPP_NAMESPACE;

namespace {

// Indexed by kind code, so the order here must follow the kind constants and match k_next_keys
// entry by entry. The suffixes also appear in datatrees::is_reserved_key. A kind added here but
// not there would let record_of return a node pointer as if it were a value record.
constexpr const char16_t* k_prev_keys[paper_info_mgr_i::k_kinds] = {u"prev_node", u"prev_paper", u"prev_sil",
                                                                    u"prev_fil",  u"prev_sp",    u"prev_no_paper"};
constexpr const char16_t* k_next_keys[paper_info_mgr_i::k_kinds] = {u"next_node", u"next_paper", u"next_sil",
                                                                    u"next_fil",  u"next_sp",    u"next_no_paper"};
constexpr const char16_t* k_kind_key = u"node_type";
constexpr const char16_t* k_list_key = u"child_list";
// Walks along links stop after this many steps (links left stale by remove_descendants may loop).
constexpr int k_walk_cap = 1 << 24;

// Kinds index fixed arrays of k_kinds entries (flags, arrays, counts, key tables), so a kind from
// a caller or a block has to pass this check first.
bool valid_kind(int kind) { return kind >= 0 && kind < paper_info_mgr_i::k_kinds; }

DOMElement* element(DOMNode* n) {
  return n && n->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<DOMElement*>(n) : nullptr;
}

DOMElement* first_element_child(DOMNode* n) {
  for (DOMNode* c = n ? n->getFirstChild() : nullptr; c; c = c->getNextSibling())
    if (DOMElement* e = element(c)) return e;
  return nullptr;
}

// A null target removes the user-data entry, so a cleared link and one that was never set both
// read back as null.
void set_link(DOMElement* node, bool next, int kind, DOMElement* target) {
  node->setUserData(next ? k_next_keys[kind] : k_prev_keys[kind], target, nullptr);
}

}  // namespace

paper_info_mgr::paper_info_mgr() : lists_pool_("", 20, 10), kinds_pool_("", 20, 10) {}

// The child arrays come from malloc and the pools do not know them, so they are freed explicitly
// through arrays_ before the document goes.
paper_info_mgr::~paper_info_mgr() {
  drop_arrays();
  release_document();
}

// Null means the node was never registered. search relies on that to tell registered nodes from
// ones merely present in the DOM.
paper_info_mgr::node_type_arr* paper_info_mgr::kinds_of(const DOMNode* node) {
  return node ? static_cast<node_type_arr*>(node->getUserData(k_kind_key)) : nullptr;
}

paper_info_mgr::st_child_list* paper_info_mgr::children_of(const DOMNode* node) {
  return node ? static_cast<st_child_list*>(node->getUserData(k_list_key)) : nullptr;
}

// Null stands for a null node, a kind out of range and a missing neighbour alike.
DOMElement* paper_info_mgr::link_of(const DOMNode* node, bool next, int kind) {
  if (!node || !valid_kind(kind)) return nullptr;
  return static_cast<DOMElement*>(node->getUserData(next ? k_next_keys[kind] : k_prev_keys[kind]));
}

namespace {
bool has_kind(const DOMNode* node, int kind) {
  const paper_info_mgr::node_type_arr* k = paper_info_mgr::kinds_of(node);
  return k && k->flags[kind] != 0;
}
}  // namespace

// ---- whole tree ---------------------------------------------------------------------------------

int paper_info_mgr::get_serialize_size(std::int32_t* size) { return data_mgr_impl::get_serialize_size(size); }
int paper_info_mgr::serialize(char* buffer, std::int32_t* length) { return data_mgr_impl::serialize(buffer, length); }
int paper_info_mgr::unserialize(const char* buffer, std::int32_t length) { return load_tree_ex(buffer, &length); }

int paper_info_mgr::reset() { return clear(); }

int paper_info_mgr::clear() {
  data_mgr_impl::clear();
  return clear_paper();
}

int paper_info_mgr::clear_paper() {
  // The document goes first because its nodes hold raw pointers into the arrays and pools released
  // below. With no nodes left, no link can be stale, so links_exact_ may return to true.
  release_document();
  links_exact_ = true;
  levels_.clear();
  name_offsets_.clear();
  drop_arrays();
  lists_pool_.clear();
  kinds_pool_.clear();
  return scom::ret_code(scom::ec::ok);
}

// Lists in lists_pool_ still point at the freed arrays afterwards, so a caller must also drop the
// pool or the whole object.
void paper_info_mgr::drop_arrays() {
  for (DOMElement** a : arrays_) std::free(a);
  arrays_.clear();
}

DOMElement* paper_info_mgr::prev_sibling(DOMElement* node) { return data_mgr_impl::prev_sibling(node); }
DOMElement* paper_info_mgr::next_sibling(DOMElement* node) { return data_mgr_impl::next_sibling(node); }

// Depth is looked up by element name and not by counting parents: all nodes of one name share a
// level. -1 means a null node or a name outside the level map.
int paper_info_mgr::level_of(DOMElement* node) {
  if (!node) return -1;
  auto it = levels_.find(node->getNodeName());
  return it == levels_.end() ? -1 : it->second;
}

// ---- registration -------------------------------------------------------------------------------

// The nearest node of kind before (after) from at its depth: siblings first, then up one level
// per missing sibling and down again through last (first) children as far as the climb allows.
// With exact links the walk ends at the first registered node at that depth: the rest of it
// would find that node's own link of the kind, so a paper built in order costs no more per node
// than its depth.
DOMElement* paper_info_mgr::search(DOMElement* from, int kind, bool forward) {
  // climb counts the levels still to descend. Searching backward from the first child of P2: no
  // sibling, so go up to P2 (climb 1), step to P1, go down to its last child (climb 0) and test
  // that. If P1 is empty, climb stays 1 and the walk goes on with the sibling before P1.
  DOMNode* at = from;
  int climb = 0;
  for (int steps = 0; steps < k_walk_cap; ++steps) {
    DOMNode* sibling = forward ? at->getNextSibling() : at->getPreviousSibling();
    if (!sibling) {
      DOMNode* parent = at->getParentNode();
      // The parent of the root is the document, which is no element, so the climb ends here with
      // no neighbour found.
      if (!element(parent)) return nullptr;
      at = parent;
      ++climb;
      continue;
    }
    at = sibling;
    while (climb > 0) {
      DOMNode* child = forward ? at->getFirstChild() : at->getLastChild();
      if (!child) break;
      at = child;
      --climb;
    }
    if (climb != 0 || !element(at)) continue;
    if (has_kind(at, kind)) return static_cast<DOMElement*>(at);
    // A null link is a final answer too: that node has already established that nothing of the
    // kind lies further on.
    if (links_exact_ && kinds_of(at)) return link_of(at, forward, kind);
  }
  return nullptr;
}

// Inserts node in front of before. A null before, or one that is not in this array, puts node at
// the end.
void paper_info_mgr::add_to_array(st_child_list* list, int kind, DOMElement* node, DOMElement* before) {
  const std::int32_t n = list->counts[kind];
  DOMElement** arr = list->arrays[kind];
  std::int32_t pos = n;
  if (before)
    for (std::int32_t i = 0; i < n; ++i)
      if (arr[i] == before) {
        pos = i;
        break;
      }
  // The count alone tells when to grow, no capacity is stored: at 0, 32 or 64 entries the block
  // may be full, so a new one of n + 32 is made. A list that shrank from 33 to 32 is copied once
  // more, into a block of 64 again.
  if (n % k_array_step == 0) {
    auto* grown = static_cast<DOMElement**>(std::malloc(sizeof(DOMElement*) * static_cast<std::size_t>(n + k_array_step)));
    if (!grown) return;
    if (arr) {
      std::memcpy(grown, arr, sizeof(DOMElement*) * static_cast<std::size_t>(n));
      // The old block leaves arrays_ before it is freed, otherwise drop_arrays would free it a
      // second time.
      arrays_.erase(arr);
      std::free(arr);
    }
    arr = grown;
    arrays_.insert(arr);
    list->arrays[kind] = arr;
  }
  // The ranges overlap, hence memmove. For an append n - pos is 0 and nothing moves.
  std::memmove(arr + pos + 1, arr + pos, sizeof(DOMElement*) * static_cast<std::size_t>(n - pos));
  arr[pos] = node;
  list->counts[kind] = n + 1;
}

// Needs node to be at its final place in the DOM already, since search starts from its siblings.
// Order matters inside as well: flags first because has_kind reads them, then the links, then the
// parent's arrays, whose insert position comes from the new next links.
void paper_info_mgr::register_node(DOMElement* node, DOMElement* parent, int kind, int serialize, int output) {
  if (node_type_arr* kinds = kinds_pool_.alloc()) {
    *kinds = node_type_arr{};
    kinds->flags[kind] = 1;
    if (kind != kind_node) kinds->flags[kind_node] = 1;
    // One kind passed in can set several flags: kind_sil gives node, sil and no_paper, so the node
    // enters three chains and three of the parent's arrays.
    if (kind == kind_sil || kind == kind_fil || kind == kind_sp) kinds->flags[kind_no_paper] = 1;
    node->setUserData(k_kind_key, kinds, nullptr);
  }
  for (int k = 0; k < k_kinds; ++k) {
    set_link(node, false, k, nullptr);
    set_link(node, true, k, nullptr);
  }
  // The prev_node link is set in the first pass and the later passes walk along it. Nodes between
  // before and node lack kind k, yet their next link of that kind must now name node. With paper
  // A, sil B and a new paper C: C's prev_paper is A, and both A and B get next_paper C.
  for (int k = 0; k < k_kinds; ++k) {
    DOMElement* before = search(node, k, false);
    if (before) set_link(node, false, k, before);
    if (!has_kind(node, k)) continue;
    if (before) set_link(before, true, k, node);
    int steps = 0;
    for (DOMElement* m = link_of(node, false, kind_node); m && m != before && steps < k_walk_cap;
         m = link_of(m, false, kind_node), ++steps)
      set_link(m, true, k, node);
  }
  // The mirror of the loop above: nodes after this one, up to and including the next of kind k,
  // get node as their previous of that kind.
  for (int k = 0; k < k_kinds; ++k) {
    DOMElement* after = search(node, k, true);
    if (after) set_link(node, true, k, after);
    if (!has_kind(node, k)) continue;
    if (after) set_link(after, false, k, node);
    int steps = 0;
    for (DOMElement* m = link_of(node, true, kind_node); m && m != after && steps < k_walk_cap;
         m = link_of(m, true, kind_node), ++steps)
      set_link(m, false, k, node);
  }
  // A parent gets its list with its first registered child, so children_of returns null for a
  // leaf.
  st_child_list* list = children_of(parent);
  if (!list && (list = lists_pool_.alloc()) != nullptr) parent->setUserData(k_list_key, list, nullptr);
  if (list)
    for (int k = 0; k < k_kinds; ++k) {
      if (!has_kind(node, k)) continue;
      DOMElement* before = link_of(node, true, k);
      // With exact arrays a next node under another parent is not in this one: no scan for it.
      if (before && links_exact_ && before->getParentNode() != parent) before = nullptr;
      add_to_array(list, k, node, before);
    }
  // Marks are added here and never removed: passing 0 leaves a mark that the node already carries.
  if (serialize) node->setUserData(u"serialize", datatrees::k_mark, nullptr);
  if (output) node->setUserData(u"output", datatrees::k_mark, nullptr);
}

// Takes node out of the parent's arrays but leaves its flags and links alone, so bridge_neighbours
// can run before or after it. The arrays keep their size and order.
void paper_info_mgr::unregister_from(DOMElement* node, DOMElement* parent) {
  st_child_list* list = children_of(parent);
  if (!list) return;
  for (int k = 0; k < k_kinds; ++k) {
    DOMElement** arr = list->arrays[k];
    const std::int32_t n = list->counts[k];
    for (std::int32_t i = 0; i < n; ++i) {
      if (arr[i] != node) continue;
      std::memmove(arr + i, arr + i + 1, sizeof(DOMElement*) * static_cast<std::size_t>(n - i - 1));
      list->counts[k] = n - 1;
      break;
    }
  }
}

// Works from node's own links and not from the DOM, so it also serves nodes that have already left
// the tree. With paper A, sil B, paper C, paper D, taking out C sets next_paper of A and B to D
// and prev_paper of D to A. B is reached through the prev_node walk.
void paper_info_mgr::bridge_neighbours(DOMElement* node) {
  for (int k = 0; k < k_kinds; ++k) {
    if (!has_kind(node, k)) continue;
    DOMElement* before = link_of(node, false, k);
    DOMElement* after = link_of(node, true, k);
    if (before) set_link(before, true, k, after);
    int steps = 0;
    for (DOMElement* m = link_of(node, false, kind_node); m && m != before && steps < k_walk_cap;
         m = link_of(m, false, kind_node), ++steps)
      set_link(m, true, k, after);
    if (after) set_link(after, false, k, before);
    steps = 0;
    for (DOMElement* m = link_of(node, true, kind_node); m && m != after && steps < k_walk_cap;
         m = link_of(m, true, kind_node), ++steps)
      set_link(m, false, k, before);
  }
}

// ---- levels and new nodes -----------------------------------------------------------------------

int paper_info_mgr::depth_below(DOMElement* parent, const char* level) {
  // Without a level name the direct children are meant.
  if (!level) return 1;
  const int from = level_of(parent);
  auto it = levels_.find(scom::a2w(level));
  if (from < 0 || it == levels_.end()) return 0;
  const int depth = it->second - from;
  // With levels a = 0, b = 1, c = 2, asking for c below a gives 2, while a below c gives -2 and so
  // 0, the same as an unknown name.
  return depth > 0 ? depth : 0;
}

bool paper_info_mgr::level_fits(DOMElement* parent, const std::u16string& name, bool* seeded) {
  *seeded = false;
  // The first child of a tree starts the level map with the root at 0, so its parent has to be the
  // root. seeded tells the caller to empty the map again should a later step fail.
  if (levels_.empty()) {
    if (!root_ || parent != root_) return false;
    levels_[root_->getNodeName()] = 0;
    *seeded = true;
  }
  bool fits = false;
  auto at = levels_.find(parent->getNodeName());
  if (at != levels_.end()) {
    int deepest = 0;
    for (const auto& [n, level] : levels_) deepest = std::max(deepest, level);
    auto known = levels_.find(name);
    // A known name fits exactly one level below its parent; a new name may only extend the map at
    // its bottom. With a = 0, b = 1, c = 2, another c fits below b, and a new name d fits below c
    // but not below a or b.
    fits = known != levels_.end() ? known->second == at->second + 1 : at->second == deepest;
  }
  if (!fits && *seeded) {
    levels_.clear();
    *seeded = false;
  }
  return fits;
}

DOMElement* paper_info_mgr::place(DOMElement* parent, DOMElement* node, int index, int kind, int serialize,
                                  int output) {
  // Read before the insertion; the level of a new name is entered only once the node is in place,
  // so a refused insertion leaves the map unchanged.
  const bool known = levels_.count(node->getNodeName()) != 0;
  try {
    // The child at index, null when index is not below the child count: counting the children
    // first would cost a walk over all of them for every appended node.
    DOMNode* at = index < 0 ? nullptr : parent->getChildNodes()->item(static_cast<XMLSize_t>(index));
    if (!at)
      parent->appendChild(node);
    else
      parent->insertBefore(node, at);
  } catch (const x::DOMException&) {
    return nullptr;
  }
  // Comes after the DOM insertion, because the neighbour search starts from the node's siblings.
  register_node(node, parent, kind, serialize, output);
  if (!known) levels_[node->getNodeName()] = level_of(parent) + 1;
  return node;
}

DOMElement* paper_info_mgr::create_child(DOMElement* parent, int index, const char* name, int kind, int serialize,
                                         int output) {
  if (!parent || !doc_ || !valid_kind(kind) || parent->getOwnerDocument() != doc_) return nullptr;
  std::u16string wname;
  if (name) {
    wname = scom::a2w(name);
  } else {
    // The name of the level below the parent's, from the first-child chain of the root.
    const int from = level_of(parent);
    int deepest = -1;
    for (const auto& [n, level] : levels_) deepest = std::max(deepest, level);
    // The deepest level has no level below it to take a name from. An empty level map ends here
    // too, since from is then -1: the first child of a tree needs an explicit name.
    if (from < 0 || from >= deepest) return nullptr;
    DOMElement* at = root_;
    // Takes from + 1 steps down: a parent at level 0 needs one step to reach a node of level 1, a
    // parent at level 2 needs three to reach level 3.
    for (int i = 0; i <= from && at; ++i) at = first_element_child(at);
    if (!at) return nullptr;
    wname = at->getNodeName();
  }
  if (wname.empty()) return nullptr;
  bool seeded = false;
  if (!level_fits(parent, wname, &seeded)) return nullptr;
  DOMElement* made = nullptr;
  try {
    made = doc_->createElement(wname.c_str());
  } catch (const x::DOMException&) {
    made = nullptr;
  }
  if (made && place(parent, made, index, kind, serialize, output)) return made;
  // Without this a failed first child would leave the root's name behind in the level map.
  if (seeded) levels_.clear();
  return nullptr;
}

DOMElement* paper_info_mgr::insert_node(DOMElement* parent, DOMElement* node, int index, int kind, int serialize,
                                        int output) {
  if (!parent || !node || !doc_ || !valid_kind(kind)) return nullptr;
  // Only a node of this document that is not in a tree yet: a node moved out of another parent
  // would stay in that parent's arrays.
  if (parent->getOwnerDocument() != doc_ || node->getOwnerDocument() != doc_ || node->getParentNode()) return nullptr;
  bool seeded = false;
  if (!level_fits(parent, node->getNodeName(), &seeded)) return nullptr;
  if (!place(parent, node, index, kind, serialize, output)) {
    if (seeded) levels_.clear();
    return nullptr;
  }
  // Elements that came along below node enter the level map here, following first children, top
  // down because each level is derived from its parent's. They get no kinds, links or array
  // entries from this loop.
  for (DOMElement* c = first_element_child(node); c; c = first_element_child(c)) {
    if (levels_.count(c->getNodeName())) continue;
    auto up = levels_.find(c->getParentNode()->getNodeName());
    if (up != levels_.end()) levels_[c->getNodeName()] = up->second + 1;
  }
  return node;
}

// The new node takes the element name of the reference, hence the same level, and so skips
// level_fits and place.
DOMElement* paper_info_mgr::insert_sibling(DOMElement* parent, int index, int ref_kind, int new_kind, int before,
                                           int serialize, int output) {
  if (!parent || !doc_ || !valid_kind(ref_kind) || !valid_kind(new_kind)) return nullptr;
  DOMElement* ref = get_descendant(parent, index, nullptr, ref_kind);
  if (!ref) return nullptr;
  DOMElement* made = nullptr;
  try {
    made = doc_->createElement(ref->getNodeName());
    // When ref is the last child its next sibling is null, and insertBefore with null appends.
    parent->insertBefore(made, before ? static_cast<DOMNode*>(ref) : ref->getNextSibling());
  } catch (const x::DOMException&) {
    return nullptr;
  }
  register_node(made, parent, new_kind, serialize, output);
  return made;
}

// The copy of node itself is registered as kind_paper whatever kinds the source has; its
// descendants keep theirs. Nodes are copied one at a time so that each passes through insert_node
// and gets its level, links and array entries.
DOMElement* paper_info_mgr::import_subtree(DOMElement* parent, DOMElement* node, int with_children) {
  if (!parent || !node) return nullptr;
  DOMElement* copy = import_node(node, false);
  if (!copy) return nullptr;
  copy->setUserData(u"output", node->getUserData(u"output"), nullptr);
  if (!insert_node(parent, copy, -1, kind_paper, 0, 1)) return nullptr;
  if (with_children != 1) return copy;
  // Children below their copies, depth first, each with its kind and output mark.
  struct pending {
    DOMElement* source;
    DOMElement* target;
  };
  std::vector<pending> work{{node, copy}};
  while (!work.empty()) {
    const pending p = work.back();
    work.pop_back();
    std::vector<pending> below;
    for (DOMNode* c = p.source->getFirstChild(); c; c = c->getNextSibling()) {
      DOMElement* child = element(c);
      if (!child) continue;
      int kind = kind_node;
      // Looks for the specific kind, since a sil node also carries the node and no_paper flags.
      // register_node derives those again from the one kind.
      if (const node_type_arr* kinds = kinds_of(child))
        for (int k = kind_paper; k <= kind_sp; ++k)
          if (kinds->flags[k]) {
            kind = k;
            break;
          }
      DOMElement* made = import_node(child, false);
      if (!made) continue;
      const bool output = datatrees::mark_is_set(child, u"output");
      if (output) made->setUserData(u"output", child->getUserData(u"output"), nullptr);
      // A child that is refused is not queued, so its whole subtree is left out.
      if (insert_node(p.target, made, -1, kind, 0, output ? 1 : 0)) below.push_back({child, made});
    }
    // Pushed in reverse because work is popped from the back: for children a, b, c the stack ends
    // with a, which is expanded first.
    work.insert(work.end(), below.rbegin(), below.rend());
  }
  return copy;
}

// ---- removal ------------------------------------------------------------------------------------

int paper_info_mgr::remove_node(DOMElement* node) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  // Collected beforehand because removing a child cuts it out of the sibling chain being walked.
  std::vector<DOMElement*> children;
  for (DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
    if (DOMElement* e = element(c)) children.push_back(e);
  // Descendants go first, so their neighbours in other branches are relinked as well and
  // links_exact_ can stay true.
  for (DOMElement* c : children) remove_node(c);
  bridge_neighbours(node);
  // Removing the root releases the document, after which node and every other node pointer of the
  // tree are invalid. Any other node is merely detached and stays in the document's memory.
  if (node == root_) return clear_paper();
  if (DOMElement* parent = element(node->getParentNode())) {
    unregister_from(node, parent);
    parent->removeChild(node);
  }
  return scom::ret_code(scom::ec::ok);
}

int paper_info_mgr::remove_children(DOMElement* node) {
  // The base call takes children out without bridging their neighbours, so links may go stale. A
  // node without children changes nothing and keeps the fast search.
  if (node && node->getFirstChild()) links_exact_ = false;
  return data_mgr_impl::remove_children(node);
}

int paper_info_mgr::delete_node(DOMElement** node) {
  if (node && *node) links_exact_ = false;
  return data_mgr_impl::delete_node(node);
}

void paper_info_mgr::insert_child(DOMElement* parent, DOMElement* child, int index) {
  if (parent && child) links_exact_ = false;
  data_mgr_impl::insert_child(parent, child, index);
}

int paper_info_mgr::remove_descendants(DOMElement* parent, int index, const char* level, int kind) {
  if (!parent || !valid_kind(kind)) return scom::ret_code(scom::ec::invalid_arg);
  const int depth = depth_below(parent, level);
  if (depth == 0) return scom::ret_code(scom::ec::invalid_arg);
  // The neighbours of what is taken out keep their links to it.
  links_exact_ = false;
  if (index == -1) {
    // Removing all works on the child lists of parent and of its children, so it reaches two
    // levels at most. Depths 1 and 2 take the same path: the children of kind go, and their own
    // children of kind are detached from them.
    if (depth > 2) return scom::ret_code(scom::ec::invalid_arg);
    const st_child_list* list = children_of(parent);
    if (!list) return scom::ret_code(scom::ec::ok);
    // A copy, because unregister_from shifts the entries of the very array being walked.
    const std::vector<DOMElement*> taken(list->arrays[kind], list->arrays[kind] + list->counts[kind]);
    for (DOMElement* c : taken) {
      if (const st_child_list* below = children_of(c)) {
        const std::vector<DOMElement*> grand(below->arrays[kind], below->arrays[kind] + below->counts[kind]);
        for (DOMElement* g : grand) {
          unregister_from(g, c);
          // The arrays can name a node that a base operation has since moved or removed, and
          // removeChild throws for a node that is not a child.
          if (g->getParentNode() == c) c->removeChild(g);
        }
      }
      unregister_from(c, parent);
      if (c->getParentNode() == parent) parent->removeChild(c);
    }
    return scom::ret_code(scom::ec::ok);
  }
  DOMElement* target = get_descendant(parent, index, level, kind);
  if (!target) return scom::ret_code(scom::ec::invalid_arg);
  if (DOMElement* up = element(target->getParentNode())) {
    unregister_from(target, up);
    up->removeChild(target);
  }
  return scom::ret_code(scom::ec::ok);
}

// ---- binary form --------------------------------------------------------------------------------

int paper_info_mgr::get_node_serial_size(DOMElement* node, std::int32_t* size) {
  return data_mgr_impl::get_node_serial_size(node, size);
}

int paper_info_mgr::serialize_node(DOMElement* node, char* buffer, std::int32_t* length) {
  name_offsets_.clear();  // every writing puts the level names into its own block
  return data_mgr_impl::serialize_node(node, buffer, length);
}

void paper_info_mgr::reset_counters() {
  data_mgr_impl::reset_counters();
  // The level names are counted up front because write_name writes the whole set with the first
  // element name. Both must cover the same names, or the computed size and the written bytes
  // differ.
  for (const auto& [name, level] : levels_) name_bytes_ += name_size(name.c_str());
  name_offsets_.clear();
}

std::int32_t paper_info_mgr::write_element_ext(DOMElement* node) {
  const node_type_arr* kinds = kinds_of(node);
  if (!kinds) return -1;
  if (kinds->flags[kind_paper]) return kind_paper;
  // The first match wins, so a sil node is stored as kind_sil although its no_paper flag is set
  // too. One code is enough, as register_node restores the implied flags on loading.
  for (int k = kind_sil; k < k_kinds; ++k)
    if (kinds->flags[k]) return k;
  return kind_node;
}

int paper_info_mgr::write_name(const char16_t* name, bool element_name, std::uint32_t* offset, std::uint32_t* length) {
  if (!element_name || levels_.empty()) return data_mgr_impl::write_name(name, element_name, offset, length);
  // The first element name writes all level names in one go; later elements reuse the stored
  // offset, so a name shared by a thousand nodes is stored once.
  if (name_offsets_.empty()) {
    for (const auto& [level_name, level] : levels_) {
      std::uint32_t at = 0, size = 0;
      if (const int rc = data_mgr_impl::write_name(level_name.c_str(), true, &at, &size)) return rc;
      name_offsets_[level_name] = {at, size};
    }
  }
  auto it = name ? name_offsets_.find(name) : name_offsets_.end();
  // An element whose name is not a level cannot be written while a level map exists.
  if (it == name_offsets_.end()) return scom::ret_code(scom::ec::invalid_arg);
  *offset = it->second.first;
  *length = it->second.second;
  return scom::ret_code(scom::ec::ok);
}

DOMElement* paper_info_mgr::make_loaded_node(DOMElement* parent, const char* name, const element_record* record) {
  // A node without a record counts as paper.
  int kind = record ? record->ext : kind_paper;
  if (!valid_kind(kind)) kind = kind_node;  // a node written without kinds (-1) or an unknown code
  // Loaded nodes keep the "serialize" mark, so a tree read from a block can be written again.
  DOMElement* made = create_child(parent, -2, name, kind, 1, 0);
  // Remembered so that guarded_load can undo the registration if a later part of the block fails.
  if (made && loading_) loading_->push_back({made, parent});
  return made;
}

int paper_info_mgr::guarded_load(DOMElement* node, bool into_node, const char* buffer, std::int32_t* length) {
  const bool had_document = doc_ != nullptr;
  // A copy, because nodes created by the load can add new level names that a failure has to take
  // back.
  const std::map<std::u16string, int> levels_before = levels_;
  std::vector<std::pair<DOMElement*, DOMElement*>> made;
  loading_ = &made;
  const int rc = into_node ? data_mgr_impl::load_into_node(node, buffer, length)
                           : data_mgr_impl::load_tree_ex(buffer, length);
  loading_ = nullptr;
  if (rc == 0) {
    if (!had_document && root_) root_->setUserData(u"serialize", datatrees::k_mark, nullptr);
    return rc;
  }
  if (!had_document) {
    // Everything present came from the failed block, so clearing the whole tree is enough.
    clear_paper();
    return rc;
  }
  links_exact_ = false;
  // The nodes of the block left the tree; their neighbours and parents forget them.
  for (auto it = made.rbegin(); it != made.rend(); ++it) {
    bridge_neighbours(it->first);
    unregister_from(it->first, it->second);
  }
  levels_ = levels_before;
  return rc;
}

int paper_info_mgr::load_tree_ex(const char* buffer, std::int32_t* length) {
  return guarded_load(nullptr, false, buffer, length);
}

int paper_info_mgr::load_into_node(DOMElement* node, const char* buffer, std::int32_t* length) {
  return guarded_load(node, true, buffer, length);
}

int paper_info_mgr::load_into_node(DOMElement* node, const char* buffer, std::int32_t length) {
  // Passes the address of its own copy, so anything the load writes back to the length does not
  // reach the caller.
  return load_into_node(node, buffer, &length);
}
