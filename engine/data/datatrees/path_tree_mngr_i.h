#pragma once
// The path-addressed node tree (interface "path_tree_mngr" of the data-manager module): a data
// tree whose nodes are also reached by paths of node names. The engine's parameter store and
// other modules keep named settings and intermediate data in such trees.
//
// A path is engine text cut into components at separators; each component keeps at most its
// first 2048 characters, is stripped of leading and trailing characters up to code 32 and is
// dropped when then empty. Without a start node a path is absolute: its first component must be
// the root's name. Names compare exactly; among children of one name the first is the one a path
// reaches.
//
// A path tree has no binary form of its own: the size, writing and loading of the tree and of a
// node do nothing and answer 0 (a block of a single element can still be read into an empty
// manager with load_tree_ex).
#include "engine/data/datatrees/data_mgr_impl.h"

class path_tree_mngr_i : public data_mgr_impl {
 public:
  static const char* if_name() { return "path_tree_mngr"; }

  int get_serialize_size(std::int32_t* size) override = 0;                                  // 1
  int serialize(char* buffer, std::int32_t* length) override = 0;                           // 2
  int unserialize(const char* buffer, std::int32_t length) override = 0;                    // 3
  int get_node_serial_size(DOMElement* node, std::int32_t* size) override = 0;              // 29
  int serialize_node(DOMElement* node, char* buffer, std::int32_t* length) override = 0;    // 30
  int load_into_node(DOMElement* node, const char* buffer, std::int32_t* length) override = 0;  // 32

  // The node the path names, creating the missing ones (components at '\' and '/'): a node made
  // for the last component is marked "serialize" and "output" as the flags say, one made for an
  // earlier component gets both; existing nodes keep their marks. With heap set, the last node
  // takes its parent's "heap_mgr". Null for a null path, no root, an absolute path of fewer than
  // two components or a first component other than the root's name.
  virtual DOMElement* create_by_path(const char* path, DOMElement* start, int serialize, int output, int heap) = 0;
  // The node the path names (components at '\' only), or null.
  virtual DOMElement* find_by_path(const char* path, DOMElement* start) = 0;
  // Deletes the node find_by_path finds (the root releases the document): delete_node's code,
  // 6 when there is no such node.
  virtual int delete_by_path(const char* path, DOMElement* start) = 0;
};
