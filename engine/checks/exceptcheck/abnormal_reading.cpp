/*
 * Runs a configured list of strategies over one evaluation and publishes the exception they share.
 * init builds the list, ready puts an exception object into submod_data_ before any strategy's
 * ready, and the run steps call the strategies in turn. final_run then merges that object with the
 * one on the recognised paper and attaches it to both the paper root and the result node. ready
 * must succeed before the later steps, which use submod_data_ without checking it.
 */
#include "engine/checks/exceptcheck/abnormal_reading.h"

#include <cstdint>

#include "engine/control/named/heap_forms.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/checks/exceptcheck/stra_decline.h"
#include "engine/checks/exceptcheck/stra_nonsense.h"

namespace exceptcheck {

namespace {
constexpr std::int32_t k_flags = 257;
}  // namespace

abnormal_reading::abnormal_reading() : sub_module_base("abnormal_reading") {}
abnormal_reading::~abnormal_reading() = default;

// The list grows only for a known name; an unknown one returns before the append and leaves it as
// it was.
int abnormal_reading::get_exceptcheck_strategy(const std::string& name, std::vector<std::unique_ptr<stra_i>>* list) {
  std::unique_ptr<stra_i> s;
  if (name == "stra_nonsense_base") s = std::make_unique<stra_nonsense_base>();
  else if (name == "stra_nonsense_2_svm") s = std::make_unique<stra_nonsense_2_svm>();
  else if (name == "stra_nonsense_vsm_svm") s = std::make_unique<stra_nonsense_vsm_svm>();
  else if (name == "stra_nonsense_antikeywords") s = std::make_unique<stra_nonsense_antikeywords_base>();
  else if (name == "stra_decline_en_study") s = std::make_unique<stra_decline_en_study>();
  else if (name == "stra_decline_base") s = std::make_unique<stra_decline_base>();
  else return scom::ret_code(scom::ec::invalid_config);
  list->push_back(std::move(s));
  return 0;
}

int abnormal_reading::init() {
  perf_timer timer("exceptcheck::abnormal_reading::init");
  // Emptied first, so a repeated init replaces the strategies instead of adding a second set.
  strategies_.clear();
  strategy_list_ = submod_data_ && submod_data_->cfg ? submod_data_->cfg->strategy : std::string();
  std::vector<std::string> names;
  // Order in the text is run order: "stra_decline_base|stra_nonsense_base" checks audio quality
  // before the off-topic model.
  scom::split_str("|", strategy_list_.c_str(), &names, true, true);
  if (names.empty()) {
    log_error("abnormal_reading::init | abnormal_reading().strategy() is not config");
    return scom::ret_code(scom::ec::invalid_config);
  }
  // The whole list is made before any strategy is initialised, so an unknown name at the end fails
  // before any init has run.
  for (const std::string& name : names) {
    if (const int rc = get_exceptcheck_strategy(name, &strategies_)) {
      log_error("exceptcheck::abnormal_reading::init get_exceptcheck_strategy failed!");
      return rc;
    }
  }
  for (auto& s : strategies_) {
    // The record is handed over ahead of init, so a strategy can use it there.
    s->set_submod_data(submod_data_);
    if (const int rc = s->init()) {
      log_error("exceptcheck::abnormal_reading::init stra_nss_ init failed!");
      return rc;
    }
  }
  return 0;
}

int abnormal_reading::fini() {
  perf_timer timer("exceptcheck::abnormal_reading::fini");
  // A failure stops the loop, leaving the strategies after it without their fini. The objects stay
  // in the list in either case.
  for (auto& s : strategies_) {
    if (const int rc = s->fini()) {
      log_error("exceptcheck::abnormal_reading::fini| stra_nss_->fini failed!");
      return rc;
    }
  }
  return 0;
}

int abnormal_reading::ready() {
  perf_timer timer("exceptcheck::abnormal_reading::ready");
  DOMElement* result = item_node(submod_data_, "NODE_RESULT");
  if (!result) {
    log_error("exceptcheck::abnormal_reading::ready result_node is NULL!");
    return -1;
  }
  TException* ex = nullptr;
  // An exception on the result node takes precedence over one already in the record. The pool is
  // asked only when neither place has one, so findings made earlier are carried on rather than
  // replaced.
  if (get_exception_attr(result, &ex) == 0 && ex) submod_data_->exception = ex;
  if (!submod_data_->exception) {
    if (alloc_pooled(submod_data_->attr_pools, &ex) != 0 || !ex) return -1;
    submod_data_->exception = ex;
  }
  for (auto& s : strategies_) {
    if (const int rc = s->ready()) {
      log_error("exceptcheck::abnormal_reading::ready() | stra_nss_->ready() failed!");
      return rc;
    }
  }
  return 0;
}

int abnormal_reading::first_run(int) {
  perf_timer timer("exceptcheck::abnormal_reading::first_run");
  for (auto& s : strategies_) {
    if (const int rc = s->first_run(0)) {
      log_error("exceptcheck::abnormal_reading::first_run| stra_nss_->first_run failed!");
      return rc;
    }
  }
  return 0;
}

int abnormal_reading::run(int) {
  perf_timer timer("exceptcheck::abnormal_reading::run");
  for (auto& s : strategies_) {
    if (const int rc = s->run(0)) {
      log_error("exceptcheck::abnormal_reading::run| stra_nss_->run failed!");
      return rc;
    }
  }
  return 0;
}

int abnormal_reading::final_run(int) {
  perf_timer timer("exceptcheck::abnormal_reading::final_run");
  for (auto& s : strategies_) {
    if (const int rc = s->final_run(0)) {
      log_error("exceptcheck::abnormal_reading::final_run| stra_nss_->final_run failed!");
      return rc;
    }
  }
  // The merge comes before publishing because it can change the code of the shared object. It
  // reports no failure to this step: without a paper node it logs and returns, and the result node
  // is still written.
  update_recpaper_except();
  return out_to_tree();
}

void abnormal_reading::update_recpaper_except() {
  TException* ex = submod_data_->exception;
  if (!ex) return;
  const char* rec_name = submod_data_->cfg ? submod_data_->cfg->flow.rec_paper_name.c_str() : "";
  if (!item_node(submod_data_, rec_name)) {
    log_error("exceptcheck::abnormal_reading::update_recpaper_except rec_node is NULL!");
    return;
  }
  DOMElement* root = rec_paper_root(submod_data_);
  if (!root) return;
  TException* own = nullptr;
  // The paper may already carry this very object, for instance after a second final_run; the
  // pointer comparison avoids merging it with itself.
  if (get_exception_attr(root, &own) == 0 && own && own != ex) ex->set_code(own->code(), false);
  heap_mgr* pools = submod_data_->attr_pools;
  put_exception_attr(pools, root, ex);
  // Written after the merge, so the plain number agrees with the object stored beside it.
  put_heap_value(pools, "except_info", root, std::int32_t{ex->code()}, k_flags);
}

int abnormal_reading::out_to_tree() {
  DOMElement* result = item_node(submod_data_, "NODE_RESULT");
  if (!result) {
    log_error("exceptcheck::abnormal_reading::out_to_tree result_node is NULL!");
    return -1;
  }
  // Having no exception object is not an error: nothing is attached and the step succeeds.
  if (submod_data_->exception) put_exception_attr(submod_data_->attr_pools, result, submod_data_->exception);
  return 0;
}

}  // namespace exceptcheck
