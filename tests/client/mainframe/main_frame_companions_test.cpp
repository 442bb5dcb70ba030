// Replies of the engine host and the telemetry relay to the main window, the telemetry records
// it sends, and messages from another program: in process through the window system, and across
// processes with the dummy companion as "RidiruVI" and "TLMLog".
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <climits>
#include <thread>
#include <vector>

#include "client/db/log_tables.h"
#include "client/db/paper_tables.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "platform/win/copydata.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"

using mainframetest::MainFrameFixture;

namespace {

class CompanionRepliesTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    frame_ = OpenMain();
  }
  LRESULT Reply(const std::string& text) {
    LRESULT r = win::SendCopyDataText(main_, text);
    ui_.PumpUntilIdle();
    return r;
  }
  static std::string Envelope(const std::string& sender, const std::string& task, const std::string& id,
                              const std::string& code) {
    return "{\"id\":\"" + id + "\",\"sender\":\"" + sender + "\",\"task\":\"" + task +
           "\",\"receiver\":\"x\",\"content\":{\"msgcode\":" + code + ",\"msgstr\":\"\"}}";
  }
  int Telemetry(const char* eventId) {
    TlmLogRow row;
    row.MsgType = "dolog";
    row.EventID = eventId;
    row.EventLabel = "label";
    row.EventMsg = "msg";
    row.EventDuration = 12;
    EXPECT_EQ(CTlmLogTable::saveLog(row), 1);
    return Int("select max(LogID) from TLMLog");
  }
  TlmLogRow Row(int id) {
    TlmLogRow row;
    row.LogID = id;
    row.MsgType = "dolog";
    row.EventID = "E";
    row.EventLabel = "label";
    row.EventMsg = "msg";
    row.EventDuration = 12;
    return row;
  }
  int Handled(int id) { return Int("select IsHandled from TLMLog where LogID=" + std::to_string(id)); }
  // Pumps the UI thread until done or 20 s of real time.
  bool PumpUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      ui_.PumpUntilIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  CMainFrameWnd* frame_ = nullptr;
};

TEST_F(CompanionRepliesTest, EngineHostStartReportIsOneLogLine) {
  EXPECT_EQ(Reply(Envelope("RidiruVI", "callback", "cb", "\"0\"")), 0);
  EXPECT_EQ(Count(Log(), "RidiruVI started"), 1);
  EXPECT_EQ(Reply(Envelope("RidiruVI", "callback", "cb", "\"5\"")), 0);
  EXPECT_EQ(Count(Log(), "RidiruVI stard fail, errcode=5"), 1);
  EXPECT_FALSE(scoreRoute_.StreamScoreOn());
  EXPECT_FALSE(frame_->Relay().Busy());
}

TEST_F(CompanionRepliesTest, HealthCheckCodesSwitchStreamScoringOn) {
  const struct {
    const char* code;
    bool on;
  } cases[] = {{"\"17\"", true},  {"\"-1\"", true}, {"\"-2147483648\"", true}, {"-1", true},
               {"\"0\"", false}, {"\"5\"", false}, {"\"-2\"", false},         {"\"abc\"", false}};
  for (const auto& c : cases) {
    scoreRoute_.SetStreamScoreOn(false);
    Reply(Envelope("RidiruVI", "resultmark", "health_check", c.code));
    EXPECT_EQ(scoreRoute_.StreamScoreOn(), c.on) << c.code;
  }
  scoreRoute_.SetStreamScoreOn(false);
  Reply(Envelope("RidiruVI", "resultmark", "SCORE_1", "\"17\""));
  EXPECT_FALSE(scoreRoute_.StreamScoreOn()) << "another task id";
  Reply(Envelope("ridiruvi", "resultmark", "health_check", "\"17\""));
  EXPECT_FALSE(scoreRoute_.StreamScoreOn()) << "the sender is compared exactly";
}

TEST_F(CompanionRepliesTest, RelayEndMarksTheRecordInFlightHandled) {
  std::vector<std::string> received;
  wintest::Handler relay = [&](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m != WM_COPYDATA) return DefWindowProc(h, m, w, l);
    received.push_back(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(l)));
    return 1;
  };
  const int other = Telemetry("A");
  const int id = Telemetry("B");
  // No relay window: nothing is sent, the record waits.
  frame_->Relay().Send(Row(id));
  EXPECT_FALSE(frame_->Relay().Busy());
  HWND relayWnd = wintest::MakeWindow(&relay, "TLMLog", nullptr);
  frame_->Relay().Send(Row(id));
  ASSERT_EQ(received.size(), 1u) << "sent once the relay runs";
  EXPECT_TRUE(frame_->Relay().Busy()) << "busy from the send on: the next tick sends nothing before a reply";
  EXPECT_EQ(received[0], "{\n\t\"sender\":\t\"" + std::string(ProductTexts::Name().GetString()) +
                             "\",\n\t\"receiver\":\t\"TLMLog\",\n\t\"logid\":\t" + std::to_string(id) +
                             ",\n\t\"msgtype\":\t\"dolog\",\n\t\"eventid\":\t\"E\",\n\t\"eventlabel\":\t\"label\",\n\t"
                             "\"eventmsg\":\t\"msg\",\n\t\"eventduration\":\t12,\n\t\"needfeedback\":\t\"1\"\n}");

  Reply(Envelope("TLMLOG", "TLMLOG_BEGIN", std::to_string(id), "\"0\""));
  EXPECT_TRUE(frame_->Relay().Busy());
  Reply(Envelope("TLMLOG", "TLMLOG_END", std::to_string(other), "\"0\""));
  EXPECT_TRUE(frame_->Relay().Busy()) << "the end of another record";
  EXPECT_EQ(Handled(other), 0);
  Reply(Envelope("TLMLOG", "TLMLOG_END", std::to_string(id), "\"0\""));
  EXPECT_FALSE(frame_->Relay().Busy());
  EXPECT_EQ(Handled(id), 1);
  ::DestroyWindow(relayWnd);
}

TEST_F(CompanionRepliesTest, RelayErrorIsLoggedAndChangesNothing) {
  const int id = Telemetry("A");
  frame_->Relay().SetBusy(true);
  Reply(Envelope("TLMLOG", "tlmlog_end", std::to_string(id), "\"3\""));
  EXPECT_TRUE(frame_->Relay().Busy());
  EXPECT_EQ(Handled(id), 0);
  EXPECT_EQ(Count(Log(), "TLMLog raise exception: {"), 1);
}

TEST_F(CompanionRepliesTest, BusyRelayWithoutEndReplyExpiresAfterSixtySeconds) {
  frame_->Relay().SetBusy(true);
  ui_.Clock().Advance(59999);
  EXPECT_TRUE(frame_->Relay().Busy());
  ui_.Clock().Advance(1);
  EXPECT_FALSE(frame_->Relay().Busy());
  EXPECT_EQ(Count(Log(), "without an end reply: sending resumes"), 1);
}

TEST_F(CompanionRepliesTest, MalformedRepliesAreLoggedAndIgnored) {
  EXPECT_EQ(Reply("not json"), 0);
  EXPECT_EQ(Count(Log(), "TLMLog raise exception: pJson is NULL"), 1);
  const std::string incomplete[] = {
      "{\"sender\":\"TLMLOG\",\"task\":\"tlmlog_begin\",\"content\":{\"msgcode\":\"0\"}}",
      "{\"id\":\"1\",\"task\":\"tlmlog_begin\",\"content\":{\"msgcode\":\"0\"}}",
      "{\"id\":\"1\",\"sender\":\"TLMLOG\",\"content\":{\"msgcode\":\"0\"}}",
      "{\"id\":\"1\",\"sender\":\"TLMLOG\",\"task\":\"tlmlog_begin\"}",
      "{\"id\":\"1\",\"sender\":\"TLMLOG\",\"task\":\"tlmlog_begin\",\"content\":{}}",
  };
  for (const std::string& text : incomplete) EXPECT_EQ(Reply(text), 0) << text;
  EXPECT_FALSE(frame_->Relay().Busy());
  EXPECT_EQ(Count(Log(), "Ignored a reply without id, sender, task or content.msgcode"), 5);
  // Ten bytes and no terminating zero: read within cbData only (ASan watches the end).
  std::vector<char> bytes = {'{', '"', 'i', 'd', '"', ':', '"', '1', '"', '}'};
  COPYDATASTRUCT data{};
  data.cbData = static_cast<DWORD>(bytes.size());
  data.lpData = bytes.data();
  EXPECT_EQ(::SendMessage(main_, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
  EXPECT_EQ(Count(Log(), "Ignored a reply without id, sender, task or content.msgcode"), 6);
}

// ---- across processes --------------------------------------------------------------------------

class CompanionProcessTest : public CompanionRepliesTest {
 protected:
  void SetUp() override {
    CompanionRepliesTest::SetUp();
    records_.emplace("/tmp/vek-mainframe-dummy-XXXXXX");
  }
  void TearDown() override {
    for (DWORD pid : pids_) ::kill(static_cast<pid_t>(pid), SIGKILL);
    CompanionRepliesTest::TearDown();
  }
  // The dummy companion with the environment given (name=value), its record folder private.
  DWORD StartDummy(std::vector<std::pair<std::string, std::string>> env) {
    std::deque<testutil::ScopedEnv> scoped;
    scoped.emplace_back("DUMMY_RECORD_DIR", records_->path());
    scoped.emplace_back("DUMMY_LIFETIME_MS", "30000");
    for (const auto& [name, value] : env) scoped.emplace_back(name.c_str(), value);
    const DWORD pid = win::StartProcess(VEK_TEST_BIN_DIR "/dummycompanion", {});
    EXPECT_NE(pid, 0u);
    pids_.push_back(pid);
    return pid;
  }
  std::string File(const std::string& name, const std::string& text) {
    const std::string path = records_->path() + "/" + name;
    EXPECT_TRUE(win::WriteFileBytes(path, text));
    return path;
  }
  bool Exists(const std::string& name) { return win::PathExists(records_->path() + "/" + name); }

  std::optional<testutil::ScratchDir> records_;
  std::vector<DWORD> pids_;
};

TEST_F(CompanionProcessTest, TelemetryRelayTakesTheRecordAndReportsItsEnd) {
  const int id = Telemetry("A");
  const std::string title = ProductTexts::Name().GetString();
  const std::string replies = File(
      "replies", title + "\t{\"id\":\"{logid}\",\"sender\":\"TLMLOG\",\"task\":\"tlmlog_begin\",\"content\":{\"msgcode\":\"0\"}}\n" +
                     title + "\t{\"id\":\"{logid}\",\"sender\":\"TLMLOG\",\"task\":\"TLMLOG_END\",\"content\":{\"msgcode\":\"0\"}}\n");
  StartDummy({{"DUMMY_TITLE", "TLMLog"}, {"DUMMY_REPLY", replies}});
  ASSERT_TRUE(PumpUntil([] { return ::FindWindow(nullptr, "TLMLog") != nullptr; }));
  frame_->Relay().Send(Row(id));
  EXPECT_TRUE(PumpUntil([&] { return Handled(id) == 1; })) << "the relay's end reply";
  EXPECT_FALSE(frame_->Relay().Busy());
}

TEST_F(CompanionProcessTest, EngineHostHealthCheckArrivesFromItsProcess) {
  const std::string title = ProductTexts::Name().GetString();
  const std::string script = File(
      "script", "copydata\t" + title +
                    "\t{\"id\":\"health_check\",\"sender\":\"RidiruVI\",\"task\":\"resultmark\",\"content\":{\"msgcode\":\"-1\"}}\n");
  const DWORD pid = StartDummy({{"DUMMY_TITLE", "RidiruVI-test"}, {"DUMMY_SCRIPT", script}});
  EXPECT_TRUE(PumpUntil([this] { return scoreRoute_.StreamScoreOn(); }));
  EXPECT_TRUE(PumpUntil([&] { return Exists("dummycompanion." + std::to_string(pid) + ".script-done"); }));
}

TEST_F(CompanionProcessTest, PointerMessagesFromAnotherProgramAreDropped) {
  const std::string title = ProductTexts::Name().GetString();
  // 1137 carries a character array, 1246 a text object and 1263 (a page-frame message) a
  // request: numbers from another process would be freed as pointers. 1144 carries none and is
  // taken.
  const std::string script =
      File("script", "post\t" + title + "\t1137\t12345\t1\npost\t" + title + "\t1246\t4096\t1\npost\t" + title +
                         "\t1263\t8192\t0\npost\t" + title + "\t1144\t0\t1\n");
  const DWORD pid = StartDummy({{"DUMMY_TITLE", "foreign-sender"}, {"DUMMY_SCRIPT", script}});
  EXPECT_TRUE(PumpUntil([&] { return Exists("dummycompanion." + std::to_string(pid) + ".script-done"); }));
  EXPECT_TRUE(PumpUntil([&] { return Visible(frame_, "Homework_Dot"); })) << "1144 from another program is taken";
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Dropped message 1137 from another process"), 1);
  EXPECT_EQ(Count(log, "Dropped message 1246 from another process"), 1);
  EXPECT_EQ(Count(log, "Dropped message 1263 from another process"), 1);
  EXPECT_FALSE(Visible(frame_, "Return"));
}

TEST_F(CompanionProcessTest, RecordCommandGoesToNoPracticeWindowOfAnotherProgram) {
  PaperRow paper;
  paper.PaperID = 123;
  paper.Publish_no = "123";
  paper.Lev1_mc = "Practice";
  ASSERT_EQ(CPaperTable::insertPaper(paper), 1);
  const std::string title = ProductTexts::PageTitle("-同步练习").GetString();
  const DWORD pid = StartDummy({{"DUMMY_TITLE", title}});
  ASSERT_TRUE(PumpUntil([&] { return Exists("dummycompanion." + std::to_string(pid) + ".ready"); }));
  HWND foreign = ::FindWindow(nullptr, title.c_str());
  ASSERT_NE(foreign, nullptr);
  char* text = new char[6]{'1', '2', '3', '_', '4', '\0'};
  // The vector is never made for another program's window (ASan would report it lost).
  EXPECT_EQ(::SendMessage(main_, 1137, reinterpret_cast<WPARAM>(text), 1), 1);
  ui_.PumpUntilIdle();
  ::PostMessage(foreign, WM_CLOSE, 0, 0);
}

}  // namespace

// ---- the telemetry timer -----------------------------------------------------------------------

class TelemetryTimerTest : public CompanionProcessTest {
 protected:
  // The main window's configuration (the fixture's record, which it reads at each tick).
  void SetSwitch(const char* value) {
    ProgramConfig config = config_.Get();
    config.TLM_Flag = value;
    config_.Set(config);
  }
  void StartRelay() {
    const std::string title = ProductTexts::Name().GetString();
    const std::string replies =
        File("replies", title + "\t{\"id\":\"{logid}\",\"sender\":\"TLMLOG\",\"task\":\"tlmlog_begin\",\"content\":{\"msgcode\":\"0\"}}\n" +
                            title + "\t{\"id\":\"{logid}\",\"sender\":\"TLMLOG\",\"task\":\"TLMLOG_END\",\"content\":{\"msgcode\":\"0\"}}\n");
    StartDummy({{"DUMMY_TITLE", "TLMLog"}, {"DUMMY_REPLY", replies}});
    ASSERT_TRUE(PumpUntil([] { return ::FindWindow(nullptr, "TLMLog") != nullptr; }));
  }
  void Tick() { ui_.Advance(static_cast<std::uint64_t>(timers_.Get().tlmLogInterval) + 10, 100); }
};

TEST_F(TelemetryTimerTest, ArmedAtInitItSendsTheOldestRecordEachTick) {
  SetSwitch("1");
  const int first = Telemetry("A");
  const int second = Telemetry("B");
  StartRelay();
  Tick();
  EXPECT_TRUE(PumpUntil([&] { return Handled(first) == 1; })) << "the first tick after init";
  EXPECT_EQ(Handled(second), 0);
  Tick();
  EXPECT_TRUE(PumpUntil([&] { return Handled(second) == 1; })) << "re-armed";
}

TEST_F(TelemetryTimerTest, SwitchedOffItStopsForGood) {
  SetSwitch("0");
  const int id = Telemetry("A");
  StartRelay();
  Tick();
  EXPECT_EQ(Count(Log(), "VekGlobal::TLM_Flag is closed"), 1);
  SetSwitch("1");
  Tick();
  Tick();
  ui_.PumpUntilIdle();
  EXPECT_EQ(Handled(id), 0);
  EXPECT_EQ(Count(Log(), "VekGlobal::TLM_Flag is closed"), 1);
}
