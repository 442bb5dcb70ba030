// The free-answer bench's short form as a road test: the clean takes of the first three
// fitting-part sentence prompts of the real-speech set (made into a scratch folder), each a topic
// answer through the staged EvalHost with the speech model
// of the hub cache and without it. With the model the recognised words match what was said; the
// other prompts' answers share fewer of the paper's words and score lower; without it every answer
// still gets its result and its total (the decoder's words). Skipped without the cached model or the recordings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include <sys/wait.h>

#include "evalhost/testutil/bench_process.h"
#include "evalhost/testutil/real_short_set.h"
#include "platform/win/testutil/scratch.h"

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

TEST(FreeAnswerBench, ShortForm) {
  if (!model_cached()) GTEST_SKIP() << "the speech model is not in the hub cache (scripts/fetch_model.py)";
  testutil::ScratchDir set{"/tmp/vek-free-answer-test-XXXXXX"};
  ASSERT_GT(evalhost_test::make_short_set(3, set.path(), false, false), 0);
  std::string out;
  ASSERT_EQ(run_captured(std::string(VEK_FREE_ANSWER_BENCH) + " --set " + set.path() + " --part fitting --clean --no-baseline --no-cost", &out), 0)
      << out;
  std::printf("%s\n", out.c_str());
  for (const char* pass : {"off", "on"})
    EXPECT_TRUE(std::regex_search(out, std::regex(std::string("host pass ") + pass + ": 6 answers in \\d+ s, 0 failed")))
        << pass << "\n" << out;
  const row network = figures_of(out, "engine+network");
  const row gmm = figures_of(out, "engine (GMM)");
  ASSERT_TRUE(network.found) << out;
  ASSERT_TRUE(gmm.found) << out;
  // Pinned at the level reached on these three prompts (docs/models.md).
  EXPECT_LE(network.wer_right, 0.15);
  EXPECT_LT(network.wer_right, gmm.wer_right);
  EXPECT_GE(network.auc, 0.9);
  // The chain's score: every answer has its total, whose order follows what the answers say.
  for (const char* who : {"engine\\+network", "engine \\(GMM\\)"}) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(std::string("\nscore ") + who +
                                                     " +AUC right vs other prompt's ([0-9.]+), Spearman with the key words "
                                                     "said ([-0-9.]+);[^\n]*; (\\d+) answers without a total")))
        << who << "\n" << out;
    EXPECT_EQ(m[3].str(), "0") << who;
    // Pinned at the level reached on these three prompts with the network (0.889: 8 of the 9
    // pairs in order; Spearman 0.802; docs/models.md).
    if (std::string(who).rfind("engine\\+", 0) == 0) {
      EXPECT_GE(std::stod(m[1].str()), 0.88);
      EXPECT_GE(std::stod(m[2].str()), 0.78);
    }
  }
}

}  // namespace
