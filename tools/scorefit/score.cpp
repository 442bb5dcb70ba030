/*
 * Fits the sentence, sub-score and word models from a table of scored answers and measures them on
 * the answers kept out of the fit. score_table_line and read_score_table are the two ends of one
 * text format, so they must change together. fit_score picks usable features and a penalty, fits
 * the regressions, then fits a monotone map on the sentence predictions and reuses it for words.
 * score_total and word_score repeat that clamping and mapping when the models are applied. The
 * answers, the table and the training flags run in parallel: index i is the same answer in each.
 */
#include "tools/scorefit/score.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "tools/scorefit/manifest.h"

namespace scorefit {

namespace {

// The split-linear model's grades: low, middle and high scores, overlapping.
const std::vector<std::pair<double, double>> k_grades{{0.0, 3.0}, {2.0, 4.25}, {3.5, 5.0}};

// The words of an answer's speech (its SSML without tags).
std::vector<std::string> said_words(const answer& a) {
  std::vector<std::string> out;
  std::istringstream in(a.ssml);
  std::string t;
  while (in >> t) {
    // A token that starts with '<' is dropped, and one with a tag attached keeps the text before
    // it: "two<x>" gives "two". Case and punctuation stay as they are, which matters because
    // words_read compares whole strings.
    const std::size_t lt = t.find('<');
    if (lt == 0) continue;
    out.push_back(lt == std::string::npos ? t : t.substr(0, lt));
  }
  return out;
}

}  // namespace

// A feature is kept only if its value stays within 1e6 either way in every row. NaN fails the
// comparison too, so one NaN or infinite value drops the whole column. With no rows every name is
// kept.
std::vector<std::string> finite_feature_names(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x) {
  std::vector<std::string> out;
  for (std::size_t j = 0; j < names.size(); ++j)
    if (std::all_of(x.begin(), x.end(), [j](const std::vector<double>& r) { return std::fabs(r[j]) <= 1e6; }))
      out.push_back(names[j]);
  return out;
}

// Predicts each row with a model that saw no row of its fold. Folds are group modulo 4, so rows of
// one group stay together: group 5 is always in fold 1. Groups must not be negative, or a row
// would match no fold and keep the prediction 0.
std::vector<double> out_of_fold_ridge(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                                      const std::vector<double>& y, const std::vector<int>& group, double lambda) {
  std::vector<double> predicted(x.size(), 0.0);
  for (int fold = 0; fold < 4; ++fold) {
    std::vector<std::vector<double>> fx;
    std::vector<double> fy;
    for (std::size_t n = 0; n < x.size(); ++n)
      if (group[n] % 4 != fold) {
        fx.push_back(x[n]);
        fy.push_back(y[n]);
      }
    const linear_model m = fit_ridge(names, fx, fy, lambda);
    for (std::size_t n = 0; n < x.size(); ++n)
      if (group[n] % 4 == fold) predicted[n] = m.value(x[n]);
  }
  return predicted;
}

// Tries four penalties and keeps the one whose out-of-fold predictions rank the answers most like
// y. Only the order of the predictions counts, not their distance from the targets.
double choose_ridge_penalty(const std::vector<std::string>& names, const std::vector<std::vector<double>>& x,
                            const std::vector<double>& y, const std::vector<int>& group) {
  double best = 1.0, best_rho = 2.0;
  for (const double lambda : {0.1, 1.0, 10.0, 100.0}) {
    // Negated so that smaller is better. The starting 2.0 lies above any negated rank correlation,
    // and the strict comparison below keeps the smaller penalty on a tie.
    const double rho = -spearman(out_of_fold_ridge(names, x, y, group, lambda), y);
    if (rho < best_rho) {
      best_rho = rho;
      best = lambda;
    }
  }
  return best;
}

// Empty pieces are dropped, so an empty text gives an empty list, which fit_score takes as "no
// restriction on the features".
std::vector<std::string> split_bars(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string p;
  while (std::getline(in, p, '|'))
    if (!p.empty()) out.push_back(p);
  return out;
}

// These contents mark entries of the word list that are no words of the text. read_score_table
// leaves them out, so that words_read can align what remains with the speech.
bool spoken_word(const std::string& content) {
  return content != "sil" && content != "fil" && content != "sp" && content != "silv" && content != "filv";
}

// Writes six tab-separated fields: index, total with the four sub-scores, exception, score
// features, rejection features and words. A seventh, "invalid", appears only when the flag is set.
// Names must not contain the separators used here, since nothing is escaped.
std::string score_table_line(std::size_t index, const score_row& o) {
  std::ostringstream line;
  // Nine significant digits bring a float back exactly; the double feature values are rounded to
  // that many.
  line.precision(9);
  line << index << '\t' << o.total << ',' << o.sub[0] << ',' << o.sub[1] << ',' << o.sub[2] << ',' << o.sub[3] << '\t'
       << o.exception;
  for (const auto* m : {&o.score_features, &o.rej_features}) {
    line << '\t';
    for (const auto& [n, v] : *m) line << n << '=' << v << ' ';
  }
  // The words: "content|dp|total|name=value,name=value;" each.
  line << '\t';
  for (const auto& w : o.words) {
    line << w.content << '|' << w.dp_message << '|' << w.total << '|';
    for (const auto& [n, v] : w.features) line << n << '=' << v << ',';
    line << ';';
  }
  if (o.invalid_score_feature) line << "\tinvalid";
  return line.str() + "\n";
}

// Returns exactly count rows, placed by the index each line carries rather than by line order. A
// row with no line keeps its default values, and lines of another shape or with an index beyond
// count are skipped.
std::vector<score_row> read_score_table(const std::string& text, std::size_t count) {
  std::vector<score_row> out(count);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = tab_fields(line);
    if (f.size() != 6 && !(f.size() == 7 && f[6] == "invalid")) continue;
    const std::size_t i = std::strtoul(f[0].c_str(), nullptr, 10);
    if (i >= count) continue;
    out[i].invalid_score_feature = f.size() == 7;
    std::istringstream words(f[5]);
    std::string entry;
    while (std::getline(words, entry, ';')) {
      std::istringstream parts(entry);
      std::string content, dp, total, features;
      // "one|0|4.5|a=1,b=2," gives the content "one", dp_message 0, total 4.5 and two features.
      // The first three parts are required; the features may be empty, and the word is still kept.
      if (!std::getline(parts, content, '|') || !std::getline(parts, dp, '|') || !std::getline(parts, total, '|')) continue;
      std::getline(parts, features);
      if (!spoken_word(content)) continue;
      score_row::word w;
      w.content = content;
      w.dp_message = std::atoi(dp.c_str());
      w.total = std::strtof(total.c_str(), nullptr);
      std::istringstream pairs(features);
      std::string p;
      while (std::getline(pairs, p, ',')) {
        const std::size_t eq = p.find('=');
        if (eq != std::string::npos) w.features[p.substr(0, eq)] = std::strtod(p.c_str() + eq + 1, nullptr);
      }
      out[i].words.push_back(w);
    }
    {
      std::istringstream totals(f[1]);
      std::string t;
      std::getline(totals, t, ',');
      out[i].total = std::strtof(t.c_str(), nullptr);
      for (int k = 0; k < 4 && std::getline(totals, t, ','); ++k) out[i].sub[k] = std::strtof(t.c_str(), nullptr);
    }
    out[i].exception = std::atoi(f[2].c_str());
    for (int k = 0; k < 2; ++k) {
      // Fields 3 and 4 share one form, "name=value " pairs split at white space: the first pass
      // fills the score features, the second the rejection features.
      std::istringstream pairs(f[3 + k]);
      std::string p;
      while (pairs >> p) {
        const std::size_t eq = p.find('=');
        if (eq != std::string::npos) (k == 0 ? out[i].score_features : out[i].rej_features)[p.substr(0, eq)] = std::strtod(p.c_str() + eq + 1, nullptr);
      }
    }
  }
  return out;
}

// Clears the total, the sub-scores and the word totals on a copy of each row, so two tables that
// differ only in those scores give the same text. The exception, dp_message and features are kept.
std::string score_feature_table(const std::vector<score_row>& rows) {
  std::string out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    score_row r = rows[i];
    r.total = 0;
    for (float& v : r.sub) v = 0;
    for (auto& w : r.words) w.total = 0;
    out += score_table_line(i, r);
  }
  return out;
}

// Lays the features out in the order of names, which must be the order the model was fitted with.
// A feature the row lacks counts as 0.
std::vector<double> feature_row(const std::map<std::string, double>& m, const std::vector<std::string>& names) {
  std::vector<double> r;
  for (const auto& n : names) {
    const auto it = m.find(n);
    r.push_back(it == m.end() ? 0.0 : it->second);
  }
  return r;
}

// The sub-scores: what each reads and the answers' edits it answers for.
const score_sub k_score_subs[4] = {
    {"score_acc_lr", "Accuracy: ridge regression over the posterior features, fitted by the score fitter", "substitution",
     "likelihood|nlikelihood|gppp|weighted_avg_gppp|rsp_gwpp|word_gwpp|all_phone_err|correct_phone_ratio|correct_word_ratio|"
     "gwpp_bad_ratio|gwpp_good_ratio|right_ratio|correct_value|sent_accuracy|short_phone_rate"},
    {"score_flu_lr", "Fluency: ridge regression over the duration and pause features, fitted by the score fitter",
     "silence|insertion",
     "time_len|time_len_con_fil|rsp_time_len|time_len_dp_right|speech_frm_ratio|ros|time_gauss|rsp_time_gauss|word_dur|"
     "long_ph_ratio|fluency|long_sil_ratio|sil_len|sent_speeking_speed|sent_fluency|sent_dur|filler_ratio|"
     "sent_improper_cnt|sent_improper_score"},
    {"score_itg_lr", "Integrity: ridge regression over the aligned and recognised word features, fitted by the score fitter",
     "omission",
     "integrity|delete_ratio|delete_ratio_word|insert_ratio|std_paper_word_cnt|sent_word_cnt|sent_del_word_cnt|realback|"
     "right_ratio|correct_word_ratio"},
    {"score_std_lr", "Standard: ridge regression over every score feature, fitted by the score fitter", "", ""},
};

double sub_target(const answer& a, const score_sub& s) {
  if (a.kind == "mute" || a.kind == "offtopic") return 0.0;
  const std::string kinds = s.kinds;
  if (kinds.empty()) return a.target();
  return kinds.find(a.kind) != std::string::npos && a.kind != "clean" ? 5.0 * (1.0 - a.rate) : 5.0;
}

// Flags the paper words that were spoken, by a longest common subsequence of the paper's words and
// the speech, so one dropped or added word does not shift the rest out of step.
std::vector<bool> words_read(const answer& a, const std::vector<score_row::word>& words) {
  std::vector<bool> out(words.size(), false);
  if (a.kind == "mute" || a.kind == "offtopic") return out;
  const std::vector<std::string> said = said_words(a);
  const std::size_t n = words.size(), m = said.size();
  std::vector<std::vector<int>> l(n + 1, std::vector<int>(m + 1, 0));
  // l[i][j] is the longest match between the words from i on and the speech from j on. It is
  // filled from the end, because each cell needs its neighbours at i + 1 and j + 1.
  for (std::size_t i = n; i-- > 0;)
    for (std::size_t j = m; j-- > 0;)
      l[i][j] = words[i].content == said[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
  // Walks one best match forward. For the paper "a b c" and the speech "a c", a matches; at b
  // against c, l[2][1] = 1 is at least l[1][2] = 0, so b is passed over as unread; then c matches.
  // The flags are true, false, true.
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (words[i].content == said[j]) {
      out[i] = true;
      ++i;
      ++j;
    } else if (l[i + 1][j] >= l[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return out;
}

// Gives the split the text of each answer's sentence, with the same constant seed that the
// manifest records as split_seed.
std::vector<bool> score_training(const std::vector<answer>& set) {
  std::vector<std::string> texts;
  for (const answer& a : set) texts.push_back(k_set_texts[a.sentence]);
  return training_split(texts, k_set_seed);
}

// Needs a table with at least one row, and a table and train at least as long as set. The order of
// the steps matters: the penalty comes before the fits that share it, and the monotone map before
// the word mark that is read through it.
score_models fit_score(const std::vector<answer>& set, const std::vector<score_row>& table, const std::vector<bool>& train) {
  score_models f;
  std::vector<std::string> all_score;
  // The first row alone decides which features are considered. A name found only in later rows is
  // ignored, and one missing later is read as 0.
  for (const auto& [n, v] : table[0].score_features) all_score.push_back(n);
  std::vector<std::vector<double>> x_all;
  std::vector<double> y;
  std::vector<int> sentence;
  for (std::size_t i = 0; i < set.size(); ++i) {
    // The score models: the spoken answers and the whole-answer silences at 0 (a silence whose
    // score is written scores near 0); another sentence read is the off-topic check's.
    if (!train[i] || set[i].kind == "offtopic") continue;
    x_all.push_back(feature_row(table[i].score_features, all_score));
    y.push_back(set[i].target());
    // The sentence is the fold group, so the penalty is judged on sentences the fold's model has
    // not seen.
    sentence.push_back(set[i].sentence);
  }
  // Feature selection: the finite ones (constant ones get no weight from the fits).
  const std::vector<std::string> score_names = finite_feature_names(all_score, x_all);
  std::vector<std::vector<double>> x;
  for (std::size_t n = 0; n < x_all.size(); ++n) {
    // Rebuilds each row by name so that its columns follow score_names once the unusable ones are
    // gone.
    std::map<std::string, double> m;
    for (std::size_t j = 0; j < all_score.size(); ++j) m[all_score[j]] = x_all[n][j];
    x.push_back(feature_row(m, score_names));
  }
  // Chosen once, on the sentence scores, and then used for the tree, the split-linear grades, the
  // sub-scores and the word model as well.
  f.lambda = choose_ridge_penalty(score_names, x, y, sentence);
  f.lr = fit_ridge(score_names, x, y, f.lambda);
  f.cart = fit_cart(score_names, x, y, 3, 20, f.lambda);
  f.smor = fit_svr(score_names, x, y, 1.0, 0.1);
  f.sl = fit_split_linear(score_names, x, y, k_grades, f.lambda);
  f.sl_text = split_linear_file("score_sl", "Sentence score: split-linear grades fitted by the score fitter", f.sl);
  f.cart_text = cart_file("score_cart", "Sentence score: regression tree fitted by the score fitter", f.cart);
  f.smor_text = svm_file("score_smor", "Sentence score: epsilon-SVR fitted by the score fitter", f.smor);
  std::vector<double> predicted;
  // The predictions are clamped as score_total clamps them, so the map is fitted on the range of
  // values it will later be given.
  for (const auto& r : x) predicted.push_back(std::clamp(f.lr.value(r), 0.0, 5.0));
  f.pw = fit_monotone(predicted, y, 10);
  // The sub-scores: ridge regressions over their features (the finite ones of the total's) with
  // the total's penalty, on the training answers that are spoken or silent.
  for (int k = 0; k < 4; ++k) {
    std::vector<std::string> names;
    const std::vector<std::string> wanted = split_bars(k_score_subs[k].features);
    // Walks score_names rather than the wanted list, so a listed feature that is absent or was
    // dropped as unusable is passed over without error.
    for (const std::string& n : score_names)
      if (wanted.empty() || std::find(wanted.begin(), wanted.end(), n) != wanted.end()) names.push_back(n);
    std::vector<std::vector<double>> sx;
    std::vector<double> sy;
    for (std::size_t i = 0; i < set.size(); ++i) {
      if (!train[i] || set[i].kind == "offtopic") continue;
      sx.push_back(feature_row(table[i].score_features, names));
      sy.push_back(sub_target(set[i], k_score_subs[k]));
    }
    f.sub[k] = fit_ridge(names, sx, sy, f.lambda);
    f.sub_text[k] = cost_weight_file(k_score_subs[k].file, k_score_subs[k].what, f.sub[k]);
  }
  std::vector<std::vector<double>> word_rows;
  std::vector<double> word_targets;
  // The word model: ridge regression of 5 (the word read as the paper has it) or 0 (substituted,
  // dropped, or said in a silence or another sentence) over the word's features, on the training
  // answers' words.
  {
    // Word features are gathered from every word of the table, since words need not all carry the
    // same ones. Sorting makes the column order independent of which word came first.
    std::vector<std::string> all_word;
    for (const auto& o : table)
      for (const auto& w : o.words)
        for (const auto& [n, v] : w.features)
          if (std::find(all_word.begin(), all_word.end(), n) == all_word.end()) all_word.push_back(n);
    std::sort(all_word.begin(), all_word.end());
    std::vector<std::vector<double>> wx;
    std::vector<double> wy;
    for (std::size_t i = 0; i < set.size(); ++i) {
      // Unlike the sentence fit, this one keeps off-topic answers: words_read flags none of their
      // words, so they serve as examples with target 0, as do the words of silent answers.
      if (!train[i]) continue;
      const std::vector<bool> read = words_read(set[i], table[i].words);
      for (std::size_t k = 0; k < read.size(); ++k) {
        // score_figures_of passes over the same words, so the model is fitted and measured on the
        // same sort of word.
        if (network_inserted(table[i].words[k])) continue;
        wx.push_back(feature_row(table[i].words[k].features, all_word));
        wy.push_back(read[k] ? 5.0 : 0.0);
      }
    }
    const std::vector<std::string> word_names = finite_feature_names(all_word, wx);
    std::vector<std::vector<double>> x2;
    for (const auto& r : wx) {
      std::map<std::string, double> m;
      for (std::size_t j = 0; j < all_word.size(); ++j) m[all_word[j]] = r[j];
      x2.push_back(feature_row(m, word_names));
    }
    f.word = fit_ridge(word_names, x2, wy, f.lambda);
    // Moved out only after the fit has used them; the word mark below needs the same rows and
    // targets.
    word_rows = std::move(x2);
    word_targets = std::move(wy);
    f.word_text = cost_weight_file(
        "score_word_lr", "Word score: ridge regression over the word's features, fitted by the score fitter", f.word);
  }
  {
    // The scores of the training words that were read right, computed the same way as in
    // word_score. If the two differed, the mark would sit on another scale than the scores
    // compared with it.
    std::vector<double> right;
    for (std::size_t n = 0; n < word_rows.size(); ++n)
      if (word_targets[n] > 0)
        right.push_back(std::clamp(map_pieces(f.pw, std::clamp(f.word.value(word_rows[n]), 0.0, 5.0)), 0.0, 5.0));
    std::sort(right.begin(), right.end());
    // The mark lies a tenth of the way up the sorted scores: with 50 words it is right[5], the
    // sixth lowest, so at most five of them score below it. With no word read right, word_mark
    // keeps its default.
    if (!right.empty()) f.word_mark = right[right.size() / 10];
  }
  f.lr_text = cost_weight_file("score_lr", "Sentence score: ridge regression fitted by the score fitter", f.lr);
  f.pw_text = pw_file("score_final_pw", "Final score map: monotone fit of the score fitter", "score", f.pw);
  return f;
}

// The pointers refer to this object's own texts, so the list must not outlive the models. The
// tree, SVR and split-linear texts are not part of it.
std::vector<std::pair<std::string, const std::string*>> score_models::shipped() const {
  return {{"score_lr", &lr_text},
          {"score_final_pw", &pw_text},
          {k_score_subs[0].file, &sub_text[0]},
          {k_score_subs[1].file, &sub_text[1]},
          {k_score_subs[2].file, &sub_text[2]},
          {k_score_subs[3].file, &sub_text[3]},
          {"score_word_lr", &word_text}};
}

// An answer flagged as having an invalid score feature gets 0 without the model being asked.
// Otherwise the first clamp keeps the map's input in the range it was fitted on, and the second
// keeps the result between 0 and 5.
double score_total(const score_models& m, const score_row& row) {
  if (row.invalid_score_feature) return 0.0;
  return std::clamp(map_pieces(m.pw, std::clamp(m.lr.value(feature_row(row.score_features, m.lr.names)), 0.0, 5.0)), 0.0,
                    5.0);
}

// Goes through the same map as the sentence total, although that map was fitted on sentence
// predictions alone.
double word_score(const score_models& m, const score_row::word& w) {
  return std::clamp(map_pieces(m.pw, std::clamp(m.word.value(feature_row(w.features, m.word.names)), 0.0, 5.0)), 0.0, 5.0);
}

// Measures the models on the answers flagged in use, stopping at the shortest of the three lists.
score_figures score_figures_of(const score_models& m, const std::vector<answer>& set, const std::vector<score_row>& table,
                               const std::vector<bool>& use) {
  score_figures out;
  std::vector<double> totals, rates;
  double clean_sum = 0.0;
  int clean = 0;
  for (std::size_t i = 0; i < set.size() && i < table.size() && i < use.size(); ++i) {
    if (!use[i]) continue;
    const answer& a = set[i];
    const score_row& r = table[i];
    // Silent and off-topic answers stay out of the totals and the rank correlation. Their words
    // are not counted below either, since neither branch there takes their kinds.
    if (a.kind != "mute" && a.kind != "offtopic") {
      const double total = score_total(m, r);
      totals.push_back(total);
      rates.push_back(a.rate);
      if (a.kind == "clean") {
        clean_sum += total;
        ++clean;
        out.lowest_clean = std::min(out.lowest_clean, total);
      }
    }
    const std::vector<bool> read = words_read(a, r.words);
    for (std::size_t k = 0; k < r.words.size(); ++k) {
      if (network_inserted(r.words[k])) continue;
      // A word is marked for either of two reasons: a nonzero dp_message, or a score strictly
      // below the mark. Marks in clean answers are false alarms; marks on unread words of
      // substitution and omission answers are hits.
      const bool marked = r.words[k].dp_message != 0 || word_score(m, r.words[k]) < m.word_mark;
      if (a.kind == "clean") {
        ++out.clean_words;
        out.clean_marked += marked;
      } else if ((a.kind == "substitution" || a.kind == "omission") && !read[k]) {
        ++out.edited_words;
        out.edited_marked += marked;
      }
    }
  }
  out.spoken = static_cast<int>(totals.size());
  // The totals are ranked against the error rates, not the targets, so a good model gives a value
  // near -1.
  out.rho = spearman(totals, rates);
  out.clean_mean = clean ? clean_sum / clean : 0.0;
  return out;
}

const std::vector<std::string> k_score_tool_sources = {"tools/scorefit/score.cpp", "tools/scorefit/score.h",
                                                       "tools/scorefit/fit.cpp", "tools/scorefit/fit.h",
                                                       "tools/scorefit/answer_set.cpp"};

// Builds the manifest section that ties the fitted files to their inputs by digest and records how
// the models do on held-out answers. table_text and table must hold the same data: one is
// digested, the other measured.
std::string score_manifest_section(const std::string& section, const std::string& tool_hash,
                                   const std::vector<answer>& set, const std::string& table_text,
                                   const std::vector<score_row>& table, const score_models& m,
                                   const std::vector<bool>& train) {
  std::vector<bool> held(train.size());
  // The complement of the training flags, so the figures come only from answers that no fit used.
  for (std::size_t i = 0; i < train.size(); ++i) held[i] = !train[i];
  const score_figures h = score_figures_of(m, set, table, held);
  auto fixed = [](double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", v);
    return std::string(text);
  };
  auto share = [](int n, int of) { return std::to_string(n) + " of " + std::to_string(of); };
  std::vector<std::pair<std::string, std::string>> keys = {
      {"tool_hash", tool_hash},
      {"set_digest", digest(speech_list())},
      {"split_seed", std::to_string(k_set_seed)},
      {"answers", std::to_string(set.size())},
      {"held_out_answers", std::to_string(std::count(held.begin(), held.end(), true))},
      {"table_digest", digest(table_text)}};
  // Digests the model texts exactly as fit_score produced them, under the file name with ".txt"
  // added; any change to a text changes its key's value.
  for (const auto& [name, text] : m.shipped()) keys.emplace_back(name + ".txt", digest(*text));
  keys.insert(keys.end(), {{"ridge_penalty", fixed(m.lambda)},
                           {"word_mark", fixed(m.word_mark)},
                           {k_score_refusal_key, fixed(h.rho)},
                           {"held_out_spoken_answers", std::to_string(h.spoken)},
                           {"held_out_mean_clean_total", fixed(h.clean_mean)},
                           {"held_out_lowest_clean_total", fixed(h.lowest_clean)},
                           {"held_out_edited_words_marked", share(h.edited_marked, h.edited_words)},
                           {"held_out_clean_words_marked", share(h.clean_marked, h.clean_words)}});
  return manifest_section(section, keys);
}

}  // namespace scorefit
