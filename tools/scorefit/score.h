#pragma once
// The read-aloud score models of package "en" (score_lr, score_final_pw, the four sub-score models
// score_acc_lr, score_flu_lr, score_itg_lr, score_std_lr, and the word model score_word_lr), fitted
// on the training sentences of the answer set (answer_set.h) from a table of what the sentence
// chain gave each answer: its score and rejection features, its exception and its recognised
// words with their own features. The score road test writes the table through the engine; the
// fitter program's score target and calibration_fresh fit from the committed copy of it
// (data/engine/fit/tables/read_sentence.tsv).
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/fit.h"

namespace scorefit {

// What the sentence chain gave one answer.
struct score_row {
  std::map<std::string, double> score_features, rej_features;
  float total = -1;
  float sub[4] = {-1, -1, -1, -1};  // accuracy, fluency, integrity, standard on the paper's root
  int exception = -1;               // -1: the answer is not in the table
  // The off-topic check's decision value ("svm_res_1" of the item's "svm_result_str"); NaN when the
  // check wrote none. (Not in score_table_line's lines.)
  double svm_value = std::numeric_limits<double>::quiet_NaN();
  // A score feature the engine marked not valid (a posterior average without a spoken phone):
  // the score mapping then leaves the total at 0.
  bool invalid_score_feature = false;
  // The recognised paper's spoken words in order: content, dp_message, the word's score
  // features and the total_score the engine wrote on it.
  struct word {
    std::string content;
    int dp_message = 0;
    float total = -1;
    std::map<std::string, double> features;
  };
  std::vector<word> words;
};

// A word the speech network heard that the paper lacks, as the result reports it: coded 32, with
// no units and so no features (the alignment's inserted words carry theirs). No word to fit on.
inline bool network_inserted(const score_row::word& w) { return w.dp_message == 32 && w.features.empty(); }

// A word of the recognised paper that stands for speech (not a silence or filler, nor the
// leading and trailing silence and filler of the sentence).
bool spoken_word(const std::string& content);

// The table: one line an answer, "index<TAB>total,accuracy,fluency,integrity,standard<TAB>
// exception<TAB>score features<TAB>rejection features<TAB>words", each feature list
// "name=value " pairs, the words "content|dp|total|name=value,...;" each, and "<TAB>invalid" when
// a score feature was not valid.
std::string score_table_line(std::size_t index, const score_row& row);
// The rows of answers 0 to count-1; an answer without a line (or whose line does not parse) keeps
// exception -1.
std::vector<score_row> read_score_table(const std::string& text, std::size_t count);
// The table with the scores left out (totals and sub-scores 0): the features only, which do not
// depend on the models the chain ran with. The committed table is in this form.
std::string score_feature_table(const std::vector<score_row>& rows);

// The values of a feature map in the order of names (0 for a name not in the map).
std::vector<double> feature_row(const std::map<std::string, double>& m, const std::vector<std::string>& names);

// A sub-score: what it reads and the answers' edits it answers for.
struct score_sub {
  const char* file;      // resource name
  const char* what;      // description
  const char* kinds;     // the edit kinds that lower it ("" every kind)
  const char* features;  // the score features it reads, '|' separated ("" every feature)
};
extern const score_sub k_score_subs[4];
// The '|' separated names of a list (empty ones left out).
std::vector<std::string> split_bars(const std::string& text);

// The target of a sub-score for an answer: 5 less the edit's share when the edit is one the
// sub-score answers for, 5 otherwise; 0 for a silence or another sentence.
double sub_target(const answer& a, const score_sub& s);

// For each recognised word of an answer, whether it was read as the paper has it: the word is on
// a longest common subsequence of the paper's words and the words said (a silence and another
// sentence read: no word is).
std::vector<bool> words_read(const answer& a, const std::vector<score_row::word>& words);

// The fitted models and their text forms (the tree, the SVR and the split-linear model are fitted
// and measured, not shipped).
struct score_models {
  linear_model lr;
  // The sub-scores (accuracy, fluency, integrity, standard) and the per-word model.
  linear_model sub[4], word;
  std::string sub_text[4], word_text;
  // The word score below which a word counts as marked: the tenth percentile of the engine's
  // scores (the word model through the final map) of the training answers' words read right.
  double word_mark = 0.0;
  cart_model cart;
  svr_model smor;
  split_linear_model sl;
  std::vector<piece> pw;
  double lambda = 1.0;
  std::string lr_text, pw_text, cart_text, smor_text, sl_text;
  // The seven shipped files: name (without ".txt") and text, in a fixed order.
  std::vector<std::pair<std::string, const std::string*>> shipped() const;
};

// The names whose values stay in a finite range over the rows (|value| <= 1e6): a likelihood
// without frames sits at the lowest float, which a linear model cannot weigh in 32-bit arithmetic.
std::vector<std::string> finite_feature_names(const std::vector<std::string>& names,
                                              const std::vector<std::vector<double>>& x);
// Each row's prediction by the ridge regression (penalty lambda) fitted on the rows of the other
// three folds (fold: group modulo 4).
std::vector<double> out_of_fold_ridge(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                                      const std::vector<double>& y, const std::vector<int>& group, double lambda);
// The ridge penalty of the grid 0.1, 1, 10, 100 with the best mean Spearman rho of the predictions
// with y over four folds of the rows (fold: group modulo 4; ties: the first).
double choose_ridge_penalty(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                            const std::vector<double>& y, const std::vector<int>& group);

// The answers of the training sentences: 70 % of the set's texts, drawn with the set's seed.
std::vector<bool> score_training(const std::vector<answer>& set);

// Fits the models on the answers marked in train (every row of the table must be there).
score_models fit_score(const std::vector<answer>& set, const std::vector<score_row>& table, const std::vector<bool>& train);

// The total the engine writes with the models for an answer the checks let through: the linear
// model through the final map, each clamped to 0-5; 0 when a score feature was not valid.
double score_total(const score_models& m, const score_row& row);
// A word's score the engine writes: the word model through the final map.
double word_score(const score_models& m, const score_row::word& w);

// The figures of the models over the answers marked in use, computed by the fitter on the
// table's features (as the engine computes them for an answer the checks let through).
struct score_figures {
  int spoken = 0;               // answers read (not a silence, not another sentence)
  double rho = 0.0;             // Spearman rho of the total against the edit rate over them
  double clean_mean = 0.0, lowest_clean = 5.0;
  int edited_words = 0, edited_marked = 0, clean_words = 0, clean_marked = 0;
};
score_figures score_figures_of(const score_models& m, const std::vector<answer>& set, const std::vector<score_row>& table,
                               const std::vector<bool>& use);

// The sources whose digest is the section's "tool_hash" (paths under the source root).
extern const std::vector<std::string> k_score_tool_sources;

// The calibration manifest's section of a fit (named section) from the table's text (the feature
// form): what made the models, their files' digests and the fitter's held-out figures. tool_hash
// is the digest of k_score_tool_sources.
std::string score_manifest_section(const std::string& section, const std::string& tool_hash,
                                   const std::vector<answer>& set, const std::string& table_text,
                                   const std::vector<score_row>& table, const score_models& m,
                                   const std::vector<bool>& train);
// The manifest key of the held-out figure a refit must not fall behind: Spearman rho of the total
// against the edit rate (lower is better).
constexpr const char* k_score_refusal_key = "held_out_rho_total_edit_rate";

}  // namespace scorefit
