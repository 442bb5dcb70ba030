#pragma once
// The evaluation data tree (interface "eva_data_mgr" of the data-manager module): the tree through
// which the modules of one evaluation exchange the paper, the audio and its features, scores and
// the result. It is a path tree with a table of evaluation items, one node per item of the
// evaluated category, one of which is current; the result XML of an evaluation is this tree
// written out.
//
// A paper information tree can hang on a node as the object value "paper_info". The evaluation
// tree owns the paper trees it rebuilt from their binary form (after loading a block) and writes a
// live paper tree into the result XML as the last child element of its node.
//
// The evaluation instance builds the tree of a category from the parameter store
// (create_from_category); modules reach nodes by path and through the current item. The binary
// form marks item nodes in the class-specific field of their element records.
#include <cstdint>

#include "engine/data/datatrees/path_tree_mngr.h"

class orvo_cfg_mngr;
class paper_info_mgr_i;

class eva_data_mgr_i : public path_tree_mngr {
 public:
  static const char* if_name() { return "eva_data_mgr"; }

  // Forgets the tree: releases the document, the items, the category paths and the output rule
  // list, and destroys the paper trees this tree rebuilt.
  virtual int clear_eval() = 0;                                                          // 52
  // The paper tree stored on node as "paper_info", rebuilt from its bytes first when it was
  // loaded from a block and not rebuilt yet; null when node or value is missing.
  virtual paper_info_mgr_i* get_paper_info(DOMElement* node) = 0;                        // 53
  // Stores info on node as the object value "paper_info" (with an empty attribute): 0, 6 without
  // node.
  virtual int set_paper_info(DOMElement* node, paper_info_mgr_i* info) = 0;              // 54
  // Builds the tree of a category of the parameter store: its root is named after the category's
  // node and carries "heap_mgr" = heap when heap is not null; one item per atom of the category
  // (atoms naming one node share it). 0, 6 without store or path or for an unknown category.
  virtual int create_from_category(orvo_cfg_mngr* store, const char* path, void* heap) = 0;  // 55
  // Items made by path (absolute, marked "serialize"); item 0 becomes the current item. 0, 6
  // without paths.
  virtual int set_items(const char* const* paths, int count) = 0;                        // 56
  // Makes item index current: 0, 6 when index is not below the item count.
  virtual int select_item(int index) = 0;                                                // 57
  // Takes the children of item index out of the tree: 0, 6 when index is not below the count.
  virtual int clear_item(int index) = 0;                                                 // 58
  virtual int current_index() = 0;                                                       // 59
  virtual int item_count() = 0;                                                          // 60
  virtual DOMElement* current_item() = 0;                                                // 61
  // Item index, or null when index is not below the count.
  virtual DOMElement* item_at(int index) = 0;                                            // 62
  // The category path of the current item ("" without one), valid until the next tree is built.
  virtual const char* current_category_path() = 0;                                      // 63
  // Reads a block below node (a new document without one), as the binary form's load_into_node.
  virtual int load_into_node(DOMElement* node, const char* buffer, std::int32_t length) = 0;  // 64
  using path_tree_mngr::load_into_node;
};
