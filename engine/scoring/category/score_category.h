#pragma once
// Score categories of the score mapping: each turns the features of one answered item into a
// score. score_category_base fixes the order of preparation (ready -> load_model) and computation
// (calc: acquire_eftr, then map_score and adjust_score when every feature is valid, then
// output_score), finds the item's papers, gathers the features, adjusts and clamps the score, and
// offers the shared routines the concrete categories combine in their map_score:
//   single_score_calculator / multi_score_any_calculator: up to five scores per resource kind
//     ("score_itg_lr_res"1..5 -> linear, "score_itg_cart_res" -> cart, "score_itg_smor_res" ->
//     smor) through the mapping strategy controller;
//   multi_score_pw_calculator: scores 1..n-1 through piecewise resources "score_itg_pw_res"i;
//   multi_score_integration: the list into one score by the strategy "socre_itg_type"
//     (default "score_itg_max").
// A category's keys are looked up in "score_mapping\<name>" of the category, module and own units.
// The speech network's note on the recognised paper (engine/data/pools/network_evidence.h) picks the
// package's models: an answer without the network's evidence is scored by the models fitted before
// the network ("<name>_no_network", where the package holds one), and an answer the network ran on
// and heard no word of scores 0 (adjust_score). The regression categories (the read-aloud totals,
// sub-scores and word scores) also score 0 an answer the off-topic check refused without the
// network's evidence.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/pools/network_evidence.h"
#include "engine/data/score_list.h"
#include "engine/scoring/mapping/mapping_strategies.h"

class paper_info_mgr_i;

namespace scorecalc {

struct submod_data;

// A res_alias entry: strategy type code (0 lr, 4 cart, 5 smor, -1 none), primary and default name.
struct res_alias_entry {
  int type = -1;
  std::string primary, secondary;
};

class score_category_i {
 public:
  virtual ~score_category_i() = default;
  virtual void set_submod_data(submod_data* env) = 0;
  virtual const char* name() = 0;
  virtual int ready() = 0;
  virtual int calc() = 0;
  virtual int reset() = 0;
  virtual int load_model() = 0;
  virtual int acquire_eftr() = 0;
  virtual int map_score() = 0;
  virtual int adjust_score() = 0;
  virtual int output_score() = 0;
  virtual int clear_eftr() = 0;
  virtual bool is_eftr_ready() = 0;
};

class score_category_base : public score_category_i {
 public:
  explicit score_category_base(std::string name) : name_(std::move(name)) {}
  ~score_category_base() override = default;
  score_category_base(const score_category_base&) = delete;
  score_category_base& operator=(const score_category_base&) = delete;

  void set_submod_data(submod_data* env) override { env_ = env; }
  const char* name() override { return name_.c_str(); }
  int ready() override;
  int calc() override;
  int reset() override { return clear_eftr(); }
  int load_model() override;
  int acquire_eftr() override;
  int map_score() override { return 0; }
  int adjust_score() override;
  int output_score() override { return 0; }
  int clear_eftr() override {
    features_.clear();
    return 0;
  }
  bool is_eftr_ready() override;

  int single_score_calculator(const feature_vector& features, std::vector<float>& scores);
  int multi_score_any_calculator(const feature_vector& features, std::vector<float>& scores);
  int multi_score_pw_calculator(std::vector<float>& scores);
  int multi_score_integration(float& score, const std::vector<float>& scores);
  // One score clamped to [low, high]; with the flag set a score landing exactly on high is lowered
  // by (|unclamped| * 1000 mod 100) thousandths (or a random amount below 0.1 for unclamped -1).
  static void clamp_score(float& value, int flag, float unclamped, float low, float high, float ratio);
  static void clamp_scores(std::vector<float>& scores, float low, float high);

  // The category's section, "score_mapping\<name>".
  std::string section() const { return "score_mapping\\" + name_; }
  // A key of the category's section from the category, module or own unit.
  bool find_key(const char* key, std::string* value) const;

  float score() const { return score_; }
  const feature_vector& features() const { return features_; }
  std::map<std::string, res_alias_entry>& res_alias() { return res_alias_; }

 protected:
  int score_calculator(const char* who, const char* kind, int type, const feature_vector& features,
                       std::vector<float>& scores, bool* stop);
  // The package model to score this answer with for a model name of the configuration.
  std::string answer_model(const std::string& name) const;
  // Whether a model the category scores this answer with may read the feature: true unless every
  // model the section names ("score_itg_lr_res1".. and "lr_res_default") is a linear model of the
  // package that has no weight for it (another kind of model, or one not found, may read anything).
  bool models_may_read(const std::string& feature) const;
  // Refused as off-topic and scored without the network's evidence: the models fitted before the
  // network give another text's reading the marks of a right one (a chapter of other texts 5.0),
  // so the read-aloud scores of such an answer are 0.
  bool refused_without_network() const { return refused_ && !evidence_.present; }
  std::string name_;
  submod_data* env_ = nullptr;
  paper_info_mgr_i* paper_node_ = nullptr;
  paper_info_mgr_i* rec_paper_ = nullptr;
  netev::answer_evidence evidence_;  // the network's note on rec_paper_ (load_model)
  bool refused_ = false;             // the off-topic check's verdict on rec_paper_ (load_model)
  const eftr::score_list* eftr_items_ = nullptr;
  std::map<std::string, res_alias_entry> res_alias_;
  map_stg::mapping_stra_ctrl stra_ctrl_;
  feature_vector features_;
  float score_ = 0;
  bool defend_max_ = false;
  float score_scale_ = 1.0f;
  float score_offset_ = 0.0f;
  int use_standard_ = 0;
};

// A category's configuration record: its own item's, else the group's.
template <class R>
const R& item_cfg(const std::map<std::string, R*>& items, const std::string& name, const R& group) {
  const auto it = items.find(name);
  return it != items.end() && it->second ? *it->second : group;
}

// The feature list stored on node under name ("score_eftr"), or null.
const eftr::score_list* node_features(const void* node, const char* name = "score_eftr");

using category_list = std::vector<score_category_i*>;

score_category_i* find_category(const category_list& list, const std::string& name);
int for_each_category_ready(const category_list& list);
int for_each_category_calc(const category_list& list);
int for_each_category_reset(const category_list& list);

}  // namespace scorecalc
