#pragma once
// The paper information tree (interface "paper_info_mgr" of the data-manager module): the nodes of
// a paper (paper, sentences, words, syllables, phones ...) as a levelled tree in which every node
// has a kind and is linked to its neighbours of each kind, and every parent keeps ordered arrays of
// its children by kind. Modules walk the nodes of one kind, skip the others or count children
// without searching the tree.
//
// Kinds: 0 node (every registered node), 1 paper, 2 sil, 3 fil, 4 sp, 5 no_paper. A node registered
// with kind k has flag k, flag 0 when k is not 0, and flag 5 when k is 2, 3 or 4.
//
// Levels: the root's name is level 0 and every deeper level one more; a node's name is its level's
// name. Nodes are added only through the operations below, which register them (the root made by
// create_root is not registered). A level name argument that is null means the level of the
// children (depth 1). Links: prev_k of a node is the nearest node of kind k before it at its depth
// in document order, across parents; next_k the nearest after it.
//
// The binary form writes each level name once and lets every element record refer to it; the
// class-specific field of an element record is the node's kind code (1 paper, else the first of
// 2-5 set, else 0; -1 for a node without kinds, read back as kind 0).
#include <cstdint>
#include <string>

#include "engine/data/datatrees/data_mgr_impl.h"

class paper_info_mgr_i : public data_mgr_impl {
 public:
  static const char* if_name() { return "paper_info_mgr"; }

  enum kind : int { kind_node = 0, kind_paper = 1, kind_sil = 2, kind_fil = 3, kind_sp = 4, kind_no_paper = 5 };
  static constexpr int k_kinds = 6;

  int get_serialize_size(std::int32_t* size) override = 0;                                 // 1
  int serialize(char* buffer, std::int32_t* length) override = 0;                          // 2
  int unserialize(const char* buffer, std::int32_t length) override = 0;                   // 3
  int reset() override = 0;                                                                // 4
  int clear() override = 0;                                                                // 5
  DOMElement* prev_sibling(DOMElement* node) override = 0;                                 // 17
  DOMElement* next_sibling(DOMElement* node) override = 0;                                 // 18
  int get_node_serial_size(DOMElement* node, std::int32_t* size) override = 0;             // 29
  int serialize_node(DOMElement* node, char* buffer, std::int32_t* length) override = 0;   // 30
  void reset_counters() override = 0;                                                      // 34
  std::int32_t write_element_ext(DOMElement* element) override = 0;                        // 41
  DOMElement* make_loaded_node(DOMElement* parent, const char* name, const element_record* record) override = 0;  // 46
  // Sets on element (of another document) the attributes prev_<kind> and next_<kind> to the
  // "content" text of the node's neighbours of each kind.
  void add_neighbour_texts(DOMElement* element, DOMElement* node) override = 0;            // 47

  // Releases the document and forgets levels, links, child arrays and kinds. 0.
  virtual int clear_paper() = 0;                                                           // 49
  // A new node named like the parent's child of ref_kind at index (depth 1), inserted right
  // before it (before set) or right after it, registered with new_kind. Null without parent, for
  // a kind above 5 or when there is no such child.
  virtual DOMElement* insert_sibling(DOMElement* parent, int index, int ref_kind, int new_kind, int before,
                                     int serialize, int output) = 0;                       // 50
  // Inserts a node made in this document below parent (index as create_child) and registers it;
  // unknown names down its first-child chain become levels. Null when parent or node is missing
  // or the levels do not fit.
  virtual DOMElement* insert_node(DOMElement* parent, DOMElement* node, int index, int kind, int serialize,
                                  int output) = 0;                                          // 51
  // A new child named name (null: the name of the level below the parent's) registered with
  // kind: index -1, -2 or not below the child count appends, else it goes before the child at
  // index. The name must be the level below the parent's, or a new name below the deepest level;
  // otherwise null and nothing is added.
  virtual DOMElement* create_child(DOMElement* parent, int index, const char* name, int kind, int serialize,
                                   int output) = 0;                                         // 52
  // The first descendant of kind at the level whose text value value_name equals text exactly.
  virtual DOMElement* find_by_content(DOMElement* parent, const char* level, const char* value_name,
                                      const char* text, int kind) = 0;                      // 53
  // The descendant of kind at the level: index -1 the last, otherwise the one at that position
  // in document order; null when the level is not below the parent's or there are too few.
  virtual DOMElement* get_descendant(DOMElement* parent, int index, const char* level, int kind) = 0;  // 54
  // How many descendants of kind the level holds below parent (0 when it is not below).
  virtual int count_descendants(DOMElement* parent, const char* level, int kind) = 0;      // 55
  // Index -1: the parent's children of kind (levels 1 and 2 below it) lose their children of
  // kind and leave the tree; another index: that descendant leaves its parent. Neighbour links
  // are left as they are (remove_node keeps them). 0; 6 when the level is not below the parent's,
  // lies deeper than 2 with index -1, or the descendant does not exist.
  virtual int remove_descendants(DOMElement* parent, int index, const char* level, int kind) = 0;  // 56
  // Writes at most capacity descendants of kind at the level into out; the number written, -1
  // without parent or out, or when the level is not below the parent's.
  virtual int list_descendants(DOMElement* parent, DOMElement** out, int capacity, const char* level,
                               int kind) = 0;                                               // 57
  // The first or last descendant of kind at that depth (1: children) or level; null for a
  // missing parent or a kind above 5.
  virtual DOMElement* first_at_depth(DOMElement* parent, int depth, int kind) = 0;          // 58
  virtual DOMElement* first_at_level(DOMElement* parent, const char* level, int kind) = 0;  // 59
  virtual DOMElement* last_at_depth(DOMElement* parent, int depth, int kind) = 0;           // 60
  virtual DOMElement* last_at_level(DOMElement* parent, const char* level, int kind) = 0;   // 61
  // The node's neighbour of kind before / after it; with an ancestor only when it lies below it.
  virtual DOMElement* prev_of_kind(DOMElement* node, int kind, DOMElement* ancestor) = 0;   // 62
  virtual DOMElement* next_of_kind(DOMElement* node, int kind, DOMElement* ancestor) = 0;   // 63
  // Removes the node with its children; the neighbours of each of its kinds are linked to each
  // other. The root clears the whole tree. 0, 6 for null.
  virtual int remove_node(DOMElement* node) = 0;                                           // 64
  // Reads a block below node (a new document without one): load_into_node of the binary form.
  virtual int load_into_node(DOMElement* node, const char* buffer, std::int32_t length) = 0;  // 65
  using data_mgr_impl::load_into_node;
  // The level of the node's name, or -1 (also for null).
  virtual int level_of(DOMElement* node) = 0;                                              // 66
  // Imports a node of another paper information tree below parent (appended, kind paper, its
  // output mark kept) and, with with_children 1, its children below the copy recursively with
  // their kinds and output marks. The copy, or null.
  virtual DOMElement* import_subtree(DOMElement* parent, DOMElement* node, int with_children) = 0;  // 67
};
