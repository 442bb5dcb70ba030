/*
 * Takes a task's input in three steps: the paper, then the chunks, then the end mark that lets the
 * evaluation finish. The paper and the audio nodes hang under the current item of the data tree,
 * while the samples go into audio_, which both audio nodes share. The caller and the worker meet
 * through input_finished_ and the events posted at the end. The refusal checks come before the
 * tree is touched.
 */
#include "engine/control/orvoinst/orvoinst.h"

#include <cstring>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/named_data.h"
#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/control/results/unit_results.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/framework/log.h"

namespace pexa {

using namespace orvo_impl;

// ---- input --------------------------------------------------------------------------------------

std::int32_t orvoinst::input_begin(const char* paper, int length) {
  lock_t g(inst_lock_);
  // A null paper gets the same code as a bad length. Accepted lengths run from 1 to 31,457,279.
  if (length >= k_max_paper_bytes || length <= 0 || !paper) {
    log_error("::pxeInputBegin Data length is invalid: text[%d].", length);
    return rc_of(ec::data_size);
  }
  const std::int32_t s = status_.load();
  if (s == status_paper_given) return rc_of(ec::inst_no_repeat_call);
  if (s != status_idle) return check_status(status_idle);
  if (!data_) return rc_of(ec::data_mngr_null);
  if (!data_->get_root()) {
    if (const std::int32_t rc = ensure_root("input_begin")) {
      log_error("orvoinst::input_begin eval_data_->create_root_by_ec failed");
      return rc;
    }
  }
  DOMElement* item = data_->current_item();
  if (!item) return rc_of(ec::no_more_data);
  DOMElement* node = data_->find_by_path(k_node_paper, item);
  if (node) {
    // A paper node left without text by an earlier refused paper has nothing to remove.
    const int rc = data_->remove_text(node);
    if (rc != 0 && rc != rc_of(ec::data_not_found)) {
      log_error(" orvoinst::input_begin eval_data_->remove_content failed");
      return rc;
    }
  } else {
    node = data_->create_by_path(k_node_paper, item, 1, 0, 0);
  }
  if (!data_->find_by_path(k_node_result, item)) data_->create_by_path(k_node_result, item, 1, 0, 0);
  if (!node) return rc_of(ec::data_mngr_null);

  return give_paper("orvoinst", node, paper, length, &paper_accepted_);
}

std::int32_t orvoinst::append_chunk(const char* data, int length) {
  DOMElement* item = data_->current_item();
  // Both nodes are bound to the one audio_ buffer. A node that is already there is left alone, so
  // later chunks pass through this loop without work.
  for (const char* name : {k_node_ori_wav, k_node_worked_wav}) {
    if (!item || data_->find_by_path(name, item)) continue;
    DOMElement* node = data_->create_by_path(name, item, 0, 0, 0);
    if (const int rc = set_audio_data(tree_heap(), node, data_, &audio_)) {
      log_error("orvoinst::input_append %s return 0x%x",
                name == k_node_ori_wav ? "eval_data_->set_audio_data" : "eval_data_->set_worked_audio_data",
                static_cast<unsigned>(rc));
      return rc;
    }
  }
  // An empty buffer marks the first chunk. Skipping its header moves data and shrinks length
  // together, so the room check and the write below no longer count the header.
  if (audio_.data_size() == 0) {
    int skip = 0;
    if (const std::int32_t rc =
            check_first_chunk("orvoinst::input_append", data, length, rc_of(ec::out_of_memory), &skip))
      return rc;
    data += skip;
    length -= skip;
  }
  if (const std::int32_t rc = check_audio_room("orvoinst::input_append", length)) return rc;
  // 32 bytes count as one millisecond: 3200 bytes give 100. A chunk that held nothing but a header
  // gives 0 and stores nothing.
  last_chunk_ms_ = length / 32;
  if (length == 0) return 0;
  if (const int rc = audio_.write(data, static_cast<std::uint32_t>(length))) {
    log_error("orvoinst::input_append append_valid_data return 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  return 0;
}

// What is built stays in inner_op_: get_result_bin_size reads its size and get_result_bin then
// serialises it.
std::int32_t orvoinst::collect(const char* names) {
  inner_op_->set_data_mgr(data_);
  inner_op_->set_heap_mgr(tree_heap());
  return inner_op_->build(names);
}

std::int32_t orvoinst::input_append(const void* data, int length) {
  // Nothing to add counts as success in any status, before the lock is even taken.
  if (!data || length == 0) return 0;
  lock_t g(inst_lock_);
  if (const std::int32_t rc = append_refusal(length)) return rc;
  if (!data_->get_root()) {
    if (const std::int32_t rc = ensure_root("input_append")) {
      log_error("orvoinst::input_append eval_data_->create_root_by_ec failed");
      return rc;
    }
  }
  char type[k_text] = {};
  if (const std::int32_t rc = get_param("input_type", type)) {
    log_error("orvoinst::input_append get_param input_type return 0x%x", static_cast<unsigned>(rc));
    return rc;
  }
  if (std::strcmp(type, "audio") == 0) {
    if (const std::int32_t rc = append_chunk(static_cast<const char*>(data), length)) return rc;
  } else if (std::strcmp(type, "rec_binary") == 0) {
    // The elements come from a container read before (unserialize); the bytes are not read.
    inner_op_->set_data_mgr(data_);
    inner_op_->set_heap_mgr(tree_heap());
    if (const int rc = inner_op_->parse(nullptr)) {
      log_error("orvoinst::input_append parse this binary data failed!");
      return rc;
    }
  } else {
    log_error("orvoinst::input_append param_val is invaild, not param_val is strcmp ok");
    return rc_of(ec::not_supported);
  }
  // A chunk that failed has returned above, so it is not counted as taken.
  chunk_taken();
  return 0;
}

std::int32_t orvoinst::input_finish() {
  lock_t g(inst_lock_);
  if (const std::int32_t rc = finish_refusal("orvoinst::input_finish")) return rc;
  // The flag goes up before the events are posted, so that a worker woken by them finds it set.
  input_finished_ = true;
  finish_event_.post();
  input_event_.post();
  // With api_flag_ at 0 the call waits here for up to ten minutes with inst_lock_ held. The wait
  // can end because the worker never needs that lock.
  if (api_flag_.load() == 0 && !done_event_.wait_for(k_done_wait_ms)) {
    log_error("orvoinst::input_finish the evaluation did not end within %u ms", k_done_wait_ms);
    return rc_of(ec::fail);
  }
  return 0;
}

}  // namespace pexa
