#pragma once
// The read-aloud score models of package "en" fitted on the real-speech set (real_set.h): what the
// shipped read_sentence and read_word chains gave each answer (scorefit_real_table writes it) in
// the set's feature table, the form committed as data/engine/fit/tables/real_speech.tsv (labels and
// features only: no prompt's name or text, no audio), and the fits the calibration's "[real score]"
// section runs on it.
//
// The fits learn from the fitting part's answers outside its adaptation half (the acoustic model
// was adapted on that half's right readings, tools/acmodel/realcorpus.py, so it knows those
// recordings); the held-out part measures. What they make (score.h's files and the read-word
// total):
//   - the total "score_lr" and the final map "score_final_pw": ridge regression over the finite
//     score features of the sentence answers the checks let through, target 5 times the share of
//     the reference read right (one word misread, mispronounced, skipped or inserted: 1 - 1/n;
//     the first half: 0.5; another text: 0), the penalty chosen by Spearman rho over four folds of
//     the prompts; the final map a monotone fit of the training totals;
//   - the sub-scores (score.h's k_score_subs): accuracy loses the misread and mispronounced word,
//     fluency the inserted one, integrity (completeness: the paper's words said) the skipped word,
//     the word another was said in place of and the unread half; the standard is the
//     total's target; another text is 0 for all;
//   - measured, not shipped (real_score_models::word_fit; the package keeps the espeak-ng fit's word
//     model, whose mark and model come from the companion's fit_score, and five times integrity as
//     the read-word total): the word model "score_word_lr": ridge regression of 5 (a word of a right reading) or 0 (the
//     misread, mispronounced or skipped reference word) over the word's features; the word mark is
//     the score below which at most k_real_word_false_marks of the training right readings' words
//     are marked (with those the aligner left out);
//   - the read-word total "score_item_word_lr": logistic regression over the network's evidence of the single words
//     (read right against another word and a one-phone partner), k_real_word_slope times
//     the log-odds, placed so that the training answers' equal-error point of the log-odds lies on
//     the pass line through the final map (the engine maps the read_word total through it too).
#include <map>
#include <string>
#include <vector>

#include "tools/scorefit/fit.h"
#include "tools/scorefit/real_set.h"
#include "tools/scorefit/score.h"

namespace scorefit {

// One answer of the feature table: its label (the manifest's, the prompt by its number among the
// set's prompts, the reference by its word count) and what the chain gave it.
struct real_table_row {
  real_manifest_row label;
  std::size_t reference_words = 0;
  score_row row;
};

// The table's text: a head naming the columns of the score, rejection and word features, then one
// line an answer: "index<TAB>part<TAB>set<TAB>kind<TAB>prompt<TAB>take<TAB>words<TAB>edit_at<TAB>
// share_read<TAB>exception<TAB>svm value<TAB>invalid<TAB>score values<TAB>rejection values<TAB>
// words", values blank-separated in the head's order ("-" for one the answer lacks), the words
// "dp_message value value ...;" each. Rows in index order.
std::string real_feature_table(const std::vector<real_table_row>& rows);
// The rows of a table's text; empty with *error saying which line breaks the form.
std::vector<real_table_row> read_real_feature_table(const std::string& text, std::string* error);

// The table's rows of a scorer's answers: the manifest's rows (prompt numbers by the order of the
// prompts' names) with what the chain gave each one that table holds.
std::vector<real_table_row> real_table_rows(const std::vector<real_manifest_row>& manifest,
                                            const std::map<std::size_t, score_row>& table);

// Whether a row teaches the score fits (fitting part outside the adaptation half) or measures them
// (held out); in either case only answers the audio checks let through (exception 0 or 28676).
bool real_score_training(const real_table_row& r);
bool real_score_measured(const real_table_row& r);

// The total's target of a sentence answer (0 to 5).
double real_total_target(const real_table_row& r);

// The total's floor without the network's evidence ("score_floor_lr_no_network"): k_real_floor_base
// + k_real_floor_integrity times the share of the paper's words the alignment found ("integrity"),
// on the scale of the total before the final map; the engine takes the higher of it and score_lr
// (score_itg_max). Where the alignment
// loses most of a reading's words (espeak-ng readings followed by seconds of a quiet room, as the
// demo microphone gives them), the duration and posterior features of the few words left lie far
// outside what the real readings taught score_lr, which then falls below 0; the floor keeps such a
// total rising with what was found instead.
constexpr double k_real_floor_base = 1.0;
constexpr double k_real_floor_integrity = 2.0;

// The total and its sub-scores follow the words the speech network heard (fixtxt_ctc.h): the
// total and the standard read what each paper word lost, the words heard that the paper lacks and
// the share heard as written; accuracy what was said wrong, integrity the paper's words not said
// (left out, or another word said in their place: what was said wrong and what was left out), fluency
// the words put in beside the duration and pause features. Fitted over all score features instead,
// the ridge spread its weight over the alignment's features, which vary as much between two right
// readings as between a right and a misread one, and the total barely moved for a wrong word.
// The total that also reads the phone ear's judgement of each word in its place (ear_read_loss:
// what the letters' evidence took from the words the ear heard read as written or in a learner's
// accent), fitted so that such a word costs the total nothing (measured, not shipped).
extern const char* const k_real_total_features;
extern const char* const k_real_total_features_ear;
extern const char* const k_real_sub_features[4];

// Whether the total and the sub-scores that read the ear's judgement learn from an answer of the
// fitting part: every answer but the voice set's Cantonese voices (yue, yue+f2), an accent kept
// for measuring, never fitted (the Mandarin voices and the native ones teach the ear's weight; the
// word model still reads them).
bool real_totals_learn_from(const real_table_row& r);

constexpr double k_real_word_false_marks = 0.05;
constexpr double k_real_word_slope = 2.5;

struct real_score_models {
  score_models sentence;  // lr, pw, sub (fitted here), word and word_mark (the shipped ones), lambda
  // The total's floor with the network's evidence (score_floor_lr): none, the total reads the words
  // heard; without it the answer is scored by the models fitted before the network, whose floor
  // (score_floor_lr_no_network, real_total_floor) is k_real_floor_base and k_real_floor_integrity.
  linear_model floor;
  std::string floor_text;
  linear_model item_word;  // the read-word total before the final map (the shipped five times integrity)
  double item_word_slope = 0.0;
  // Fitted on the set and measured, not shipped: the word model and its mark, the read-word total.
  struct word_model {
    linear_model word;
    std::string word_text;
    double word_mark = 0.0;
  } word_fit;
  linear_model item_word_fit;
  std::string item_word_fit_text;  // "score_item_word_lr"
  double item_word_fit_slope = 0.0;
  // The files of package "en" this fit makes: name (without ".txt") and text, in a fixed order (the
  // total, the final map, the four sub-scores and the total's floor).
  std::vector<std::pair<std::string, const std::string*>> shipped() const;
  // The models with the measured word fits in place of the shipped word model and read-word total;
  // their shipped() files then hold those two as well.
  real_score_models with_word_fits() const;
  bool ships_word_fits = false;
};

// The synthetic answer set's training answers fitted on beside the real ones (score.h's table of
// the score road test, its answers and split), each counted `weight` times, so that the models
// keep what the espeak-ng road tests pin (a clean reading's band, the word marks of its words);
// none when empty.
struct espeak_companion {
  std::vector<answer> set;
  std::vector<score_row> table;
  std::vector<bool> train;
  int weight = 0;
};

constexpr int k_real_espeak_score_weight = 5;

// The speech network's features (engine/features/fixtxt/fixtxt_ctc.h) with the values the engine
// gives them without the network's evidence: a table scored before the network (the synthetic
// answer set's) holds none of them, and reading them as 0 would say the network heard none of
// its words. Fills in the absent ones of a map.
void fill_network_empty_values(std::map<std::string, double>* features);
// The companion of the score road test's full feature table (score.h's lines of the whole
// synthetic set), its training answers counted k_real_espeak_score_weight times; an empty set when
// the table lacks an answer.
espeak_companion espeak_companion_of(const std::string& table_text);

// With voices (the voice set's table, voice_set.h), its sentence answers outside the held-out part
// are fitted on beside the real ones by the total, its final map and the sub-scores (each once:
// espeak-ng's native and accented readings with the errors in the audio); the word model, its mark
// and the read-word total stay the real set's.
// With ear_total (measured, not shipped: docs/models.md "Sentence totals that read the ear's
// judgement") the total reads k_real_total_features_ear, the loss and the ear's share under one
// weight, and learns from real_totals_learn_from's answers only.
real_score_models fit_real_score(const std::vector<real_table_row>& rows, const espeak_companion& espeak = {},
                                 const std::vector<real_table_row>* voices = nullptr, bool ear_total = false);

// The engine's scores with the models on a row's features: the total (read_sentence: the higher of
// score_lr and its floor, through the final map; read_word: score_item_word_lr through the final map; 0 when a score
// feature was not valid) and each word's score.
double real_total(const real_score_models& m, const real_table_row& r);
// The factor the read_word unit then multiplies its total and word score by (its deduction by the
// words' codes: 5 to the power of the share of the words coded as read right less 1, so a word
// judged another word, 128, or not found, 16, keeps a fifth). Not in real_total: the committed
// table's word codes come from the chain before the single word's judgement was on.
double read_word_deduction(const score_row& row);

// The share of the paper's words read right below which the read_sentence unit divides accuracy
// and integrity by 5 to the power of the shortfall (its "del_deduction_thr" of those two, read
// over the words coded as read right: data/engine/cfg/category/read_sentence.cfu).
constexpr double k_real_sub_right_share = 0.75;

// A sentence's sub-score k (0 accuracy, 1 fluency, 2 integrity, 3 standard) as the engine gives it:
// the model on the row's features within 0 to 5, accuracy and integrity with the deduction over
// the share of the paper's words coded 0 (threshold: the deduction's; 0 leaves it out).
double real_sub_score(const real_score_models& m, const real_table_row& r, int k,
                      double threshold = k_real_sub_right_share);

// The floor of the total without the network's evidence: k_real_floor_base + k_real_floor_integrity
// times integrity.
linear_model real_total_floor();

// The verdict the engine gives the row with the models (the table's exception code: rejected on
// 28676).
real_verdict real_verdict_with(const real_score_models& m, const real_table_row& r);

// The figures of the models over the measured (held out) or training rows.
real_figures real_score_figures(const real_score_models& m, const std::vector<real_table_row>& rows, bool held_out);

// The sources whose digest is the "[real score]" section's tool_hash.
extern const std::vector<std::string> k_real_score_tool_sources;

// The manifest's "[real score]" section: the table's digest, the models' digests, the penalty, the
// word mark and the held-out figures (with a companion: its table's digest and the synthetic set's
// held-out figures too). Its refusal figure is the held-out Spearman rho of the total
// with the share of the reference read (higher is better).
std::string real_score_manifest_section(const std::string& tool_hash, const std::string& table_text,
                                        const std::vector<real_table_row>& rows, const real_score_models& m,
                                        const std::string& espeak_text = {}, const espeak_companion& espeak = {},
                                        const std::string& voices_text = {},
                                        const std::vector<real_table_row>* voices = nullptr);
constexpr const char* k_real_score_refusal_key = "held_out_rho_total_share_read";

}  // namespace scorefit
