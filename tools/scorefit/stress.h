#pragma once
// The stress target of the score fitter: the stress checks' models "svm_syll_stress" and
// "svm_word_stress" of package "en", linear support-vector classifiers over the three features
// each check computes (syll_stress: E, Pf, Df; word_stress: f1, f2, f3), in the text form the
// engine's classifier loads. That classifier takes the features as they are (no scaling), so the
// fitted hyperplane is turned back from the standardised features the fit works in into the raw
// ones (weights w / scale, rho + sum w mean / scale); the bounds lists are those of no scaling
// (max 1, min -1). The decision value is at or above 0 for a stressed syllable or word. The fit
// is deterministic: the same rows give the same bytes.
//
// Rows come from a feature table, one judged syllable or word a line:
// "<key>\t<stressed|flat>\tname=value name=value name=value".
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tools/scorefit/nonsense.h"

namespace scorefit {

const std::vector<std::string>& syll_stress_features();  // E, Pf, Df
const std::vector<std::string>& word_stress_features();  // f1, f2, f3

struct stress_row {
  std::string key;  // what the held-out split goes by (the word read)
  bool stressed = false;
  std::map<std::string, double> features;  // a missing name counts 0
};

std::string stress_table_line(const stress_row& row);
// Rows of the table; lines that do not parse are skipped and counted in *skipped.
std::vector<stress_row> read_stress_table(const std::string& text, std::size_t* skipped = nullptr);

// Linear C-SVC (cost 1) over the rows with use[n] (all when use is empty), both classes weighing
// the same, in raw feature space (above), its decision moved to the training rows' equal-error
// point. An empty model (dimension 0) without rows of both classes.
svc_model fit_stress(const std::vector<std::string>& names, const std::vector<stress_row>& rows,
                     const std::vector<bool>& use = {});
// Which rows go into training: those whose key training_split puts there (the answer set's seed).
std::vector<bool> stress_training(const std::vector<stress_row>& rows);
// Whether a row holds the features of the given list (each of its names).
bool has_features(const stress_row& row, const std::vector<std::string>& names);
// The resource file of "svm_syll_stress" or "svm_word_stress".
std::string stress_file(const std::string& name, const svc_model& m);

// How the model tells the rows with use[n] (stressed at a decision value of 0 or more).
struct stress_rates {
  int stressed = 0, stressed_marked = 0, flat = 0, flat_passed = 0;
  double detected() const;     // flat rows marked unstressed
  double false_marks() const;  // stressed rows marked unstressed
};
stress_rates stress_rates_of(const svc_model& m, const std::vector<stress_row>& rows, const std::vector<bool>& use = {});

// A judged item of the engine's debug log ("detectcalc::<check>::judged <content> <verdict>
// name=value name=value name=value", check "syll_stress" or "word_stress"), anywhere in the line:
// its content and features; false when the line holds none of that check.
bool stress_log_line(const std::string& line, const std::string& check, std::string* content,
                     std::map<std::string, double>* features, int* verdict = nullptr);

// ---- the syllable stress set ----------------------------------------------------------------

// A word of two or more syllables: its reading in the dictionary's phones cut into syllables with
// the lexical stress marked ("'" before the stressed syllable's first phone, "-" between
// syllables: what a paper's vocabulary gives the recogniser's syllables), and what espeak-ng
// speaks for it (phoneme mnemonics) with that stress and with the stress moved to another
// syllable.
struct stress_word {
  const char* word;
  const char* reading;
  const char* right;
  const char* moved;
};
extern const stress_word k_stress_words[];
extern const std::size_t k_stress_word_count;

// The sentence a word is read in: the only word of more than one syllable.
std::string stress_carrier(const std::string& word);

// One answer: a word read in its carrier with the stress where the paper has it or moved.
struct stress_answer {
  int word = 0;
  bool moved = false;
  std::string voice;
  std::string variety;
  int wpm = 160;
  std::string spoken;  // the espeak-ng text
};
// For each of the first `words` words, in each language (en-us, en, en-gb-x-rp, the voice variant
// turning with the word): read right, then moved; rates turn too.
std::vector<stress_answer> stress_set(int words = -1);
std::string stress_recording_name(std::size_t index);
// The whole set's espeak-ng list (tools/espeakset, list "scorefit_stress").
std::string stress_speech_list();
// The paper text of a word's answer: its carrier with the word's marked reading in the
// vocabulary (the other words' readings from the dictionary at dictionary_path).
std::string stress_paper_text(const std::string& dictionary_path, int word);

// ---- the word stress set --------------------------------------------------------------------

constexpr int k_emphasis_sentences = 20;
// Sentences each with one word marked "(s0)" for stress.
struct emphasis_sentence {
  const char* text;  // as written, without the mark
  int marked;        // index of the marked word among the sentence's words
};
extern const emphasis_sentence k_emphasis_sentences_text[k_emphasis_sentences];

// One answer: the sentence with the marked word spoken stressed (higher, louder, slower) or
// flattened (lower, softer, quicker), the others as espeak-ng reads them (SSML).
struct emphasis_answer {
  int sentence = 0;
  bool stressed = false;
  std::string voice;
  std::string variety;
  int wpm = 160;
  std::string ssml;
};
std::vector<emphasis_answer> emphasis_set(int sentences = k_emphasis_sentences);
std::string emphasis_recording_name(std::size_t index);
// The whole set's espeak-ng list (tools/espeakset, list "scorefit_emphasis").
std::string emphasis_speech_list();
// The paper text of a sentence: the marked word followed by "(s0)".
std::string emphasis_paper_sentence(int sentence);

}  // namespace scorefit
