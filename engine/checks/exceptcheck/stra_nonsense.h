#pragma once
// The nonsense strategies: off-topic answers (0x7004 "乱说"), keyword misses (0x7023) and reading
// the question aloud (0x7022), from the rejection features ("rej_eftr") of the recognised paper's
// root.
//
// stra_nonsense_base ("stra_nonsense_base"): one SVM model, taken at init from "svm_res" in the
// package of res\package (none: 1281). ready binds the item's recognised paper, task paper
// ("NODE_PAPER") and rejection features (any missing: -1) and, with res\is_calc_edit_dist, the
// edit distance of the paper of "stra_distance\rec_paper_name" ("edit_dist" of its root; 1.0 when
// its "one_best" text is empty or missing). first_run clears a 0x7004 of an earlier pass (the
// evaluation's and the paper root's) and empties the SVM results. final_run scores the model
// ("svm_res_1"), rejects when score <= svm_threshold or, with the edit distance on, when
// distance_thr < edit distance; merges 0x7004 when rejected; writes "is_rejected" ("true" /
// "false") on the recognised paper's root; runs check_read_title when configured; writes
// "svm_result_str" on "NODE_RESULT".
//
// stra_nonsense_2_svm: two models chosen at every first_run (a paper's model text under the
// configured "node_name" replaces the package's default); the second is scored only when the
// first passes. stra_nonsense_vsm_svm: one model chosen the same way, then the named feature
// "vsm_svm_name" against vsm_svm_threshold (absent: no rejection); writes no "is_rejected".
//
// stra_nonsense_antikeywords_base ("stra_nonsense_antikeywords"): kw = "keyword_hit2", akw =
// "antikeyword_hit2" (last record; absent 0): 0x7023 when akw >= antikeywords_hit_threshold, or
// when kw >= keywords_hit_threshold and akw >= kw + 0.2. An answer whose words are not the
// speech network's (no "ctc_heard_words" on the recognised paper's root) is checked with the
// "_no_network" pair where the section gives one (the thresholds fitted on the decoder's words).
//
// Models made from a paper belong to the strategy: they leave the package when the next
// evaluation's models are chosen, and at fini and reset. Scoring standardises each feature with
// the model's mean list (its first value list) and scale list (its second); a model of dimension 0
// or above 3000, or one the classifier refuses, gives no score: nothing is rejected or recorded.
#include <optional>
#include <string>
#include <vector>

#include "engine/checks/exceptcheck/cfghelper_exceptcheck.h"
#include "engine/checks/exceptcheck/stra.h"
#include "engine/res/svm/svm_classifier.h"

namespace sres {
class SRes_Resource;
class svm_res_i;
}  // namespace sres

namespace exceptcheck {

// One SVM result of an evaluation.
struct svm_result_item {
  std::string name;
  float value = 0.0f;
  bool valid = true;
};

// A model in use: the package's default or one made from the paper (then owned by the strategy).
struct svm_model_ref {
  sres::SRes_Resource* res = nullptr;
  sres::svm_res_i* svm = nullptr;
  bool from_paper = false;
  explicit operator bool() const { return svm != nullptr; }
};

class stra_nonsense_base : public stra_i {
 public:
  stra_nonsense_base();
  ~stra_nonsense_base() override;

  int init() override;
  int fini() override;
  int reset() override;
  int ready() override;
  void set_submod_data(submod_data* data) override { data_ = data; }
  int run(int) override { return 0; }
  int first_run(int pass) override;
  int final_run(int pass) override;

  virtual int output_svm_to_tree();
  // A model made from the paper's element "node" whose "node_name" is paper_name, of the kind of
  // def and in its package: 0 with *out set, 0 with *out untouched when the paper has no such
  // text, 1282 without a default, 1281 when nothing could be made; a text that fails to load
  // gives that code, the new resource released at once.
  virtual int create_ppr_res(const svm_model_ref& def, svm_model_ref* out, const std::string& paper_name);
  // The model's decision value on the rejection features, or none (see above).
  virtual std::optional<double> calc_svm_score(sres::svm_res_i* model);
  virtual int check_read_title(float answer_threshold, float title_threshold);

  const std::vector<svm_result_item>& svm_results() const { return svm_results_; }
  int feature_count() const { return feature_count_; }
  const svm_model_ref& model() const { return model_; }

 protected:
  // The package's model of that name, or an empty reference.
  svm_model_ref default_model(const std::string& name) const;
  // Chooses a model: the paper's (paper_name) when it carries one, else the default.
  int choose_model(const std::string& res_name, const std::string& paper_name, svm_model_ref* out);
  // Removes a model made from a paper from its package; the reference is emptied.
  static void release_model(svm_model_ref* model);
  // Clears a 0x7004 of an earlier pass and empties the SVM results.
  void clear_nonsense();
  void add_result(const char* name, double value);
  // Writes "is_rejected" on the recognised paper's root.
  void write_rejected(bool rejected);

  submod_data* data_ = nullptr;
  svm_model_ref model_;
  // The package's model fitted before the speech network ("<svm_res>_no_network"), for an answer
  // without the network's evidence when model_ is the package's own (not the paper's).
  svm_model_ref no_network_model_;
  float features_[svm_sample::k_max_dim] = {};
  int feature_count_ = 0;
  paper_info_mgr_i* rec_inst_ = nullptr;
  paper_info_mgr_i* paper_inst_ = nullptr;
  const eftr::score_list* rej_eftr_ = nullptr;
  std::vector<svm_result_item> svm_results_;
  paper_info_mgr_i* dist_paper_ = nullptr;
  std::optional<float> edit_dist_;
  bool is_calc_edit_dist_ = false;
  float distance_thr_ = 0.0f;
};

class stra_nonsense_2_svm : public stra_nonsense_base {
 public:
  ~stra_nonsense_2_svm() override;
  int init() override;
  int fini() override;
  int reset() override;
  int first_run(int pass) override;
  int final_run(int pass) override;

 private:
  int load_res();
  std::string package_;
  stra_nonsense_2_svm_cfg cfg_;
  svm_model_ref first_, second_;
};

class stra_nonsense_vsm_svm : public stra_nonsense_base {
 public:
  ~stra_nonsense_vsm_svm() override;
  int init() override;
  int fini() override;
  int reset() override;
  int first_run(int pass) override;
  int final_run(int pass) override;

 private:
  int load_res();
  std::string package_;
  stra_nonsense_vsm_svm_cfg cfg_;
  svm_model_ref vsm_model_;
};

class stra_nonsense_antikeywords_base : public stra_i {
 public:
  int init() override;
  int fini() override { return 0; }
  int reset() override { return 0; }
  int ready() override;
  void set_submod_data(submod_data* data) override { data_ = data; }
  int run(int pass) override;
  int first_run(int pass) override;
  int final_run(int pass) override;

 private:
  submod_data* data_ = nullptr;
  float antikeywords_threshold_ = 0.0f, keywords_threshold_ = 0.0f;
  float antikeywords_no_network_ = 0.0f, keywords_no_network_ = 0.0f;
  paper_info_mgr_i* rec_inst_ = nullptr;
  const eftr::score_list* rej_eftr_ = nullptr;
};

}  // namespace exceptcheck
