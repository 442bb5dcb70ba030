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
