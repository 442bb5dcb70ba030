#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <regex>
#include <thread>

#include "client/core/event_reports.h"
#include "client/core/machine_info.h"
#include "client/db/resource_rows.h"
#include "client/server/log_collector.h"
#include "tests/client/server/testutil/net_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// Holds requests inside a route handler until the test opens it.
class Gate {
 public:
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait_for(lock, std::chrono::seconds(30), [this] { return open_; });
  }
  void Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    cv_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool open_ = false;
};

// The machine's facts the reports carry: one record for the whole program, since the installed
// receiver keeps it past each test.
MachineFactsRecord& Facts() {
  static auto* facts = new MachineFactsRecord;
  return *facts;
}
// The same for the program's configuration and the signed-in session the reports carry.
ProgramConfigRecord& Config() {
  static auto* config = new ProgramConfigRecord;
  return *config;
}
SignedInSessionRecord& Session() {
  static auto* session = new SignedInSessionRecord;
  return *session;
}
// The account's resource rows, over that session, whose active item the reports carry.
ResourceRows& Rows() {
  static auto* rows = new ResourceRows(&Session());
  return *rows;
}
ResourceRow Active() { return Rows().GetCurrentUserInfo(); }

bool WaitFor(const std::function<bool()>& done, int ms = 10000) {
  auto end = Clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

class LogCollectorTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    LogCollector::SetLogCollectorHosts((server_.BaseUrl() + "/test").c_str(), (server_.BaseUrl() + "/prod").c_str());
    Config().Set(ProgramConfig{});
    Config().Update([](ProgramConfig& c) { c.version = "5.1.0"; });
    MachineFacts facts;
    facts.osDescription = "Debian 12; Linux";
    facts.physicalMemoryGiB = 15.5;
    facts.deviceId = "P9";
    Facts().Set(facts);
    Session().SetAccountName("stu01");
    MachineInfo::SetCpuBrandForTest("Intel(R) Core(TM) i5");
    ResourceRow entry;
    entry.EngineArea = "广东 省";
    entry.ResID = "res/7";
    Rows().SetCurrentUserInfo(entry);
    server_.AddRoute("POST", "/prod/log_collector", [this](const fake::Request&) {
      if (hold_) gate_.Wait();
      return fake::Reply::Text(200, "ok");
    });
  }
  void TearDown() override {
    gate_.Open();
    server_.Stop();
    EXPECT_TRUE(WaitFor([] { return LogCollector::ReportsInFlight() == 0; }));
    MachineInfo::SetCpuBrandForTest("");
    LogCollector::SetLogCollectorHosts("", "");
    NetFixture::TearDown();
  }
  std::vector<std::string> Bodies(const std::string& path = "/prod/log_collector") {
    std::vector<std::string> bodies;
    for (const fake::Request& r : server_.Requests("POST", path)) bodies.push_back(r.body);
    return bodies;
  }

  bool hold_ = false;
  Gate gate_;
};

TEST_F(LogCollectorTest, StandardQueryEncodesEveryTextInOrder) {
  LogCollector::ReportRecord record{"解压 失败 a+b", "Event Type 中", "", "cdn"};
  EXPECT_TRUE(LogCollector::CollectUploadLog(record, Facts().Get(), Config().Get(), "stu01", Active(), &network_));
  std::vector<std::string> bodies = Bodies();
  ASSERT_EQ(bodies.size(), 1u);
  std::regex expected(
      "area=%E5%B9%BF%E4%B8%9C\\+%E7%9C%81&resourceid=res%2F7"
      "&error_info=%E8%A7%A3%E5%8E%8B\\+%E5%A4%B1%E8%B4%A5\\+a%2Bb&type=Event\\+Type\\+%E4%B8%AD"
      "&version=5.1.0&system=Debian\\+12%3B\\+Linux&account_id=stu01"
      "&date_time=\\d{4}-\\d\\d-\\d\\d\\+\\d\\d%3A\\d\\d%3A\\d\\d&set_id=&location=4&productid=P9"
      "&download_link_type=cdn&cpu_type=Intel&cpu_desc=Intel%28R%29\\+Core%28TM%29\\+i5"
      "&system_bits=64&phy_mem=15.50");
  EXPECT_TRUE(std::regex_match(bodies[0], expected)) << bodies[0];
  std::string line = "UploadLogCollector, link:" + server_.BaseUrl() + "/prod/log_collector, param:" + bodies[0] +
                     ", resp:ok";
  EXPECT_NE(Log().find(line), std::string::npos) << Log();
}

TEST_F(LogCollectorTest, ProcessorKindFromTheBrand) {
  struct Case {
    const char* brand;
    const char* type;
  } cases[] = {{"Intel(R) Xeon", "Intel"},   {"Pentium Gold", "Intel"}, {"AMD Ryzen 7", "AMD"},
               {"amd epyc", "AMD"},          {"ARM Cortex-A72", "Others"}};
  for (const Case& c : cases) {
    MachineInfo::SetCpuBrandForTest(c.brand);
    server_.ClearRecords();
    LogCollector::CollectUploadLog({"", "t", "1", ""}, Facts().Get(), Config().Get(), "stu01", Active(), &network_);
    std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 1u) << c.brand;
    EXPECT_NE(bodies[0].find(std::string("&cpu_type=") + c.type + "&"), std::string::npos) << bodies[0];
  }
}

TEST_F(LogCollectorTest, TestVersionUsesTheTestHost) {
  server_.AddRoute("POST", "/test/log_collector", [](const fake::Request&) { return fake::Reply::Text(200, "t"); });
  Config().Update([](ProgramConfig& c) { c.testVersion = true; });
  EXPECT_EQ(LogCollector::GetLogCollectorUrl(true), CString((server_.BaseUrl() + "/test/log_collector").c_str()));
  EXPECT_TRUE(LogCollector::CollectUploadLog({"", "t", "1", ""}, Facts().Get(), Config().Get(), "stu01", Active(), &network_));
  EXPECT_EQ(Bodies("/test/log_collector").size(), 1u);
  EXPECT_TRUE(Bodies().empty());
}

TEST_F(LogCollectorTest, WithoutNetworkNothingIsSentOrLogged) {
  const NetworkTest offline([] { return false; });
  EXPECT_FALSE(
      LogCollector::CollectUploadLog({"e", "t", "1", "cdn"}, Facts().Get(), Config().Get(), "stu01", Active(), &offline));
  EXPECT_EQ(server_.CallCount("POST", "/prod/log_collector"), 0);
  EXPECT_EQ(Log().find("UploadLogCollector"), std::string::npos);
}

TEST_F(LogCollectorTest, PreparedQueryLogsTheOutcome) {
  server_.Script("POST", "/prod/log_collector", {fake::Reply::Text(200, "fine"), fake::Reply::Text(500, "down")});
  LogCollector::UploadLogCollector("click=1&ad=a+b", false);
  LogCollector::UploadLogCollector("click=2", false);
  std::vector<std::string> bodies = Bodies();
  EXPECT_EQ(bodies, (std::vector<std::string>{"click=1&ad=a+b", "click=2"}));
  std::string log = Log();
  std::string link = server_.BaseUrl() + "/prod/log_collector";
  EXPECT_NE(log.find("UploadLogCollector, link:" + link + ", param:click=1&ad=a+b, resp:fine, success=true"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("UploadLogCollector, link:" + link + ", param:click=2, resp:, success=false"), std::string::npos)
      << log;

  // The asynchronous form sends the same query from its own thread.
  server_.Script("POST", "/prod/log_collector", {});
  LogCollector::UploadLogCollectorAsync("click=3", false);
  EXPECT_TRUE(WaitFor([this] { return Count(Log(), "param:click=3, resp:ok, success=true") == 1; }));
}

TEST_F(LogCollectorTest, TrackEventReturnsWhileTheReplyIsHeld) {
  hold_ = true;
  EventReports reports;
  LogCollector::InstallLogCollector(reports, Facts(), Config(), Session(), Rows(), network_);
  reports.TrackEvent("Event_Engine_Crash", "gone", "P1", "", "unused");
  // The call came back while the service still holds the reply.
  ASSERT_TRUE(WaitFor([this] { return server_.CallCount("POST", "/prod/log_collector") == 1; }));
  EXPECT_EQ(LogCollector::ReportsInFlight(), 1);
  EXPECT_EQ(Log().find("UploadLogCollector"), std::string::npos);
  gate_.Open();
  EXPECT_TRUE(WaitFor([this] { return Log().find("UploadLogCollector, link:") != std::string::npos; }));
  EXPECT_TRUE(WaitFor([] { return LogCollector::ReportsInFlight() == 0; }));
  std::string body = Bodies().at(0);
  EXPECT_NE(body.find("&error_info=gone&type=Event_Engine_Crash&"), std::string::npos) << body;
  EXPECT_NE(body.find("&set_id=P1&location=4&"), std::string::npos) << body;
  // The installed receiver's records give the machine's facts, the version and the account.
  EXPECT_NE(body.find("&system=Debian+12%3B+Linux&"), std::string::npos) << body;
  EXPECT_NE(body.find("&system_bits=64&phy_mem=15.50"), std::string::npos) << body;
  EXPECT_NE(body.find("&version=5.1.0&"), std::string::npos) << body;
  EXPECT_NE(body.find("&account_id=stu01&"), std::string::npos) << body;
}

// Each report reads the records when it is made: a later sign-in, active item, version or test
// switch is what the next report carries.
TEST_F(LogCollectorTest, InstalledReceiverFollowsTheRecordsItWasGiven) {
  server_.AddRoute("POST", "/test/log_collector", [](const fake::Request&) { return fake::Reply::Text(200, "t"); });
  EventReports reports;
  LogCollector::InstallLogCollector(reports, Facts(), Config(), Session(), Rows(), network_);
  Session().SetAccountName("stu02");
  ResourceRow later;
  later.ID = "item-8";
  later.EngineArea = "east";
  later.ResID = "res/8";
  Rows().SetCurrentUserInfo(later);
  Config().Update([](ProgramConfig& c) {
    c.version = "5.2.0";
    c.testVersion = true;
  });
  reports.TrackEvent("Event_Later", "", "", "");
  ASSERT_TRUE(WaitFor([this] { return Bodies("/test/log_collector").size() == 1u; }));
  const std::string body = Bodies("/test/log_collector")[0];
  EXPECT_NE(body.find("&version=5.2.0&"), std::string::npos) << body;
  EXPECT_NE(body.find("&account_id=stu02&"), std::string::npos) << body;
  EXPECT_EQ(body.find("area=east&resourceid=res%2F8&"), 0u) << body;
  EXPECT_TRUE(Bodies().empty()) << "the test switch picks the test host";
  EXPECT_TRUE(WaitFor([] { return LogCollector::ReportsInFlight() == 0; }));
}

TEST_F(LogCollectorTest, BurstKeepsAtMostFourInFlightAndLogsTheDrops) {
  hold_ = true;
  EventReports reports;
  LogCollector::InstallLogCollector(reports, Facts(), Config(), Session(), Rows(), network_);
  for (int i = 0; i < 40; ++i) reports.TrackEvent("Event_Burst", "", std::to_string(i).c_str(), "");
  for (int i = 0; i < 10; ++i) LogCollector::UploadLogCollectorAsync("burst=1", false);
  EXPECT_EQ(LogCollector::ReportsInFlight(), LogCollector::kMaxReportsInFlight);
  ASSERT_TRUE(WaitFor([this] { return server_.CallCount("POST", "/prod/log_collector") == 4; }));
  std::string log = Log();
  EXPECT_EQ(Count(log, "TrackEvent dropped, 4 reports in flight: Event_Burst"), 36);
  EXPECT_EQ(Count(log, "UploadLogCollectorAsync dropped, 4 reports in flight: burst=1"), 10);
  gate_.Open();
  EXPECT_TRUE(WaitFor([] { return LogCollector::ReportsInFlight() == 0; }));
  EXPECT_EQ(server_.CallCount("POST", "/prod/log_collector"), 4);

  // Slots free again once the reports ended.
  reports.TrackEvent("Event_After", "", "", "");
  EXPECT_TRUE(WaitFor([this] { return server_.CallCount("POST", "/prod/log_collector") == 5; }));
}

// The reports go to the receiver of the run that bound them: before its binding, and on another
// run's receiver, nothing is posted.
TEST_F(LogCollectorTest, OnlyTheBoundReceiverPostsAndNotBeforeItIsBound) {
  EventReports reports, other;
  reports.TrackEvent("Event_Early", "", "", "");
  LogCollector::InstallLogCollector(reports, Facts(), Config(), Session(), Rows(), network_);
  other.TrackEvent("Event_Other", "", "", "");
  reports.TrackEvent("Event_Bound", "", "", "cdn");
  ASSERT_TRUE(WaitFor([] { return LogCollector::ReportsInFlight() == 0; }));
  ASSERT_EQ(Bodies().size(), 1u);
  const std::string body = Bodies()[0];
  EXPECT_NE(body.find("&type=Event_Bound&"), std::string::npos) << body;
  EXPECT_NE(body.find("&download_link_type=cdn&"), std::string::npos) << body;
  // Unbound again, a report is dropped: no report starts.
  reports.Bind(nullptr);
  reports.TrackEvent("Event_Unbound", "", "", "");
  EXPECT_EQ(LogCollector::ReportsInFlight(), 0);
  EXPECT_TRUE(WaitFor([] { return LogCollector::ReportsInFlight() == 0; }));
  EXPECT_EQ(Bodies().size(), 1u);
}

TEST_F(LogCollectorTest, ProgramExitsWithReportsPending) {
  hold_ = true;
  std::string program = std::string(VEK_TEST_BIN_DIR) + "/log_report_exit";
  std::string host = server_.BaseUrl() + "/prod";
  std::string logFolder = dir_ + "/child-log";
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(pipeFds[0], 0);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execl(program.c_str(), program.c_str(), host.c_str(), logFolder.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[0]);
  // Once its report reached the service (which holds the reply), the program is told to end.
  bool sent = WaitFor([this] { return server_.CallCount("POST", "/prod/log_collector") >= 1; });
  close(pipeFds[1]);
  EXPECT_TRUE(sent);
  int status = -1;
  bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 20000);
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  EXPECT_TRUE(ended) << "the program waited for its reports";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "0: ended with its report in flight";
}

}  // namespace
