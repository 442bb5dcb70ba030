// The single word's off-topic model: fitted on the real set's words alone, over the phone ear's lead
// beside what the letters heard, so that a right word the letters lost but the ear heard is kept.
#include "tools/scorefit/real_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace scorefit;

real_table_row answer(const char* set, const char* kind, double heard, double loss, double lead) {
  real_table_row r;
  r.label.set = set;
  r.label.kind = kind;
  r.row.exception = 0;
  r.row.rej_features = {{"ctc_heard_ratio", heard}, {"ctc_word_loss", loss}};
  // The lead is a score feature of the committed table's lines (the rejection list did not carry it).
  r.row.score_features = {{"ctc_ear_lead", lead}};
  return r;
}

// A small fitting part of single words: read right and heard by both ears; read right, the letters
// hearing another word ("at" heard "aunt") while the ear finds the word's own phones; another word
// said, lost to both; each with a little of its own.
std::vector<real_table_row> word_rows() {
  std::vector<real_table_row> rows;
  for (int p = 0; p < 12; ++p) {
    const double j = 0.02 * p;
    rows.push_back(answer("word", "correct", 1.0 - j, j, -j));
    rows.push_back(answer("word", "correct", 0.0 + j, 1.0 - j, -2.0 - j));
    rows.push_back(answer("word", "other", 0.0 + j, 1.0 - j, -30.0 + j));
  }
  return rows;
}

const std::vector<std::string> k_names = {"ctc_heard_ratio", "ctc_word_loss", "ctc_ear_lead"};

TEST(RealWordOffTopic, KeepsARightWordTheEarHeardAndRefusesAnotherWord) {
  const real_nonsense_fit m = fit_real_nonsense(word_rows(), k_names, {}, k_real_rej_svm_word);
  ASSERT_FALSE(m.svm.coef.empty());
  EXPECT_EQ(m.on_rows, 24);
  EXPECT_EQ(m.off_rows, 12);
  EXPECT_NE(m.text.find("name = rej_svm_word\n"), std::string::npos);
  const struct {
    const char* what;
    std::vector<double> x;  // heard ratio, word loss, lead
    bool kept;
  } cases[] = {
      {"heard by both", {0.95, 0.05, -0.5}, true},
      {"the letters heard another word, the ear the word", {0.1, 0.9, -2.5}, true},
      {"another word said", {0.1, 0.9, -29.0}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(m.svm.value(c.x) > 0.0, c.kept) << c.what;
  // Its figures count the words alone.
  const auto figures = real_rejections(m.svm, word_rows(), false, 0.0, "word");
  ASSERT_EQ(figures.count("word correct"), 1u);
  EXPECT_EQ(figures.at("word correct").second, 0);
  EXPECT_EQ(figures.at("word other").second, 12);
}

TEST(RealWordOffTopic, TheSentencesAndTheHeldOutWordsTeachItNothing) {
  const real_nonsense_fit alone = fit_real_nonsense(word_rows(), k_names, {}, k_real_rej_svm_word);
  std::vector<real_table_row> rows = word_rows();
  for (int p = 0; p < 6; ++p) {
    // Sentences read against another paper that look like words heard whole, and held-out words
    // labelled against their look: fitted on, either would move the model.
    rows.push_back(answer("sentence", "offtopic", 1.0, 0.0, 0.0));
    real_table_row held = answer("word", "other", 1.0, 0.0, 0.0);
    held.label.held_out = true;
    rows.push_back(held);
  }
  const real_nonsense_fit m = fit_real_nonsense(rows, k_names, {}, k_real_rej_svm_word);
  EXPECT_EQ(m.text, alone.text);
  // The sentences' model fits on every set: the sentences move it.
  EXPECT_NE(fit_real_nonsense(rows, k_names).text, fit_real_nonsense(word_rows(), k_names).text);
  EXPECT_EQ(real_rejections(m.svm, rows, false, 0.0, "word").count("sentence offtopic"), 0u);
  EXPECT_EQ(real_rejections(m.svm, rows, true, 0.0, "word").at("word other").first, 6);
}

}  // namespace
