#pragma once
// The item binding of the sub-modules that work on an item's recognition result (feature
// extraction, scoring): ready binds the current evaluation item of the record's data manager: the
// paper tree (of NODE_PAPER), the recognition tree (of the node the configuration names as
// flow_msg\rec_paper_name), the re-split recognition tree (of the node named by
// flow_msg\resplit_rec_paper_name, null without the node), the amplitude track (content of
// NODE_WAV_AMPLITUDE, null without the node) and the node NODE_RESULT itself.
//
// ready first forgets the five bindings, so a failed or partial ready never leaves pointers into
// an earlier item's trees. It answers -1 without an item, a paper node, a recognition node (each
// with a line at the module's level), recognition data or a result node (no line), and the read's
// code (2055 "找不到数据") for an amplitude node without content. Nothing bound is owned.
//
// A module's binding derives from paper_item<Data> (Data with data_mgr, and cfg with the flow
// names) and gives its lines.
#include <xercesc/util/XercesDefs.hpp>

#include "engine/control/module/submodule/sub_module.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class eva_data_mgr_i;
class paper_info_mgr_i;

namespace pexa {

// How a module's ready reports: its label ("<module>::sub_module_base::ready"), whether its lines
// are errors (else debug lines) and whether the step is timed at the performance level too.
struct paper_item_lines {
  const char* label;
  bool errors;
  bool timed;
};

class paper_item_fields {
 public:
  paper_info_mgr_i* paper_inst() const { return paper_inst_; }
  paper_info_mgr_i* rec_inst() const { return rec_inst_; }
  paper_info_mgr_i* resplit_inst() const { return resplit_inst_; }
  void* amplitude() const { return amplitude_; }
  DOMElement* result_node() const { return result_node_; }

 protected:
  // The binding as above over dm (may be null) with the two configured node names.
  int bind_paper_item(eva_data_mgr_i* dm, const char* rec_name, const char* resplit_name, const paper_item_lines& lines);

  paper_info_mgr_i* paper_inst_ = nullptr;
  paper_info_mgr_i* rec_inst_ = nullptr;
  paper_info_mgr_i* resplit_inst_ = nullptr;
  void* amplitude_ = nullptr;
  DOMElement* result_node_ = nullptr;
};

template <class Data>
class paper_item : public sub_module_core<Data>, public paper_item_fields {
 protected:
  int bind_paper_item(const paper_item_lines& lines) {
    const Data* d = this->submod_data_;
    const auto* cfg = d ? d->cfg : nullptr;
    return paper_item_fields::bind_paper_item(d ? d->data_mgr : nullptr, cfg ? cfg->flow.rec_paper_name.c_str() : "",
                                              cfg ? cfg->flow.resplit_rec_paper_name.c_str() : "", lines);
  }
};

}  // namespace pexa
