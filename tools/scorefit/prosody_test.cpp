#include "tools/scorefit/prosody.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/checks/detectcalc/rising_tone_check.h"
#include "engine/res/models/svm_res.h"

namespace {

using scorefit::tone_row;

// Judged words of three voices: a rising tone has positive slopes (the last syllable's most), a
// falling one negative ones, with overlap; the pitch variance tells nothing and "third_seg_slope"
// is constant (a bound pair of equal values).
std::vector<tone_row> words() {
  std::mt19937 rng(11);
  std::normal_distribution<double> n01(0.0, 1.0);
  std::vector<tone_row> rows;
  const char* voices[] = {"en-us", "en-gb", "en-gb-x-rp"};
  for (int i = 0; i < 180; ++i) {
    const bool rising = i % 2 == 0;
    const double s = rising ? 1.0 : -1.0;
    tone_row r{voices[i % 3], rising, {}};
    r.features["total_slope"] = s * 1.2 + n01(rng);
    r.features["avg_knl_slope"] = s * 1.0 + n01(rng);
    r.features["last_syll_slope"] = s * 3.0 + 1.5 * n01(rng);
    r.features["word_pitch_var"] = 40.0 + 10.0 * n01(rng);
    r.features["first_seg_slope"] = s * 0.3 + n01(rng);
    r.features["second_seg_slope"] = s * 0.8 + n01(rng);
    r.features["third_seg_slope"] = 0.5;
    rows.push_back(r);
  }
  return rows;
}

TEST(ScorefitProsody, TableLinesRoundTripAndBadLinesAreSkipped) {
  const tone_row r{"en-gb", true, {{"total_slope", 0.1}, {"word_pitch_var", 1e-7}}};
  const std::string good = scorefit::tone_table_line(r);
  const std::string text = good + "en-us\tfall\t\n" +  // no features: every one counts 0
                           "en-us\tmaybe\ttotal_slope=1\n" + "\trise\ttotal_slope=1\n" + "en-us\trise\ttotal_slope=x\n" +
                           "en-us\trise\t=1\n" + "en-us\trise\ttotal_slope=nan\n" + "en-us rise total_slope=1\n";
  std::size_t skipped = 0;
  const std::vector<tone_row> rows = scorefit::read_tone_table(text, &skipped);
  EXPECT_EQ(skipped, 6u);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].voice, "en-gb");
  EXPECT_TRUE(rows[0].rising);
  EXPECT_EQ(rows[0].features, r.features);  // exactly
  EXPECT_FALSE(rows[1].rising);
  EXPECT_TRUE(rows[1].features.empty());
}

TEST(ScorefitProsody, TheEngineDecidesWhatTheFitterSays) {
  const std::vector<tone_row> rows = words();
  std::vector<bool> train(rows.size()), held(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) held[n] = !(train[n] = rows[n].voice != "en-gb-x-rp");
  const scorefit::svc_model m = scorefit::fit_rising_tone(rows, train);
  ASSERT_EQ(m.names, scorefit::rising_tone_features());
  const std::string text = scorefit::rising_tone_file(m);
  EXPECT_EQ(text, scorefit::rising_tone_file(scorefit::fit_rising_tone(rows, train)));  // deterministic

  // The held-out voice is told apart, near the equal-error point.
  const scorefit::tone_rates r = scorefit::tone_rates_of(m, rows, held);
  EXPECT_EQ(r.rising + r.falling, 60);
  EXPECT_GE(r.correct(), 0.85);
  EXPECT_LE(scorefit::tone_equal_error(m, rows, held), 0.15);

  // The model file through the engine's rising-tone check: min-max bounds, decision at 0.
  sres::svm_res res;
  ASSERT_EQ(res.load_from_text_content(text.substr(text.find("[data]\n") + 7).c_str()), 0);
  ASSERT_EQ(res.get_dim_count(), 7);
  int disagree = 0;
  for (const tone_row& row : rows) {
    detectcalc::rising_tone_check c;
    std::map<std::string, float> f;
    for (const auto& [name, v] : row.features) f[name] = static_cast<float>(v);
    c.set_features(f);
    c.set_inputs(nullptr, &res, nullptr, nullptr);
    ASSERT_EQ(c.check(), 0);
    const double value = m.value(std::vector<double>{row.features.at("total_slope"), row.features.at("avg_knl_slope"),
                                                     row.features.at("last_syll_slope"), row.features.at("word_pitch_var"),
                                                     row.features.at("first_seg_slope"), row.features.at("second_seg_slope"),
                                                     row.features.at("third_seg_slope")});
    // Rows at the boundary may round either way between float and double scaling.
    if ((c.verdict() == 1) != (value >= 0.0) && std::fabs(value) > 1e-4) ++disagree;
  }
  EXPECT_EQ(disagree, 0);
}

TEST(ScorefitProsody, TheToneSetReadsEachQuestionRisingAndFallingInEveryLanguage) {
  const std::vector<scorefit::tone_answer> set = scorefit::tone_set();
  ASSERT_EQ(set.size(), static_cast<std::size_t>(scorefit::k_tone_questions) * 6);
  std::map<std::string, int> per_variety;
  for (std::size_t i = 0; i < set.size(); i += 2) {
    const scorefit::tone_answer& up = set[i];
    const scorefit::tone_answer& down = set[i + 1];
    const std::string question = scorefit::k_tone_questions_text[up.question];
    ASSERT_EQ(question.back(), '?');
    EXPECT_TRUE(up.rising);
    EXPECT_FALSE(down.rising);
    EXPECT_EQ(up.spoken, question);
    EXPECT_EQ(down.spoken, question.substr(0, question.size() - 1) + ".");
    EXPECT_EQ(up.voice, down.voice);
    EXPECT_EQ(up.voice.rfind(up.variety, 0), 0u) << up.voice;
    ++per_variety[up.variety];
  }
  EXPECT_EQ(per_variety, (std::map<std::string, int>{{"en", 30}, {"en-gb-x-rp", 30}, {"en-us", 30}}));
  const std::string list = scorefit::tone_speech_list();
  EXPECT_NE(list.find("\nt001\t" + set[1].voice + "\t" + std::to_string(set[1].wpm) + "\ttext\t" + set[1].spoken + "\n"),
            std::string::npos);
}

TEST(ScorefitProsody, JudgedWordsAreReadFromTheChecksLogLines) {
  struct row {
    const char* line;
    bool ok;
    int verdict;
    std::size_t features;
  } rows[] = {
      {"[26/12/19-23:02:36 628][DBG][Px1][Tx2] detectcalc::rising_tone::judged ready -1 total_slope=-0.5 word_pitch_var=19.2",
       true, -1, 2},
      {"detectcalc::rising_tone::judged ready 1 total_slope=1e-3", true, 1, 1},
      {"detectcalc::rising_tone::judged ready 1", false, 0, 0},                 // no features
      {"detectcalc::rising_tone::judged ready 0 total_slope=1", false, 0, 0},   // no verdict
      {"detectcalc::rising_tone::judged ready 1 total_slope=x", false, 0, 0},
      {"detectcalc::rising_tone::judged ready 1 total_slope=nan", false, 0, 0},
      {"detectcalc::rising_tone::judged ready 1 =1", false, 0, 0},
      {"detectcalc::rising_tone::first_run", false, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    std::map<std::string, double> f;
    int verdict = 0;
    EXPECT_EQ(scorefit::judged_log_line(r.line, &f, &verdict), r.ok);
    if (!r.ok) continue;
    EXPECT_EQ(verdict, r.verdict);
    EXPECT_EQ(f.size(), r.features);
  }
  std::map<std::string, double> f;
  ASSERT_TRUE(scorefit::judged_log_line(rows[0].line, &f));
  EXPECT_EQ(f.at("total_slope"), -0.5);
  EXPECT_EQ(f.at("word_pitch_var"), 19.2);
}

TEST(ScorefitProsody, NoModelWithoutBothClasses) {
  std::vector<tone_row> rows = words();
  std::vector<bool> rising_only(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) rising_only[n] = rows[n].rising;
  EXPECT_TRUE(scorefit::fit_rising_tone(rows, rising_only).coef.empty());
}

}  // namespace
