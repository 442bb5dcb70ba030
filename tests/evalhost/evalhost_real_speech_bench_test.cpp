// The real-speech bench as it is run for docs/performance.md: it scores every answer of a set in
// both passes (the engine with its speech model and without it) and prints the goals table beside
// pocketsphinx's figures of the same run. Two forms: the short one (the clean takes of the first
// held-out sentence prompt of four words or more and of the first held-out single word, made into
// a scratch folder, scored in process on two processors; the default run) and the full one (the
// set folder that scorefit_realset fills, every held-out answer through EvalHost and in process;
// CTest label "slow": its output is the figures of docs/performance.md, "Real human speech through
// the host").
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/evalhost/testutil/bench_process.h"
#include "tests/evalhost/testutil/real_short_set.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/scorefit/real_goals.h"
#include "tools/scorefit/real_set.h"

namespace {

namespace fs = std::filesystem;
using namespace scorefit;

using evalhost_test::run_captured;

// The bench's output holds both passes with every answer scored, the baseline and every goal's line.
void check_output(const std::string& out, int answers, const std::string& form) {
  for (const char* with : {"with", "without"}) {
    const std::regex scored(std::string("engine ") + with + " the model \\(" + form + "\\): (\\d+) answers scored");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, scored)) << with << "\n" << out;
    if (answers > 0) EXPECT_EQ(std::stoi(m[1]), answers) << with << "\n" << out;
  }
  EXPECT_NE(out.find("baseline (pocketsphinx recognise and compare)"), std::string::npos) << out;
  EXPECT_NE(out.find("The goals (" + form + "):"), std::string::npos) << out;
  for (const real_goal& g : real_quality_goals()) EXPECT_NE(out.find(std::string("| ") + g.name + " |"), std::string::npos) << g.name;
  for (const char* cost : {"| scoring time / audio length", "| faster than pocketsphinx's whole run |", "| engine start |",
                           "| peak memory (the model adds <= 400 MB) |"})
    EXPECT_NE(out.find(cost), std::string::npos) << cost << "\n" << out;
}

TEST(RealSpeechBench, ShortForm) {
  testutil::ScratchDir set("/tmp/vek-realbench-short-XXXXXX");
  const int answers = evalhost_test::make_short_set(1, set.path());
  ASSERT_GT(answers, 0);
  std::string out;
  ASSERT_EQ(run_captured(std::string(VEK_REAL_BENCH) + " --set " + set.path() + " --in-process --threads 2", &out), 0) << out;
  std::printf("%s", out.c_str());
  check_output(out, answers, "in process");
}

TEST(RealSpeechBench, FullForm) {
  std::string out;
  ASSERT_EQ(run_captured(VEK_REALSET_PROGRAM, &out), 0) << out;
  ASSERT_EQ(run_captured(std::string(VEK_REAL_BENCH) + " --hosts 4", &out), 0) << out;
  std::printf("%s", out.c_str());
  check_output(out, 0, "EvalHost");
  ASSERT_EQ(run_captured(std::string(VEK_REAL_BENCH) + " --in-process --threads 2", &out), 0) << out;
  std::printf("%s", out.c_str());
  check_output(out, 0, "in process");
}

}  // namespace
