// The follow-reading sentence on the stream route: a student's espeak-ng reading, delivered by the
// fake microphone, recorded through MicTap with the page's data callback, streamed by Livegrade to
// the fake stream server, whose final result comes back as the page's "resultmark".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "client/core/program_config.h"
#include "client/core/mic_recorder.h"
#include "client/practice/follow/follow_sentence_scoring.h"
#include "tests/client/practice/follow/testutil/follow_texts.h"
#include "client/scoring/engine_util.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/win/copydata.h"
#include "platform/winmm/fake_device.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

class FollowStreamRouteTest : public route_test::OnlineFileTest {
 protected:
  void SetUp() override {
    OnlineFileTest::SetUp();
    win::SetClock(nullptr);  // the stream library and the recorder run on real time here
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
    answer_ = followtest::FollowAnswerWav("answer_essay_1");
    ASSERT_GT(answer_.size(), 44u) << "the build's espeak-ng list \"follow\" is missing";
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/answer.wav", answer_));
    winmm::FakeDevice mic;
    mic.wavPath = dir_ + "/answer.wav";
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    recorder_ = std::make_unique<CMicRecorder>();  // loads MicTap from the program folder
    ASSERT_TRUE(streamServer_.Start());
    route_test::UseLoopbackStream(streamServer_.port());
    scoreRoute_.SetStreamScoreOn(true);
    scoreRoute_.SetStreamEngineOn(true);
    // The sentence's paper file (no item row: the order-named file of the text's folder).
    config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/Data").c_str(); });
    win::CreateDirectories(dir_ + "/Data/S1/ppr");
    win::WriteFileBytes(dir_ + "/Data/S1/ppr/0.ppr", "paper");
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA && scoring_) {
        return scoring_->OnCopyData(CString(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(l)).c_str()));
      }
      return DefWindowProc(h, m, w, l);
    };
    page_ = wintest::MakeWindow(&fn_, "Vek-课文跟读-练习页", nullptr, WS_OVERLAPPED);
    FollowScoringPage page;
    page.window = page_;
    page.title = "Vek-课文跟读-练习页";
    page.textId = "S1";
    page.homeworkId = "0";
    FollowScoringHooks hooks;
    hooks.startRecorder = [this](const CString& path) {
      JobServices::Scores scores;
      scores.route = &scoreRoute_;  // the fixture's switches, as the page's own services carry them
      recorder_->StartRecord(path, EngineUtil::StreamAudioCallback(scores));
      return recorder_->IsRecording();
    };
    hooks.stopRecorder = [this] { recorder_->StopRecord(); };
    hooks.scoreDone = [this] { ++done_; };
    page.services.scores.route = &scoreRoute_;  // the fixture's stream engine switch
    page.services.scores.requests = services_.requests;  // the file scoring's "audio/mark"
    page.services.requests.config = &config_;            // the run's configuration (its data folder)
    scoring_ = std::make_unique<FollowSentenceScoring>(page, hooks);
    auto s = std::make_shared<FollowSentenceInfo>();
    s->Publishid = "P1";
    s->ItemID = 100;
    s->SecID = 10;
    s->PaperID = 5;
    s->FullScore = 2;
    s->EndTime = 2;
    s->Category = "read_sentence";
    scoring_->Sentences().push_back(s);
  }
  void TearDown() override {
    EXPECT_TRUE(WaitScoringJobs());
    lgr::LogoutStreamScore();
    scoring_.reset();
    recorder_.reset();
    DestroyWindow(page_);
    wintest::Pump();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    streamServer_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    winmm::UseSystemDevices();
    OnlineFileTest::TearDown();
  }

  streamserver::FakeStreamServer streamServer_;
  std::unique_ptr<CMicRecorder> recorder_;
  wintest::Handler fn_;
  HWND page_ = nullptr;
  std::unique_ptr<FollowSentenceScoring> scoring_;
  int done_ = 0;
  std::string answer_;
};

TEST_F(FollowStreamRouteTest, StudentsReadingIsStreamedAndScored) {
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  streamserver::FinalResult final;
  final.score = 4.0f;
  final.xml = "<?xml version=\"1.0\"?><xml_result><read_sentence version=\"7.1\"><rec_paper><read_chapter "
              "total_score=\"4\" accuracy_score=\"4.5\" fluency_score=\"3.5\" integrity_score=\"5\"></read_chapter>"
              "</rec_paper></read_sentence></xml_result>";
  final.wav_url = "http://x/r.wav";
  streamServer_.SetFinalResult(final);
  ASSERT_TRUE(recorder_->CheckLoaded());
  scoring_->StartSentenceRecording();
  const std::size_t speech = answer_.size() - 44;
  for (int i = 0; i < 5000 && winmm::GetFakeStats().bytesDelivered < speech; ++i) usleep(1000);
  usleep(100000);
  scoring_->StopAndScore();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (done_ == 0 && std::chrono::steady_clock::now() < end) {
    wintest::Pump();
    usleep(2000);
  }
  ASSERT_EQ(done_, 1);
  EXPECT_EQ(scoring_->Sentences()[0]->Score.ItemID, 100);
  const HistoryScoreRow& row = scoring_->Sentences()[0]->Score;
  EXPECT_DOUBLE_EQ(row.EngineScore, 4);
  EXPECT_DOUBLE_EQ(row.Score, 1.6);
  EXPECT_DOUBLE_EQ(row.Accuracy, 4.5);
  EXPECT_EQ(row.RecordFileUrl, "http://x/r.wav");
  EXPECT_TRUE(online_->Marks().empty());  // not the file route
  std::size_t audio = 0;
  for (const auto& f : streamServer_.Frames()) audio += f.body.size();
  // The reading ends with a quarter second of silence (8000 bytes); the last block the device had
  // not returned when the recording stopped may be missing, the speech itself may not.
  EXPECT_GE(audio, speech - 8000) << "the reading reached the server";
  // The recording holds the student's reading as the microphone delivered it.
  std::string recorded;
  ASSERT_TRUE(win::ReadFileBytes(win::ResolvePath(scoring_->Tasks().at(100)->wavPath.str()), &recorded));
  ASSERT_GE(recorded.size(), 44 + speech - 8000);
  EXPECT_TRUE(answer_.compare(44, recorded.size() - 44, recorded, 44) == 0) << recorded.size() << " " << answer_.size();
}

}  // namespace
