#include "engine/control/module/submodule/paper_item.h"

#include <optional>
#include <string>

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/trace.h"

namespace pexa {

namespace {

int fail(const paper_item_lines& lines, const char* what) {
  if (lines.errors)
    log_error("%s %s", lines.label, what);
  else
    log_debug("%s %s", lines.label, what);
  return -1;
}

}  // namespace

int paper_item_fields::bind_paper_item(eva_data_mgr_i* dm, const char* rec_name, const char* resplit_name,
                                       const paper_item_lines& lines) {
  std::optional<perf_timer> timer;
  if (lines.timed) timer.emplace(lines.label);
  func_trace trace(lines.label);
  paper_inst_ = rec_inst_ = resplit_inst_ = nullptr;
  amplitude_ = nullptr;
  result_node_ = nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return fail(lines, "current eval item is NULL!");

  DOMElement* paper = dm->find_by_path("NODE_PAPER", item);
  if (!paper) return fail(lines, "paper_inst is NULL!");
  paper_inst_ = dm->get_paper_info(paper);

  DOMElement* rec = rec_name && *rec_name ? dm->find_by_path(rec_name, item) : nullptr;
  if (!rec) return fail(lines, "rec_inst is NULL!");
  rec_inst_ = dm->get_paper_info(rec);
  if (!rec_inst_) return -1;

  if (DOMElement* resplit = resplit_name && *resplit_name ? dm->find_by_path(resplit_name, item) : nullptr)
    resplit_inst_ = dm->get_paper_info(resplit);

  if (DOMElement* amplitude = dm->find_by_path("NODE_WAV_AMPLITUDE", item)) {
    void* content = nullptr;
    if (const int rc = get_slot_data(dm, amplitude, &content)) return rc;
    amplitude_ = content;
  }

  result_node_ = dm->find_by_path("NODE_RESULT", item);
  return result_node_ ? 0 : -1;
}

}  // namespace pexa
