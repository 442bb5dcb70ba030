// The engine host's tasks in flight: answered to their windows when the host that took them ends,
// forgotten once their reply is read, and the host started again once for its end.
#include "client/scoring/engine_host_watch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/core/companion_programs.h"
#include "client/core/score_route_record.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/score_error_text.h"
#include "platform/win/clock.h"
#include "tests/client/core/testutil/jobs.h"
#include "tests/client/scoring/testutil/scoring_fixture.h"
#include "tests/evalhost/testutil/peer.h"

namespace {

class EngineHostWatchTest : public scoring_test::ScoringTest {
 protected:
  void SetUp() override {
    ScoringTest::SetUp();
    UseWatch(MakeWatch());
  }
  // A watch whose hosts are the test's stand-ins.
  std::unique_ptr<EngineHostWatch> MakeWatch() {
    EngineHostWatch::Hosts hosts;
    hosts.alive = [this](DWORD pid) { return dead_.count(pid) == 0; };
    hosts.restart = [this] { ++restarts_; };
    hosts.stopped = [this](DWORD pid) { return stopped_.count(pid) != 0; };
    hosts.end = [this](DWORD pid) { ended_.push_back(pid); };
    hosts.hostProcess = [this] { return hostProcess_; };
    hosts.processorMs = [this](DWORD pid, std::uint64_t* ms) {
      *ms = cpuMs_[pid];
      return true;
    };
    return std::make_unique<EngineHostWatch>(std::move(hosts));
  }
  void TearDown() override {
    win::SetClock(nullptr);
    scores_.hostWatch = nullptr;
    watch_.reset();
    ScoringTest::TearDown();
  }
  // The test's own watch, handed to the routes through the score services.
  void UseWatch(std::unique_ptr<EngineHostWatch> watch) {
    watch_ = std::move(watch);
    scores_.hostWatch = watch_.get();
  }

  // A "domark" of the asking window to the engine host window.
  std::shared_ptr<TaskResource> Send(evalhost_test::Peer& asking, const char* category = "read_sentence") {
    auto task = std::make_shared<TaskResource>();
    task->wavPath = "C:\\rec\\a.wav";
    task->pprPath = "C:\\ppr\\a.ppr";
    task->category = category;
    EngineUtil::SendMarkTask(asking.hwnd(), "RidiruVI", task, scores_);
    return task;
  }
  // The engine host's process ends (the test's own process stands in for it).
  void HostEnds() { dead_.insert(static_cast<DWORD>(::getpid())); }
  // The watch's answers that reached the window.
  std::vector<evalhost_test::Received> Answers(const evalhost_test::Peer& window) {
    PumpUntil([] { return false; }, 20);
    return window.of("resultmark");
  }

  static DWORD Self() { return static_cast<DWORD>(::getpid()); }

  std::set<DWORD> dead_;
  std::set<DWORD> stopped_;  // hosts stopped by a signal
  std::vector<DWORD> ended_;  // stopped hosts the watch ended (and started again)
  DWORD hostProcess_ = 0;     // the engine host process that runs without a window
  std::map<DWORD, std::uint64_t> cpuMs_;  // the hosts' processor time
  int restarts_ = 0;
  std::unique_ptr<EngineHostWatch> watch_;
};

TEST_F(EngineHostWatchTest, TheTasksOfAHostThatEndedAreAnsweredAndTheHostStartedOnce) {
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer exam("Vek-练习模式");
  evalhost_test::Peer practice("Vek-practice");
  const auto first = Send(exam);
  const auto second = Send(practice, "read_chapter");
  ASSERT_EQ(engine.of("domark").size(), 2u);
  EXPECT_EQ(watch_->Outstanding(), 2);

  // A host that lives keeps its tasks, however long they take.
  EXPECT_EQ(watch_->Check(), 0);
  EXPECT_TRUE(Answers(exam).empty());
  EXPECT_EQ(restarts_, 0);

  HostEnds();
  EXPECT_EQ(watch_->Check(), 2);
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(watch_->Outstanding(), 0);
  struct Case {
    const evalhost_test::Peer* window;
    std::shared_ptr<TaskResource> task;
    const char* category;
  } cases[] = {{&exam, first, "read_sentence"}, {&practice, second, "read_chapter"}};
  for (const Case& c : cases) {
    const std::vector<evalhost_test::Received> answers = Answers(*c.window);
    ASSERT_EQ(answers.size(), 1u) << c.category;
    EXPECT_EQ(answers[0]["id"], c.task->id.GetString());
    EXPECT_EQ(answers[0]["sender"], "RidiruVI");
    EXPECT_EQ(answers[0].c("msgcode"), std::to_string(EngineHostWatch::kHostLostCode));
    EXPECT_EQ(answers[0].c("category"), c.category);
    EXPECT_EQ(answers[0].c("resultxml"), "");
  }
  // What the student reads: what happened, that the recording is kept, what to do.
  const std::string text = ScoreErrorText(EngineHostWatch::kHostLostCode).str();
  EXPECT_NE(text.find("录音已保留"), std::string::npos) << text;
  EXPECT_NE(text.find("重试"), std::string::npos) << text;

  // Nothing is answered twice, and the ended host is started again only once.
  EXPECT_EQ(watch_->Check(), 0);
  EXPECT_EQ(restarts_, 1);
  EXPECT_EQ(Answers(exam).size(), 1u);
}

// The watch's own restart follows the route record the start-up started it with: while the answers
// go online no host is started again, once they go to the engine host it is.
TEST_F(EngineHostWatchTest, TheRestartFollowsTheRouteRecordTheWatchWasStartedWith) {
  jobs_test::LogCapture log;
  ScoreRouteRecord route;
  for (const bool online : {true, false}) {
    route.SetStreamScoreOn(online);
    // A watch whose restart is its own (only whether the host lives is the test's).
    EngineHostWatch::Hosts hosts;
    hosts.alive = [this](DWORD pid) { return dead_.count(pid) == 0; };
    UseWatch(std::make_unique<EngineHostWatch>(std::move(hosts)));
    watch_->Start(&route);
    dead_.clear();
    evalhost_test::Peer asking("Vek-练习模式");
    {
      evalhost_test::Peer engine("RidiruVI");
      Send(asking);
    }
    HostEnds();
    const size_t before = log.Count("Engine reset");
    EXPECT_EQ(watch_->Check(), 1) << online;
    // The reset runs on a job of the program's executor: looked for a while when none is due.
    const bool reset = PumpUntil([&] { return log.Count("Engine reset") > before; }, online ? 300 : 10000);
    EXPECT_EQ(reset, !online) << online;
  }
}

TEST_F(EngineHostWatchTest, ATaskWhoseReplyWasReadIsNotAnsweredAgain) {
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer asking("Vek-练习模式");
  const auto before = Send(asking);
  const auto answered = Send(asking);
  const auto after = Send(asking);
  // The host's reply to the second task, read by the window's reply reader: the host runs its
  // tasks in order, so the first is done with too.
  EngineReply reply;
  const CString text = EngineUtil::BuildResultText(answered->id, "resultmark", "RidiruVI", "", "<r/>", "0", "", "4.5",
                                                   "read_sentence", "", "", "", "");
  ASSERT_EQ(EngineUtil::ParseEngineReply(text, reply, watch_.get()), 0);
  EXPECT_EQ(watch_->Outstanding(), 1);
  HostEnds();
  EXPECT_EQ(watch_->Check(), 1);
  const std::vector<evalhost_test::Received> answers = Answers(asking);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], after->id.GetString());
  (void)before;
}

TEST_F(EngineHostWatchTest, OnlyScoringTasksToTheHostAreWatched) {
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer asking("Vek-练习模式");
  // The health check waits for no reply; other texts to the host and replies to windows are no tasks.
  EngineUtil::SendHealthCheck(scores_, nullptr);
  EngineUtil::SendTaskText(engine.hwnd(), EngineUtil::PrintTaskMessage({{"id", "x"}, {"task", "taskparse"}}, {}),
                           watch_.get());
  EngineUtil::SendTaskText(asking.hwnd(), EngineUtil::BuildDomarkText("y", "Vek", "a.wav", "a.ppr", "read_word", ""),
                           watch_.get());
  EXPECT_EQ(watch_->Outstanding(), 0);
  // A window gone before the host ended gets nothing; the host is still started again.
  auto gone = std::make_unique<evalhost_test::Peer>("Vek-gone");
  Send(*gone);
  gone.reset();
  HostEnds();
  EXPECT_EQ(watch_->Check(), 1);
  EXPECT_EQ(restarts_, 1);
  EXPECT_TRUE(Answers(asking).empty());
}

TEST_F(EngineHostWatchTest, AHostEndedForTheClientsExitIsNeitherAnsweredNorStartedAgain) {
  evalhost_test::Peer asking("Vek-练习模式");
  {
    evalhost_test::Peer engine("RidiruVI");
    Send(asking);
    CompanionPrograms::StopHelperProcesses();  // closes the host window as the exit does
  }
  HostEnds();
  EXPECT_EQ(watch_->Check(), 0);
  EXPECT_EQ(restarts_, 0);
  EXPECT_EQ(watch_->Outstanding(), 0);
  EXPECT_TRUE(Answers(asking).empty());
  // A host started again ends the exit's state: its end is answered as any other.
  CompanionPrograms::StartEvalHost("RidiruVI", "Vek");  // no program in the test's folder: nothing runs
  EXPECT_FALSE(CompanionPrograms::StoppingHelperProcesses());
}

TEST_F(EngineHostWatchTest, ATaskPastTheHostsOwnWaitIsLetGo) {
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer asking("Vek-follow");
  Send(asking);  // a window whose replies are not read through the watched readers
  clock.Advance(600000);
  const auto late = Send(asking);
  clock.Advance(1);  // the first is past the host's 600 s wait: answered or given up by the host
  HostEnds();
  EXPECT_EQ(watch_->Check(), 1);
  win::SetClock(nullptr);
  const std::vector<evalhost_test::Received> answers = Answers(asking);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], late->id.GetString());
}

TEST_F(EngineHostWatchTest, AHostStoppedAtLooksTwoSecondsApartIsEndedAndItsTasksAnswered) {
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer asking("Vek-练习模式");
  const auto task = Send(asking);
  // Stopped for a moment and continued (a shell's suspend and resume): its task stays.
  stopped_.insert(Self());
  EXPECT_EQ(watch_->Check(), 0);
  clock.Advance(1500);
  stopped_.clear();
  EXPECT_EQ(watch_->Check(), 0);
  // Stopped again: the count starts anew, and a loaded machine's slow looks change nothing of it.
  stopped_.insert(Self());
  clock.Advance(1000);
  EXPECT_EQ(watch_->Check(), 0);
  clock.Advance(1999);
  EXPECT_EQ(watch_->Check(), 0);
  EXPECT_TRUE(ended_.empty());
  clock.Advance(1);
  EXPECT_EQ(watch_->Check(), 1);
  win::SetClock(nullptr);
  // The host is ended (and started again by its end), once; no second start for the same host.
  EXPECT_EQ(ended_, std::vector<DWORD>{Self()});
  EXPECT_EQ(restarts_, 0);
  EXPECT_EQ(watch_->Outstanding(), 0);
  const std::vector<evalhost_test::Received> answers = Answers(asking);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], task->id.GetString());
  EXPECT_EQ(answers[0].c("msgcode"), std::to_string(EngineHostWatch::kHostLostCode));
  EXPECT_NE(answers[0].c("msgstr").find("stopped"), std::string::npos) << answers[0].c("msgstr");
}

TEST_F(EngineHostWatchTest, ATaskNoHostWindowTookWaitsOnTheHostProcessThatRuns) {
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  evalhost_test::Peer asking("Vek-练习模式");
  // No host process at all: nothing is kept, the window's own wait answers.
  const auto none = Send(asking);
  EXPECT_EQ(watch_->Outstanding(), 0);
  // A host runs and publishes no window (a stopped one is not found): the task, given its id,
  // is answered once the host is seen stopped for the bound, or at once when it is gone.
  hostProcess_ = 4242;
  stopped_.insert(4242);
  const auto unsent = Send(asking);
  EXPECT_FALSE(unsent->id.IsEmpty());
  EXPECT_EQ(watch_->Outstanding(), 1);
  EXPECT_EQ(watch_->Check(), 0);
  clock.Advance(2000);
  EXPECT_EQ(watch_->Check(), 1);
  EXPECT_EQ(ended_, std::vector<DWORD>{4242});
  hostProcess_ = 4343;  // a host that starts and dies before its window is up
  const auto starting = Send(asking, "read_chapter");
  EXPECT_EQ(watch_->Check(), 0);
  dead_.insert(4343);
  EXPECT_EQ(watch_->Check(), 1);
  EXPECT_EQ(restarts_, 1);
  win::SetClock(nullptr);
  const std::vector<evalhost_test::Received> answers = Answers(asking);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[0]["id"], unsent->id.GetString());
  EXPECT_EQ(answers[1]["id"], starting->id.GetString());
  EXPECT_EQ(answers[1].c("category"), "read_chapter");
  for (const auto& a : answers) EXPECT_EQ(a.c("msgcode"), std::to_string(EngineHostWatch::kHostLostCode));
  (void)none;
}

TEST_F(EngineHostWatchTest, AHostWhoseEngineMakesNoProgressIsEndedAndASlowOneIsNot) {
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  evalhost_test::Peer engine("RidiruVI");
  evalhost_test::Peer asking("Vek-练习模式");
  const auto task = Send(asking, "read_chapter");
  // A slow host on a loaded machine: a twentieth of a processor, for five minutes.
  EXPECT_EQ(watch_->Check(), 0);
  for (int step = 0; step < 30; ++step) {
    clock.Advance(10000);
    cpuMs_[Self()] += 500;
    ASSERT_EQ(watch_->Check(), 0) << step;
  }
  EXPECT_TRUE(ended_.empty());
  // Its engine never returns: the host only polls for the end, a few milliseconds a second.
  for (int step = 0; step < 5; ++step) {
    clock.Advance(10000);
    cpuMs_[Self()] += 40;
    ASSERT_EQ(watch_->Check(), 0) << step;
  }
  clock.Advance(9999);
  EXPECT_EQ(watch_->Check(), 0);
  clock.Advance(1);
  EXPECT_EQ(watch_->Check(), 1);  // 60 s without a second of processor time
  EXPECT_EQ(ended_, std::vector<DWORD>{Self()});
  EXPECT_EQ(restarts_, 0);
  win::SetClock(nullptr);
  const std::vector<evalhost_test::Received> answers = Answers(asking);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0]["id"], task->id.GetString());
  EXPECT_EQ(answers[0].c("msgcode"), std::to_string(EngineHostWatch::kHostLostCode));
  EXPECT_NE(answers[0].c("msgstr").find("no progress"), std::string::npos) << answers[0].c("msgstr");
}

TEST_F(EngineHostWatchTest, AnIdleHostWhoseTasksWindowsAreGoneIsLeftAlone) {
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  evalhost_test::Peer engine("RidiruVI");
  {
    // The window closed before it read its reply: the host answered it and waits, idle.
    evalhost_test::Peer asking("Vek-closed");
    Send(asking);
  }
  EXPECT_EQ(watch_->Check(), 0);
  clock.Advance(60000);
  EXPECT_EQ(watch_->Check(), 0);
  EXPECT_TRUE(ended_.empty());
  EXPECT_EQ(restarts_, 0);
  EXPECT_EQ(watch_->Outstanding(), 0) << "nothing anyone waits for is kept";
}

}  // namespace

// The look the watch queues on the UI thread answers the tasks of a host that ended; a look still
// queued when its watch is gone (a test's watch, a window's end) finds nothing and touches nothing.
TEST_F(EngineHostWatchTest, TheQueuedLookAnswersForItsWatchAndNothingOnceTheWatchIsGone) {
  for (const bool kept : {true, false}) {
    SCOPED_TRACE(kept ? "the watch kept" : "the watch gone");
    UseWatch(MakeWatch());
    restarts_ = 0;
    dead_.clear();
    win::ManualClock clock(1000);
    win::SetClock(&clock);
    evalhost_test::Peer asking("Vek-练习模式");
    {
      evalhost_test::Peer engine("RidiruVI");
      Send(asking);  // queues the watch's look, 500 ms of the platform clock on
    }
    HostEnds();
    if (!kept) {
      scores_.hostWatch = nullptr;
      watch_.reset();
    }
    clock.Advance(1000);
    const bool answered = PumpUntil([&] { return !asking.of("resultmark").empty(); }, kept ? 5000 : 1500);
    win::SetClock(nullptr);
    EXPECT_EQ(answered, kept);
    EXPECT_EQ(restarts_, kept ? 1 : 0);
  }
}
