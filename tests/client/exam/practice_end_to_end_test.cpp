// End to end: a generated practice paper (a sentence and a word item with their audio play
// times) opened in the practice window on the manual clock; the record button records the fake
// microphone through MicTap into the stream scoring library against the fake stream server; the
// item's time limit stops the recording; the stream result comes back as "resultmark", is stored
// (score row, MarkLog row, upload row) and shown.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/scoring_settings_record.h"
#include "client/db/tbl_opr.h"
#include "client/exam/practice_item_frame.h"
#include "tests/client/exam/testutil/item_run_fixture.h"
#include "client/paper/paper_util.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/win/file.h"
#include "platform/winmm/fake_device.h"
#include "tools/paperfixture/paper_fixture.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

class ScriptPracticeWnd : public CPracticeItemFrameWnd {
 public:
  ScriptPracticeWnd(CHomeworkTime& homeworkTime, RunState& run, const WindowOpeners& openers, const JobServices& services = JobServices())
      : CPracticeItemFrameWnd(services, homeworkTime, run, openers) {}
  std::vector<std::string> scripts;
  int Scripts(const std::string& prefix) const {
    int n = 0;
    for (const std::string& s : scripts) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
  }

 protected:
  void LoadPage(const CString&) override {}
  void RunPageScript(const CString& script) override { scripts.push_back(script.str()); }
};

class PracticeEndToEndTest : public itemtest::ItemRunFixture {
 protected:
  void SetUp() override {
    ItemRunFixture::SetUp();
    ASSERT_TRUE(server_.Start());
    route_test::UseLoopbackStream(server_.port());
    data_ = dir_ + "/data";
    config_.Update([this](ProgramConfig& c) { c.dataFolder = data_.c_str(); });
    services_.requests.config = &config_;
  }
  void TearDown() override {
    WithClockMoving([this] {
      if (wnd_ != nullptr && ::IsWindow(wnd_->GetHWND())) ::DestroyWindow(wnd_->GetHWND());
      Pump();
    });
    lgr::LogoutStreamScore();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    server_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    ItemRunFixture::TearDown();
  }
  // The stream library's waits are long: the clock moves for up to 200 s of it.
  void WithClockMoving(const std::function<void()>& fn) { WithClockRunning(fn, 20000); }
  // The practice paper: a sentence (play time 2 s) and a word (1 s).
  void ImportPaper() {
    paperfix::Package p;
    p.publishNo = "7001";
    p.sections = {{"Sentences", "read_sentence", {{"subitem", "10", "S_1"}}},
                  {"Words", "read_word", {{"subitem", "5", "W_1"}}}};
    p.content = R"({"tzid":"7001","txlist":[{"cjq_no":"collector.word","stlist":[)"
                R"({"stid":"S","st_fs":"10","value":"Hello <b>world</b>"},{"stid":"W","st_fs":"5","value":"apple"}]}]})";
    p.ctrl = R"({"id":"7001","set":[{"type":"vari.item","filename":"S_1"},{"type":"vari.item","filename":"W_1"}]})";
    p.packageFiles = {{"S_1/S_1.json", R"({"audio":"s.mp3","playtime":2})"},
                      {"W_1/W_1.json", R"({"audio":"w.mp3","playtime":1})"}};
    ASSERT_TRUE(paperfix::Write(p, dir_ + "/pkg", data_));
    ASSERT_EQ(CPaperUtil::ImportAPaper((dir_ + "/data").c_str(), (dir_ + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0);
  }

  // The run's stream engine switch the window reads through its score services.
  ScoreRouteRecord scoreRoute_;
  // The run's configuration, whose data folder holds the paper (the window reads it through its services).
  ProgramConfigRecord config_;
  JobServices services_;
  streamserver::FakeStreamServer server_;
  std::string data_;
  ScriptPracticeWnd* wnd_ = nullptr;
};

TEST_F(PracticeEndToEndTest, StreamScoredRecordingIsStoredAndShown) {
  ImportPaper();
  ASSERT_EQ(Text("select group_concat(Category, ' ') from item"), "read_sentence read_word");
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  streamserver::FinalResult final;
  final.score = 4.0f;
  final.xml = "<?xml version=\"1.0\"?><xml_result><read_sentence version=\"7.1\"><rec_paper><read_chapter "
              "total_score=\"4\" accuracy_score=\"4\" fluency_score=\"3\" integrity_score=\"5\"><sentence>"
              "<word content=\"Hello\" total_score=\"4\"/><word content=\"world\" total_score=\"3\"/></sentence>"
              "</read_chapter></rec_paper></read_sentence></xml_result>";
  final.xml_url = "http://127.0.0.1:9/r.xml";
  final.wav_url = "http://127.0.0.1:9/r.wav";
  server_.SetFinalResult(final);
  // The item's ppr file, where the paper's data folder keeps it.
  const CString ppr = AppPaths::GetPprPath(config_.Get().dataFolder, "7001",
                                           Int("select ItemID from item where Publish_no='S'"), JobServices::Tables());
  win::CreateDirectories(win::ResolvePath((CString(data_.c_str()) + "\\7001\\ppr").str()));
  win::WriteFileBytes(win::ResolvePath(ppr.str()), "paper");

  services_.scores.route = &scoreRoute_;
  wnd_ = new ScriptPracticeWnd(homeworkTime_, run_, openers_, services_);
  ItemWindowOpening open = wnd_->Opening();
  open.pubNo = "7001";
  open.paperName = "Paper";
  wnd_->SetOpening(open);
  ASSERT_NE(wnd_->Create(nullptr, CPracticeItemFrameWnd::WindowTitle().GetString(), WS_POPUP | WS_VISIBLE, 0, 100, 50,
                         1000, 700),
            nullptr);
  Pump();
  ASSERT_EQ(wnd_->Items().size(), 2u);
  ASSERT_EQ(wnd_->CurrentIndex(), 1);
  EXPECT_EQ(wnd_->Items()[0]->ItemName.str(), "Hello world");

  ASSERT_TRUE(harness_->Click(wnd_->PaintManager(), "RecordBtn"));
  Pump();
  ASSERT_TRUE(wnd_->IsBusy());
  // The play time of 2 s stops the recording at the third tick; the result then comes back.
  bool scored = false;
  WithClockMoving([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end && !(wnd_->Items()[0]->PointScore > 0 && !wnd_->IsBusy())) {
      Pump();
      usleep(2000);
    }
    scored = wnd_->Items()[0]->PointScore > 0;
  });
  ASSERT_TRUE(scored);
  Pump();
  EXPECT_DOUBLE_EQ(wnd_->Items()[0]->PointScore, 8);  // 10 × 4 ÷ 5
  std::size_t audio = 0;
  for (const auto& f : server_.Frames()) audio += f.body.size();
  EXPECT_GT(audio, 0u) << "the recorded audio reached the stream server";
  // The stream under the paper and the item's publish id, with the account's score pattern.
  // One stream; its start is sent again only when the library retries the stream (a step past
  // its real-time limit or a lost connection, on a loaded machine), and then it is the same start.
  const auto starts = server_.FramesOf(5);
  ASSERT_GE(starts.size(), 1u);
  for (const auto& frame : starts) {
    vekfake::AudioStreamScore start;
    ASSERT_TRUE(start.ParseFromString(frame.body));
    EXPECT_EQ(start.set_id(), "7001");
    EXPECT_EQ(start.entity_id(), wnd_->Items()[0]->ItemPubID.str());
    EXPECT_EQ(start.other(), ScoringSettingsRecord::ScorePattern(nullptr, CString()).str());
    EXPECT_EQ(start.type(), "read_sentence");
  }
  EXPECT_EQ(Int("select count(*) from historyscore where Score = 8"), 1);
  EXPECT_EQ(Int("select count(*) from MarkLog where ResultStatus = 1"), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  EXPECT_GE(wnd_->Scripts("showScore(100, 80, 1)"), 1);
  EXPECT_EQ(wnd_->PaintManager().FindControl("score_1")->GetText(), "80");
}

}  // namespace
