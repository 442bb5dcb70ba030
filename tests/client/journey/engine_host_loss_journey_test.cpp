// The engine host ends while it scores an answer of the read-aloud paper: the student is told at
// once, the recording stays on disk, a new host is started, and at the paper's end the kept
// recording is scored again by that host.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/client/journey/testutil/student_journey.h"

namespace journey {
namespace {

namespace fs = std::filesystem;

class EngineHostLossJourney : public StudentJourney {
 protected:
  EngineHostLossJourney() { name_ = "engine-host-loss"; }
  std::vector<std::string> ClientEnvironment() const override { return {HubCache()}; }

  // The journey's engine host processes.
  std::vector<pid_t> Hosts() const {
    std::vector<pid_t> out;
    std::error_code ec;
    for (pid_t pid : Others()) {
      const fs::path exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec);
      if (!ec && exe.filename().string().rfind("EvalHost", 0) == 0) out.push_back(pid);
      ec.clear();
    }
    return out;
  }

  // The recordings of the installation with audio in them.
  int Recordings() const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(program_ + "/userdata/record", ec)) {
      if (e.path().extension() == ".wav" && fs::file_size(e.path(), ec) > 44 + 32000) ++n;
    }
    return n;
  }

  const std::string paper_id_ = "(select PaperID from Paper where Publish_no = '5001')";
};

TEST_F(EngineHostLossJourney, TheStudentIsToldTheRecordingIsKeptAndTheRestartedHostScoresTheRetry) {
  SignInToTheCatalogue("13800000001", "demo1234");
  ASSERT_FALSE(Failed());
  ChooseTheLocalEngine();
  ASSERT_FALSE(Failed());
  Step("paper-open", [&] {
    ASSERT_TRUE(Click("Examine_WorkItem_5001", kMain));
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Has(kExam) || rep.ShowsText("我知道了"); }, 60000, &r))
        << r.Texts();
    ASSERT_NO_FATAL_FAILURE(DismissTheGuide());
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.Find("PlayBtn", kExam) != nullptr; }, 20000, &r)) << r.Texts();
  });
  ASSERT_FALSE(Failed());
  WaitForTheEngine();
  ASSERT_FALSE(Failed());
  pid_t host = -1;
  Step("one-host", [&] {
    const std::vector<pid_t> hosts = Hosts();
    ASSERT_EQ(hosts.size(), 1u) << "one engine host runs";
    host = hosts[0];
  });
  ASSERT_FALSE(Failed());
  StartThePaper();
  ASSERT_FALSE(Failed());
  Step("host-ends-mid-task", [&] {
    // The host's first task begins with the speech model's load and check (seconds): it ends while
    // it scores the first answer, as soon as the answer was sent to it.
    const auto start = Clock::now();
    while (LogTail(400).find("Send task to engine[") == std::string::npos) {
      ASSERT_LT(MsSince(start), 60000) << "the first answer was never sent to the engine host";
      Desktop::Pause(50);
    }
    ASSERT_EQ(::kill(host, SIGKILL), 0);
    const auto killed = Clock::now();
    // The item window tells the student what happened and what to do, while the paper goes on.
    Report r;
    ASSERT_TRUE(WaitFor([](const Report& rep) { return rep.ShowsText("评分引擎意外退出, 录音已保留, 请稍后重试"); }, 15000,
                        &r))
        << "no word of the engine host's end:\n" << r.Texts() << LogTail(30);
    Figure("host_end_to_message", MsSince(killed));
    Shot("host-lost");
    EXPECT_TRUE(r.Has(kExam)) << "the paper is still open";
    // Nothing was stored for the answer, and its recording is on disk for the retry.
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + paper_id_), 0)
        << "the host answered before it ended: " << SqlRows("select ItemID, Score from HistoryScore");
    EXPECT_GE(Recordings(), 1) << "the answer's recording is gone";
  });
  ASSERT_FALSE(Failed());
  Step("host-started-again", [&] {
    Report r;
    const auto start = Clock::now();
    for (;;) {
      const std::vector<pid_t> hosts = Hosts();
      if (hosts.size() == 1 && hosts[0] != host) break;
      ASSERT_LT(MsSince(start), 30000) << "no new engine host was started";
      Desktop::Pause(250);
    }
  });
  ASSERT_FALSE(Failed());
  // The paper plays to its end; the later answers go to the new host, and the kept recording is
  // sent again with the wait for the scores.
  PlayToTheResults(2, 5);
  ASSERT_FALSE(Failed());
  Step("every-answer-scored", [&] {
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + paper_id_), 5)
        << SqlRows("select ItemID, Score, MaxScore from HistoryScore where PaperID = " + paper_id_);
    // The answer the first host took was sent again and scored by the second: no answer is 0.
    EXPECT_EQ(SqlInt("select count(*) from HistoryScore where PaperID = " + paper_id_ + " and Score > 0"), 5)
        << SqlRows("select ItemID, Score, MaxScore from HistoryScore where PaperID = " + paper_id_);
    EXPECT_NE(LogTail(1 << 20).find("Retry task, taskid:"), std::string::npos) << "the kept recording was not sent again";
    std::printf("[journey %s] stored scores (item, score, full marks):\n%s", Name().c_str(),
                SqlRows("select ItemID, Score, MaxScore from HistoryScore where PaperID = " + paper_id_).c_str());
  });
}

}  // namespace
}  // namespace journey
