#pragma once
// The free-reading target of the score fitter: the totals of a book read freely
// ("score_subitem_free_reading_acc": "free_read_lr" when the book search found the passage read,
// "free_read_sent_lr" when only confidently recognised sentences were aligned), fitted on espeak-ng
// readings of the openings of the shipped book's passages (their first two sentences, so that an
// answer stays short) and of sentences from no passage (the answer set's first sentences), each
// read clean and edited at the answer set's rates (its substitutions, omissions and insertions, the
// kind turning with the text and the rate), by turning voices (en-us, en, en-gb-x-rp and variants)
// at 130 to 190 words a minute. Split 70/30 by text with the answer set's seed.
//
// Each model is a line over the mean phone posterior ("rsp_gwpp") fitted by least squares to the
// rubric 5 (1 - rate) on the training answers scored by it (by the road's "is_search_paper"),
// written in the engine's cost_weight form; the total is the line clamped to 0 to 5, as the score
// mapping clamps it. Every fit is deterministic: the same rows give the same bytes.
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/scorefit/fit.h"

namespace scorefit {

constexpr int k_free_passages = 12;
// The openings of the shipped book's passages (data/engine/data/en/books/, in file order).
extern const char* const k_free_openings[k_free_passages];
constexpr int k_free_sentences = 12;
// The road reads the passages as books of three (passages 3b to 3b + 2 make book b).
constexpr int k_free_books = k_free_passages / 3;

// One answer of the set.
struct free_answer {
  int text = 0;          // the passage's index, or the sentence's (of the answer set's texts)
  bool passage = true;   // a passage's opening read, or a sentence from no passage
  std::string kind;      // "clean", "substitution", "omission", "insertion"
  double rate = 0.0;     // the injected edit rate
  std::string ssml;
  std::string voice;
  int wpm = 160;
  double target() const { return 5.0 * (1.0 - rate); }
  std::string text_read() const;
};

// The answers of the first `texts` passages and sentences (in set order: a passage's answers,
// then the sentence of the same index's; the answers of fewer texts are the first of more).
constexpr int k_free_passage_answers = 6;   // clean, then one a rate
constexpr int k_free_sentence_answers = 3;  // clean, then two rates
std::vector<free_answer> free_set(int texts = k_free_passages);

// The book an answer is read against: its passage's, or for a sentence from no passage the book of
// the passage of the same index.
inline int free_book(const free_answer& a) { return a.text / 3; }

std::string free_recording_name(std::size_t index);
// The whole set's espeak-ng list (tools/espeakset, list "scorefit_free").
std::string free_speech_list();
// Which answers go into training: those whose text training_split puts there (the answer set's
// seed).
std::vector<bool> free_training(const std::vector<free_answer>& set);

// ---- the table ------------------------------------------------------------------------------

// What the road gave for one answer: whether the search found a passage, its total (-1: none),
// its exception code and its score features.
struct free_row {
  std::size_t answer = 0;
  int search = 0;
  double total = -1.0;
  int exception = -1;
  std::map<std::string, double> features;
};

// One answer a line: "answer\tsearch\ttotal\texception\tname=value ...".
std::string free_table_line(const free_row& row);
// Rows of the table; lines that do not parse are skipped and counted in *skipped.
std::vector<free_row> read_free_table(const std::string& text, std::size_t* skipped = nullptr);

// ---- the fit --------------------------------------------------------------------------------

// The two lines, for a found passage and for recognised sentences only, and their files.
struct free_models {
  linear_model found, sentences;
  std::string found_text, sentences_text;  // "free_read_lr", "free_read_sent_lr"
};
// The hand-set lines the package held before the fit (5 + g and 2.5 + 0.5 g).
free_models hand_set_free_models();
// Fits both lines on the rows with use[n] that the road scored (no exception, a total, the
// feature present) with phones aligned (the posterior not the lowest float); a line with fewer than two such rows, or with a constant feature, keeps the
// hand-set one.
free_models fit_free_reading(const std::vector<free_answer>& set, const std::vector<free_row>& rows,
                             const std::vector<bool>& use);
// The total the models give a row: the model its search verdict picks, clamped to 0 to 5.
double free_total(const free_models& m, const free_row& row);

// The figures of a set of totals on the rows with use[n] that the road scored: Spearman's rho of
// the total against the edit rate and the mean absolute error against the rubric, with the
// number of answers and how many of them found their passage.
struct free_figures {
  double rho = 0.0, mae = 0.0;
  int answers = 0, found = 0;
};
free_figures free_figures_of(const std::vector<free_answer>& set, const std::vector<free_row>& rows,
                             const std::vector<double>& totals, const std::vector<bool>& use);


// ---- the fitter program's target ---------------------------------------------------------------

// The manifest key of the refusal's figure (the held-out rho of the total against the edit rate
// of the committed lines; lower is better), and its reader over a manifest section's keys.
constexpr const char* k_free_refusal_key = "held_out_rho";
bool free_reading_figure(const std::map<std::string, std::string>& keys, double* rho);

// "scorefit --target free_reading": reads the table (every answer of the set once), fits both
// lines on the training texts, prints the training and held-out figures of the fitted and the
// hand-set lines, asks refuse with the fitted lines' held-out rho (a non-zero answer is returned
// and nothing is written) and writes DIR/free_read_lr.txt and DIR/free_read_sent_lr.txt. 1 when
// the table cannot be read, lacks answers or a file cannot be written.
int free_reading_target(const std::string& table, const std::string& out, int (*refuse)(double fresh, void* context),
                        void* context);

// The manifest's "[free reading]" section of the shipped lines m, fitted (or kept) from the table's
// text and rows: what made them (the tool's sources' digest, the set's, the seed, the table's),
// the files' digests, and the held-out figures of m and of the hand-set lines.
std::string free_manifest_section(const std::string& tool_hash, const std::string& table, const std::vector<free_row>& rows,
                                  const free_models& m);

}  // namespace scorefit
