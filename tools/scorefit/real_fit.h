#pragma once
// The fits of the real-speech set (real_set.h): what the shipped chains gave the fitting part's
// answers outside its adaptation half (the set's feature table, real_score.h, scorefit_real_table's)
// teaches the models; the held-out part measures them.
//
// The off-topic model "rej_svm" (read_sentence and read_word's stra_nonsense_base): an RBF C-SVC
// (nonsense.h: fit_svc, cost 1) over the rejection features, fitted on every reading of the
// paper's own text (read right, with a word misread, mispronounced, skipped or inserted, the
// first half of it; the single words read right or as a one-phone partner) against another
// prompt's text (and another single word) read. A reading that stops early is the paper's text:
// rho is lowered, when needed, until at most one in a hundred training answers of a correct or
// incomplete reading falls at or below 0, so that the rejection does not fire on what the paper
// asked for.
//
// The off-topic model of single words "rej_svm_word" (read_word's stra_nonsense_base): the same fit
// on the single words alone (read right or as a one-phone partner against another word read), over
// what the network heard of the word and the phone ear's lead of the word over its best other
// reading ("ctc_ear_lead"), which read_sentence's model does not read.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/real_score.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/score.h"

namespace scorefit {

// An answer's off-topic label: true for a reading of the paper's own text, false for another
// text read, none for a kind that teaches nothing.
std::optional<bool> real_nonsense_label(const real_manifest_row& r);

constexpr double k_real_must_pass_miss = 0.01;

// Which off-topic model a fit makes: its resource name and file title, and the set ("sentence",
// "word") whose rows it fits on and is measured on (empty: every set).
struct real_nonsense_model {
  std::string name, title, only_set;
};
extern const real_nonsense_model k_real_rej_svm;
extern const real_nonsense_model k_real_rej_svm_word;

struct real_nonsense_fit {
  std::vector<std::string> names;
  svc_model svm;
  std::string text;  // the model's resource file
  int on_rows = 0, off_rows = 0;
};

// Labelled rows of another set to fit on beside the real ones (the synthetic answer set's training
// answers, nonsense.h: nonsense_label), so that the model keeps telling those too.
// How many times each synthetic row counts beside the real ones (the synthetic set has 112
// training answers, the real one about 3,900); the reported training counts count it so.
constexpr int k_real_espeak_weight = 25;

struct labelled_rows {
  std::vector<std::map<std::string, double>> rej;
  std::vector<bool> on_topic;
};

// Fits on the rows that teach the score fits (real_score_training: the fitting part outside its
// adaptation half, let through by the audio checks) of the model's set, and on the rows of more, over
// the names given (a name must be finite on every row).
real_nonsense_fit fit_real_nonsense(const std::vector<real_table_row>& rows, const std::vector<std::string>& names,
                                    const labelled_rows& more = {}, const real_nonsense_model& model = k_real_rej_svm);

// The rejection features of the shipped rej_svm's fit (read_sentence and read_word's
// rej_eftr_list).
extern const std::vector<std::string> k_real_rej_features;
// Those of rej_svm_word's fit (read_word's rej_eftr_list).
extern const std::vector<std::string> k_real_word_rej_features;

// How a model tells the training or the held-out answers (real_score_measured): by kind ("sentence
// correct", ..., "word other"), answers and those at or below threshold; only_set keeps one set's.
std::map<std::string, std::pair<int, int>> real_rejections(const svc_model& m, const std::vector<real_table_row>& rows,
                                                           bool held_out, double threshold = 0.0,
                                                           const std::string& only_set = "");

// The off-topic threshold ("svm_threshold" of stra_nonsense_base: off-topic when the check's value
// is at or below it) on the real-speech set's values of the shipped rej_svm (the table's off-topic
// value column for the sentences; for the single words, which read_word checks with rej_svm_word,
// rej_svm's value of their features): the highest threshold (a 32-bit float between two neighbouring training
// values) at which at most k_real_on_topic_rejected of the training readings of the paper's own
// text (real_nonsense_label true) are rejected, so that the check keeps the right readings' goal;
// train holds its training figures (off-topic answers as the class to flag), held the held-out
// ones at it, held_at_shipped the held-out ones at the threshold given as the one shipped before.
// No training values of either class: train is empty.
constexpr double k_real_on_topic_rejected = 0.02;
svm_threshold_fit fit_real_svm_threshold(const std::vector<real_table_row>& rows, double shipped_threshold,
                                         const svc_model& rej_svm);

// The manifest's "[svm threshold]" section: what the threshold was fitted from (the table's and the
// shipped rej_svm's digests), the shipped and the fitted threshold, the fitted one's training
// figures and the held-out ones at the shipped threshold ("held_out_off_topic_found",
// "held_out_on_topic_rejected": the figures a refit is compared with).
extern const std::vector<std::string> k_real_threshold_tool_sources;
std::string real_threshold_manifest_section(const std::string& tool_hash, const std::string& table_text,
                                            const std::string& rej_svm_text, double shipped, const svm_threshold_fit& f);

}  // namespace scorefit
