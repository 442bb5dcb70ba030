#pragma once
// The paper information tree published as "paper_info_mgr": one new object per acquisition.
//
// Per node, as user data: "node_type" (its six kind flags, from the manager's pool), the twelve
// links "prev_<kind>" / "next_<kind>" (node pointers) and, for a parent, "child_list" (six arrays
// of its children by kind, in document order, growing in steps of 32 entries). The level map
// gives each level name its depth; the name-offset map records where the binary form wrote each
// level name.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/elem_pool.h"

class paper_info_mgr : public paper_info_mgr_i {
 public:
  // Kind flags of a node.
  struct node_type_arr {
    std::int32_t flags[k_kinds];
  };
  // A parent's children by kind.
  struct st_child_list {
    DOMElement** arrays[k_kinds];
    std::int32_t counts[k_kinds];
    void rewind() { *this = st_child_list{}; }
  };
  static constexpr std::int32_t k_array_step = 32;

  paper_info_mgr();
  ~paper_info_mgr() override;

  int get_serialize_size(std::int32_t* size) override;
  int serialize(char* buffer, std::int32_t* length) override;
  int unserialize(const char* buffer, std::int32_t length) override;
  int reset() override;
  int clear() override;
  DOMElement* prev_sibling(DOMElement* node) override;
  DOMElement* next_sibling(DOMElement* node) override;
  int get_node_serial_size(DOMElement* node, std::int32_t* size) override;
  int serialize_node(DOMElement* node, char* buffer, std::int32_t* length) override;
  int load_tree_ex(const char* buffer, std::int32_t* length) override;
  int load_into_node(DOMElement* node, const char* buffer, std::int32_t* length) override;
  void reset_counters() override;
  std::int32_t write_element_ext(DOMElement* element) override;
  int write_name(const char16_t* name, bool element_name, std::uint32_t* offset, std::uint32_t* length) override;
  DOMElement* make_loaded_node(DOMElement* parent, const char* name, const element_record* record) override;
  void add_neighbour_texts(DOMElement* element, DOMElement* node) override;

  int clear_paper() override;
  DOMElement* insert_sibling(DOMElement* parent, int index, int ref_kind, int new_kind, int before, int serialize,
                             int output) override;
  DOMElement* insert_node(DOMElement* parent, DOMElement* node, int index, int kind, int serialize,
                          int output) override;
  DOMElement* create_child(DOMElement* parent, int index, const char* name, int kind, int serialize,
                           int output) override;
  DOMElement* find_by_content(DOMElement* parent, const char* level, const char* value_name, const char* text,
                              int kind) override;
  DOMElement* get_descendant(DOMElement* parent, int index, const char* level, int kind) override;
  int count_descendants(DOMElement* parent, const char* level, int kind) override;
  int remove_descendants(DOMElement* parent, int index, const char* level, int kind) override;
  int list_descendants(DOMElement* parent, DOMElement** out, int capacity, const char* level, int kind) override;
  DOMElement* first_at_depth(DOMElement* parent, int depth, int kind) override;
  DOMElement* first_at_level(DOMElement* parent, const char* level, int kind) override;
  DOMElement* last_at_depth(DOMElement* parent, int depth, int kind) override;
  DOMElement* last_at_level(DOMElement* parent, const char* level, int kind) override;
  DOMElement* prev_of_kind(DOMElement* node, int kind, DOMElement* ancestor) override;
  DOMElement* next_of_kind(DOMElement* node, int kind, DOMElement* ancestor) override;
  int remove_node(DOMElement* node) override;
  // The base operations that move nodes without registering them; after one of them the links
  // are no longer trusted (see links_exact_).
  int remove_children(DOMElement* node) override;
  int delete_node(DOMElement** node) override;
  void insert_child(DOMElement* parent, DOMElement* child, int index) override;
  int load_into_node(DOMElement* node, const char* buffer, std::int32_t length) override;
  int level_of(DOMElement* node) override;
  DOMElement* import_subtree(DOMElement* parent, DOMElement* node, int with_children) override;

  // The user data of a node (null when it has none).
  static node_type_arr* kinds_of(const DOMNode* node);
  static st_child_list* children_of(const DOMNode* node);
  static DOMElement* link_of(const DOMNode* node, bool next, int kind);

 private:
  // Registration and its undoing.
  void register_node(DOMElement* node, DOMElement* parent, int kind, int serialize, int output);
  void unregister_from(DOMElement* node, DOMElement* parent);
  // Relinks the neighbours of each kind of node to each other (the node itself is left alone).
  void bridge_neighbours(DOMElement* node);
  DOMElement* search(DOMElement* from, int kind, bool forward);
  void add_to_array(st_child_list* list, int kind, DOMElement* node, DOMElement* before);
  // Levels: the depth of a level name below parent (0: not below), the node at a depth along the
  // first-child chain from the root, and the level checks of a new child.
  int depth_below(DOMElement* parent, const char* level);
  bool level_fits(DOMElement* parent, const std::u16string& name, bool* seeded);
  DOMElement* place(DOMElement* parent, DOMElement* node, int index, int kind, int serialize, int output);
  // Every descendant of kind at depth below parent, in document order.
  std::vector<DOMElement*> collect(DOMElement* parent, int depth, int kind);
  DOMElement* edge_at_depth(DOMElement* parent, int depth, int kind, bool last);
  void drop_arrays();
  // A failed load takes back what it registered.
  int guarded_load(DOMElement* node, bool into_node, const char* buffer, std::int32_t* length);
  void undo_loaded();

  pool_with_reset<st_child_list> lists_pool_;
  pool_no_reset<node_type_arr> kinds_pool_;
  std::set<DOMElement**> arrays_;
  std::map<std::u16string, int> levels_;
  std::map<std::u16string, std::pair<std::uint32_t, std::uint32_t>> name_offsets_;  // offset, length
  // Nodes made by the load in progress, with their parents, in the order they were made.
  std::vector<std::pair<DOMElement*, DOMElement*>>* loading_ = nullptr;
  // True while every registered node's links name its true neighbours: nodes have only been
  // added through registration and taken out through remove_node. The searches of a new node's
  // neighbours then stop at the first registered node they meet and follow its link. Removals
  // that leave links behind (remove_descendants, the base operations, a failed load) clear it
  // until clear_paper, and the searches walk the tree node by node.
  bool links_exact_ = true;
};
