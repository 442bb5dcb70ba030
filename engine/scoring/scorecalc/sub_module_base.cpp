#include "engine/scoring/scorecalc/sub_module_base.h"

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/trace.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

namespace {

constexpr const char* k_ready = "scorecalc::sub_module_base::ready";

int fail(const char* line) {
  if (line) log_error("%s", line);
  return -1;
}

}  // namespace

int sub_module_base::ready() {
  func_trace trace(k_ready);
  paper_inst_ = rec_inst_ = resplit_rec_inst_ = nullptr;
  wav_amplitude_ = nullptr;
  result_node_ = nullptr;
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  const cfghelper_scorecalc* cfg = submod_data_ ? submod_data_->cfg : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return fail("scorecalc::sub_module_base::ready current eval item is NULL!");

  DOMElement* paper = dm->find_by_path("NODE_PAPER", item);
  if (!paper) return fail("scorecalc::sub_module_base::ready paper_inst is NULL!");
  paper_inst_ = dm->get_paper_info(paper);

  const char* rec_name = cfg ? cfg->flow.rec_paper_name.c_str() : "";
  DOMElement* rec = *rec_name ? dm->find_by_path(rec_name, item) : nullptr;
  if (!rec) return fail("scorecalc::sub_module_base::ready rec_inst is NULL!");
  rec_inst_ = dm->get_paper_info(rec);
  if (!rec_inst_) return -1;

  const char* resplit_name = cfg ? cfg->flow.resplit_rec_paper_name.c_str() : "";
  if (DOMElement* resplit = *resplit_name ? dm->find_by_path(resplit_name, item) : nullptr)
    resplit_rec_inst_ = dm->get_paper_info(resplit);

  if (DOMElement* amplitude = dm->find_by_path("NODE_WAV_AMPLITUDE", item)) {
    void* content = nullptr;
    if (const int rc = get_slot_data(dm, amplitude, &content)) return rc;
    wav_amplitude_ = content;
  }

  result_node_ = dm->find_by_path("NODE_RESULT", item);
  return result_node_ ? 0 : -1;
}

}  // namespace scorecalc
