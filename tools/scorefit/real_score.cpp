#include "tools/scorefit/real_score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>

#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/voice_set.h"
#include "tools/scorefit/word_set.h"

namespace scorefit {

namespace {

// Draws a non-decreasing map over the totals it is given (0 to 5: the engine clamps them first)
// out to the full scale: scaled so that 5 maps to the full score of 5, and its first piece drawn
// from 0 at 0 to where it ends, so that a total with nothing right stays 0. The order of every
// answer stays.
void stretch_to_full_scale(std::vector<piece>& pieces) {
  if (pieces.empty()) return;
  const double top = map_pieces(pieces, 5.0);
  if (top > 0.0 && top < 5.0) {
    for (piece& p : pieces) {
      p.slope *= 5.0 / top;
      p.intercept *= 5.0 / top;
    }
  }
  piece& first = pieces.front();
  const double first_end = first.slope * first.end + first.intercept;
  if (map_pieces(pieces, 0.0) > 0.0 && first.end > 0.0 && first_end > 0.0) {
    first.slope = first_end / first.end;
    first.intercept = 0.0;
  }
}

// The head's three columns: score, rejection and word features.
const char* const k_heads[3] = {"#score", "#rej", "#word"};

std::string value_text(double v) {
  if (std::isnan(v)) return "-";
  char s[32];
  std::snprintf(s, sizeof s, "%.6g", v);
  return s;
}

// The values of a list in the names' order ("-" for a name the map lacks).
std::string values_text(const std::map<std::string, double>& m, const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& n : names) {
    const auto it = m.find(n);
    out += (out.empty() ? "" : " ") + (it == m.end() ? std::string("-") : value_text(it->second));
  }
  return out;
}

bool number(const std::string& t, double* v) {
  if (t == "-") {
    *v = std::nan("");
    return true;
  }
  char* end = nullptr;
  *v = std::strtod(t.c_str(), &end);
  return !t.empty() && end && *end == '\0';
}

// Reads the values of a list into m (a "-" leaves the name out); false when the count differs or a
// value does not parse.
bool read_values(const std::string& text, const std::vector<std::string>& names, std::map<std::string, double>* m) {
  const std::vector<std::string> v = split_blanks(text);
  if (v.size() != names.size()) return false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    double x = 0;
    if (!number(v[i], &x)) return false;
    if (v[i] != "-") (*m)[names[i]] = x;
  }
  return true;
}

// The paper's words of an answer in order (the words found before a paper word, dp_message 32 or
// 64, left out).
std::vector<const score_row::word*> paper_words(const score_row& row) {
  std::vector<const score_row::word*> out;
  for (const score_row::word& w : row.words)
    if (w.dp_message != 32 && w.dp_message != 64) out.push_back(&w);
  return out;
}

bool let_through(const real_table_row& r) { return r.row.exception == 0 || r.row.exception == 28676; }

// The sub-score targets: what each one loses (accuracy, fluency, integrity, standard).
double sub_target_of(const real_table_row& r, int sub) {
  const std::string& k = r.label.kind;
  if (k == "offtopic") return 0.0;
  const double one = r.reference_words ? 5.0 * (1.0 - 1.0 / static_cast<double>(r.reference_words)) : 0.0;
  switch (sub) {
    case 0: return k == "misread" || k == "mispronounced" ? one : 5.0;
    case 1: return k == "inserted" ? one : 5.0;
    case 2: return k == "skipped" || k == "misread" ? one : k == "incomplete" ? 2.5 : 5.0;
    default: return real_total_target(r);
  }
}

// The names of the maps, sorted.
template <class Rows, class Get>
std::vector<std::string> names_of(const Rows& rows, Get get) {
  std::set<std::string> s;
  for (const auto& r : rows)
    for (const std::map<std::string, double>* m : get(r))
      for (const auto& [n, v] : *m) s.insert(n);
  return {s.begin(), s.end()};
}

}  // namespace

std::string real_feature_table(const std::vector<real_table_row>& rows) {
  const std::vector<std::string> score = names_of(rows, [](const real_table_row& r) {
    return std::vector<const std::map<std::string, double>*>{&r.row.score_features};
  });
  const std::vector<std::string> rej = names_of(rows, [](const real_table_row& r) {
    return std::vector<const std::map<std::string, double>*>{&r.row.rej_features};
  });
  const std::vector<std::string> word = names_of(rows, [](const real_table_row& r) {
    std::vector<const std::map<std::string, double>*> out;
    for (const score_row::word& w : r.row.words) out.push_back(&w.features);
    return out;
  });
  std::string out =
      "# The real-speech set's answers through the shipped read_sentence and read_word chains (tools/scorefit/real_score.h):\n"
      "# labels and features only. Columns: index, part, set, kind, prompt, take, reference words, edit_at, share_read,\n"
      "# exception, off-topic value, invalid, score features, rejection features, words (dp_message and features).\n";
  const std::vector<std::string>* lists[3] = {&score, &rej, &word};
  for (int k = 0; k < 3; ++k) {
    out += k_heads[k];
    out += '\t';
    for (std::size_t i = 0; i < lists[k]->size(); ++i) out += (i ? " " : "") + (*lists[k])[i];
    out += '\n';
  }
  for (const real_table_row& r : rows) {
    const real_manifest_row& l = r.label;
    out += std::to_string(l.index) + '\t' + (l.held_out ? "held_out" : l.adapts ? "adapt" : "fitting") + '\t' + l.set +
           '\t' + l.kind + '\t' + l.prompt + '\t' + l.take + '\t' + std::to_string(r.reference_words) + '\t' +
           std::to_string(l.edit_at) + '\t' + value_text(l.share_read) + '\t' + std::to_string(r.row.exception) + '\t' +
           value_text(r.row.svm_value) + '\t' + (r.row.invalid_score_feature ? "1" : "0") + '\t' +
           values_text(r.row.score_features, score) + '\t' + values_text(r.row.rej_features, rej) + '\t';
    for (const score_row::word& w : r.row.words)
      out += std::to_string(w.dp_message) + (word.empty() ? "" : " ") + values_text(w.features, word) + ';';
    out += '\n';
  }
  return out;
}

std::vector<real_table_row> read_real_feature_table(const std::string& text, std::string* error) {
  std::vector<real_table_row> out;
  std::vector<std::string> lists[3];
  bool heads[3] = {false, false, false};
  std::istringstream in(text);
  int number_of = 0;
  auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number_of) + ": " + why;
    return std::vector<real_table_row>{};
  };
  for (std::string line; std::getline(in, line);) {
    ++number_of;
    if (line.empty() || line.rfind("# ", 0) == 0 || line == "#") continue;
    const std::vector<std::string> f = tab_fields(line);
    if (line[0] == '#') {
      int k = 0;
      while (k < 3 && f[0] != k_heads[k]) ++k;
      if (k == 3 || f.size() > 2 || heads[k]) return fail("not a head of the table");
      heads[k] = true;
      lists[k] = f.size() == 2 ? split_blanks(f[1]) : std::vector<std::string>{};
      continue;
    }
    if (!heads[0] || !heads[1] || !heads[2]) return fail("an answer before the head");
    if (f.size() != 15) return fail("not 15 fields");
    real_table_row r;
    real_manifest_row& l = r.label;
    double index = 0, words = 0, at = 0, share = 0, exception = 0;
    if (!number(f[0], &index) || !number(f[6], &words) || !number(f[7], &at) || !number(f[8], &share) ||
        !number(f[9], &exception) || !number(f[10], &r.row.svm_value) || index < 0 || words < 0 ||
        (f[1] != "held_out" && f[1] != "adapt" && f[1] != "fitting") || (f[2] != "sentence" && f[2] != "word") ||
        (f[11] != "0" && f[11] != "1") || f[3].empty() || f[4].empty())
      return fail("a label that does not parse");
    l.index = static_cast<std::size_t>(index);
    l.held_out = f[1] == "held_out";
    l.adapts = f[1] == "adapt";
    l.set = f[2];
    l.kind = f[3];
    l.prompt = f[4];
    l.take = f[5];
    l.edit_at = static_cast<int>(at);
    l.share_read = share;
    r.reference_words = static_cast<std::size_t>(words);
    r.row.exception = static_cast<int>(exception);
    r.row.invalid_score_feature = f[11] == "1";
    if (!read_values(f[12], lists[0], &r.row.score_features) || !read_values(f[13], lists[1], &r.row.rej_features))
      return fail("a feature list that does not match the head");
    std::istringstream ws(f[14]);
    for (std::string entry; std::getline(ws, entry, ';');) {
      const std::size_t blank = entry.find(' ');
      score_row::word w;
      double dp = 0;
      if (!number(entry.substr(0, blank), &dp) ||
          !read_values(blank == std::string::npos ? std::string() : entry.substr(blank + 1), lists[2], &w.features))
        return fail("a word that does not match the head");
      w.dp_message = static_cast<int>(dp);
      r.row.words.push_back(std::move(w));
    }
    out.push_back(std::move(r));
  }
  if (out.empty()) return fail("no answers");
  error->clear();
  return out;
}

std::vector<real_table_row> real_table_rows(const std::vector<real_manifest_row>& manifest,
                                            const std::map<std::size_t, score_row>& table) {
  std::set<std::string> names;
  for (const real_manifest_row& r : manifest) names.insert(r.prompt);
  std::map<std::string, std::size_t> number;
  for (const std::string& n : names) number.emplace(n, number.size());
  std::vector<real_table_row> out;
  for (const real_manifest_row& r : manifest) {
    const auto it = table.find(r.index);
    if (it == table.end()) continue;
    real_table_row t;
    t.label = r;
    t.label.prompt = std::to_string(number.at(r.prompt));
    t.label.file.clear();
    t.label.said.clear();
    t.reference_words = split_blanks(r.reference).size();
    t.label.reference.clear();
    t.row = it->second;
    out.push_back(std::move(t));
  }
  std::sort(out.begin(), out.end(), [](const real_table_row& a, const real_table_row& b) { return a.label.index < b.label.index; });
  return out;
}

bool real_score_training(const real_table_row& r) { return !r.label.held_out && !r.label.adapts && let_through(r); }
bool real_score_measured(const real_table_row& r) { return r.label.held_out && let_through(r); }

double real_total_target(const real_table_row& r) {
  const std::string& k = r.label.kind;
  if (k == "offtopic") return 0.0;
  if (k == "incomplete") return 2.5;
  if (k == "correct") return 5.0;
  return r.reference_words ? 5.0 * (1.0 - 1.0 / static_cast<double>(r.reference_words)) : 0.0;
}

std::vector<std::pair<std::string, const std::string*>> real_score_models::shipped() const {
  std::vector<std::pair<std::string, const std::string*>> out;
  for (const auto& file : sentence.shipped())
    if (file.first != "score_word_lr" || ships_word_fits) out.push_back(file);
  out.emplace_back("score_floor_lr", &floor_text);
  if (ships_word_fits) out.emplace_back("score_item_word_lr", &item_word_fit_text);
  return out;
}

real_score_models real_score_models::with_word_fits() const {
  real_score_models m = *this;
  m.sentence.word = word_fit.word;
  m.sentence.word_text = word_fit.word_text;
  m.sentence.word_mark = word_fit.word_mark;
  m.item_word = item_word_fit;
  m.item_word_slope = item_word_fit_slope;
  m.ships_word_fits = true;
  return m;
}

const char* const k_real_total_features = "ctc_word_loss|ctc_inserted_ratio|ctc_heard_ratio";
const char* const k_real_total_features_ear = "ctc_word_loss|ctc_inserted_ratio|ctc_heard_ratio|ear_read_loss";
const char* const k_real_sub_features[4] = {
    "ctc_substituted_loss|ctc_heard_ratio",
    "ctc_inserted_ratio|time_len|time_len_con_fil|rsp_time_len|time_len_dp_right|speech_frm_ratio|ros|time_gauss|"
    "rsp_time_gauss|word_dur|long_ph_ratio|fluency|long_sil_ratio|sil_len|sent_speeking_speed|sent_fluency|sent_dur|"
    "filler_ratio|sent_improper_cnt|sent_improper_score",
    "ctc_deleted_loss|ctc_substituted_loss|ctc_heard_ratio",
    k_real_total_features};

bool real_totals_learn_from(const real_table_row& r) {
  return voice_of_take(r.label.take).rfind("yue", 0) != 0;
}

linear_model real_total_floor() {
  linear_model m;
  m.names = {"integrity"};
  m.weights = {k_real_floor_integrity};
  m.bias = k_real_floor_base;
  return m;
}

linear_model k_five_times_integrity() {
  linear_model m;
  m.names = {"integrity"};
  m.weights = {5.0};
  m.bias = 0.0;
  return m;
}

void fill_network_empty_values(std::map<std::string, double>* features) {
  static const std::pair<const char*, double> k_empty[] = {
      {"ctc_gop", 0.0},           {"ctc_gop_min", 0.0},          {"ctc_heard_ratio", 1.0},
      {"ctc_inserted_cnt", 0.0},  {"ctc_word_loss", 0.0},        {"ctc_substituted_loss", 0.0},
      {"ctc_deleted_loss", 0.0},  {"ctc_inserted_ratio", 0.0},   {"ctc_foreign_ratio", 0.0},
      {"ear_read_loss", 0.0}};
  for (const auto& [name, value] : k_empty) features->emplace(name, value);
}

espeak_companion espeak_companion_of(const std::string& table_text) {
  espeak_companion e;
  e.set = answer_set();
  e.table = read_score_table(table_text, e.set.size());
  for (const score_row& r : e.table)
    if (r.exception < 0) return {};
  for (score_row& r : e.table) {
    fill_network_empty_values(&r.score_features);
    fill_network_empty_values(&r.rej_features);
    // The words list only the network's word features (read_sentence.cfu's eftr_list_word).
    for (score_row::word& w : r.words) {
      w.features.emplace("ctc_gop", 0.0);
      w.features.emplace("ctc_heard_ratio", 1.0);
    }
  }
  e.train = score_training(e.set);
  e.weight = k_real_espeak_score_weight;
  return e;
}

real_score_models fit_real_score(const std::vector<real_table_row>& rows, const espeak_companion& espeak,
                                 const std::vector<real_table_row>* voices, bool ear_total) {
  const auto learns = [ear_total](const real_table_row& r) { return !ear_total || real_totals_learn_from(r); };
  real_score_models m;
  score_models& f = m.sentence;
  std::vector<const real_table_row*> train, words;
  for (const real_table_row& r : rows) {
    if (!real_score_training(r)) continue;
    (r.label.set == "sentence" ? train : words).push_back(&r);
  }
  // The total and the sub-scores learn from the readings of the paper's text: another text read is
  // the off-topic check's to refuse (as the companion's is), and its evidence (no paper word heard,
  // up to four foreign words a paper word) lies so far from a reading's that a line through both
  // gave the words heard that the paper lacks a tenth of their cost in a reading.
  std::vector<const real_table_row*> scored, scored_all = train;
  if (voices)
    for (const real_table_row& r : *voices)
      if (!r.label.held_out && r.label.set == "sentence" && let_through(r)) scored_all.push_back(&r);
  for (const real_table_row* r : scored_all)
    if (r->label.kind != "offtopic" && learns(*r)) scored.push_back(r);
  // The total: the finite score features of the training sentences.
  const std::vector<std::string> all = names_of(train, [](const real_table_row* r) {
    return std::vector<const std::map<std::string, double>*>{&r->row.score_features};
  });
  // The companion's spoken answers and silences (another sentence read is the off-topic check's),
  // each `weight` times, in folds of their own sentences.
  std::vector<std::size_t> companion;
  for (std::size_t i = 0; i < espeak.set.size() && i < espeak.table.size() && i < espeak.train.size(); ++i)
    if (espeak.train[i] && espeak.set[i].kind != "offtopic" && espeak.table[i].exception >= 0)
      for (int k = 0; k < espeak.weight; ++k) companion.push_back(i);
  std::vector<std::vector<double>> x_all;
  std::vector<double> y;
  std::vector<int> group;
  for (const real_table_row* r : scored) {
    x_all.push_back(feature_row(r->row.score_features, all));
    y.push_back(real_total_target(*r));
    group.push_back(std::atoi(r->label.prompt.c_str()));
  }
  for (const std::size_t i : companion) {
    x_all.push_back(feature_row(espeak.table[i].score_features, all));
    y.push_back(espeak.set[i].target());
    group.push_back(espeak.set[i].sentence);
  }
  std::vector<std::string> names;
  {
    const std::vector<std::string> wanted = split_bars(ear_total ? k_real_total_features_ear : k_real_total_features);
    for (const std::string& n : finite_feature_names(all, x_all))
      if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) names.push_back(n);
  }
  std::vector<std::string> finite = finite_feature_names(all, x_all);
  std::vector<std::vector<double>> x;
  for (const real_table_row* r : scored) x.push_back(feature_row(r->row.score_features, names));
  for (const std::size_t i : companion) x.push_back(feature_row(espeak.table[i].score_features, names));
  // The words the phone ear heard said (read as written or in a learner's accent) cost the total
  // nothing: it reads the letters' loss of the other words, ctc_word_loss less ear_read_loss, one
  // weight on both (fitted freely, the ear's share took a weight above the loss's own, so that a
  // word the letters lost and the ear heard said raised the total above a reading the letters
  // heard whole).
  std::vector<std::string> fit_names = names;
  std::vector<std::vector<double>> x_fit = x;
  const auto loss_at = std::find(names.begin(), names.end(), "ctc_word_loss");
  const auto ear_at = std::find(names.begin(), names.end(), "ear_read_loss");
  const bool tied = loss_at != names.end() && ear_at != names.end();
  if (tied) {
    const auto loss = static_cast<std::size_t>(loss_at - names.begin());
    const auto ear = static_cast<std::size_t>(ear_at - names.begin());
    fit_names.erase(fit_names.begin() + static_cast<std::ptrdiff_t>(ear));
    for (std::vector<double>& row : x_fit) {
      row[loss] -= row[ear];
      row.erase(row.begin() + static_cast<std::ptrdiff_t>(ear));
    }
  }
  f.lambda = choose_ridge_penalty(fit_names, x_fit, y, group);
  {
    const linear_model fitted = fit_ridge(fit_names, x_fit, y, f.lambda);
    f.lr.names = names;
    f.lr.bias = fitted.bias;
    f.lr.weights.assign(names.size(), 0.0);
    for (std::size_t k = 0; k < names.size(); ++k) {
      const std::string& n = tied && names[k] == "ear_read_loss" ? std::string("ctc_word_loss") : names[k];
      const auto at = std::find(fit_names.begin(), fit_names.end(), n);
      const double w = fitted.weights[static_cast<std::size_t>(at - fit_names.begin())];
      f.lr.weights[k] = tied && names[k] == "ear_read_loss" ? -w : w;
    }
  }
  // No floor with the network's evidence: a reading whose alignment lost words is scored by the
  // words the network heard. (A floor over the alignment's share found lifted a reading of another
  // text whose alignment kept the paper's words to 3 before the final map.)
  m.floor.names = {"ctc_heard_ratio"};
  m.floor.weights = {0.0};
  m.floor.bias = 0.0;
  m.floor_text = cost_weight_file(
      "score_floor_lr", "Floor of the sentence score with the speech network's evidence: none (0)", m.floor);
  // The final map over what the engine maps, the higher of the total and its floor, for answers the
  // total did not learn from: each answer's total by the ridge fitted on the other three folds of
  // the prompts (the penalty's folds). In-sample totals of the training sentences run high (the
  // synthetic right readings' median 4.5 against 3.8 held out), and a map fitted on them keeps
  // the full score for totals that unseen readings do not reach.
  std::vector<double> predicted = out_of_fold_ridge(fit_names, x_fit, y, group, f.lambda);
  for (std::size_t k = 0; k < x.size(); ++k) {
    std::vector<double> floor_row;
    for (const std::string& n : m.floor.names) {
      const auto at = std::find(names.begin(), names.end(), n);
      floor_row.push_back(at == names.end() ? 0.0 : x[k][static_cast<std::size_t>(at - names.begin())]);
    }
    predicted[k] = std::max(std::clamp(predicted[k], 0.0, 5.0), std::clamp(m.floor.value(floor_row), 0.0, 5.0));
  }
  // The map also sees the other texts read (the total never learnt from them): their totals fall
  // low, and a map of the readings alone would lift a total of 0 to the lowest reading's target.
  std::vector<double> mapped_target = y;
  for (const real_table_row* r : scored_all) {
    if (r->label.kind != "offtopic" || !learns(*r)) continue;
    const double total = f.lr.value(feature_row(r->row.score_features, names));
    predicted.push_back(std::max(std::clamp(total, 0.0, 5.0),
                                 std::clamp(m.floor.value(feature_row(r->row.score_features, m.floor.names)), 0.0, 5.0)));
    mapped_target.push_back(real_total_target(*r));
  }
  f.pw = fit_monotone(predicted, mapped_target, 10);
  // The best-rated readings get the full score and nothing right stays 0: the top block's mean
  // target is below 5 (real readings judged best are not all perfect) and the lowest block's above
  // 0, so the map is drawn out to 0 and 5 (the order of every answer stays).
  stretch_to_full_scale(f.pw);

  f.lr_text = cost_weight_file("score_lr", "Sentence score: ridge regression fitted by the score fitter on real speech", f.lr);
  f.pw_text = pw_file("score_final_pw", "Final score map: monotone fit of the score fitter on real speech", "score", f.pw);
  // The sub-scores over their features with the total's penalty.
  for (int k = 0; k < 4; ++k) {
    std::vector<std::string> sub_names;
    const std::vector<std::string> wanted = split_bars(k_real_sub_features[k]);
    for (const std::string& n : finite)
      if (std::find(wanted.begin(), wanted.end(), n) != wanted.end()) sub_names.push_back(n);
    std::vector<std::vector<double>> sx;
    std::vector<double> sy;
    for (const real_table_row* r : scored) {
      sx.push_back(feature_row(r->row.score_features, sub_names));
      sy.push_back(sub_target_of(*r, k));
    }
    for (const std::size_t i : companion) {
      sx.push_back(feature_row(espeak.table[i].score_features, sub_names));
      sy.push_back(sub_target(espeak.set[i], k_score_subs[k]));
    }
    f.sub[k] = fit_ridge(sub_names, sx, sy, f.lambda);
    f.sub_text[k] = cost_weight_file(k_score_subs[k].file, std::string(k_score_subs[k].what) + " on real speech", f.sub[k]);
  }
  // The word model: the aligned words of right readings (5) and the changed reference words (0).
  {
    std::vector<std::pair<const score_row::word*, bool>> labelled;
    for (const real_table_row* r : scored_all) {
      const std::vector<const score_row::word*> pw = paper_words(r->row);
      if (pw.size() != r->reference_words) continue;
      const std::string& k = r->label.kind;
      for (std::size_t i = 0; i < pw.size(); ++i) {
        if (pw[i]->dp_message != 0) continue;
        if (k == "correct") labelled.emplace_back(pw[i], true);
        else if ((k == "misread" || k == "mispronounced" || k == "skipped") && static_cast<int>(i) == r->label.edit_at)
          labelled.emplace_back(pw[i], false);
      }
    }
    // The companion's words: read as the paper has it (5) or not (0).
    for (std::size_t i = 0; i < espeak.set.size() && i < espeak.table.size() && i < espeak.train.size(); ++i) {
      if (!espeak.train[i] || espeak.table[i].exception < 0) continue;
      const std::vector<bool> read = words_read(espeak.set[i], espeak.table[i].words);
      for (std::size_t k = 0; k < read.size(); ++k)
        if (!network_inserted(espeak.table[i].words[k]))
          for (int n = 0; n < espeak.weight; ++n) labelled.emplace_back(&espeak.table[i].words[k], read[k]);
    }
    std::set<std::string> seen;
    for (const auto& [w, right] : labelled)
      for (const auto& [n, v] : w->features) seen.insert(n);
    const std::vector<std::string> all_word(seen.begin(), seen.end());
    std::vector<std::vector<double>> wx;
    std::vector<double> wy;
    for (const auto& [w, right] : labelled) {
      wx.push_back(feature_row(w->features, all_word));
      wy.push_back(right ? 5.0 : 0.0);
    }
    const std::vector<std::string> word_names = finite_feature_names(all_word, wx);
    std::vector<std::vector<double>> x2;
    for (const auto& [w, right] : labelled) x2.push_back(feature_row(w->features, word_names));
    f.word = fit_ridge(word_names, x2, wy, f.lambda);
    f.word_text = cost_weight_file(
        "score_word_lr", "Word score: ridge regression over the word's features, fitted by the score fitter on real speech",
        f.word);
  }
  // The word mark: at most k_real_word_false_marks of the training right readings' words marked,
  // the words the aligner left out among them.
  {
    std::vector<double> scores;
    int left_out = 0, all_words = 0;
    for (const real_table_row* r : scored_all) {
      if (r->label.kind != "correct") continue;
      for (const score_row::word* w : paper_words(r->row)) {
        ++all_words;
        if (w->dp_message != 0) ++left_out;
        else scores.push_back(word_score(f, *w));
      }
    }
    std::sort(scores.begin(), scores.end());
    const long allowed = static_cast<long>(k_real_word_false_marks * all_words) - left_out;
    f.word_mark = allowed <= 0 || scores.empty() ? 0.0 : scores[std::min<std::size_t>(static_cast<std::size_t>(allowed), scores.size() - 1)];
  }
  // The read-word total: a logistic regression over the single words' score features.
  {
    // What the speech network heard of the word: whether as itself, what of it was lost, its worst
    // letter, and the phone ear's lead of the word over the best other reading. (The alignment's
    // squeezed phones beside them held a demo reading of a right word below the pass line on
    // every take through the client's upload: docs/models.md.)
    std::vector<std::string> wanted = {"ctc_heard_ratio", "ctc_word_loss", "ctc_letter_gop_min", "ctc_ear_lead"};
    std::vector<const real_table_row*> used;
    for (const real_table_row* r : words)
      if (!r->row.invalid_score_feature) used.push_back(r);
    std::vector<std::string> item_names;
    for (const std::string& n : wanted) {
      bool everywhere = !used.empty(), varies = false;
      double first = 0;
      for (const real_table_row* r : used) {
        const auto it = r->row.score_features.find(n);
        if (it == r->row.score_features.end() || !std::isfinite(it->second) || std::fabs(it->second) > 1e6) {
          everywhere = false;
          break;
        }
        if (r == used.front()) first = it->second;
        varies = varies || it->second != first;
      }
      if (everywhere && varies) item_names.push_back(n);
    }
    std::sort(item_names.begin(), item_names.end());
    std::vector<std::vector<double>> ix;
    std::vector<bool> right;
    for (const real_table_row* r : used) {
      ix.push_back(feature_row(r->row.score_features, item_names));
      right.push_back(r->label.kind == "correct");
    }
    if (!ix.empty() && std::count(right.begin(), right.end(), true) && std::count(right.begin(), right.end(), false)) {
      const linear_model odds = fit_logistic(item_names, ix, right, k_word_lambda, 4000, 0.5);
      // The pass line at the training answers' equal-error point of the log-odds: the value the
      // final map takes to the pass line (the least one it maps there, a hair above).
      std::vector<double> wrong_odds, right_odds;
      for (std::size_t k = 0; k < ix.size(); ++k) (right[k] ? right_odds : wrong_odds).push_back(odds.value(ix[k]));
      const std::optional<threshold_point> cut = equal_error_threshold(wrong_odds, right_odds, threshold_side::flag_at_or_below);
      double lo = 0.0, hi = 5.0;
      for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (map_pieces(f.pw, mid) >= k_real_pass_line ? hi : lo) = mid;
      }
      m.item_word_slope = k_real_word_slope;
      m.item_word = odds;
      for (double& w : m.item_word.weights) w *= m.item_word_slope;
      m.item_word.bias = hi + 1e-4 + m.item_word_slope * (odds.bias - (cut ? cut->threshold : 0.0));
    }
    m.item_word_fit_text = cost_weight_file(
        "score_item_word_lr",
        "Total of a read-word item: logistic regression over the score features of real single words read right, "
        "as another word and as a one-phone partner, fitted by the score fitter (a slope times the log-odds, the "
        "training answers' equal-error point at the pass line through the final map)",
        m.item_word);
  }
  // Measured, not shipped: the word model, its mark and the read-word total fitted here. The package
  // keeps the espeak-ng fit's word model and mark (the companion's, score.h's fit_score: the real
  // fit's lowers the espeak-ng chapter's clean sentences' word totals below their pin) and the
  // read-word total of five times integrity (the fit does not reach the single words' goals).
  m.word_fit = {f.word, f.word_text, f.word_mark};
  m.item_word_fit = m.item_word;
  m.item_word_fit_slope = m.item_word_slope;
  if (!espeak.set.empty()) {
    const score_models kept = fit_score(espeak.set, espeak.table, espeak.train);
    f.word = kept.word;
    f.word_text = kept.word_text;
    f.word_mark = kept.word_mark;
  }
  m.item_word = k_five_times_integrity();
  m.item_word_slope = 0.0;
  return m;
}

namespace {

// Whether a model reads only the speech network's features (fixtxt_ctc.h: the letters' "ctc_" and
// the phone ear's "ear_"), whose calculators never mark a value not valid: a row's invalid feature
// is then another one, which the engine's score does not wait for
// (score_category_base::is_eftr_ready).
bool reads_network_features_only(const linear_model& m) {
  for (std::size_t i = 0; i < m.names.size(); ++i) {
    const bool network = m.names[i].rfind("ctc_", 0) == 0 || m.names[i].rfind("ear_", 0) == 0;
    if (!network && i < m.weights.size() && m.weights[i] != 0.0) return false;
  }
  return true;
}

}  // namespace

double read_word_deduction(const score_row& row) {
  const std::vector<const score_row::word*> words = paper_words(row);
  std::size_t right = 0;
  for (const score_row::word* w : words) right += w->dp_message == 0;
  const double share = words.empty() ? 1.0 : static_cast<double>(right) / static_cast<double>(words.size());
  return share < 1.0 ? std::pow(5.0, share - 1.0) : 1.0;
}

double real_total(const real_score_models& m, const real_table_row& r) {
  const bool word = r.label.set == "word";
  const linear_model& lr = word ? m.item_word : m.sentence.lr;
  if (r.row.invalid_score_feature && !(reads_network_features_only(lr) && reads_network_features_only(m.floor))) return 0.0;
  if (lr.names.empty()) return 0.0;
  double raw = std::clamp(lr.value(feature_row(r.row.score_features, lr.names)), 0.0, 5.0);
  if (!word && !m.floor.names.empty())
    raw = std::max(raw, std::clamp(m.floor.value(feature_row(r.row.score_features, m.floor.names)), 0.0, 5.0));
  return std::clamp(map_pieces(m.sentence.pw, raw), 0.0, 5.0);
}

double real_sub_score(const real_score_models& m, const real_table_row& r, int k, double threshold) {
  const linear_model& lr = m.sentence.sub[k];
  if (lr.names.empty()) return 0.0;
  double score = std::clamp(lr.value(feature_row(r.row.score_features, lr.names)), 0.0, 5.0);
  if (k != 0 && k != 2) return score;
  const std::vector<const score_row::word*> words = paper_words(r.row);
  std::size_t right = 0;
  for (const score_row::word* w : words) right += w->dp_message == 0;
  const double share = words.empty() ? 1.0 : static_cast<double>(right) / static_cast<double>(words.size());
  return threshold > share ? score / std::pow(5.0, threshold - share) : score;
}

real_verdict real_verdict_with(const real_score_models& m, const real_table_row& r) {
  score_row scored = r.row;
  scored.total = static_cast<float>(real_total(m, r));
  for (score_row::word& w : scored.words) w.total = static_cast<float>(word_score(m.sentence, w));
  return real_verdict_of(scored, r.reference_words, m.sentence.word_mark);
}

real_figures real_score_figures(const real_score_models& m, const std::vector<real_table_row>& rows, bool held_out) {
  std::vector<real_manifest_row> labels;
  std::vector<real_verdict> verdicts;
  for (const real_table_row& r : rows) {
    if (!(held_out ? real_score_measured(r) : real_score_training(r))) continue;
    labels.push_back(r.label);
    verdicts.push_back(real_verdict_with(m, r));
  }
  return real_figures_of(labels, verdicts);
}

const std::vector<std::string> k_real_score_tool_sources = {
    "tools/scorefit/real_score.cpp", "tools/scorefit/real_score.h", "tools/scorefit/score.cpp", "tools/scorefit/score.h",
    "tools/scorefit/fit.cpp",        "tools/scorefit/fit.h",        "tools/scorefit/real_set.cpp",
    "tools/scorefit/voice_set.cpp"};

std::string real_score_manifest_section(const std::string& tool_hash, const std::string& table_text,
                                        const std::vector<real_table_row>& rows, const real_score_models& m,
                                        const std::string& espeak_text, const espeak_companion& espeak,
                                        const std::string& voices_text, const std::vector<real_table_row>* voices) {
  const real_figures h = real_score_figures(m, rows, true);
  auto fixed = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return std::string(text);
  };
  auto share = [](int n, int of) { return std::to_string(n) + " of " + std::to_string(of); };
  int training = 0, measured = 0;
  for (const real_table_row& r : rows) {
    training += real_score_training(r);
    measured += real_score_measured(r);
  }
  std::vector<std::pair<std::string, std::string>> keys = {{"tool_hash", tool_hash},
                                                           {"table_digest", digest(table_text)},
                                                           {"answers", std::to_string(rows.size())},
                                                           {"training_answers", std::to_string(training)},
                                                           {"held_out_answers", std::to_string(measured)}};
  for (const auto& [name, text] : m.shipped()) keys.emplace_back(name + ".txt", digest(*text));
  keys.insert(keys.end(), {{"ridge_penalty", fixed(m.sentence.lambda)},
                           {"word_mark", fixed(m.sentence.word_mark)},
                           {"held_out_rho_total_share_read", fixed(h.rho_share_read)}});
  for (const char* kind : {"misread", "mispronounced", "skipped", "inserted", "offtopic", "incomplete"})
    keys.emplace_back(std::string("held_out_auc_total_") + kind, fixed(h.auc(kind)));
  for (const auto& [kind, k] : h.kinds) {
    if (k.error_words) keys.emplace_back("held_out_" + kind + "_words_marked", share(k.error_marked, k.error_words));
    if (kind == "correct") keys.emplace_back("held_out_correct_words_marked", share(k.marked, k.words));
    keys.emplace_back("held_out_" + kind + "_mean_total", fixed(k.mean_total()));
  }
  // Accuracy and integrity of the held-out sentences: right readings against the kinds each answers for.
  {
    const struct {
      int sub;
      const char* name;
      std::vector<const char*> kinds;
    } subs[] = {{0, "accuracy", {"misread", "mispronounced"}}, {2, "integrity", {"misread", "skipped", "incomplete"}}};
    for (const auto& s : subs) {
      std::map<std::string, std::vector<double>> by_kind;
      for (const real_table_row& r : rows)
        if (real_score_measured(r) && r.label.set == "sentence") by_kind[r.label.kind].push_back(real_sub_score(m, r, s.sub));
      for (const char* kind : s.kinds)
        keys.emplace_back(std::string("held_out_auc_") + s.name + "_" + kind,
                          fixed(area_under_curve(by_kind["correct"], by_kind[kind])));
    }
  }
  keys.emplace_back("held_out_word_right_at_pass_line", share(h.word_right_pass, h.word_right));
  keys.emplace_back("held_out_word_other_below_pass_line", share(h.word_other_below, h.word_other));
  keys.emplace_back("held_out_word_partner_below_pass_line", share(h.word_partner_below, h.word_partner));
  if (!espeak.set.empty()) {
    std::vector<bool> held(espeak.train.size());
    for (std::size_t i = 0; i < held.size(); ++i) held[i] = !espeak.train[i];
    const score_figures e = score_figures_of(m.sentence, espeak.set, espeak.table, held);
    keys.insert(keys.end(), {{"espeak_table_digest", digest(espeak_text)},
                             {"espeak_weight", std::to_string(espeak.weight)},
                             {"espeak_held_out_rho_total_edit_rate", fixed(e.rho)},
                             {"espeak_held_out_mean_clean_total", fixed(e.clean_mean)},
                             {"espeak_held_out_lowest_clean_total", fixed(e.lowest_clean)},
                             {"espeak_held_out_edited_words_marked", share(e.edited_marked, e.edited_words)},
                             {"espeak_held_out_clean_words_marked", share(e.clean_marked, e.clean_words)}});
  }
  if (voices) {
    keys.emplace_back("voices_table_digest", digest(voices_text));
    for (const bool accent : {false, true}) {
      std::vector<real_table_row> part;
      for (const real_table_row& r : *voices)
        if (voice_is_accent(voice_of_take(r.label.take)) == accent) part.push_back(r);
      const real_figures v = real_score_figures(m, part, true);
      const std::string at = std::string("voices_") + (accent ? "accent" : "native") + "_held_out_";
      for (const char* kind : {"misread", "mispronounced", "skipped", "inserted"})
        keys.emplace_back(at + "auc_total_" + kind, fixed(v.auc(kind)));
      for (const auto& [kind, k] : v.kinds) {
        if (k.error_words) keys.emplace_back(at + kind + "_words_marked", share(k.error_marked, k.error_words));
        if (kind == "correct") keys.emplace_back(at + "correct_words_marked", share(k.marked, k.words));
      }
    }
  }
  return manifest_section("real score", keys);
}

}  // namespace scorefit
