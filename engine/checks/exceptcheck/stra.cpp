/*
 * Gives the strategies null-tolerant access to the evaluation tree, from the shared record to the
 * current item, its nodes and their papers. A missing link along that chain yields null, so
 * callers test just the final result. The remaining helpers look up rejection features and merge
 * or clear exception codes.
 */
#include "engine/checks/exceptcheck/stra.h"

#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"

namespace exceptcheck {

DOMElement* current_item(const submod_data* d) { return d && d->data_mgr ? d->data_mgr->current_item() : nullptr; }

DOMElement* item_node(const submod_data* d, const char* name) {
  DOMElement* item = current_item(d);
  return item && name && *name ? d->data_mgr->find_by_path(name, item) : nullptr;
}

paper_info_mgr_i* item_paper(const submod_data* d, const char* name) {
  DOMElement* node = item_node(d, name);
  return node ? d->data_mgr->get_paper_info(node) : nullptr;
}

DOMElement* rec_paper_root(const submod_data* d) {
  if (!d || !d->cfg) return nullptr;
  paper_info_mgr_i* paper = item_paper(d, d->cfg->flow.rec_paper_name.c_str());
  return paper ? paper->get_root() : nullptr;
}

// With records a=0.2 and a=0.7, first gives 0.2, otherwise the scan runs on and gives 0.7. A
// result of 0 may also mean absent; has_feature tells the two apart.
float feature_value(const eftr::score_list* features, const std::string& name, bool first) {
  if (!features) return 0.0f;
  float value = 0.0f;
  for (const auto& [n, f] : *features) {
    if (n != name) continue;
    value = f.score;
    if (first) break;
  }
  return value;
}

bool has_feature(const eftr::score_list* features, const std::string& name) {
  if (!features) return false;
  for (const auto& item : *features)
    if (item.first == name) return true;
  return false;
}

void merge_exception(const submod_data* d, int code) {
  if (d && d->exception) d->exception->set_code(code, false);
}

void clear_node_exception(DOMElement* node, int code_a, int code_b) {
  TException* ex = nullptr;
  if (!node || get_exception_attr(node, &ex) != 0 || !ex) return;
  // Other codes stay, so one strategy does not wipe another's finding.
  if (ex->code() == code_a || ex->code() == code_b) ex->set_code(0, true);
}

}  // namespace exceptcheck
