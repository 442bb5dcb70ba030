// The staged relay TLM and library libtlm.so in a private program folder against the statistics
// endpoint fake: tasks and replies by real cross-process WM_COPYDATA between this test's window
// "Vek主窗口" and the relay's "TLMLog", the offline file across a restart, and the spool across a
// SIGKILL.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/win/copydata.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "tools/fakeservice/stats_endpoint.h"

namespace {

namespace fs = std::filesystem;
// Runs the relay as a separate process from a fresh program folder for each test and drives it
// with JSON tasks sent as window messages. The replies come back to the test's own window, whose
// handler parses them into replies_ while Pump runs the message loop. Tests therefore send, pump
// until a condition on the replies or the relay's window holds, and then look at the documents the
// fake accepted. pid_ is the relay that Pump watches and TearDown kills, so whatever ends the
// relay has to set it back to 0.
constexpr char kStart[] = "appid=a1f93c6e;gender=male;age=20;userid=stu001;devid=1;appname=Vek;channel=1;appver=5.2.1;sdkver=1.0.0.1100";
constexpr char kClient[] = "Vek主窗口";

// Members are kept as text, and one that was absent or not a string is held as empty. The id is
// therefore compared as "-2" or "24", not as a number.
struct ReplySeen {
  std::string id, task, msgcode;
};

// cJSON accepts a null object here and returns null, which is not a string, so a text that failed
// to parse gives "" instead of a crash.
std::string Member(const cJSON* o, const char* name) {
  const cJSON* m = cJSON_GetObjectItemCaseSensitive(o, name);
  return cJSON_IsString(m) ? m->valuestring : "";
}

// Every event id of the documents, in order.
std::vector<std::string> EventIds(const std::vector<std::string>& documents) {
  std::vector<std::string> ids;
  for (const std::string& d : documents) {
    cJSON* root = cJSON_Parse(d.c_str());
    // Both lookups pass null through, so a document without a body or without events, such as a
    // boot document, adds no ids.
    const cJSON* events = cJSON_GetObjectItemCaseSensitive(cJSON_GetObjectItemCaseSensitive(root, "body"), "event");
    const cJSON* holder = cJSON_GetArrayItem(events, 0);
    // The array's first element is an object keyed by session id. Each child is the event list of
    // one session, hence the two nested loops.
    for (const cJSON* list = holder ? holder->child : nullptr; list; list = list->next) {
      for (const cJSON* e = list->child; e; e = e->next) ids.push_back(Member(e, "id"));
    }
    cJSON_Delete(root);
  }
  return ids;
}

// The arguments are pasted in without JSON escaping, so pass only text that needs none. eventmsg
// is a string that itself holds JSON: for logid 11 it decodes to {"n":11}. With withFeedback false
// the needfeedback member is absent altogether, which the relay treats differently from the value
// "0".
std::string Task(int logid, const std::string& msgtype, const std::string& eventid, const char* sender = kClient,
                 bool withFeedback = true) {
  std::string t = "{\"sender\":\"" + std::string(sender) + "\",\"receiver\":\"TLMLog\",\"logid\":" + std::to_string(logid) +
                  ",\"msgtype\":\"" + msgtype + "\",\"eventid\":\"" + eventid +
                  "\",\"eventlabel\":\"Label\",\"eventmsg\":\"{\\\"n\\\":" + std::to_string(logid) +
                  "}\",\"eventduration\":0";
  if (withFeedback) t += ",\"needfeedback\":\"1\"";
  return t + "}";
}

class RelayRoad : public ::testing::Test {
 protected:
  // The endpoint has to be started before WriteSettings, which writes its URL into the relay's
  // settings. The handler is filled in before the window that points to it is made.
  void SetUp() override {
    ASSERT_TRUE(stats_.Start());
    fs::create_directories(prog_ + "/Log/TLM_AppLog");
    fs::create_directories(prog_ + "/config");
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/TLM", prog_ + "/TLM");
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/libtlm.so", prog_ + "/libtlm.so");
    WriteSettings();
    handler_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      // Replies are the only messages handled here; the rest keep their default treatment.
      if (m != WM_COPYDATA) return DefWindowProc(h, m, w, l);
      cJSON* o = cJSON_Parse(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(l)).c_str());
      replies_.push_back({Member(o, "id"), Member(o, "task"),
                          Member(cJSON_GetObjectItemCaseSensitive(o, "content"), "msgcode")});
      cJSON_Delete(o);
      return 0;
    };
    // The title matters: tasks name kClient as their sender, and that is the window the relay
    // answers.
    window_ = wintest::MakeWindow(&handler_, kClient, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  // A relay that a failed test left running is killed first, so none outlives its program folder.
  void TearDown() override {
    if (pid_) Kill();
    if (window_) DestroyWindow(window_);
  }
  void WriteSettings() {
    testutil::WriteText(prog_ + "/config/tlm.ini", "[Upload]\nEndpoint=" + stats_.BaseUrl() + "\nMask=0x5A\n");
  }
  // Pumps until done holds (true), `ms` pass or the running relay has ended (false: nothing
  // else would answer).
  bool Pump(const std::function<bool()>& done, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The condition is tested before the relay's life and the deadline, so a relay that answered
    // and then ended still counts as success.
    while (!done()) {
      // With pid_ at 0 there is no process to watch, which lets a test pump before it knows the
      // relay's id.
      if (pid_ != 0 && !win::IsProcessAlive(pid_)) {
        ADD_FAILURE() << "the relay " << pid_
                      << " ended under the test (did a program that ends the user's TLM by name run beside it?)";
        pid_ = 0;  // nothing left to end; its id may be another process's by now
        return false;
      }
      if (std::chrono::steady_clock::now() >= until) return false;
      // Waiting in short slices brings the loop back to the two checks above even when no message
      // comes.
      WaitMessageTimeout(20);
      wintest::Pump();
    }
    return true;
  }
  void Start() {
    // pid_ is set before the wait, so a relay that dies while starting ends the wait at once and
    // not after 30 seconds.
    pid_ = win::StartProcess(prog_ + "/TLM", {kStart}, prog_);
    ASSERT_NE(pid_, 0u);
    // The window of this relay (a killed one's may still be published under the same title). The
    // relay sends its start document and any spooled events before it makes its window: on a
    // loaded two-core machine that takes seconds.
    ASSERT_TRUE(Pump(
        [&] {
          HWND w = FindWindow(nullptr, "TLMLog");
          DWORD owner = 0;
          return w != nullptr && GetWindowThreadProcessId(w, &owner) != 0 && owner == pid_;
        },
        30000))
        << "the relay's window";
  }
  // Asks the relay to end in the ordinary way, so it still sends its close document. Clearing pid_
  // keeps TearDown from killing a process that is gone.
  void Close() {
    PostMessage(FindWindow(nullptr, "TLMLog"), WM_CLOSE, 0, 0);
    EXPECT_TRUE(win::WaitForProcessExit(pid_, 20000));
    pid_ = 0;
  }
  // SIGKILL gives the relay no chance to flush or close. The wait makes sure it has gone before a
  // test looks at its files or starts another relay on them.
  void Kill() {
    ::kill(static_cast<pid_t>(pid_), SIGKILL);
    win::WaitForProcessExit(pid_, 20000);
    pid_ = 0;
  }
  void Send(const std::string& task) {
    HWND relay = FindWindow(nullptr, "TLMLog");
    // Without a window the task is reported by its text and dropped; the test goes on and fails
    // without a send to a null handle.
    if (!relay) {
      ADD_FAILURE() << "no window TLMLog for the task " << task;
      return;
    }
    win::SendCopyDataText(relay, task);
  }
  // The ids of finished dolog tasks in order of arrival. Flushes end with "tlmflush_end" and are
  // not counted.
  std::vector<std::string> Ends() const {
    std::vector<std::string> ids;
    for (const ReplySeen& r : replies_)
      if (r.task == "tlmlog_end") ids.push_back(r.id);
    return ids;
  }
  // Pumps while end replies keep coming, until there are `want` of them (true); false when none
  // came for `stallMs` or the relay ended.
  bool PumpUntilEnds(std::size_t want, int stallMs = 30000) {
    // Each turn waits for one more end reply than before, so stallMs limits a single gap and not
    // the whole run. With 30000, a hundred replies arriving 10 seconds apart would still pass.
    for (std::size_t seen = Ends().size(); seen < want; seen = Ends().size()) {
      if (!Pump([&] { return Ends().size() > seen; }, stallMs)) return false;
    }
    return true;
  }

  testutil::ScratchDir dir_{"/tmp/vek-tlm-relay-XXXXXX"};
  // Built from dir_, so it has to be declared after it.
  const std::string prog_ = dir_.path() + "/prog";
  fake::StatsEndpoint stats_;
  // A member because the window is given a pointer to it and uses it until TearDown destroys the
  // window.
  wintest::Handler handler_;
  HWND window_ = nullptr;
  DWORD pid_ = 0;
  std::vector<ReplySeen> replies_;
};

TEST_F(RelayRoad, ALogThenAFlushAreAnsweredInOrderAndTheEventReachesTheEndpoint) {
  Start();
  ASSERT_EQ(stats_.Accepted().size(), 1u) << "the boot document went out before the window appeared";
  Send(Task(11, "dolog", "Event_Open"));
  Send(Task(12, "doflush", ""));
  // Each answered task gives two replies, a begin and an end, so two tasks make four.
  ASSERT_TRUE(Pump([&] { return replies_.size() >= 4; }));
  std::vector<std::string> seen;
  for (const ReplySeen& r : replies_) seen.push_back(r.task + " " + r.id + " " + r.msgcode);
  EXPECT_EQ(seen, (std::vector<std::string>{"tlmlog_begin 11 0", "tlmlog_end 11 0", "tlmflush_begin 12 0",
                                            "tlmflush_end 12 0"}));
  EXPECT_EQ(EventIds(stats_.Accepted()), std::vector<std::string>{"Event_Open"});
  EXPECT_FALSE(fs::exists(prog_ + "/tlm.pending")) << "flushed: the spool is gone";
  Close();
  // The three are the boot document, the flushed event and the close record.
  EXPECT_EQ(stats_.Accepted().size(), 3u) << "the close document";
  // The log folder starts out empty for each test, so its first entry is the file this relay
  // wrote.
  const std::string log = testutil::ReadText(fs::directory_iterator(prog_ + "/Log/TLM_AppLog")->path());
  EXPECT_NE(log.find(" [INFO] FILE:tlm_singleton.cpp"), std::string::npos);
  EXPECT_EQ(log.find("a1f93c6e"), std::string::npos) << "the appid is not logged";
}

TEST_F(RelayRoad, UnsupportedMissingMemberAndUnknownSenderTasks) {
  Start();
  // The message type is matched with its case, so "DOLOG" is unsupported. It gets a single reply
  // whose id is -2 and not the task's 21.
  Send(Task(21, "DOLOG", "E"));
  ASSERT_TRUE(Pump([&] { return !replies_.empty(); }));
  EXPECT_EQ(replies_[0].id, "-2");
  EXPECT_EQ(replies_[0].task, "tlmlog");
  EXPECT_EQ(replies_[0].msgcode, "-1");
  replies_.clear();
  Send(Task(22, "dolog", "NoFeedback", kClient, false));
  // The sender's window only decides where replies go: the event itself is still logged and
  // appears in the last check.
  Send(Task(23, "dolog", "Nobody", "no such window"));
  std::string zero = Task(24, "dolog", "Zero");
  // 18 is the length of "needfeedback":"1" with its quotes. A value of "0" is still answered,
  // unlike an absent member.
  zero.replace(zero.find("\"needfeedback\":\"1\""), 18, "\"needfeedback\":\"0\"");
  Send(zero);
  Send(Task(25, "doflush", ""));
  // Two replies each for tasks 24 and 25; 22 and 23 add none.
  ASSERT_TRUE(Pump([&] { return replies_.size() >= 4; }));
  // The condition never holds, so this just pumps for 400 ms and gives an unwanted reply time to
  // show up.
  Pump([] { return false; }, 400);
  EXPECT_EQ(Ends(), std::vector<std::string>{"24"}) << "the task without needfeedback is dropped, nobody hears of 23";
  EXPECT_EQ(EventIds(stats_.Accepted()), (std::vector<std::string>{"Nobody", "Zero"}));
}

TEST_F(RelayRoad, TasksCloseTogetherAreAllAnsweredInOrder) {
  Start();
  Send(Task(31, "dolog", "A"));
  Pump([] { return false; }, 50);
  Send(Task(32, "dolog", "B"));
  Send(Task(33, "doflush", ""));
  // Three tasks with two replies each. The lambda after the assertion runs only when it fails, and
  // lists what did arrive.
  ASSERT_TRUE(Pump([&] { return replies_.size() >= 6; })) << [&] {
    std::string got;
    for (const auto& r : replies_) got += r.id + "/" + r.task + " ";
    return got;
  }();
  EXPECT_EQ(Ends(), (std::vector<std::string>{"31", "32"}));
  EXPECT_EQ(replies_.back().task, "tlmflush_end");
  EXPECT_EQ(EventIds(stats_.Accepted()), (std::vector<std::string>{"A", "B"})) << "the flush logged no event of its own";
}

TEST_F(RelayRoad, WithTheEndpointDownEventsWaitInTheOfflineFileAndGoOutAfterARestart) {
  Start();
  // Stopped only after Start, so the boot document has gone out and the event is the first thing
  // that cannot be delivered.
  stats_.Stop();
  Send(Task(41, "dolog", "Offline"));
  Send(Task(42, "doflush", ""));
  ASSERT_TRUE(Pump([&] { return replies_.size() >= 4; }, 30000));
  EXPECT_TRUE(fs::exists(prog_ + "/tlm.log"));
  Close();
  ASSERT_TRUE(stats_.Start());
  WriteSettings();  // the fake's new port
  // After this, only what the second relay sends can satisfy the check on the event.
  stats_.Clear();
  // Start returns once the window exists, and stored documents are sent before that, so the checks
  // below need no further pumping.
  Start();
  EXPECT_EQ(EventIds(stats_.Accepted()), std::vector<std::string>{"Offline"}) << "re-sent by the new session's start";
  EXPECT_FALSE(fs::exists(prog_ + "/tlm.log"));
}

// A relay whose client is killed ends by itself, as on WM_CLOSE: the events it acknowledged go
// out with its close, and nothing stays spooled.
TEST_F(RelayRoad, ARelayWhoseClientIsKilledEndsAndSendsItsEvents) {
  // The client: a shell that starts the relay and waits for it.
  const std::string relayPid = dir_.path() + "/relay.pid";
  // In the shell's arguments "client" is $0, which makes the program $1, the start string $2 and
  // the pid file $3. The relay runs in the background as the shell's child, $! is its id, and wait
  // keeps the shell alive until it is killed.
  const DWORD client = win::StartProcess(
      "/bin/sh", {"-c", "\"$1\" \"$2\" & echo $! > \"$3\"; wait", "client", prog_ + "/TLM", kStart, relayPid}, prog_);
  ASSERT_NE(client, 0u);
  ASSERT_TRUE(Pump([&] { return FindWindow(nullptr, "TLMLog") != nullptr && !testutil::ReadText(relayPid).empty(); },
                   30000));
  // From here on Pump watches the relay, and TearDown would end it if an assertion failed.
  pid_ = static_cast<DWORD>(std::stoul(testutil::ReadText(relayPid)));
  Send(Task(7, "dolog", "Gone"));
  ASSERT_TRUE(PumpUntilEnds(1));
  ::kill(static_cast<pid_t>(client), SIGKILL);
  win::WaitForProcessExit(client, 20000);
  ASSERT_TRUE(win::WaitForProcessExit(pid_, 20000)) << "the relay runs on after its client was killed";
  pid_ = 0;
  const std::vector<std::string> ids = EventIds(stats_.Accepted());
  EXPECT_NE(std::find(ids.begin(), ids.end(), "Gone"), ids.end());
  EXPECT_FALSE(fs::exists(prog_ + "/tlm.pending"));
}

TEST_F(RelayRoad, AcknowledgedEventsSurviveASigkillExactlyOnce) {
  Start();
  constexpr int kEvents = 100;
  // Logids run from 101 to 200 and event ids from K1 to K100, so every event can be told apart
  // afterwards.
  for (int i = 1; i <= kEvents; ++i) Send(Task(100 + i, "dolog", "K" + std::to_string(i)));
  // Two cross-process replies an event: a few seconds in all on a loaded two-core machine.
  ASSERT_TRUE(PumpUntilEnds(kEvents)) << Ends().size() << " of " << kEvents << " acknowledged";
  Kill();
  EXPECT_TRUE(fs::exists(prog_ + "/tlm.pending"));
  Start();
  Send(Task(999, "doflush", ""));
  // The replies from before the kill are still in the list, so the last one is looked at and not
  // the number.
  ASSERT_TRUE(Pump([&] { return !replies_.empty() && replies_.back().task == "tlmflush_end"; }));
  std::map<std::string, int> count;
  for (const std::string& id : EventIds(stats_.Accepted())) ++count[id];
  // A hundred different ids means none was lost; the loop below then shows that none was sent
  // twice.
  EXPECT_EQ(count.size(), static_cast<std::size_t>(kEvents));
  for (const auto& [id, n] : count) EXPECT_EQ(n, 1) << id;
  EXPECT_FALSE(fs::exists(prog_ + "/tlm.pending"));
}

}  // namespace
