#pragma once
// The duration model's fit: phone durations from the forced alignment's label files, per phone
// the mean and variance of ln(frames) with a variance floor, phones seen too seldom taking the
// values of their class (vowel or consonant), written as the "time_gauss" cost-weight text
// ("<phone>_mean", "<phone>_var").
#include <map>
#include <set>
#include <string>
#include <vector>

namespace durmodel {

// One record of a label file: first frame, end frame (one past the last), the model's name.
struct label {
  int first = 0, end = 0;
  std::string name;
};

// The records of a label file's text ("first end name second score sentence word" a line).
// False, with the line's number in *error, on a line that is not such a record.
bool parse_labels(const std::string& text, std::vector<label>* out, std::string* error);

// The phone of a model name: the centre of a context-dependent name ("w-eh+dh" gives "eh").
std::string base_phone(const std::string& name);

// True for the names that are no phone of a word: silence, filler, short pause.
bool is_nonspeech(const std::string& phone);

// The class of a phone: vowels are the names starting with a vowel letter (the lower-case
// ARPAbet names of the dictionary: aa ae ah ... uw), the rest are consonants.
bool is_vowel(const std::string& phone);

// The phone names of a dictionary's readings ("word phone phone ..." a line).
std::set<std::string> dictionary_phones(const std::string& text);

// ln(frames) of every spoken phone of the records, by phone name (silences, fillers and records
// of no frames left out).
void collect(const std::vector<label>& labels, std::map<std::string, std::vector<double>>* log_frames);

struct settings {
  int min_tokens = 20;     // fewer tokens: the phone takes its class's values
  double var_floor = 0.02; // the least variance written (ln frames squared)
};

struct phone_model {
  double mean = 0, var = 0;
  int tokens = 0;       // tokens of the phone itself
  bool pooled = false;  // the class's values
};

// The model of every phone of `phones` and of every phone with tokens. False, with a message,
// when a class that a phone needs has no tokens at all.
bool fit(const std::map<std::string, std::vector<double>>& log_frames, const std::set<std::string>& phones,
         const settings& s, std::map<std::string, phone_model>* out, std::string* error);

// The cost-weight resource text "time_gauss" of the models.
std::string table_text(const std::map<std::string, phone_model>& models, const std::string& description);

// One line per phone: name, class, tokens, pooled, mean, variance (for the build's report).
std::string report_text(const std::map<std::string, phone_model>& models);

}  // namespace durmodel
