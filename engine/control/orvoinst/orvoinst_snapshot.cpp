/*
 * Saves an evaluated instance to one binary buffer and restores an instance from such a buffer.
 * Saving checks the status, collects the snapshot elements into inner_op_ and writes them as a
 * container, with one character after it for the paper's k_old_paper mark. Restoring uses the
 * container twice: first through inner_op_ to recover two parameters, then as input appended after
 * a placeholder paper.
 */
#include "engine/control/orvoinst/orvoinst.h"

#include <cstring>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

#include "engine/control/named/named_data.h"
#include "engine/control/orvoinst/orvoinst_impl.h"
#include "engine/data/inner/inner_data_operator.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/log.h"

namespace pexa {

using namespace orvo_impl;

// ---- serialisation ------------------------------------------------------------------------------

std::int32_t orvoinst::snapshot_check(const char* who) {
  // The code from serial_check is returned either way; the log line appears only when data_ holds
  // fewer than two items.
  const std::int32_t rc = serial_check();
  if (rc != 0 && data_ && data_->item_count() < 2)
    log_error("orvoinst::%s instance status is %d, not status_final_evaluated", who, status_.load());
  return rc;
}

std::int32_t orvoinst::get_serialize_size(int* size) {
  if (const std::int32_t rc = snapshot_check("get_serialize_size")) return rc;
  const int rc = collect(k_snapshot_elements);
  // The extra byte is for the flag that serialize puts last: a container of 100 bytes reports 101.
  if (size) *size = static_cast<int>(inner_op_->serialize_size()) + 1;
  return rc;
}

std::int32_t orvoinst::serialize(char* buffer, int size) {
  if (const std::int32_t rc = snapshot_check("serialize")) return rc;
  int needed = 0;
  // This call does more than measure: it collects into inner_op_ the elements that are written
  // below.
  if (const std::int32_t rc = get_serialize_size(&needed)) return rc;
  if (!buffer || size < needed) return rc_of(ec::buffer_too_small);
  int n = size - 1;
  const int rc = inner_op_->serialize(buffer, &n);
  bool old_paper = false;
  DOMElement* paper = data_->find_by_path(k_node_paper, data_->current_item());
  if (paper) get_ref_attr(k_old_paper, paper, data_, &old_paper);
  // The flag takes the last byte of the size passed in, so unserialize must be given that same
  // size to find it.
  buffer[size - 1] = old_paper ? '1' : '0';
  return rc;
}

std::int32_t orvoinst::unserialize(const char* buffer, int size) {
  if (!data_) return rc_of(ec::data_mngr_unreachable);
  if (!buffer || size <= inner_data_operator::k_head_size) return rc_of(ec::data_size);
  const std::size_t body = static_cast<std::size_t>(size) - 1;
  char* copy = nullptr;
  if (alloc_heap_bytes(body, body, 1024, &heap_, &copy) != 0 || !copy) return rc_of(ec::out_of_memory);
  // Parsing works on a copy because reading a container changes its bytes, and input_append below
  // still needs the caller's buffer as it came.
  std::memcpy(copy, buffer, body);
  inner_op_->set_data_mgr(data_);
  inner_op_->set_heap_mgr(tree_heap());
  if (const int rc = inner_op_->unserialize(copy, static_cast<int>(body))) {
    log_error("orvoinst::unserialize unserialize this binary data failed!");
    return rc;
  }
  if (const int rc = inner_op_->parse(k_snapshot_first_elements)) {
    log_error("orvoinst::unserialize parse this binary data failed!");
    return rc;
  }
  param_set restored;
  get_param_set(data_->get_root(), k_parameters, &restored, nullptr);
  for (const char* name : {"category", "region"}) {
    param_entry* entry = nullptr;
    std::string value;
    // A parameter that the snapshot lacks is skipped, leaving the instance's own setting.
    if (restored.find_param(name, &entry) != 0 || !entry || entry->get_value(&value) != 0) continue;
    if (const std::int32_t rc = set_param(name, value.c_str(), static_cast<int>(value.size()))) return rc;
  }
  set_api_flag(0);
  std::int32_t rc = input_begin(reinterpret_cast<const char*>(k_placeholder_paper), sizeof k_placeholder_paper);
  if (rc == 0) rc = input_append(buffer, static_cast<int>(body));
  if (rc != 0) return rc;
  rc = input_finish();
  if (buffer[size - 1] == '1') {
    DOMElement* paper = data_->find_by_path(k_node_paper, data_->current_item());
    if (paper) set_ref_attr(paper, k_old_paper, true, k_attr_kind_output, tree_heap());
  }
  return rc;
}

}  // namespace pexa
