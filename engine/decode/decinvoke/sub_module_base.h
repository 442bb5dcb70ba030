#pragma once
// The base of every decoding sub-module (one made without a name is named ""). Its ready binds
// the shared record to the current evaluation item: the acoustic features (the node named by
// flow_msg\ac_ftr_name), the neural scores or hidden values as sub_module\strategy\decode_type
// asks (2: NODE_DNN_STATESCORE with NODE_DNN_CALCU_SIZE; 3: NODE_DNN_HIDDENVALUE with
// NODE_DBN_PARAM; other values none), the paper tree of NODE_PAPER when there is one, the worked
// VAD bounds when is_need_vad_info is set, and NODE_RESULT. Only the first sub-module of the list
// is asked; its bindings serve all. Every other step succeeds and does nothing; fini forgets the
// record and the result node.
//
// Two loaders put prepared data where speech processing would put it (test aids; the flow never
// calls them). Their files live in the engine's debug folder (debug_file).
//
// Driven by one evaluation thread at a time; nothing here frees node contents.
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/decode/decinvoke/submod_data.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;
class heap_mgr;

namespace decinvoke {

// The path of a file in the engine's debug folder (<home>\debug\<name>).
std::string debug_file(const char* name);

class item_binding : public pexa::sub_module_core<submod_data> {
 public:
  // Loads debug\offline_vad_cmn.mfc (HTK, big-endian, 13 x 3 values a frame) into the record's
  // MFCC buffer when it has none (saving it again as debug\offline_mfccfeature_test.mfc) and
  // sets the buffer as the content of the feature node, made when missing. 0; 513 "申请内存"
  // without a buffer; 2055 "找不到数据" with a log line and nothing stored for a missing or empty
  // file or one of no whole number of frames; 0x80000000 without an item or node.
  virtual int alloc_mfcc_buffer(submod_data* data);                          // 11
  // Loads debug\feature_dbn.mlp (HTK head, host order, 3972 scores a frame) into a new state-score
  // buffer of 3072 rows of 3973 (each score v as v x 1.2 - 36, then the row's maximum), saves it
  // as debug\feature_test.mfc and hangs it on a new NODE_DNN_STATESCORE. 0 at once when the
  // record already has one; 513 without a buffer; 2055 as above, also for fewer than 3072 frames.
  virtual int alloc_dbn_score_buffer(submod_data* data);                     // 12
  virtual int update_calc_size() { return 0; }                               // 13
  virtual int update_worked_data() { return 0; }                             // 14
  // Appends the "|"-separated names of text (trimmed, cut at 5119 bytes, empty ones left out).
  virtual int split_names(const char* text, std::vector<std::string>* names);  // 15

  const std::string& feature_node_name() const { return feature_node_name_; }
  bool need_vad_info() const { return need_vad_info_; }
  DOMElement* result_node() const { return result_node_; }

 protected:
  ~item_binding() = default;
  static constexpr const char* default_name = "";
  // 0 with the item bound; 0x80000000 "FAIL" for a missing record, item or required node or
  // content (logged as the module's texts); a content read's code unchanged.
  int bind_item();
  // Forgets the record and the result node.
  int forget_item();
  // The registry node contents come from: the evaluation tree's, else the module's value heap.
  heap_mgr* content_heap() const;

  std::string feature_node_name_;
  bool need_vad_info_ = false;
  DOMElement* result_node_ = nullptr;
};

using sub_module_base = pexa::sub_module_base<submod_data, item_binding>;

}  // namespace decinvoke
