#pragma once
// Score categories that compute by fixed rules from the features and the scores earlier steps
// wrote into the rec paper, with no model resource. Several branch on the paper type, the name of
// the standard paper's root ("read_word", "read_sentence", "read_chapter", "topic").
//   score_rule_syll_word ("score_rule_word", "score_rule_syll"): per word ("total_score") or
//     syllable ("syll_score") of the rec paper, the accuracy feature the paper type chooses (a
//     word paper's syllable with serr_msg bit 0x800 keeps 0.76 of it); nodes whose dp_message is
//     32 or 64 are skipped.
//   score_perc_rule_chpt: a word paper's mean word total as "accuracy_score"; a chapter's and a
//     sentence's sentence totals from accuracy and fluency (and standard with five or more
//     standard words, kept for the object's life), the root's total their mean.
//   score_perc_rule_chpt_1 ("rule_perc_score"): topic "speeking_speed" and "accuracy_score"
//     (word_hit123 x 5), and "phone_score" = 1.75 x rsp_gwpp + 6.25, all on [0, 5].
//   score_percent_chpt ("perc_total_acc_score", "perc_total_integ_score"): the mean of the listed
//     features x 5 under score_name (an empty list scores 0).
//   score_sent_rule_chpt ("perc_sent_rule_score"): 5 when every keyword sentence (the paper's
//     "keywords" answer ids) is read above right_threshold, 0 when another sentence is read above
//     wrong_threshold; a repeated sentence index counts once.
#include <string>
#include <vector>

#include <xercesc/util/XercesDefs.hpp>

#include "engine/scoring/category/score_category.h"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END
using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;


struct score_percent_chpt_cfg;
struct score_sent_rule_chpt_cfg;


namespace scorecalc {

// The paper type: the name of the standard paper's root ("" without one).
std::string paper_type_of(paper_info_mgr_i* paper);
// The nodes of a level of a paper tree (below parent), in tree order.
// The nodes of level below parent in tree order; kind 0 is every node, paper_info_mgr_i::kind_paper
// only those of the paper's text (no silence, filler or short pause the alignment put between).
std::vector<DOMElement*> nodes_below(paper_info_mgr_i* paper, DOMElement* parent, const char* level, int kind = 0);
std::vector<DOMElement*> nodes_at(paper_info_mgr_i* paper, const char* level);
// The first item of that name of a list (0 when absent or no list; *found tells which).
float item_value(const eftr::score_list* list, const char* name, bool* found = nullptr);
// A stored 32-bit integer of a paper node (0 when absent; the read's code ORed into *rc) and a
// stored text ("" when absent).
std::int32_t paper_int(DOMElement* node, const char* name, int* rc = nullptr);
std::string paper_text(DOMElement* node, const char* name);
// The rec paper root's own feature list for the chapter categories: 0, or -1 without one.
int root_features(paper_info_mgr_i* rec, const eftr::score_list** out);

class score_rule_syll_word : public score_category_base {
 public:
  explicit score_rule_syll_word(std::string name) : score_category_base(std::move(name)) {}
  int calc() override;
  int map_score() override;
  int output_score() override;
  int mode() const { return mode_; }

 private:
  bool words() const { return name_ == "score_rule_word"; }
  DOMElement* cur_node_ = nullptr;
  int mode_ = 0;
};

class score_perc_rule_chpt : public score_category_base {
 public:
  explicit score_perc_rule_chpt(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int output_score() override;
  int reset() override;
  int use_standard() const { return use_standard_; }

 private:
  int sentence_pass();
};

class score_perc_rule_chpt_1 : public score_category_base {
 public:
  explicit score_perc_rule_chpt_1(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int reset() override;
};

class score_percent_chpt : public score_category_base {
 public:
  explicit score_percent_chpt(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int adjust_score() override;
  int output_score() override;
  int reset() override;

 private:
  const score_percent_chpt_cfg& cfg() const;
};

class score_sent_rule_chpt : public score_category_base {
 public:
  explicit score_sent_rule_chpt(std::string name) : score_category_base(std::move(name)) {}
  int load_model() override;
  int map_score() override;
  int output_score() override;
  int reset() override;

 private:
  const score_sent_rule_chpt_cfg& cfg() const;
};

// The rule category of that name, or null.
score_category_i* create_rule_category(const std::string& name);

}  // namespace scorecalc
