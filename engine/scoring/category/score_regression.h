#pragma once
// Regression score categories: scores by linear, cart and smor models over the answer's features.
//   score_regression_chpt: a whole chapter; models may come from the paper's own text
//     ("use_ppr_res": a node named by "lr_ppr_res_type" / "cart_ppr_res_type" /
//     "smor_ppr_res_type" whose "content" is a model text, loaded into a new resource of the
//     default's kind under the node name and a unique tag, removed again by reset). The final
//     piecewise step uses res_alias["pw_ppr_res_type"], which prepare_ppr_res sets to the
//     module's "final_pw_res_default" (an empty default skips the step with a warning).
//   score_regression_muti_chpt: one of the named chapter sub-scores (its own section).
//   score_regression_sent / _word: the chapter's computation per "sentence" / "word" node of the
//     recognised paper; each node's own "score_eftr" list replaces the features, and the score
//     goes to "total_score" on the node.
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/scoring/category/score_category.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

struct score_regression_chpt_cfg;
struct score_regression_muti_chpt_cfg;

namespace scorecalc {

class score_regression_chpt : public score_category_base {
 public:
  explicit score_regression_chpt(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int adjust_score() override;
  int output_score() override;
  int reset() override;
  virtual int prepare_ppr_res();
  // One paper model of a kind (type code 0, 4 or 5) under primary; 0 also for an empty text.
  int create_ppr_res(int type, const std::string& node_name, const std::string& default_name, std::string* primary);

  const std::vector<float>& scores() const { return scores_; }

 protected:
  const score_regression_chpt_cfg& cfg() const;
  int read_chapter_features();
  std::vector<float> scores_;
};

class score_regression_muti_chpt : public score_category_base {
 public:
  explicit score_regression_muti_chpt(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int adjust_score() override;
  int output_score() override;
  int reset() override;

 private:
  const score_regression_muti_chpt_cfg& cfg() const;
  std::vector<float> scores_;
};

// The node variants: level "sentence" or "word".
class score_regression_node : public score_regression_chpt {
 public:
  score_regression_node(std::string name, const char* level) : score_regression_chpt(std::move(name)), level_(level) {}
  int load_model() override;
  int calc() override;
  int output_score() override;

 private:
  const char* level_;
  DOMElement* cur_node_ = nullptr;
};

class score_regression_sent : public score_regression_node {
 public:
  explicit score_regression_sent(std::string name) : score_regression_node(std::move(name), "sentence") {}
};
class score_regression_word : public score_regression_node {
 public:
  explicit score_regression_word(std::string name) : score_regression_node(std::move(name), "word") {}
};

// The share of the recognised paper's words coded as read right (dp_message 0): a word left out
// (16) or said as another word (128) is not read right; a word heard beside the paper's (32, 64)
// is none of its words. 1 without words.
float paper_words_read_right(paper_info_mgr_i* rec);

// The category of a configured name (base, regression, rule, percentage, sentence-tree,
// free-reading, imitation), or null for a name of no row.
score_category_i* create_category(const std::string& name);

}  // namespace scorecalc
