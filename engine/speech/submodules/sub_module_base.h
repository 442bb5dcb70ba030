#pragma once
// The base of every sub-module: each step succeeds and does nothing, except ready, which binds
// the current item's audio buffers (NODE_ORI_WAV, NODE_WORKED_WAV) and result node (NODE_RESULT),
// and update_worked_data, which binds the worked audio again (a sub-module calls it at the start
// of first_run, since an earlier one may have replaced the worked audio). A sub-module stays not
// ready until the item carries both audio nodes with content and a result node.
//
// The name is "sub_module_base" for every sub-module; logs name a sub-module by the name under
// which the factory produced it. Driven by one evaluation thread at a time.
#include <string>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/speech/submodules/sub_module_i.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class audio_buffer;
class eva_data_mgr_i;

namespace speechproc {

class sub_module_base : public sub_module_i {
 public:
  sub_module_base() = default;
  ~sub_module_base() override;
  sub_module_base(const sub_module_base&) = delete;
  sub_module_base& operator=(const sub_module_base&) = delete;

  const char* name() override { return name_.c_str(); }
  int set_submod_data(submod_data* data) override {
    data_ = data;
    return 0;
  }
  int init() override { return 0; }
  int fini() override { return 0; }
  int reset() override { return 0; }
  // 0 with the three bindings made; -1 without a data manager, a current item, one of the three
  // nodes or an audio node's content (logged at the debug level where a buffer is missing); the
  // content read's code when it fails.
  int ready() override;
  int run(int) override { return 0; }
  int first_run(int) override { return 0; }
  int final_run(int) override { return 0; }
  int clear() override { return 0; }
  // Publishes the sub-module's results; nothing here.
  virtual int output_to_tree() { return 0; }                // 11
  // Binds the current item's worked audio again: 0, -1 or the read's code as ready.
  virtual int update_worked_data();                         // 12

  submod_data* data() const { return data_; }
  audio_buffer* ori_audio() const { return ori_audio_buf_; }
  audio_buffer* worked_audio() const { return worked_audio_buf_; }
  DOMElement* result_node() const { return result_node_; }

 protected:
  // The data manager of the record, or null.
  eva_data_mgr_i* data_mgr() const;

  std::string name_ = "sub_module_base";
  submod_data* data_ = nullptr;
  audio_buffer* ori_audio_buf_ = nullptr;
  audio_buffer* worked_audio_buf_ = nullptr;
  DOMElement* result_node_ = nullptr;
};

}  // namespace speechproc
