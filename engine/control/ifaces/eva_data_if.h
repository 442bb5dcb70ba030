#pragma once
// The evaluation data manager as an evaluation instance drives it: the node operations every
// module uses (eva_data_mgr, engine/data/heap/data_mngr_if.h) plus the operations on the
// evaluation's items, its result output and its binary form. It is the "eva_data_mgr" object of
// the data-manager module "data_mngr", acquired from that module's foundry; the control module
// never links against the data manager.
//
// Items: a category's tree has one node per evaluation item; item 0 is the tree's first item
// node (named after the category). One item is current at a time; the instance evaluates the
// current item.
#include <cstdint>

#include "engine/data/heap/data_mngr_if.h"

class orvo_cfg_mngr;

namespace pexa {

class eva_data_i : public eva_data_mgr {
 public:
  // Empties the evaluation data (the tree stays).
  virtual void clear_data() = 0;                                                     // 9
  // Releases the data and the private attribute pools (before a tree is rebuilt and at the end).
  virtual void release_data() = 0;                                                   // 10
  // The root of the evaluation data, or null when no tree was built.
  virtual DOMElement* root() = 0;                                                    // 11
  // Copies the node's name (at most capacity bytes with the terminator): 0, 6 without node or
  // buffer, 0x24 when it does not fit.
  virtual int node_name(DOMElement* node, char* out, int capacity) = 0;              // 12
  // Empties the node's content slot ("cont_data").
  virtual int remove_content(DOMElement* node) = 0;                                  // 13
  // Bytes of the node's tree (the root when null) written as result XML, and the writing itself
  // (the buffer is cleared first; 0x24 when it does not fit).
  virtual int xml_size(int reserved, DOMElement* node) = 0;                          // 14
  virtual int write_xml(char* buffer, int length, int reserved, DOMElement* node) = 0;  // 15
  virtual DOMElement* parent_node(DOMElement* node) = 0;                             // 16
  // Builds the tree of the category from the parameter store (one item node per item of the
  // category's structure; one item when it has none).
  virtual int create_root_by_ec(orvo_cfg_mngr* store, const char* category, int heap) = 0;  // 17
  // Selects / resets an item: 6 when index >= item count.
  virtual int set_cur_eval_item(int index) = 0;                                      // 18
  virtual int reset_eval_item(int index) = 0;                                        // 19
  virtual int cur_item_index() = 0;                                                  // 20
  virtual int item_count() = 0;                                                      // 21
  virtual DOMElement* cur_item_node() = 0;                                           // 22
  // The node of item index (null at or above the item count).
  virtual DOMElement* item_node(int index) = 0;                                      // 23
  // The category path configured for the current item.
  virtual const char* cur_item_category() = 0;                                       // 24
  // The data manager's own binary form of the tree: its size, the writing (*size: capacity in,
  // bytes written out; 0x209 when too small) and the rebuilding (a malformed form gives 0x28 and
  // leaves an empty tree).
  virtual int serialize_size(std::int32_t* size) = 0;                                // 25
  virtual int serialize(void* buffer, std::int32_t* size) = 0;                       // 26
  virtual int unserialize(const void* data, std::int32_t size) = 0;                  // 27
};

}  // namespace pexa
