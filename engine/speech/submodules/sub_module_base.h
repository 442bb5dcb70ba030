#pragma once
// The base of every speech sub-module: each step succeeds and does nothing, except ready, which
// binds the current item's audio buffers (NODE_ORI_WAV, NODE_WORKED_WAV) and result node
// (NODE_RESULT), and update_worked_data, which binds the worked audio again (a sub-module calls it
// at the start of first_run, since an earlier one may have replaced the worked audio). A
// sub-module stays not ready until the item carries both audio nodes with content and a result
// node.
//
// The name is "sub_module_base" for every sub-module; logs name a sub-module by the name under
// which the factory produced it. Driven by one evaluation thread at a time.
#include <xercesc/util/XercesDefs.hpp>

#include "engine/speech/submodules/submod_data.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class audio_buffer;

namespace speechproc {

class item_binding : public pexa::sub_module_core<submod_data> {
 public:
  // Publishes the sub-module's results; nothing here.
  virtual int output_to_tree() { return 0; }  // 11
  // Binds the current item's worked audio again: 0, -1 or the read's code as ready.
  virtual int update_worked_data();           // 12

  audio_buffer* ori_audio() const { return ori_audio_buf_; }
  audio_buffer* worked_audio() const { return worked_audio_buf_; }
  DOMElement* result_node() const { return result_node_; }

 protected:
  ~item_binding() = default;
  // 0 with the three bindings made; -1 without a data manager, a current item, one of the three
  // nodes or an audio node's content (logged at the debug level where a buffer is missing); the
  // content read's code when it fails.
  int bind_item();
  // The data manager of the record, or null.
  eva_data_mgr_i* data_mgr() const;

  audio_buffer* ori_audio_buf_ = nullptr;
  audio_buffer* worked_audio_buf_ = nullptr;
  DOMElement* result_node_ = nullptr;
};

using sub_module_base = pexa::sub_module_base<submod_data, item_binding>;

}  // namespace speechproc
