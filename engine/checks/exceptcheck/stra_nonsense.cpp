/*
 * Judges answers by the rejection features of the recognised paper and merges an exception code
 * when a score or hit rate crosses its threshold. ready collects the papers and features,
 * first_run clears an earlier off-topic finding in the SVM strategies, and final_run decides. The
 * base strategy picks its models in init; the two-model and VSM strategies do so in first_run,
 * once ready has found the paper that may carry its own model text. Models made from a paper are
 * added to the resource package and must be released by their holder, while default models are
 * just referenced. The keyword strategy needs no model.
 */
#include "engine/checks/exceptcheck/stra_nonsense.h"

#include <cmath>
#include <cstdio>

#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/data/heap/element_heap.h"
#include "engine/framework/log.h"
#include "engine/framework/trace.h"
#include "engine/framework/unique_stamp.h"
#include "engine/data/pools/network_evidence.h"
#include "engine/res/models/svm_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/mapping/mapping_strategies.h"

namespace exceptcheck {

namespace {

constexpr int k_nonsense = 0x7004, k_read_question = 0x7022, k_keywords = 0x7023;

// The untyped pointer is first cast to res_if and then checked with dynamic_cast, so a resource of
// another kind gives null instead of a wrongly typed pointer.
sres::svm_res_i* svm_of(sres::SRes_Resource* res) {
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  return dynamic_cast<sres::svm_res_i*>(static_cast<sres::res_if*>(p));
}

// Every byte up to the space character counts as blank, control characters included. The unsigned
// cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would otherwise be
// negative and be trimmed. Text of blanks alone becomes empty.
std::string trim_blanks(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

// The rejection features on the root of a paper, or null.
const eftr::score_list* rejection_features(paper_info_mgr_i* paper) {
  eftr::score_list* list = nullptr;
  DOMElement* root = paper ? paper->get_root() : nullptr;
  if (!root || get_private_attr_data("rej_eftr", root, &list) != 0) return nullptr;
  return list;
}

}  // namespace

// ---- stra_nonsense_base -------------------------------------------------------------------------

stra_nonsense_base::stra_nonsense_base() = default;
stra_nonsense_base::~stra_nonsense_base() = default;

svm_model_ref stra_nonsense_base::default_model(const std::string& name) const {
  svm_model_ref ref;
  if (!data_ || !data_->cfg || name.empty()) return ref;
  sres::SRes_Pack* package = map_stg::find_package(data_->cfg->res.package.c_str());
  sres::SRes_Resource* res = package ? package->find_resource(name.c_str(), nullptr) : nullptr;
  // The last field, from_paper, is false here, which tells release_model to leave this resource in
  // its package.
  if (sres::svm_res_i* svm = svm_of(res)) ref = {res, svm, false};
  return ref;
}

// Takes a resource out of its package only if it was made from a paper. The reference is emptied
// in either case, so repeated calls, such as fini followed by a destructor, do not remove it
// twice.
void stra_nonsense_base::release_model(svm_model_ref* model) {
  if (model->from_paper && model->res) {
    if (sres::SRes_Pack* package = model->res->package()) {
      int start = 1;
      package->remove_resource_ptr(&start, model->res);
    }
  }
  *model = svm_model_ref{};
}

// Builds a model from the text in the paper's node of the given name. A paper without such text is
// no error: the answer is 0 and out stays untouched, so a caller has to test the model itself and
// not just the code. The default model supplies the resource type and, normally, the package,
// which is why it is required once there is text to load.
int stra_nonsense_base::create_ppr_res(const svm_model_ref& def, svm_model_ref* out, const std::string& paper_name) {
  std::string text;
  bool read = false;
  if (paper_inst_) {
    DOMElement* node = paper_name.empty() ? nullptr
                                          : paper_inst_->find_by_content(paper_inst_->get_root(), "node", "node_name",
                                                                         paper_name.c_str(), 0);
    if (node) {
      read = get_private_attr_text("content", node, &text) == 0;
    } else {
      log_info("exceptcheck::stra_nonsense_base::create_ppr_res Cannot find node %s in paper.", paper_name.c_str());
    }
  }
  text = trim_blanks(text);
  if (!read || text.empty()) {
    log_info("exceptcheck::stra_nonsense_base::create_ppr_res paper is not exist \"%s\" res.", paper_name.c_str());
    return 0;
  }
  if (!def) {
    log_error("exceptcheck::stra_nonsense_base::create_ppr_res Cannot find default resource ori_rej_svm_res");
    return scom::ret_code(scom::ec::resource_missing);
  }
  sres::SRes_Pack* package = def.res->package();
  if (!package && data_ && data_->cfg) package = map_stg::find_package(data_->cfg->res.package.c_str());
  // The stamp keeps resources made from the same paper name apart within one package.
  const std::string name = paper_name + scom::make_unique_stamp();
  sres::SRes_Resource* made = nullptr;
  if (!package || package->add_resource(&made, nullptr, def.res->type(), "", 0) != 0 || !made)
    return scom::ret_code(scom::ec::load_resource);
  // release_model finds the package through the resource, so without this link the added resource
  // could not be removed again.
  if (!made->package()) made->set_package(package);
  made->set_name(name.c_str());
  made->set_type(def.res->type());
  svm_model_ref ref{made, svm_of(made), true};
  const int rc = ref.svm ? ref.svm->load_from_text_content(text.c_str()) : scom::ret_code(scom::ec::load_resource);
  if (rc != 0) {
    log_error("exceptcheck::stra_nonsense_base::create_ppr_res::load_from_text_content --> \"ppr_new_res load failed!\"");
    // The resource already sits in the package at this point, so a failed load has to take it out
    // before returning.
    release_model(&ref);
    return rc;
  }
  *out = ref;
  return 0;
}

// Prefers the paper's model, then the default. If the paper's model fails to load but a default
// exists, the failure is logged as a warning and the answer is 0. With neither model the answer is
// create_ppr_res's code, which can be 0 when the paper has no text; the callers therefore check
// the model they receive.
int stra_nonsense_base::choose_model(const std::string& res_name, const std::string& paper_name, svm_model_ref* out) {
  const svm_model_ref def = default_model(res_name);
  svm_model_ref made;
  const int rc = create_ppr_res(def, &made, paper_name);
  if (made) {
    *out = made;
    return 0;
  }
  if (rc != 0 && def)
    log_warning("exceptcheck::stra_nonsense_base::load_res the paper's model \"%s\" did not load (0x%x): \"%s\" is used",
                paper_name.c_str(), static_cast<unsigned>(rc), res_name.c_str());
  *out = def;
  return def ? 0 : rc;
}

int stra_nonsense_base::init() {
  feature_count_ = 0;
  release_model(&model_);
  const stra_nonsense_base_cfg* c = data_ && data_->cfg ? &data_->cfg->nonsense_base : nullptr;
  const int rc = c ? choose_model(c->svm_res, c->ppr_svm_res, &model_) : -1;
  // The variant for answers without network evidence is looked up only beside a default model. A
  // paper's own model serves both cases, and final_run falls back to model_ whenever this
  // reference is empty.
  no_network_model_ = c && !model_.from_paper ? default_model(c->svm_res + netev::k_no_network_suffix) : svm_model_ref{};
  if (!model_) {
    log_error("exceptcheck::stra_nonsense_base::load_res failed! ERR[0x%x]", static_cast<unsigned>(rc));
    log_error("exceptcheck::stra_nonsense_base::init | load_res failed");
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

int stra_nonsense_base::fini() {
  feature_count_ = 0;
  svm_results_.clear();
  release_model(&model_);
  no_network_model_ = svm_model_ref{};
  return 0;
}

int stra_nonsense_base::reset() {
  // The loaded models survive a reset, so the next evaluation can run without another init.
  feature_count_ = 0;
  return 0;
}

int stra_nonsense_base::ready() {
  // Everything taken from the previous item is dropped first, so an early return cannot leave its
  // papers, features or distance in use.
  rec_inst_ = paper_inst_ = dist_paper_ = nullptr;
  rej_eftr_ = nullptr;
  edit_dist_.reset();
  DOMElement* item = current_item(data_);
  // The item test comes first because current_item also answers null for a null record, which
  // makes reading data_->cfg after it valid.
  if (!item || !data_->cfg) {
    log_error("exceptcheck::stra_nonsense_base::ready current eval item is NULL!");
    return -1;
  }
  const cfghelper_exceptcheck& cfg = *data_->cfg;
  if (!item_node(data_, cfg.flow.rec_paper_name.c_str())) {
    log_error("exceptcheck::stra_nonsense_base::ready rec_ppr_inst is NULL!");
    return -1;
  }
  rec_inst_ = item_paper(data_, cfg.flow.rec_paper_name.c_str());
  if (!rec_inst_) return -1;
  if (!item_node(data_, "NODE_PAPER")) {
    log_error("exceptcheck::stra_nonsense_base::ready paper_inst is NULL!");
    return -1;
  }
  paper_inst_ = item_paper(data_, "NODE_PAPER");
  if (!paper_inst_) return -1;
  rej_eftr_ = rejection_features(rec_inst_);
  if (!rej_eftr_) return -1;
  is_calc_edit_dist_ = cfg.res.is_calc_edit_dist;
  distance_thr_ = cfg.distance.distance_thr;
  if (is_calc_edit_dist_) {
    dist_paper_ = item_paper(data_, cfg.distance.rec_paper_name.c_str());
    if (DOMElement* root = dist_paper_ ? dist_paper_->get_root() : nullptr) {
      float dist = 0.0f;
      // Without the attribute the optional stays empty and final_run skips the distance test,
      // rather than treating the distance as 0.
      if (get_ref_attr("edit_dist", root, data_->data_mgr, &dist) == 0) edit_dist_ = dist;
      std::string one_best;
      // An answer with no recognised text is set to distance 1, whatever the attribute held.
      if (get_private_attr_text("one_best", root, &one_best) != 0 || one_best.empty()) edit_dist_ = 1.0f;
    }
  }
  return 0;
}

// Only the off-topic code is reset, so audio findings survive. The scores are emptied as well,
// because add_result appends and output_svm_to_tree writes whatever has gathered.
void stra_nonsense_base::clear_nonsense() {
  if (data_ && data_->exception && data_->exception->code() == k_nonsense) data_->exception->set_code(0, true);
  clear_node_exception(rec_paper_root(data_), k_nonsense, k_nonsense);
  svm_results_.clear();
}

int stra_nonsense_base::first_run(int) {
  clear_nonsense();
  return 0;
}

// Normalises the model's features and returns the classifier's decision value. An empty result
// means no verdict, and the callers then do not reject on this model. A feature missing from the
// list reads as 0 and is still normalised: with mean 0.5 and scale 0.1 it becomes -5, while a
// value of 0.8 becomes 3.
std::optional<double> stra_nonsense_base::calc_svm_score(sres::svm_res_i* model) {
  feature_count_ = 0;
  if (!model) return std::nullopt;
  const int n = model->get_dim_count();
  feature_count_ = n;
  if (n <= 0) {
    log_error("exceptcheck::stra_nonsense_base::final_run | cannot get svm feature");
    return std::nullopt;
  }
  const auto& names = model->get_ftrname();
  // The vectors the model calls max and min are used as the mean and the scale of each feature.
  const auto& mean = model->get_max();
  const auto& scale = model->get_min();
  const auto count = static_cast<std::size_t>(n);
  // Checked before the loop, which indexes the three vectors and fills features_ with no bounds
  // test of its own.
  if (n > svm_sample::k_max_dim || names.size() < count || mean.size() < count || scale.size() < count) {
    log_error("exceptcheck::stra_nonsense_base::final_run | the svm model of dimension %d is refused", n);
    return std::nullopt;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const double v = feature_value(rej_eftr_, names[i], true);
    // A constant feature of the training data has no scale: it sits at its mean.
    features_[i] = scale[i] != 0.0 ? static_cast<float>((v - mean[i]) / scale[i]) : 0.0f;
  }
  svm_classifier classifier;
  classifier.set_sample(features_, n);
  if (classifier.set_modul(model) != 0 || classifier.classify() != 0) {
    log_error("exceptcheck::stra_nonsense_base::final_run | the svm classifier failed");
    return std::nullopt;
  }
  return classifier.decision();
}

void stra_nonsense_base::add_result(const char* name, double value) {
  svm_results_.push_back({name, static_cast<float>(value), true});
}

void stra_nonsense_base::write_rejected(bool rejected) {
  if (DOMElement* root = rec_inst_ ? rec_inst_->get_root() : nullptr)
    put_private_attr_text(data_->attr_pools, root, "is_rejected", rejected ? "true" : "false");
}

// Compares how much of the title and of the answer was hit. With an answer threshold of 0.5 and a
// title threshold of 0.6, an answer hit of 0.3 and a title hit of 0.7 raise the code. Once the
// answer hit reaches its threshold, the title must lead by 0.2: with 0.6 for the answer, 0.9 for
// the title raises it and 0.7 does not.
int stra_nonsense_base::check_read_title(float answer_threshold, float title_threshold) {
  const float tw = feature_value(rej_eftr_, "title_word_hit", false);
  const float ta = feature_value(rej_eftr_, "title_answer_hit", false);
  if ((answer_threshold > ta && tw >= title_threshold) || (answer_threshold <= ta && tw >= ta + 0.2f))
    merge_exception(data_, k_read_question);
  return 0;
}

// Writes two tab-separated rows, the score names and below them the values in the same order, each
// cell followed by a tab. With no scores nothing is written and the answer is 0.
int stra_nonsense_base::output_svm_to_tree() {
  if (svm_results_.empty()) return 0;
  std::string text;
  for (const auto& r : svm_results_) text += r.name + "\t";
  text += "\n";
  char number[64];
  for (const auto& r : svm_results_) {
    std::snprintf(number, sizeof number, "%f\t", r.value);
    text += number;
  }
  const int rc = put_private_attr_text(data_->attr_pools, item_node(data_, "NODE_RESULT"), "svm_result_str", text.c_str());
  if (rc != 0) log_error("stra_nonsense_base::output_svm_to_tree eva_data_mgr_inst_ set_ref_attr %s failed!", "svm_result_str");
  return rc;
}

int stra_nonsense_base::final_run(int) {
  perf_timer timer("exceptcheck::stra_nonsense_base::final_run");
  const stra_nonsense_base_cfg& c = data_->cfg->nonsense_base;
  bool rejected = false;
  // Without the speech network's evidence the answer is checked by the model fitted before it.
  const bool network = netev::read_answer_evidence(rec_inst_ ? rec_inst_->get_root() : nullptr).present;
  const svm_model_ref& model = !network && no_network_model_ ? no_network_model_ : model_;
  if (const std::optional<double> score = calc_svm_score(model.svm)) {
    add_result("svm_res_1", *score);
    // A score equal to the threshold rejects: at threshold 0, both 0 and -0.3 are rejected and 0.1
    // passes.
    rejected = *score <= c.svm_threshold;
  }
  // The distance is consulted only when the model did not reject, and here equality passes: at a
  // threshold of 0.8, 0.8 is accepted and 1.0 rejected.
  if (!rejected && is_calc_edit_dist_ && edit_dist_) rejected = distance_thr_ < *edit_dist_;
  // Merged before the code is read back below, since that test relies on the object having settled
  // which code it keeps.
  if (rejected) merge_exception(data_, k_nonsense);
  // An answer the audio checks declined (no input, clipping: a code that ranks above the off-topic
  // one) keeps its code and is not reported rejected as off-topic: silence is no other text, though
  // the network hears none of the paper's words in it.
  if (rejected && data_->exception && data_->exception->code() != k_nonsense) rejected = false;
  write_rejected(rejected);
  if (c.is_check_read_title) check_read_title(c.answer_threshold(network), c.title_threshold(network));
  output_svm_to_tree();
  return 0;
}

// ---- stra_nonsense_2_svm ------------------------------------------------------------------------

stra_nonsense_2_svm::~stra_nonsense_2_svm() {
  // Covers destruction without a preceding fini; models already released are empty and are
  // skipped.
  release_model(&first_);
  release_model(&second_);
}

int stra_nonsense_2_svm::init() {
  if (data_ && data_->cfg) {
    package_ = data_->cfg->res.package;
    cfg_ = data_->cfg->nonsense_2_svm;
  }
  return 0;
}

int stra_nonsense_2_svm::fini() {
  release_model(&first_);
  release_model(&second_);
  return 0;
}

// The models belong to one evaluation, because they may come from its paper; the next first_run
// chooses them again.
int stra_nonsense_2_svm::reset() { return fini(); }

int stra_nonsense_2_svm::load_res() {
  release_model(&first_);
  release_model(&second_);
  const int a = choose_model(cfg_.svm_res, cfg_.ppr_svm_res, &first_);
  const int b = choose_model(cfg_.svm_res_2, cfg_.ppr_svm_res_2, &second_);
  // Both models are required, and the code logged is the first one's unless that is 0.
  if (!first_ || !second_) {
    log_error("exceptcheck::stra_nonsense_2_svm::load_res failed! ERR[0x%x]", static_cast<unsigned>(a ? a : b));
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

int stra_nonsense_2_svm::first_run(int) {
  // Stale findings are cleared before loading, so they are gone even when load_res fails.
  clear_nonsense();
  if (const int rc = load_res()) {
    log_error("exceptcheck::stra_nonsense_base::init | load_res failed");
    return rc;
  }
  return 0;
}

int stra_nonsense_2_svm::final_run(int) {
  perf_timer timer("exceptcheck::stra_nonsense_2_svm::final_run");
  bool rejected = false;
  if (const std::optional<double> s1 = calc_svm_score(first_.svm)) {
    add_result("svm_res_1", *s1);
    rejected = *s1 <= cfg_.svm_threshold;
  }
  // The second model is asked only if the first did not reject, so a rejected answer has svm_res_1
  // alone in its output. If the first gives no verdict, the second decides by itself.
  if (!rejected) {
    if (const std::optional<double> s2 = calc_svm_score(second_.svm)) {
      add_result("svm_res_2", *s2);
      rejected = *s2 <= cfg_.svm_threshold_2;
    }
  }
  if (rejected) merge_exception(data_, k_nonsense);
  write_rejected(rejected);
  if (cfg_.is_check_read_title) {
    const bool network = netev::read_answer_evidence(rec_inst_ ? rec_inst_->get_root() : nullptr).present;
    check_read_title(cfg_.answer_threshold(network), cfg_.title_threshold(network));
  }
  output_svm_to_tree();
  return 0;
}

// ---- stra_nonsense_vsm_svm ----------------------------------------------------------------------

stra_nonsense_vsm_svm::~stra_nonsense_vsm_svm() { release_model(&vsm_model_); }

int stra_nonsense_vsm_svm::init() {
  if (data_ && data_->cfg) {
    package_ = data_->cfg->res.package;
    cfg_ = data_->cfg->nonsense_vsm_svm;
  }
  return 0;
}

int stra_nonsense_vsm_svm::fini() {
  release_model(&vsm_model_);
  return 0;
}

int stra_nonsense_vsm_svm::reset() { return fini(); }

// Called from first_run and not from init, since choose_model searches the paper that ready has
// set. The old model is released first so that the assignment does not lose a paper's resource.
int stra_nonsense_vsm_svm::load_res() {
  release_model(&vsm_model_);
  const int rc = choose_model(cfg_.svm_res, cfg_.ppr_svm_res, &vsm_model_);
  if (!vsm_model_) {
    log_error("exceptcheck::stra_nonsense_vsm_svm::load_res failed! ERR[0x%x]", static_cast<unsigned>(rc));
    return scom::ret_code(scom::ec::load_resource);
  }
  return 0;
}

int stra_nonsense_vsm_svm::first_run(int) {
  clear_nonsense();
  if (const int rc = load_res()) {
    log_error("exceptcheck::stra_nonsense_base::init | load_res failed");
    return rc;
  }
  return 0;
}

int stra_nonsense_vsm_svm::final_run(int) {
  perf_timer timer("exceptcheck::stra_nonsense_vsm_svm::final_run");
  bool rejected = false;
  if (const std::optional<double> s1 = calc_svm_score(vsm_model_.svm)) {
    add_result("svm_res_1", *s1);
    rejected = *s1 <= cfg_.svm_threshold;
  }
  // The second score is the feature's own value, with no classifier. The presence test is needed
  // because a missing feature reads as 0: at a threshold of 0.1 it would be taken for a rejection.
  if (!rejected && has_feature(rej_eftr_, cfg_.vsm_svm_name)) {
    const float v = feature_value(rej_eftr_, cfg_.vsm_svm_name, true);
    add_result("svm_res_2", v);
    rejected = v <= cfg_.vsm_svm_threshold;
  }
  if (rejected) merge_exception(data_, k_nonsense);
  output_svm_to_tree();
  return 0;
}

// ---- stra_nonsense_antikeywords_base ------------------------------------------------------------

int stra_nonsense_antikeywords_base::init() {
  if (data_ && data_->cfg) {
    const stra_nonsense_antikeywords_cfg& c = data_->cfg->nonsense_antikeywords;
    antikeywords_threshold_ = c.antikeywords_hit_threshold;
    keywords_threshold_ = c.keywords_hit_threshold;
    // A negative setting means that no separate threshold is given: with 0.5 for the normal case
    // and -1 here, 0.5 applies to both.
    antikeywords_no_network_ =
        c.antikeywords_hit_threshold_no_network < 0 ? antikeywords_threshold_ : c.antikeywords_hit_threshold_no_network;
    keywords_no_network_ = c.keywords_hit_threshold_no_network < 0 ? keywords_threshold_ : c.keywords_hit_threshold_no_network;
  }
  return 0;
}

// Needs only the recognised paper and its features; unlike the base SVM strategy it does not ask
// for NODE_PAPER.
int stra_nonsense_antikeywords_base::ready() {
  rec_inst_ = nullptr;
  rej_eftr_ = nullptr;
  if (!current_item(data_) || !data_->cfg) {
    log_error("exceptcheck::stra_nonsense_antikeywords_base::ready current eval item is NULL!");
    return -1;
  }
  if (!item_node(data_, data_->cfg->flow.rec_paper_name.c_str())) {
    log_error("exceptcheck::stra_nonsense_base::ready rec_ppr_inst is NULL!");
    return -1;
  }
  rec_inst_ = item_paper(data_, data_->cfg->flow.rec_paper_name.c_str());
  if (!rec_inst_) return -1;
  rej_eftr_ = rejection_features(rec_inst_);
  return rej_eftr_ ? 0 : -1;
}

int stra_nonsense_antikeywords_base::run(int) {
  perf_timer timer("exceptcheck::stra_nonsense_antikeywords_base::run");
  return 0;
}

int stra_nonsense_antikeywords_base::first_run(int) {
  perf_timer timer("exceptcheck::stra_nonsense_antikeywords_base::first_run");
  return 0;
}

int stra_nonsense_antikeywords_base::final_run(int) {
  const float kw = feature_value(rej_eftr_, "keyword_hit2", false);
  const float akw = feature_value(rej_eftr_, "antikeyword_hit2", false);
  // The thresholds fitted on the words the answer was heard as.
  const bool network = netev::read_answer_evidence(rec_inst_ ? rec_inst_->get_root() : nullptr).present;
  const float akw_threshold = network ? antikeywords_threshold_ : antikeywords_no_network_;
  const float kw_threshold = network ? keywords_threshold_ : keywords_no_network_;
  // Either test is enough. With thresholds of 0.8 for antikeywords and 0.3 for keywords, hits of
  // 0.7 and 0.4 raise the code through the 0.2 lead, while 0.7 and 0.6 do not. Below the keyword
  // threshold only the antikeyword threshold counts.
  if (akw >= akw_threshold || (kw >= kw_threshold && akw >= kw + 0.2f))
    merge_exception(data_, k_keywords);
  return 0;
}

}  // namespace exceptcheck
