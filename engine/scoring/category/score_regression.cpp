/*
 * Scores an answer with regression models for a whole chapter, for a named sub-score of it or for
 * its sentence and word nodes, and creates categories by name. load_model finds the features and
 * prepares the models, map_score fills scores_ and folds it into score_, adjust_score corrects
 * that value and output_score writes it to the tree. res_alias_ links the steps of the chapter
 * class: prepare_ppr_res enters resource names, adjust_score looks one up and reset uses them to
 * remove the paper's models. The node classes repeat the steps from acquire_eftr to output_score
 * for each node.
 */
#include "engine/scoring/category/score_regression.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/inner/tree_values.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/unique_stamp.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/cart_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/res/models/svm_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/category/pw_map.h"
#include "engine/scoring/category/rule_categories.h"
#include "engine/scoring/category/score_imitate_read_sent.h"
#include "engine/scoring/category/sent_tree_categories.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

namespace {

// Gives the resource as interface I, or null if it is null, answers the query with an error or is
// of another kind. The untyped pointer is first taken as res_if, and dynamic_cast then both checks
// the kind and adjusts the address; a direct cast from void* would do neither.
template <class I>
I* typed(sres::SRes_Resource* res) {
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return dynamic_cast<I*>(static_cast<sres::res_if*>(p));
}

// Cuts blanks, tabs, line breaks and other bytes up to 0x20 from both ends. The cast to unsigned
// char is needed for multi-byte text: where char is signed, bytes from 0x80 up are negative and
// would be cut as blanks. A text of blanks alone comes back empty, which create_ppr_res takes as
// no model.
std::string trim_blanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// Loads a model text into a resource of one of the three model kinds.
int load_model_text(sres::SRes_Resource* res, int type, const char* text) {
  // If the resource does not offer the interface that belongs to the type code, the case breaks
  // out and ends in the same load error as an unknown code.
  switch (type) {
    case 0:
      if (auto* r = typed<sres::cost_weight_res_i>(res)) return r->LoadFromText(text);
      break;
    case 4:
      if (auto* r = typed<sres::cart_res_i>(res)) return r->load_from_text_content(text);
      break;
    case 5:
      if (auto* r = typed<sres::svm_res_i>(res)) return r->load_from_text_content(text);
      break;
    default: break;
  }
  return scom::ret_code(scom::ec::load_resource);
}

const eftr::score_list* feature_list(DOMElement* node) { return node_features(node); }

// A node without a readable dp_message counts as not inserted.
bool inserted_word(DOMElement* node) {
  std::int32_t dp = 0;
  return get_private_value("dp_message", node, &dp) == 0 && (dp == 32 || dp == 64);
}

// cfg() returns a reference, so the values it falls back to without a configuration must outlive
// the call.
const score_regression_chpt_cfg k_no_chpt_cfg{};
const score_regression_muti_chpt_cfg k_no_muti_cfg{};

// Deletion deduction: with the share c of the words read right below the threshold t the score is
// divided by 5^(t - c).
void del_deduction(float* score, float c, bool on, float threshold) {
  // With threshold 0.8 and share 0.3 the divisor is 5^0.5, about 2.236, and a score of 4 becomes
  // about 1.79. At the threshold itself the divisor would be 1, so the score does not jump where
  // the deduction starts.
  if (on && threshold > c) *score = static_cast<float>(*score / std::pow(5.0, static_cast<double>(threshold - c)));
}

// Puts a tab after every value, the last one included: 3 and 4.5 give "3.000000", tab, "4.500000",
// tab. The buffer has room for the largest float, which takes 39 digits before the point.
std::string score_text(const std::vector<float>& scores) {
  std::string out;
  char buf[64];
  for (float s : scores) {
    std::snprintf(buf, sizeof buf, "%f\t", static_cast<double>(s));
    out += buf;
  }
  return out;
}

}  // namespace

// Codes 0, 0, 16, 128 and 32 give four words, of which two are right, so the share is 0.5.
float paper_words_read_right(paper_info_mgr_i* rec) {
  int words = 0, right = 0;
  for (DOMElement* w : nodes_below(rec, rec ? rec->get_root() : nullptr, "word", paper_info_mgr_i::kind_paper)) {
    const std::int32_t dp = paper_int(w, "dp_message");
    // Skipped before the count, so an extra word in the answer does not lower the share.
    if (dp == 32 || dp == 64) continue;
    ++words;
    if (dp == 0) ++right;
  }
  // Besides avoiding a division by zero, the 1 means that a paper without words gets no deduction
  // for any threshold up to 1.
  return words == 0 ? 1.0f : static_cast<float>(right) / static_cast<float>(words);
}

// ---- chapter ---------------------------------------------------------------------------------
const score_regression_chpt_cfg& score_regression_chpt::cfg() const {
  return env_ && env_->cfg ? env_->cfg->score_mapping.regression_chpt : k_no_chpt_cfg;
}

// Fails with -1 if the root has no feature list, because the chapter cannot be scored without one.
// K and B are optional: without a paper node, scale and offset keep the 1 and 0 that reset gives
// them.
int score_regression_chpt::read_chapter_features() {
  eftr_items_ = rec_paper_ ? feature_list(rec_paper_->get_root()) : nullptr;
  if (!eftr_items_) return -1;
  if (paper_node_) {
    get_ref_attr("K", paper_node_->get_root(), env_->data_mgr, &score_scale_);
    get_ref_attr("B", paper_node_->get_root(), env_->data_mgr, &score_offset_);
  }
  return 0;
}

// The features are checked before the paper's models are prepared, so an item without features
// ends here before any resource is added to the package.
int score_regression_chpt::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  if (const int r = read_chapter_features()) return r;
  return prepare_ppr_res();
}

int score_regression_chpt::prepare_ppr_res() {
  const score_regression_chpt_cfg& c = cfg();
  bool rbm = false;
  if (rec_paper_) get_ref_attr("ATTR_CONTAIN_RBM_MODEL", rec_paper_->get_root(), env_->data_mgr, &rbm);
  // The rbm defaults need both the configuration switch and the mark on the recognised paper;
  // either one missing selects the plain defaults.
  const bool use_rbm = c.is_need_know_rbm && rbm;
  // The order lr, cart, smor must match the rows of kinds below, because k indexes both arrays.
  const std::string* defaults[] = {use_rbm ? &c.lr_res_rbm_default : &c.lr_res_default,
                                   use_rbm ? &c.cart_res_rbm_default : &c.cart_res_default,
                                   use_rbm ? &c.smor_res_rbm_default : &c.smor_res_default};
  bool old_paper = false;
  DOMElement* item = env_->data_mgr->current_item();
  if (DOMElement* paper = item ? env_->data_mgr->find_by_path("NODE_PAPER", item) : nullptr)
    get_ref_attr("ATTR_OLD_PAPER", paper, env_->data_mgr, &old_paper);
  // Enters the three model kinds in res_alias_, each as a pair of the paper's own resource and the
  // default. For an old paper, or one without a model text, the first name stays empty and the
  // default remains as the second.
  if (c.use_ppr_res) {
    const struct {
      int type;
      const char* key;
      const std::string* node;
    } kinds[] = {{0, "lr_ppr_res_type", &c.lr_ppr_res_type},
                 {4, "cart_ppr_res_type", &c.cart_ppr_res_type},
                 {5, "smor_ppr_res_type", &c.smor_ppr_res_type}};
    for (int k = 0; k < 3; ++k) {
      std::string primary;
      if (!old_paper) create_ppr_res(kinds[k].type, *kinds[k].node, *defaults[k], &primary);
      res_alias_[kinds[k].key] = {kinds[k].type, primary, *defaults[k]};
    }
  }
  // The final piecewise step's resource: the module's default.
  res_alias_["pw_ppr_res_type"] = {-1, "", env_->cfg->score_mapping.final_pw_res_default};
  return 0;
}

// Loads a model text found in the paper into a new resource of the package and returns its name in
// primary. primary is emptied first, so every exit before the new name is formed, with an error or
// not, leaves the caller with the default alone.
int score_regression_chpt::create_ppr_res(int type, const std::string& node_name, const std::string& default_name,
                                          std::string* primary) {
  primary->clear();
  std::string text;
  DOMElement* node = paper_node_ && !node_name.empty()
                         ? paper_node_->find_by_content(paper_node_->get_root(), "node", "node_name", node_name.c_str(), 0)
                         : nullptr;
  if (node) {
    get_private_attr_text("content", node, &text);
  } else {
    log_error("scorecalc::score_category_base::create_ppr_res Cannot find node %s in paper.", node_name.c_str());
  }
  text = trim_blanks(text);
  // A missing node and a blank content meet here. Both are normal for a paper without a model of
  // its own, so the result is 0 and not an error.
  if (text.empty()) {
    log_warning("scorecalc::score_category_base::create_ppr_res paper is not exist \"%s\" res.", node_name.c_str());
    return 0;
  }
  sres::SRes_Pack* package = map_stg::find_package(env_->cfg->res.package.c_str());
  // The default must exist even though its content is not used: the new resource takes its type
  // from it.
  sres::SRes_Resource* def = package ? package->find_resource(default_name.c_str(), nullptr) : nullptr;
  if (!def) {
    log_error("scorecalc::score_category_base::create_ppr_res Cannot find default resource %s.", default_name.c_str());
    return scom::ret_code(scom::ec::resource_missing);
  }
  *primary = node_name + scom::make_unique_stamp();
  sres::SRes_Resource* made = nullptr;
  // The resource is added without a name and gets the stamped one below, by which reset finds it
  // later. The stamp keeps it apart from a resource that another paper made in this package under
  // the same node name.
  if (package->add_resource(&made, nullptr, def->type(), "", 0) != 0 || !made)
    return scom::ret_code(scom::ec::load_resource);
  if (!made->package()) made->set_package(package);
  made->set_name(primary->c_str());
  made->set_type(def->type());
  // primary is already set at this point. prepare_ppr_res enters it in res_alias_ whatever the
  // result, so reset can also remove a resource whose text did not load.
  if (const int r = load_model_text(made, type, text.c_str())) {
    log_error("scorecalc::score_category_base::create_ppr_res::load_from_text_content --> \"ppr_new_res load failed!\"");
    return r;
  }
  return 0;
}

// Calculates one score per model into scores_ and merges them into score_. The list is emptied
// first, so nothing of an earlier run takes part.
int score_regression_chpt::map_score() {
  scores_.clear();
  if (const int r = multi_score_any_calculator(features_, scores_)) {
    log_error("scorecalc::score_regression::map_score multi_score_any_calculator failed!");
    return r;
  }
  // Goes before the clamp, so that mapped values are also held between 0 and 5.
  if (cfg().do_multi_pw) {
    if (const int r = multi_score_pw_calculator(scores_)) {
      log_error("scorecalc::score_regression_chpt::map_score multi_score_pw_calculator failed!");
      return r;
    }
  }
  clamp_scores(scores_, 0, 5);
  // Written after the clamp and before the merge: the text lists the single scores, not the merged
  // one. score_mapping::final_run copies it to the result node.
  if (env_->cfg->flow.is_output_str && rec_paper_)
    put_private_attr_text(env_->attr_pools, rec_paper_->get_root(), "score_arr_str", score_text(scores_).c_str());
  if (const int r = multi_score_integration(score_, scores_)) {
    log_error("scorecalc::score_regression_chpt::map_score multi_score_integration failed!");
    return r;
  }
  return 0;
}

// The order of the steps shapes the result: the piecewise map sees the merged score, the deduction
// works on the mapped value, the base adjustment follows, and the refusal comes last.
int score_regression_chpt::adjust_score() {
  const score_regression_chpt_cfg& c = cfg();
  if (c.do_final_pw) {
    // The index operator adds an empty entry if prepare_ppr_res has not run; both names are then
    // empty and the step is skipped with the warning.
    const res_alias_entry& e = res_alias_["pw_ppr_res_type"];
    sres::SRes_Pack* package = map_stg::find_package(env_->cfg->res.package.c_str());
    // The paper's own resource goes first. The default is tried if there is no such name or the
    // package does not hold it.
    sres::SRes_Resource* res = package && !e.primary.empty() ? package->find_resource(e.primary.c_str(), nullptr) : nullptr;
    if (!res && package && !e.secondary.empty()) res = package->find_resource(answer_model(e.secondary).c_str(), nullptr);
    if (e.primary.empty() && e.secondary.empty()) {
      log_warning("scorecalc::score_regression_chpt::adjust_score no final pw resource is configured; the step is skipped.");
    } else if (const int r = Get_feature_pw(typed<sres::pw_res_i>(res), "score", &score_, -32767.0f, 32767.0f)) {
      log_error("scorecalc::score_regression_chpt::adjust_score get_feature_pw failed!");
      return r;
    }
  }
  // The share comes either from counting the words of the paper or from the feature correct_value;
  // del_deduction treats both alike.
  const float right = c.del_deduction_by_words ? paper_words_read_right(rec_paper_) : features_.get("correct_value");
  del_deduction(&score_, right, c.do_del_deduction, c.del_deduction_thr);
  defend_max_ = c.is_defend_max;
  const int r = score_category_base::adjust_score();
  // Stands after the base adjustment, so that nothing can raise a refused answer above the minimum
  // again. The result of the base step is still returned.
  if (refused_without_network()) score_ = env_ && env_->cfg ? env_->cfg->score_mapping.min_score : 0.0f;
  return r;
}

int score_regression_chpt::output_score() {
  if (!rec_paper_) return -1;
  return put_private_value(env_->attr_pools, rec_paper_->get_root(), cfg().score_name.c_str(), score_,
                           k_attr_kind_output);
}

// Removes the paper models that create_ppr_res added and brings the object back to its neutral
// state. The stamped names are recorded in res_alias_, so the package has to be cleared of them
// before the map is.
int score_regression_chpt::reset() {
  features_.clear();
  if (cfg().use_ppr_res && env_ && env_->cfg) {
    sres::SRes_Pack* package = map_stg::find_package(env_->cfg->res.package.c_str());
    for (const auto& [key, e] : res_alias_) {
      // Lets through just the kinds that create_ppr_res makes. The piecewise entry has type -1 and
      // names a shared default, which must stay in the package.
      if ((e.type != 0 && e.type != 4 && e.type != 5) || e.primary.empty() || !package) continue;
      if (sres::SRes_Resource* res = package->find_resource(e.primary.c_str(), nullptr)) {
        int start = 1;
        package->remove_resource_ptr(&start, res);
      }
    }
  }
  res_alias_.clear();
  scores_.clear();
  score_ = 0;
  // Scale 1 and offset 0 leave a score as it is, so a following paper without K and B does not
  // inherit those of the previous one.
  score_scale_ = 1.0f;
  score_offset_ = 0;
  return 0;
}

// ---- named chapter sub-scores ----------------------------------------------------------------
const score_regression_muti_chpt_cfg& score_regression_muti_chpt::cfg() const {
  // Looks for the section of this category's own name first, so that for example
  // score_regression_muti_chpt_fc can differ from the other sub-scores. A missing or null entry
  // falls back to the common section.
  if (!env_ || !env_->cfg) return k_no_muti_cfg;
  const auto& items = env_->cfg->score_mapping.regression_muti_chpt_items;
  const auto it = items.find(name_);
  return it != items.end() && it->second ? *it->second : env_->cfg->score_mapping.regression_muti_chpt;
}

// Needs the root's features like the chapter category, but prepares no models from the paper, so
// this class adds nothing to the package.
int score_regression_muti_chpt::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  eftr_items_ = rec_paper_ ? feature_list(rec_paper_->get_root()) : nullptr;
  if (!eftr_items_) return -1;
  if (paper_node_) {
    get_ref_attr("K", paper_node_->get_root(), env_->data_mgr, &score_scale_);
    get_ref_attr("B", paper_node_->get_root(), env_->data_mgr, &score_offset_);
  }
  return 0;
}

// Follows the chapter's path without the multi-score piecewise step: the model scores are clamped,
// written as text if wanted, and then merged.
int score_regression_muti_chpt::map_score() {
  scores_.clear();
  if (const int r = multi_score_any_calculator(features_, scores_)) {
    log_error("scorecalc::score_regression::map_score multi_score_any_calculator failed!");
    return r;
  }
  clamp_scores(scores_, 0, 5);
  if (env_->cfg->flow.is_output_str && rec_paper_)
    put_private_attr_text(env_->attr_pools, rec_paper_->get_root(), "score_arr_str", score_text(scores_).c_str());
  if (const int r = multi_score_integration(score_, scores_)) {
    log_error("scorecalc::score_regression_muti_chpt::map_score multi_score_integration failed!");
    return r;
  }
  return 0;
}

// Like the chapter's adjustment without the final piecewise map. The deduction comes before the
// base step, and a refused answer gets the minimum score last.
int score_regression_muti_chpt::adjust_score() {
  const score_regression_muti_chpt_cfg& c = cfg();
  const float right = c.del_deduction_by_words ? paper_words_read_right(rec_paper_) : features_.get("correct_value");
  del_deduction(&score_, right, c.do_del_deduction, c.del_deduction_thr);
  defend_max_ = c.is_defend_max;
  const int r = score_category_base::adjust_score();
  if (refused_without_network()) score_ = env_ && env_->cfg ? env_->cfg->score_mapping.min_score : 0.0f;
  return r;
}

int score_regression_muti_chpt::output_score() {
  if (!rec_paper_) return -1;
  return put_private_value(env_->attr_pools, rec_paper_->get_root(), cfg().score_name.c_str(), score_,
                           k_attr_kind_output);
}

// Clearing res_alias_ is enough here, as this class has made no resources that would have to be
// removed.
int score_regression_muti_chpt::reset() {
  features_.clear();
  res_alias_.clear();
  scores_.clear();
  score_ = 0;
  score_scale_ = 1.0f;
  score_offset_ = 0;
  return 0;
}

// ---- node variants ---------------------------------------------------------------------------
int score_regression_node::load_model() {
  // The chapter's models; the features come per node in calc.
  if (const int r = score_category_base::load_model()) return r;
  // Repeats this part of read_chapter_features instead of calling it, because that method fails if
  // the root has no feature list, and the nodes bring their own.
  if (paper_node_) {
    get_ref_attr("K", paper_node_->get_root(), env_->data_mgr, &score_scale_);
    get_ref_attr("B", paper_node_->get_root(), env_->data_mgr, &score_offset_);
  }
  return prepare_ppr_res();
}

// Runs the scoring steps for every node of the level, in document order of the index. The first
// failing step ends the loop: nodes before it keep their scores, later ones get none. Without a
// recognised paper there is nothing to do and the result is 0.
int score_regression_node::calc() {
  if (!rec_paper_) return 0;
  const bool words = std::string(level_) == "word";
  const char* who = words ? "scorecalc::score_regression_word::calc" : "scorecalc::score_category_base::calc";
  DOMElement* root = rec_paper_->get_root();
  const int n = rec_paper_->count_descendants(root, level_, 0);
  for (int i = 0; i < n; ++i) {
    cur_node_ = rec_paper_->get_descendant(root, i, level_, 0);
    if (!cur_node_) continue;
    // features_ is shared by all nodes of the loop, so values of the previous node must go before
    // the next list is read.
    features_.clear();
    eftr_items_ = feature_list(cur_node_);
    // A word heard beside the paper's (coded 32) that carries no units and so no features of
    // its own (the speech network's inserted word): nothing to score; it earns 0 (the result
    // gives every word a score, and the client passes over words coded 32).
    if (words && !eftr_items_ && inserted_word(cur_node_)) {
      score_ = 0.0f;
      if (const int r = output_score()) {
        log_error("%s %s output_score failed!", who, name_.c_str());
        return r;
      }
      continue;
    }
    // Each step runs if all before it gave 0, and step keeps the name of the one that failed. If
    // map_score fails, r is no longer 0, the two conditions after it are skipped and the log names
    // map_score.
    int r = acquire_eftr();
    const char* step = "acquire_eftr";
    if (r == 0 && (r = map_score()) != 0) step = "map_score";
    if (r == 0 && (r = adjust_score()) != 0) step = "adjust_score";
    if (r == 0 && (r = output_score()) != 0) step = "output_score";
    if (r != 0) {
      log_error("%s %s %s failed!", who, name_.c_str(), step);
      return r;
    }
  }
  return 0;
}

// Relies on cur_node_, which calc sets before each call. The attribute name is fixed here and does
// not come from the configuration as it does for the chapter.
int score_regression_node::output_score() {
  return put_private_value(env_->attr_pools, cur_node_, "total_score", score_, k_attr_kind_output);
}

// ---- creation by name ------------------------------------------------------------------------
score_category_i* create_category(const std::string& n) {
  // The caller owns the object. A failed allocation gives null, just as an unknown name does, and
  // create_sc_proc handles the two alike.
  if (n == "score_category_base") return new (std::nothrow) score_category_base(n);
  if (n == "score_regression_chpt") return new (std::nothrow) score_regression_chpt(n);
  // Four names share one class; the name passed on selects the configuration section in cfg().
  if (n == "score_regression_muti_chpt_fc" || n == "score_regression_muti_chpt_gra" ||
      n == "score_regression_muti_chpt_lr" || n == "score_regression_muti_chpt_pron")
    return new (std::nothrow) score_regression_muti_chpt(n);
  if (n == "score_regression_sent") return new (std::nothrow) score_regression_sent(n);
  if (n == "score_regression_word") return new (std::nothrow) score_regression_word(n);
  // Null from one of these two functions means that the name is not theirs, so the search goes on
  // with the next.
  if (score_category_i* c = create_rule_category(n)) return c;
  if (score_category_i* c = create_sent_tree_category(n)) return c;
  if (n == "score_imitate_read_sent") return new (std::nothrow) score_imitate_read_sent(n);
  return nullptr;
}

}  // namespace scorecalc
