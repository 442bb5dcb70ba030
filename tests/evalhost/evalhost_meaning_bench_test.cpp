// The meaning bench as a road test: free answers judged by what they mean, through the staged
// EvalHost on the score fitter's meaning set (skipped without the cached models).
//
// The short form (the default run): one question's answers ("What do you like to do in your free
// time?", whose answers the network hears in all three voices) with the sentence-meaning model:
// the answers close to a reference and in the speaker's own words are not refused and score well
// above another question's answer and the question read aloud, which are refused as off-topic;
// silence scores next to nothing; half an answer scores about half, the question read in part is
// refused too, and read before the answer it takes nothing from it. The full form (CTest label "slow"): every question, with the model and without
// it, the held-out figures pinned at the level they reached (docs/models.md).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "tests/engine/decode/submods/testutil/trc_papers.h"
#include "tests/evalhost/testutil/bench_process.h"

namespace {

struct part_figures {
  bool found = false;
  std::map<std::string, double> mean;
  std::map<std::string, std::pair<int, int>> refused;  // refused, answers
  double auc_other = 0, auc_other_own = 0, auc_question = 0, auc_question_own = 0, spearman = 0, own_close = 0;
  double auc_partly = 0, partly_right = 0;
  int question_low = 0, questions = 0;  // the questions read aloud refused or scored at most 1.0
};

// The figures of "[pass, part]" in the bench's output.
part_figures figures_of(const std::string& out, const std::string& pass, const std::string& part) {
  part_figures f;
  const std::size_t at = out.find("[" + pass + ", " + part + "]");
  if (at == std::string::npos) return f;
  std::istringstream lines(out.substr(at));
  std::string head, mean, refused, aucs, points;
  std::getline(lines, head);
  std::getline(lines, mean);
  std::getline(lines, refused);
  std::getline(lines, aucs);
  std::getline(lines, points);
  const std::regex kv("([a-z]+) ([0-9.]+|nan)"), kr("([a-z]+) ([0-9]+)/([0-9]+)");
  for (std::sregex_iterator i(mean.begin(), mean.end(), kv), e; i != e; ++i)
    f.mean[(*i)[1]] = std::atof((*i)[2].str().c_str());
  for (std::sregex_iterator i(refused.begin(), refused.end(), kr), e; i != e; ++i)
    f.refused[(*i)[1]] = {std::atoi((*i)[2].str().c_str()), std::atoi((*i)[3].str().c_str())};
  std::smatch m;
  if (std::regex_search(aucs, m,
                        std::regex("AUC right vs other ([0-9.]+) \\(own words ([0-9.]+)\\), vs question ([0-9.]+) \\(own "
                                   "words ([0-9.]+)\\); Spearman with the content share (-?[0-9.]+); own words / close "
                                   "([0-9.]+)"))) {
    f.found = true;
    f.auc_other = std::atof(m[1].str().c_str());
    f.auc_other_own = std::atof(m[2].str().c_str());
    f.auc_question = std::atof(m[3].str().c_str());
    f.auc_question_own = std::atof(m[4].str().c_str());
    f.spearman = std::atof(m[5].str().c_str());
    f.own_close = std::atof(m[6].str().c_str());
  }
  if (std::regex_search(points, m,
                        std::regex("AUC right vs partly ([0-9.]+) .*partly / right ([0-9.]+); questions read refused or at "
                                   "most 1.0 ([0-9]+)/([0-9]+)"))) {
    f.auc_partly = std::atof(m[1].str().c_str());
    f.partly_right = std::atof(m[2].str().c_str());
    f.question_low = std::atoi(m[3].str().c_str());
    f.questions = std::atoi(m[4].str().c_str());
  } else {
    f.found = false;
  }
  return f;
}

bool models_cached() { return trc_test::speech_model_cached() && trc_test::meaning_model_cached(); }

TEST(MeaningBench, ShortForm) {
  if (!models_cached()) GTEST_SKIP() << "the speech or the sentence-meaning model is not in the hub cache (scripts/bootstrap.sh)";
  std::string out;
  ASSERT_EQ(evalhost_test::run_captured(std::string(VEK_MEANING_BENCH) + " --from 4 --topics 1 --pass on", &out), 0) << out;
  std::printf("%s\n", out.c_str());
  part_figures f = figures_of(out, "on", "fitting");
  if (f.refused["close"].second == 0) f = figures_of(out, "on", "held out");
  ASSERT_TRUE(f.found) << out;
  ASSERT_EQ(f.refused["close"].second, 3) << out;
  EXPECT_EQ(f.refused["close"].first, 0) << out;
  EXPECT_EQ(f.refused["own"].first, 0) << out;
  EXPECT_EQ(f.refused["other"].first, 3) << out;
  EXPECT_EQ(f.refused["question"].first, 3) << out;
  EXPECT_GE(f.mean["close"], 3.5) << out;
  EXPECT_GE(f.mean["own"], 2.0) << out;
  EXPECT_LE(f.mean["other"], 0.5) << out;
  EXPECT_LE(f.mean["question"], 0.5) << out;
  // Half an answer scores about half of a whole one, in the speaker's own words or close to a
  // reference (reached 2.90 against 4.45 and 4.54); the question read in part is refused like the
  // whole (3 of 3); read and then answered, it scores as the answer (4.52).
  EXPECT_LE(f.mean["partly"], std::min(f.mean["close"], f.mean["own"]) - 1.0) << out;
  EXPECT_GE(f.mean["own"], 0.9 * f.mean["close"]) << out;
  EXPECT_LE(f.mean["qpart"], 0.5) << out;
  EXPECT_GE(f.mean["qthen"], 3.5) << out;
  // The silent answer: the audio check's code, or (at the level reached, 2026-12-31) a lone "i"
  // heard in its padding, which scores 0.59.
  EXPECT_LE(f.mean["silence"], 1.0) << out;
}

TEST(MeaningBench, FullForm) {
  if (!models_cached()) GTEST_SKIP() << "the speech or the sentence-meaning model is not in the hub cache (scripts/bootstrap.sh)";
  std::string out;
  ASSERT_EQ(evalhost_test::run_captured(std::string(VEK_MEANING_BENCH) + " --pass both", &out), 0) << out;
  std::printf("%s\n", out.c_str());
  const part_figures on = figures_of(out, "on", "held out"), off = figures_of(out, "off", "held out");
  ASSERT_TRUE(on.found) << out;
  ASSERT_TRUE(off.found) << out;
  // The levels the held-out part reached (2026-12-31, docs/models.md: AUC 0.971 and 0.949,
  // 2 of 36 right answers and 13 of 18 other answers refused; the Spearman 0.868 with the points
  // covered, 0.760 before), and the meaning
  // above the words (0.785, 0.460 without the model).
  EXPECT_GE(on.auc_other, 0.97) << out;
  EXPECT_GE(on.auc_question, 0.94) << out;
  EXPECT_GE(on.spearman, 0.85) << out;
  // The points covered (2027-01-01, docs/models.md, "Free answers scored by the points they
  // cover": AUC against partly right answers 0.954, their mean 0.51 of the right answers', 18 of
  // 18 questions read aloud refused or at most 1.0, own words 0.92 of close).
  EXPECT_GE(on.auc_partly, 0.9) << out;
  EXPECT_GE(on.partly_right, 0.4) << out;
  EXPECT_LE(on.partly_right, 0.7) << out;
  EXPECT_GE(on.question_low, 0.9 * on.questions) << out;
  EXPECT_GE(on.own_close, 0.9) << out;
  EXPECT_GT(on.auc_other, off.auc_other) << out;
  EXPECT_GT(on.spearman, off.spearman) << out;
  EXPECT_LE(on.refused.at("close").first + on.refused.at("own").first,
            0.06 * (on.refused.at("close").second + on.refused.at("own").second))
      << out;
  EXPECT_GE(on.refused.at("other").first, 0.7 * on.refused.at("other").second) << out;
  EXPECT_EQ(off.refused.at("other").first, 0) << out;  // nothing refused without the model, as before
}

}  // namespace
