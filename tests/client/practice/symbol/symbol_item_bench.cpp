// symbol_item_bench: the time from the end of a symbol item's recording to its result on the
// local route. The staged engine host (EvalHost over the real engine, the staged model) runs in a
// private program folder; a symbol paper of one read_word item "cat" (its engine paper with the
// staged dictionary's readings) is written into a copy of the shipped database; the fake
// microphone plays espeak-ng's "cat" padded to 1.5 s (a faint noise floor under it) through MicTap
// as a live microphone does (at its byte rate, then silence). Per run the item plays, the
// recording runs until the microphone has delivered the clip, and the clock starts at the click
// on the record stop button and stops when the window shows the item's result (ShowResult with
// its counters: the engine's reply taken, the score stored). The window's timers and the
// recorder's sleeps run on the kit's manual clock (moved on while the window waits), so of the
// recorder's stop only its wait for the queued buffers is real here; the host's reply timer is
// real time, and each run starts a further share of a second later to meet it at another phase.
//
//   symbol_item_bench [runs]     (default 5; prints each run, its score and the median)
//
// Run it from a build without sanitizers where one is at hand (docs/performance.md).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "tests/client/exam/testutil/step_window_fixture.h"
#include "tests/client/exam/testutil/wrongbook_service.h"
#include "client/practice/symbol/symbol_item_frame.h"
#include "client/scoring/engine_util.h"
#include "tests/evalhost/testutil/peer.h"
#include "tests/evalhost/testutil/staged_host.h"
#include "platform/win/process.h"
#include "platform/winmm/fake_device.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"

namespace {

int g_runs = 5;

using BenchSymbolWnd = itemtest::PageRecordingWnd<CSymbolItemFrameWnd>;

// espeak-ng's "cat" as 16 kHz mono 16-bit samples in a wav of exactly 1.5 s, over a faint noise
// floor.
std::string CatClip() {
  const std::string wav =
      espeak_fixture::read_bytes(espeak_fixture::list_dir("symbol_paper") / "symbol_cat.wav");
  if (wav.size() <= 44) return std::string();
  std::string pcm = wav.substr(44);
  pcm.resize(16000 * 2 * 3 / 2, '\0');
  // A microphone's faint noise floor (about -60 dBFS) under it: the engine's word score on exact
  // digital silence is not what a student's recording gets (docs/models.md).
  std::uint32_t seed = 12345;
  for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
    seed = seed * 1103515245u + 12345u;
    const int noise = static_cast<int>((seed >> 16) % 61) - 30;
    int v = static_cast<std::int16_t>(static_cast<unsigned char>(pcm[i]) | (static_cast<unsigned char>(pcm[i + 1]) << 8));
    v = std::clamp(v + noise, -32768, 32767);
    pcm[i] = static_cast<char>(v & 0xFF);
    pcm[i + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  std::string out = wav.substr(0, 44);
  auto put32 = [&out](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(4, static_cast<std::uint32_t>(36 + pcm.size()));
  put32(40, static_cast<std::uint32_t>(pcm.size()));
  return out + pcm;
}

class SymbolItemBench : public itemtest::StepWindowFixture<BenchSymbolWnd> {
 protected:
  void SetUp() override {
    StepWindowFixture::SetUp();
    // The windows read the run's main window (the fixture's stand-in) through their openers.
    mainWindow_.Set(main_);
    openers_ = WindowOpeners(openers_.Factory(), &mainWindow_);
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetEngineRoute(0);
    clip_ = dir_ + "/cat.wav";
    std::ofstream(clip_, std::ios::binary) << CatClip();
    // A live microphone: the clip at its byte rate, then silence, the buffers coming back as a
    // device's do. (A device that holds its buffers after the clip makes the recorder's stop
    // wait its whole second for them.)
    mic_.wavPath = clip_;
    mic_.realTime = true;
    mic_.holdAfterContent = false;
    wrongbook_ = std::make_unique<itemtest::WrongbookService>(R"({"entity":[]})");
    wrongbook_->Fill(services_.requests);
  }
  void TearDown() override {
    CloseWindow();
    wrongbook_.reset();
    StepWindowFixture::TearDown();
  }
  std::string clip_;
  winmm::FakeDevice mic_;
  std::unique_ptr<itemtest::WrongbookService> wrongbook_;
  // The run's main window's handle the windows read through their openers (the stand-in's).
  MainWindowRecord mainWindow_;
};

TEST_F(SymbolItemBench, RecordStopToResultOnTheLocalRoute) {
  ASSERT_GT(std::filesystem::file_size(clip_), 44u) << "the espeak-ng list symbol_paper was not made";
  evalhost_test::staged_host staged;
  config_.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  wrongbook_->UseDataFolder(dir_ + "/data");  // the configuration the window's requests carry
  AddPaper("10001");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "cat"}});
  const std::string ppr =
      win::ResolvePath(AppPaths::GetPprPath(config_.Get().dataFolder, "10001", 11, services_.tables).str());
  std::filesystem::create_directories(std::filesystem::path(ppr).parent_path());
  std::ofstream(ppr, std::ios::binary) << paper_fixture::make_paper(
      "[word]\ncat\n" + paper_fixture::vocabulary_element(paper_fixture::staged_dictionary(), {"cat"}));

  evalhost_test::Peer main("Vek");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "Vek", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !main.of("callback").empty(); }, 120000)) << "no engine host";

  std::vector<double> ms;
  for (int run = 0; run < g_runs; ++run) {
    CBaseOpr::execSql("delete from historyscore");
    winmm::UseFakeDevice(mic_);  // each run's recording hears the clip from its start
    ASSERT_NE(OpenWindow(CSymbolItemFrameWnd::WindowTitle(), "10001", "Symbols",
                         [](BenchSymbolWnd& w) { w.SetFromLearning(true); }),
              nullptr);
    // The host answers on a timer of its own (once a second): each run starts a further share
    // of that second later, so the runs meet the timer at spread phases, not at one.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 * run / g_runs));
    WithClockMoving([this] { Click("PlayBtn"); });
    ASSERT_TRUE(PumpUntil([this] { return wnd_->CurrentStep().PlayType == "action.record"; }));
    ASSERT_TRUE(WaitForMicContent(std::filesystem::file_size(clip_) - 44));
    const auto start = std::chrono::steady_clock::now();
    WithClockMoving([this] { Click("RecordStopBtn"); });
    ASSERT_TRUE(PumpUntil([this] {
      WithClockMoving([this] { harness_->Advance(10); });
      return wnd_->ResultShows() > 0;
    })) << "no result";
    const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ms.push_back(took);
    std::printf("run %d: %.0f ms, score %s of 5, mark status %s\n", run + 1, took,
                DbFixture::Text("select Score from historyscore where ItemID = 11").c_str(),
                DbFixture::Text("select ResultStatus from MarkLog order by rowid desc limit 1").c_str());
    if (run == 0 && getenv("VEK_BENCH_LOG") != nullptr) std::printf("%s\n", Log().c_str());
    CloseWindow();
  }
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  std::printf("median %.0f ms, %.0f-%.0f ms, of %d runs (goal 1600 ms)\n", sorted[sorted.size() / 2], sorted.front(),
              sorted.back(), g_runs);
  PostMessage(EngineUtil::FindEngineWindow(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc > 1) g_runs = std::max(1, std::atoi(argv[1]));
  return RUN_ALL_TESTS();
}
