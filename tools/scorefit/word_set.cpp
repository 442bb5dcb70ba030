#include "tools/scorefit/word_set.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <tuple>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/nonsense.h"

namespace scorefit {

const char* const k_word_texts[k_word_count] = {
    "apple",  "school",   "happy",  "water",   "teacher", "window", "garden", "morning", "yellow", "rabbit",
    "banana", "orange",   "pencil", "table",   "chair",   "doctor", "flower", "mother",  "father", "sister",
    "brother", "kitchen", "monkey", "tiger",   "river",   "mountain", "summer", "winter", "letter", "paper",
    "music",  "number",   "picture", "basket", "button",  "candle", "dinner", "finger",  "forest", "hammer",
    "island", "jacket",   "ladder", "market",  "napkin",  "pocket", "rocket", "salad",   "tunnel", "valley",
    "wagon",  "zebra",    "lemon",  "carrot",  "cookie",  "puppy",  "kitten", "bottle",  "bridge", "horse",
};

namespace {

// The voices of the fit (the three English languages and some of their variants) and the rates.
const char* const k_word_voices[] = {"en-us", "en+m3", "en-gb-x-rp", "en-us+f2", "en", "en-gb-x-rp+f4",
                                     "en-us+m1", "en+f3"};
// The pause after the reading turns with the word and the floor.
const double k_pads[] = {0.5, 1.0, 0.25};
// The demo microphone's silence before the stop turns too: a student stops at once, a little
// later or a second after the word.
const double k_mic_silences[] = {0.1, 0.4, 1.0};
// The other word's paper: seven words on, so that it is never the word read.
constexpr int k_other_step = 7;

}  // namespace

std::vector<word_answer> word_set(int words) {
  std::vector<word_answer> out;
  for (int w = 0; w < words && w < k_word_count; ++w)
    for (int f = 0; f < 3; ++f)
      for (int route = 0; route < k_word_routes; ++route) {
        const double pad = k_pads[(w + f) % 3];
        const double silence = route == route_demo_mic ? k_mic_silences[(w + 2 * f) % 3] : 0.0;
        out.push_back({w, w, f, pad, route, silence});
        out.push_back({w, (w + k_other_step) % k_word_count, f, pad, route, silence});
      }
  return out;
}

std::string word_voice(int w) { return k_word_voices[static_cast<std::size_t>(w) % std::size(k_word_voices)]; }
int word_wpm(int w) { return 130 + (w * 17) % 61; }

std::string word_recording_name(int w) {
  char name[16];
  std::snprintf(name, sizeof name, "w%03d", w);
  return name;
}

std::string word_speech_list() {
  std::string out = "# The score fitter's read-word set (tools/scorefit/word_set.cpp): one reading a word.\n";
  for (int w = 0; w < k_word_count; ++w)
    out += word_recording_name(w) + "\t" + word_voice(w) + "\t" + std::to_string(word_wpm(w)) + "\ttext\t" +
           k_word_texts[w] + "\n";
  return out;
}

std::vector<bool> word_training(const std::vector<word_answer>& set) {
  std::vector<std::string> texts;
  for (const word_answer& a : set) texts.push_back(k_word_texts[a.word]);
  return training_split(texts, k_set_seed);
}

std::vector<std::int16_t> word_answer_samples(const std::vector<std::int16_t>& speech, const word_answer& a,
                                              std::size_t index) {
  std::vector<std::int16_t> out(16000 / 3, 0);
  out.insert(out.end(), speech.begin(), speech.end());
  out.insert(out.end(), static_cast<std::size_t>(a.pad_after * 16000.0), 0);
  const int peak = k_word_floors[std::clamp(a.floor, 0, 2)];
  if (peak > 0) {
    std::mt19937 rng(static_cast<std::uint32_t>(k_set_seed + index));
    std::uniform_int_distribution<int> noise(-peak, peak);
    for (std::int16_t& v : out) v = static_cast<std::int16_t>(std::clamp(v + noise(rng), -32768, 32767));
  }
  out.insert(out.end(), static_cast<std::size_t>(std::max(0.0, a.silence_after) * 16000.0), 0);
  return out;
}

// ---- the table ------------------------------------------------------------------------------

std::string word_table_line(const word_row& r) {
  return std::to_string(r.answer) + "\t" + exact(r.total) + "\t" + std::to_string(r.exception) + "\t" +
         named_values(r.features) + "\n";
}

std::vector<word_row> read_word_table(const std::string& text, std::size_t* skipped) {
  std::vector<word_row> out;
  std::size_t bad = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // "answer\ttotal\texception\tfeatures": three numbers, then the named values.
    word_row r;
    std::size_t from = 0;
    double numbers[3] = {0, 0, 0};
    bool ok = true;
    for (double& v : numbers) {
      const std::size_t tab = line.find('\t', from);
      char* end = nullptr;
      const std::string field = tab == std::string::npos ? std::string() : line.substr(from, tab - from);
      v = std::strtod(field.c_str(), &end);
      if (field.empty() || *end || !std::isfinite(v)) ok = false;
      from = tab == std::string::npos ? line.size() : tab + 1;
    }
    ok = ok && numbers[0] >= 0 && numbers[0] < 1e9 && numbers[0] == std::floor(numbers[0]) &&
         std::fabs(numbers[2]) < 1e9 && numbers[2] == std::floor(numbers[2]) &&
         read_named_values(line.substr(from), &r.features);
    if (!ok) {
      ++bad;
      continue;
    }
    r.answer = static_cast<std::size_t>(numbers[0]);
    r.total = numbers[1];
    r.exception = static_cast<int>(numbers[2]);
    out.push_back(std::move(r));
  }
  if (skipped) *skipped = bad;
  return out;
}

// ---- the fit --------------------------------------------------------------------------------

namespace {

std::vector<double> row_of(const word_row& r, const std::vector<std::string>& names) {
  std::vector<double> x;
  for (const std::string& n : names) {
    const auto it = r.features.find(n);
    x.push_back(it == r.features.end() ? 0.0 : it->second);
  }
  return x;
}

// A row the fit and the figures count: used, of the set, and scored (an answer the audio checks
// answered with an exception code is theirs).
bool fit_row(const std::vector<word_row>& rows, const std::vector<bool>& use, const std::vector<word_answer>& set,
             std::size_t n) {
  return n < use.size() && use[n] && rows[n].answer < set.size() && rows[n].exception == 0;
}

}  // namespace

word_model fit_read_word(const std::vector<word_answer>& set, const std::vector<word_row>& rows,
                         const std::vector<bool>& use) {
  word_model m;
  std::map<std::string, bool> finite;  // name -> finite on every used row
  std::size_t used = 0;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!fit_row(rows, use, set, n)) continue;
    ++used;
    for (const auto& [name, v] : rows[n].features) {
      auto [it, added] = finite.emplace(name, true);
      // A likelihood without frames sits at the lowest float, which the engine's 32-bit sums
      // cannot weigh.
      if (!std::isfinite(v) || std::fabs(v) > 1e6) it->second = false;
    }
  }
  std::vector<std::string> names;
  for (const auto& [name, ok] : finite)
    if (ok && std::find(std::begin(k_word_features), std::end(k_word_features), name) != std::end(k_word_features))
      names.push_back(name);
  // A feature missing from some used row is left out too, and one that is the same on every used
  // row (it gets no weight).
  names.erase(std::remove_if(names.begin(), names.end(),
                             [&](const std::string& name) {
                               bool seen = false, varies = false;
                               double first = 0.0;
                               for (std::size_t n = 0; n < rows.size(); ++n) {
                                 if (!fit_row(rows, use, set, n)) continue;
                                 const auto it = rows[n].features.find(name);
                                 if (it == rows[n].features.end()) return true;
                                 if (!seen) first = it->second;
                                 varies = varies || it->second != first;
                                 seen = true;
                               }
                               return !varies;
                             }),
              names.end());
  std::vector<std::vector<double>> x;
  std::vector<bool> label;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!fit_row(rows, use, set, n)) continue;
    x.push_back(row_of(rows[n], names));
    label.push_back(set[rows[n].answer].right());
  }
  const bool both = std::count(label.begin(), label.end(), true) > 0 && std::count(label.begin(), label.end(), false) > 0;
  if (!used || !both) return m;
  const linear_model odds = fit_logistic(names, x, label, k_word_lambda, 4000, 0.5);
  // The slope of the clamped line: of k_word_slopes, the one that puts the most training answers
  // on their side (right at 4 or more, another word below 1), the gentler one on ties.
  double best_slope = k_word_slopes[0];
  int best = -1;
  for (const double slope : k_word_slopes) {
    int hits = 0;
    for (std::size_t k = 0; k < x.size(); ++k) {
      const double t = std::clamp(2.5 + slope * odds.value(x[k]), 0.0, 5.0);
      hits += label[k] ? t >= 4.0 : t < 1.0;
    }
    if (hits > best) {
      best = hits;
      best_slope = slope;
    }
  }
  m.slope = best_slope;
  m.lr = odds;
  for (double& w : m.lr.weights) w *= best_slope;
  m.lr.bias = 2.5 + best_slope * odds.bias;
  m.text = cost_weight_file("score_item_word_lr",
                            "Total of a read-word item: logistic regression over the score features of single words read "
                            "right and on another word's paper, fitted by the score fitter (2.5 plus a fitted slope times the "
                            "log-odds, clamped to 0 to 5)",
                            m.lr);
  return m;
}

double word_total(const word_model& m, const word_row& row) {
  if (m.lr.names.empty()) return 0.0;
  return std::clamp(m.lr.value(row_of(row, m.lr.names)), 0.0, 5.0);
}

word_rates word_rates_of(const std::vector<word_answer>& set, const std::vector<word_row>& rows,
                         const std::vector<double>& totals, const std::vector<bool>& use, int route_only) {
  word_rates r;
  // The right and wrong total of each recording under each floor on each route.
  std::map<std::tuple<int, int, int>, std::pair<double, double>> pair;
  std::map<std::tuple<int, int, int>, int> seen;
  for (std::size_t n = 0; n < rows.size() && n < totals.size(); ++n) {
    if (!fit_row(rows, use, set, n)) continue;
    const word_answer& a = set[rows[n].answer];
    if (route_only >= 0 && a.route != route_only) continue;
    const std::tuple<int, int, int> key{a.word, a.floor, a.route};
    if (a.right()) {
      ++r.right;
      r.right_high += totals[n] >= 4.0;
      r.right_mean += totals[n];
      pair[key].first = totals[n];
      seen[key] |= 1;
    } else {
      ++r.wrong;
      r.wrong_low += totals[n] < 1.0;
      r.wrong_mean += totals[n];
      pair[key].second = totals[n];
      seen[key] |= 2;
    }
  }
  if (r.right) r.right_mean /= r.right;
  if (r.wrong) r.wrong_mean /= r.wrong;
  for (const auto& [key, both] : seen)
    if (both == 3) {
      ++r.pairs;
      r.pairs_ordered += pair[key].first > pair[key].second;
    }
  return r;
}

}  // namespace scorefit
