#pragma once
// An exception strategy of the abnormal-reading check: one kind of finding (audio quality,
// off-topic answer, keywords) merged into the evaluation's exception object of the shared record.
// Every step but the destructor and set_submod_data answers an engine result code (0 success);
// the pass argument is always 0 here.
//
// Also the tree routines the strategies share: the current item and its nodes, the recognised
// paper's root, the rejection features, and the exception merge on a node.
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/data/score_list.h"
#include "engine/checks/exceptcheck/submod_data.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class paper_info_mgr_i;

namespace exceptcheck {

class stra_i {
 public:
  virtual ~stra_i() = default;                          // 0
  virtual int init() = 0;                               // 1
  virtual int fini() = 0;                               // 2
  virtual int reset() = 0;                              // 3
  virtual int ready() = 0;                              // 4
  virtual void set_submod_data(submod_data* data) = 0;  // 5
  virtual int run(int pass) = 0;                        // 6
  virtual int first_run(int pass) = 0;                  // 7
  virtual int final_run(int pass) = 0;                  // 8
};

// The record's current evaluation item, or null.
DOMElement* current_item(const submod_data* d);
// The item's child at name, or null (also without an item or a name).
DOMElement* item_node(const submod_data* d, const char* name);
// The paper hung on the item's child at name, or null.
paper_info_mgr_i* item_paper(const submod_data* d, const char* name);
// The root of the recognised paper (the node of flow_msg\rec_paper_name), or null.
DOMElement* rec_paper_root(const submod_data* d);
// The value of a rejection feature: the first record of that name when first is set, else the
// last; 0 when absent.
float feature_value(const eftr::score_list* features, const std::string& name, bool first);
// True when the feature list holds a record of that name.
bool has_feature(const eftr::score_list* features, const std::string& name);
// Merges code (not forced) into the record's exception object; nothing without one.
void merge_exception(const submod_data* d, int code);
// Sets the exception hung on node to 0 (forced) when it holds one of the two codes.
void clear_node_exception(DOMElement* node, int code_a, int code_b);

}  // namespace exceptcheck
