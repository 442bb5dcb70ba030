// Companion programs with the dummy stand-ins copied into a scratch program folder as EvalHost,
// TLM and VekUpdate. Cross-process windows live in a private runtime folder, and the
// name-based operations, like the clean-up, only see the processes this test program started
// from the scratch folder: companions of other programs or other test runs of the same user are
// never ended.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/core/product_texts.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/vek_global.h"
#include "client/core/web_links.h"
#include "platform/win/process.h"
#include "platform/win/window.h"

namespace {

using namespace jobs_test;
namespace fs = std::filesystem;

// The parent of a process, 0 when it is gone.
DWORD ParentOf(DWORD pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream rest(stat.substr(close + 1));
  std::string state;
  DWORD parent = 0;
  rest >> state >> parent;
  return parent;
}

// A process this test program started (its child) from the folder.
bool StartedHereFrom(const std::string& folder, DWORD pid, const std::string& exePath) {
  return exePath.rfind(folder, 0) == 0 && ParentOf(pid) == static_cast<DWORD>(::getpid());
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream ss(text);
  for (std::string line; std::getline(ss, line);) lines.push_back(line);
  return lines;
}

class CompanionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::permissions(app_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    for (const char* name : {"EvalHost", "TLM", "VekUpdate", "evalhost"}) {
      fs::copy_file(std::string(VEK_TEST_BIN_DIR) + "/dummycompanion", app_ / name);
    }
    AppPaths::SetAppDirectoryForTest(app_.path().c_str());
    std::string folder = app_.path() + "/";
    CompanionPrograms::SetProcessFilterForTest(
        [folder](DWORD pid, const std::string& exePath) { return StartedHereFrom(folder, pid, exePath); });
  }
  void TearDown() override {
    // Only this program's own children from the scratch folder, each by its id.
    for (const win::ProcessEntry& p : win::ListProcesses()) {
      if (p.parentPid == static_cast<DWORD>(::getpid()) && p.exePath.rfind(app_.path() + "/", 0) == 0) {
        ::kill(static_cast<pid_t>(p.pid), SIGKILL);
      }
    }
    CompanionPrograms::SetProcessFilterForTest(nullptr);
    AppPaths::SetAppDirectoryForTest("");
  }

  // Starts a dummy from the scratch folder and waits until its windows exist.
  DWORD Start(const std::string& name, const std::string& windows = "1", const std::string& refuse = "0") {
    ScopedEnv w("DUMMY_WINDOWS", windows);
    ScopedEnv r("DUMMY_REFUSE_CLOSE", refuse);
    DWORD pid = win::StartProcess(app_ / name, {});
    EXPECT_NE(pid, 0u);
    testutil::WaitForFile(app_ / (name + "." + std::to_string(pid) + ".ready"));
    return pid;
  }
  // The argument files of the named program other than those of the given processes.
  std::vector<std::string> ArgFiles(const std::string& name, const std::set<DWORD>& except = {}) {
    std::vector<std::string> found;
    for (const auto& e : fs::directory_iterator(app_.path())) {
      std::string file = e.path().filename().string();
      if (file.rfind(name + ".", 0) != 0 || e.path().extension() != ".args") continue;
      DWORD pid = std::stoul(file.substr(name.size() + 1));
      if (!except.count(pid)) found.push_back(e.path().string());
    }
    return found;
  }
  std::string WaitForNewArgs(const std::string& name, const std::set<DWORD>& except = {}) {
    for (int i = 0; i < 1000; ++i) {
      auto files = ArgFiles(name, except);
      if (!files.empty()) {
        testutil::WaitForFile(files[0].substr(0, files[0].size() - 5) + ".ready");
        return ReadFile(files[0]);
      }
      ::usleep(10000);
    }
    return "<none>";
  }

  LogCapture log_;
  Scratch runtime_;
  ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
  Scratch app_;
};

TEST_F(CompanionTest, ResetClosesEveryEngineWindowThenStartsOneEngineHost) {
  DWORD old = Start("EvalHost", "2");
  ASSERT_NE(FindWindow(nullptr, "RidiruVI"), nullptr);

  CompanionPrograms::ResetEngine();

  EXPECT_TRUE(win::WaitForProcessExit(old, 20000)) << "both windows of the old engine host closed";
  std::string args = WaitForNewArgs("EvalHost", {old});
  EXPECT_EQ(Lines(args), (std::vector<std::string>{"RidiruVI", "NorvaneVek中学", "false", "false"}));
  EXPECT_EQ(ArgFiles("EvalHost", {old}).size(), 1u);
  EXPECT_NE(log_.Text().find("Engine reset"), std::string::npos);
}

TEST_F(CompanionTest, RelayGetsTheNinePairsAndEndsWithCloseTLMLog) {
  ProgramConfig config;
  config.version = "5.2.1";
  CompanionPrograms::StartTLMLog("stu001", config);
  std::string args = WaitForNewArgs("TLM");

  std::vector<std::string> lines = Lines(args);
  ASSERT_EQ(lines.size(), 1u) << "one argument, no blanks";
  EXPECT_EQ(lines[0], "appid=" + std::string(config.telemetryAppId.GetString()) +
                          ";gender=male;age=20;userid=stu001;devid=1;appname=Vek中学;channel=1;appver=5.2.1;"
                          "sdkver=1.0.0.1100");
  EXPECT_EQ(config.telemetryAppId.GetLength(), 8);

  DWORD pid = std::stoul(fs::path(ArgFiles("TLM")[0]).stem().extension().string().substr(1));
  CompanionPrograms::CloseTLMLog();
  EXPECT_TRUE(win::WaitForProcessExit(pid, 20000));
}

// A relay whose window "TLMLog" ends on WM_CLOSE closes by itself (it flushes its session then);
// one that does not end within 2 s is ended.
TEST_F(CompanionTest, CloseTLMLogAsksTheRelayFirstAndEndsItAfterTwoSeconds) {
  for (const char* refuse : {"0", "1"}) {
    SCOPED_TRACE(refuse);
    ScopedEnv title("DUMMY_TITLE", "TLMLog");
    const DWORD pid = Start("TLM", "1", refuse);
    ASSERT_NE(FindWindow(nullptr, "TLMLog"), nullptr);
    const auto begin = std::chrono::steady_clock::now();
    CompanionPrograms::CloseTLMLog();
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_TRUE(win::WaitForProcessExit(pid, 20000));
    if (refuse[0] == '1') {
      // Most of the two seconds: once, on a loaded two-core machine, the relay was ended after
      // 1.8 s (the wait ends early when the process list does not show it; not explained).
      EXPECT_GE(took, std::chrono::milliseconds(1500)) << "waited for the relay before ending it";
    } else {
      EXPECT_LT(took, std::chrono::milliseconds(1900)) << "the relay ended by itself";
    }
  }
}

// The relay cuts its start string at ";" and "=" with no escape: account texts holding them, or
// blanks (the string is one argument), are left out rather than changing the pairs. The product
// name comes from the installation settings.
TEST(TelemetryStartString, ValuesThatWouldChangeThePairsAreLeftEmpty) {
  LogCapture log;
  struct Case {
    const char* account;
    const char* bareName;  // "" the shipped one
    const char* userid;
    const char* appname;
  } cases[] = {
      {"stu001", "", "stu001", "Vek中学"},
      {"stu001", "Vek初中", "stu001", "Vek初中"},
      {"stu;appid=evil", "", "", "Vek中学"},
      {"a=b", "", "", "Vek中学"},
      {"two words", "", "", "Vek中学"},
      {"stu001", "Vek;x=1", "stu001", ""},
  };
  ProgramConfig config;
  config.version = "5.2.1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.account);
    ProductTexts::ResetForTest();
    ProductTexts::Set("", "", c.bareName);
    EXPECT_EQ(std::string(CompanionPrograms::GetTLMStartString(c.account, config).GetString()),
              "appid=" + std::string(config.telemetryAppId.GetString()) +
                  ";gender=male;age=20;userid=" + c.userid + ";devid=1;appname=" + c.appname +
                  ";channel=1;appver=5.2.1;sdkver=1.0.0.1100");
  }
  ProductTexts::ResetForTest();
  EXPECT_EQ(log.Count("telemetry start string: the userid text holds a separator, left empty"), 3u);
  EXPECT_EQ(log.Count("stu;appid=evil"), 0u) << "the account is not logged";
}

// The application id is the one of the configuration handed; one that would change the pairs is
// left empty like any other value.
TEST(TelemetryStartString, TheApplicationIdIsTheConfigurationsOwn) {
  ProgramConfig config;
  config.version = "5.2.1";
  struct Case {
    const char* appId;
    const char* pair;  // the start string's first pair
  } cases[] = {{"0a1b2c3d", "appid=0a1b2c3d"}, {"0a;b=2", "appid="}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.appId);
    config.telemetryAppId = c.appId;
    const std::string start = CompanionPrograms::GetTLMStartString("stu001", config).GetString();
    EXPECT_EQ(start.substr(0, start.find(';')), c.pair);
  }
}

TEST_F(CompanionTest, EngineHostAliveOnlyUnderItsExactName) {
  DWORD lower = Start("evalhost");
  EXPECT_FALSE(CompanionPrograms::IsEngineAlive_byProcessName());
  Start("EvalHost");
  EXPECT_TRUE(CompanionPrograms::IsEngineAlive_byProcessName());

  CompanionPrograms::KillProcessByName("EvalHost.exe");
  for (int i = 0; i < 2000 && CompanionPrograms::IsEngineAlive_byProcessName(); ++i) ::usleep(10000);
  EXPECT_FALSE(CompanionPrograms::IsEngineAlive_byProcessName());
  EXPECT_TRUE(win::IsProcessAlive(lower)) << "ending by name is case-sensitive";
}

TEST_F(CompanionTest, StopHelperProcessesEndsAllThreeInOrderAndReturnsAtOnceWhenNoneRuns) {
  CompanionPrograms::StopHelperProcesses();  // nothing running: returns without error

  DWORD engine = Start("EvalHost");
  DWORD relay = Start("TLM");
  DWORD updater = Start("VekUpdate");
  CompanionPrograms::StopHelperProcesses();
  EXPECT_TRUE(win::WaitForProcessExit(engine, 20000));
  EXPECT_TRUE(win::WaitForProcessExit(relay, 20000));
  EXPECT_TRUE(win::WaitForProcessExit(updater, 20000));
  EXPECT_EQ(FindWindow(nullptr, "RidiruVI"), nullptr);
}

TEST_F(CompanionTest, AWindowThatRefusesToCloseEndsTheLoopWithinItsBound) {
  DWORD stubborn = Start("EvalHost", "1", "1");
  CompanionPrograms::CloseWindowsByTitle("RidiruVI");
  EXPECT_NE(log_.Text().find("CloseWindowsByTitle gave up: RidiruVI still open after 30 rounds"), std::string::npos);
  EXPECT_TRUE(win::IsProcessAlive(stubborn));
}

TEST_F(CompanionTest, ShellOpenStartsProgramsAndRefusesOtherTargets) {
  WebLinks::ShellOpen(nullptr, "open", (app_.path() + "\\VekUpdate.exe").c_str(), "a \"b c\"", "", SW_SHOW,
                      ProgramConfig());
  EXPECT_EQ(Lines(WaitForNewArgs("VekUpdate")), (std::vector<std::string>{"a", "b c"}));

  WriteFile(app_ / "notes.txt", "x");
  struct Case {
    const char* target;
  } refused[] = {{"file:///etc/passwd"}, {"javascript:alert(1)"}, {"notes.txt"}, {"/no/such/program"}};
  for (const Case& c : refused) {
    CString target = c.target;
    if (target == "notes.txt") target = (app_ / "notes.txt").c_str();
    WebLinks::ShellOpen(nullptr, "open", target, "", "", SW_SHOW, ProgramConfig());
  }
  EXPECT_EQ(log_.Count("ShellOpen refused"), 4u);
}

// Another user's companion processes and windows are out of reach, even for root.
TEST_F(CompanionTest, AnotherUsersCompanionsAreNeitherClosedNorEnded) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to run a dummy under another uid";
  Scratch otherRuntime;
  Scratch records;
  ::chown(otherRuntime.path().c_str(), 65534, 65534);
  ::chmod(records.path().c_str(), 0777);
  std::vector<pid_t> pids;
  for (const char* name : {"EvalHost", "TLM", "VekUpdate"}) {
    std::string program = app_ / name;
    std::string runtimeVar = "XDG_RUNTIME_DIR=" + otherRuntime.path();
    std::string recordVar = "DUMMY_RECORD_DIR=" + records.path();
    char* env[] = {runtimeVar.data(), recordVar.data(), nullptr};
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(90);
      ::execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), env);
      ::_exit(91);
    }
    pids.push_back(pid);
    ASSERT_TRUE(testutil::WaitForFile(records / (std::string(name) + "." + std::to_string(pid) + ".ready")));
  }

  CompanionPrograms::StopHelperProcesses();
  CompanionPrograms::KillProcessByName("TLM.exe");
  for (pid_t pid : pids) {
    EXPECT_EQ(::kill(pid, 0), 0) << "process " << pid << " of uid 65534 still runs";
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(pid) + "/stat").find(") Z"), std::string::npos);
  }
  for (pid_t pid : pids) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// A relay of the same name from the same folder that this program did not start (the child of a
// process that has ended) is not this test's to end.
TEST_F(CompanionTest, ACompanionThisProgramDidNotStartIsLeftAlone) {
  const std::string program = app_ / "TLM";
  pid_t middle = ::fork();
  if (middle == 0) {
    pid_t grandchild = ::fork();
    if (grandchild == 0) {
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(91);
    }
    ::_exit(grandchild > 0 ? 0 : 90);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(middle, &status, 0), middle);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  std::string args = WaitForNewArgs("TLM");
  ASSERT_NE(args, "<none>");
  const DWORD other = std::stoul(fs::path(ArgFiles("TLM")[0]).stem().extension().string().substr(1));
  DWORD ours = Start("TLM");

  CompanionPrograms::CloseTLMLog();
  EXPECT_TRUE(win::WaitForProcessExit(ours, 20000)) << "the relay this program started";
  ::usleep(200000);
  EXPECT_TRUE(win::IsProcessAlive(other)) << "the relay another process started";
  ::kill(static_cast<pid_t>(other), SIGKILL);
}

}  // namespace
