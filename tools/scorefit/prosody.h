#pragma once
// The prosody target of the score fitter: the rising-tone model "svm_rising_tone" of package
// "en", a support-vector classifier over the seven contour features the engine's rising-tone
// check computes (rising_tone_check), in the text form that check loads: the feature names, the
// bounds as the "max" and "min" lists (min-max scaling to [-1, 1]), the kernel, rho and the
// support vectors. The decision value is at or above 0 for a rising tone. The fit is
// deterministic: the same rows give the same bytes.
//
// Its rows come from a feature table, one judged word a line:
// "<key>\t<rise|fall>\tname=value name=value ..." (the key: tone_row_key).
#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "tools/scorefit/nonsense.h"

namespace scorefit {

// ---- what the detectors' fits share ---------------------------------------------------------

// A feature table of judged items, one a line: "<key>\t<label>\tname=value name=value ...".
struct labelled_row {
  std::string key, label;
  std::map<std::string, double> features;
};
std::string labelled_line(const std::string& key, const std::string& label, const std::map<std::string, double>& features);
// The lines labelled yes or no (others, and lines whose fields do not parse, skipped and counted in
// *skipped); with need_features a line without fields is skipped too.
std::vector<labelled_row> read_labelled_table(const std::string& text, const std::string& yes, const std::string& no,
                                              bool need_features, std::size_t* skipped);

// A judged item of a detector's debug log line ("detectcalc::<check>::judged <content> <verdict>
// name=value ..."), anywhere in the line: false when the line holds none or its fields do not
// parse.
bool judged_item_line(const std::string& line, const std::string& check, std::string* content, int* verdict,
                      std::map<std::string, double>* features);

// The cut among cuts at which the share of values of up below it comes nearest the share of those
// of down at or above it (the first such cut), and the mean of the two shares there.
struct error_point {
  double cut = 0.0, rate = 1.0;
};
error_point equal_error_point(const std::vector<double>& up, const std::vector<double>& down, const std::vector<double>& cuts);


const std::vector<std::string>& rising_tone_features();

struct tone_row {
  std::string voice;  // the row's key: the question, voice and pitch (tone_row_key)
  bool rising = false;
  std::map<std::string, double> features;  // a missing name counts 0
};

std::string tone_table_line(const tone_row& row);
// Rows of the table; lines that do not parse are skipped and counted in *skipped.
std::vector<tone_row> read_tone_table(const std::string& text, std::size_t* skipped = nullptr);

// RBF C-SVC (cost 1) over the rows with use[n] (all when use is empty), both classes weighing the
// same. An empty model (dimension 0) without rows of both classes.
svc_model fit_rising_tone(const std::vector<tone_row>& rows, const std::vector<bool>& use = {});
std::string rising_tone_file(const svc_model& m);

// How the model tells the rows with use[n]: rising rows judged not rising, falling rows judged
// rising (the engine's rule: rising at a decision value of 0 or more).
struct tone_rates {
  int rising = 0, rising_missed = 0, falling = 0, falling_passed = 0;
  double correct() const;
};
tone_rates tone_rates_of(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use = {});
// The equal-error rate over the rows with use[n]: the threshold on the decision value at which the
// share of rising rows below it comes nearest the share of falling rows at or above it, and their
// mean there.
double tone_equal_error(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use = {});

// ---- the tone set ---------------------------------------------------------------------------

constexpr int k_tone_questions = 30;
// Short yes-no questions, each ending in "?".
extern const char* const k_tone_questions_text[k_tone_questions];

// One answer of the tone set: a question read as a question (rising: espeak-ng's question
// intonation) or with a full stop (falling); the paper is the question either way, so its last
// word is marked for a rising tone.
struct tone_answer {
  int question = 0;
  bool rising = false;
  std::string voice;    // the espeak-ng voice
  std::string variety;  // its language ("en-us", "en", "en-gb-x-rp"): the tone set's held-out split's key
  int wpm = 160;
  int pitch = 50;     // espeak-ng's pitch (0-99, 50 its default)
  bool ssml = false;  // spoken as SSML with the pitch set by prosody (tone_ssml), else as plain text
  std::string spoken;
};

// For each of the first `questions` questions, in each language (en-us, en, en-gb-x-rp, a voice
// variant turning with the question): read rising, then falling; rates turn too. The shipped
// model's set.
std::vector<tone_answer> tone_set(int questions = k_tone_questions);
// The voice set: the same questions and languages, the voice variant (none, +m1..+m4, +f1..+f4),
// the pitch (30-70) and the rate (130-190) turning with the question and language; split by
// question text (tone_training).
std::vector<tone_answer> tone_voice_set(int questions = k_tone_questions);
std::string tone_recording_name(std::size_t index);
// What espeak-ng speaks for an answer of the voice set: its text in SSML at its pitch.
std::string tone_ssml(const tone_answer& a);
// The sets' espeak-ng lists (tools/espeakset, lists "scorefit_tone" and "scorefit_tonevoice").
std::string tone_speech_list();
std::string tone_voice_speech_list();

// The key of an answer's row in the feature table, "q<question>/<voice>/p<pitch>", and what it
// tells: the question (-1 for a key that is not one), the voice ("" when none) and the pitch
// (-1).
std::string tone_row_key(const tone_answer& a);
int tone_question_of(const std::string& key);
std::string tone_voice_of(const std::string& key);
int tone_pitch_of(const std::string& key);
// Which rows go into training: those of the questions training_split puts there (70 % of the
// question texts, the answer set's seed); a row whose key names no question is held out.
std::vector<bool> tone_training(const std::vector<tone_row>& rows);

// A judged word of the engine's log ("detectcalc::rising_tone::judged <content> <verdict>
// name=value ..."), anywhere in the line: its features into *features; false when the line holds
// none.
bool judged_log_line(const std::string& line, std::map<std::string, double>* features, int* verdict = nullptr);

// ---- the link set and the linking thresholds ------------------------------------------------

// One answer of the link set: a sentence of the answer set (k_set_texts) read straight through,
// or with a pause of pause_ms before each word of `broken` (their links to the word before are
// broken). The paper links every word to the next where no punctuation parts them ("(c0)").
struct link_answer {
  int sentence = 0;
  std::vector<int> broken;  // indices among words_of(sentence): the second word of a broken pair
  int pause_ms = 0;
  std::string voice;
  int wpm = 160;
  std::string ssml;
};

// For each of the first `sentences` sentences: straight through, then with two links broken by
// 150-400 ms of silence; voices and rates turn with the sentence.
std::vector<link_answer> link_set(int sentences = 40);
std::string link_recording_name(std::size_t index);
std::string link_speech_list();
// The paper text of a sentence with every link the set judges marked "(c0)".
std::string link_paper_text(int sentence);
// Whether the paper links word w of the sentence to the next (no punctuation between them).
bool linked_in_paper(int sentence, int w);

// The link set's broken answers by split synthesis: the sentence cut before each broken pair's
// second word, each piece spoken by espeak-ng in a call of its own (same voice and rate), for the
// test to join with the answer's pause_ms of silence between them. Pieces of answer index (an odd
// index of link_set()): link_piece_name(index, 0 ...).
std::vector<std::string> link_pieces(const link_answer& broken);
std::string link_piece_name(std::size_t index, std::size_t piece);
std::string link_split_speech_list();

// One judged link of the linking check's trace file (continuas_check.txt): the two words, the
// boundary phones' lengths, their classes' means and rates, the pitch gap, the word's "diff_like"
// and the verdict. adjacent: the words met (the check recorded their boundary phones).
struct link_row {
  std::string word, next;
  int len1 = 0, len2 = 0;
  double mean1 = 0, rate1 = 0, mean2 = 0, rate2 = 0;
  int gap = 0;
  double diff_like = 0;
  bool error = false;
  bool adjacent = false;
};
// The records of a trace file, in file order; malformed records are skipped (counted).
std::vector<link_row> read_link_trace(const std::string& text, std::size_t* skipped = nullptr);

// The linking check's thresholds (conti_read\strategy).
struct link_thresholds {
  double consonant_rate = 1.0, vowel_rate = 1.0, min_pitch_size = 3.0;
  double time_min = 6.0, time_max = 50.0, like_diff = 10.0;
};
// The quantile of the joined links each limit lets through.
constexpr double k_link_quantile = 0.98;
// Fitted on the joined links (broken false) of rows whose rates tell the class (consonant rate
// `consonant_mark`, vowel rate `vowel_mark`, set apart in the run that wrote them): each limit at
// the k_link_quantile quantile of the joined links' values, just past it (the lower window limit
// just below the lower quantile); "diff_like" keeps its first value when every link has 0.
link_thresholds fit_link_thresholds(const std::vector<link_row>& rows, const std::vector<bool>& broken, double consonant_mark,
                                    double vowel_mark, double quantile = k_link_quantile);
// The linking thresholds at the equal-error point of the rows: every limit at one quantile level
// of the joined links (fit_link_thresholds), the level among 0.900, 0.905, ..., 1.000 at which the
// share of broken links the check passes comes nearest the share of joined links it flags (the
// first such level), with those two shares.
struct link_fit {
  link_thresholds t;
  double level = k_link_quantile, broken_passed = 0.0, joined_flagged = 0.0;
};
link_fit fit_link_equal_error(const std::vector<link_row>& rows, const std::vector<bool>& broken, double consonant_mark,
                              double vowel_mark);
// Whether the check with thresholds t passes a row (a joined link); a row whose words did not meet
// never passes.
bool link_passes(const link_thresholds& t, const link_row& row, double consonant_mark, double vowel_mark);

// ---- the pause set (split synthesis) ------------------------------------------------------

// One answer of the pause set: a sentence of the answer set cut after word group_end into two
// word groups, each spoken by espeak-ng in a call of its own, joined with pause_ms of silence
// (pause present) or none (pause missing). The paper ends a sense group there ("|").
struct pause_answer {
  int sentence = 0;
  int group_end = 0;  // index among words_of(sentence) of the group's last word
  bool paused = false;
  int pause_ms = 0;
  std::string voice;
  int wpm = 160;
  std::string first, second;  // the two groups' texts
};
// For each of the first `sentences` sentences: the two groups joined with 300-600 ms of silence,
// then without; voices and rates turn with the sentence.
std::vector<pause_answer> pause_set(int sentences = 40);
// The recording of one group of a sentence's answers (part 0 or 1): both answers of a sentence
// join the same two recordings.
std::string pause_recording_name(int sentence, int part);
std::string pause_speech_list();
// The paper text of a sentence with "|" after its group end.
std::string pause_paper_text(int sentence);

// A judged group end as the pause check measured it (its debug log line,
// "detectcalc::sense_group_pause::judged <content> <verdict> span=… m2=… gap=…"): the span from
// the word's last phone start to the end of the next word's first phone and m2, the mean join
// inside sense groups (frames), the pitch gap between the words (frames), the verdict.
struct pause_row {
  int span = 0, gap = 0;
  double m2 = 0.0;
  bool flagged = false;
};
// False when the line holds no such record or its fields do not parse.
bool pause_log_line(const std::string& line, pause_row* row);
// Whether the check flags a row at improper_pause_rate rate and min_pitch_size (in single
// precision, as it compares): rate·m2 above the span, or the pitch gap below min_pitch_size.
bool pause_flagged(double rate, double min_pitch_size, const pause_row& row);
// improper_pause_rate at the equal-error point of the rows with use[n] (all when use is empty):
// among the cuts halfway between the rows' span/m2 values, the one at which the share of the
// pauses made (paused[n]) that are flagged comes nearest the share of the pauses left out that
// are not (the first such cut), in single precision; `first` when the rows hold no pause of one
// kind.
double fit_pause_rate(const std::vector<pause_row>& rows, const std::vector<bool>& paused, double min_pitch_size,
                      double first, const std::vector<bool>& use = {});

}  // namespace scorefit
