/*
 * Gives score categories their common run and the helpers for scoring with models. ready() binds
 * the object to the current item's papers and reads the network's evidence; calc() then gathers
 * the features, maps, adjusts and stores, stopping at the first step that fails. The calculators
 * turn features into a list of scores through numbered configuration keys, and
 * multi_score_integration() reduces such a list to one score. The evidence read at load time
 * affects which features count, which model names are used and the final score. The free functions
 * at the end run whole lists of categories and fetch a node's feature list.
 */
#include "engine/scoring/category/score_category.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>

#include "engine/control/named/named_data.h"
#include "engine/data/datatrees/eva_data_mgr_i.h"
#include "engine/data/datatrees/paper_info_mgr_i.h"
#include "engine/framework/codes.h"
#include "engine/framework/log.h"
#include "engine/framework/ret_code.h"
#include "engine/framework/trace.h"
#include "engine/res/lexical/list_res.h"
#include "engine/res/models/pw_res.h"
#include "engine/resmanage/res_pack_if.h"
#include "engine/scoring/category/pw_map.h"
#include "engine/scoring/common/score_integration.h"
#include "engine/scoring/scorecalc/cfghelper_scorecalc.h"
#include "engine/scoring/scorecalc/submod_data.h"

namespace scorecalc {

namespace {

template <class I>
I* typed_res(sres::SRes_Pack* package, const std::string& name) {
  if (!package) return nullptr;
  sres::SRes_Resource* res = package->find_resource(name.c_str(), nullptr);
  void* p = nullptr;
  if (!res || res->query_if(nullptr, &p) != 0 || !p) return nullptr;
  // The void pointer has lost its type, so it must first go back to the interface it was handed
  // out as; the dynamic cast then gives null for a resource of another kind.
  return dynamic_cast<I*>(static_cast<sres::res_if*>(p));
}

bool has_resource(sres::SRes_Pack* package, const std::string& name) {
  return package && package->find_resource(name.c_str(), nullptr) != nullptr;
}

}  // namespace

bool score_category_base::find_key(const char* key, std::string* value) const {
  if (!env_ || !env_->cfg) return false;
  return env_->cfg->find_cfg_var(key, section().c_str(), value);
}

int score_category_base::ready() {
  const int r = load_model();
  if (r != 0) log_error("scorecalc::score_category_base::ready %s load_model failed!", name_.c_str());
  return r;
}

int score_category_base::calc() {
  int r = acquire_eftr();
  if (r != 0) {
    log_error("scorecalc::score_category_base::calc %s acquire_eftr failed!", name_.c_str());
    return r;
  }
  // When a feature holds the score back, mapping and adjusting are skipped but output_score()
  // still runs, so score_ is stored as it stands, without the scale or the configured limits.
  if (is_eftr_ready()) {
    if ((r = map_score()) != 0) {
      log_error("scorecalc::score_category_base::calc %s map_score failed!", name_.c_str());
      return r;
    }
    if ((r = adjust_score()) != 0) {
      log_error("scorecalc::score_category_base::calc %s adjust_score failed!", name_.c_str());
      return r;
    }
  }
  if ((r = output_score()) != 0) {
    log_error("scorecalc::score_category_base::calc %s output_score failed!", name_.c_str());
    return r;
  }
  return 0;
}

// Finds both papers below the current evaluation item: the rec paper under the configured name and
// the standard one under a fixed name. A missing item or node is an error, so derived classes can
// use rec_paper_ without a test once this has returned 0.
int score_category_base::load_model() {
  eva_data_mgr_i* dm = env_ ? env_->data_mgr : nullptr;
  DOMElement* item = dm ? dm->current_item() : nullptr;
  if (!item) {
    log_error("scorecalc::score_category_base::load_model current eval item is NULL!");
    return -1;
  }
  const std::string rec_name = env_->cfg ? env_->cfg->flow.rec_paper_name : std::string();
  DOMElement* node = rec_name.empty() ? nullptr : dm->find_by_path(rec_name.c_str(), item);
  if (!node) {
    log_error("scorecalc::score_category_base::load_model rec_ppr_inst is NULL!");
    return -1;
  }
  rec_paper_ = dm->get_paper_info(node);
  if (!rec_paper_) return -1;
  evidence_ = netev::read_answer_evidence(rec_paper_->get_root());
  // The off-topic check runs before the score mapping and leaves its verdict on the same root.
  std::string verdict;
  // Only a readable attribute with exactly the text "true" counts as refused. The flag is assigned
  // on each load, so the verdict on an earlier answer does not linger.
  refused_ = get_private_attr_text("is_rejected", rec_paper_->get_root(), &verdict) == 0 && verdict == "true";
  node = dm->find_by_path("NODE_PAPER", item);
  if (!node) {
    log_error("scorecalc::score_category_base::load_model paper_inst is NULL!");
    return -1;
  }
  // Unlike rec_paper_, this pointer is not checked before success is returned, so its users have
  // to allow for null, as paper_type_of() does.
  paper_node_ = dm->get_paper_info(node);
  return 0;
}

// Adds to whatever features_ already holds, so a caller that goes through several nodes has to
// clear it between them. Having no list is not an error.
int score_category_base::acquire_eftr() {
  if (!eftr_items_) return 0;
  for (const auto& [n, item] : *eftr_items_) features_.add(n, item.score);
  return 0;
}

// A feature that is not valid holds the score at 0. With the speech network's evidence only where
// the answer's models read it: the models fitted on that evidence read none of the alignment's
// posterior averages, which are not valid on an answer whose alignment kept no phone although the
// network heard its words (on the real-speech set 2 right readings of 123 held out, scored 0 for
// it). Without the evidence every feature counts, as the models fitted before the network had it.
bool score_category_base::is_eftr_ready() {
  if (!eftr_items_) return true;
  for (const auto& [n, item] : *eftr_items_)
    if (!item.valid && (!evidence_.present || models_may_read(n))) return false;
  return true;
}

// Answers true whenever it cannot prove otherwise: no package, no linear model configured, or a
// model that cannot be opened as a weight list. It is false only when every model named was opened
// and none gives the feature a weight, because a wrong false would let an invalid feature into a
// score.
bool score_category_base::models_may_read(const std::string& feature) const {
  const std::string package_name = env_ && env_->cfg ? env_->cfg->res.package : std::string();
  sres::SRes_Pack* package = map_stg::find_package(package_name.c_str());
  if (!package) return true;
  // Looking at number 1 is enough, since score_calculator() starts there and stops at the first
  // missing number. The weights of these two kinds are not examined, so their presence alone means
  // yes.
  for (const char* kind : {"score_itg_cart_res1", "score_itg_smor_res1"}) {
    std::string res;
    if (find_key(kind, &res) && !res.empty()) return true;
  }
  std::vector<std::string> models;
  for (int i = 1; i <= 5; ++i) {
    std::string res;
    if (find_key(("score_itg_lr_res" + std::to_string(i)).c_str(), &res) && !res.empty()) models.push_back(res);
  }
  std::string defaults;
  // Splits at the bars and drops empty pieces: in "a||b" the cuts fall at 1, 2 and the end, and
  // only a and b are kept. The min turns "no further bar" into the end of the text, and at then
  // passes the size and ends the loop.
  if (find_key("lr_res_default", &defaults))
    for (std::size_t at = 0; at <= defaults.size();) {
      const std::size_t bar = std::min(defaults.find('|', at), defaults.size());
      if (bar > at) models.push_back(defaults.substr(at, bar - at));
      at = bar + 1;
    }
  if (models.empty()) return true;
  for (const std::string& m : models) {
    // The name goes through answer_model() as it does when scoring, so the weights examined belong
    // to the model that would be used for this answer.
    auto* lr = typed_res<sres::cost_weight_res_i>(package, answer_model(m));
    if (!lr) return true;
    const auto* it = static_cast<const sres::cost_weight_item*>(lr->item_by_key(feature.c_str()));
    // An entry with weight 0 adds nothing to the model's sum, so it does not count as reading the
    // feature.
    if (it && it->weight != 0.0f) return true;
  }
  return false;
}

int score_category_base::adjust_score() {
  score_ = score_ * score_scale_ + score_offset_;
  // Without a configuration both limits are 0, which brings any score to 0.
  const float low = env_ && env_->cfg ? env_->cfg->score_mapping.min_score : 0.0f;
  const float high = env_ && env_->cfg ? env_->cfg->score_mapping.max_score : 0.0f;
  // The second score_ is passed by value, so clamp_score() still has the score from before the
  // clamp while it changes the first through the reference.
  clamp_score(score_, defend_max_ ? 1 : 0, score_, low, high, 0.0f);
  // The network ran on the answer and heard not a word in it: nothing was said.
  if (evidence_.nothing_heard()) score_ = low;
  return 0;
}

std::string score_category_base::answer_model(const std::string& name) const {
  sres::SRes_Pack* package =
      env_ && env_->cfg ? map_stg::find_package(env_->cfg->res.package.c_str()) : nullptr;
  // The choice of name can depend on what the package holds, so the lookup goes along as a
  // function; without a package it reports every name as absent.
  return netev::network_model_name(name, evidence_, [package](const std::string& n) { return has_resource(package, n); });
}

void score_category_base::clamp_score(float& value, int flag, float unclamped, float low, float high, float ratio) {
  if (-0.0001f < ratio && ratio < 0.0001f) {
    value = std::max(low, std::min(value, high));
  } else {
    // Only a positive value is raised, and before the limits apply: 3 with ratio 0.1 and high 5
    // becomes 3.5. A zero stays zero.
    if (value > 0) value = value + ratio * high;
    value = std::max(low, std::min(value, high));
  }
  // The exact comparison works because the clamp returns high itself for anything at or above it.
  if (flag != 0 && value == high) {
    if (unclamped != -1.0f) {
      // The digits of the unclamped score choose the deduction, so the same score gives the same
      // result each time. With high 5, a score of 5.25 gives 5250, remainder 50, and ends at 4.95;
      // the deduction is at most 0.099, and an unclamped 5.0 stays 5.0.
      const long t = static_cast<long>(std::fabs(static_cast<double>(unclamped)) * 1000.0);  // the 32-bit value's decimals
      value = high - static_cast<float>(t % 100) * 0.001f;
    } else {
      // Without an unclamped score the deduction is drawn at random, below 0.1. The seed is the
      // time in whole seconds, so calls within one second draw the same number.
      std::srand(static_cast<unsigned>(std::time(nullptr)));
      value = high - static_cast<float>(std::rand() % 32768) / 32768.0f * 0.1f;
    }
  }
}

void score_category_base::clamp_scores(std::vector<float>& scores, float low, float high) {
  for (float& s : scores) s = std::max(low, std::min(s, high));
}

int score_category_base::score_calculator(const char* who, const char* kind, int type, const feature_vector& features,
                                          std::vector<float>& scores, bool* stop) {
  const std::string package_name = env_ && env_->cfg ? env_->cfg->res.package : std::string();
  // The keys have to be numbered from 1 without a gap: with 1, 2 and 4 configured, only two scores
  // are appended. Running out of keys is the normal end, not an error.
  for (int i = 1; i <= 5; ++i) {
    const std::string key = kind + std::to_string(i);
    std::string res;
    if (!find_key(key.c_str(), &res)) {
      log_info("scorecalc::score_category_base::%s %s reaching last score(%d)", who, kind, i - 1);
      return 0;
    }
    sres::SRes_Pack* package = map_stg::find_package(package_name.c_str());
    if (!package) {
      log_error("scorecalc::score_category_base::%s res pack %s is NULL!", who, package_name.c_str());
      *stop = true;
      return scom::ret_code(scom::ec::load_res_package);
    }
    // The name is switched before the lookup, so the keys of res_alias_ are compared with the
    // switched name. An alias gives its primary if the package holds it, otherwise its secondary.
    // A name found nowhere is logged but still mapped, which keeps one score per configured key.
    res = answer_model(res);
    if (!has_resource(package, res)) {
      const auto it = res_alias_.find(res);
      if (it == res_alias_.end()) {
        log_error("scorecalc::score_category_base::%s cannot find ppr res \"%s\"", who, res.c_str());
      } else {
        res = has_resource(package, it->second.primary) ? it->second.primary : it->second.secondary;
      }
    }
    const float s = stra_ctrl_.map(type, package_name.c_str(), res.c_str(), features, 0.0f);
    scores.push_back(s);
    log_info("scorecalc::score_category_base::%s %s score[%d] is %f.", who, kind, i, static_cast<double>(s));
  }
  return 0;
}

int score_category_base::single_score_calculator(const feature_vector& features, std::vector<float>& scores) {
  perf_timer timer("scorecalc::score_category_base::single_score_calculator");
  bool stop = false;
  return score_calculator("single_score_calculator", "score_itg_lr_res", 0, features, scores, &stop);
}

int score_category_base::multi_score_any_calculator(const feature_vector& features, std::vector<float>& scores) {
  perf_timer timer("scorecalc::score_category_base::multi_score_any_calculator");
  // Each kind has to stay paired with the type number that map() expects for it. The order of the
  // rows fixes the order of the scores: two linear models and one cart model fill places 0, 1 and
  // 2. A failure leaves the scores appended so far in the list.
  static const struct {
    const char* kind;
    int type;
  } kinds[] = {{"score_itg_lr_res", 0}, {"score_itg_cart_res", 4}, {"score_itg_smor_res", 5}};
  for (const auto& k : kinds) {
    bool stop = false;
    const int r = score_calculator("multi_score_any_calculator", k.kind, k.type, features, scores, &stop);
    if (r != 0) return r;
  }
  return 0;
}

int score_category_base::multi_score_pw_calculator(std::vector<float>& scores) {
  const std::string package_name = env_ && env_->cfg ? env_->cfg->res.package : std::string();
  // The number in the key is the index itself, so the score at 0 is left unmapped and three scores
  // need keys 1 and 2. Here a missing key is an error, unlike in score_calculator(), and scores
  // already mapped keep their new values.
  for (std::size_t i = 1; i < scores.size(); ++i) {
    const std::string key = "score_itg_pw_res" + std::to_string(i);
    std::string res;
    if (!find_key(key.c_str(), &res)) {
      log_error("scorecalc::score_category_base::multi_score_pw_calculator cannot find \"%s\" pw res cfg.", key.c_str());
      return scom::ret_code(scom::ec::cfg_item_missing);
    }
    auto* pw = typed_res<sres::pw_res_i>(map_stg::find_package(package_name.c_str()), answer_model(res));
    if (!pw) {
      log_error("scorecalc::score_category_base::multi_score_pw_calculator cannot find \"%s\" pw res in pack.", res.c_str());
      return scom::ret_code(scom::ec::res_not_exist);
    }
    float v = scores[i];
    if (const int r = Get_feature_pw(pw, "score", &v, -32767.0f, 32767.0f)) {
      log_error("scorecalc::score_category_base::multi_score_pw_calculator pw failed for \"%s\"", res.c_str());
      return r;
    }
    scores[i] = v;
    log_info("scorecalc::score_category_base::multi_score_pw_calculator score[%d] is %f.", static_cast<int>(i),
             static_cast<double>(v));
  }
  return 0;
}

// An empty list and an unknown strategy name both leave the score at 0 and still return 0, so the
// caller sees no failure. A missing or empty type in the configuration means "score_itg_max".
int score_category_base::multi_score_integration(float& score, const std::vector<float>& scores) {
  perf_timer timer("scorecalc::score_category_base::multi_score_integration");
  score = 0;
  std::string type;
  if (!find_key("socre_itg_type", &type) || type.empty()) type = "score_itg_max";
  if (scores.empty()) return 0;
  score_itg_stra_i* s = score_integration_factory::instance().find(type.c_str());
  if (!s) {
    log_warning("scorecalc::score_category_base::multi_score_integration \"%s\" names no strategy", type.c_str());
    return 0;
  }
  std::vector<int> used;
  score = s->integrate(scores, used);
  for (int i : used) log_info("scorecalc::score_category_base::multi_score_integration using score(%d)", i);
  return 0;
}

// Null entries are passed over here, but the three loops below call through each pointer, so a
// list given to them must hold none.
score_category_i* find_category(const category_list& list, const std::string& name) {
  for (score_category_i* c : list)
    if (c && name == c->name()) return c;
  return nullptr;
}

// Every category gets its turn even after one has failed. The codes are ORed, so only 0 has a
// clear meaning; a nonzero result may mix several codes.
int for_each_category_ready(const category_list& list) {
  int r = 0;
  for (score_category_i* c : list) r |= c->ready();
  return r;
}
// The list order is the order of calculation, so a category that reads what another stores in the
// tree has to stand behind it.
int for_each_category_calc(const category_list& list) {
  int r = 0;
  for (score_category_i* c : list) r |= c->calc();
  return r;
}
int for_each_category_reset(const category_list& list) {
  int r = 0;
  for (score_category_i* c : list) r |= c->reset();
  return r;
}

const eftr::score_list* node_features(const void* node, const char* name) {
  eftr::score_list* list = nullptr;
  // The cast trusts the caller to pass a pointer that was a DOMElement pointer before it became
  // void, since nothing can adjust or check it here.
  auto* element = static_cast<DOMElement*>(const_cast<void*>(node));
  if (!element || get_private_attr_data(name, element, &list) != 0) return nullptr;
  return list;
}

}  // namespace scorecalc
