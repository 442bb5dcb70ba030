// The free-answer bench as a road test, on the clean takes of the first fitting-part sentence
// prompts of the real-speech set (made into a scratch folder), each a topic answer through the
// staged EvalHost against its own prompt's paper and against the next prompt's. Skipped without the
// cached model or the recordings.
//
// The short form (the default run): two prompts with the speech model of the hub cache only: the
// recognised words match what was said, the other prompt's answers share fewer of the paper's
// words, every answer has its total, the first right answer's two parts (cut with sox at a word
// boundary) score between the whole answers and a silent one, which gets the audio check's code.
// The full form (CTest label "slow"): three prompts, with the model and without it (the decoder
// alone): every whole answer still gets its result and its total without the model, the network
// hears the right answers better than the decoder does, and with it the totals follow what the
// answers say, parts and silences included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "tests/evalhost/testutil/bench_process.h"
#include "tests/evalhost/testutil/real_short_set.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;

std::string home_cache() {
  const char* cache = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  return cache && *cache ? cache : std::string(home ? home : "/root") + "/.cache";
}

using evalhost_test::run_captured;

bool model_cached() {
  const char* hub = std::getenv("HF_HUB_CACHE");
  const char* hf_home = std::getenv("HF_HOME");
  const std::string root = hub && *hub ? hub : hf_home && *hf_home ? std::string(hf_home) + "/hub" : home_cache() + "/huggingface/hub";
  return fs::exists(root + "/models--facebook--wav2vec2-base-960h/refs/main");
}

// The figures line of a recogniser: WER right, WER other prompt's, AUC.
struct row {
  bool found = false;
  double wer_right = 1, wer_other = 1, auc = 0;
};
row figures_of(const std::string& out, const std::string& name) {
  row r;
  const std::size_t at = out.find("\n" + name + " ");
  if (at == std::string::npos) return r;
  std::istringstream line(out.substr(at + 1 + name.size(), out.find('\n', at + 1) - at - 1 - name.size()));
  std::string words_right, words_other;
  line >> r.wer_right >> words_right;
  if (words_right == "(") line >> words_right;
  line >> r.wer_other >> words_other;
  if (words_other == "(") line >> words_other;
  line >> r.auc;
  r.found = static_cast<bool>(line);
  return r;
}

// The bench on the first `prompts` fitting-part prompts with the given passes (and `extra`
// options): its output.
std::string run_bench(int prompts, const char* neural, const std::string& extra = "") {
  testutil::ScratchDir set{"/tmp/vek-free-answer-test-XXXXXX"};
  EXPECT_GT(evalhost_test::make_short_set(prompts, set.path(), false, false), 0);
  std::string out;
  EXPECT_EQ(run_captured(std::string(VEK_FREE_ANSWER_BENCH) + " --set " + set.path() +
                             " --part fitting --clean --no-baseline --no-cost --neural " + neural + extra,
                         &out),
            0)
      << out;
  std::printf("%s\n", out.c_str());
  return out;
}

// The score line of a recogniser: the AUC of the reply's total (right against the other prompt's
// answers), its Spearman with the share of the paper's key words said, the answers without a total.
struct score_row {
  bool found = false;
  double auc = 0, spearman = -1;
  int without_total = -1;
};
score_row score_of(const std::string& out, const std::string& who) {
  score_row r;
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\nscore " + who +
                                            " +AUC right vs other prompt's ([0-9.]+), Spearman with the key words "
                                            "said ([-0-9.]+);[^\n]*; (\\d+) answers without a total")))
    return r;
  r.found = true;
  r.auc = std::stod(m[1].str());
  r.spearman = std::stod(m[2].str());
  r.without_total = std::stoi(m[3].str());
  return r;
}

// The partly right and silent answers' line: how many, their mean totals, the silent ones the
// audio check answered (28673).
struct kinds_row {
  bool found = false;
  int parts = 0, silent = 0, silent_28673 = 0;
  double part_total = -1, silent_total = -1;
};
kinds_row kinds_of(const std::string& out, const std::string& who) {
  kinds_row r;
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\nscore " + who +
                                            " +partly right (\\d+), mean total ([0-9.]+), \\d+ without a total; silent (\\d+), mean total ([0-9.]+), "
                                            "(\\d+) answered 28673")))
    return r;
  r.found = true;
  r.parts = std::stoi(m[1].str());
  r.part_total = std::stod(m[2].str());
  r.silent = std::stoi(m[3].str());
  r.silent_total = std::stod(m[4].str());
  r.silent_28673 = std::stoi(m[5].str());
  return r;
}

// The mean total of the right answers on the score line.
double right_mean(const std::string& out, const std::string& who) {
  std::smatch m;
  return std::regex_search(out, m, std::regex("\nscore " + who + " [^\n]*mean total right ([0-9.]+)")) ? std::stod(m[1].str())
                                                                                                      : -1;
}

bool pass_complete(const std::string& out, const char* pass, int answers) {
  return std::regex_search(out, std::regex(std::string("host pass ") + pass + ": " + std::to_string(answers) +
                                           " answers in \\d+ s, 0 failed"));
}

// Two prompts, the network's pass alone (four answers): the host start, the network's hearing and
// the content measure, at a third of the full form's time. Pinned at the level reached on these
// two prompts (2026-12-31: 2 of the 10 words of the right answers misheard, "followed by the pound
// key" heard as "followed by a pound by"; the other prompt's answers 4 of 10; AUC 1.0). The word
// error bound is wider than the full form's (0.15, where the third prompt's five words are heard
// right) because one word weighs a tenth here.
TEST(FreeAnswerBench, ShortForm) {
  if (!model_cached()) GTEST_SKIP() << "the speech model is not in the hub cache (scripts/fetch_model.py)";
  const std::string out = run_bench(2, "on", " --parts 1");
  EXPECT_TRUE(pass_complete(out, "on", 4)) << out;
  EXPECT_TRUE(pass_complete(out, "on \\(parts and silence\\)", 3)) << out;
  EXPECT_EQ(out.find("host pass off"), std::string::npos);
  const row network = figures_of(out, "engine+network");
  ASSERT_TRUE(network.found) << out;
  EXPECT_LE(network.wer_right, 0.25);
  EXPECT_LT(network.wer_right, network.wer_other);
  EXPECT_GE(network.auc, 0.9);
  const score_row score = score_of(out, "engine\\+network");
  ASSERT_TRUE(score.found) << out;
  EXPECT_EQ(score.without_total, 0);
  // Pinned at the level reached on these two prompts (2026-12-31, the answers judged by what they
  // mean: AUC 1.0, both right answers' totals above both other answers'; mean totals 4.73 and
  // 0.56, one of the other prompt's answers refused as off-topic). The Spearman is over the right,
  // the other prompt's, the first right answer's two parts and one silent answer: 0.784 (the
  // first part, "followed" alone, is heard as "do", which means nothing of the paper: refused, as
  // an answer that says nothing is, though the word it said is half the key words).
  EXPECT_GE(score.auc, 0.99);
  EXPECT_GE(score.spearman, 0.78);
  // The parts score between the whole answer and silence; silence is the audio check's.
  const kinds_row kinds = kinds_of(out, "engine\\+network");
  ASSERT_TRUE(kinds.found) << out;
  EXPECT_EQ(kinds.parts, 2);
  EXPECT_EQ(kinds.silent, 1);
  EXPECT_EQ(kinds.silent_28673, 1);
  EXPECT_LT(kinds.part_total, right_mean(out, "engine\\+network"));
  EXPECT_GT(kinds.part_total, kinds.silent_total);
}

TEST(FreeAnswerBench, FullForm) {
  if (!model_cached()) GTEST_SKIP() << "the speech model is not in the hub cache (scripts/fetch_model.py)";
  testutil::ScratchDir tables{"/tmp/vek-free-answer-rej-XXXXXX"};
  const std::string table = tables.path() + "/rej.tsv";
  const std::string out = run_bench(3, "both", " --rej-table " + table);
  // The off-topic table: a row for each answer but the silent ones (3 right, 3 other, 6 parts),
  // each with its kind, its rejection features and the share of its heard words outside the
  // references; the rules' lines.
  const std::string rows = testutil::ReadText(table);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 12) << rows;
  for (const char* key : {"answer_kind=", "word_hit=", "meteor=", "oov_share=", "exception=0"})
    EXPECT_NE(rows.find(key), std::string::npos) << key << "\n" << rows;
  EXPECT_NE(out.find("off-topic through the engine, real answers: right 0 of 3, partly right 0 of 6, other prompt's 0 of 3"),
            std::string::npos)
      << out;
  // Pinned at the level reached (2026-12-31): the rule at 0.5 finds the 3 other prompts' answers and
  // none of the right ones, and takes 2 of the 6 parts (one-word parts heard as another word).
  EXPECT_NE(out.find("off-topic rule, heard words outside the references at least 0.500, real answers: right 0 of 3, partly "
                     "right 2 of 6, other prompt's 3 of 3"),
            std::string::npos)
      << out;
  for (const char* pass : {"off", "on"}) EXPECT_TRUE(pass_complete(out, pass, 6)) << pass << "\n" << out;
  const row network = figures_of(out, "engine+network");
  const row gmm = figures_of(out, "engine (GMM)");
  ASSERT_TRUE(network.found) << out;
  ASSERT_TRUE(gmm.found) << out;
  // Pinned at the level reached on these three prompts (docs/models.md).
  EXPECT_LE(network.wer_right, 0.15);
  EXPECT_LT(network.wer_right, gmm.wer_right);
  EXPECT_GE(network.auc, 0.9);
  // The chain's score: every whole answer has its total, with the model and without it, and every
  // silent one the audio check's code; with the model the totals follow what the answers say,
  // pinned at the level reached on these three prompts (0.889: 8 of the 9 pairs in order;
  // Spearman over the right, other, partly right and silent answers 0.832 on 2026-12-31, 0.777
  // since free answers score by the points they cover: a part that says one point of two scores
  // by that point, not by its share of the key words; docs/models.md).
  for (const char* who : {"engine\\+network", "engine \\(GMM\\)"}) {
    const score_row score = score_of(out, who);
    ASSERT_TRUE(score.found) << who << "\n" << out;
    EXPECT_EQ(score.without_total, 0) << who;
    const kinds_row kinds = kinds_of(out, who);
    ASSERT_TRUE(kinds.found) << who << "\n" << out;
    EXPECT_EQ(kinds.parts, 6) << who;
    EXPECT_EQ(kinds.silent_28673, kinds.silent) << who;
  }
  const score_row score = score_of(out, "engine\\+network");
  EXPECT_GE(score.auc, 0.88);
  EXPECT_GE(score.spearman, 0.75);
}

}  // namespace
