#include "tools/scorefit/prosody.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <sstream>

namespace scorefit {

const char* const k_tone_questions_text[k_tone_questions] = {
    "Is it ready?",
    "Are you coming home today?",
    "Can you see the river?",
    "Did she finish her homework?",
    "Is the library open now?",
    "Do you like green apples?",
    "Will it rain tomorrow?",
    "Have you seen my blue pen?",
    "Is your brother at school?",
    "Can we play in the garden?",
    "Does the bus stop here?",
    "Are the shops still open?",
    "Did you close the door?",
    "Is this your bicycle?",
    "Can he swim across the lake?",
    "Would you like some tea?",
    "Is the water cold?",
    "Did they win the match?",
    "Are you feeling better?",
    "Can I borrow your book?",
    "Is the train on time?",
    "Do you know the answer?",
    "Was the film good?",
    "Has the teacher arrived?",
    "Is there any milk left?",
    "Could you help me please?",
    "Are we late again?",
    "Did the dog eat its dinner?",
    "Is the museum far from here?",
    "Shall we go to the beach?",
};

namespace {

// Each question in the three languages, the variant turning with the question.
const char* const k_tone_varieties[] = {"en-us", "en", "en-gb-x-rp"};
const char* const k_tone_variants[] = {"", "+m1", "+f2", "+m3", "+f4"};

std::vector<double> row_values(const tone_row& r) {
  std::vector<double> x;
  for (const std::string& name : rising_tone_features()) {
    const auto it = r.features.find(name);
    x.push_back(it == r.features.end() ? 0.0 : it->second);
  }
  return x;
}

bool used(const std::vector<bool>& use, std::size_t n) { return use.empty() || (n < use.size() && use[n]); }

}  // namespace

const std::vector<std::string>& rising_tone_features() {
  static const std::vector<std::string> names{"total_slope",     "avg_knl_slope",    "last_syll_slope", "word_pitch_var",
                                              "first_seg_slope", "second_seg_slope", "third_seg_slope"};
  return names;
}

std::string tone_table_line(const tone_row& row) {
  std::string line = row.voice + "\t" + (row.rising ? "rise" : "fall") + "\t";
  for (const auto& [name, v] : row.features) line += name + "=" + exact(v) + " ";
  return line + "\n";
}

std::vector<tone_row> read_tone_table(const std::string& text, std::size_t* skipped) {
  std::vector<tone_row> rows;
  std::size_t bad = 0;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    const std::size_t a = line.find('\t'), b = a == std::string::npos ? a : line.find('\t', a + 1);
    const std::string label = b == std::string::npos ? std::string() : line.substr(a + 1, b - a - 1);
    if (a == 0 || (label != "rise" && label != "fall")) {
      ++bad;
      continue;
    }
    tone_row r{line.substr(0, a), label == "rise", {}};
    std::istringstream fields(line.substr(b + 1));
    std::string field;
    bool ok = true;
    while (fields >> field) {
      const std::size_t eq = field.find('=');
      char* end = nullptr;
      const double v = eq == std::string::npos ? 0.0 : std::strtod(field.c_str() + eq + 1, &end);
      if (eq == 0 || eq == std::string::npos || !end || *end || end == field.c_str() + eq + 1 || !std::isfinite(v)) {
        ok = false;
        break;
      }
      r.features[field.substr(0, eq)] = v;
    }
    if (!ok) {
      ++bad;
      continue;
    }
    rows.push_back(std::move(r));
  }
  if (skipped) *skipped = bad;
  return rows;
}

svc_model fit_rising_tone(const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  std::vector<std::vector<double>> x;
  std::vector<bool> rising;
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (used(use, n)) {
      x.push_back(row_values(rows[n]));
      rising.push_back(rows[n].rising);
    }
  // No rho shift: the classes weigh the same and the engine decides at 0.
  return fit_svc(rising_tone_features(), x, rising, k_kernel_rbf, 1.0, 1.0);
}

std::string rising_tone_file(const svc_model& m) {
  return svc_file("svm_rising_tone",
                  "Rising-tone check: RBF support-vector classifier over the contour features, fitted by the score fitter",
                  m, svc_lists::min_max);
}

std::vector<tone_answer> tone_set(int questions) {
  std::vector<tone_answer> out;
  for (int q = 0; q < questions && q < k_tone_questions; ++q) {
    std::string falling = k_tone_questions_text[q];
    falling.back() = '.';
    for (std::size_t k = 0; k < std::size(k_tone_varieties); ++k) {
      const std::string variety = k_tone_varieties[k];
      const std::string voice = variety + k_tone_variants[(static_cast<std::size_t>(q) + k) % std::size(k_tone_variants)];
      const int wpm = 130 + (q * 23 + static_cast<int>(k) * 17) % 61;
      out.push_back({q, true, voice, variety, wpm, k_tone_questions_text[q]});
      out.push_back({q, false, voice, variety, wpm, falling});
    }
  }
  return out;
}

std::string tone_recording_name(std::size_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "t%03zu", index);
  return name;
}

std::string tone_speech_list() {
  std::string out = "# The score fitter's tone set (tools/scorefit/prosody.cpp): questions read rising and falling.\n";
  const std::vector<tone_answer> set = tone_set();
  for (std::size_t i = 0; i < set.size(); ++i)
    out += tone_recording_name(i) + "\t" + set[i].voice + "\t" + std::to_string(set[i].wpm) + "\ttext\t" +
           set[i].spoken + "\n";
  return out;
}

bool judged_log_line(const std::string& line, std::map<std::string, double>* features, int* verdict) {
  static const std::string mark = "detectcalc::rising_tone::judged ";
  const std::size_t at = line.find(mark);
  if (at == std::string::npos) return false;
  std::istringstream in(line.substr(at + mark.size()));
  std::string content, field;
  int v = 0;
  if (!(in >> content >> v) || (v != 1 && v != -1)) return false;
  std::map<std::string, double> out;
  while (in >> field) {
    const std::size_t eq = field.find('=');
    char* end = nullptr;
    const double x = eq == std::string::npos ? 0.0 : std::strtod(field.c_str() + eq + 1, &end);
    if (eq == 0 || eq == std::string::npos || !end || *end || end == field.c_str() + eq + 1 || !std::isfinite(x)) return false;
    out[field.substr(0, eq)] = x;
  }
  if (out.empty()) return false;
  *features = std::move(out);
  if (verdict) *verdict = v;
  return true;
}

double tone_rates::correct() const {
  const int all = rising + falling;
  return all ? static_cast<double>(all - rising_missed - falling_passed) / all : 0.0;
}

tone_rates tone_rates_of(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  tone_rates r;
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (!used(use, n)) continue;
    const bool says_rising = m.value(row_values(rows[n])) >= 0.0;
    if (rows[n].rising) {
      ++r.rising;
      r.rising_missed += !says_rising;
    } else {
      ++r.falling;
      r.falling_passed += says_rising;
    }
  }
  return r;
}

double tone_equal_error(const svc_model& m, const std::vector<tone_row>& rows, const std::vector<bool>& use) {
  std::vector<double> up, down;
  for (std::size_t n = 0; n < rows.size(); ++n)
    if (used(use, n)) (rows[n].rising ? up : down).push_back(m.value(row_values(rows[n])));
  if (up.empty() || down.empty()) return 0.0;
  std::vector<double> cuts = up;
  cuts.insert(cuts.end(), down.begin(), down.end());
  cuts.push_back(std::numeric_limits<double>::infinity());
  double best_gap = 2.0, best = 1.0;
  for (const double t : cuts) {
    const double missed = static_cast<double>(std::count_if(up.begin(), up.end(), [&](double v) { return v < t; })) /
                          static_cast<double>(up.size());
    const double passed = static_cast<double>(std::count_if(down.begin(), down.end(), [&](double v) { return v >= t; })) /
                          static_cast<double>(down.size());
    if (std::fabs(missed - passed) < best_gap) {
      best_gap = std::fabs(missed - passed);
      best = 0.5 * (missed + passed);
    }
  }
  return best;
}

}  // namespace scorefit
