/*
 * Averages the children's total scores into the current item's rec paper, optionally remapped by a
 * piecewise table. init copies the settings, ready fixes the item, first_run prepares the output
 * paper and the table, and final_run reads the children and writes the totals. final_run writes
 * through rec_paper_ without testing it, so a successful first_run must come before it. Two
 * ownership flags record whether the paper and the table were made here, and reset and clear
 * release only what the flags cover.
 */
#include "engine/scoring/scorecalc/score_sum.h"

#include <limits>
#include <vector>

#include "engine/control/named/named.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/scoring/category/pw_map.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"

namespace scorecalc {

namespace {

constexpr const char* k_flow_flag = "ATTR_FLOW_FLAG";

bool has_flag(eva_data_mgr_i* dm, DOMElement* node) {
  bool flag = false;
  return get_ref_attr(k_flow_flag, node, dm, &flag) == 0;
}

// The paper tree hung on the node at name below node, or null.
paper_info_mgr_i* paper_below(eva_data_mgr_i* dm, DOMElement* node, const std::string& name) {
  DOMElement* n = name.empty() ? nullptr : dm->find_by_path(name.c_str(), node);
  return n ? dm->get_paper_info(n) : nullptr;
}

// Writes total as the record's first field and as "total_score" on root: the OR of both stores.
int put_total(heap_mgr* heap, DOMElement* root, tagPXEScoreResult rec, float total) {
  rec.words[k_score_total] = total;
  return put_score_result(heap, root, k_score_attr, rec, 257) | put_heap_float(heap, root, "total_score", total, 257);
}

}  // namespace

score_sum::~score_sum() { fini(); }

// Without a configuration this still answers 0: remapping keeps its default of off and the paper
// name stays empty, which first_run then answers with a failure.
int score_sum::init() {
  func_trace trace("scorecalc::score_sum::init");
  if (submod_data_ && submod_data_->cfg) {
    const score_sum_cfg& c = submod_data_->cfg->score_sum;
    do_score_pw_ = c.do_score_pw;
    pw_res_default_ = c.pw_res_default;
    pw_ppr_res_name_ = c.pw_ppr_res_name;
    rec_paper_name_ = submod_data_->cfg->flow.rec_paper_name;
  }
  return 0;
}

int score_sum::fini() {
  func_trace trace("scorecalc::score_sum::fini");
  reset();
  return clear();
}

int score_sum::reset() {
  func_trace trace("scorecalc::score_sum::reset");
  // The paper is detached from its node before release, so the tree keeps no pointer to a released
  // object. A paper that was already on the node is only forgotten.
  if (rec_paper_ && owns_rec_paper_) {
    rec_paper_->clear();
    if (submod_data_ && submod_data_->data_mgr && rec_paper_node_)
      submod_data_->data_mgr->set_paper_info(rec_paper_node_, nullptr);
    scom::data_mngr_release("paper_info_mgr", rec_paper_);
  }
  rec_paper_ = nullptr;
  owns_rec_paper_ = false;
  return clear();
}

// The table is released by package and name, so owned_res_name_ must last until that call. A table
// that is not owned keeps its pointer here; prepare_pw_res replaces it. A second call finds the
// flag down and does nothing, which lets fini call this again after reset.
int score_sum::clear() {
  if (owns_pw_res_ && pw_res_ && submod_data_ && submod_data_->cfg)
    release_pw_res(submod_data_->cfg->res.package, owned_res_name_);
  if (owns_pw_res_) {
    pw_res_ = nullptr;
    owned_res_name_.clear();
  }
  owns_pw_res_ = false;
  return 0;
}

int score_sum::ready() {
  func_trace trace("scorecalc::score_sum::ready");
  eva_data_mgr_i* dm = submod_data_ ? submod_data_->data_mgr : nullptr;
  cur_item_ = dm ? dm->current_item() : nullptr;
  if (!cur_item_) {
    log_error("scorecalc::score_sum::ready current eval item is NULL!");
    return -1;
  }
  return 0;
}

int score_sum::first_run(int) {
  func_trace trace("scorecalc::score_sum::first_run");
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  const int fail = scom::ret_code(scom::ec::fail);
  if (!dm->find_by_path("NODE_RESULT", cur_item_) && !dm->create_by_path("NODE_RESULT", cur_item_, 1, 0, 0))
    return fail;
  // An empty name finds and creates nothing, so it ends in the failure below.
  rec_paper_node_ = rec_paper_name_.empty() ? nullptr : dm->find_by_path(rec_paper_name_.c_str(), cur_item_);
  // A paper made here is marked for output, as the decoding module marks the papers it hangs:
  // the parent's total is part of the result XML.
  if (!rec_paper_node_ && !rec_paper_name_.empty())
    rec_paper_node_ = dm->create_by_path(rec_paper_name_.c_str(), cur_item_, 1, 1, 0);
  if (!rec_paper_node_) return fail;
  rec_paper_ = dm->get_paper_info(rec_paper_node_);
  if (!rec_paper_) {
    auto* made = static_cast<paper_info_mgr_i*>(scom::data_mngr_create("paper_info_mgr"));
    if (!made) {
      log_error("scorecalc::score_sum::first_run acquire_if module_of_data_mngr failed!");
      return scom::ret_code(scom::ec::data_mngr_unreachable);
    }
    // Ownership is taken only once the node accepts the paper. On refusal it is released at once,
    // rec_paper_ stays null and the next test answers data_not_found.
    if (dm->set_paper_info(rec_paper_node_, made) != 0) {
      scom::data_mngr_release("paper_info_mgr", made);
    } else {
      rec_paper_ = made;
      owns_rec_paper_ = true;
    }
    if (!rec_paper_) {
      log_error("scorecalc::score_sum::first_run Get paper_info named %s failed!", rec_paper_name_.c_str());
      return scom::ret_code(scom::ec::data_not_found);
    }
  }
  // A paper found on the node may still lack a root, and final_run writes its totals there.
  if (!rec_paper_->get_root()) {
    DOMElement* root = nullptr;
    if (const int r = rec_paper_->create_root("rec_paper", &root, submod_data_->attr_pools)) {
      log_error("score_sum::first_run rec_paper_->create_root failed");
      return r;
    }
    if (!rec_paper_->get_root()) {
      log_error("scorecalc::score_sum::first_run get root %s failed!", rec_paper_name_.c_str());
      return scom::ret_code(scom::ec::data_not_found);
    }
  }
  return do_score_pw_ ? prepare_pw_res() : 0;
}

// The old table goes first, so a repeated first_run does not lose track of one it owns. The first
// child with a standard paper supplies the candidate table. The lookup then uses the resolved name
// if the load created a table, otherwise the default name.
int score_sum::prepare_pw_res() {
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  const std::string& package = submod_data_->cfg->res.package;
  clear();
  paper_info_mgr_i* standard = nullptr;
  for (DOMElement* c = dm->first_child(cur_item_); c && !standard; c = dm->next_sibling(c))
    standard = paper_below(dm, c, "NODE_PAPER");
  std::string resolved;
  bool created = false;
  if (const int r = load_paper_pw_res(package, pw_res_default_, standard, pw_ppr_res_name_, &resolved, &created,
                                      "scorecalc::score_sum::first_run", true))
    return r;
  if (!standard) log_error("scorecalc::score_sum::first_run get pw_rew content failed! error code[0x%x]", 0);
  if (created) {
    owned_res_name_ = resolved;
    owns_pw_res_ = true;
  }
  pw_res_ = find_pw_in_package(package, created ? resolved : pw_res_default_);
  return 0;
}

int score_sum::final_run(int) {
  func_trace trace("scorecalc::score_sum::final_run");
  eva_data_mgr_i* dm = submod_data_->data_mgr;
  heap_mgr* heap = submod_data_->attr_pools;
  struct child {
    paper_info_mgr_i* paper;
    float score;
  };
  std::vector<child> children;
  std::size_t missing = 0;
  double sum = 0.0;
  for (DOMElement* c = dm->first_child(cur_item_); c; c = dm->next_sibling(c)) {
    if (!has_flag(dm, c)) continue;
    paper_info_mgr_i* p = paper_below(dm, c, rec_paper_name_);
    float score = 0.0f;
    if (p && p->get_root()) {
      get_ref_attr("total_score", p->get_root(), dm, &score);
    } else {
      p = nullptr;
      ++missing;
    }
    sum += score;
    children.push_back({p, score});
  }
  // Also true with no children at all (0 == 0), so the division below never has a zero divisor.
  // The parent's totals are then left unwritten.
  if (children.size() == missing) {
    log_error("scorecalc::score_sum::final_run All the child-items is NULL!");
    return 0;
  }
  // Children without a paper count in the divisor: scores 4 and 2 plus one missing paper give 6 /
  // 3 = 2.
  const double n = static_cast<double>(children.size());
  float average = static_cast<float>(sum / n);
  if (do_score_pw_) {
    float ratio = 0.0f;
    // A near-zero average skips the table and the division; the ratio stays 0 and every child
    // score becomes 0.
    if (average > std::numeric_limits<float>::epsilon()) {
      float v = average;
      if (const int r = Get_feature_pw(pw_res_, &v, 0.0f, 5.0f)) {
        log_error("scorecalc::score_sum::final_run get_eature_pw error!");
        return r;
      }
      ratio = v / average;
    }
    double rescaled = 0.0;
    for (child& c : children) {
      float v = c.score * ratio;
      // Clamping can pull the parent away from the mapped value, hence the second average. With 4,
      // 2 and a missing child, an average of 2 mapped to 3 gives ratio 1.5; the children become 5
      // (from 6), 3 and 0, and the parent 8 / 3, about 2.67.
      c.score = v > 5.0f ? 5.0f : (v < 0.0f ? 0.0f : v);
      rescaled += c.score;
    }
    average = static_cast<float>(rescaled / n);
    for (const child& c : children) {
      if (!c.paper) continue;
      tagPXEScoreResult rec;
      // The child's record is read back first so that put_total replaces its total and carries the
      // other fields over. The parent starts from a fresh record.
      get_score_result(k_score_attr, c.paper->get_root(), dm, &rec);
      if (const int r = put_total(heap, c.paper->get_root(), rec, c.score)) {
        log_error("scorecalc::score_sum::final_run set item score error!");
        return r;
      }
    }
  }
  return put_total(heap, rec_paper_->get_root(), tagPXEScoreResult{}, average);
}

}  // namespace scorecalc
