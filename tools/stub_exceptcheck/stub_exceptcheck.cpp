#include "tools/stub_exceptcheck/stub_exceptcheck.h"

#include "engine/control/heap/heap_mgr.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/exception.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/vad_endpoint.h"
#include "engine/framework/cfg_holder.h"
#include "engine/framework/getters.h"
#include "engine/framework/log.h"

namespace stub_exc {

namespace {

// Merges the code into the node's exception, making one from the evaluation tree's pools when it
// has none.
void merge_code(heap_mgr* pools, DOMElement* node, int code) {
  if (!node) return;
  TException* ex = nullptr;
  if (get_exception_attr(node, &ex) == 0 && ex) {
    ex->set_code(code, false);
    return;
  }
  if (alloc_pooled(pools, &ex) != 0 || !ex) {
    log_error("exceptcheck::final_run cannot make the exception object");
    return;
  }
  ex->set_code(code, false);
  put_exception_attr(pools, node, ex);
}

}  // namespace

int check_silence(eva_data_mgr_i* dm, const std::string& rec_paper_name) {
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) return -1;
  DOMElement* node = dm->find_by_path("NODE_WORKED_VAD_BOUND", item);
  vad_ns::vad_endpoint* bounds = nullptr;
  if (!node || get_slot_data(dm, node, &bounds) != 0 || !bounds) return 0;
  if (!bounds->segments.empty()) return 0;
  log_info("exceptcheck::final_run the speech bounds hold no segment: silence");
  heap_mgr* pools = node_heap(dm->get_root());
  merge_code(pools, dm->find_by_path("NODE_RESULT", item), k_silence_code);
  if (DOMElement* rec = rec_paper_name.empty() ? nullptr : dm->find_by_path(rec_paper_name.c_str(), item)) {
    if (paper_info_mgr_i* paper = dm->get_paper_info(rec)) merge_code(pools, paper->get_root(), k_silence_code);
  }
  return 1;
}

int cfghelper_exceptcheck::load_cfg_vars(cfgunit* global, cfgunit* module, cfgunit* common) {
  set_units(global, module, common);
  return 0;
}

exceptcheck::exceptcheck() { set_name("exceptcheck"); }

exceptcheck::~exceptcheck() = default;

int exceptcheck::init() {
  if (auto* holder = static_cast<cfg_holder*>(*pexa::get_cfg_holder())) global_unit_ = holder->find("exceptcheck");
  return module_base::init();
}

int exceptcheck::final_run(int) {
  config_.load_cfg_vars(global_unit_, module_unit_, common_unit_);
  std::string rec_name;
  if (!config_.find_cfg_var("rec_paper_name", "flow_msg", &rec_name)) rec_name.clear();
  check_silence(static_cast<eva_data_mgr_i*>(data_), rec_name);
  return 0;
}

}  // namespace stub_exc
