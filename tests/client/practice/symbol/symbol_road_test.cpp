// Road test of what a symbol item's score follows on the local route: the demo school's readings
// of "cat" and of the sentence (espeak-ng as the demo microphone plays them, tools/demoschool:
// half a second of pad on each side) recorded through the fake waveIn and MicTap and scored by
// the staged engine host through the window's "domark". The demo microphone gives digital silence
// once its reading ends, so a recording step longer than the reading (the paper's three seconds
// for "cat", four for the sentence, each one count-down tick more) hands the engine the reading
// followed by that silence. The cases shorten the reading's lead or put the step's silence (or
// the reading's own floor) after it, and stop the recording when the microphone has delivered it.
// Pinned as measured (docs/models.md, "The symbol paper's readings"): before the real-speech
// refit on the speech network's evidence the word's total followed the silence around the
// reading, not the reading (0 with half a second of floor or digital silence around it); the
// read-word total now reads the network's heard share, and "cat" scores 5 in every case. The
// sentence followed by five seconds of the step's digital silence scored 0 until the sentence's
// total read the words the network heard (an alignment posterior that the silence made not valid
// held it at 0): it scores 5 too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/job_services.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/db/paper_tables.h"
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

using RoadSymbolWnd = itemtest::PageRecordingWnd<CSymbolItemFrameWnd>;

// The samples of a 16 kHz mono wav (empty when it is not one).
std::vector<std::int16_t> Samples(const std::string& wav) {
  std::vector<std::int16_t> out;
  if (wav.size() <= 44) return out;
  out.resize((wav.size() - 44) / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<std::int16_t>(static_cast<unsigned char>(wav[44 + 2 * i]) |
                                       (static_cast<unsigned char>(wav[45 + 2 * i]) << 8));
  }
  return out;
}

// After the reading: seconds of digital silence, or of a floor like the reading's own (±30).
std::vector<std::int16_t> Followed(std::vector<std::int16_t> pcm, double seconds, bool floor) {
  std::uint32_t seed = 20261220;
  const size_t n = static_cast<size_t>(seconds * 16000);
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    pcm.push_back(floor ? static_cast<std::int16_t>(static_cast<int>((seed >> 16) % 61) - 30) : 0);
  }
  return pcm;
}

class SymbolRoad : public itemtest::StepWindowFixture<RoadSymbolWnd> {
 protected:
  void SetUp() override {
    StepWindowFixture::SetUp();
    // The windows read the run's main window (the fixture's stand-in) through their openers.
    mainWindow_.Set(main_);
    openers_ = WindowOpeners(openers_.Factory(), &mainWindow_);
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetEngineRoute(0);
    wrongbook_ = std::make_unique<itemtest::WrongbookService>(R"({"entity":[]})");
    wrongbook_->Fill(services_.requests);
  }
  void TearDown() override {
    CloseWindow();
    wrongbook_.reset();
    StepWindowFixture::TearDown();
  }
  std::unique_ptr<itemtest::WrongbookService> wrongbook_;
  // The run's main window's handle the windows read through their openers (the stand-in's).
  MainWindowRecord mainWindow_;
};

TEST_F(SymbolRoad, TheScoreFollowsWhatTheRecordingHoldsAfterTheReading) {
  const std::string demo = VEK_DEMO_DIR;
  const std::vector<std::int16_t> cat = Samples(espeak_fixture::read_bytes(demo + "/audio/sr_cat.wav"));
  const std::vector<std::int16_t> sentence = Samples(espeak_fixture::read_bytes(demo + "/audio/sr_sentence.wav"));
  ASSERT_FALSE(cat.empty() || sentence.empty()) << "the demo school's readings (target demo_school)";

  evalhost_test::staged_host staged;
  config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  wrongbook_->UseDataFolder(dir_ + "/data");  // the configuration the window's requests carry
  AddPaper("10001");
  AddSection(1);
  AddItem(1, 1, "read_word", {{"action.record", 0, "cat"}});
  AddSection(2);
  AddItem(2, 1, "read_sentence", {{"action.record", 0, "sentence"}});
  // Each item's engine paper by its publish id, as the paper folder holds them.
  services_.tables.getItemRow = [](int itemId, ItemInfo& out) {
    ItemRow row;
    if (CItemTable::getItemRowByID(itemId, row) == 0) return false;
    out.ItemID = row.ItemID;
    out.PublishID = row.PublishID;
    out.Item_order = row.Item_order;
    return true;
  };
  std::filesystem::create_directories(dir_ + "/data/10001/ppr");
  const std::string dictionary = paper_fixture::staged_dictionary();
  const std::pair<int, std::string> papers[] = {
      {11, paper_fixture::make_paper("[word]\ncat\n" + paper_fixture::vocabulary_element(dictionary, {"cat"}))},
      {21, paper_fixture::make_paper(paper_fixture::read_aloud_text("I can see a cat."))}};
  for (const auto& [item, bytes] : papers) {
    std::ofstream(dir_ + "/data/10001/ppr/10001_I" + std::to_string(item) + ".ppr", std::ios::binary) << bytes;
  }

  evalhost_test::Peer main("Vek");
  const DWORD pid = win::StartProcess(staged.program + "/EvalHost", {"RidiruVI", "Vek", "false", "false"});
  ASSERT_NE(pid, 0u);
  ASSERT_TRUE(evalhost_test::pump_until([&] { return !main.of("callback").empty(); }, 120000)) << "no engine host";

  // The recording the window gets: the reading, then what the microphone gives until the step
  // ends ("cat" 1.56 s in a step of 3 s + 1 tick, the sentence 2.15 s in one of 4 s + 1 tick).
  // The reading without the first part of its lead (the demo's pads are half a second).
  auto lead = [](const std::vector<std::int16_t>& pcm, double seconds) {
    return std::vector<std::int16_t>(pcm.begin() + static_cast<long>((0.5 - seconds) * 16000), pcm.end());
  };
  const struct {
    const char* what;
    int item;  // 1 the word, 2 the sentence
    std::vector<std::int16_t> pcm;
    double low, high;  // the stored score of 5, as measured
  } cases[] = {
      {"cat as read (half a second of floor before and after)", 1, cat, 5, 5},
      {"cat with a quarter of a second before it", 1, lead(cat, 0.25), 5, 5},
      {"cat with a tenth of a second before it", 1, lead(cat, 0.1), 5, 5},
      {"cat with nothing before it", 1, lead(cat, 0), 5, 5},
      {"cat with digital silence before it instead of the floor", 1, [&] {
         std::vector<std::int16_t> v(8000, 0);
         const std::vector<std::int16_t> word = lead(cat, 0);
         v.insert(v.end(), word.begin(), word.end());
         return v;
       }(), 5, 5},
      {"cat with nothing before it, the step's digital silence after (4 s)", 1, Followed(lead(cat, 0), 2.94, false), 5, 5},
      {"cat with nothing before it, its floor to the step's end (4 s)", 1, Followed(lead(cat, 0), 2.94, true), 5, 5},
      {"cat as read, the step's digital silence after (4 s)", 1, Followed(cat, 2.44, false), 5, 5},
      {"the sentence as read", 2, sentence, 4.0, 5.0},
      {"the sentence with nothing before it", 2, lead(sentence, 0), 4.0, 5.0},
      {"the sentence as read, the step's digital silence after (5 s)", 2, Followed(sentence, 2.85, false), 4.0, 5.0},
  };
  for (const auto& c : cases) {
    const std::string clip = dir_ + "/clip.wav";
    std::ofstream(clip, std::ios::binary) << espeak_fixture::wav16k(c.pcm);
    winmm::FakeDevice mic;
    mic.wavPath = clip;
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    CBaseOpr::execSql("delete from historyscore");
    ASSERT_NE(OpenWindow(CSymbolItemFrameWnd::WindowTitle(), "10001", "Symbols",
                         [](RoadSymbolWnd& w) { w.SetFromLearning(true); }),
              nullptr);
    while (wnd_->CurrentIndex() < c.item) WithClockMoving([this] { Click("NextItemBtn"); });
    while (wnd_->CurrentIndex() > c.item) WithClockMoving([this] { Click("PrevItemBtn"); });
    ASSERT_EQ(wnd_->CurrentIndex(), c.item) << c.what;
    WithClockMoving([this] { Click("PlayBtn"); });
    ASSERT_TRUE(PumpUntil([this] { return wnd_->CurrentStep().PlayType == "action.record"; })) << c.what;
    ASSERT_TRUE(WaitForMicContent(c.pcm.size() * 2)) << c.what;
    WithClockMoving([this] { Click("RecordStopBtn"); });
    ASSERT_TRUE(PumpUntil([this] {
      WithClockMoving([this] { harness_->Advance(10); });
      return wnd_->ResultShows() > 0;
    })) << c.what;
    const int itemId = c.item * 10 + 1;
    const std::string stored = DbFixture::Text(("select Score from historyscore where ItemID = " + std::to_string(itemId)).c_str());
    const std::string status = DbFixture::Text("select ResultStatus from MarkLog order by rowid desc limit 1");
    std::printf("%s (%.2f s): score %s of 5, mark status %s\n", c.what, c.pcm.size() / 16000.0, stored.c_str(),
                status.c_str());
    if (status == "-3") {
      const std::string log = Log();
      const size_t at = log.rfind("Error:Engine return error code");
      std::printf("  %s\n", at == std::string::npos ? "(no engine error line)" : log.substr(at, log.find('\n', at) - at).c_str());
      const size_t sent = log.rfind("Send task to engine[");
      if (sent != std::string::npos) std::printf("  %s\n", log.substr(sent, log.find('\n', sent) - sent).c_str());
    }
    EXPECT_GE(std::atof(stored.c_str()), c.low) << c.what;
    EXPECT_LE(std::atof(stored.c_str()), c.high) << c.what;
    EXPECT_EQ(status, c.high > 0 ? "1" : "0") << c.what << ": a score, no engine error";
    CloseWindow();
  }
  PostMessage(EngineUtil::FindEngineWindow(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(win::WaitForProcessExit(pid, 60000));
}

}  // namespace
