/*
 * Turns scores into a yes or no for the current item through a strategy object that flow_decision
 * owns. init builds the strategy from the configured name, ready rebuilds it after clear, and
 * final_run drives it through init, do_decision and fini, stopping at the first step that fails.
 * Both strategies share one pattern: read float scores from paper trees, scale them by 20, compare
 * them strictly with a threshold, and touch the flags only when the decision is false. The
 * strategy borrows submod_data_, so it must be set before do_decision runs.
 */
#include "engine/scoring/scorecalc/flow_decision.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

namespace {

constexpr const char* k_flow_flag = "ATTR_FLOW_FLAG";

int alloc_failed() { return scom::ret_code(scom::ec::alloc_failed); }

// The float name on the root of the paper tree hung on the node at path below item: 0 with the
// value (0 when the root has no such value), or 2055 when the node or its paper tree is missing.
int paper_score(eva_data_mgr_i* dm, DOMElement* item, const std::string& path, const char* name, float* out) {
  // An empty path is never looked up, so a rec paper left out of the configuration ends in the
  // same 2055 as a missing node.
  DOMElement* node = path.empty() ? nullptr : dm->find_by_path(path.c_str(), item);
  paper_info_mgr_i* paper = node ? dm->get_paper_info(node) : nullptr;
  if (!paper) return scom::ret_code(scom::ec::data_not_found);
  float value = 0.0f;
  // The result is ignored on purpose of the default: value stays 0 when the root lacks the name.
  // *out is written only on success.
  get_ref_attr(name, paper->get_root(), dm, &value);
  *out = value;
  return 0;
}

// Tests that the attribute can be read, not what it holds: a node whose flag is already false
// still counts as carrying one.
bool has_flag(eva_data_mgr_i* dm, DOMElement* node) {
  bool flag = false;
  return get_ref_attr(k_flow_flag, node, dm, &flag) == 0;
}

int put_flag(submod_data* d, DOMElement* node, bool value) {
  return set_ref_attr(node, k_flow_flag, value, k_attr_kind_output, d->attr_pools);
}

// The data manager and current item of the record, or 2055 when either is missing.
int current(submod_data* d, eva_data_mgr_i** dm, DOMElement** item) {
  *dm = d ? d->data_mgr : nullptr;
  *item = *dm ? (*dm)->current_item() : nullptr;
  // The && binds before the ?:, and a null record leaves *item null, so d->cfg is read only when d
  // exists. Callers may use the configuration without a check after a 0.
  return *item && d->cfg ? 0 : scom::ret_code(scom::ec::data_not_found);
}

}  // namespace

// An unknown decision_flow matches neither branch, so decision_flag_ keeps its earlier value, true
// for a fresh strategy, and nothing is written.
int fd_gd::do_decision() {
  eva_data_mgr_i* dm = nullptr;
  DOMElement* item = nullptr;
  if (const int rc = current(submod_data_, &dm, &item)) return rc;
  const fd_gd_cfg& cfg = submod_data_->cfg->flow_decision.fd_gd;
  if (cfg.decision_flow == "pld_flow1") {
    float s = 0.0f;
    if (const int rc = paper_score(dm, item, cfg.rec_paper_flow1, "total_score", &s)) return rc;
    // True means the scaled total is below the threshold. With a threshold of 60, a total of 2.5
    // gives 50 and the flags stay; a total of 3 gives 60, the comparison is strict, and the flags
    // are cleared.
    decision_flag_ = cfg.score_thrd_flow1 > 20.0f * s;
  } else if (cfg.decision_flow == "pld_flow2") {
    float a = 0.0f, b = 0.0f;
    if (const int rc = paper_score(dm, item, cfg.rec_paper_flow1, "score_struct", &a)) return rc;
    if (const int rc = paper_score(dm, item, cfg.rec_paper_flow2, "total_score", &b)) return rc;
    // Here the decision holds when the two papers disagree enough: scores 4.0 and 3.5 give 20 *
    // 0.5 = 10, which passes a threshold of 8 but not one of 10.
    decision_flag_ = cfg.score_thrd_flow2 < 20.0f * std::fabs(a - b);
  }
  if (decision_flag_) return 0;
  // The item is written without the has_flag test that its children must pass.
  put_flag(submod_data_, item, false);
  for (DOMElement* c = dm->first_child(item); c; c = dm->next_sibling(c)) {
    if (!has_flag(dm, c)) continue;
    // decision_flag_ can only be false at this point, so this clears the child's flag.
    if (put_flag(submod_data_, c, decision_flag_) != 0) {
      log_error("fd_gd::do_decision set FLOW_FLAG is failed");
      return scom::ret_code(scom::ec::fail);
    }
  }
  return 0;
}

int fd_js::do_decision() {
  eva_data_mgr_i* dm = nullptr;
  DOMElement* item = nullptr;
  if (const int rc = current(submod_data_, &dm, &item)) return rc;
  const fd_js_cfg& cfg = submod_data_->cfg->flow_decision.fd_js;
  if (cfg.decision_flow == "pld_flow1") {
    float s = 0.0f;
    if (const int rc = paper_score(dm, item, cfg.rec_paper_flow1, "total_score", &s)) return rc;
    float listening = 0.0f;
    // A missing root or score leaves listening at 0, which then has to beat listen_ratio_flow1
    // like any other value.
    if (DOMElement* root = dm->get_root()) get_ref_attr("listening_score", root, dm, &listening);
    // Both conditions must hold: a high listening score does not keep the flags when the scaled
    // total reaches the threshold.
    decision_flag_ = cfg.listen_ratio_flow1 < listening && cfg.score_thrd_flow1 > 20.0f * s;
  } else if (cfg.decision_flow == "pld_flow2") {
    float s = 0.0f;
    if (const int rc = paper_score(dm, item, cfg.rec_paper_flow2, "total_score", &s)) return rc;
    decision_flag_ = cfg.score_thrd_flow2 > 20.0f * s;
  }
  if (decision_flag_) return 0;
  put_flag(submod_data_, item, false);
  for (DOMElement* c = dm->first_child(item); c; c = dm->next_sibling(c)) {
    if (has_flag(dm, c)) put_flag(submod_data_, c, false);
    // Grandchildren are visited whether or not their parent carries a flag.
    for (DOMElement* g = dm->first_child(c); g; g = dm->next_sibling(g))
      if (has_flag(dm, g)) put_flag(submod_data_, g, false);
  }
  return 0;
}

std::unique_ptr<decision_strategy_i> make_decision_strategy(const char* name, bool log_unsupported) {
  // A std::string must not be built from a null pointer, so null becomes the empty name and falls
  // through to the unsupported case.
  const std::string n = name ? name : "";
  if (n == "fd_gd") return std::unique_ptr<decision_strategy_i>(new (std::nothrow) fd_gd());
  if (n == "fd_js") return std::unique_ptr<decision_strategy_i>(new (std::nothrow) fd_js());
  if (log_unsupported) log_error("decision_strategy::decision_strategy this decision strategy %s is unsupport!", n.c_str());
  return nullptr;
}

flow_decision::~flow_decision() = default;

// The pointer refers to the string inside the configuration and is valid only while that string
// lives unchanged. Without a configuration the name is empty, which no strategy matches.
const char* flow_decision::strategy_name() const {
  return submod_data_ && submod_data_->cfg ? submod_data_->cfg->flow_decision.flow_decision_strategy.c_str() : "";
}

int flow_decision::init() {
  func_trace trace("scorecalc::flow_decision::init");
  const char* name = strategy_name();
  strategy_ = make_decision_strategy(name, true);
  // A null strategy has two causes. For a supported name it can only be a failed allocation and is
  // reported here; for another name init still succeeds and final_run fails later.
  if (!strategy_ && (std::strcmp(name, "fd_gd") == 0 || std::strcmp(name, "fd_js") == 0)) return alloc_failed();
  if (strategy_) strategy_->set_submod_data(submod_data_);
  return 0;
}

int flow_decision::fini() {
  func_trace trace("scorecalc::flow_decision::fini");
  clear();
  return 0;
}

// Only the strategy goes; submod_data_ stays, which lets ready build the next one.
int flow_decision::clear() {
  strategy_.reset();
  return 0;
}

int flow_decision::ready() {
  func_trace trace("scorecalc::flow_decision::ready");
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  if (!dm || !dm->current_item()) {
    log_error("scorecalc::flow_decision::ready current eval item is NULL!");
    return -1;
  }
  // The evaluation before cleared the strategy: this one decides afresh.
  if (!strategy_) {
    // Logging is off because init has already reported an unsupported name, and this runs again
    // for later evaluations.
    strategy_ = make_decision_strategy(strategy_name(), false);
    if (strategy_) strategy_->set_submod_data(submod_data_);
  }
  return 0;
}

int flow_decision::final_run(int) {
  func_trace trace("scorecalc::flow_decision::final_run");
  int rc;
  // An unsupported name arrives here as a null strategy too, so it yields the same code as a
  // failed allocation.
  if (!strategy_) {
    log_error("scorecalc::decision_strategy new flow decision strategy failed!");
    rc = alloc_failed();
  } else {
    rc = strategy_->init();
  }
  if (rc != 0) {
    log_error("scorecalc::flow_decision::final_run fd_stg_ init failed!");
    return rc;
  }
  if ((rc = strategy_->do_decision()) != 0) {
    log_error("scorecalc::flow_decision::final_run fd_stg_ do_decision failed!");
    return rc;
  }
  if ((rc = strategy_->fini()) != 0) {
    log_error("scorecalc::flow_decision::final_run fd_stg_ fini failed!");
    return rc;
  }
  return 0;
}

}  // namespace scorecalc
