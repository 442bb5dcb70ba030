#pragma once
// The base of every score-computation sub-module, and the plain sub-module "sub_module_base"
// itself. Every life-cycle step succeeds and does nothing, except ready, which binds the current
// evaluation item of the shared record's data manager: the paper tree (of NODE_PAPER), the
// recognition tree (of the node flow_msg\rec_paper_name), the re-split recognition tree (of the
// node flow_msg\resplit_rec_paper_name, null without the node), the amplitude samples (content of
// NODE_WAV_AMPLITUDE, null without the node) and the node NODE_RESULT itself.
//
// ready first forgets the five bindings, so a failed ready never leaves pointers into an earlier
// item's trees. It answers -1 without an item, a paper node, a recognition node (each with an
// error line), recognition data or a result node (no line), and the read's code (2055) for an
// amplitude node without content. Nothing bound is owned.
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/scoring/scorecalc/sub_module_i.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class paper_info_mgr_i;

namespace scorecalc {

class sub_module_base : public sub_module_i {
 public:
  explicit sub_module_base(const char* name = "sub_module_base") : name_(name ? name : "") {}
  ~sub_module_base() override = default;
  sub_module_base(const sub_module_base&) = delete;
  sub_module_base& operator=(const sub_module_base&) = delete;

  const char* name() override { return name_.c_str(); }
  int set_submod_data(submod_data* data) override {
    submod_data_ = data;
    return 0;
  }
  int init() override { return 0; }
  int fini() override { return 0; }
  int reset() override { return 0; }
  int clear() override { return 0; }
  int ready() override;
  int run(int) override { return 0; }
  int first_run(int) override { return 0; }
  int final_run(int) override { return 0; }
  // Two further steps the proxy never calls; derived sub-modules write their results in them.
  virtual int output_to_tree() { return 0; }      // 11
  virtual int update_worked_data() { return 0; }  // 12

  submod_data* data() const { return submod_data_; }
  paper_info_mgr_i* paper_inst() const { return paper_inst_; }
  paper_info_mgr_i* rec_inst() const { return rec_inst_; }
  paper_info_mgr_i* resplit_rec_inst() const { return resplit_rec_inst_; }
  void* wav_amplitude() const { return wav_amplitude_; }
  DOMElement* result_node() const { return result_node_; }

 protected:
  std::string name_;
  submod_data* submod_data_ = nullptr;
  paper_info_mgr_i* paper_inst_ = nullptr;
  paper_info_mgr_i* rec_inst_ = nullptr;
  paper_info_mgr_i* resplit_rec_inst_ = nullptr;
  void* wav_amplitude_ = nullptr;
  DOMElement* result_node_ = nullptr;
};

}  // namespace scorecalc
