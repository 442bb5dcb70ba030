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
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/evalhost/testutil/bench_process.h"
#include "tests/evalhost/testutil/mark_session.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/engine_encipher/testutil/binary_paper.h"
#include "tools/engine_encipher/testutil/paper_vocabulary.h"
#include "tools/scorefit/real_set.h"

namespace {

namespace fs = std::filesystem;
using namespace scorefit;

constexpr const char* k_child_env = "VEK_BUSY_HOST_DIR";

bool full_form() {
  const char* v = std::getenv("VEK_BUSY_FULL");
  return v != nullptr && std::string(v) == "1";
}

// The reading (wav bytes, at least `seconds` long) and the paper of other prompts it answers.
struct wrong_reading {
  std::string wav, paper;
  double seconds = 0;
  int prompts_read = 0, prompts_in_paper = 0;
};

wrong_reading make_wrong_reading(double seconds, const std::string& scratch) {
  wrong_reading out;
  const pron_dict dict = read_pron_dict(testutil::ReadText(k_real_dict));
  const std::vector<real_prompt> all = read_real_set_prompts(k_real_sounds, k_real_listing, dict);
  std::vector<std::int16_t> samples;
  std::string text;
  std::vector<std::string> words;
  int taken = 0;
  for (const real_prompt& p : all) {
    if (p.held_out || p.words.empty()) continue;
    // Every other prompt is read; the ones between make the paper.
    if (taken++ % 2 == 0) {
      if (samples.size() >= seconds * 16000) continue;
      std::vector<std::int16_t> take;
      if (!wav_samples(real_take_wav(k_real_sounds, p, real_take{}, scratch), &take)) continue;
      samples.insert(samples.end(), take.begin(), take.end());
      ++out.prompts_read;
    } else if (words.size() < 420) {
      std::vector<std::string> missing;
      paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), p.words, &missing);
      if (!missing.empty()) continue;
      std::string sentence;
      for (const std::string& w : p.words) sentence += (sentence.empty() ? "" : " ") + w;
      sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
      text += (text.empty() ? "" : " ") + sentence + ".";
      words.insert(words.end(), p.words.begin(), p.words.end());
      ++out.prompts_in_paper;
    }
  }
  if (samples.size() > static_cast<std::size_t>(seconds * 16000)) samples.resize(static_cast<std::size_t>(seconds * 16000));
  out.seconds = static_cast<double>(samples.size()) / 16000;
  out.wav = wav_bytes(samples);
  out.paper = paper_fixture::make_paper("[content]\n" + text + "\n" +
                                        paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), words));
  return out;
}

struct verdict {
  int code = -1;
  double total = -1;
  double wall_s = 0;
  bool answered = false;
};

double total_of(const std::string& xml) {
  std::smatch m;
  if (!std::regex_search(xml, m, std::regex("total_score=\"([-0-9.]+)\""))) return -1;
  return std::atof(m[1].str().c_str());
}

// One staged host started for this answer alone, on the processors this process may use.
verdict score_once(const std::string& paper, const std::string& wav) {
  verdict v;
  evalhost_test::staged_host staged;
  testutil::WriteText(staged.paper, paper);
  testutil::WriteText(staged.wave, wav);
  evalhost_test::Peer client("VekBusyMachineClient");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "VekBusyMachineClient", "false", "false"});
  if (pid == 0) return v;
  if (!evalhost_test::pump_until([&] { return !client.of("callback").empty(); }, 600000)) {
    ADD_FAILURE() << "the host did not start\n" << staged.home.all_logs();
    return v;
  }
  HWND host = FindWindow(nullptr, "RidiruVI");
  const auto sent = std::chrono::steady_clock::now();
  win::SendCopyDataText(host, evalhost_test::Request("1", "domark",
                                                     evalhost_test::MarkContent(staged.paper, staged.wave, "read_chapter", ""),
                                                     "1", "VekBusyMachineClient"));
  v.answered = evalhost_test::pump_until([&] { return !client.of("resultmark").empty(); }, 1200000);
  v.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
  if (v.answered) {
    const evalhost_test::Received reply = client.of("resultmark")[0];
    v.code = std::atoi(reply.c("msgcode").c_str());
    v.total = total_of(reply.c("resultxml"));
  } else {
    ADD_FAILURE() << "no answer\n" << staged.home.all_logs();
  }
  PostMessage(host, WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 120000));
  return v;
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
