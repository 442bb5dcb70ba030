// The word handler in a test owner window: a spoken word from the fake microphone through MicTap
// to the "resultmark" the owner reads, on the stream switch's two roads (the stream client's
// refused start and the online-file scoring at stop; the cloud route), timer 1004 armed at every
// stop, and word audio played from files and from the file host, with the handler gone mid-way.
#include "client/practice/Word/word_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/media_player.h"
#include "tests/client/core/testutil/jobs.h"
#include "tests/client/practice/Word/testutil/word_session.h"
#include "client/scoring/engine_util.h"
#include "tests/client/scoring/testutil/online_fixture.h"
#include "livegrade/livegrade.h"
#include "platform/dui/button.h"
#include "platform/winmm/fake_device.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakevcs/fake_vcs.h"

namespace {

std::string Result(const std::string& attributes) {
  return "<?xml version=\"1.0\"?><xml_result><read_word version=\"7.1\"><rec_paper><read_chapter " + attributes +
         "></read_chapter></rec_paper></read_word></xml_result>";
}

// A top-level window standing for a word window: what it receives.
class OwnerWindow {
 public:
  OwnerWindow() {
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_COPYDATA) {
        replies.push_back(evalhost_test::ParseReceived(reinterpret_cast<const COPYDATASTRUCT*>(l)));
        return 1;
      }
      if (m == 1125) {
        auto* player = reinterpret_cast<CMediaPlayer*>(w);
        ended.push_back(player != nullptr ? player->GetMediaPath().GetString() : "(none)");
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    hwnd_ = wintest::MakeWindow(&fn_, "Vek-单词", nullptr, WS_OVERLAPPED);
  }
  ~OwnerWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
  }
  HWND hwnd() const { return hwnd_; }

  std::vector<evalhost_test::Received> replies;
  std::vector<std::string> ended;

 private:
  wintest::Handler fn_;
  HWND hwnd_ = nullptr;
};

using wordtest::PumpUntil;

class WordHandlerTest : public route_test::OnlineFileTest {
 protected:
  void SetUp() override {
    OnlineFileTest::SetUp();
    wordtest::StartRecordingOnRealTime(dir_, config_);  // downloads land in the scratch folder
    owner_ = std::make_unique<OwnerWindow>();
    handler_ = std::make_unique<CWordBaseHandler>();
    handler_->SetOwnerWindow(owner_->hwnd());
    handler_->SetScoreServices(services_.scores);
    handler_->SetRequestServices(services_.requests);  // as its windows hand theirs: the downloads' data folder
    word_.content = "apple";
    word_.mark_type = "read_word";
    word_.engine_type = "EnginePEXA";
    word_.engine_area = "beijing";
  }
  void TearDown() override {
    handler_.reset();
    EXPECT_TRUE(WaitScoringJobs());
    EXPECT_TRUE(WordJobs::WaitIdle());
    wintest::Pump();
    owner_.reset();
    if (cloud_.Handler().IsLoggedIn()) {
      cloud_.Uninit();
      EXPECT_TRUE(cloud_.Handler().WaitLoopEnded());
    }
    cloud_.Tasks().ResetForTest();
    scoreRoute_.SetStreamEngineOn(false);
    winmm::UseSystemDevices();
    OnlineFileTest::TearDown();
  }
  // One spoken word: start, half a second of the fake microphone, stop.
  void SpeakOnce(int materialId) {
    handler_->StartScore(materialId, word_);
    for (int i = 0; i < 5000 && winmm::GetFakeStats().bytesDelivered < 16000; ++i) usleep(1000);
    usleep(50000);
    handler_->StopScore(materialId);
  }
  EngineReply OnlyReply() {
    EngineReply reply;
    EXPECT_TRUE(PumpUntil([&] { return !owner_->replies.empty(); }));
    if (owner_->replies.empty()) return reply;
    EXPECT_EQ(owner_->replies.size(), 1u);
    EXPECT_EQ(owner_->replies[0]["task"], "resultmark");
    EXPECT_EQ(EngineUtil::ParseEngineReply(owner_->replies[0].text.c_str(), reply, nullptr), 0);
    return reply;
  }

  std::unique_ptr<OwnerWindow> owner_;
  std::unique_ptr<CWordBaseHandler> handler_;
  WordExData word_;
  fakevcs::FakeVcs sdk_;
};

TEST_F(WordHandlerTest, StreamSwitchOnScoresTheRecordingOnlineAtStop) {
  scoreRoute_.SetStreamEngineOn(true);
  Finished();
  jobs_test::LogCapture log;
  SetLogLevel(0);
  SpeakOnce(42);
  EXPECT_TRUE(KillTimer(owner_->hwnd(), CWordBaseHandler::kResultTimer)) << "timer 1004 armed";

  const auto task = handler_->GetCurrentTask();
  EXPECT_TRUE(std::regex_match(task->id.GetString(), std::regex("SCORE_[0-9]{17}"))) << task->id.GetString();
  EXPECT_TRUE(std::regex_match(task->recordFile.GetString(), std::regex("word_42_[0-9]{13}_[0-9]+\\.wav")))
      << task->recordFile.GetString();
  EXPECT_EQ(task->materialId, "42");
  EXPECT_EQ(task->category, "read_word");
  EXPECT_EQ(task->region, "beijing");
  EXPECT_GT(win::FileSize(win::ResolvePath(task->wavPath.GetString())).value_or(0), 16000u) << "recorded";

  const EngineReply reply = OnlyReply();
  EXPECT_EQ(reply.id, task->id);
  EXPECT_EQ(reply.msgcode, 0);
  EXPECT_DOUBLE_EQ(reply.resultfs, 87.5);
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("practice"), "1");
  EXPECT_EQ(online_->Marks()[0].Param("material_id"), "42");
  EXPECT_EQ(log.Count("mode={\"params\":[{\"score_pattern\":\"strict\"}]}, init=258"), 1u) << log.Text();
  EXPECT_EQ(log.Count("[EnginePEXA]"), 1u);
  EXPECT_EQ(log.Count("No task found in [lgr], change to online file"), 1u);

  // A word without engine area names the study engine in the log; the second take gets a new
  // recording name within the same second.
  const CString firstFile = task->recordFile;
  word_.engine_area = "";
  SpeakOnce(42);
  EXPECT_NE(handler_->GetCurrentTask()->recordFile, firstFile);
  EXPECT_EQ(log.Count("[RidiruVI]"), 1u);
  EXPECT_TRUE(KillTimer(owner_->hwnd(), CWordBaseHandler::kResultTimer));
  handler_->ClearTaskId();
  EXPECT_TRUE(handler_->GetCurrentTask()->id.IsEmpty());
}

TEST_F(WordHandlerTest, StreamSwitchOffStreamsToTheCloudRoute) {
  sdk_.Install();
  sdk_.SetResultXml(Result(R"(total_score="66")"));
  scoreRoute_.SetStreamEngineOn(false);
  ASSERT_EQ(Exec("replace into PPRResMtl values('43', 'RES-W', 'read_word')"), 1);
  cloud_.Init(0);
  ASSERT_TRUE(cloud_.Handler().IsLoggedIn());
  handler_->SetTaskId("hw9");
  EXPECT_TRUE(handler_->IsHomework());
  jobs_test::LogCapture log;
  SetLogLevel(0);
  SpeakOnce(43);
  EXPECT_TRUE(KillTimer(owner_->hwnd(), CWordBaseHandler::kResultTimer));

  const auto task = handler_->GetCurrentTask();
  const EngineReply reply = OnlyReply();
  EXPECT_EQ(reply.id, task->id);
  EXPECT_DOUBLE_EQ(reply.resultfs, 66);
  ASSERT_EQ(sdk_.Calls("SessionBegin").size(), 1u);
  EXPECT_NE(sdk_.Calls("SessionBegin")[0].text.find("res_id=RES-W"), std::string::npos);
  EXPECT_GE(sdk_.Audio("session-1").size(), 16000u) << "the recorded blocks reached the cloud";
  EXPECT_EQ(sdk_.Calls("PutAudio").back().status, vcs::kAudioLast);
  EXPECT_EQ(cloud_.Tasks().ContextOf(task->id), "hw9");
  EXPECT_EQ(log.Count("init=1"), 1u) << "the stream client was not asked";
  EXPECT_EQ(log.Count("No task found in [lgr]"), 0u);
  EXPECT_TRUE(online_->Marks().empty());
}

// Timer 1004 is armed by every stop, even when nothing was started; the started callback runs on
// the UI thread, and not once the handler is gone.
TEST_F(WordHandlerTest, StopArmsTheResultTimerAndTheStartedCallbackNeedsTheHandler) {
  handler_->StopScore(1);
  EXPECT_TRUE(KillTimer(owner_->hwnd(), CWordBaseHandler::kResultTimer));
  EXPECT_FALSE(KillTimer(owner_->hwnd(), CWordBaseHandler::kResultTimer));

  scoreRoute_.SetStreamEngineOn(true);
  online_->ScriptPolls({fake::OnlineScoreService::FinishedReply(0, 50, "")});
  int started = 0;
  handler_->StartScore(7, word_, [&started] { ++started; });
  EXPECT_EQ(started, 0) << "not before the UI thread runs it";
  EXPECT_TRUE(PumpUntil([&] { return started == 1; }, 10));
  handler_->StopScore(7);
  EXPECT_TRUE(WaitScoringJobs());

  handler_->StartScore(8, word_, [&started] { ++started; });
  handler_.reset();
  for (int i = 0; i < 20; ++i) {
    wintest::Pump();
    usleep(1000);
  }
  EXPECT_EQ(started, 1);
}

TEST_F(WordHandlerTest, WordAudioFromFilesAndTheFileHost) {
  fake::FileHost files(server_);
  const std::string wav = route_test::WaveBytes(3200);
  const std::string url = files.AddFile("/word/apple.wav", wav);
  ASSERT_EQ(url.rfind("http://", 0), 0u);
  const CString upper = ("HTTP://" + url.substr(7)).c_str();

  handler_->PlayAudioUrl(upper, "word-apple");
  ASSERT_TRUE(PumpUntil([&] { return !owner_->ended.empty(); }, 30));
  EXPECT_EQ(owner_->ended[0], "word-apple");
  EXPECT_EQ(files.DownloadCount("/word/apple.wav"), 1);

  // A local file plays at once; a text of three characters and an ftp address do nothing.
  const std::string local = dir_ + "/userdata/local.wav";
  ASSERT_TRUE(win::WriteFileBytes(local, wav));
  handler_->PlayAudioUrl(local.c_str(), "local");
  ASSERT_TRUE(PumpUntil([&] { return owner_->ended.size() == 2; }, 30));
  EXPECT_EQ(owner_->ended[1], "local");
  {
    jobs_test::LogCapture log;
    handler_->PlayAudioUrl("abc", "short");
    handler_->PlayAudioUrl(("ftp://" + url.substr(7)).c_str(), "ftp");
    EXPECT_EQ(log.Count("only http and https"), 1u);
  }
  EXPECT_TRUE(WordJobs::WaitIdle());
  EXPECT_EQ(files.DownloadCount("/word/apple.wav"), 1);

  // The answer sounds the build makes play from the program folder's "load", with an empty tag.
  std::filesystem::create_symlink(VEK_STAGE_DIR "/load", dir_ + "/load");
  handler_->PlayResultSound(true);
  ASSERT_TRUE(PumpUntil([&] { return owner_->ended.size() == 3; }, 30));
  EXPECT_EQ(owner_->ended[2], "");
  handler_->PlayResultSound(false);
  ASSERT_TRUE(PumpUntil([&] { return owner_->ended.size() == 4; }, 30));

  // The handler goes while its download runs: the finished download touches nothing.
  fake::FileOptions slow;
  slow.delayMs = 300;
  files.AddFile("/word/slow.wav", wav, slow);
  handler_->PlayAudioUrl(files.Url("/word/slow.wav").c_str(), "slow");
  handler_.reset();
  EXPECT_TRUE(WordJobs::WaitIdle());
  EXPECT_EQ(files.DownloadCount("/word/slow.wav"), 1);
  for (int i = 0; i < 300; ++i) {
    wintest::Pump();
    usleep(1000);
  }
  EXPECT_EQ(owner_->ended.size(), 4u);
}

TEST(WordHandlerParts, LettersRecordNamesAndControls) {
  const struct {
    char c;
    bool letter;
  } letters[] = {{'a', true}, {'z', true}, {'A', true}, {'Z', true}, {'0', false}, {'-', false},
                 {'\'', false}, {' ', false}, {'\xC3', false}, {'\x80', false}};
  for (const auto& c : letters) EXPECT_EQ(CWordBaseHandler::IsLetter(c.c), c.letter) << int(c.c);

  CString first, second;
  const CString path = CWordBaseHandler::MakeRecordPath("42", first);
  CWordBaseHandler::MakeRecordPath("42", second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(path.Right(first.GetLength() + 17) == "\\userdata\\record\\" + first) << path.GetString();

  std::unique_ptr<DuiLib::CControlUI> button(CWordBaseHandler::CreateControl("<Button name=\"letter\"/>"));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(std::string(button->GetName().GetData()), "letter");
  EXPECT_EQ(CWordBaseHandler::CreateControl("Layout\\Word\\NoSuchLayout.xml"), nullptr);
}

}  // namespace
