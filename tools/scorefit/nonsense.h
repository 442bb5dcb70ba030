#pragma once
// The nonsense target of the score fitter: support-vector classifiers that tell an off-topic
// answer (another paper's sentence read) from an answer to the paper, over the rejection features
// ("rej_eftr"), in the text form the exception checks' nonsense strategies load: the feature names,
// then the means as the "max" list and the scales as the "min" list (each feature standardised as
// (value - mean) / scale), the kernel, rho as "threshold" and the support vectors. The decision
// value is positive for an answer to the paper; the strategies reject at or below their threshold
// (0 in the shipped units). Every fit is deterministic: the same rows give the same bytes.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/scorefit/answer_set.h"

namespace scorefit {

// A number as text that round-trips through the engine's text reader (atof into a double).
std::string exact(double v);

// Named values as the score fitter's tables write them: "name=value " for each (exact values),
// and back: false (out partly filled) when a field lacks its name or "=", or its value is not a
// finite number.
std::string named_values(const std::map<std::string, double>& values);
bool read_named_values(const std::string& text, std::map<std::string, double>* out);

// The engine's kernel numbers.
constexpr int k_kernel_linear = 0, k_kernel_rbf = 2;

// A two-class SVM over standardised features: z[i] = (x[i] - mean[i]) / scale[i] (0 for a zero
// scale), value = sum(coef[k] * K(z, sv[k])) - rho, computed in the engine's precision (floats,
// products summed in extended precision).
struct svc_model {
  std::vector<std::string> names;
  std::vector<double> mean, scale;
  int kernel = k_kernel_rbf;
  double gamma = 0.0, rho = 0.0;
  std::vector<double> coef;
  std::vector<std::vector<double>> sv;  // standardised, every dimension
  double value(const std::vector<double>& x) const;
};

// C-SVC through libsvm (RBF with gamma 1 / dimensions, or linear), cost c; the off-topic class is
// weighted by the ratio of the classes so that both weigh the same. on_topic[n] labels row n. A
// linear model is kept as one support vector (the weights) of coefficient 1. Then rho is lowered,
// when needed, so that at most max_false_rejection of the on-topic rows have a value at or below
// 0. No rows of either class gives an empty model (dimension 0).
svc_model fit_svc(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                  const std::vector<bool>& on_topic, int kernel, double c, double max_false_rejection = 0.05);

// The resource file of the model (svm type 10): head and data carry the kernel, so the text loads
// from a file and, without its head, from a paper's model text. The two per-feature lists hold the
// means and scales (standardise: the nonsense strategies' reading), or the same scaling as the
// bounds max = mean + scale, min = mean - scale (min_max: the detectors' reading, which maps x to
// 2 (x - max) / (max - min) + 1, that is (x - mean) / scale).
enum class svc_lists { standardise, min_max };
std::string svc_file(const std::string& name, const std::string& description, const svc_model& m,
                     svc_lists lists = svc_lists::standardise);
// The model of an svm resource file in svc_file's standardised form (its [data] section); empty
// (no names) with *error saying what breaks the form.
svc_model read_svc_file(const std::string& text, std::string* error);

// What an answer of the set teaches the nonsense models: true for an answer to the paper (read
// clean or with few edits: rate at most 0.2), false for an off-topic one, none for the rest
// (silences are the audio checks', heavy edits neither clearly on nor off the topic).
std::optional<bool> nonsense_label(const answer& a);

// The three shipped models: "rej_svm" (RBF, cost 1: the base strategy's and the first of the two
// SVMs), "rej_svm_2" (linear, cost 1: the second of the two SVMs, consulted when the first
// passes) and "rej_vsm_svm" (RBF, cost 10: the first stage of the VSM strategy).
struct nonsense_models {
  std::vector<std::string> names;  // the features used: finite and not constant over the rows
  svc_model svm, svm_2, vsm_svm;
  std::string svm_text, svm_2_text, vsm_svm_text;
  std::size_t on_rows = 0, off_rows = 0;
};

// Fits the models on the answers n of set with use[n] and a label, rej[n] their rejection
// features (a missing name counts 0).
nonsense_models fit_nonsense(const std::vector<answer>& set, const std::vector<std::map<std::string, double>>& rej,
                             const std::vector<bool>& use);

// How a model tells the answers n with use[n] and a label: off-topic answers at or below 0
// (detected) and answers to the paper at or below 0 (falsely rejected).
struct nonsense_rates {
  int off = 0, off_flagged = 0, on = 0, on_flagged = 0;
};
nonsense_rates rates_of(const svc_model& m, const std::vector<answer>& set,
                        const std::vector<std::map<std::string, double>>& rej, const std::vector<bool>& use);

// The answers of the set a table holds (found[n]) on each side of the set's split by sentence text
// (training_split with the set's seed).
void split_found(const std::vector<answer>& set, const std::vector<bool>& found, std::vector<bool>* use_train,
                 std::vector<bool>* use_held);

// A check's threshold at its equal-error point. The check flags a value at or below the threshold
// (flag_at_or_below: the SVM strategies' "score <= svm_threshold") or at or above it (the hit
// thresholds: "title_word_hit >= title_hit_threshold", "antikeyword_hit2 >= ..."). Over the values
// of the answers the check should flag and of those it should pass, the threshold is taken between
// two neighbouring distinct values (or a margin beyond the outermost) where the share of the
// flagged class it misses and the share of the passed class it flags are closest; among equally
// close points the one with the fewer errors, then the one that flags less. It is
// rounded to a 32-bit float (the engine reads its thresholds so) that still separates the same
// values. No values of either class gives nullopt.
enum class threshold_side { flag_at_or_below, flag_at_or_above };
struct threshold_point {
  double threshold = 0.0;
  int flagged = 0, flagged_found = 0, passed = 0, passed_flagged = 0;
};
bool flags(threshold_side side, double threshold, double value);
std::optional<threshold_point> equal_error_threshold(const std::vector<double>& to_flag, const std::vector<double>& to_pass,
                                                     threshold_side side);
// How a threshold does on values: the counts of threshold_point at that threshold.
threshold_point threshold_rates(double threshold, const std::vector<double>& to_flag, const std::vector<double>& to_pass,
                                threshold_side side);
// The share a threshold gets right, each class weighing the same: the figure the refit is
// compared on (0 when a class has no values).
double balanced_share(const threshold_point& p);
// A float threshold as the .cfu files carry it: the shortest text that reads back as the same
// 32-bit float.
std::string float_text(double v);

// The off-topic SVM's threshold ("svm_threshold" of stra_nonsense_base: off-topic when the
// decision value is at or below it) at the equal-error point of the training answers with a label
// (nonsense_label), from the decision values the engine wrote ("svm_res_1" of each answer's
// "svm_result_str", a table of rej_table_line lines); the held-out answers' figures at that
// threshold, and at the threshold given as the one shipped before. No training values of either
// class: train is empty.
struct svm_threshold_fit {
  std::optional<threshold_point> train;
  threshold_point held, held_at_shipped;
};
svm_threshold_fit fit_svm_threshold(const std::vector<answer>& set, const std::vector<std::map<std::string, double>>& values,
                                    const std::vector<bool>& use_train, const std::vector<bool>& use_held,
                                    double shipped_threshold);

// The rejection-feature table: one line an answer, "index<TAB>name=value name=value ...".
std::string rej_table_line(std::size_t index, const std::map<std::string, double>& rej);
// Reads a table of count answers; lines that do not parse or lie outside are skipped, and the
// answers found are marked in *found.
std::vector<std::map<std::string, double>> read_rej_table(const std::string& text, std::size_t count,
                                                          std::vector<bool>* found);

// The off-topic check of free answers ("rej_svm_free" of the topic and retell units): an RBF C-SVC,
// cost 1, over the rejection features below that vary over the rows of a table (read_rej_table's
// form), each row's "answer_kind" 1 (another prompt's answer) off-topic, every other kind (0 the
// prompt's answer, 2 a part of it) on-topic; rho lowered so that at most 2 % of the on-topic rows
// fall at or below 0. Rows without "answer_kind" are left out.
extern const char k_free_offtopic_features[];
svc_model fit_free_offtopic(const std::vector<std::map<std::string, double>>& rows);
// The model's resource file.
std::string free_offtopic_file(const svc_model& m);

// What the off-topic rules find on such a table, real and synthetic ("synthetic" 1) answers apart:
// the model fitted on the whole table, and the share of the heard words outside the paper's
// reference answers ("oov_share") at or above 0.5 and at 1 (nothing heard is in them). For each,
// the right answers rejected, the partly right ones and another prompt's answers found, as
// "k of n". The manifest section "[free answers off-topic]" holds them.
std::string free_offtopic_section(const std::string& table_text);

}  // namespace scorefit
