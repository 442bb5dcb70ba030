// A dubbed sentence recorded from the fake microphone through MicTap and scored on its route:
// the online file route after the paper-less stream start is refused, and the cloud route over
// the scriptable cloud SDK.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "client/core/dub_data.h"
#include "client/core/vek_global.h"
#include "client/practice/dub/dub_handler.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/file_score_engine.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/winmm/fake_device.h"
#include "tools/fakevcs/fake_vcs.h"
#include "tools/streamserver/fake_stream_server.h"

namespace dub_route_test {

// Takes one sentence from the microphone to its score through the real dubbing handler and checks
// which scoring route carried it. SetUp puts a one-sentence dub into dubs_ and fakes the
// microphone and the stream server. A test then sets the route switches, scripts its scorer and
// calls RecordAndScore, which leaves the score in the handler's dub. Switches and scripts have to
// be in place before that call, because the route is taken while it runs. TearDown waits for
// background work before it removes what that work uses.
class DubRouteTest : public route_test::OnlineFileTest {
 protected:
  // The test's own dubbing data, as the run's context holds one.
  DubData dubs_;
  void SetUp() override {
    OnlineFileTest::SetUp();
    win::SetClock(nullptr);  // the recorder and the stream library run on real time here
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
    winmm::FakeDevice mic;
    mic.rampBytes = 32000;  // one second
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    ASSERT_TRUE(streamServer_.Start());
    // The stream library is pointed at the port of the server started just above, so the start
    // comes first. TearDown puts default stream settings back.
    route_test::UseLoopbackStream(streamServer_.port());
    DubStruct dub;
    dub.id = "7";
    DubSentence s;
    s.material_id = "m1";
    s.mark_type = "read_sentence";
    s.engine_area = "en";
    s.duration_ms = 1000;
    dub.sentences = {s};
    dubs_.SetCurrentDub(dub);
  }
  void TearDown() override {
    // Scoring jobs may still use the handler and the fakes, so they are waited for before any of
    // these is reset or stopped.
    EXPECT_TRUE(WaitScoringJobs());
    lgr::LogoutStreamScore();
    cloud_.Uninit();
    // sdk_ is a member of this class and cloud_ is inherited, so sdk_ is destroyed first. Ending
    // the loop here is what lets the SDK outlive it.
    EXPECT_TRUE(cloud_.Handler().WaitLoopEnded());
    cloud_.Tasks().ResetForTest();
    handler_.reset();
    scoreRoute_.SetStreamScoreOn(false);
    scoreRoute_.SetStreamEngineOn(false);
    streamServer_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    winmm::UseSystemDevices();
    dubs_.ClearDubForTest();
    OnlineFileTest::TearDown();
  }
  // Records the fake microphone's second as the sentence and takes the reply the window got.
  void RecordAndScore() {
    JobServices services;
    services.scores.cloud = &cloud_;  // the cloud route's facade, the fixture's
    services.scores.route = &scoreRoute_;  // and its stream engine switch
    services.scores.requests = services_.requests;  // the file scoring's "audio/mark"
    handler_ = std::make_unique<CDubHandler>(services, dubs_);
    handler_->SetOwnerWindow(target_->hwnd(), WindowOpeners());
    handler_->SetHomeworkId("H5");
    handler_->StartSentence("m1", nullptr, nullptr);
    // Waits up to about 5 seconds (5000 turns of 1 ms) for all 32000 bytes to leave the fake
    // device, then 100 ms more before stopping. An earlier stop could cut the recording short, and
    // the cloud test needs at least 32000 bytes.
    for (int i = 0; i < 5000 && winmm::GetFakeStats().bytesDelivered < 32000; ++i) usleep(1000);
    usleep(100000);
    handler_->StopSentence("m1");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The reply comes as a window message, so the loop must pump; sleeping alone would leave
    // received empty for the whole minute.
    while (target_->received.empty() && std::chrono::steady_clock::now() < end) {
      wintest::Pump();
      usleep(2000);
    }
    ASSERT_EQ(target_->received.size(), 1u);
    ASSERT_TRUE(handler_->TakeScoreReply(target_->received[0].text.c_str()));
  }

  streamserver::FakeStreamServer streamServer_;
  fakevcs::FakeVcs sdk_;  // outlives the cloud task loop
  std::unique_ptr<CDubHandler> handler_;
};

TEST_F(DubRouteTest, StreamSwitchOnScoresTheRecordingAsAFile) {
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  // The first poll has no data and the second one finishes, so a score needs repeated polling.
  // 4.03 of 5 becomes 80.6 of 100 (4.03 x 20).
  online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.03, "")});
  RecordAndScore();
  EXPECT_NE(Log().find("Send task to engine(online stream)"), std::string::npos);
  EXPECT_NE(Log().find("init=258"), std::string::npos) << "the paper-less stream start is refused";
  EXPECT_NE(Log().find("Send task to engine(online file) for dub"), std::string::npos);
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("practice"), "1");
  // Two frames at most are tolerated; a third fails the test.
  EXPECT_TRUE(streamServer_.Frames().empty() || streamServer_.Frames().size() < 3) << "no sentence was streamed";
  const DubScore& score = *handler_->Dub().sentences[0].score;
  EXPECT_TRUE(score.scored);
  EXPECT_DOUBLE_EQ(score.score, 80.6);
  EXPECT_EQ(score.record_path, handler_->GetCurrentTask()->wavPath);
  EXPECT_TRUE(::PathFileExists(score.record_path.GetString())) << "the recording was written";
}

TEST_F(DubRouteTest, CloudRouteStreamsTheRecordingUnderTheSentenceResource) {
  // The scripted SDK is installed before cloud_.Init, whose login is checked below.
  sdk_.Install();
  sdk_.SetResultXml(R"(<?xml version="1.0"?><xml_result><read_sentence version="7.1"><rec_paper>)"
                    R"(<read_chapter total_score="4.5"></read_chapter></rec_paper></read_sentence></xml_result>)");
  scoreRoute_.SetStreamScoreOn(true);
  scoreRoute_.SetStreamEngineOn(false);
  // Ties material m1 to a resource. The session must then begin with res_id=RES-M1, which shows
  // the lookup goes by the sentence's material.
  ASSERT_EQ(Exec("insert into PPRResMtl values('m1', 'RES-M1', 'read_sentence')"), 1);
  cloud_.Init(0);
  ASSERT_TRUE(cloud_.Handler().IsLoggedIn());
  RecordAndScore();
  ASSERT_EQ(sdk_.Calls("SessionBegin").size(), 1u);
  EXPECT_NE(sdk_.Calls("SessionBegin")[0].text.find("res_id=RES-M1"), std::string::npos);
  EXPECT_GE(sdk_.Audio("session-1").size(), 32000u) << "the recorded second reached the cloud";
  EXPECT_TRUE(online_->Marks().empty());
  EXPECT_EQ(cloud_.Tasks().ContextOf(handler_->GetCurrentTask()->id), "H5");
  // 4.5 of 5 in the scripted XML becomes 90 (4.5 x 20).
  EXPECT_DOUBLE_EQ(handler_->Dub().sentences[0].score->score, 90);
}

}  // namespace dub_route_test
