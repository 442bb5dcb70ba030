// Road test: engine hosts sharing two processors, as on a loaded school machine. One long reading
// of other texts (the real-speech set's fitting prompts, their clean takes one after another)
// answers a read_chapter paper of the fitting part's other prompts. One staged host scores it
// alone on the two processors (the quiet machine's verdict); then several hosts, each a process
// of its own with its own runtime folder, score the same answer at once on the same two
// processors. None may answer with marks above the quiet verdict: the speech network's pass is
// bounded by its own processor time, so the load makes it wait but not fail, and a pass that does
// fail is answered 8207 (busy), never scored without the network. The figures (codes, totals,
// wall times) are printed for docs/performance.md.
//
// The default form: two hosts and a 60 s reading. VEK_BUSY_FULL=1 (the "slow" test): four hosts
// and a 180 s reading, the longest answer the host scores.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/evalhost/testutil/bench_process.h"
#include "tests/evalhost/testutil/wrong_reading.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

namespace fs = std::filesystem;
using evalhost_test::make_wrong_reading;
using evalhost_test::score_once;
using evalhost_test::verdict;
using evalhost_test::wrong_reading;

constexpr const char* k_child_env = "VEK_BUSY_HOST_DIR";

bool full_form() {
  const char* v = std::getenv("VEK_BUSY_FULL");
  return v != nullptr && std::string(v) == "1";
}

// The child's part: one host of the busy machine, its verdict on one line of its output.
TEST(BusyMachineRoad, OneHostOfMany) {
  const char* dir = std::getenv(k_child_env);
  if (dir == nullptr) GTEST_SKIP() << "run by BusyMachineRoad.NoHostAnswersAWrongReadingAboveItsQuietVerdict";
  const verdict v = score_once(testutil::ReadText(std::string(dir) + "/paper.ppr"),
                               testutil::ReadText(std::string(dir) + "/answer.wav"));
  std::printf("BUSY-HOST %d %.4f %.1f %d\n", v.code, v.total, v.wall_s, v.answered ? 1 : 0);
}

TEST(BusyMachineRoad, NoHostAnswersAWrongReadingAboveItsQuietVerdict) {
  const int hosts = full_form() ? 4 : 2;
  const double seconds = full_form() ? 180 : 60;
  ASSERT_TRUE(evalhost_test::hold_to_processors(2)) << "two processors to share";
  testutil::ScratchDir scratch("/tmp/vek-busy-machine-XXXXXX");
  const wrong_reading answer = make_wrong_reading(seconds, scratch.path());
  ASSERT_GE(answer.seconds, seconds - 1) << "asterisk-core-sounds-en-g722, asterisk-core-sounds-en, pocketsphinx-en-us";
  ASSERT_GT(answer.prompts_in_paper, 0);

  const verdict quiet = score_once(answer.paper, answer.wav);
  ASSERT_TRUE(quiet.answered);
  std::printf("[busy machine] %.1f s of %d prompts against a paper of %d others; quiet: code %d, total %.4f, %.1f s\n",
              answer.seconds, answer.prompts_read, answer.prompts_in_paper, quiet.code, quiet.total, quiet.wall_s);
  // The quiet machine's verdict is the network's: a reading of other texts is no pass.
  ASSERT_NE(quiet.code, 8207);
  EXPECT_TRUE(quiet.code == 28676 || quiet.total < 2.5) << "code " << quiet.code << ", total " << quiet.total;

  testutil::WriteText(scratch.path() + "/paper.ppr", answer.paper);
  testutil::WriteText(scratch.path() + "/answer.wav", answer.wav);
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  std::vector<std::string> outputs(hosts);
  std::vector<std::thread> runs;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < hosts; ++i) {
    runs.emplace_back([&, i] {
      evalhost_test::run_captured(std::string(k_child_env) + "=" + scratch.path() + " " + self +
                                      " --gtest_filter=BusyMachineRoad.OneHostOfMany",
                                  &outputs[i]);
    });
  }
  for (std::thread& t : runs) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  int busy = 0;
  for (int i = 0; i < hosts; ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(outputs[i], m, std::regex("BUSY-HOST (-?[0-9]+) ([-0-9.]+) ([0-9.]+) 1")))
        << "host " << i << ":\n" << outputs[i];
    const int code = std::atoi(m[1].str().c_str());
    const double total = std::atof(m[2].str().c_str());
    std::printf("[busy machine] host %d of %d: code %d, total %.4f, %s s\n", i + 1, hosts, code, total, m[3].str().c_str());
    if (code == 8207) {
      ++busy;  // the engine busy: no marks, the recording kept by the client
      continue;
    }
    EXPECT_EQ(code, quiet.code) << "host " << i;
    EXPECT_LE(total, quiet.total + 0.05) << "host " << i << " answered a wrong reading above its quiet verdict";
  }
  std::printf("[busy machine] %d hosts on two processors: %.1f s, %d answered busy\n", hosts, wall, busy);
}


}  // namespace
