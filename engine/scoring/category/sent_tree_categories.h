#pragma once
// Score categories that combine sentence and chapter evidence through linear models of the
// mapping strategy controller:
//   score_sent_tree_perc_chpt ("perc_total_flu_score"): the mean of the listed root features and
//     "avg_sent_score" (the sentences' mean of their own features of the second list) x 1.
//   score_sent_tree_perc_chpt_1 ("perc_total_acc_1_score", "perc_total_std_1_score",
//     "perc_total_flu_1_score", "perc_total_1_score"): global, high and low models blended by the
//     global score, with restricted features, deletion and insertion deductions; per word paper,
//     per sentence (word-weighted mean) or per chapter (the rule score for short sentences).
//   score_subitem_free_reading ("score_subitem_free_reading_acc", "_flu", "_speed"): one linear
//     model of "lr_res_default", the first for a search paper ("is_search_paper"), else the second.
// Chosen behaviour: empty name lists and passes without sentences give 0; an empty
// "lr_res_default" is 23 "无效配置".
#include <string>

#include "engine/scoring/category/score_category.h"

struct score_sent_tree_perc_chpt_cfg;
struct score_sent_tree_perc_chpt_1_cfg;
struct score_subitem_free_reading_cfg;

namespace scorecalc {

// The mean of the named items (names trimmed; 0 for no names): 0, or -1 for a missing item.
int map_percent_score(const std::vector<std::string>& names, const eftr::score_list& items, float* mean);

class score_sent_tree_perc_chpt : public score_category_base {
 public:
  explicit score_sent_tree_perc_chpt(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int adjust_score() override;
  int output_score() override;
  int reset() override;

 private:
  const score_sent_tree_perc_chpt_cfg& cfg() const;
};

class score_sent_tree_perc_chpt_1 : public score_category_base {
 public:
  explicit score_sent_tree_perc_chpt_1(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int output_score() override;
  int reset() override;

  int load_score_res();
  int lr_score(const eftr::score_list& items, float* s, int* n);
  int chapter_lr_score(const eftr::score_list& items, float* s, int* n);
  int rule_score(const eftr::score_list& items, float* s, int* n) const;
  static float blend(float g, float h, float l, bool flu);
  int restrict_ftr(eftr::score_list* items) const;
  static void restrict_value(float* value, int type, float min, float max);

 private:
  const score_sent_tree_perc_chpt_1_cfg& cfg() const;
  const std::string& package() const;
};

class score_subitem_free_reading : public score_category_base {
 public:
  explicit score_subitem_free_reading(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int adjust_score() override;
  int output_score() override;
  int reset() override;

 private:
  const score_subitem_free_reading_cfg& cfg() const;
};

// The sentence-tree or free-reading category of that name, or null.
score_category_i* create_sent_tree_category(const std::string& name);

}  // namespace scorecalc
