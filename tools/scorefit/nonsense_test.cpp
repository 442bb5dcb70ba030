#include "tools/scorefit/nonsense.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/res/models/svm_res.h"
#include "engine/res/svm/svm_classifier.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/manifest.h"

namespace {

using scorefit::svc_model;

// 120 answers to the paper and 40 off-topic ones over three features: "a" and "b" move with the
// class (off-topic answers low on both, some overlap), "c" is constant, "d" huge (a likelihood
// without frames).
struct two_classes {
  two_classes() {
    std::mt19937 rng(5);
    std::normal_distribution<double> n01(0.0, 1.0);
    for (int i = 0; i < 160; ++i) {
      const bool on = i % 4 != 0;
      const double shift = on ? 1.5 : -1.5;
      x.push_back({shift + n01(rng) * 0.9, 20 + 10 * (shift + n01(rng))});
      on_topic.push_back(on);
    }
  }
  std::vector<std::string> names{"a", "b"};
  std::vector<std::vector<double>> x;
  std::vector<bool> on_topic;
};

// The decision value the engine's nonsense strategies compute: each feature standardised with the
// model's first list as means and its second as scales, then the classifier.
double engine_value(sres::svm_res& res, const std::vector<double>& x) {
  const int n = res.get_dim_count();
  std::vector<float> z(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    z[k] = res.get_min()[k] != 0.0 ? static_cast<float>((x[k] - res.get_max()[k]) / res.get_min()[k]) : 0.0f;
  }
  svm_classifier c;
  c.set_sample(z.data(), n);
  EXPECT_EQ(c.set_modul(&res), 0);
  EXPECT_EQ(c.classify(), 0);
  return c.decision();
}

TEST(ScorefitNonsense, SvcSeparatesTheClassesAndTheEngineComputesWhatTheFitterSays) {
  const two_classes data;
  for (const int kernel : {scorefit::k_kernel_rbf, scorefit::k_kernel_linear}) {
    SCOPED_TRACE(kernel);
    const svc_model m = scorefit::fit_svc(data.names, data.x, data.on_topic, kernel, 1.0);
    ASSERT_FALSE(m.coef.empty());
    int on = 0, on_rejected = 0, off = 0, off_found = 0;
    for (std::size_t n = 0; n < data.x.size(); ++n) {
      const bool flagged = m.value(data.x[n]) <= 0.0;
      (data.on_topic[n] ? on : off) += 1;
      (data.on_topic[n] ? on_rejected : off_found) += flagged;
    }
    // At most 5 % of the answers to the paper rejected; most off-topic ones found.
    EXPECT_LE(on_rejected * 20, on);
    EXPECT_GE(off_found * 10, off * 8);
    // The same rows give the same bytes.
    const std::string text = scorefit::svc_file("rej_svm", "test", m);
    EXPECT_EQ(text, scorefit::svc_file("rej_svm", "test", scorefit::fit_svc(data.names, data.x, data.on_topic, kernel, 1.0)));

    // As a file with its head, and as a paper's model text (the data alone): the engine's values
    // are the fitter's.
    testutil::ScratchDir dir("/tmp/vek-scorefit-XXXXXX");
    const std::string path = dir / "rej_svm.txt";
    testutil::WriteText(path, text);
    sres::svm_res from_file, from_text;
    ASSERT_EQ(from_file.LoadFromTextFile(path.c_str(), true), 0);
    ASSERT_EQ(from_text.load_from_text_content(text.substr(text.find("[data]") + 7).c_str()), 0);
    for (sres::svm_res* res : {&from_file, &from_text}) {
      EXPECT_EQ(res->get_dim_count(), 2);
      EXPECT_EQ(res->get_parameter(0), kernel);
      for (std::size_t n = 0; n < data.x.size(); n += 7)
        EXPECT_NEAR(engine_value(*res, data.x[n]), m.value(data.x[n]), 1e-6) << n;
    }
    // Read back by the fitter: the same model, the same values.
    std::string error;
    const svc_model back = scorefit::read_svc_file(text, &error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(scorefit::svc_file("rej_svm", "test", back), text);
    for (std::size_t n = 0; n < data.x.size(); n += 7) EXPECT_EQ(back.value(data.x[n]), m.value(data.x[n])) << n;
  }
}

TEST(ScorefitNonsense, AModelFileThatBreaksTheFormIsRefusedClearly) {
  const std::string good =
      "[data]\nkernel_type = 2\nparameter_list = 0 0.5 0 0 0\nftrname = 1:a 2:b\nmax = 1:0 2:1\nmin = 1:1 2:2\n"
      "threshold = 0.25\n1 1:0.5 2:-1\n-1 1:1 2:1\n";
  std::string error;
  const svc_model m = scorefit::read_svc_file(good, &error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(m.coef.size(), 2u);
  EXPECT_EQ(m.rho, 0.25);
  const struct {
    const char* what;
    std::string from, to;
  } cases[] = {
      {"a support vector short of a feature", "-1 1:1 2:1", "-1 1:1"},
      {"features out of order", "ftrname = 1:a 2:b", "ftrname = 2:b 1:a"},
      {"a scale that is no number", "min = 1:1 2:2", "min = 1:1 2:x"},
      {"no threshold", "threshold = 0.25\n", ""},
      {"no data section", "[data]\n", "[head]\n"},
  };
  for (const auto& c : cases) {
    std::string text = good;
    text.replace(text.find(c.from), c.from.size(), c.to);
    const svc_model bad = scorefit::read_svc_file(text, &error);
    EXPECT_NE(error, "") << c.what;
    EXPECT_TRUE(bad.names.empty()) << c.what;
  }
}

TEST(ScorefitNonsense, RhoMovesDownSoThatFewAnswersToThePaperAreRejected) {
  // Classes that overlap heavily: libsvm's own boundary rejects many answers to the paper.
  std::vector<std::vector<double>> x;
  std::vector<bool> on;
  for (int i = 0; i < 200; ++i) {
    x.push_back({static_cast<double>((i * 37) % 101)});
    on.push_back(i % 2 == 0);
  }
  const svc_model m = scorefit::fit_svc({"a"}, x, on, scorefit::k_kernel_linear, 1.0, 0.05);
  int rejected = 0;
  for (std::size_t n = 0; n < x.size(); ++n) rejected += on[n] && m.value(x[n]) <= 0.0;
  EXPECT_LE(rejected, 5);
}

// The free answers' off-topic model: the kinds of a table's rows as labels, rows without a kind
// left out, constant features dropped, at most 2 % of the on-topic rows rejected.
TEST(ScorefitNonsense, FreeAnswersOffTopicModel) {
  std::vector<std::map<std::string, double>> rows;
  for (int i = 0; i < 120; ++i) {
    const int kind = i % 3;  // 0 right, 1 another prompt's, 2 partly right
    const double hit = kind == 0 ? 0.8 + 0.002 * i : kind == 1 ? 0.02 * (i % 7) : 0.4 + 0.001 * i;
    rows.push_back({{"answer_kind", kind}, {"word_hit", hit}, {"keyword_hit", hit * 0.9}, {"speeking_speed", 3.0}});
  }
  rows.push_back({{"word_hit", 0.0}});  // no kind: left out
  const svc_model m = scorefit::fit_free_offtopic(rows);
  EXPECT_EQ(m.names, (std::vector<std::string>{"word_hit", "keyword_hit"}));
  int on_rejected = 0, off_found = 0;
  for (const auto& r : rows) {
    if (!r.count("answer_kind")) continue;
    const bool off = m.value({r.at("word_hit"), r.at("keyword_hit")}) <= 0.0;
    (r.at("answer_kind") == 1 ? off_found : on_rejected) += off;
  }
  EXPECT_EQ(on_rejected, 0);
  EXPECT_EQ(off_found, 40);
}

// The free answers' off-topic check is not shipped: on the committed table of the fitting part
// (the free-answer bench's --rej-table: real answers heard by the speech network and espeak-ng
// answers in the answerer's own words) neither the model nor the rule on the words heard finds
// most answers to another prompt while rejecting at most 2 % of the right ones. The manifest's
// section holds the figures (docs/models.md); a change of the features or the fit that changes
// them shows here.
TEST(ScorefitNonsense, FreeAnswersOffTopicFiguresOfTheCommittedTable) {
  const std::string table = testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/tables/free_offtopic.tsv");
  ASSERT_FALSE(table.empty());
  const std::string section = scorefit::free_offtopic_section(table);
  EXPECT_EQ(scorefit::section_of(testutil::ReadText(std::string(VEK_SOURCE_DIR) + "/data/engine/fit/manifest.txt"),
                                 "free answers off-topic"),
            section)
      << section;
}

TEST(ScorefitNonsense, OneClassOrNoFeatureGivesAnEmptyModel) {
  const two_classes data;
  EXPECT_TRUE(scorefit::fit_svc(data.names, data.x, std::vector<bool>(data.x.size(), true), 2, 1.0).coef.empty());
  EXPECT_TRUE(scorefit::fit_svc({}, data.x, data.on_topic, 2, 1.0).names.empty());
}

TEST(ScorefitNonsense, LabelsAndFeaturesOfTheAnswerSet) {
  const std::vector<scorefit::answer> set = scorefit::answer_set(4);
  // Every sentence: clean, rates 0.1 and 0.2 on the topic; the other sentence off it; the rest
  // (heavier edits, the silence) teach nothing.
  int on = 0, off = 0;
  for (const auto& a : set) {
    const auto label = scorefit::nonsense_label(a);
    if (a.kind == "offtopic") {
      EXPECT_EQ(label, std::optional<bool>(false));
    } else if (a.kind == "mute" || a.rate > 0.2) {
      EXPECT_FALSE(label) << a.kind << " " << a.rate;
    } else {
      EXPECT_EQ(label, std::optional<bool>(true)) << a.kind << " " << a.rate;
    }
    on += label == std::optional<bool>(true);
    off += label == std::optional<bool>(false);
  }
  EXPECT_EQ(on, 12);
  EXPECT_EQ(off, 4);

  // Features: "integrity" low off the topic; "ros" constant; "likelihood" at the lowest float on
  // one answer; "keyword_hit2" only on some answers (missing counts 0).
  std::vector<std::map<std::string, double>> rej(set.size());
  for (std::size_t n = 0; n < set.size(); ++n) {
    rej[n] = {{"integrity", set[n].kind == "offtopic" ? 0.1 + 0.01 * static_cast<double>(n % 5) : 0.9 - 0.01 * static_cast<double>(n % 7)},
              {"ros", 3.0},
              {"likelihood", n == 2 ? -3.4028234e38 : -5.0 - static_cast<double>(n % 3)}};
    if (n % 2) rej[n]["keyword_hit2"] = 0.5;
  }
  const std::vector<bool> all(set.size(), true);
  const scorefit::nonsense_models m = scorefit::fit_nonsense(set, rej, all);
  EXPECT_EQ(m.names, (std::vector<std::string>{"integrity", "keyword_hit2"}));
  EXPECT_EQ(m.on_rows, 12u);
  EXPECT_EQ(m.off_rows, 4u);
  for (const svc_model* model : {&m.svm, &m.svm_2, &m.vsm_svm}) {
    const auto r = scorefit::rates_of(*model, set, rej, all);
    EXPECT_EQ(r.off_flagged, 4);
    EXPECT_EQ(r.on_flagged, 0);
  }
  EXPECT_NE(m.svm_text.find("name = rej_svm\n"), std::string::npos);
  EXPECT_NE(m.svm_2_text.find("kernel_type = 0\n"), std::string::npos);
  EXPECT_NE(m.vsm_svm_text.find("name = rej_vsm_svm\n"), std::string::npos);
}

TEST(ScorefitNonsense, FeatureTableReadsBothFormsAndSkipsBadLines) {
  const std::map<std::string, double> a{{"integrity", 0.25}, {"ros", -3.0000000000000004}};
  const std::string text = scorefit::rej_table_line(1, a) +
                           "0\t4.5,4,4,4,4\t0\tscore=1 \tintegrity=0.5 ros=2 \tcat|0|4|ros=1,;\n"  // the score road's form
                           "4\t0,0,0,0,0\t0\tscore=1 \tros=1 \t\tinvalid\n"  // ... with a feature not valid
                           "5\t0,0,0,0,0\t0\tscore=1 \tros=1 \n"         // five fields: no form of the table
                           "2\tintegrity=abc\n"                          // a value that is no number
                           "x\tintegrity=1\n"                            // no index
                           "9\tintegrity=1\n"                            // outside
                           "3\t\n";                                      // an answer without features
  std::vector<bool> found;
  const auto t = scorefit::read_rej_table(text, 6, &found);
  EXPECT_EQ(found, (std::vector<bool>{true, true, false, true, true, false}));
  EXPECT_EQ(t[1], a);
  EXPECT_EQ(t[0], (std::map<std::string, double>{{"integrity", 0.5}, {"ros", 2.0}}));
  EXPECT_EQ(t[4], (std::map<std::string, double>{{"ros", 1.0}}));
  EXPECT_TRUE(t[3].empty());
}

// The equal-error threshold: between neighbouring values, on either side, as a float that still
// separates them; ties go to the threshold that flags less.
TEST(EqualErrorThreshold, SplitsWhereMissesAndFalseFlagsMeet) {
  using scorefit::threshold_side;
  const struct {
    const char* what;
    std::vector<double> to_flag, to_pass;
    threshold_side side;
    double threshold;
    int found, passed_flagged;
  } cases[] = {
      // Apart: the cut midway between the classes, nothing wrong.
      {"apart, low flagged", {-2, -1.5, -1}, {0.5, 1, 2}, threshold_side::flag_at_or_below, -0.25, 3, 0},
      {"apart, high flagged", {0.9, 0.95, 1.0}, {0.1, 0.2, 0.3}, threshold_side::flag_at_or_above, 0.6, 3, 0},
      // One of four on the wrong side in each class: one miss and one false flag meet.
      {"overlap", {-3, -2, -1, 0.6}, {-0.4, 1, 2, 3}, threshold_side::flag_at_or_below, 0.1, 3, 1},
      // A value both classes hold: a miss below it and a false flag above it weigh the same, so the
      // cut that flags less wins.
      {"tie flags less", {1, 2}, {2, 3}, threshold_side::flag_at_or_below, 1.5, 1, 0},
      {"tie flags less, high flagged", {2, 3}, {1, 2}, threshold_side::flag_at_or_above, 2.5, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto p = scorefit::equal_error_threshold(c.to_flag, c.to_pass, c.side);
    ASSERT_TRUE(p);
    EXPECT_FLOAT_EQ(p->threshold, c.threshold);
    EXPECT_EQ(static_cast<double>(static_cast<float>(p->threshold)), p->threshold) << "a 32-bit float";
    EXPECT_EQ(p->flagged_found, c.found);
    EXPECT_EQ(p->passed_flagged, c.passed_flagged);
    const scorefit::threshold_point again = scorefit::threshold_rates(p->threshold, c.to_flag, c.to_pass, c.side);
    EXPECT_EQ(again.flagged_found, p->flagged_found);
    EXPECT_EQ(again.passed_flagged, p->passed_flagged);
  }
  EXPECT_FALSE(scorefit::equal_error_threshold({}, {1.0}, threshold_side::flag_at_or_below));
  EXPECT_FALSE(scorefit::equal_error_threshold({1.0}, {}, threshold_side::flag_at_or_above));
  // Two values no float lies between: the midpoint would read as one of them, so the threshold is
  // one beyond both.
  const double a = 1.0, b = std::nextafter(1.0, 2.0);
  const auto p = scorefit::equal_error_threshold({a}, {b}, threshold_side::flag_at_or_below);
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->threshold < a || p->threshold > b) << p->threshold;
}

TEST(EqualErrorThreshold, FloatTextReadsBackAndSharesWeighClassesAlike) {
  for (double v : {0.0, -0.25, 0.1, 1.0 / 3.0, -1234.5678, 1e-7}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(std::strtof(scorefit::float_text(v).c_str(), nullptr), static_cast<float>(v));
  }
  EXPECT_EQ(scorefit::float_text(0.1), "0.1");
  scorefit::threshold_point p;
  p.flagged = 10;
  p.flagged_found = 9;
  p.passed = 40;
  p.passed_flagged = 4;
  EXPECT_DOUBLE_EQ(scorefit::balanced_share(p), 0.9);
  p.passed = 0;
  EXPECT_EQ(scorefit::balanced_share(p), 0.0);
}

}  // namespace
