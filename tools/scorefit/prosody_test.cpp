#include "tools/scorefit/prosody.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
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

TEST(ScorefitProsody, TheVoiceSetTurnsVariantsPitchAndRateAndSplitsByQuestion) {
  const std::vector<scorefit::tone_answer> set = scorefit::tone_voice_set();
  ASSERT_EQ(set.size(), static_cast<std::size_t>(scorefit::k_tone_questions) * 6);
  std::set<std::string> variants;
  std::vector<tone_row> keys;
  for (std::size_t i = 0; i < set.size(); ++i) {
    const scorefit::tone_answer& a = set[i];
    EXPECT_TRUE(a.ssml);
    EXPECT_GE(a.pitch, 30);
    EXPECT_LE(a.pitch, 70);
    EXPECT_GE(a.wpm, 130);
    EXPECT_LE(a.wpm, 190);
    EXPECT_EQ(a.rising, i % 2 == 0);
    const std::size_t plus = a.voice.find('+');
    variants.insert(plus == std::string::npos ? "" : a.voice.substr(plus));
    // The key tells the question, voice and pitch back.
    const std::string key = scorefit::tone_row_key(a);
    EXPECT_EQ(scorefit::tone_question_of(key), a.question) << key;
    EXPECT_EQ(scorefit::tone_voice_of(key), a.voice) << key;
    EXPECT_EQ(scorefit::tone_pitch_of(key), a.pitch) << key;
    keys.push_back({key, a.rising, {}});
  }
  EXPECT_EQ(variants, (std::set<std::string>{"", "+m1", "+m2", "+m3", "+m4", "+f1", "+f2", "+f3", "+f4"}));
  // Every answer of a question on one side; about 70 % of the questions in training.
  const std::vector<bool> train = scorefit::tone_training(keys);
  std::map<int, std::set<bool>> sides;
  int questions_in_training = 0;
  for (std::size_t i = 0; i < set.size(); ++i) sides[set[i].question].insert(train[i]);
  for (const auto& [q, side] : sides) {
    EXPECT_EQ(side.size(), 1u) << "question " << q;
    questions_in_training += *side.begin();
  }
  EXPECT_EQ(questions_in_training, 21);
  // Keys that name no question go to the held-out side.
  EXPECT_EQ(scorefit::tone_training({{"en-gb-x-rp", true, {}}, {"q99/en/p50", true, {}}}), (std::vector<bool>{false, false}));
  // The list speaks SSML at the answer's pitch; the tone set stays plain text at the voice's pitch.
  EXPECT_NE(scorefit::tone_voice_speech_list().find("\nt001\t" + set[1].voice + "\t" + std::to_string(set[1].wpm) +
                                                    "\tssml\t<speak><prosody pitch=\"" + std::to_string(set[1].pitch) + "\">" +
                                                    set[1].spoken + "</prosody></speak>\n"),
            std::string::npos);
}

TEST(ScorefitProsody, PauseRowsComeFromTheChecksLogLinesAndFitAtTheEqualErrorPoint) {
  struct line_case {
    const char* line;
    bool ok;
    int span, gap;
    bool flagged;
  } lines[] = {
      {"[DBG] detectcalc::sense_group_pause::judged ready -1 span=20 m2=17.5 gap=3", true, 20, 3, true},
      {"detectcalc::sense_group_pause::judged ready 1 span=52 m2=19.25 gap=-4", true, 52, -4, false},
      {"detectcalc::sense_group_pause::judged ready 1 span=52 m2=19.25", false, 0, 0, false},  // no gap
      {"detectcalc::sense_group_pause::judged ready 0 span=52 m2=19.25 gap=1", false, 0, 0, false},
      {"detectcalc::sense_group_pause::judged ready 1 span=-2 m2=19.25 gap=1", false, 0, 0, false},
      {"detectcalc::rising_tone::judged ready 1 span=52 m2=19.25 gap=1", false, 0, 0, false},
  };
  for (const line_case& c : lines) {
    SCOPED_TRACE(c.line);
    scorefit::pause_row r;
    ASSERT_EQ(scorefit::pause_log_line(c.line, &r), c.ok);
    if (!c.ok) continue;
    EXPECT_EQ(r.span, c.span);
    EXPECT_EQ(r.gap, c.gap);
    EXPECT_EQ(r.flagged, c.flagged);
  }
  // The check's rule: rate·m2 above the span, or the pitch gap below min_pitch_size.
  EXPECT_TRUE(scorefit::pause_flagged(1.4, 13, {27, 20, 20.0, false}));
  EXPECT_FALSE(scorefit::pause_flagged(1.4, 13, {28, 20, 20.0, false}));  // 28 is not above 28
  EXPECT_TRUE(scorefit::pause_flagged(1.4, 13, {100, 12, 20.0, false}));
  EXPECT_FALSE(scorefit::pause_flagged(1.4, 13, {0, 20, 0.0, false}));  // no m2: no bound
  // Pauses made span 4-6 times m2, pauses left out 1-2 times; one left out has a pitch gap of 2
  // (flagged at every rate), one made has a span/m2 of 2.5. The cut falls between 2 and 2.5 (at
  // 2.25): it flags every pause left out and no pause made.
  std::vector<scorefit::pause_row> rows;
  std::vector<bool> paused;
  for (double ratio : {4.0, 5.0, 6.0, 2.5}) {
    rows.push_back({static_cast<int>(ratio * 20), 40, 20.0, false});
    paused.push_back(true);
  }
  for (double ratio : {1.0, 1.5, 2.0, 9.0}) {
    rows.push_back({static_cast<int>(ratio * 20), ratio == 9.0 ? 2 : 40, 20.0, false});
    paused.push_back(false);
  }
  const double rate = scorefit::fit_pause_rate(rows, paused, 13, 1.4);
  EXPECT_FLOAT_EQ(rate, 2.25);
  for (std::size_t n = 0; n < rows.size(); ++n) EXPECT_EQ(scorefit::pause_flagged(rate, 13, rows[n]), !paused[n]) << n;
  // Only the rows in use; without pauses of both kinds the first value stays.
  EXPECT_FLOAT_EQ(scorefit::fit_pause_rate(rows, paused, 13, 1.4, {true, true, true, true, false, false, false, false}), 1.4);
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

TEST(ScorefitProsody, TheLinkSetBreaksLinksThePaperMarks) {
  const std::vector<scorefit::link_answer> set = scorefit::link_set();
  ASSERT_EQ(set.size(), 80u);
  // "fish, fruit": no link across the comma; the last word links to nothing.
  EXPECT_EQ(scorefit::link_paper_text(17),
            "The (c0) market (c0) sells (c0) fresh (c0) fish, fruit (c0) and (c0) vegetables (c0) every (c0) day.");
  for (std::size_t i = 0; i < set.size(); i += 2) {
    const scorefit::link_answer& straight = set[i];
    const scorefit::link_answer& broken = set[i + 1];
    EXPECT_TRUE(straight.broken.empty());
    EXPECT_EQ(straight.ssml, std::string("<speak>") + scorefit::k_set_texts[straight.sentence] + "</speak>");
    ASSERT_FALSE(broken.broken.empty()) << broken.sentence;
    EXPECT_GE(broken.pause_ms, 150);
    EXPECT_LE(broken.pause_ms, 400);
    for (int b : broken.broken) {
      EXPECT_TRUE(scorefit::linked_in_paper(broken.sentence, b - 1)) << broken.ssml;
      const std::string words = scorefit::words_of(scorefit::k_set_texts[broken.sentence])[b];
      EXPECT_NE(broken.ssml.find("ms\"/> " + words), std::string::npos) << broken.ssml;
    }
  }
}

// The split-synthesis sets: a broken answer's pieces part exactly before its broken words; a pause
// answer's two groups part after the group end the paper marks "|", and both answers of a sentence
// join the same two recordings, with and without silence.
TEST(ScorefitProsody, TheSplitSetsCutWhereThePaperMarks) {
  const std::vector<scorefit::link_answer> links = scorefit::link_set();
  for (std::size_t i = 1; i < links.size(); i += 2) {
    const std::vector<std::string> pieces = scorefit::link_pieces(links[i]);
    ASSERT_EQ(pieces.size(), links[i].broken.size() + 1) << i;
    std::string joined;
    for (const std::string& p : pieces) joined += (joined.empty() ? "" : " ") + p;
    EXPECT_EQ(joined, scorefit::k_set_texts[links[i].sentence]);
    const std::vector<std::string> words = scorefit::words_of(scorefit::k_set_texts[links[i].sentence]);
    for (std::size_t k = 1; k < pieces.size(); ++k)
      EXPECT_EQ(scorefit::words_of(pieces[k]).front(), words[static_cast<std::size_t>(links[i].broken[k - 1])]) << pieces[k];
  }
  EXPECT_EQ(scorefit::link_piece_name(3, 1), "k003_1");

  const std::vector<scorefit::pause_answer> pauses = scorefit::pause_set();
  ASSERT_EQ(pauses.size() % 2, 0u);
  for (std::size_t i = 0; i < pauses.size(); i += 2) {
    const scorefit::pause_answer& made = pauses[i];
    const scorefit::pause_answer& left_out = pauses[i + 1];
    EXPECT_TRUE(made.paused);
    EXPECT_GE(made.pause_ms, 300);
    EXPECT_LE(made.pause_ms, 600);
    EXPECT_FALSE(left_out.paused);
    EXPECT_EQ(left_out.pause_ms, 0);
    EXPECT_EQ(made.first, left_out.first);
    EXPECT_EQ(made.second, left_out.second);
    EXPECT_EQ(made.first + " " + made.second, scorefit::k_set_texts[made.sentence]);
    const std::vector<std::string> first = scorefit::words_of(made.first);
    EXPECT_EQ(static_cast<int>(first.size()) - 1, made.group_end);
    EXPECT_NE(scorefit::pause_paper_text(made.sentence).find(" " + made.first.substr(made.first.rfind(' ') + 1) + " | "),
              std::string::npos)
        << scorefit::pause_paper_text(made.sentence);
  }
  EXPECT_EQ(scorefit::pause_recording_name(7, 1), "p007b");
}

TEST(ScorefitProsody, LinkTraceRecordsAndTheirThresholds) {
  // Two records as the linking check writes them, a malformed one between.
  const std::string trace =
      "the\tsmall\t4\t10.3\t2.0\t8\t8.5\t1.0\t4\t0\t0\t0\t0\t0\t0\tcorrect!\n\t"
      "small\tboat\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\t0\terror!\n\t"
      "bad\trecord\terror!\n\t"
      "boat\tdrifted\t21\t8.5\t1.0\t10\t8.5\t1.0\t1\t0\t0\t0\t0\t0\t0.5\terror!\n\t\n";
  std::size_t skipped = 0;
  const std::vector<scorefit::link_row> rows = scorefit::read_link_trace(trace, &skipped);
  EXPECT_EQ(skipped, 1u);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].word, "the");
  EXPECT_EQ(rows[0].next, "small");
  EXPECT_FALSE(rows[0].error);
  EXPECT_TRUE(rows[0].adjacent);
  EXPECT_FALSE(rows[1].adjacent);  // the words did not meet: no boundary phones recorded
  EXPECT_EQ(rows[2].len1, 21);
  EXPECT_EQ(rows[2].diff_like, 0.5);

  // The limits let the joined links through (rates 1.0 mark consonants, 2.0 vowels), and a link
  // whose words did not meet is never passed.
  const std::vector<bool> broken{false, false, false};
  const scorefit::link_thresholds t = scorefit::fit_link_thresholds(rows, broken, 1.0, 2.0);
  EXPECT_GT(t.vowel_rate, 4 / 10.3);
  EXPECT_GT(t.consonant_rate, 21 / 8.5);
  EXPECT_EQ(t.min_pitch_size, 5.0);
  EXPECT_EQ(t.time_min, 11.0);
  EXPECT_EQ(t.time_max, 31.0);
  EXPECT_GT(t.like_diff, 0.5);
  EXPECT_TRUE(scorefit::link_passes(t, rows[0], 1.0, 2.0));
  EXPECT_TRUE(scorefit::link_passes(t, rows[2], 1.0, 2.0));
  EXPECT_FALSE(scorefit::link_passes(t, rows[1], 1.0, 2.0));
  // Broken links teach nothing; "diff_like" 0 everywhere keeps its first value.
  std::vector<scorefit::link_row> zero = {rows[0]};
  EXPECT_EQ(scorefit::fit_link_thresholds(zero, {false}, 1.0, 2.0).like_diff, 10.0);
  const scorefit::link_thresholds none = scorefit::fit_link_thresholds(rows, {true, true, true}, 1.0, 2.0);
  EXPECT_EQ(none.time_max, scorefit::link_thresholds{}.time_max);
}

TEST(ScorefitProsody, LinkThresholdsAtTheEqualErrorPoint) {
  // Twenty joined links (joint lengths 10-29, short boundary phones, no pitch gap) and two broken
  // ones whose words did not meet (flagged at every level). Every level from 0.95 on takes the
  // extreme joined values as limits and passes all joined links, where both error shares are 0:
  // the first such level.
  std::vector<scorefit::link_row> rows;
  std::vector<bool> broken;
  for (int k = 0; k < 20; ++k) {
    scorefit::link_row r;
    r.len1 = 5 + k / 2;
    r.len2 = 5 + (k + 1) / 2;
    r.mean1 = r.mean2 = 10.0;
    r.rate1 = 1.0;
    r.rate2 = 2.0;
    r.adjacent = true;
    rows.push_back(r);
    broken.push_back(false);
  }
  rows.push_back({});
  rows.push_back({});
  broken.insert(broken.end(), {true, true});
  const scorefit::link_fit f = scorefit::fit_link_equal_error(rows, broken, 1.0, 2.0);
  EXPECT_DOUBLE_EQ(f.level, 0.95);
  EXPECT_EQ(f.broken_passed, 0.0);
  EXPECT_EQ(f.joined_flagged, 0.0);
  EXPECT_EQ(f.t.time_max, 29.0);
  EXPECT_EQ(f.t.time_min, 9.0);
  for (std::size_t n = 0; n < rows.size(); ++n) EXPECT_EQ(scorefit::link_passes(f.t, rows[n], 1.0, 2.0), !broken[n]) << n;
  // At 0.9 the longest joins are flagged.
  EXPECT_LT(scorefit::fit_link_thresholds(rows, broken, 1.0, 2.0, 0.9).time_max, 29.0);
  // Without broken links there is no point to find: the default level.
  rows.resize(20);
  broken.resize(20);
  EXPECT_EQ(scorefit::fit_link_equal_error(rows, broken, 1.0, 2.0).level, scorefit::k_link_quantile);
}

TEST(ScorefitProsody, NoModelWithoutBothClasses) {
  std::vector<tone_row> rows = words();
  std::vector<bool> rising_only(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) rising_only[n] = rows[n].rising;
  EXPECT_TRUE(scorefit::fit_rising_tone(rows, rising_only).coef.empty());
}

}  // namespace
