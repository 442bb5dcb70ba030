/*
 * Checks the stress fitter from its input to its output. Judged rows are read from table text and
 * log lines, a model is fitted to part of a synthetic set, and its file text is loaded by the
 * engine's own classifier so that both can be compared row by row. The last test covers the spoken
 * sets: word pairs that differ only in stress, the papers they are scored against and the emphasis
 * answers.
 */
#include "tools/scorefit/stress.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/res/models/svm_res.h"
#include "engine/res/svm/svm_classifier.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/fit.h"

namespace {

using scorefit::stress_row;

// Judged syllables of twenty words: a stressed one is louder, higher and longer than the word's
// other vowels, with overlap; the features sit on different scales (Df spreads widest).
std::vector<stress_row> syllables() {
  // The seed fixes the generator's sequence, but the standard leaves the normal distribution's
  // algorithm to the library, so the rows, and with them the rates tested below, can differ
  // between toolchains.
  std::mt19937 rng(7);
  std::normal_distribution<double> n01(0.0, 1.0);
  std::vector<stress_row> rows;
  // i % 20 and i % 2 have the same parity, so a word's ten rows share one label: rows 4, 24 and 44
  // are all word4 and all stressed, while word3 is flat throughout.
  for (int i = 0; i < 200; ++i) {
    const bool stressed = i % 2 == 0;
    stress_row r{"word" + std::to_string(i % 20), stressed, {}};
    r.features["E"] = (stressed ? 0.95 : 0.6) + 0.15 * n01(rng);
    r.features["Pf"] = (stressed ? 1.1 : 0.95) + 0.08 * n01(rng);
    r.features["Df"] = (stressed ? 2.0 : 0.8) + 0.7 * n01(rng);
    rows.push_back(r);
  }
  return rows;
}

TEST(ScorefitStress, TableAndLogLinesAreReadAndBadOnesSkipped) {
  // 1e-7 would become 0 if the table line were written with six fixed decimals; together with the
  // exact comparison below it holds the writer to digits that read back as the same double.
  const stress_row r{"banana", true, {{"E", 1.0}, {"Pf", 1e-7}, {"Df", 0.35294118}}};
  // Four lines must be skipped: a verdict that is neither stressed nor flat, an empty key, a nan
  // value and an empty feature list. The good lines stand first and last, so a bad line must not
  // end the reading.
  const std::string text = scorefit::stress_table_line(r) + "banana\tmaybe\tE=1\n" + "\tflat\tE=1\n" +
                           "banana\tflat\tE=nan\n" + "banana\tflat\t\n" + "banana\tflat\tE=0.5 Pf=1 Df=2\n";
  std::size_t skipped = 0;
  const std::vector<stress_row> rows = scorefit::read_stress_table(text, &skipped);
  EXPECT_EQ(skipped, 4u);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].key, "banana");
  EXPECT_TRUE(rows[0].stressed);
  EXPECT_EQ(rows[0].features, r.features);  // exactly
  EXPECT_FALSE(rows[1].stressed);

  struct line_case {
    const char* line;
    const char* check;
    bool ok;
    int verdict;
  } cases[] = {
      {"[26/12/20-10:08:46 909][DBG][Px1][Tx2] detectcalc::syll_stress::judged n_ae 0 E=1 Pf=1.02 Df=4.6", "syll_stress", true, 0},
      {"detectcalc::word_stress::judged garden -1 f1=0.68 f2=0.94 f3=5", "word_stress", true, -1},
      {"detectcalc::word_stress::judged garden 1 f1=0.68 f2=0.94 f3=5", "syll_stress", false, 0},  // another check
      {"detectcalc::syll_stress::judged n_ae 2 E=1 Pf=1 Df=1", "syll_stress", false, 0},         // no verdict
      {"detectcalc::syll_stress::judged n_ae 1 E=1 Pf=1", "syll_stress", false, 0},              // two features
      {"detectcalc::syll_stress::judged n ae 1 E=1 Pf=1 Df=1", "syll_stress", false, 0},         // blank in content
      {"detectcalc::syll_stress::judged n_ae 1 E=inf Pf=1 Df=1", "syll_stress", false, 0},
  };
  for (const line_case& c : cases) {
    SCOPED_TRACE(c.line);
    std::string content;
    std::map<std::string, double> f;
    // 9 is no verdict a case expects, so an accepted line that leaves the output unset fails the
    // comparison.
    int verdict = 9;
    EXPECT_EQ(scorefit::stress_log_line(c.line, c.check, &content, &f, &verdict), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(verdict, c.verdict);
    EXPECT_EQ(f.size(), 3u);
  }
}

// The engine's classifier takes the features unscaled: the fitted file decides there as the
// fitter's model does, and moved stress is told apart on held-out words.
TEST(ScorefitStress, TheEnginesClassifierDecidesWhatTheFitterSaysOnRawFeatures) {
  const std::vector<stress_row> rows = syllables();
  const std::vector<bool> train = scorefit::stress_training(rows);
  std::vector<bool> held(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) held[n] = !train[n];
  const scorefit::svc_model m = scorefit::fit_stress(scorefit::syll_stress_features(), rows, train);
  ASSERT_EQ(m.names, scorefit::syll_stress_features());
  const std::string text = scorefit::stress_file("svm_syll_stress", m);
  // A second fit on the same rows must give the same text to the byte, so the fit may not depend
  // on unseeded randomness or on state left by the first.
  EXPECT_EQ(text, scorefit::stress_file("svm_syll_stress", scorefit::fit_stress(scorefit::syll_stress_features(), rows, train)));
  EXPECT_NE(text.find("max = 1:1 2:1 3:1\nmin = 1:-1 2:-1 3:-1\n"), std::string::npos) << text;

  const scorefit::stress_rates r = scorefit::stress_rates_of(m, rows, held);
  EXPECT_GT(r.flat, 0);
  EXPECT_GE(r.detected(), 0.8);
  EXPECT_LE(r.false_marks(), 0.2);

  sres::svm_res res;
  // "[data]\n" is seven characters long, so the loader gets only the text after that heading.
  ASSERT_EQ(res.load_from_text_content(text.substr(text.find("[data]\n") + 7).c_str()), 0);
  ASSERT_EQ(res.get_dim_count(), 3);
  int disagree = 0;
  for (const stress_row& row : rows) {
    // Both sides take the features in the order E, Pf, Df, which has to be the order of the names
    // the model was fitted with.
    const float f[3] = {static_cast<float>(row.features.at("E")), static_cast<float>(row.features.at("Pf")),
                        static_cast<float>(row.features.at("Df"))};
    svm_classifier c;
    c.set_sample(f, 3);
    ASSERT_EQ(c.set_modul(&res), 0);
    ASSERT_EQ(c.classify(), 0);
    const double value = m.value({row.features.at("E"), row.features.at("Pf"), row.features.at("Df")});
    // The engine is fed floats and the fitter doubles, so signs may differ close to the boundary.
    // A fitter value of 0.00005 against a decision of -0.00001 is passed over; 0.2 against -0.1
    // counts as a disagreement.
    if ((c.decision() >= 0.0) != (value >= 0.0) && std::fabs(value) > 1e-4) ++disagree;
  }
  EXPECT_EQ(disagree, 0);

  // Without rows of both classes there is no model.
  std::vector<bool> stressed_only(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) stressed_only[n] = rows[n].stressed;
  EXPECT_TRUE(scorefit::fit_stress(scorefit::syll_stress_features(), rows, stressed_only).coef.empty());
}

TEST(ScorefitStress, TheSetsMoveOnlyTheStressAndThePapersMarkWhatIsJudged) {
  for (std::size_t n = 0; n < scorefit::k_stress_word_count; ++n) {
    const scorefit::stress_word& w = scorefit::k_stress_words[n];
    SCOPED_TRACE(w.word);
    std::string right = w.right, moved = w.moved;
    EXPECT_NE(right, moved);
    // The apostrophe is the stress mark; with it removed from both forms, whatever still differs
    // would be a changed phoneme.
    std::erase(right, '\'');
    std::erase(moved, '\'');
    EXPECT_EQ(right, moved);  // the same phonemes, the stress elsewhere
    const std::string reading = w.reading;
    EXPECT_EQ(std::count(reading.begin(), reading.end(), '\''), 1);
    EXPECT_NE(reading.find(" - "), std::string::npos);
  }
  const std::vector<scorefit::stress_answer> set = scorefit::stress_set(2);
  ASSERT_EQ(set.size(), 12u);
  EXPECT_FALSE(set[0].moved);
  EXPECT_TRUE(set[1].moved);
  EXPECT_EQ(set[0].voice, set[1].voice);
  EXPECT_EQ(set[1].spoken, scorefit::stress_carrier(std::string("[[") + scorefit::k_stress_words[0].moved + "]]"));

  // The word's paper reading is the marked one, the carrier's words come from the dictionary.
  const std::filesystem::path dict = std::filesystem::temp_directory_path() / "scorefit_stress_dict.txt";
  // The dictionary has its own unmarked reading of record, so the expected paper shows that the
  // marked reading takes precedence over it.
  testutil::WriteText(dict.string(), "now n aw\ni ay\nsay s ey\ntwice t w ay s\nrecord r eh k er d\n");
  const std::string paper = scorefit::stress_paper_text(dict.string(), 0);
  std::filesystem::remove(dict);
  EXPECT_EQ(paper, "[content]\nNow I say record twice.\n[vocabulary]\ni/ay/\nnow/n aw/\nrecord/" +
                       std::string(scorefit::k_stress_words[0].reading) + "/\nsay/s ey/\ntwice/t w ay s/\n");

  EXPECT_EQ(scorefit::emphasis_paper_sentence(0), "I think the garden (s0) is green today.");
  EXPECT_EQ(scorefit::emphasis_paper_sentence(1), "We saw a rabbit (s0) in the field.");
  const std::vector<scorefit::emphasis_answer> e = scorefit::emphasis_set(1);
  ASSERT_EQ(e.size(), 6u);
  EXPECT_TRUE(e[0].stressed);
  EXPECT_FALSE(e[1].stressed);
  // The closing tag must come right after the word and before " is", so the changed rate covers
  // garden alone: slowed to 70% when stressed, hurried to 140% when not.
  EXPECT_NE(e[0].ssml.find("rate=\"70%\">garden</prosody> is"), std::string::npos) << e[0].ssml;
  EXPECT_NE(e[1].ssml.find("rate=\"140%\">garden</prosody> is"), std::string::npos) << e[1].ssml;
}

}  // namespace
