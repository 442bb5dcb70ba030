// The committed calibration is fresh: every fit of the run list (data/engine/fit/calibration.txt)
// with a committed feature table is refitted from it, and its models must be the committed files
// (of package "en", or of data/engine/fit/models for a model not shipped yet) byte for byte, its table and figures those of the manifest's section
// (data/engine/fit/manifest.txt). The full forms of the road tests (label "slow") make the tables
// again through the engine. Also the fitter program's guard against a worse refit
// (--accept-worse) on the committed table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sys/wait.h>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/answer_set.h"
#include "tools/scorefit/free_set.h"
#include "tools/scorefit/manifest.h"
#include "tools/scorefit/nonsense.h"
#include "tools/scorefit/question_set.h"
#include "tools/scorefit/real_fit.h"
#include "tools/scorefit/real_score.h"
#include "tools/scorefit/score.h"
#include "tools/scorefit/word_set.h"

namespace {

namespace fs = std::filesystem;

std::string source(const std::string& rel) { return testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/" + rel); }

// The run list's sections by name, as the fitter program reads them.
scorefit::sections run_list() {
  std::string error;
  const std::vector<scorefit::calibration_run> runs =
      scorefit::read_run_list(source("data/engine/fit/calibration.txt"), &error);
  EXPECT_EQ(error, "");
  scorefit::sections s;
  for (const scorefit::calibration_run& r : runs) s[r.name] = r.keys;
  return s;
}

// Runs the fitter program with the arguments, its output into log; its exit code (-1 when it did
// not exit).
int scorefit_program(const std::string& arguments, const std::string& log) {
  const int status = std::system((std::string(VEK_SCOREFIT_PROGRAM) + " " + arguments + " > " + log + " 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The held-out rho of the total against the edit rate that the lines give the table's rows.
double fitted_rho_of(const std::vector<scorefit::free_row>& rows, const std::vector<scorefit::free_answer>& set,
                     const scorefit::free_models& m, const std::vector<bool>& training) {
  std::vector<double> totals;
  std::vector<bool> held;
  for (const scorefit::free_row& r : rows) {
    totals.push_back(scorefit::free_total(m, r));
    held.push_back(!training[r.answer]);
  }
  return scorefit::free_figures_of(set, rows, totals, held).rho;
}

std::string share(int n, int of) { return std::to_string(n) + " of " + std::to_string(of); }

// The manifest's section a run list's section names, and the run's committed table, which must be
// the one the section was fitted on, from the set's speech as it is now; empty when either lacks.
struct committed_fit {
  std::map<std::string, std::string> section;
  std::string table;
};
committed_fit committed_of(const std::map<std::string, std::string>& run, const std::string& set_speech) {
  committed_fit c;
  std::string error;
  const scorefit::sections manifest = scorefit::read_sections(source("data/engine/fit/manifest.txt"), &error);
  EXPECT_EQ(error, "");
  if (!run.count("manifest_section") || !run.count("table") || !manifest.count(run.at("manifest_section"))) {
    ADD_FAILURE() << "no manifest section or table";
    return c;
  }
  c.section = manifest.at(run.at("manifest_section"));
  c.table = source(run.at("table"));
  EXPECT_FALSE(c.table.empty()) << run.at("table");
  EXPECT_EQ(scorefit::digest(c.table), c.section["table_digest"]) << "the committed table is not the manifest's";
  // The real-speech set (set_speech empty) is built outside the clone: its committed table is its record.
  if (set_speech.empty())
    EXPECT_FALSE(c.section.count("set_digest"));
  else
    EXPECT_EQ(scorefit::digest(set_speech), c.section["set_digest"]) << "the set changed: refit";
  return c;
}

TEST(CalibrationFresh, TheReadWordTotalComesOutOfItsCommittedTable) {
  const scorefit::sections s = run_list();
  ASSERT_TRUE(s.count("read word"));
  const auto& run = s.at("read word");
  ASSERT_TRUE(run.count("table") && run.count("words") && run.count("manifest_section"));
  const int words = std::atoi(run.at("words").c_str());
  ASSERT_EQ(words, scorefit::k_word_count);
  EXPECT_EQ(run.at("seed"), std::to_string(scorefit::k_set_seed));
  // The run list says what the set is: its voices, rates, floors and pauses are the set's.
  std::set<std::string> voices;
  int slowest = 1000, fastest = 0;
  for (int w = 0; w < scorefit::k_word_count; ++w) {
    voices.insert(scorefit::word_voice(w));
    slowest = std::min(slowest, scorefit::word_wpm(w));
    fastest = std::max(fastest, scorefit::word_wpm(w));
  }
  std::set<std::string> listed;
  for (std::size_t from = 0, bar; from <= run.at("voices").size(); from = bar + 1) {
    bar = run.at("voices").find('|', from);
    if (bar == std::string::npos) bar = run.at("voices").size();
    listed.insert(run.at("voices").substr(from, bar - from));
  }
  EXPECT_EQ(listed, voices);
  EXPECT_EQ(run.at("wpm"), std::to_string(slowest) + "-" + std::to_string(fastest));
  std::string floors, pads;
  std::set<double> pad_set;
  for (int f : scorefit::k_word_floors) floors += (floors.empty() ? "" : "|") + std::to_string(f);
  EXPECT_EQ(run.at("floors"), floors);
  for (const scorefit::word_answer& a : scorefit::word_set(3)) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", a.pad_after);
    if (pad_set.insert(a.pad_after).second) pads += (pads.empty() ? "" : "|") + std::string(text);
  }
  EXPECT_EQ(run.at("pads_after"), pads);
  // The routes, and the demo microphone's silences before the stop.
  std::string routes, silences;
  for (const char* name : scorefit::k_word_route_names) routes += (routes.empty() ? "" : "|") + std::string(name);
  EXPECT_EQ(run.count("routes") ? run.at("routes") : "", routes);
  std::set<double> silence_set;
  for (const scorefit::word_answer& a : scorefit::word_set(3)) {
    char text[16];
    std::snprintf(text, sizeof text, "%g", a.silence_after);
    if (a.silence_after > 0 && silence_set.insert(a.silence_after).second)
      silences += (silences.empty() ? "" : "|") + std::string(text);
  }
  EXPECT_EQ(run.count("mic_silences") ? run.at("mic_silences") : "", silences);

  const committed_fit c = committed_of(run, scorefit::word_speech_list());
  ASSERT_FALSE(c.section.empty());
  const auto& section = c.section;
  const std::string& table = c.table;

  std::size_t skipped = 0;
  const std::vector<scorefit::word_row> rows = scorefit::read_word_table(table, &skipped);
  EXPECT_EQ(skipped, 0u);
  const std::vector<scorefit::word_answer> set = scorefit::word_set(words);
  ASSERT_EQ(rows.size(), set.size());
  const std::vector<bool> train = scorefit::word_training(set);
  std::vector<bool> use_train(rows.size()), use_held(rows.size());
  for (std::size_t n = 0; n < rows.size(); ++n) {
    ASSERT_LT(rows[n].answer, set.size());
    use_train[n] = train[rows[n].answer];
    use_held[n] = !use_train[n];
  }
  const scorefit::word_model m = scorefit::fit_read_word(set, rows, use_train);
  EXPECT_EQ(source("data/engine/fit/models/score_item_word_lr.txt"), m.text) << "refit: docs/models.md";
  EXPECT_EQ(scorefit::digest(m.text), section.at("score_item_word_lr.txt"));
  // The manifest's figures are the engine's totals with this model; the fitter's own totals give
  // the same counts.
  std::vector<double> totals;
  for (const scorefit::word_row& r : rows) totals.push_back(scorefit::word_total(m, r));
  const scorefit::word_rates h = scorefit::word_rates_of(set, rows, totals, use_held);
  EXPECT_EQ(share(h.right_high, h.right), section.at("held_out_right_at_least_4"));
  EXPECT_EQ(share(h.wrong_low, h.wrong), section.at("held_out_other_word_below_1"));
  EXPECT_EQ(share(h.pairs_ordered, h.pairs), section.at("held_out_right_above_other"));
}

// The fitter program on the committed table against manifests whose figures are the committed
// ones, better by a hair, and better by more than the margin.
TEST(CalibrationFresh, ARefitWorseThanTheCommittedOneIsNotWrittenUnlessAsked) {
  testutil::ScratchDir dir("/tmp/vek-calibration-XXXXXX");
  const std::string table = std::string(VEK_SOURCE_DIR) + "/data/engine/fit/tables/read_word.tsv";
  const std::string committed = source("data/engine/fit/manifest.txt");
  const std::string section = scorefit::section_of(committed, "read word");
  ASSERT_FALSE(section.empty());
  auto with_figures = [&](const std::string& right, const std::string& other) {
    std::string s = section;
    auto set_key = [&](const std::string& key, const std::string& value) {
      const std::size_t at = s.find(key + " = ");
      const std::size_t end = s.find('\n', at);
      s.replace(at, end - at, key + " = " + value);
    };
    set_key("held_out_right_at_least_4", right);
    set_key("held_out_other_word_below_1", other);
    return s;
  };
  std::string error;
  const scorefit::sections read = scorefit::read_sections(committed, &error);
  ASSERT_TRUE(read.count("read word")) << error;
  const auto& figures = read.at("read word");
  const std::string right = figures.at("held_out_right_at_least_4"), other = figures.at("held_out_other_word_below_1");
  int r = 0, of_r = 0, o = 0, of_o = 0;
  ASSERT_TRUE(scorefit::read_share(right, &r, &of_r));
  ASSERT_TRUE(scorefit::read_share(other, &o, &of_o));
  const struct {
    const char* what;
    std::string manifest;
    bool accept_worse;
    int exit_code;
  } cases[] = {
      {"the committed figures", "# manifest\n\n" + section, false, 0},
      {"one answer better: within the margin", with_figures(share(std::min(r + 1, of_r), of_r), other), false, 0},
      {"five answers better: refused", with_figures(share(std::min(r + 5, of_r), of_r), share(std::min(o + 5, of_o), of_o)),
       false, 3},
      {"five answers better, --accept-worse", with_figures(share(std::min(r + 5, of_r), of_r), share(std::min(o + 5, of_o), of_o)),
       true, 0},
      {"no [read word] section", "[detect]\nanswers = 3\n", false, 1},
      {"figures that do not parse", with_figures("many", other), false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = fs::path(dir.path()) / std::to_string(&c - cases);
    fs::create_directories(out);
    const std::string manifest = (out / "manifest.txt").string();
    testutil::WriteText(manifest, c.manifest);
    const std::string command = std::string(VEK_SCOREFIT_PROGRAM) + " --target word --table " + table + " --out " +
                                out.string() + " --manifest " + manifest + (c.accept_worse ? " --accept-worse" : "") +
                                " > " + (out / "log").string() + " 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << command;
    EXPECT_EQ(WEXITSTATUS(status), c.exit_code) << testutil::ReadText((out / "log").string());
    const std::string written = testutil::ReadText((out / "score_item_word_lr.txt").string());
    if (c.exit_code == 0) {
      EXPECT_EQ(written, source("data/engine/fit/models/score_item_word_lr.txt"));
    } else {
      EXPECT_EQ(written, "") << "nothing written";
    }
  }
}

// The off-topic threshold: fitted on the real-speech set's committed table (the shipped rej_svm's
// decision values on its answers, real_fit.h), its figures and the digests of the table and of
// rej_svm are the manifest's; the threshold the chains run with is the manifest's. The fitted one
// is recorded, not shipped (docs/models.md).
TEST(CalibrationFresh, TheOffTopicThresholdComesOutOfItsCommittedTable) {
  const scorefit::sections s = run_list();
  ASSERT_TRUE(s.count("svm threshold"));
  const auto& run = s.at("svm threshold");
  ASSERT_TRUE(run.count("table") && run.count("manifest_section") && run.count("unit"));
  const committed_fit c = committed_of(run, "");
  ASSERT_FALSE(c.section.empty());
  const auto& section = c.section;
  std::string error;
  // The unit the chains read their threshold from.
  const scorefit::sections unit = scorefit::read_sections(source(run.at("unit")), &error);
  ASSERT_EQ(error, "") << run.at("unit");
  ASSERT_TRUE(unit.count("abnormal_reading\\stra_nonsense_base"));
  EXPECT_EQ(unit.at("abnormal_reading\\stra_nonsense_base").at("svm_threshold"), section.at("svm_threshold"));

  const std::vector<scorefit::real_table_row> rows = scorefit::read_real_feature_table(c.table, &error);
  ASSERT_EQ(error, "");
  const double shipped = std::strtod(section.at("svm_threshold").c_str(), nullptr);
  const std::string rej_svm = source("data/engine/data/en/rej_svm.txt");
  const scorefit::svc_model model = scorefit::read_svc_file(rej_svm, &error);
  ASSERT_EQ(error, "");
  const scorefit::svm_threshold_fit f = scorefit::fit_real_svm_threshold(rows, shipped, model);
  ASSERT_TRUE(f.train);
  EXPECT_EQ(scorefit::float_text(f.train->threshold), section.at("fitted_threshold"));
  EXPECT_EQ(scorefit::real_threshold_manifest_section(section.at("tool_hash"), c.table, rej_svm, shipped, f),
            scorefit::section_of(source("data/engine/fit/manifest.txt"), "svm threshold"));

  // The fitter program against the committed manifest refuses the fitted threshold (held out it
  // finds 122 of 230 off-topic answers against 216 at the shipped 0, the off-topic model over the
  // network's evidence being placed for the right readings already) and writes it when asked.
  testutil::ScratchDir dir("/tmp/vek-calibration-XXXXXX");
  const std::string log = (fs::path(dir.path()) / "log").string();
  const std::string command = "--target svm_threshold --table " + std::string(VEK_SOURCE_DIR) + "/" + run.at("table") +
                              " --out " + dir.path() + " --manifest " + VEK_SOURCE_DIR + "/data/engine/fit/manifest.txt";
  EXPECT_EQ(scorefit_program(command, log), 3) << testutil::ReadText(log);
  EXPECT_FALSE(fs::exists(fs::path(dir.path()) / "svm_threshold.txt"));
  // Refused, it still writes the section of the committed threshold: the manifest's own.
  EXPECT_EQ(testutil::ReadText((fs::path(dir.path()) / "manifest_section.txt").string()),
            scorefit::section_of(source("data/engine/fit/manifest.txt"), "svm threshold"));
  EXPECT_EQ(scorefit_program(command + " --accept-worse", log), 0) << testutil::ReadText(log);
  EXPECT_EQ(testutil::ReadText((fs::path(dir.path()) / "svm_threshold.txt").string()),
            "svm_threshold = " + section.at("fitted_threshold") + "\n");
}

// The read-aloud score models: refitted from the committed table of the sentence chain's features,
// they are the files of package "en" and their manifest section (whose tool_hash only the full
// form of the road test checks).
TEST(CalibrationFresh, TheScoreModelsComeOutOfTheirCommittedTable) {
  const scorefit::sections s = run_list();
  ASSERT_TRUE(s.count("score"));
  const auto& run = s.at("score");
  ASSERT_TRUE(run.count("sentences"));
  ASSERT_EQ(std::atoi(run.at("sentences").c_str()), scorefit::k_set_sentences);
  const committed_fit c = committed_of(run, scorefit::speech_list());
  ASSERT_FALSE(c.section.empty());
  const std::vector<scorefit::answer> set = scorefit::answer_set();
  const std::vector<scorefit::score_row> rows = scorefit::read_score_table(c.table, set.size());
  for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_GE(rows[i].exception, 0) << "answer " << i << " missing";
  // The table is in its feature form: what the chain's models scored is not in it.
  EXPECT_EQ(scorefit::score_feature_table(rows), c.table);
  const std::vector<bool> train = scorefit::score_training(set);
  const scorefit::score_models m = scorefit::fit_score(set, rows, train);
  // Measured, not shipped: package "en" holds the real-speech fit's models (below).
  const std::string committed = scorefit::section_of(source("data/engine/fit/manifest.txt"), "score");
  EXPECT_EQ(scorefit::score_manifest_section("score", c.section.at("tool_hash"), set, c.table, rows, m, train), committed);
}

// The read-aloud score models of package "en" (the sentence models, the word model and the
// read-word total): refitted from the real-speech set's committed feature table, they are the package's files and the manifest's "[real score]" section (whose
// tool_hash only the full form of the real-speech road test checks).
TEST(CalibrationFresh, TheRealScoreModelsComeOutOfTheirCommittedTable) {
  const scorefit::sections s = run_list();
  ASSERT_TRUE(s.count("real score"));
  const auto& run = s.at("real score");
  ASSERT_TRUE(run.count("model_files"));
  const committed_fit c = committed_of(run, "");
  ASSERT_FALSE(c.section.empty());
  std::string error;
  const std::vector<scorefit::real_table_row> rows = scorefit::read_real_feature_table(c.table, &error);
  ASSERT_EQ(error, "");
  EXPECT_EQ(scorefit::real_feature_table(rows), c.table) << "the table reads back as written";
  // Fitted on the real answers with the voice set's beside (the synthetic answer set's table was
  // scored without the speech network), the word model, its mark and the read-word total the
  // set's own.
  EXPECT_FALSE(run.count("espeak_table"));
  ASSERT_TRUE(run.count("word_fits"));
  EXPECT_EQ(run.at("word_fits"), "true");
  ASSERT_TRUE(run.count("voices_table"));
  const std::string voices_text = source(run.at("voices_table"));
  const std::vector<scorefit::real_table_row> voices = scorefit::read_real_feature_table(voices_text, &error);
  ASSERT_EQ(error, "");
  const scorefit::real_score_models m = scorefit::fit_real_score(rows, {}, &voices).with_word_fits();
  for (const auto& [name, text] : m.shipped())
    EXPECT_EQ(source(run.at("model_files") + "/" + name + ".txt"), *text) << name << ": refit (docs/models.md)";
  EXPECT_EQ(source(run.at("model_files") + "/score_word_lr.txt"), m.sentence.word_text);
  EXPECT_EQ(source(run.at("model_files") + "/score_item_word_lr.txt"), m.item_word_fit_text);
  EXPECT_EQ(scorefit::real_score_manifest_section(c.section.at("tool_hash"), c.table, rows, m, {}, {}, voices_text, &voices),
            scorefit::section_of(source("data/engine/fit/manifest.txt"), "real score"));
  // Its accuracy and integrity figures are of the deduction the shipped sentence unit takes.
  const scorefit::sections unit = scorefit::read_sections(source("data/engine/cfg/category/read_sentence.cfu"), &error);
  ASSERT_EQ(error, "");
  for (const char* sub : {"score_regression_muti_chpt_pron", "score_regression_muti_chpt_lr"}) {
    SCOPED_TRACE(sub);
    const auto at = unit.find(std::string("module\\scorecalc\\score_mapping\\") + sub);
    ASSERT_NE(at, unit.end());
    const auto value = [&](const char* key) { return at->second.count(key) ? at->second.at(key) : std::string(); };
    EXPECT_EQ(value("do_del_deduction"), "true");
    EXPECT_EQ(value("del_deduction_by_words"), "true");
    EXPECT_EQ(std::atof(value("del_deduction_thr").c_str()), scorefit::k_real_sub_right_share);
  }
}

// The score target against manifests whose rho is the fresh one, better by less than the margin
// and by more, on a small table (the committed table's first 8 sentences).
TEST(CalibrationFresh, AWorseScoreRefitIsNotWrittenUnlessAsked) {
  testutil::ScratchDir dir("/tmp/vek-calibration-XXXXXX");
  const int sentences = 8;
  const std::vector<scorefit::answer> set = scorefit::answer_set(sentences);
  std::string small;
  {
    const std::string all = source("data/engine/fit/tables/read_sentence.tsv");
    for (std::size_t from = 0, n = 0; n < set.size(); ++n) {
      const std::size_t nl = all.find('\n', from);
      ASSERT_NE(nl, std::string::npos);
      small += all.substr(from, nl + 1 - from);
      from = nl + 1;
    }
  }
  const std::string table = (fs::path(dir.path()) / "small.tsv").string();
  testutil::WriteText(table, small);
  const std::vector<scorefit::score_row> rows = scorefit::read_score_table(small, set.size());
  const std::vector<bool> train = scorefit::score_training(set);
  std::vector<bool> held(train.size());
  for (std::size_t i = 0; i < train.size(); ++i) held[i] = !train[i];
  const scorefit::score_models m = scorefit::fit_score(set, rows, train);
  const double rho = scorefit::score_figures_of(m, set, rows, held).rho;
  ASSERT_LT(rho, -0.1);
  // A committed figure better by more than the margin must still be a rho (at least -1).
  ASSERT_GT(rho - 0.03, -1.0) << rho;
  auto manifest = [](const std::string& figure) {
    return "[read word]\nanswers = 3\n\n[score]\nanswers = 64\n" + std::string(scorefit::k_score_refusal_key) + " = " +
           figure + "\n";
  };
  auto text = [](double v) { return std::to_string(v); };
  const struct {
    const char* what;
    std::string manifest;
    bool accept_worse;
    int exit_code;
  } cases[] = {
      {"the fresh figure", manifest(text(rho)), false, 0},
      {"committed better by 0.01: within the margin", manifest(text(rho - 0.01)), false, 0},
      {"committed better by 0.03: refused", manifest(text(rho - 0.03)), false, 3},
      {"committed better by 0.03, --accept-worse", manifest(text(rho - 0.03)), true, 0},
      {"no [score] section", "[read word]\nanswers = 3\n", false, 1},
      {"a figure that does not parse", manifest("-0.6x"), false, 1},
      {"a figure out of range", manifest("-1.5"), false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = fs::path(dir.path()) / std::to_string(&c - cases);
    fs::create_directories(out);
    testutil::WriteText((out / "manifest.txt").string(), c.manifest);
    const std::string log = (out / "log").string();
    EXPECT_EQ(scorefit_program("--target score --table " + table + " --sentences 8 --out " + out.string() + " --manifest " +
                                   (out / "manifest.txt").string() + (c.accept_worse ? " --accept-worse" : ""),
                               log),
              c.exit_code)
        << testutil::ReadText(log);
    for (const auto& [name, body] : m.shipped())
      EXPECT_EQ(testutil::ReadText((out / (name + ".txt")).string()), c.exit_code == 0 ? *body : "") << name;
  }
}

// The keyword check's thresholds from the committed table of hits: the refusal reads the
// [wrong keywords] figures (wrong choices found, right choices and another paper's answers
// flagged) and refuses thresholds whose held-out share right falls behind them.
TEST(CalibrationFresh, AWorseKeywordRefitIsNotWrittenUnlessAsked) {
  testutil::ScratchDir dir("/tmp/vek-calibration-XXXXXX");
  const std::string table = std::string(VEK_SOURCE_DIR) + "/data/engine/fit/tables/keyword_hits.tsv";
  const std::string section = scorefit::section_of(source("data/engine/fit/manifest.txt"), "wrong keywords");
  ASSERT_FALSE(section.empty());
  auto figures = [](const std::string& wrong, const std::string& right, const std::string& other) {
    return "[wrong keywords]\nheld_out_wrong_28707 = " + wrong + "\nheld_out_right_flagged = " + right +
           "\nheld_out_other_paper_flagged = " + other + "\n";
  };
  const struct {
    const char* what;
    std::string manifest;
    bool accept_worse;
    int exit_code;
  } cases[] = {
      {"the committed figures", section, false, 0},
      {"every wrong choice found, nothing flagged: refused", figures("9 of 9", "0 of 9", "0 of 9"), false, 3},
      {"the same with --accept-worse", figures("9 of 9", "0 of 9", "0 of 9"), true, 0},
      {"no [wrong keywords] section", "[score]\nanswers = 3\n", false, 1},
      {"a figure that does not parse", figures("6 of", "1 of 9", "4 of 9"), false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = fs::path(dir.path()) / std::to_string(&c - cases);
    fs::create_directories(out);
    testutil::WriteText((out / "manifest.txt").string(), c.manifest);
    const std::string log = (out / "log").string();
    EXPECT_EQ(scorefit_program("--target keyword --table " + table + " --out " + out.string() + " --manifest " +
                                   (out / "manifest.txt").string() + (c.accept_worse ? " --accept-worse" : ""),
                               log),
              c.exit_code)
        << testutil::ReadText(log);
    EXPECT_EQ(fs::exists(out / "keyword_thresholds.txt"), c.exit_code == 0);
  }
}

// The free-reading lines: refitted from the committed table of the free-reading road, the shipped
// files are the fitted lines (or the hand-set ones the refusal kept) and the manifest's section
// theirs; the fitter program refuses a refit whose held-out rho is worse than the manifest's by
// more than the margin unless asked.
TEST(CalibrationFresh, TheFreeReadingLinesComeOutOfTheirCommittedTable) {
  const scorefit::sections s = run_list();
  ASSERT_TRUE(s.count("free reading"));
  const committed_fit c = committed_of(s.at("free reading"), scorefit::free_speech_list());
  ASSERT_FALSE(c.table.empty());
  std::size_t skipped = 1;
  const std::vector<scorefit::free_row> rows = scorefit::read_free_table(c.table, &skipped);
  EXPECT_EQ(skipped, 0u);
  const std::vector<scorefit::free_answer> set = scorefit::free_set();
  ASSERT_EQ(rows.size(), set.size());
  const std::vector<bool> training = scorefit::free_training(set);
  std::vector<bool> train;
  for (const scorefit::free_row& r : rows) train.push_back(training[r.answer]);
  const scorefit::free_models fitted = scorefit::fit_free_reading(set, rows, train);
  const scorefit::free_models hand = scorefit::hand_set_free_models();
  const bool shipped = source("data/engine/data/en/free_read_lr.txt") == fitted.found_text;
  const scorefit::free_models& m = shipped ? fitted : hand;
  EXPECT_EQ(source("data/engine/data/en/free_read_lr.txt"), m.found_text);
  EXPECT_EQ(source("data/engine/data/en/free_read_sent_lr.txt"), m.sentences_text);
  EXPECT_EQ(scorefit::free_manifest_section(c.section.at("tool_hash"), c.table, rows, m),
            scorefit::section_of(source("data/engine/fit/manifest.txt"), "free reading"));

  testutil::ScratchDir dir("/tmp/vek-calibration-XXXXXX");
  const std::string table = std::string(VEK_SOURCE_DIR) + "/" + s.at("free reading").at("table");
  const double rho = std::strtod(c.section.at(scorefit::k_free_refusal_key).c_str(), nullptr);
  auto manifest_with = [&](double committed) {
    char v[32];
    std::snprintf(v, sizeof v, "%.3f", committed);
    return "[free reading]\n" + std::string(scorefit::k_free_refusal_key) + " = " + v + "\n";
  };
  const struct {
    const char* what;
    std::string manifest;
    bool accept_worse;
    int exit_code;
  } cases[] = {
      {"the committed figure", manifest_with(rho), false, shipped ? 0 : 3},
      {"committed better by 0.01: within the margin", manifest_with(fitted_rho_of(rows, set, fitted, training) - 0.01), false, 0},
      {"committed better by 0.05: refused", manifest_with(fitted_rho_of(rows, set, fitted, training) - 0.05), false, 3},
      {"committed better by 0.05, --accept-worse", manifest_with(fitted_rho_of(rows, set, fitted, training) - 0.05), true, 0},
      {"no figure in the manifest", "[free reading]\nanswers = 1\n", false, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const fs::path out = fs::path(dir.path()) / std::to_string(&k - cases);
    fs::create_directories(out);
    const std::string manifest = (out / "manifest.txt").string();
    testutil::WriteText(manifest, k.manifest);
    const std::string log = (out / "log").string();
    EXPECT_EQ(scorefit_program("--target free_reading --table " + table + " --out " + out.string() + " --manifest " + manifest +
                                   (k.accept_worse ? " --accept-worse" : ""),
                               log),
              k.exit_code)
        << testutil::ReadText(log);
    EXPECT_EQ(testutil::ReadText((out / "free_read_lr.txt").string()), k.exit_code == 0 ? fitted.found_text : "");
    EXPECT_EQ(testutil::ReadText((out / "free_read_sent_lr.txt").string()), k.exit_code == 0 ? fitted.sentences_text : "");
  }
}

// The run list's fits with a committed table through "--target all": each section's models are
// the committed files (the off-topic threshold's only when its fit is not worse than the shipped
// one: the exit says which), and the other fits are listed with their road test.
TEST(CalibrationFresh, TheRunListRefitsEveryCommittedTable) {
  testutil::ScratchDir dir("/tmp/vek-calibration-XXXXXX");
  const std::string log = (fs::path(dir.path()) / "log").string();
  const fs::path out = fs::path(dir.path()) / "models";
  fs::create_directories(out);
  const int code = scorefit_program("--target all --run " + std::string(VEK_SOURCE_DIR) +
                                        "/data/engine/fit/calibration.txt --out " + out.string(),
                                    log);
  const std::string said = testutil::ReadText(log);
  ASSERT_TRUE(code == 0 || code == 3) << said;
  std::string error;
  const std::vector<scorefit::calibration_run> runs =
      scorefit::read_run_list(source("data/engine/fit/calibration.txt"), &error);
  ASSERT_EQ(error, "");
  const std::map<std::string, std::vector<std::string>> committed = {
      {"word", {"data/engine/fit/models/score_item_word_lr.txt"}},
      {"real_score",
       {"data/engine/data/en/score_lr.txt", "data/engine/data/en/score_final_pw.txt", "data/engine/data/en/score_acc_lr.txt",
        "data/engine/data/en/score_flu_lr.txt", "data/engine/data/en/score_itg_lr.txt",
        "data/engine/data/en/score_std_lr.txt", "data/engine/data/en/score_word_lr.txt",
        "data/engine/data/en/score_item_word_lr.txt"}},
      {"free_reading", {"data/engine/data/en/free_read_lr.txt", "data/engine/data/en/free_read_sent_lr.txt"}}};
  int tables = 0;
  for (const scorefit::calibration_run& r : runs) {
    SCOPED_TRACE(r.name);
    if (r.table.empty()) {
      EXPECT_NE(said.find("[" + r.name + "] made by " + r.road_test + "\n"), std::string::npos) << said;
      continue;
    }
    ++tables;
    EXPECT_NE(said.find("[" + r.name + "] target " + r.target + " from " + r.table + "\n"), std::string::npos) << said;
    const fs::path written = out / r.target;  // each fit's files in a folder of its target
    if (r.target == "svm_threshold") {
      EXPECT_EQ(fs::exists(written / "svm_threshold.txt"), code == 0) << said;
      continue;
    }
    if (r.target == "score") {  // the espeak-ng fit: measured (its manifest section), not shipped
      for (const char* name : {"score_lr", "score_final_pw", "score_word_lr"})
        EXPECT_NE(testutil::ReadText((written / (std::string(name) + ".txt")).string()), "") << name;
      continue;
    }
    if (r.target == "keyword") {  // the two lines of the keyword check's section
      const scorefit::sections unit = scorefit::read_sections(source("data/engine/cfg/exceptcheck.cfu"), &error);
      ASSERT_EQ(error, "");
      const auto& check = unit.at("abnormal_reading\\stra_nonsense_antikeywords");
      EXPECT_EQ(testutil::ReadText((written / "keyword_thresholds.txt").string()),
                "keywords_hit_threshold = " + check.at("keywords_hit_threshold") +
                    "\nantikeywords_hit_threshold = " + check.at("antikeywords_hit_threshold") + "\n")
          << said;
      continue;
    }
    ASSERT_TRUE(committed.count(r.target)) << "a table of target " << r.target << ": add its files here";
    for (const std::string& file : committed.at(r.target))
      EXPECT_EQ(testutil::ReadText((written / fs::path(file).filename()).string()), source(file)) << file;
  }
  EXPECT_GE(tables, 3);
}

// "--target all" on a run list of its own: a fit from a small table is written, a missing table
// and a run list that does not read are clear errors.
TEST(CalibrationFresh, TheRunListsErrorsAreClear) {
  testutil::ScratchDir dir("/tmp/vek-calibration-XXXXXX");
  const fs::path root(dir.path());
  fs::create_directories(root / "data/engine/fit/tables");
  // The threshold's fit reads the real-speech table and writes its section beside the shipped rej_svm.
  for (const char* file : {"data/engine/fit/tables/real_speech.tsv", "data/engine/data/en/rej_svm.txt"}) {
    fs::create_directories((root / file).parent_path());
    testutil::WriteText((root / file).string(), source(file));
  }
  testutil::WriteText((root / "data/engine/fit/manifest.txt").string(),
                      scorefit::section_of(source("data/engine/fit/manifest.txt"), "svm threshold"));
  const std::string threshold =
      "[threshold]\ntarget = svm_threshold\ntable = data/engine/fit/tables/real_speech.tsv\n"
      "manifest_section = svm threshold\nroad_test = scorefit_realset_road_full_test\n";
  const std::string road_only = "[made elsewhere]\ntarget = detect\nroad_test = scorefit_detect_road_full_test\n";
  const std::string missing =
      "[missing]\ntarget = word\ntable = data/engine/fit/tables/none.tsv\nmanifest_section = read word\n"
      "road_test = scorefit_word_road_full_test\n";
  const struct {
    const char* what;
    std::string run_list;
    int exit_code;
    std::vector<std::string> said;
    bool threshold_written;
  } cases[] = {
      {"a fit and a road test's", threshold + road_only, 0,
       {"[made elsewhere] made by scorefit_detect_road_full_test", "[threshold] target svm_threshold"}, true},
      {"a missing table: the other fits still run", missing + threshold + road_only, 1,
       {"cannot read " + (root / "data/engine/fit/tables/none.tsv").string(), "[missing] failed (exit 1)",
        "[made elsewhere] made by"},
       true},
      {"a table outside the tree", "[out]\ntarget = word\ntable = ../x.tsv\nmanifest_section = m\nroad_test = r\n" + threshold,
       1, {"[out]: the table \"../x.tsv\" is not a relative path down the tree"}, false},
      {"a section without its target", road_only + "[bare]\nroad_test = r\n", 1, {"[bare]: no target"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = root / ("out" + std::to_string(&c - cases));
    fs::create_directories(out);
    const std::string run = (root / "data/engine/fit/calibration.txt").string();
    testutil::WriteText(run, "# a run list\n\n" + c.run_list);
    const std::string log = (out / "log").string();
    // --accept-worse: the threshold is written whatever its held-out share.
    EXPECT_EQ(scorefit_program("--target all --run " + run + " --out " + out.string() + " --accept-worse", log), c.exit_code)
        << testutil::ReadText(log);
    const std::string said = testutil::ReadText(log);
    for (const std::string& line : c.said) EXPECT_NE(said.find(line), std::string::npos) << line << "\n" << said;
    EXPECT_EQ(fs::exists(out / "svm_threshold" / "svm_threshold.txt"), c.threshold_written) << said;
  }
}

// The values of a run list's "a|b|c" key.
std::set<std::string> listed(const std::string& value) {
  std::set<std::string> out;
  for (std::size_t from = 0, bar; from <= value.size(); from = bar + 1) {
    bar = value.find('|', from);
    if (bar == std::string::npos) bar = value.size();
    out.insert(value.substr(from, bar - from));
  }
  return out;
}

// The run list says what the sentence set (the score, off-topic and threshold fits) and the
// question set are: their voices, rates, seeds and counts are the sets' in code and list.
TEST(CalibrationFresh, TheSentenceAndQuestionSetsAreTheRunLists) {
  const scorefit::sections s = run_list();
  for (const char* name : {"score", "nonsense", "question read aloud"}) {
    ASSERT_TRUE(s.count(name)) << name;
    EXPECT_EQ(s.at(name).at("seed"), std::to_string(scorefit::k_set_seed)) << name;
  }
  std::set<std::string> voices;
  int slowest = 1000, fastest = 0;
  for (const scorefit::answer& a : scorefit::answer_set()) {
    if (a.ssml.empty()) continue;
    voices.insert(a.voice);
    slowest = std::min(slowest, a.wpm);
    fastest = std::max(fastest, a.wpm);
  }
  EXPECT_EQ(listed(s.at("score").at("voices")), voices);
  EXPECT_EQ(s.at("score").at("wpm"), std::to_string(slowest) + "-" + std::to_string(fastest));

  // The question set: its list's voices and rates, the recordings it names all in the list.
  std::set<std::string> names, question_voices, answer_voices;
  slowest = 1000;
  fastest = 0;
  const std::string list = source("tools/espeakset/lists/question_road.tsv");
  for (std::size_t from = 0, nl; (nl = list.find('\n', from)) != std::string::npos; from = nl + 1) {
    const std::string line = list.substr(from, nl - from);
    if (line.empty() || line[0] == '#') continue;
    const std::size_t a = line.find('\t'), b = line.find('\t', a + 1), c = line.find('\t', b + 1);
    ASSERT_NE(c, std::string::npos) << line;
    const std::string name = line.substr(0, a);
    names.insert(name);
    (name.find("_q") != std::string::npos ? question_voices : answer_voices).insert(line.substr(a + 1, b - a - 1));
    const int wpm = std::atoi(line.substr(b + 1, c - b - 1).c_str());
    slowest = std::min(slowest, wpm);
    fastest = std::max(fastest, wpm);
  }
  for (const scorefit::question_answer& q : scorefit::question_set()) EXPECT_TRUE(names.count(q.recording)) << q.recording;
  const auto& run = s.at("question read aloud");
  const std::string v = run.at("voices");
  const std::string questions_part = " for the questions; ";
  const std::size_t cut = v.find(questions_part);
  ASSERT_NE(cut, std::string::npos) << v;
  EXPECT_EQ(listed(v.substr(0, cut)), question_voices);
  EXPECT_EQ(listed(v.substr(cut + questions_part.size(), v.size() - cut - questions_part.size() - std::string(" for the answers").size())),
            answer_voices);
  EXPECT_EQ(run.at("wpm"), std::to_string(slowest) + "-" + std::to_string(fastest));
}

TEST(CalibrationSpec, SectionsAndSharesAreReadStrictly) {
  std::string error;
  const scorefit::sections s =
      scorefit::read_sections("# head\n\n[a b]\nkey = value with = sign\n  other=  x  \n[c]\n# note\nk =\n", &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s.at("a b").at("key"), "value with = sign");
  EXPECT_EQ(s.at("a b").at("other"), "x");
  EXPECT_EQ(s.at("c").at("k"), "");
  const struct {
    const char* text;
    const char* error;
  } bad[] = {
      {"key = 1\n", "line 1: a key before the first section"},
      {"[a]\nno equals sign\n", "line 2: \"key = value\" expected"},
      {"[a]\nk = 1\nk = 2\n", "line 3: key k repeats"},
      {"[a]\n[a]\n", "line 2: section [a] repeats"},
      {"[a]\n = 1\n", "line 2: a key is empty"},
      {"[]\n", "line 1: a section name in brackets expected"},
      {"[a\n", "line 1: a section name in brackets expected"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.text);
    EXPECT_TRUE(scorefit::read_sections(b.text, &error).empty());
    EXPECT_EQ(error, b.error);
  }
  int n = -1, of = -1;
  EXPECT_TRUE(scorefit::read_share("38 of 53", &n, &of));
  EXPECT_EQ(n, 38);
  EXPECT_EQ(of, 53);
  for (const char* v : {"", "38", "38 of", "of 53", "54 of 53", "1 of 0", "-1 of 5", "1.5 of 3", "3 of 5x", "1 of 99999999999"}) {
    EXPECT_FALSE(scorefit::read_share(v, &n, &of)) << v;
  }
  EXPECT_FALSE(scorefit::worse_than_committed(0.70, 0.72));
  EXPECT_TRUE(scorefit::worse_than_committed(0.69, 0.72));
}

}  // namespace
