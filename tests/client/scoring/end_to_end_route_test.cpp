// One recording on each of the client's own routes, from the fake microphone through MicTap and
// the recorder callback to the "resultmark" the asking window reads: the stream engine (with the
// fake stream server, and its online-file fallback when the server refuses) and the cloud engine
// (with the scriptable cloud SDK).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "client/core/mic_recorder.h"
#include "client/scoring/engine_util.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/win/file.h"
#include "platform/winmm/fake_device.h"
#include "tools/fakevcs/fake_vcs.h"
#include "tools/streamserver/fake_stream_server.h"

namespace {

std::string Result(const std::string& attributes) {
  return "<?xml version=\"1.0\"?><xml_result><read_sentence version=\"7.1\"><rec_paper><read_chapter " + attributes +
         "></read_chapter></rec_paper></read_sentence></xml_result>";
}

class EndToEndTest : public route_test::OnlineFileTest {
 protected:
  void SetUp() override {
    OnlineFileTest::SetUp();
    win::SetClock(nullptr);  // the stream library and the recorder run on real time here
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
    winmm::FakeDevice mic;
    mic.rampBytes = 32000;  // one second
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    ASSERT_TRUE(streamServer_.Start());
    route_test::UseLoopbackStream(streamServer_.port());
    task_ = std::make_shared<TaskResource>(Task(""));
    task_->id = "E2E_1";
    task_->pprPath = (dir_ + "/item.ppr").c_str();
    std::ofstream(task_->pprPath.GetString(), std::ios::binary) << "paper";
    task_->wavPath = (dir_ + "/userdata/record/e2e.wav").c_str();
    win::RemoveFile(task_->wavPath.GetString());
  }
  void TearDown() override {
    EXPECT_TRUE(WaitScoringJobs());
    lgr::LogoutStreamScore();
    cloud_.Uninit();
    // The task loop may still be ending its task (reading the session's "sid", ending the
    // session) after the reply went out: the fake SDK, a member, goes only after it has ended.
    EXPECT_TRUE(cloud_.Handler().WaitLoopEnded());
    cloud_.Tasks().ResetForTest();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    streamServer_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    winmm::UseSystemDevices();
    OnlineFileTest::TearDown();
  }
  // Records the fake microphone's second on the route the switches choose, as an item window
  // does: start the scoring, record with the dispatch as the data callback, stop, finish.
  void RecordOnce() {
    EXPECT_EQ(EngineUtil::StartStreamScoring(target_->hwnd(), task_, services_.scores), 0);
    CMicRecorder recorder;
    ASSERT_TRUE(recorder.CheckLoaded());
    recorder.StartRecord(task_->wavPath, EngineUtil::StreamAudioCallback(services_.scores));
    for (int i = 0; i < 5000 && winmm::GetFakeStats().bytesDelivered < 32000; ++i) usleep(1000);
    usleep(100000);
    recorder.StopRecord();
    EXPECT_EQ(EngineUtil::FinishScoring(target_->hwnd(), task_, services_.scores), 1);
  }
  // The one "resultmark" the asking window got, as it reads it.
  EngineReply ReadReply() {
    EngineReply reply;
    // Bounded: the stream library gives up on a refusing server after its retries.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (target_->received.empty() && std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      usleep(2000);
    }
    EXPECT_FALSE(target_->received.empty());
    if (target_->received.empty()) return reply;
    EXPECT_EQ(target_->received.size(), 1u);
    EXPECT_EQ(EngineUtil::ParseEngineReply(target_->received[0].text.c_str(), reply, nullptr), 0);
    return reply;
  }

  streamserver::FakeStreamServer streamServer_;
  TaskResourcePtr task_;
  fakevcs::FakeVcs sdk_;  // installed by the cloud route's test; outlives the task loop
};

TEST_F(EndToEndTest, StreamEngineRoute) {
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  streamserver::FinalResult final;
  final.score = 87.5f;
  final.xml = Result(R"(total_score="87.5")");
  final.xml_url = "http://x/r.xml";
  final.wav_url = "http://x/r.wav";
  streamServer_.SetFinalResult(final);
  RecordOnce();
  const EngineReply reply = ReadReply();
  EXPECT_EQ(reply.id, "E2E_1");
  EXPECT_DOUBLE_EQ(reply.resultfs, 87.5);
  EXPECT_EQ(reply.msgcode, 0);
  EXPECT_EQ(reply.wav_url, "http://x/r.wav");
  EXPECT_TRUE(online_->Marks().empty());
  std::size_t audio = 0;
  for (const auto& f : streamServer_.Frames()) audio += f.body.size();
  EXPECT_GE(audio, 32000u) << "the recorded second reached the server";
}

TEST_F(EndToEndTest, StreamEngineRefusedFallsBackToTheOnlineFile) {
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  streamServer_.SetStart(streamserver::Reply::Refuse);
  Finished();
  RecordOnce();
  const EngineReply reply = ReadReply();
  EXPECT_EQ(reply.id, "E2E_1");
  EXPECT_DOUBLE_EQ(reply.resultfs, 87.5);
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("practice"), "1");
  ASSERT_EQ(store_->Keys().size(), 1u);
  EXPECT_NE(store_->Keys()[0].find(".ogg"), std::string::npos) << "the recording was encoded";
}

// A recording that ended before the microphone handed over its first buffer (a slow device, a
// recording cut short by the end of its video) holds no sound: the stream carried only its end
// mark, and the server's score for it is no answer's. The window gets no input (28673, no score),
// as the engine host reports a silent recording, and nothing goes to the online file route.
TEST_F(EndToEndTest, ARecordingThatHoldsNoSoundIsNoInputWhateverTheServerAnswers) {
  winmm::FakeDevice mic;
  mic.stallAfter = 0;  // the device keeps its buffers until the recording stops
  winmm::UseFakeDevice(mic);
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "the stream refused" : "the stream answered");
    scoreRoute_.SetStreamScoreOn(true);
    scoreRoute_.SetStreamEngineOn(true);
    ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
    streamserver::FinalResult final;
    final.score = 3.0f;
    final.xml = Result(R"(total_score="3")");
    streamServer_.SetFinalResult(final);
    streamServer_.SetStart(refused ? streamserver::Reply::Refuse : streamserver::Reply::Answer);
    target_->received.clear();
    Finished();
    EXPECT_EQ(EngineUtil::StartStreamScoring(target_->hwnd(), task_, services_.scores), 0);
    CMicRecorder recorder;
    ASSERT_TRUE(recorder.CheckLoaded());
    recorder.StartRecord(task_->wavPath, EngineUtil::StreamAudioCallback(services_.scores));
    usleep(200000);
    recorder.StopRecord();
    ASSERT_EQ(win::FileSize(task_->wavPath.GetString()).value_or(0), 44u) << "the recording is its header alone";
    EXPECT_EQ(EngineUtil::FinishScoring(target_->hwnd(), task_, services_.scores), 1);
    const EngineReply reply = ReadReply();
    EXPECT_EQ(reply.id, "E2E_1");
    EXPECT_EQ(reply.msgcode, 28673);
    EXPECT_DOUBLE_EQ(reply.resultfs, 0.0);
    ASSERT_TRUE(WaitScoringJobs());
    EXPECT_TRUE(online_->Marks().empty()) << "an empty recording is not scored on the online file route";
    lgr::LogoutStreamScore();
  }
}

// A stream server that takes the recording and never answers (its start, or its final result):
// the stream library gives up after its wait and the recording is scored on the online file
// route, its reply reaching the window within that wait and a loaded machine's slack, never
// an endless wait for a score (about 12 s from the recording's end here).
TEST_F(EndToEndTest, StreamServerThatNeverAnswersFallsBackToTheOnlineFileWithinItsWait) {
  for (const bool start : {true, false}) {
    SCOPED_TRACE(start ? "the start unanswered" : "the final result unanswered");
    scoreRoute_.SetStreamScoreOn(true);
    scoreRoute_.SetStreamEngineOn(true);
    ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
    streamServer_.SetStart(start ? streamserver::Reply::Silent : streamserver::Reply::Answer);
    streamServer_.SetFinal(start ? streamserver::Reply::Answer : streamserver::Reply::Silent);
    const size_t marks = online_->Marks().size();
    target_->received.clear();
    Finished();
    RecordOnce();
    const auto stopped = std::chrono::steady_clock::now();
    const EngineReply reply = ReadReply();
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - stopped).count();
    EXPECT_EQ(reply.id, "E2E_1");
    EXPECT_DOUBLE_EQ(reply.resultfs, 87.5);
    EXPECT_EQ(online_->Marks().size(), marks + 1) << "scored on the online file route";
    EXPECT_GE(waited, 9000) << "the stream library's wait (ten seconds)";
    EXPECT_LT(waited, 45000);
    ASSERT_TRUE(WaitScoringJobs());
    lgr::LogoutStreamScore();
  }
}

TEST_F(EndToEndTest, CloudEngineRoute) {
  fakevcs::FakeVcs& sdk = sdk_;
  sdk.Install();
  sdk.SetResultXml(Result(R"(total_score="66")"));
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(false);
  ASSERT_EQ(Exec("insert into pprres(entityid, ord, resid, marktype) values('E5', 2, 'RES-E', '')"), 1);
  cloud_.Init(0);
  ASSERT_TRUE(cloud_.Handler().IsLoggedIn());
  RecordOnce();
  const EngineReply reply = ReadReply();
  EXPECT_EQ(reply.id, "E2E_1");
  EXPECT_DOUBLE_EQ(reply.resultfs, 66);
  EXPECT_EQ(reply.wav_url, "https://ab.cloud-dl.norvanevek.cn/download?key=ab12wav&aue=lame");
  ASSERT_EQ(sdk.Calls("SessionBegin").size(), 1u);
  EXPECT_NE(sdk.Calls("SessionBegin")[0].text.find("res_id=RES-E"), std::string::npos);
  EXPECT_GE(sdk.Audio("session-1").size(), 32000u);
  EXPECT_EQ(sdk.Calls("PutAudio").back().status, vcs::kAudioLast);
  cloud_.Uninit();
  EXPECT_EQ(sdk.Count("Logout"), 1);
}

}  // namespace
