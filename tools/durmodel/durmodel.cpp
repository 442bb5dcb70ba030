/*
 * Turns aligned label records into a mean and variance of ln(frames) per phone. parse_labels makes
 * records of the text, collect reduces their names to phones and appends log durations to the
 * caller's map, and fit models that map together with the dictionary's phones for the two text
 * writers. No state is kept between calls, so fit must follow the last collect.
 */
#include "tools/durmodel/durmodel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace durmodel {

namespace {

std::string number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6f", v);
  return buf;
}

// Mean and variance (divisor n - 1; 0 for a single value) of values.
void moments(const std::vector<double>& values, double* mean, double* var) {
  double sum = 0;
  for (double v : values) sum += v;
  *mean = values.empty() ? 0 : sum / static_cast<double>(values.size());
  double sq = 0;
  for (double v : values) sq += (v - *mean) * (v - *mean);
  *var = values.size() < 2 ? 0 : sq / static_cast<double>(values.size() - 1);
}

}  // namespace

// Records are appended to *out without clearing it, and those read before a bad line stay there on
// failure. Blank lines are skipped but counted, so the reported number matches the text.
bool parse_labels(const std::string& text, std::vector<label>* out, std::string* error) {
  std::istringstream in(text);
  int number_of_line = 0;
  for (std::string line; std::getline(in, line);) {
    ++number_of_line;
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    std::istringstream t(line);
    label l;
    std::string second, score;
    int sentence = 0, word = 0;
    if (!(t >> l.first >> l.end >> l.name >> second >> score >> sentence >> word) || l.first < 0 || l.end < l.first) {
      if (error) *error = "label line " + std::to_string(number_of_line) + " is not \"first end name second score sentence word\"";
      return false;
    }
    out->push_back(l);
  }
  return true;
}

std::string base_phone(const std::string& name) {
  std::string p = name;
  // The left context is cut before the right: "w-eh+dh" becomes "eh+dh", then "eh". A name that
  // starts with '+' and has no '-' comes out empty.
  const std::size_t minus = p.find('-');
  if (minus != std::string::npos) p = p.substr(minus + 1);
  const std::size_t plus = p.find('+');
  if (plus != std::string::npos) p = p.substr(0, plus);
  return p;
}

// The empty name covers what base_phone leaves of a '+' name; the prefix test catches such names
// unreduced, as dictionary_phones passes them.
bool is_nonspeech(const std::string& phone) {
  return phone.empty() || phone == "sil" || phone == "fil" || phone == "sp" || phone.rfind("+", 0) == 0;
}

bool is_vowel(const std::string& phone) {
  return !phone.empty() && std::string("aeiouAEIOU").find(phone[0]) != std::string::npos;
}

std::set<std::string> dictionary_phones(const std::string& text) {
  std::set<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream t(line);
    std::string word, phone;
    if (!(t >> word)) continue;
    while (t >> phone)
      if (!is_nonspeech(phone)) out.insert(phone);
  }
  return out;
}

void collect(const std::vector<label>& labels, std::map<std::string, std::vector<double>>* log_frames) {
  for (const label& l : labels) {
    const std::string p = base_phone(l.name);
    // A record whose end equals its first frame passes parse_labels, but ln(0) is minus infinity
    // and would ruin the means of the phone and its class.
    if (is_nonspeech(p) || l.end <= l.first) continue;
    (*log_frames)[p].push_back(std::log(static_cast<double>(l.end - l.first)));
  }
}

bool fit(const std::map<std::string, std::vector<double>>& log_frames, const std::set<std::string>& phones,
         const settings& s, std::map<std::string, phone_model>* out, std::string* error) {
  // The classes pool every token of their phones.
  std::vector<double> pool[2];
  for (const auto& [p, v] : log_frames) {
    std::vector<double>& to = pool[is_vowel(p) ? 1 : 0];
    to.insert(to.end(), v.begin(), v.end());
  }
  std::set<std::string> all(phones);
  for (const auto& [p, v] : log_frames) all.insert(p);
  out->clear();
  for (const std::string& p : all) {
    const auto it = log_frames.find(p);
    phone_model m;
    m.tokens = it == log_frames.end() ? 0 : static_cast<int>(it->second.size());
    // With the default of 20, a phone with 19 tokens takes its class's pool, those 19 included,
    // and one with 20 keeps its own values. A min_tokens of at least 1 also pools every phone
    // without tokens, for which there is no it->second to read.
    m.pooled = m.tokens < s.min_tokens;
    const std::vector<double>* values = m.pooled ? &pool[is_vowel(p) ? 1 : 0] : &it->second;
    if (values->empty()) {
      if (error) *error = std::string("no ") + (is_vowel(p) ? "vowel" : "consonant") + " tokens to model phone \"" + p + "\"";
      return false;
    }
    moments(*values, &m.mean, &m.var);
    // Twenty tokens of 5 frames each have variance 0, which the default floor raises to 0.02.
    m.var = std::max(m.var, s.var_floor);
    (*out)[p] = m;
  }
  return true;
}

std::string table_text(const std::map<std::string, phone_model>& models, const std::string& description) {
  std::string text = "Norvane Resource File\n[head]\nname = time_gauss\nres_type = 2\nversion = 1.0.0.0\ndescription = " +
                     description + "\n\n[data]\n";
  // The map's order sorts the phones by name, so equal models give equal text.
  for (const auto& [p, m] : models) text += p + "_mean\t" + number(m.mean) + "\n" + p + "_var\t" + number(m.var) + "\n";
  return text;
}

std::string report_text(const std::map<std::string, phone_model>& models) {
  std::string text = "# phone\tclass\ttokens\tpooled\tmean_ln_frames\tvar\n";
  for (const auto& [p, m] : models)
    text += p + "\t" + (is_vowel(p) ? "vowel" : "consonant") + "\t" + std::to_string(m.tokens) + "\t" +
            (m.pooled ? "yes" : "no") + "\t" + number(m.mean) + "\t" + number(m.var) + "\n";
  return text;
}

}  // namespace durmodel
