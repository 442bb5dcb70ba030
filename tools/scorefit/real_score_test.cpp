// The real-speech fit's totals as the engine gives them on an answer with a feature that is not
// valid: held at 0 only when the total reads a feature other than the speech network's.
#include "tools/scorefit/real_score.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace scorefit;

TEST(RealScore, AnAnswerWithAFeatureNotValidKeepsATotalThatReadsTheNetworksFeaturesOnly) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<double> weights;
    double total;
  } cases[] = {
      {"the letters' features", {"ctc_word_loss", "ctc_heard_ratio"}, {-3.0, 1.0}, 4.0 - 0.6 + 0.8},
      // The phone ear's judgement is the network's too: its calculator never marks a value not valid.
      {"the letters' and the ear's", {"ctc_word_loss", "ear_read_loss"}, {-3.0, 3.0}, 4.0 - 0.6 + 0.3},
      // An alignment's feature: the engine waits for it, so the total is held at 0.
      {"an alignment's feature", {"ctc_word_loss", "word_gwpp"}, {-3.0, 1.0}, 0.0},
  };
  for (const auto& c : cases) {
    real_score_models m;
    m.sentence.lr.names = c.names;
    m.sentence.lr.weights = c.weights;
    m.sentence.lr.bias = 4.0;
    real_table_row r;
    r.label.set = "sentence";
    r.row.invalid_score_feature = true;
    r.row.score_features = {{"ctc_word_loss", 0.2}, {"ctc_heard_ratio", 0.8}, {"ear_read_loss", 0.1}, {"word_gwpp", -1.0}};
    EXPECT_NEAR(real_total(m, r), c.total, 1e-9) << c.what;
    // The same answer with every feature valid is scored by the line whatever it reads.
    r.row.invalid_score_feature = false;
    EXPECT_GT(real_total(m, r), 0.0) << c.what;
  }
}

}  // namespace

namespace {

// A small fitting part: at each of eight prompts a reading heard whole, a right reading in a
// learner's accent (the letters lost some of it, the phone ear heard every word said) and a
// misread word (lost to both), with a little of each prompt's own in the losses.
std::vector<real_table_row> accent_rows() {
  std::vector<real_table_row> rows;
  for (int p = 0; p < 8; ++p) {
    const double jitter = 0.01 * p;
    const struct {
      const char* kind;
      double loss, ear, heard;
    } answers[] = {{"correct", jitter, jitter, 1.0},
                   {"correct", 0.25 + jitter, 0.25 + jitter, 0.9},
                   {"misread", 0.2 + jitter, jitter, 0.8},
                   {"skipped", 0.22 + jitter, 0.0, 0.8}};
    for (const auto& a : answers) {
      real_table_row r;
      r.label.index = rows.size();
      r.label.set = "sentence";
      r.label.kind = a.kind;
      r.label.prompt = std::to_string(p + 1);
      r.label.take = "clean";
      r.reference_words = 5;
      r.row.exception = 0;
      r.row.score_features = {{"ctc_word_loss", a.loss},
                              {"ear_read_loss", a.ear},
                              {"ctc_heard_ratio", a.heard},
                              {"ctc_inserted_ratio", 0.0}};
      rows.push_back(r);
    }
  }
  return rows;
}

// Reading the ear's judgement, the total gives a word the ear heard said back all its loss, never
// more: the two weigh alike and opposite, and the accented reading scores as the reading heard
// whole less what its heard share costs. Without it the total reads the letters alone.
TEST(RealScore, TheTotalReadingTheEarsJudgementCostsAWordTheEarHeardSaidNothing) {
  const std::vector<real_table_row> rows = accent_rows();
  const linear_model ear = fit_real_score(rows, {}, nullptr, true).sentence.lr;
  const auto weight = [](const linear_model& m, const std::string& name) {
    for (std::size_t k = 0; k < m.names.size(); ++k)
      if (m.names[k] == name) return m.weights[k];
    return 0.0;
  };
  ASSERT_LT(weight(ear, "ctc_word_loss"), 0.0);
  EXPECT_DOUBLE_EQ(weight(ear, "ear_read_loss"), -weight(ear, "ctc_word_loss"));
  const auto raw = [](const linear_model& m, const real_table_row& r) {
    std::vector<double> x;
    for (const std::string& n : m.names) x.push_back(r.row.score_features.at(n));
    return m.value(x);
  };
  // The accented reading and the one heard whole at the same prompt differ by the heard share only.
  EXPECT_NEAR(raw(ear, rows[1]) - raw(ear, rows[0]), -0.1 * weight(ear, "ctc_heard_ratio"), 1e-9);
  EXPECT_GT(raw(ear, rows[1]), raw(ear, rows[2]));
  const linear_model letters = fit_real_score(rows, {}, nullptr).sentence.lr;
  EXPECT_EQ(weight(letters, "ear_read_loss"), 0.0);
  EXPECT_LT(raw(letters, rows[1]), raw(ear, rows[1]));
}

}  // namespace
