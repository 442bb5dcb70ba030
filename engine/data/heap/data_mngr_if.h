#pragma once
// What the engine's modules use of the data-manager module "data_mngr": the data manager of an
// evaluation, the paper information objects and the module's interface foundry. The module
// publishes its foundry as "shmod_if_foundry"; callers reach it by the module's name through the
// module ring and never link against it.
#include <cstdint>

#include "engine/control/heap/heap_mgr.h"

// A paper's information: its own tree of nodes and a binary form of it.
class paper_info_mgr_i {
 public:
  static const char* if_name() { return "paper_info_mgr"; }
  virtual ~paper_info_mgr_i() = default;                                   // 0
  virtual int get_serialize_size(std::int32_t* size) = 0;                  // 1
  // Writes the binary form into buffer; *size: capacity in, bytes written out.
  virtual int serialize(void* buffer, std::int32_t* size) = 0;             // 2
  virtual int unserialize(const void* data, std::int32_t size) = 0;        // 3
  virtual DOMElement* root() = 0;                                          // 4
  virtual void clear() = 0;                                                // 5
  // Nodes of one level ("sentence", "word", "syll") below node.
  virtual int count_nodes(DOMElement* node, const char* level, int deep) = 0;          // 6
  virtual DOMElement* first_node(DOMElement* node, const char* level, int deep) = 0;  // 7
  // The next node of the same level in paper order, or null at the end.
  virtual DOMElement* next_node(DOMElement* node, int deep, int reserved) = 0;        // 8
};

// The data manager of an evaluation.
class eva_data_mgr {
 public:
  static const char* if_name() { return "eva_data_mgr"; }
  virtual ~eva_data_mgr() = default;                                       // 0
  // Keeps the heap on the tree's root as its user data "heap_mgr".
  virtual int init(heap_mgr* heap) = 0;                                    // 1
  virtual DOMElement* eval_root() = 0;                                     // 2: root of the evaluation
  virtual DOMElement* tree_root() = 0;                                     // 3: root of the whole tree
  virtual const char* default_data_name() = 0;                             // 4: "cont_data"
  // The node at path (names separated by '\') below parent; null when absent or path empty.
  virtual DOMElement* find_node(const char* path, DOMElement* parent) = 0;  // 5
  // Creates the missing nodes of path below parent and returns the last; intermediate nodes are
  // marked for serialisation and output, the last as the flags say; with share_heap the heap is
  // attached to the new nodes. Null on failure.
  virtual DOMElement* create_node(const char* path, DOMElement* parent, int serialize, int output,
                                  int share_heap) = 0;                     // 6
  // The paper information held in the node's "paper_info" attribute, or null.
  virtual paper_info_mgr_i* paper_info(DOMElement* node) = 0;             // 7
  virtual int attach_paper_info(DOMElement* node, paper_info_mgr_i* info) = 0;  // 8
};

namespace scom {
// The interface foundry of module "data_mngr": create makes a new object for "paper_info_mgr"
// (and "eva_data_mgr") on every call; release destroys an object it made. 0, or -1 for an
// unknown name.
class data_mngr_foundry_i {
 public:
  virtual int create(const char* name, void** out) = 0;       // 0
  virtual int release(const char* name, void* object) = 0;    // 1

 protected:
  ~data_mngr_foundry_i() = default;
};
}  // namespace scom
