// scorefit --target nonsense --table FILE --out DIR [--sentences N]: fits the off-topic models
// ("rej_svm", "rej_svm_2", "rej_vsm_svm") on the training sentences of the score fitter's answer
// set from a table of the answers' rejection features (the nonsense road test's table, or the
// score road test's), writes them as DIR/<name>.txt and prints the held-out sentences' figures.
// N is the number of the set's sentences the table covers (default: all).
//
// scorefit --target prosody --table FILE --out DIR [--hold VOICE]: fits the rising-tone model
// "svm_rising_tone" from a table of judged words' contour features (prosody.h), on the rows of
// the training questions (70 % of the question texts, the answer set's seed; the voice set's
// table), or of every voice (the tone set's table: language) but VOICE when given, writes DIR/svm_rising_tone.txt and prints the training and
// held-out figures (correct share and equal-error rate).
//
// scorefit --target detect --table FILE --out DIR [--sentences N]: fits the syllable-error check's
// resources ("syll_threshold", "phone_threshold", "syll_error_list", detect.h) on the training
// sentences of the detect set from a table of its syllables as the check left them (the detect
// road test's), writes them as DIR/<name>.txt and prints the training and held-out figures.
//
// scorefit --target stress --table FILE --out DIR: fits the stress checks' models
// ("svm_syll_stress" from the rows with E, Pf, Df; "svm_word_stress" from those with f1, f2, f3;
// stress.h) on the training keys of a table of judged syllables and words (the stress road
// test's), writes DIR/<name>.txt for each model the table has rows of both classes for and prints
// the training and held-out figures.
//
// scorefit --target word --table FILE --out DIR [--words N] [--manifest FILE [--accept-worse]]:
// fits the read-word total "score_item_word_lr" (word_set.h) on the training words of the
// read-word set from a table of the answers' score features (the word road test's), writes
// DIR/score_item_word_lr.txt and prints the training and held-out figures. N is the number of the
// set's words the table covers (default: all). With a manifest (data/engine/fit/manifest.txt) the
// held-out share of answers on their side (read right at 4 or more, another word below 1) is
// compared with its [read word] figures: a model worse by more than 0.02 is not written (exit 3)
// unless --accept-worse is given.
//
// scorefit --target svm_threshold --table FILE --out DIR --manifest FILE [--accept-worse]:
// sets the off-topic check's "svm_threshold" (stra_nonsense_base) at the equal-error point of the
// real-speech set's training answers (real_fit.h) from its table of the decision values the engine
// wrote for them (the single words' values of the shipped rej_svm beside the manifest computed from
// their features: read_word checks them with its own model), writes DIR/svm_threshold.txt
// ("svm_threshold = X", the line of read_sentence.cfu) and prints the training and held-out
// figures. With a manifest the held-out share right (off-topic found, answers to the paper passed,
// each class weighing the same) is compared with its [svm threshold] figures as for the word
// target; a refused threshold still writes DIR/manifest_section.txt, the section of the committed
// threshold on this table (what the manifest holds while the committed threshold stays).
//
// scorefit --target score --table FILE --out DIR [--sentences N] [--manifest FILE [--accept-worse]]:
// fits the read-aloud score models of package "en" (score_lr, score_final_pw, score_acc_lr,
// score_flu_lr, score_itg_lr, score_std_lr, score_word_lr; score.h) on the training sentences of the
// answer set from a table of what the sentence chain gave each answer (the score road test's,
// data/engine/fit/tables/read_sentence.tsv), writes DIR/<name>.txt and prints the training and
// held-out figures. N is the number of the set's sentences the table covers (default: all). With a
// manifest the held-out Spearman rho of the total against the edit rate is compared with its
// [score] figure: a rho higher by more than 0.02 is refused as for the word target.
//
// scorefit --target keyword --table FILE --out DIR [--manifest FILE [--accept-worse]]: sets the
// keyword check's "keywords_hit_threshold" and "antikeywords_hit_threshold"
// (stra_nonsense_antikeywords) at the equal-error point of the training papers' answers of the
// wrong-keyword set (keyword_set.h) from a table of their keyword hits (the keyword road test's
// first pass, data/engine/fit/tables/keyword_hits.tsv), writes DIR/keyword_thresholds.txt (the two
// lines of exceptcheck.cfu) and prints the training and held-out figures. With a manifest the
// held-out share right (wrong choices answered 28707, every other answer passed, each class
// weighing the same) is compared with its [wrong keywords] figures as for the word target.
//
// scorefit --target free_reading --table FILE --out DIR [--manifest FILE [--accept-worse]]: fits
// the free-reading lines "free_read_lr" (a found passage) and "free_read_sent_lr" (recognised
// sentences only; free_set.h) on the training texts of the free-reading set from a table of the
// answers' search verdicts and score features (the free-reading road test's,
// data/engine/fit/tables/free_reading.tsv), writes DIR/free_read_lr.txt and
// DIR/free_read_sent_lr.txt and prints the figures of the fitted and the hand-set lines. Its
// held-out rho of the total against the edit rate is compared with its [free reading] figure as
// for the score target.
//
// scorefit --target real_nonsense --table FILE --out DIR [--features A|B|...] [--espeak FILE]: fits the
// off-topic model "rej_svm" on the fitting part of the real-speech set (real_set.h, real_fit.h;
// outside its adaptation half) from the set's feature table (real_score.h, scorefit_real_table's,
// committed as data/engine/fit/tables/real_speech.tsv), over the rejection features given (default
// the shipped list), writes DIR/rej_svm.txt and DIR/manifest_section.txt (the manifest's "[real off-topic]")
// and prints, for the fitting and held-out parts, each kind's answers at or below 0. With --espeak,
// the training answers of the synthetic answer set's table FILE (the score road test's full
// feature table) are fitted on beside the real ones and its held-out answers measured; with
// --voices FILE, those of the voice set's table (voice_set.h) the same way.
//
// scorefit --target real_word_nonsense --table FILE --out DIR [--features A|B|...]: fits read_word's
// off-topic model "rej_svm_word" the same way on the table's single words alone (default features
// k_real_word_rej_features, with the phone ear's lead), writes DIR/rej_svm_word.txt and
// DIR/manifest_section.txt (the manifest's "[real word off-topic]") and prints the words' figures.
//
// scorefit --target real_score ... --voices FILE: prints the held-out figures of the voice set's
// table (voice_set.h, scorefit_real_table over scorefit_realset --voices) with the fitted models,
// its native and accented voices apart; with --fit-voices its answers outside the held-out part are
// fitted on beside the real ones (real_score.h, fit_real_score).
//
// scorefit --target real_score ... --ear-total: the total reads the phone ear's judgement as well
// (real_score.h, k_real_total_features_ear; measured, not shipped).
//
// scorefit --target real_score ... --word-fits: ships the word model, its mark and the read-word
// total fitted on the real-speech set as well (score_word_lr, score_item_word_lr; the manifest's
// word mark is then the set's); the calibration's "word_fits = true" asks for it.
//
// scorefit --target all --run FILE --out DIR [--accept-worse]: every fit of the calibration's run
// list (data/engine/fit/calibration.txt) that has a committed table, by its target from that table
// with its section's sentence or word count, compared with its section of the manifest beside the
// run list (the refusals above); each fit's models are written to DIR/<target>/. Fits without a table are listed
// with the road test that makes them. Exit 1 when a fit failed, else 3 when one was refused.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/detect.h"
#include "tools/scorefit/fit.h"
#include "tools/scorefit/free_set.h"
#include "tools/scorefit/keyword_set.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/prosody.h"
#include "tools/scorefit/real_fit.h"
#include "tools/scorefit/real_score.h"
#include "tools/scorefit/voice_set.h"
#include "tools/scorefit/score.h"
#include "tools/scorefit/stress.h"
#include "tools/scorefit/word_set.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: scorefit --target nonsense --table FILE --out DIR [--sentences N]\n"
               "       scorefit --target prosody --table FILE --out DIR [--hold VOICE]\n"
               "       scorefit --target detect --table FILE --out DIR [--sentences N]\n"
               "       scorefit --target stress --table FILE --out DIR\n"
               "       scorefit --target real_nonsense --table FILE --out DIR [--features A|B|...] [--espeak FILE] [--voices FILE]\n"
               "       scorefit --target real_word_nonsense --table FILE --out DIR [--features A|B|...]\n"
               "       scorefit --target word --table FILE --out DIR [--words N] [--manifest FILE [--accept-worse]]\n"
               "       scorefit --target svm_threshold --table FILE --out DIR --manifest FILE [--accept-worse]\n"
               "       scorefit --target score --table FILE --out DIR [--sentences N] [--manifest FILE [--accept-worse]]\n"
               "       scorefit --target keyword --table FILE --out DIR [--manifest FILE [--accept-worse]]\n"
               "       scorefit --target free_reading --table FILE --out DIR [--manifest FILE [--accept-worse]]\n"
               "       scorefit --target all --run FILE --out DIR [--accept-worse]\n");
  return 2;
}

bool write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

// Writes each model's text as DIR/<name>.txt; false (with a message) when one cannot be written.
bool write_models(const std::string& dir, const std::vector<std::pair<std::string, const std::string*>>& models) {
  for (const auto& [name, body] : models) {
    const std::string path = dir + "/" + name + ".txt";
    if (!write_file(path, *body)) {
      std::fprintf(stderr, "scorefit: cannot write %s\n", path.c_str());
      return false;
    }
  }
  return true;
}
bool write_models(const std::string& dir, std::initializer_list<std::pair<const char*, const std::string*>> models) {
  std::vector<std::pair<std::string, const std::string*>> named;
  for (const auto& [name, body] : models) named.emplace_back(name, body);
  return write_models(dir, named);
}

std::string read_file(const std::string& path, bool* ok) {
  std::ifstream in(path, std::ios::binary);
  *ok = static_cast<bool>(in);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The table's text; false (with a message) when it cannot be read.
bool read_table(const std::string& path, std::string* text) {
  bool ok = false;
  *text = read_file(path, &ok);
  if (!ok) std::fprintf(stderr, "scorefit: cannot read %s\n", path.c_str());
  return ok;
}

// The stress models from a table of judged syllables and words (stress.h): each model from the
// rows with its features, fitted on the training keys, written when both classes are there.
int stress(const std::string& table, const std::string& out) {
  std::string text;
  if (!read_table(table, &text)) return 1;
  std::size_t skipped = 0;
  const std::vector<scorefit::stress_row> rows = scorefit::read_stress_table(text, &skipped);
  const std::vector<bool> train = scorefit::stress_training(rows);
  int fitted = 0;
  for (const auto& [name, names] : {std::pair<const char*, const std::vector<std::string>*>{"svm_syll_stress", &scorefit::syll_stress_features()},
                                    {"svm_word_stress", &scorefit::word_stress_features()}}) {
    std::vector<bool> use(rows.size()), held(rows.size());
    for (std::size_t n = 0; n < rows.size(); ++n) {
      const bool mine = scorefit::has_features(rows[n], *names);
      use[n] = mine && train[n];
      held[n] = mine && !train[n];
    }
    const scorefit::svc_model m = scorefit::fit_stress(*names, rows, use);
    if (m.coef.empty()) continue;
    const std::string path = out + "/" + name + ".txt";
    if (!write_file(path, scorefit::stress_file(name, m))) {
      std::fprintf(stderr, "scorefit: cannot write %s\n", path.c_str());
      return 1;
    }
    ++fitted;
    for (const auto& [what, u] : {std::pair<const char*, const std::vector<bool>*>{"training", &use}, {"held out", &held}}) {
      const scorefit::stress_rates r = scorefit::stress_rates_of(m, rows, *u);
      std::printf("scorefit stress: %s, %s: moved or flattened marked %d/%d, stressed marked %d/%d\n", name, what,
                  r.flat - r.flat_passed, r.flat, r.stressed_marked, r.stressed);
    }
  }
  if (skipped) std::printf("scorefit stress: %zu lines of the table skipped\n", skipped);
  if (!fitted) {
    std::fprintf(stderr, "scorefit: no stress model could be fitted from %zu rows\n", rows.size());
    return 1;
  }
  return 0;
}

// Each row on its answer's side of the set's split (training or held out); false (with a
// message) when a row's answer is not in the set of `count` `unit`.
template <class Row>
bool split_rows(const std::vector<Row>& rows, const std::vector<bool>& train, int count, const char* unit,
                std::vector<bool>* use_train, std::vector<bool>* use_held) {
  use_train->assign(rows.size(), false);
  use_held->assign(rows.size(), false);
  for (std::size_t n = 0; n < rows.size(); ++n) {
    if (rows[n].answer >= train.size()) {
      std::fprintf(stderr, "scorefit: the table's answer %zu is not in the set of %d %s\n", rows[n].answer, count, unit);
      return false;
    }
    (*use_train)[n] = train[rows[n].answer];
    (*use_held)[n] = !(*use_train)[n];
  }
  return true;
}

int prosody(const std::string& table, const std::string& out, const std::string& hold) {
  std::string text;
  if (!read_table(table, &text)) return 1;
  std::size_t skipped = 0;
  const std::vector<scorefit::tone_row> rows = scorefit::read_tone_table(text, &skipped);
  std::vector<bool> train = scorefit::tone_training(rows), held(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    // The voice set's keys name the voice; the tone set's key is the language itself.
    const std::string& key = rows[n].voice;
    if (!hold.empty()) train[n] = (scorefit::tone_question_of(key) >= 0 ? scorefit::tone_voice_of(key) : key) != hold;
    held[n] = !train[n];
  }
  const scorefit::svc_model m = scorefit::fit_rising_tone(rows, train);
  if (m.coef.empty()) {
    std::fprintf(stderr, "scorefit: no rising-tone model could be fitted from %zu rows (%zu lines skipped)\n", rows.size(),
                 skipped);
    return 1;
  }
  const std::string path = out + "/svm_rising_tone.txt";
  if (!write_file(path, scorefit::rising_tone_file(m))) {
    std::fprintf(stderr, "scorefit: cannot write %s\n", path.c_str());
    return 1;
  }
  for (const auto& [what, use] : {std::pair<const char*, const std::vector<bool>*>{"training", &train}, {"held out", &held}}) {
    const scorefit::tone_rates r = scorefit::tone_rates_of(m, rows, *use);
    std::printf("scorefit prosody: %s: rising missed %d/%d, falling passed %d/%d, correct %.1f %%, equal error %.1f %%\n",
                what, r.rising_missed, r.rising, r.falling_passed, r.falling, 100.0 * r.correct(),
                100.0 * scorefit::tone_equal_error(m, rows, *use));
  }
  if (skipped) std::printf("scorefit prosody: %zu lines of the table skipped\n", skipped);
  return 0;
}

int detect(const std::string& table, const std::string& out, int sentences) {
  std::string text;
  if (!read_table(table, &text)) return 1;
  std::size_t skipped = 0;
  const std::vector<scorefit::syll_row> rows = scorefit::read_syll_table(text, &skipped);
  const std::vector<scorefit::detect_answer> set = scorefit::detect_set(sentences);
  std::vector<bool> use_train, use_held;
  if (!split_rows(rows, scorefit::detect_training(set), sentences, "sentences", &use_train, &use_held)) return 1;
  const scorefit::detect_models m = scorefit::fit_detect(rows, use_train);
  if (m.syll.empty() || std::none_of(rows.begin(), rows.end(), [](const scorefit::syll_row& r) { return r.substituted; })) {
    std::fprintf(stderr, "scorefit: no substituted syllable in the table's %zu rows\n", rows.size());
    return 1;
  }
  if (!write_models(out, {{"syll_threshold", &m.syll_text}, {"phone_threshold", &m.phone_text}, {"syll_error_list", &m.list_text}}))
    return 1;
  for (const auto& [what, use] : {std::pair<const char*, const std::vector<bool>*>{"training", &use_train}, {"held out", &use_held}}) {
    const scorefit::syll_rates r = scorefit::syll_rates_of(m, rows, *use);
    std::printf("scorefit detect: %s: substituted syllables marked %d/%d, others marked %d/%d\n", what,
                r.substituted_marked, r.substituted, r.clean_marked, r.clean);
  }
  if (skipped) std::printf("scorefit detect: %zu lines of the table skipped\n", skipped);
  return 0;
}

// The committed held-out figure of the manifest's section, read from the section's keys by read;
// false (with a message) when the manifest, the section or its figures cannot be read.
using figure_reader = bool (*)(const std::map<std::string, std::string>& keys, double* figure);
bool committed_figure(const std::string& manifest, const std::string& section, figure_reader read, double* figure) {
  bool ok = false;
  const std::string text = read_file(manifest, &ok);
  std::string error;
  const scorefit::sections s = ok ? scorefit::read_sections(text, &error) : scorefit::sections{};
  const auto it = s.find(section);
  if (!ok || it == s.end() || !read(it->second, figure)) {
    std::fprintf(stderr, "scorefit: no held-out figures of [%s] in %s%s%s\n", section.c_str(), manifest.c_str(),
                 error.empty() ? "" : ": ", error.c_str());
    return false;
  }
  return true;
}

// What a refit is compared by: the section's figure, whether a higher one is better, and the
// words of the messages.
struct refusal_rule {
  figure_reader read;
  bool higher_is_better;
  const char* figure;  // "held-out share on its side", ...
  const char* what;    // "the model", "the threshold", "the models"
};

// With a manifest: prints the fresh and the committed figure and refuses (exit 3) a fresh one
// worse than the committed one by more than the margin unless accept_worse; 1 when the committed
// figure cannot be read; 0 when the fit may be written (also without a manifest).
int refuse_worse(const char* target, const std::string& manifest, const std::string& section, const refusal_rule& rule,
                 double fresh, bool accept_worse) {
  if (manifest.empty()) return 0;
  double committed = 0.0;
  if (!committed_figure(manifest, section, rule.read, &committed)) return 1;
  std::printf("scorefit %s: %s %.3f, committed %.3f\n", target, rule.figure, fresh, committed);
  const double sign = rule.higher_is_better ? 1.0 : -1.0;
  if (scorefit::worse_than_committed(sign * fresh, sign * committed) && !accept_worse) {
    std::fprintf(stderr,
                 "scorefit: the %s %.3f is worse than the committed %.3f by more than %.2f: %s not written "
                 "(--accept-worse writes it)\n",
                 rule.figure, fresh, committed, scorefit::k_worse_margin, rule.what);
    return 3;
  }
  return 0;
}

// The [read word] figure: the held-out share of answers on their side.
bool word_share(const std::map<std::string, std::string>& keys, double* share) {
  int a = 0, of_a = 0, b = 0, of_b = 0;
  if (!keys.count("held_out_right_at_least_4") || !keys.count("held_out_other_word_below_1") ||
      !scorefit::read_share(keys.at("held_out_right_at_least_4"), &a, &of_a) ||
      !scorefit::read_share(keys.at("held_out_other_word_below_1"), &b, &of_b))
    return false;
  *share = static_cast<double>(a + b) / (of_a + of_b);
  return true;
}
const refusal_rule k_word_rule{word_share, true, "held-out share on its side", "the model is"};

int word(const std::string& table, const std::string& out, int words, const std::string& manifest,
         const std::string& section, bool accept_worse) {
  std::string text;
  if (!read_table(table, &text)) return 1;
  std::size_t skipped = 0;
  const std::vector<scorefit::word_row> rows = scorefit::read_word_table(text, &skipped);
  const std::vector<scorefit::word_answer> set = scorefit::word_set(words);
  std::vector<bool> use_train, use_held;
  if (!split_rows(rows, scorefit::word_training(set), words, "words", &use_train, &use_held)) return 1;
  const scorefit::word_model m = scorefit::fit_read_word(set, rows, use_train);
  if (m.text.empty()) {
    std::fprintf(stderr, "scorefit: no read-word model could be fitted from %zu rows (both kinds of answer needed)\n",
                 rows.size());
    return 1;
  }
  std::vector<double> totals;
  for (const scorefit::word_row& r : rows) totals.push_back(scorefit::word_total(m, r));
  {
    const scorefit::word_rates h = scorefit::word_rates_of(set, rows, totals, use_held);
    const double fresh = h.right + h.wrong ? static_cast<double>(h.right_high + h.wrong_low) / (h.right + h.wrong) : 0.0;
    if (const int refused = refuse_worse("word", manifest, section, k_word_rule, fresh, accept_worse)) return refused;
  }
  if (!write_models(out, {{"score_item_word_lr", &m.text}})) return 1;
  for (const auto& [what, use] : {std::pair<const char*, const std::vector<bool>*>{"training", &use_train}, {"held out", &use_held}}) {
    const scorefit::word_rates r = scorefit::word_rates_of(set, rows, totals, *use);
    std::printf("scorefit word: %s: right >= 4 %d/%d (mean %.2f), other word < 1 %d/%d (mean %.2f), right above other "
                "%d/%d\n",
                what, r.right_high, r.right, r.right_mean, r.wrong_low, r.wrong, r.wrong_mean, r.pairs_ordered, r.pairs);
  }
  if (skipped) std::printf("scorefit word: %zu lines of the table skipped\n", skipped);
  return 0;
}

// The sentence set's table (one line an answer of the first `sentences` sentences): its rows,
// which answers it holds and their sides of the split; false (with a message) when it cannot be
// read.
struct sentence_table {
  std::vector<scorefit::answer> set;
  std::vector<std::map<std::string, double>> rows;
  std::vector<bool> found, use_train, use_held;
};
bool read_sentence_table(const std::string& table, int sentences, sentence_table* t) {
  std::string text;
  if (!read_table(table, &text)) return false;
  t->set = scorefit::answer_set(sentences);
  t->rows = scorefit::read_rej_table(text, t->set.size(), &t->found);
  scorefit::split_found(t->set, t->found, &t->use_train, &t->use_held);
  return true;
}

// The [svm threshold] figure: the held-out share right, each class weighing the same.
bool threshold_share(const std::map<std::string, std::string>& keys, double* share) {
  scorefit::threshold_point p;
  int rejected = 0;
  if (!keys.count("held_out_off_topic_found") || !keys.count("held_out_on_topic_rejected") ||
      !scorefit::read_share(keys.at("held_out_off_topic_found"), &p.flagged_found, &p.flagged) ||
      !scorefit::read_share(keys.at("held_out_on_topic_rejected"), &rejected, &p.passed))
    return false;
  p.passed_flagged = rejected;
  *share = scorefit::balanced_share(p);
  return true;
}
const refusal_rule k_threshold_rule{threshold_share, true, "held-out share right", "the threshold is"};

// The source root of the tree whose data/engine/fit/manifest.txt is the manifest given.
std::filesystem::path source_root_of(const std::string& manifest) {
  return std::filesystem::absolute(manifest).parent_path().parent_path().parent_path().parent_path();
}

// The real-speech set's feature table (real_score.h) of a file; false (with a message) when it
// cannot be read.
bool read_real_rows(const std::string& table, std::string* text, std::vector<scorefit::real_table_row>* rows) {
  if (!read_table(table, text)) return false;
  std::string error;
  *rows = scorefit::read_real_feature_table(*text, &error);
  if (!error.empty()) std::fprintf(stderr, "scorefit: %s: %s\n", table.c_str(), error.c_str());
  return error.empty();
}

// The committed threshold of the manifest's section (0 without a manifest).
double committed_threshold(const std::string& manifest, const std::string& section) {
  if (manifest.empty()) return 0.0;
  bool ok = false;
  std::string error;
  const scorefit::sections s = scorefit::read_sections(read_file(manifest, &ok), &error);
  const auto it = s.find(section);
  if (it == s.end() || !it->second.count("svm_threshold")) return 0.0;
  return std::strtod(it->second.at("svm_threshold").c_str(), nullptr);
}

int svm_threshold(const std::string& table, const std::string& out, const std::string& manifest, const std::string& section,
                  bool accept_worse) {
  std::string text;
  std::vector<scorefit::real_table_row> rows;
  if (!read_real_rows(table, &text, &rows)) return 1;
  // The shipped rej_svm of the tree beside the manifest (the single words' values of it are its
  // value of their features).
  if (manifest.empty()) {
    std::fprintf(stderr, "scorefit: svm_threshold reads the shipped rej_svm of the tree beside --manifest FILE\n");
    return 2;
  }
  bool read_ok = false;
  const std::string rej =
      read_file((source_root_of(manifest) / "data/engine/data/en/rej_svm.txt").string(), &read_ok);
  std::string rej_error;
  const scorefit::svc_model rej_svm = read_ok ? scorefit::read_svc_file(rej, &rej_error) : scorefit::svc_model{};
  if (!read_ok || !rej_error.empty()) {
    std::fprintf(stderr, "scorefit: the shipped rej_svm beside %s: %s\n", manifest.c_str(),
                 read_ok ? rej_error.c_str() : "cannot be read");
    return 1;
  }
  const scorefit::svm_threshold_fit f =
      scorefit::fit_real_svm_threshold(rows, committed_threshold(manifest, section), rej_svm);
  if (!f.train) {
    std::fprintf(stderr, "scorefit: the table has no training values of both off-topic answers and answers to the paper\n");
    return 1;
  }
  const int refused =
      refuse_worse("svm_threshold", manifest, section, k_threshold_rule, scorefit::balanced_share(f.held), accept_worse);
  if (refused == 1) return refused;
  const std::string line = "svm_threshold = " + scorefit::float_text(f.train->threshold) + "\n";
  if (!refused && !write_models(out, {{"svm_threshold", &line}})) return 1;
  // With the manifest (and so the tree beside it): the section of the fitted threshold, shipped;
  // refused, the section of the committed one.
  {
    const std::filesystem::path root = source_root_of(manifest);
    const bool ok = read_ok;
    scorefit::svm_threshold_fit shipped = f;
    if (!refused) shipped.held_at_shipped = f.held;
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    if (!ok || !write_file(out + "/manifest_section.txt",
                           scorefit::real_threshold_manifest_section(
                               scorefit::sources_digest(root.string(), scorefit::k_real_threshold_tool_sources), text, rej,
                               refused ? committed_threshold(manifest, section) : f.train->threshold, shipped)))
      return 1;
  }
  if (refused) return refused;
  for (const auto& [what, p] : {std::pair<const char*, const scorefit::threshold_point*>{"training", &*f.train}, {"held out", &f.held}})
    std::printf("scorefit svm_threshold: %s at %s: off-topic found %d/%d, answers to the paper rejected %d/%d\n", what,
                scorefit::float_text(f.train->threshold).c_str(), p->flagged_found, p->flagged, p->passed_flagged, p->passed);
  std::printf("scorefit svm_threshold: held out at the committed threshold: off-topic found %d/%d, rejected %d/%d\n",
              f.held_at_shipped.flagged_found, f.held_at_shipped.flagged, f.held_at_shipped.passed_flagged,
              f.held_at_shipped.passed);
  return 0;
}

// The [wrong keywords] figure: the held-out share right, each class weighing the same (wrong
// choices answered 28707; right choices and another paper's answers passed).
bool keyword_share(const std::map<std::string, std::string>& keys, double* share) {
  int found = 0, wrong = 0, right_flagged = 0, right = 0, other_flagged = 0, other = 0;
  if (!keys.count("held_out_wrong_28707") || !keys.count("held_out_right_flagged") ||
      !keys.count("held_out_other_paper_flagged") || !scorefit::read_share(keys.at("held_out_wrong_28707"), &found, &wrong) ||
      !scorefit::read_share(keys.at("held_out_right_flagged"), &right_flagged, &right) ||
      !scorefit::read_share(keys.at("held_out_other_paper_flagged"), &other_flagged, &other))
    return false;
  scorefit::keyword_thresholds t;
  t.wrong = wrong;
  t.wrong_found = found;
  t.others = right + other;
  t.others_flagged = right_flagged + other_flagged;
  *share = 1.0 - t.balanced_error();
  return true;
}
const refusal_rule k_keyword_rule{keyword_share, true, "held-out share right", "the thresholds are"};

int keyword(const std::string& table, const std::string& out, const std::string& manifest, const std::string& section,
            bool accept_worse) {
  std::string text;
  if (!read_table(table, &text)) return 1;
  const std::vector<scorefit::keyword_answer> set = scorefit::keyword_set();
  std::vector<bool> found;
  const auto rej = scorefit::read_rej_table(text, set.size(), &found);
  const std::vector<bool> train = scorefit::keyword_training(set);
  std::vector<bool> use_train(set.size()), use_held(set.size());
  for (std::size_t i = 0; i < set.size(); ++i) {
    use_train[i] = found[i] && train[i];
    use_held[i] = found[i] && !train[i];
  }
  const auto fit = scorefit::fit_keyword_thresholds(set, rej, use_train);
  if (!fit) {
    std::fprintf(stderr, "scorefit: the table has no training answers of both wrong choices and others\n");
    return 1;
  }
  const scorefit::keyword_thresholds held = scorefit::keyword_rates(fit->keywords, fit->antikeywords, set, rej, use_held);
  if (const int refused = refuse_worse("keyword", manifest, section, k_keyword_rule, 1.0 - held.balanced_error(), accept_worse))
    return refused;
  const std::string lines = "keywords_hit_threshold = " + scorefit::float_text(fit->keywords) +
                            "\nantikeywords_hit_threshold = " + scorefit::float_text(fit->antikeywords) + "\n";
  if (!write_models(out, {{"keyword_thresholds", &lines}})) return 1;
  for (const auto& [what, t] : {std::pair<const char*, const scorefit::keyword_thresholds*>{"training", &*fit}, {"held out", &held}})
    std::printf("scorefit keyword: %s: wrong choices answered 28707 %d/%d, other answers flagged %d/%d\n", what,
                t->wrong_found, t->wrong, t->others_flagged, t->others);
  return 0;
}

int nonsense(const std::string& table, const std::string& out, int sentences) {
  sentence_table t;
  if (!read_sentence_table(table, sentences, &t)) return 1;
  const std::vector<scorefit::answer>& set = t.set;
  const std::vector<bool>& found = t.found;
  const auto& rej = t.rows;
  const std::vector<bool>& use_train = t.use_train;
  const std::vector<bool>& use_held = t.use_held;
  std::size_t missing = 0;
  for (std::size_t n = 0; n < set.size(); ++n)
    if (scorefit::nonsense_label(set[n]) && !found[n]) ++missing;
  if (missing) {
    std::fprintf(stderr, "scorefit: the table lacks %zu answers the nonsense models learn from\n", missing);
    return 1;
  }
  const scorefit::nonsense_models m = scorefit::fit_nonsense(set, rej, use_train);
  if (m.svm.coef.empty() || m.svm_2.coef.empty() || m.vsm_svm.coef.empty()) {
    std::fprintf(stderr, "scorefit: no model could be fitted (%zu on-topic, %zu off-topic rows)\n", m.on_rows, m.off_rows);
    return 1;
  }
  if (!write_models(out, {{"rej_svm", &m.svm_text}, {"rej_svm_2", &m.svm_2_text}, {"rej_vsm_svm", &m.vsm_svm_text}})) return 1;
  std::printf("scorefit nonsense: %zu on-topic and %zu off-topic training answers, %zu features\n", m.on_rows,
              m.off_rows, m.names.size());
  for (const auto& [name, model] : {std::pair<const char*, const scorefit::svc_model*>{"rej_svm", &m.svm},
                                    {"rej_svm_2", &m.svm_2},
                                    {"rej_vsm_svm", &m.vsm_svm}}) {
    const auto t = scorefit::rates_of(*model, set, rej, use_train);
    const auto h = scorefit::rates_of(*model, set, rej, use_held);
    std::printf("scorefit nonsense: %s: training off-topic %d/%d, on-topic rejected %d/%d; held out off-topic %d/%d, "
                "on-topic rejected %d/%d\n",
                name, t.off_flagged, t.off, t.on_flagged, t.on, h.off_flagged, h.off, h.on_flagged, h.on);
  }
  return 0;
}

// The real-speech set's off-topic model (real_fit.h) from the set's feature table (real_score.h,
// scorefit_real_table's), over the features given ("a|b|c"; default the shipped list).
int real_nonsense(const std::string& table, const std::string& features, const std::string& out,
                  const std::string& espeak_table, const std::string& voices_table,
                  const scorefit::real_nonsense_model& model = scorefit::k_real_rej_svm,
                  const std::string& section_name = "real off-topic") {
  bool ok = false;
  std::string text;
  if (!read_table(table, &text)) return 1;
  std::string error;
  const std::vector<scorefit::real_table_row> rows = scorefit::read_real_feature_table(text, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "scorefit: %s: %s\n", table.c_str(), error.c_str());
    return 1;
  }
  std::vector<std::string> names =
      model.only_set == "word" ? scorefit::k_real_word_rej_features : scorefit::k_real_rej_features;
  if (!features.empty()) {
    names.clear();
    std::istringstream in(features);
    for (std::string n; std::getline(in, n, '|');)
      if (!n.empty()) names.push_back(n);
  }
  // The synthetic answer set's training answers beside the real ones (its held-out ones measured).
  sentence_table e;
  scorefit::labelled_rows more;
  if (!espeak_table.empty()) {
    if (!read_sentence_table(espeak_table, scorefit::k_set_sentences, &e)) return 1;
    for (std::size_t n = 0; n < e.set.size(); ++n)
      if (e.use_train[n] && scorefit::nonsense_label(e.set[n]))
        for (int k = 0; k < scorefit::k_real_espeak_weight; ++k) {
          more.rej.push_back(e.rows[n]);
          scorefit::fill_network_empty_values(&more.rej.back());
          more.on_topic.push_back(*scorefit::nonsense_label(e.set[n]));
        }
  }
  // The voice set's answers beside them: its fitting part and adaptation half (no acoustic model
  // learnt from espeak-ng's voices), native and accented; its held-out part measured.
  std::vector<scorefit::real_table_row> voice_rows;
  std::string voice_text;
  if (!voices_table.empty()) {
    if (!read_real_rows(voices_table, &voice_text, &voice_rows)) return 1;
    for (const scorefit::real_table_row& r : voice_rows) {
      const std::optional<bool> label = scorefit::real_nonsense_label(r.label);
      if (r.label.held_out || !label || (r.row.exception != 0 && r.row.exception != 28676)) continue;
      more.rej.push_back(r.row.rej_features);
      more.on_topic.push_back(*label);
    }
  }
  const scorefit::real_nonsense_fit m = scorefit::fit_real_nonsense(rows, names, more, model);
  if (m.svm.coef.empty()) {
    std::fprintf(stderr, "scorefit: no model could be fitted (%d on-topic, %d off-topic rows)\n", m.on_rows, m.off_rows);
    return 1;
  }
  if (!write_models(out, {{model.name.c_str(), &m.text}})) return 1;
  std::printf("scorefit real_nonsense: %s, %d on-topic and %d off-topic training answers, %zu features\n",
              model.name.c_str(), m.on_rows, m.off_rows, m.names.size());
  std::vector<std::pair<std::string, std::string>> keys = {
      {"table_digest", scorefit::digest(text)},
      {model.name + ".txt", scorefit::digest(m.text)},
      {"training_answers", std::to_string(m.on_rows) + " on-topic, " + std::to_string(m.off_rows) + " off-topic"}};
  std::string features_text;
  for (const std::string& n : m.names) features_text += (features_text.empty() ? "" : "|") + n;
  keys.emplace_back("features", features_text);
  for (const bool held : {false, true})
    for (const auto& [kind, n] : scorefit::real_rejections(m.svm, rows, held, 0.0, model.only_set)) {
      std::printf("scorefit real_nonsense: %s %s: %d of %d at or below 0\n", held ? "held out" : "training", kind.c_str(),
                  n.second, n.first);
      if (!held) continue;
      std::string key = "held_out_" + kind + "_rejected";
      for (char& c : key) c = c == ' ' ? '_' : c;
      keys.emplace_back(key, std::to_string(n.second) + " of " + std::to_string(n.first));
    }
  if (!espeak_table.empty()) {
    keys.emplace_back("espeak_table_digest", scorefit::digest(read_file(espeak_table, &ok)));
    for (const bool held : {false, true}) {
      const auto r = scorefit::rates_of(m.svm, e.set, e.rows, held ? e.use_held : e.use_train);
      std::printf("scorefit real_nonsense: espeak-ng %s: off-topic %d of %d at or below 0, answers to the paper %d of %d\n",
                  held ? "held out" : "training", r.off_flagged, r.off, r.on_flagged, r.on);
      if (held) {
        keys.emplace_back("held_out_espeak_off_topic_rejected", std::to_string(r.off_flagged) + " of " + std::to_string(r.off));
        keys.emplace_back("held_out_espeak_on_topic_rejected", std::to_string(r.on_flagged) + " of " + std::to_string(r.on));
      }
    }
  }
  if (!voice_rows.empty()) {
    keys.emplace_back("voices_table_digest", scorefit::digest(voice_text));
    for (const bool accent : {false, true}) {
      std::vector<scorefit::real_table_row> part;
      for (const scorefit::real_table_row& r : voice_rows)
        if (scorefit::voice_is_accent(scorefit::voice_of_take(r.label.take)) == accent) part.push_back(r);
      for (const auto& [kind, n] : scorefit::real_rejections(m.svm, part, true)) {
        std::printf("scorefit real_nonsense: voice set, %s voices, held out %s: %d of %d at or below 0\n",
                    accent ? "accented" : "native", kind.c_str(), n.second, n.first);
        std::string key = std::string("held_out_voices_") + (accent ? "accent_" : "native_") + kind + "_rejected";
        for (char& c : key) c = c == ' ' ? '_' : c;
        keys.emplace_back(key, std::to_string(n.second) + " of " + std::to_string(n.first));
      }
    }
  }
  // The manifest's section of the fit (data/engine/fit/manifest.txt, "[real off-topic]").
  const std::string section = scorefit::manifest_section(section_name, keys);
  if (!write_file(out + "/manifest_section.txt", section)) return 1;
  return 0;
}

// The [score] figure: Spearman rho of the total against the edit rate (lower is better).
bool score_rho(const std::map<std::string, std::string>& keys, double* rho) {
  const auto it = keys.find(scorefit::k_score_refusal_key);
  if (it == keys.end() || it->second.empty()) return false;
  char* end = nullptr;
  *rho = std::strtod(it->second.c_str(), &end);
  return !*end && *rho >= -1.0 && *rho <= 1.0;
}
const refusal_rule k_score_rule{score_rho, false, "held-out rho of the total against the edit rate", "the models are"};

int score(const std::string& table, const std::string& out, int sentences, const std::string& manifest,
          const std::string& section, bool accept_worse) {
  std::string text;
  if (!read_table(table, &text)) return 1;
  const std::vector<scorefit::answer> set = scorefit::answer_set(sentences);
  const std::vector<scorefit::score_row> rows = scorefit::read_score_table(text, set.size());
  std::size_t missing = 0;
  for (const scorefit::score_row& r : rows) missing += r.exception < 0;
  if (missing) {
    std::fprintf(stderr, "scorefit: the table lacks %zu of the %zu answers of %d sentences\n", missing, set.size(), sentences);
    return 1;
  }
  const std::vector<bool> train = scorefit::score_training(set);
  std::vector<bool> held(train.size());
  for (std::size_t i = 0; i < train.size(); ++i) held[i] = !train[i];
  const scorefit::score_models m = scorefit::fit_score(set, rows, train);
  const scorefit::score_figures h = scorefit::score_figures_of(m, set, rows, held);
  if (const int refused = refuse_worse("score", manifest, section, k_score_rule, h.rho, accept_worse)) return refused;
  if (!write_models(out, m.shipped())) return 1;
  std::printf("scorefit score: ridge penalty %g, %zu score features, %zu word features, word mark %.3f\n", m.lambda,
              m.lr.names.size(), m.word.names.size(), m.word_mark);
  for (const auto& [what, use] : {std::pair<const char*, const std::vector<bool>*>{"training", &train}, {"held out", &held}}) {
    const scorefit::score_figures r = scorefit::score_figures_of(m, set, rows, *use);
    std::printf("scorefit score: %s: rho of the total against the edit rate %.3f over %d answers read, clean mean %.3f "
                "(lowest %.3f), substituted or dropped words marked %d/%d, clean answers' words marked %d/%d\n",
                what, r.rho, r.spoken, r.clean_mean, r.lowest_clean, r.edited_marked, r.edited_words, r.clean_marked,
                r.clean_words);
  }
  return 0;
}

// The [real score] figure: the held-out Spearman rho of the total with the share read.
bool real_score_rho(const std::map<std::string, std::string>& keys, double* rho) {
  const auto it = keys.find(scorefit::k_real_score_refusal_key);
  if (it == keys.end() || it->second.empty()) return false;
  char* end = nullptr;
  *rho = std::strtod(it->second.c_str(), &end);
  return !*end && *rho >= -1.0 && *rho <= 1.0;
}
const refusal_rule k_real_score_rule{real_score_rho, true, "held-out rho of the total with the share read", "the models are"};

// The held-out figures of the voice set's table (voice_set.h) with the models: its native and its
// accented voices apart.
void print_voice_figures(const scorefit::real_score_models& m, const std::string& voices_table) {
  std::string text;
  std::vector<scorefit::real_table_row> rows;
  if (voices_table.empty() || !read_real_rows(voices_table, &text, &rows)) return;
  for (const bool accent : {false, true}) {
    std::vector<scorefit::real_table_row> part;
    for (const scorefit::real_table_row& r : rows)
      if (scorefit::voice_is_accent(scorefit::voice_of_take(r.label.take)) == accent) part.push_back(r);
    std::printf("\nthe voice set (errors in the audio), %s voices\n%s", accent ? "accented" : "native",
                scorefit::real_figures_table("held out", scorefit::real_score_figures(m, part, true)).c_str());
  }
}

int real_score(const std::string& table, const std::string& out, const std::string& manifest, const std::string& section,
               const std::string& espeak_table, bool accept_worse, bool word_fits, const std::string& voices_table,
               bool fit_voices, bool ear_total) {
  std::string text;
  std::vector<scorefit::real_table_row> rows;
  if (!read_real_rows(table, &text, &rows)) return 1;
  scorefit::espeak_companion e;
  std::string espeak_text;
  if (!espeak_table.empty()) {
    if (!read_table(espeak_table, &espeak_text)) return 1;
    e = scorefit::espeak_companion_of(espeak_text);
    if (e.set.empty()) {
      std::fprintf(stderr, "scorefit: %s lacks answers of the synthetic answer set\n", espeak_table.c_str());
      return 1;
    }
  }
  std::string voices_text;
  std::vector<scorefit::real_table_row> voice_rows;
  if (fit_voices && !read_real_rows(voices_table, &voices_text, &voice_rows)) return 1;
  const scorefit::real_score_models fitted =
      scorefit::fit_real_score(rows, e, fit_voices ? &voice_rows : nullptr, ear_total);
  const scorefit::real_score_models m = word_fits ? fitted.with_word_fits() : fitted;
  const scorefit::real_figures h = scorefit::real_score_figures(m, rows, true);
  if (const int refused = refuse_worse("real_score", manifest, section, k_real_score_rule, h.rho_share_read, accept_worse))
    return refused;
  if (!write_models(out, m.shipped())) return 1;
  if (!manifest.empty() &&
      !write_file(out + "/manifest_section.txt",
                  scorefit::real_score_manifest_section(
                      scorefit::sources_digest(source_root_of(manifest).string(), scorefit::k_real_score_tool_sources), text,
                      rows, m, espeak_text, e, voices_text, fit_voices ? &voice_rows : nullptr)))
    return 1;
  std::printf("scorefit real_score: ridge penalty %g, %zu score features; shipped word model over %zu features, word mark "
              "%.3f\n",
              m.sentence.lambda, m.sentence.lr.names.size(), m.sentence.word.names.size(), m.sentence.word_mark);
  std::printf("%s", scorefit::real_figures_table("training", scorefit::real_score_figures(m, rows, false)).c_str());
  std::printf("%s", scorefit::real_figures_table("held out", h).c_str());
  // The word model and the read-word total fitted on the set, measured beside the shipped ones.
  const scorefit::real_score_models fits = m.with_word_fits();
  std::printf("\nmeasured, not shipped: the word model fitted on the set (word mark %.3f), the read-word total (slope %g over "
              "%zu features)\n%s",
              fits.sentence.word_mark, fits.item_word_slope, fits.item_word.names.size(),
              scorefit::real_figures_table("held out", scorefit::real_score_figures(fits, rows, true)).c_str());
  if (!e.set.empty()) {
    std::vector<bool> held(e.train.size());
    for (std::size_t i = 0; i < held.size(); ++i) held[i] = !e.train[i];
    const scorefit::score_figures f = scorefit::score_figures_of(m.sentence, e.set, e.table, held);
    std::printf("\nespeak-ng held out: rho of the total against the edit rate %.3f over %d answers read, clean mean %.3f "
                "(lowest %.3f), substituted or dropped words marked %d/%d, clean answers' words marked %d/%d\n",
                f.rho, f.spoken, f.clean_mean, f.lowest_clean, f.edited_marked, f.edited_words, f.clean_marked, f.clean_words);
  }
  print_voice_figures(m, voices_table);
  return 0;
}

// What one run of a target is given.
struct run_options {
  std::string target, table, out, hold, manifest, section, features, espeak, voices;
  bool accept_worse = false, word_fits = false, fit_voices = false, ear_total = false;
  int sentences = scorefit::k_set_sentences;
  int words = scorefit::k_word_count;
};

// The targets that compare a refit with the manifest, and the section they read by default.
const std::map<std::string, std::string> k_compared = {{"word", "read word"}, {"svm_threshold", "svm threshold"},
                                                        {"score", "score"}, {"real_score", "real score"},
                                                        {"keyword", "wrong keywords"}, {"free_reading", "free reading"}};
const char* const k_targets =
    "nonsense, real_nonsense, real_word_nonsense, prosody, detect, stress, word, svm_threshold, score, real_score, keyword, free_reading, all";

int run_target(const run_options& o) {
  if (o.target == "real_nonsense") return real_nonsense(o.table, o.features, o.out, o.espeak, o.voices);
  if (o.target == "real_word_nonsense") {
    if (!o.espeak.empty() || !o.voices.empty()) {
      std::fprintf(stderr, "scorefit: real_word_nonsense fits the real set's words alone (no --espeak, --voices)\n");
      return 2;
    }
    return real_nonsense(o.table, o.features, o.out, "", "", scorefit::k_real_rej_svm_word, "real word off-topic");
  }
  if (o.target == "prosody") return prosody(o.table, o.out, o.hold);
  if (o.target == "detect") return detect(o.table, o.out, o.sentences);
  if (o.target == "stress") return stress(o.table, o.out);
  const std::string section = o.section.empty() && k_compared.count(o.target) ? k_compared.at(o.target) : o.section;
  if (o.target == "word") return word(o.table, o.out, o.words, o.manifest, section, o.accept_worse);
  if (o.target == "svm_threshold") return svm_threshold(o.table, o.out, o.manifest, section, o.accept_worse);
  if (o.target == "real_score")
    return real_score(o.table, o.out, o.manifest, section, o.espeak, o.accept_worse, o.word_fits, o.voices, o.fit_voices,
                      o.ear_total);
  if (o.target == "score") return score(o.table, o.out, o.sentences, o.manifest, section, o.accept_worse);
  if (o.target == "nonsense") return nonsense(o.table, o.out, o.sentences);
  if (o.target == "keyword") return keyword(o.table, o.out, o.manifest, section, o.accept_worse);
  if (o.target == "free_reading") {
    struct refusal {
      const run_options* o;
      const std::string* section;
    } r{&o, &section};
    static const refusal_rule rule{scorefit::free_reading_figure, false, "held-out rho of the total against the edit rate",
                                   "the models are"};
    return scorefit::free_reading_target(o.table, o.out, [](double fresh, void* c) {
      const refusal* r = static_cast<const refusal*>(c);
      return refuse_worse("free_reading", r->o->manifest, *r->section, rule, fresh, r->o->accept_worse);
    }, &r);
  }
  std::fprintf(stderr, "scorefit: unknown target \"%s\" (known: %s)\n", o.target.c_str(), k_targets);
  return 2;
}

// The run list's fits with a committed table, each by its target from its table with its
// section's count, compared with the manifest beside the run list (manifest.txt); the table paths
// are under the source root, the folder that holds the run list's data/engine/fit. The other fits
// are listed with the road test that makes them. Exit 1 when a fit failed, else 3 when one was
// refused, else 0.
int all(const std::string& run_path, const std::string& out, bool accept_worse) {
  std::string text;
  if (!read_table(run_path, &text)) return 1;
  std::string error;
  const std::vector<scorefit::calibration_run> runs = scorefit::read_run_list(text, &error);
  if (!error.empty()) {
    std::fprintf(stderr, "scorefit: %s: %s\n", run_path.c_str(), error.c_str());
    return 1;
  }
  const std::filesystem::path fit_dir = std::filesystem::absolute(run_path).parent_path();
  const std::filesystem::path root = fit_dir.parent_path().parent_path().parent_path();
  bool failed = false, refused = false;
  for (const scorefit::calibration_run& r : runs) {
    if (r.table.empty()) {
      std::printf("scorefit all: [%s] made by %s\n", r.name.c_str(), r.road_test.c_str());
      continue;
    }
    run_options o;
    o.target = r.target;
    o.table = (root / r.table).string();
    // Each fit into a folder of its target: fits of the same models (the espeak-ng and the real-speech
    // score fits) do not overwrite each other.
    o.out = (std::filesystem::path(out) / r.target).string();
    std::error_code made;
    std::filesystem::create_directories(o.out, made);
    o.accept_worse = accept_worse;
    if (k_compared.count(r.target)) {
      o.manifest = (fit_dir / "manifest.txt").string();
      o.section = r.manifest_section;
    }
    if (r.count) (r.target == "word" ? o.words : o.sentences) = r.count;
    if (r.keys.count("espeak_table")) o.espeak = (root / r.keys.at("espeak_table")).string();
    o.word_fits = r.keys.count("word_fits") && r.keys.at("word_fits") == "true";
    if (r.keys.count("voices_table")) {
      o.voices = (root / r.keys.at("voices_table")).string();
      o.fit_voices = true;
    }
    std::printf("scorefit all: [%s] target %s from %s\n", r.name.c_str(), r.target.c_str(), r.table.c_str());
    std::fflush(stdout);
    const int code = run_target(o);
    std::fflush(stdout);
    if (code) std::fprintf(stderr, "scorefit: [%s] %s (exit %d)\n", r.name.c_str(), code == 3 ? "refused" : "failed", code);
    failed = failed || (code != 0 && code != 3);
    refused = refused || code == 3;
  }
  return failed ? 1 : refused ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  run_options o;
  std::string run;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--accept-worse") {
      o.accept_worse = true;
      continue;
    }
    if (a == "--word-fits") {
      o.word_fits = true;
      continue;
    }
    if (a == "--fit-voices") {
      o.fit_voices = true;
      continue;
    }
    if (a == "--ear-total") {
      o.ear_total = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const char* v = argv[++i];
    if (a == "--target") o.target = v;
    else if (a == "--table") o.table = v;
    else if (a == "--out") o.out = v;
    else if (a == "--hold") o.hold = v;
    else if (a == "--manifest") o.manifest = v;
    else if (a == "--run") run = v;
    else if (a == "--features") o.features = v;
    else if (a == "--espeak") o.espeak = v;
    else if (a == "--voices") o.voices = v;
    else if (a == "--sentences" || a == "--words") {
      const int most = a == "--words" ? scorefit::k_word_count : scorefit::k_set_sentences;
      char* end = nullptr;
      const long n = std::strtol(v, &end, 10);
      if (!*v || *end || n < 1 || n > most) {
        std::fprintf(stderr, "scorefit: %s takes 1 to %d\n", a.c_str(), most);
        return 2;
      }
      (a == "--words" ? o.words : o.sentences) = static_cast<int>(n);
    } else
      return usage();
  }
  if (o.target == "all") {
    if (run.empty() || o.out.empty() || !o.table.empty() || !o.manifest.empty()) return usage();
    return all(run, o.out, o.accept_worse);
  }
  if (!run.empty()) return usage();
  if (o.target != "nonsense" && o.target != "real_nonsense" && o.target != "real_word_nonsense" && o.target != "prosody" && o.target != "detect" && o.target != "stress" &&
      !k_compared.count(o.target)) {
    std::fprintf(stderr, "scorefit: unknown target \"%s\" (known: %s)\n", o.target.c_str(), k_targets);
    return 2;
  }
  if (o.table.empty() || o.out.empty()) return usage();
  if (!k_compared.count(o.target) && (!o.manifest.empty() || o.accept_worse)) {
    std::fprintf(stderr, "scorefit: --manifest and --accept-worse are the word, svm_threshold, score, keyword and free_reading targets'\n");
    return 2;
  }
  return run_target(o);
}
