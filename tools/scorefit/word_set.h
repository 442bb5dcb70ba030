#pragma once
// The read-word target of the score fitter: the total of a read_word item ("score_item_word_lr"),
// fitted on espeak-ng single words scored on their own word's paper (read right) and on another
// word's paper (read wrong), each under three noise floors (digital silence, a faint floor and a
// louder one), with turning pauses after the word and on the three routes an answer takes to the
// engine (word_route), so that the total follows the word read and not the recording's
// background, its end or the client's codec.
//
// The model is a logistic regression over the read_word chain's score features, written as a
// line through 2.5 at even odds: 2.5 + slope times the log-odds, which the score mapping clamps
// to 0 to 5 (a word read right lands near 5, another word near 0); the slope is fitted too (1.25
// is the line of 5 times the chance at the middle). Answers the audio checks answered with an
// exception code are left out. Every fit is deterministic: the same rows give the same bytes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/scorefit/fit.h"

namespace scorefit {

constexpr int k_word_count = 60;
extern const char* const k_word_texts[k_word_count];

// How an answer reaches the engine: as recorded (a file fed as it is), through the client's
// codec (the recording encoded as the client uploads it, Speex wideband in Ogg, and decoded as the
// school's online scoring decodes it), or from the demo microphone (the recording, then the digital
// silence the microphone gives once its file ends, until the student stops; then the codec).
enum word_route : int { route_file = 0, route_codec = 1, route_demo_mic = 2 };
constexpr int k_word_routes = 3;
constexpr const char* k_word_route_names[k_word_routes] = {"file", "codec", "demo microphone"};

// One answer: recording `word` (its espeak-ng reading) scored on the paper of word `paper`.
struct word_answer {
  int word = 0;
  int paper = 0;
  int floor = 0;             // index into k_word_floors
  double pad_after = 0.5;    // seconds of floor after the reading
  int route = route_file;    // a word_route
  double silence_after = 0;  // seconds of digital silence after the floor (the demo microphone's)
  bool right() const { return word == paper; }
  // Through the client's codec (the road test encodes and decodes the samples).
  bool coded() const { return route != route_file; }
};

// The noise floors: the peak of the uniform noise added under the whole recording (0: digital
// silence as espeak-ng writes it).
constexpr int k_word_floors[3] = {0, 30, 300};

// For each of the first `words` words: its reading on its own paper and on another word's, under
// each floor, on each route (eighteen answers a word, in set order: the answers of fewer words are
// the first answers of more).
std::vector<word_answer> word_set(int words = k_word_count);
// The voice and rate of word w's reading.
std::string word_voice(int w);
int word_wpm(int w);
// The recording's name of word w (in the espeak-ng list "scorefit_word" and its folder).
std::string word_recording_name(int w);
// The whole set's espeak-ng list: one reading a word.
std::string word_speech_list();
// Which answers go into training: those of the words training_split puts there (the answer set's
// seed; a word's answers on other words' papers go with the word read).
std::vector<bool> word_training(const std::vector<word_answer>& set);

// The answer's samples: a third of a second before and pad_after seconds after the reading, with
// the floor's uniform noise (seeded by the answer's index) under the whole of it, then
// silence_after seconds of digital silence. The codec of a coded answer is the caller's.
std::vector<std::int16_t> word_answer_samples(const std::vector<std::int16_t>& speech, const word_answer& a,
                                              std::size_t index);

// ---- the table ------------------------------------------------------------------------------

// What the road gave for one answer: its total, exception code and score features.
struct word_row {
  std::size_t answer = 0;
  double total = -1.0;
  int exception = -1;
  std::map<std::string, double> features;
};

// One answer a line: "answer\ttotal\texception\tname=value name=value ...".
std::string word_table_line(const word_row& row);
// Rows of the table; lines that do not parse are skipped and counted in *skipped.
std::vector<word_row> read_word_table(const std::string& text, std::size_t* skipped = nullptr);

// ---- the fit --------------------------------------------------------------------------------

struct word_model {
  linear_model lr;   // the total before clamping: 2.5 + slope * log-odds
  double slope = 0.0;
  std::string text;  // "score_item_word_lr"
};

// Fits the model on the rows with use[n] (labels from the set's answers): those of k_word_features
// finite and not constant on the used rows, a logistic regression (penalty k_word_lambda), its slope of
// k_word_slopes.
constexpr double k_word_lambda = 0.01;
// The features it may read: how well the word's phones match the model against their competitors
// and against silence, and their durations against the duration model; not the recording's length
// or pauses, which follow where the recording stops rather than the word read.
constexpr const char* k_word_features[] = {"word_gwpp",   "weighted_avg_gppp", "likelihood",      "nlikelihood",
                                           "time_gauss", "short_phone_rate",  "correct_value"};
constexpr double k_word_slopes[] = {1.25, 2.5, 5.0};
word_model fit_read_word(const std::vector<word_answer>& set, const std::vector<word_row>& rows,
                         const std::vector<bool>& use);
// The total the model gives a row (clamped to 0 to 5, as the score mapping does).
double word_total(const word_model& m, const word_row& row);

// How a total tells the rows with use[n] (and no exception code) apart: the words read right scoring at least 4, the
// words read on another word's paper scoring below 1, and the share of (right, wrong) pairs of
// the same recording (word, floor and route) in which the right one scores higher. route_only >= 0
// counts that route's answers only.
struct word_rates {
  int right = 0, right_high = 0, wrong = 0, wrong_low = 0, pairs = 0, pairs_ordered = 0;
  double right_mean = 0.0, wrong_mean = 0.0;
};
word_rates word_rates_of(const std::vector<word_answer>& set, const std::vector<word_row>& rows,
                         const std::vector<double>& totals, const std::vector<bool>& use, int route_only = -1);

}  // namespace scorefit
