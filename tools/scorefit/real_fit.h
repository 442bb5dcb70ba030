#pragma once
// The fits of the real-speech set (real_set.h): what the shipped chains gave the fitting part's
// answers (a table of score_table_line lines by the manifest's index, scorefit_real_table's) teaches
// the models; the held-out part measures them.
//
// The off-topic model "rej_svm" (read_sentence and read_word's stra_nonsense_base): an RBF C-SVC
// (nonsense.h: fit_svc, cost 1) over the rejection features, fitted on every reading of the
// paper's own text (read right, with a word misread, mispronounced, skipped or inserted, the
// first half of it; the single words read right or as a one-phone partner) against another
// prompt's text (and another single word) read. A reading that stops early is the paper's text:
// rho is lowered, when needed, until at most one in a hundred training answers of a correct or
// incomplete reading falls at or below 0, so that the rejection does not fire on what the paper
// asked for.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/score.h"

namespace scorefit {

// An answer's off-topic label: true for a reading of the paper's own text, false for another
// text read, none for a kind that teaches nothing.
std::optional<bool> real_nonsense_label(const real_manifest_row& r);

// The table's rows by manifest index (score.h lines; a line that does not parse is skipped).
std::map<std::size_t, score_row> read_real_table(const std::string& text);

constexpr double k_real_must_pass_miss = 0.01;

struct real_nonsense_fit {
  std::vector<std::string> names;
  svc_model svm;
  std::string text;  // the "rej_svm" resource file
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

// Fits on the answers of rows in the fitting part that the table holds and that the audio checks
// let through (exception 0 or 28676), and on the rows of more, over the names given (a name must be
// finite on every row).
real_nonsense_fit fit_real_nonsense(const std::vector<real_manifest_row>& rows, const std::map<std::size_t, score_row>& table,
                                    const std::vector<std::string>& names, const labelled_rows& more = {});

// The rejection features of the shipped rej_svm's fit (read_sentence and read_word's
// rej_eftr_list).
extern const std::vector<std::string> k_real_rej_features;

// How a model tells the answers of one part: by kind (sentence and word sets), answers and those
// at or below 0.
std::map<std::string, std::pair<int, int>> real_rejections(const svc_model& m, const std::vector<real_manifest_row>& rows,
                                                           const std::map<std::size_t, score_row>& table, bool held_out);

}  // namespace scorefit
