/*
 * Binds a sub-module to the current evaluation item by looking up its audio buffers and result
 * node in the tree. bind_item does the full binding, while update_worked_data refreshes only the
 * worked audio; both go through bind_audio and fail when there is no current item.
 */
#include "engine/speech/submodules/sub_module_base.h"

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/speech/submodules/step_timing.h"
#include "engine/speech/submodules/submod_data.h"

namespace speechproc {

namespace {
constexpr const char* k_ori_wav = "NODE_ORI_WAV";
constexpr const char* k_worked_wav = "NODE_WORKED_WAV";
constexpr const char* k_result = "NODE_RESULT";

// The audio buffer held as content by the item's child of that name: 0 with *out set; -1 without
// the node or with empty content (the latter logged with the step's label); the read's code.
int bind_audio(eva_data_mgr_i* dm, DOMElement* item, const char* node_name, audio_buffer** out, const char* step,
               const char* member) {
  // *out is written only on success, so a failed lookup leaves the caller's earlier pointer as it
  // was.
  DOMElement* node = dm->find_by_path(node_name, item);
  if (!node) return -1;
  audio_buffer* buffer = nullptr;
  if (const int rc = get_slot_data(dm, node, &buffer)) return rc;
  if (!buffer) {
    log_debug("speechproc::sub_module_base::%s %s is NULL!", step, member);
    return -1;
  }
  *out = buffer;
  return 0;
}
}  // namespace

eva_data_mgr_i* item_binding::data_mgr() const { return submod_data_ ? submod_data_->data_mgr : nullptr; }

int item_binding::bind_item() {
  step_timing timing("speechproc::sub_module_base::ready");
  eva_data_mgr_i* dm = data_mgr();
  if (!dm) return -1;
  DOMElement* item = dm->current_item();
  if (!item) {
    log_debug("speechproc::sub_module_base::ready current eval item is NULL!");
    return -1;
  }
  // The steps stop at the first failure without undoing earlier ones: if the worked audio is
  // missing, ori_audio_buf_ is already set.
  if (const int rc = bind_audio(dm, item, k_ori_wav, &ori_audio_buf_, "ready", "ori_audio_buf_")) return rc;
  if (const int rc = bind_audio(dm, item, k_worked_wav, &worked_audio_buf_, "ready", "worked_audio_buf_")) return rc;
  result_node_ = dm->find_by_path(k_result, item);
  // The result node itself is required, but its content is not read.
  return result_node_ ? 0 : -1;
}

int item_binding::update_worked_data() {
  // data_mgr copes with a null submod_data_, so calling it before the check below does no harm.
  eva_data_mgr_i* dm = data_mgr();
  if (!submod_data_) return -1;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_debug("speechproc::sub_module_base::update_worked_data current eval item is NULL!");
    return -1;
  }
  return bind_audio(dm, item, k_worked_wav, &worked_audio_buf_, "update_worked_data", "worked_audio_buf_");
}

}  // namespace speechproc
