/*
 * Fuses the totals of several scoring systems into one result per child item, then applies the
 * final score mappings. score_fusion::final_run first runs the strategy, whose do_fusion walks
 * down the flagged children and stores totals on their NODE_RESULT nodes, and then calls
 * adjust_score, which reads those stored totals back, so the two phases cannot be swapped. Within
 * the fusion, cot_soft gathers and integrates the scores while do_score_fusion stores the outcome
 * and recurses. Exceptions travel beside the scores through merge_exception_code, which both reads
 * and writes them.
 */
#include "engine/scoring/scorecalc/score_fusion.h"

#include <cmath>
#include <new>

#include "engine/control/named/heap_forms.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/exception.h"
#include "engine/data/heap/element_heap.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/framework/trace.h"
#include "engine/scoring/category/pw_map.h"
#include "engine/scoring/common/score_integration.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

namespace scorecalc {

namespace {

constexpr const char* k_result = "NODE_RESULT";
// adjust_score treats a total at or below this as zero, so it never divides by such a total.
constexpr float k_step_above_one = 1.1920929e-07f;

// Only the presence of the flag counts: a node whose flag holds false is still a child item and is
// still fused and adjusted.
bool is_child_item(eva_data_mgr_i* dm, DOMElement* node) {
  bool flag = false;
  return get_ref_attr("ATTR_FLOW_FLAG", node, dm, &flag) == 0;
}

std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> out;
  scom::split_str("|", list.c_str(), &out, true, true);
  return out;
}

// The root of the paper tree on the node named name below node, or null.
DOMElement* system_root(eva_data_mgr_i* dm, DOMElement* node, const std::string& name) {
  DOMElement* n = name.empty() ? nullptr : dm->find_by_path(name.c_str(), node);
  paper_info_mgr_i* p = n ? dm->get_paper_info(n) : nullptr;
  return p ? p->get_root() : nullptr;
}

// rec is taken by value, so the caller's record keeps its old total. The single | evaluates both
// writes even if one fails; nonzero means at least one failed, but with two failures it is a mix
// of both codes.
int put_total(submod_data* d, DOMElement* result, tagPXEScoreResult rec, float total) {
  rec.words[k_score_total] = total;
  return put_score_result(d->attr_pools, result, k_score_attr, rec, 257) |
         put_heap_float(d->attr_pools, result, "total_score", total, 257);
}

int no_fusion_strategy_result() {
  log_error("scorecalc::score_fusion_strategy new score fusion strategy failed!");
  return scom::ret_code(scom::ec::alloc_failed);
}

}  // namespace

int merge_exception_code(submod_data* d, DOMElement* node, int* code) {
  if (!node) return scom::ret_code(scom::ec::invalid_arg);
  TException* ex = nullptr;
  if (get_exception_attr(node, &ex) != 0 || !ex) {
    // A failed read may have left something in ex, so it is cleared before the allocation and
    // tested again after it.
    ex = nullptr;
    if (alloc_pooled(d ? d->attr_pools : nullptr, &ex) != 0 || !ex) return scom::ret_code(scom::ec::out_of_memory);
    // A new exception starts from code 0 so that the merge below has a defined code to rank
    // against.
    ex->set_code(0, true);
  }
  // *code is both input and output, and it is replaced before the store below, so it holds the
  // merged code even if that store fails.
  ex->set_code(*code, false);
  *code = ex->code();
  const int r = put_exception_attr(d->attr_pools, node, ex);
  if (r != 0) log_error("prepare set_ref_attr failed! ERR[0x%x]", r);
  return r;
}

// Null means either an unknown name or a failed allocation; the caller cannot tell which.
std::unique_ptr<fusion_strategy_i> make_fusion_strategy(const std::string& name) {
  if (name == "fusion_item_stg") return std::unique_ptr<fusion_strategy_i>(new (std::nothrow) fusion_item());
  return nullptr;
}

// ---- fusion_item ----------------------------------------------------------------------------

int fusion_item::init() {
  // The other methods use submod_data_ without a check, so they rely on this one having succeeded.
  if (!submod_data_ || !submod_data_->cfg) return scom::ret_code(scom::ec::invalid_arg);
  const score_fusion_cfg& c = submod_data_->cfg->score_fusion;
  // The score fusion runs init before every item's fusion: the list is the configured one each
  // time (appended to, it grew by the configured names at every item of the instance).
  rec_papers_ = split_names(c.rec_papers);
  score_fusion_type_ = c.score_fusion_type;
  do_lt_item_itg_except_ = c.do_lt_item_itg_except;
  do_lt_item_itg_score_ = c.do_lt_item_itg_score;
  score_diff_threshold_ = c.score_diff_threshold;
  return 0;
}

int fusion_item::do_fusion() {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  DOMElement* item = dm->current_item();
  if (!item) return scom::ret_code(scom::ec::data_not_found);
  // With a single evaluation item nothing is integrated; the result is copied from one system.
  if (dm->item_count() == 1) return copy_result(item);
  for (DOMElement* k = dm->first_child(item); k; k = dm->next_sibling(k)) {
    if (!is_child_item(dm, k)) continue;
    // Each child gets its own copy because do_score_fusion narrows the list to the systems the
    // integration kept.
    std::vector<std::string> names = rec_papers_;
    // -1 asks do_score_fusion to judge the disagreement itself; another value hands down a verdict
    // already reached.
    int e = -1;
    if (const int r = do_score_fusion(k, &names, score_fusion_type_, &e)) {
      log_error("scorecalc::fusion_item::do_fusion do_score_fusion is failed! ERR[0x%x]", r);
      return r;
    }
  }
  return 0;
}

// Fills scores and kept in step, so scores[i] always belongs to kept[i] and the indices returned
// by the integration can be turned back into names. scores is appended to and must come in empty.
// *names is replaced only on success.
int fusion_item::cot_soft(DOMElement* node, std::vector<std::string>* names, const std::string& type,
                          std::vector<float>* scores, float* fused) {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  std::vector<std::string> kept;
  for (const std::string& name : *names) {
    DOMElement* n = name.empty() ? nullptr : dm->find_by_path(name.c_str(), node);
    // A system without a node here drops out silently, while a node without a paper tree is
    // logged.
    if (!n) continue;
    paper_info_mgr_i* p = dm->get_paper_info(n);
    if (!p || !p->get_root()) {
      log_warning("scorecalc::fusion_item::cot_soft %s rec paper is NULL", name.c_str());
      continue;
    }
    // Merging 0 leaves the code as it is and returns it in x; a root without an exception gets one
    // on the way.
    int x = 0;
    merge_exception_code(submod_data_, p->get_root(), &x);
    tagPXEScoreResult rec;
    const bool read = get_score_result(k_score_attr, p->get_root(), dm, &rec) == 0;
    if (!read) rec = tagPXEScoreResult{};
    // Suppose A has a total of 3.0, B has no record but a no-speech exception, and C has no record
    // and neither exception. Then scores is {3.0, 0} and kept is {A, B}; C does not pull the fused
    // score down.
    if (read || x == scom::ec::ex_no_input.code || x == scom::ec::ex_no_speech.code) {
      scores->push_back(rec.words[k_score_total]);
      kept.push_back(name);
    }
  }
  if (scores->empty()) {
    log_warning("scorecalc::fusion_item::cot_soft score_vec is empty, may be silence data!");
    return scom::ret_code(scom::ec::data_mngr_null);
  }
  score_itg_stra_i* itg = score_integration_factory::instance().find(type.c_str());
  if (!itg) return scom::ret_code(scom::ec::invalid_config);
  std::vector<int> indices;
  *fused = itg->integrate(*scores, indices);
  names->clear();
  // Indices outside kept are dropped, so names may end up empty; do_score_fusion handles that
  // case.
  for (int i : indices)
    if (i >= 0 && static_cast<std::size_t>(i) < kept.size()) names->push_back(kept[static_cast<std::size_t>(i)]);
  return 0;
}

void fusion_item::check_score_diff(const std::vector<float>& scores, float* diff, bool* untrusted) const {
  for (std::size_t i = 0; i < scores.size(); ++i)
    for (std::size_t j = i + 1; j < scores.size(); ++j) {
      const float a = std::fabs(scores[i] - scores[j]);
      if (*diff < a) *diff = a;
      *untrusted = *untrusted || a > score_diff_threshold_;
    }
}

int fusion_item::do_score_fusion(DOMElement* node, std::vector<std::string>* names, const std::string& type,
                                 int* e) {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  float s = 0.0f;
  std::vector<float> scores;
  // No usable score is not an error for the caller: returning 0 leaves this node and its subtree
  // as they are and lets the siblings go on.
  if (cot_soft(node, names, type, &scores, &s) != 0) return 0;
  if (names->empty()) {
    // The integration kept no system: the item keeps what the systems wrote.
    log_warning("scorecalc::fusion_item::do_score_fusion \"%s\" keeps no system, the fusion is skipped", type.c_str());
    return 0;
  }
  float d = 0.0f;
  bool u = false;
  if (*e == -1) {
    // scores still holds every system that took part, including those the integration did not
    // keep, so a discarded outlier can still mark the result untrusted.
    check_score_diff(scores, &d, &u);
    *e = u ? scom::ret_code(scom::ec::ex_untrusted_score) : 0;
  } else {
    // The verdict was reached higher up and is taken over without comparing this node's scores.
    u = *e == scom::ec::ex_untrusted_score.code;
  }
  DOMElement* result = dm->find_by_path(k_result, node);
  int x = 0;
  if (result && merge_exception_code(submod_data_, result, &x) == 0) {
    // x now holds the result's own code and is reset so that the next merge only reads the
    // system's code.
    x = 0;
    if (DOMElement* first = system_root(dm, node, names->front()); first && merge_exception_code(submod_data_, first, &x) == 0) {
      // The system's code goes in before the untrusted code, and the rank rule then settles which
      // one the result keeps.
      merge_exception_code(submod_data_, result, &x);
      if (u) {
        int untrusted = scom::ec::ex_untrusted_score.code;
        merge_exception_code(submod_data_, result, &untrusted);
      }
    }
  }
  // The total goes into a blank record, so whatever score record the result had before is
  // replaced, not updated.
  if (const int r = result ? put_total(submod_data_, result, tagPXEScoreResult{}, s) : scom::ret_code(scom::ec::data_not_found)) {
    log_error("scorecalc::fusion_item::cot_soft set_ref_attr total score failed!");
    return r;
  }
  // By default the children see only the systems kept here. If a, b and c are configured and the
  // integration kept a and c, b is not read below this node unless this switch restores the full
  // list.
  if (do_lt_item_itg_score_) *names = rec_papers_;
  // Back to -1, so each child compares its own scores instead of inheriting the verdict.
  if (do_lt_item_itg_except_) *e = -1;
  for (DOMElement* k = dm->first_child(node); k; k = dm->next_sibling(k)) {
    if (!is_child_item(dm, k)) continue;
    // The recursion changes both arguments, so copies keep one child's outcome from reaching its
    // siblings.
    std::vector<std::string> child_names = *names;
    int child_e = *e;
    do_score_fusion(k, &child_names, type, &child_e);
  }
  return 0;
}

int fusion_item::copy_result(DOMElement* item) {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  heap_mgr* heap = submod_data_->attr_pools;
  DOMElement* result = dm->find_by_path(k_result, item);
  DOMElement* root = nullptr;
  // The first configured system that has a paper tree is the only source; later ones are not used
  // to fill gaps.
  for (const std::string& name : rec_papers_)
    if ((root = system_root(dm, item, name))) break;
  // With no source or no target there is nothing to copy, which counts as success.
  if (!root || !result) return 0;
  const score_fusion_cfg& c = submod_data_->cfg->score_fusion;
  for (const std::string& name : split_names(c.ref_result_list)) {
    std::string text;
    // A text the source lacks is skipped, leaving the result's own value under that name alone. A
    // failed write is logged and the copying goes on.
    if (read_node_text(name.c_str(), &text, root) != 0) continue;
    if (put_heap_string(heap, text.c_str(), result, name.c_str(), 257) != 0)
      log_error("fusion_item::copy_result eva_data_mgr_inst_ set_ref_attr %s failed!", name.c_str());
  }
  for (const std::string& name : split_names(c.ptr_result_list)) {
    data_mgr_impl::private_attr* rec = find_private_attr(name.c_str(), root);
    // A record without data is skipped; otherwise its type, flags and size go over along with the
    // data.
    if (!rec || !rec->data) continue;
    if (put_private_record(heap, result, name.c_str(), rec->data, rec->type, rec->flags, rec->size, false) != 0)
      log_error("fusion_item::copy_result eva_data_mgr_inst_ set_ref_attr %s failed!", name.c_str());
  }
  return 0;
}

// ---- score_fusion ---------------------------------------------------------------------------

score_fusion::~score_fusion() { fini(); }

int score_fusion::init() {
  func_trace trace("scorecalc::score_fusion::init");
  // The holder and the strategy are two levels: a null holder is an allocation failure reported
  // here, while an empty one means no configuration or no matching strategy and makes final_run
  // fail.
  strategy_.reset(new (std::nothrow) std::unique_ptr<fusion_strategy_i>());
  if (!strategy_) return scom::ret_code(scom::ec::alloc_failed);
  if (submod_data_ && submod_data_->cfg) {
    const score_fusion_cfg& c = submod_data_->cfg->score_fusion;
    // The integration name must be checked this early, because an unknown one found in cot_soft
    // would look to do_score_fusion like an item without scores and be skipped.
    if (!score_integration_factory::instance().find(c.score_fusion_type.c_str())) {
      log_error("scorecalc::score_fusion::init score_fusion_type \"%s\" is no integration strategy!",
                c.score_fusion_type.c_str());
      return scom::ret_code(scom::ec::invalid_config);
    }
    *strategy_ = make_fusion_strategy(c.score_fusion_strategy);
  }
  if (*strategy_) (*strategy_)->set_submod_data(submod_data_);
  return 0;
}

int score_fusion::fini() {
  func_trace trace("scorecalc::score_fusion::fini");
  return clear();
}

// Safe to repeat, which matters because the destructor also comes here through fini. Only init
// creates a strategy, so after clear it must run again before final_run.
int score_fusion::clear() {
  strategy_.reset();
  return 0;
}

int score_fusion::ready() {
  func_trace trace("scorecalc::score_fusion::ready");
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  if (!dm || !dm->current_item()) {
    log_debug("scorecalc::score_fusion::ready current eval item is NULL!");
    return -1;
  }
  return 0;
}

int score_fusion::final_run(int) {
  func_trace trace("scorecalc::score_fusion::final_run");
  fusion_strategy_i* s = strategy();
  // no_fusion_strategy_result is always an error, so the calls below are reached only with a
  // strategy. Its init runs at each final_run and reads the settings afresh.
  if (const int r = s ? s->init() : no_fusion_strategy_result()) {
    log_error("scorecalc::score_fusion::final_run score_fusion_stg_ init failed!");
    return r;
  }
  if (const int r = s->do_fusion()) {
    log_error("scorecalc::score_fusion::final_run score_fusion_stg_ do_fusion failed!");
    return r;
  }
  if (const int r = s->fini()) {
    log_error("scorecalc::score_fusion::final_run score_fusion_stg_ fini failed!");
    return r;
  }
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  DOMElement* item = dm->current_item();
  for (DOMElement* k = dm->first_child(item); k; k = dm->next_sibling(k)) {
    if (!is_child_item(dm, k)) continue;
    if (const int r = adjust_score(k)) {
      log_error("scorecalc::score_fusion::final_run adjust_score failed!");
      return r;
    }
  }
  return 0;
}

// Works from the top down: a node's piecewise step rescales its direct children before the
// recursion at the end reaches them, so each child's own mapping starts from the rescaled total.
int score_fusion::adjust_score(DOMElement* node) {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  DOMElement* result = dm->find_by_path(k_result, node);
  if (!result) {
    log_error("scorecalc::score_fusion::adjust_score result node doesn't exist!");
    return scom::ret_code(scom::ec::data_not_found);
  }
  tagPXEScoreResult rec;
  if (get_score_result(k_score_attr, result, dm, &rec) != 0) rec = tagPXEScoreResult{};
  // t keeps the total as first read; both mappings start from it.
  const float t = rec.words[k_score_total];
  bool do_pw = false, do_scatter = false;
  get_ref_attr("ATTR_DO_FINAL_PW", node, dm, &do_pw);
  get_ref_attr("ATTR_DO_FINAL_SCATTER", node, dm, &do_scatter);
  const std::string& package = submod_data_->cfg->res.package;
  if (do_pw) {
    std::string name;
    read_node_text("ATTR_FINAL_PW_RES_NAME", &name, node);
    sres::pw_res_i* w = find_pw_in_package(package, name);
    if (!w) {
      log_error("scorecalc::score_fusion::adjust_score cannot find \"%s\" pw res in pack.", name.c_str());
      return scom::ret_code(scom::ec::res_not_exist);
    }
    float total = 0.0f, q = 0.0f;
    // When the total is practically zero the mapping is not applied: total and ratio stay 0, and
    // the children are scaled to 0 as well.
    if (t > k_step_above_one) {
      total = t;
      if (const int r = Get_feature_pw(w, &total, 0.0f, 5.0f)) {
        log_error("scorecalc::score_fusion::adjust_score pw failed for \"%s\"", name.c_str());
        return r;
      }
      // The ratio carries the parent's change to its children: a total of 2.0 mapped to 3.0 gives
      // 1.5.
      q = total / t;
    }
    for (DOMElement* k = dm->first_child(node); k; k = dm->next_sibling(k))
      if (is_child_item(dm, k)) scale_child_score(k, q, &total);
    // Stored only after the loop, because scale_child_score corrects total by the amounts the
    // children lost or gained in clipping.
    put_total(submod_data_, result, rec, total);
    rec.words[k_score_total] = total;
  }
  if (do_scatter) {
    std::string name;
    read_node_text("ATTR_FINAL_SCATTER_RES_NAME", &name, node);
    sres::pw_res_i* w = find_pw_in_package(package, name);
    if (!w) {
      log_error("scorecalc::score_fusion::adjust_score cannot find \"%s\" scatter res in pack.", name.c_str());
      return scom::ret_code(scom::ec::res_not_exist);
    }
    // When both steps are asked for, this store comes last, so the node ends with the scatter
    // total while its children keep the piecewise scaling.
    float v = t;
    if (const int r = Get_feature_pw(w, &v, 0.0f, 5.0f)) {
      log_error("scorecalc::score_fusion::adjust_score scatter failed for \"%s\"", name.c_str());
      return r;
    }
    put_total(submod_data_, result, rec, v);
  }
  for (DOMElement* k = dm->first_child(node); k; k = dm->next_sibling(k))
    if (is_child_item(dm, k)) adjust_score(k);
  return 0;
}

// Scales one child and keeps it within 0 to 5, adding the clipped difference to *carry. With ratio
// 1.5 a child at 4.0 becomes 6.0, is stored as 5.0 and adds -1.0, so a parent total of 3.0 drops
// to 2.0; a child at 3.0 becomes 4.5 and leaves the parent alone. A child without a result node
// also leaves *carry unchanged.
int score_fusion::scale_child_score(DOMElement* child, float ratio, float* carry) {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  DOMElement* result = dm->find_by_path(k_result, child);
  if (!result) return scom::ret_code(scom::ec::data_not_found);
  tagPXEScoreResult rec;
  if (get_score_result(k_score_attr, result, dm, &rec) != 0) rec = tagPXEScoreResult{};
  float v = ratio * rec.words[k_score_total];
  if (5.0f < v) {
    *carry += 5.0f - v;
    v = 5.0f;
  } else if (v < 0.0f) {
    *carry += 0.0f - v;
    v = 0.0f;
  }
  return put_total(submod_data_, result, rec, v);
}

}  // namespace scorecalc
