/*
 * Scores answers made up of sentences in three ways: as a plain mean of named features, as a blend
 * of three linear models weighted by words, and with one model chosen by the kind of paper.
 * load_model must have set eftr_items_ before map_score, which reads the list without testing it.
 * map_score works on copies where it adds or limits features, so the list in the tree stays as it
 * was. The function at the end creates these categories for create_category.
 */
#include "engine/scoring/category/sent_tree_categories.h"

#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/data/pools/heap_mgr.h"
#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/text.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/category/rule_categories.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

namespace {

// These constants stand in when there is no environment or configuration: the cfg() and package()
// methods return references and need objects that outlive the call.
const score_sent_tree_perc_chpt_cfg k_no_tree_cfg{};
const score_sent_tree_perc_chpt_1_cfg k_no_tree_1_cfg{};
const score_subitem_free_reading_cfg k_no_free_cfg{};
const std::string k_no_package;

// Names split at '|' and blanks, empty pieces dropped.
std::vector<std::string> name_list(std::string list, bool blanks) {
  // Turning blanks and tabs into bars makes "a b|c" three names. The text is a copy, so the
  // configuration is not changed.
  if (blanks)
    for (char& c : list)
      if (c == ' ' || c == '\t') c = '|';
  std::vector<std::string> out;
  scom::split_str("|", list.c_str(), &out, true, true);
  return out;
}

feature_vector vector_of(const eftr::score_list& items) {
  feature_vector f;
  for (const auto& [n, item] : items) f.add(n, item.score);
  return f;
}

float clamp5(float v) { return v > 5.0f ? 5.0f : (v < 0.0f ? 0.0f : v); }

int put_score(submod_data* env, DOMElement* node, const std::string& name, float v) {
  // An empty name in the configuration means that this score is not wanted in the tree, which
  // counts as success.
  if (name.empty()) return 0;
  return put_private_value(env->attr_pools, node, name.c_str(), v, k_attr_kind_output);
}

}  // namespace

// Gives the plain mean of the named features: 0.6 and 0.8 make 0.7. A name listed twice counts
// twice, and no names give 0. One missing feature ends the call with -1 and leaves mean untouched,
// so a configuration error does not pass as a lower score.
int map_percent_score(const std::vector<std::string>& names, const eftr::score_list& items, float* mean) {
  float sum = 0.0f;
  int count = 0;
  for (std::string name : names) {
    scom::trim_gbk(name, ' ', true);
    bool found = false;
    const float v = item_value(&items, name.c_str(), &found);
    if (!found) {
      log_error("scorecalc::score_sent_tree_perc_chpt::map_percent_score cannot find eftr \"%s\".", name.c_str());
      return -1;
    }
    sum += v;
    ++count;
  }
  *mean = count ? sum / static_cast<float>(count) : 0.0f;
  return 0;
}

// ---- score_sent_tree_perc_chpt --------------------------------------------------------------

const score_sent_tree_perc_chpt_cfg& score_sent_tree_perc_chpt::cfg() const {
  if (!env_ || !env_->cfg) return k_no_tree_cfg;
  const score_mapping_cfg& m = env_->cfg->score_mapping;
  return item_cfg(m.sent_tree_perc_chpt_items, name_, m.sent_tree_perc_chpt);
}

int score_sent_tree_perc_chpt::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  return root_features(rec_paper_, &eftr_items_);
}

// Treats the average over the sentences as one more chapter feature. With chapter features 3 and 4
// and sentence means 2 and 4, avg_sent_score is 3 and the score is (3 + 4 + 3) / 3, about 3.33.
int score_sent_tree_perc_chpt::map_score() {
  std::vector<std::string> names = name_list(cfg().score_eftr_list, true);
  // Each sentence's mean of its own features of the second list.
  const std::vector<std::string> sentence_names = name_list(cfg().aux_eftr_list, true);
  float sum = 0.0f;
  int count = 0;
  for (DOMElement* s : nodes_at(rec_paper_, "sentence")) {
    const eftr::score_list* list = node_features(s);
    // One sentence without features fails the whole chapter, since leaving it out would shift the
    // average unnoticed.
    if (!list) return -1;
    float v = 0.0f;
    if (const int r = map_percent_score(sentence_names, *list, &v)) return r;
    sum += v;
    ++count;
  }
  // A copy, because the list belongs to the tree: added there, the extra entry would be seen by
  // other readers and pile up with each run.
  eftr::score_list items = *eftr_items_;
  // Without sentences the value is 0 and still takes part, so it pulls the mean down.
  items.push_back({"avg_sent_score", {count ? sum / static_cast<float>(count) : 0.0f, true}});
  names.push_back("avg_sent_score");
  return map_percent_score(names, items, &score_);
}

int score_sent_tree_perc_chpt::adjust_score() {
  defend_max_ = cfg().is_defend_max;
  return score_category_base::adjust_score();
}

int score_sent_tree_perc_chpt::output_score() { return put_score(env_, rec_paper_->get_root(), cfg().score_name, score_); }

int score_sent_tree_perc_chpt::reset() {
  score_ = 0.0f;
  return clear_eftr();
}

// ---- score_sent_tree_perc_chpt_1 ------------------------------------------------------------

const score_sent_tree_perc_chpt_1_cfg& score_sent_tree_perc_chpt_1::cfg() const {
  if (!env_ || !env_->cfg) return k_no_tree_1_cfg;
  const score_mapping_cfg& m = env_->cfg->score_mapping;
  return item_cfg(m.sent_tree_perc_chpt_1_items, name_, m.sent_tree_perc_chpt_1);
}

const std::string& score_sent_tree_perc_chpt_1::package() const {
  return env_ && env_->cfg ? env_->cfg->res.package : k_no_package;
}

int score_sent_tree_perc_chpt_1::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  if (const int r = root_features(rec_paper_, &eftr_items_)) return r;
  return load_score_res();
}

// Makes sure that all three models exist before any scoring starts. Nothing is kept from the
// search: lr_score names the models again when it maps. The message lists all three names and does
// not tell which one was missing.
int score_sent_tree_perc_chpt_1::load_score_res() {
  const score_sent_tree_perc_chpt_1_cfg& c = cfg();
  sres::SRes_Pack* pack = map_stg::find_package(package().c_str());
  for (const std::string* name : {&c.lr_globle_res_name, &c.lr_high_res_name, &c.lr_low_res_name}) {
    if (!pack || name->empty() || !pack->find_resource(name->c_str(), nullptr)) {
      log_error("score_sent_tree_perc_chpt_1::load_score_res can't find res %s or %s or %s",
                c.lr_globle_res_name.c_str(), c.lr_high_res_name.c_str(), c.lr_low_res_name.c_str());
      return scom::ret_code(scom::ec::res_not_exist);
    }
  }
  return 0;
}

void score_sent_tree_perc_chpt_1::restrict_value(float* value, int type, float min, float max) {
  if (type == 1 || type == 3) *value = *value < min ? min : *value;
  if (type == 2 || type == 3) *value = *value > max ? max : *value;
}

// Reads four lists side by side, entry i of each describing one limit. Empty pieces are dropped
// when the lists are split, so a type 1 entry still needs some number in the list of maxima, or
// the sizes differ. The sizes are compared before the first change, so a wrong configuration
// alters no feature.
int score_sent_tree_perc_chpt_1::restrict_ftr(eftr::score_list* items) const {
  const score_sent_tree_perc_chpt_1_cfg& c = cfg();
  const std::vector<std::string> names = name_list(c.restrict_ftr_name, false), types = name_list(c.restrict_ftr_type, false),
                                 mins = name_list(c.restrict_ftr_min, false), maxs = name_list(c.restrict_ftr_max, false);
  if (names.size() != types.size() || names.size() != mins.size() || names.size() != maxs.size()) {
    log_error("score_sent_tree_perc_chpt_1::restrict_ftr restrict ftr cfg size wrong!");
    return scom::ret_code(scom::ec::invalid_config);
  }
  for (std::size_t i = 0; i < names.size(); ++i)
    for (auto& [n, item] : *items)
      if (n == names[i])
        restrict_value(&item.score, std::atoi(types[i].c_str()), static_cast<float>(std::atof(mins[i].c_str())),
                       static_cast<float>(std::atof(maxs[i].c_str())));
  return 0;
}

// Mixes the global score g with h from the high model and l from the low one. The exponentials act
// as smooth switches: well above the centres high approaches h and low approaches g, well below
// them high approaches g and low approaches l. For g = 3, h = 4 and l = 2 without flu both
// exponentials are 1, which gives 3.5 and 2.5 and a result of 3. The flu centres are 4 and 3.5.
// lr_score clamps its inputs to 5, so the exponent stays at 6 or below.
float score_sent_tree_perc_chpt_1::blend(float g, float h, float l, bool flu) {
  if (g <= 0.0f) return 0.0f;
  const float c1 = flu ? 4.0f : 3.0f, c2 = flu ? 3.5f : 3.0f;
  const float e1 = static_cast<float>(std::exp(3.0 * static_cast<double>(g - c1)));
  const float e2 = static_cast<float>(std::exp(3.0 * static_cast<double>(g - c2)));
  const float high = (g + e1 * h) / (1.0f + e1);
  const float low = (g * e2 + l) / (1.0f + e2);
  return 0.5f * (high + low);
}

int score_sent_tree_perc_chpt_1::lr_score(const eftr::score_list& items, float* s, int* n) {
  // The limits are applied to a copy, because the list in the tree is also read by others.
  eftr::score_list copy = items;
  restrict_ftr(&copy);  // a wrong restriction configuration leaves the features unrestricted
  const feature_vector f = vector_of(copy);
  const score_sent_tree_perc_chpt_1_cfg& c = cfg();
  const float g = clamp5(stra_ctrl_.map(0, package().c_str(), c.lr_globle_res_name.c_str(), f, 0.0f));
  const float h = clamp5(stra_ctrl_.map(0, package().c_str(), c.lr_high_res_name.c_str(), f, 0.0f));
  const float l = clamp5(stra_ctrl_.map(0, package().c_str(), c.lr_low_res_name.c_str(), f, 0.0f));
  float v = blend(g, h, l, name_ == "perc_total_flu_1_score");
  const float d = f.get("sent_del_word_cnt");
  *n = static_cast<int>(f.get("sent_word_cnt"));
  // Takes off the share of deleted words: with 10 words, 2 deleted and a score of 4 the result is
  // 3.2. More deletions than words would make the factor negative, which the clamp turns into 0.
  // Without words the step is left out, since it would divide by zero.
  if (*n != 0) v = clamp5((1.0f - d / static_cast<float>(*n)) * v);
  if (name_ == "perc_total_acc_1_score") {
    const float frames = f.get("sent_frame"), inserted = f.get("sent_insert_frame");
    // Divides by the ratio of inserted to counted frames once it is above 2: 300 inserted on 100
    // give 3 and cut the score to a third. A ratio of exactly 2 changes nothing.
    if (frames > 0.0f && inserted / frames > 2.0f) v = clamp5(v / (inserted / frames));
  }
  *s = v;
  return 0;
}

// Uses the global model alone, without feature limits, blending or deductions for deleted words
// and inserted frames. The word count is handed back as the weight for the caller's mean.
int score_sent_tree_perc_chpt_1::chapter_lr_score(const eftr::score_list& items, float* s, int* n) {
  const feature_vector f = vector_of(items);
  *s = clamp5(stra_ctrl_.map(0, package().c_str(), cfg().lr_globle_res_name.c_str(), f, 0.0f));
  *n = static_cast<int>(f.get("sent_word_cnt"));
  return 0;
}

// Brings one feature to the five-point scale, so 0.8 becomes 4. If the feature is not in the list,
// s keeps the value it came with, which is 0 in both calls from map_score. The result is not
// limited here; the caller does that.
int score_sent_tree_perc_chpt_1::rule_score(const eftr::score_list& items, float* s, int* n) const {
  const std::string& rule = cfg().rule_score_ftr_name;
  for (const auto& [name, item] : items) {
    if (name == "sent_word_cnt") *n = static_cast<int>(item.score);
    if (name == rule) *s = item.score * 5.0f;
  }
  return 0;
}

int score_sent_tree_perc_chpt_1::map_score() {
  const std::string type = paper_type_of(paper_node_);
  const std::string& out = cfg().score_name;
  int n = 0;
  // Word papers are scored in one go from the root's features, and no score is written to
  // sentences.
  if (type == "read_word") return lr_score(*eftr_items_, &score_, &n);
  // Null for sentence papers, and for other types if the root has no such list. Its presence
  // changes both the model used per sentence and the source of the final score.
  const eftr::score_list* chapter = type == "read_sentence" ? nullptr : node_features(rec_paper_->get_root(), "sent_score_eftr");
  float sum = 0.0f;
  int words = 0;
  for (DOMElement* sentence : nodes_at(rec_paper_, "sentence")) {
    const eftr::score_list* list = node_features(sentence);
    if (!list) return -1;
    float s = 0.0f;
    n = 0;
    int r = 0;
    // Picks the method per sentence. Sentence papers take the full blend. In other papers a
    // sentence of fewer than 5 paper words gets the rule score; a longer one gets the global model
    // if the root has a chapter list, and the full blend if not.
    if (type == "read_sentence") {
      r = lr_score(*list, &s, &n);
    } else if (item_value(list, "std_paper_word_cnt") < 5.0f) {
      r = rule_score(*list, &s, &n);
    } else {
      r = chapter ? chapter_lr_score(*list, &s, &n) : lr_score(*list, &s, &n);
    }
    if (r != 0) return r;
    // rule_score can leave the range from 0 to 5. Sentence papers need no limit here, because
    // lr_score blends clamped values and stays within it.
    if (type != "read_sentence") restrict_value(&s, 3, 0.0f, 5.0f);
    put_score(env_, sentence, out, s);
    words += n;
    // Weights each sentence by its words: 4 words at 3 and 6 words at 5 give 42 / 10 = 4.2.
    sum += static_cast<float>(n) * s;
  }
  if (type == "read_sentence") {
    score_ = words != 0 ? sum / static_cast<float>(words) : sum;
    return 0;
  }
  // Without any words score_ keeps its value, which is 0 after a reset.
  if (words != 0) score_ = sum / static_cast<float>(words);
  // A chapter list overrides the mean over the sentences; their own scores stay in the tree. The
  // limit of 5 paper words chooses between model and rule as it does for a sentence.
  if (chapter) {
    float s = 0.0f;
    n = 0;
    if (item_value(chapter, "std_paper_word_cnt") >= 5.0f) chapter_lr_score(*chapter, &s, &n);
    else rule_score(*chapter, &s, &n);
    restrict_value(&s, 3, 0.0f, 5.0f);
    score_ = s;
  }
  return 0;
}

int score_sent_tree_perc_chpt_1::output_score() { return put_score(env_, rec_paper_->get_root(), cfg().score_name, score_); }

int score_sent_tree_perc_chpt_1::reset() {
  score_ = 0.0f;
  return clear_eftr();
}

// ---- score_subitem_free_reading -------------------------------------------------------------

const score_subitem_free_reading_cfg& score_subitem_free_reading::cfg() const {
  if (!env_ || !env_->cfg) return k_no_free_cfg;
  const score_mapping_cfg& m = env_->cfg->score_mapping;
  return item_cfg(m.subitem_free_reading_items, name_, m.subitem_free_reading);
}

int score_subitem_free_reading::load_model() {
  if (const int r = score_category_base::load_model()) return r;
  return root_features(rec_paper_, &eftr_items_);
}

int score_subitem_free_reading::map_score() {
  std::int32_t search = 0;
  // The attribute must be present, because the choice of model below depends on it; there is no
  // default for a paper without it.
  if (get_ref_attr(env_->data_mgr, rec_paper_->get_root(), "is_search_paper", &search, nullptr) != 0) {
    log_error("score_subitem_free_reading::map_score(): get_ref_attr is_search_paper failed!");
    return scom::ret_code(scom::ec::data_not_found);
  }
  const std::vector<std::string> models = name_list(cfg().lr_res_default, false);
  if (models.empty()) {
    log_error("score_subitem_free_reading::map_score(): lr_res_default names no model!");
    return scom::ret_code(scom::ec::invalid_config);
  }
  // With "m1|m2", 0 selects m2 and any other value m1. A single model serves both kinds of paper.
  const std::string& model = search == 0 && models.size() >= 2 ? models[1] : models[0];
  score_ = stra_ctrl_.map(0, "en", model.c_str(), vector_of(*eftr_items_), 0.0f);
  return 0;
}

int score_subitem_free_reading::adjust_score() {
  // Scales before limiting, so the result stays within the limits whatever the factors are: scale
  // 1.2 and offset -0.5 turn 4 into 4.3. The lower limit is common to the module, the upper one
  // belongs to this category.
  score_ = score_scale_ * score_ + score_offset_;
  const float low = env_ && env_->cfg ? env_->cfg->score_mapping.min_score : 0.0f;
  clamp_score(score_, defend_max_ ? 1 : 0, score_, low, cfg().max_score, 0.0f);
  return 0;
}

int score_subitem_free_reading::output_score() {
  return put_score(env_, rec_paper_->get_root(), cfg().score_name, score_);
}

int score_subitem_free_reading::reset() {
  score_ = 0.0f;
  return 0;
}

// Matches whole names and gives null for any other, so that create_category can try further. The
// name stays with the object and does more than choose the configuration: in lr_score
// perc_total_flu_1_score moves the centres of the blend and perc_total_acc_1_score adds the
// deduction for inserted frames, while the other two names of that class use neither.
score_category_i* create_sent_tree_category(const std::string& n) {
  if (n == "perc_total_flu_score") return new (std::nothrow) score_sent_tree_perc_chpt(n);
  if (n == "perc_total_acc_1_score" || n == "perc_total_std_1_score" || n == "perc_total_flu_1_score" ||
      n == "perc_total_1_score")
    return new (std::nothrow) score_sent_tree_perc_chpt_1(n);
  if (n == "score_subitem_free_reading_acc" || n == "score_subitem_free_reading_flu" ||
      n == "score_subitem_free_reading_speed")
    return new (std::nothrow) score_subitem_free_reading(n);
  return nullptr;
}

}  // namespace scorecalc
