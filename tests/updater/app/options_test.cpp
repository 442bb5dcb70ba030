// The updater's options from its command line, the re-launch arguments and the action on each
// exit code (the client started, left alone or ended; the reboot asked for).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/win/file.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "updater/app/options.h"
#include "updater/app/process.h"

namespace fs = std::filesystem;
using namespace vekupdate;

TEST(UpdaterOptionsTest, CommandLinesReadAsTheirOptionsAndDefaults) {
  struct Case {
    std::string line;
    std::string appName, appDirectory, clientPath;
    int network, detection, autoRun;
    bool launch;
  } cases[] = {
      {"VekUpdate --AppName=Vek.exe --AppDirectory=/opt/my vek/\\ --DetectionTimeout=2500", "Vek.exe",
       "/opt/my vek/\\", "/opt/my vek/\\Vek.exe", 60000, 2500, 0, true},
      {"VekUpdate --AppDirectory=/opt/a-b --NetworkTimeout=0", "Vek.exe", "/opt/a-b", "/opt/a-b\\Vek.exe", 60000, 1500,
       0, true},
      {"--AutoRun=1 --DisAllowLaunch=1 --NetworkTimeout=x --DetectionTimeout=700 --Other=ignored", "Vek.exe", "", "",
       60000, 700, 1, false},
      {"--AppName=" + std::string(32, 'n') + " --AppDirectory=/d", "Vek.exe", "/d", "/d\\Vek.exe", 60000, 1500, 0, true},
      {"--AppName=" + std::string(31, 'n') + " --AppDirectory=" + std::string(260, 'p'), std::string(31, 'n'), "", "",
       60000, 1500, 0, true},
  };
  for (const Case& c : cases) {
    UpdaterOptions& o = UpdaterOptions::Read(c.line);
    EXPECT_EQ(o.AppName(), c.appName) << c.line;
    if (!c.appDirectory.empty()) {
      EXPECT_EQ(o.AppDirectory(), c.appDirectory) << c.line;
      EXPECT_EQ(o.ClientPath(), c.clientPath) << c.line;
    } else {
      EXPECT_EQ(o.AppDirectory(), ModuleDirectory()) << c.line << ": refused or missing: the updater's folder";
    }
    EXPECT_EQ(o.NetworkTimeout(), c.network) << c.line;
    EXPECT_EQ(o.DetectionTimeout(), c.detection) << c.line;
    EXPECT_EQ(o.AutoRun(), c.autoRun) << c.line;
    EXPECT_EQ(o.IsLaunchAllowed(), c.launch) << c.line;
  }
  const auto map = ParseCommandLine("prog --A=x y --B= --C=-1");
  EXPECT_EQ(map.at(""), "prog");
  EXPECT_EQ(map.at("A"), "x y");
  EXPECT_EQ(map.at("B"), "");
  EXPECT_EQ(map.at("C"), "-1");
  UpdaterOptions::Destroy();
  EXPECT_THROW(UpdaterOptions::Instance(), std::logic_error);
}

TEST(UpdaterOptionsTest, RelaunchArgumentsCarryTheOptionsAndParseBack) {
  UpdaterOptions& o = UpdaterOptions::Read("--AppName=Vek.exe --AppDirectory=/opt/my vek/ --RequestURL=http://127.0.0.1:9/ "
                                           "--UpdateID=120");
  const std::string args = o.BuildRelaunchArguments(1);
  EXPECT_EQ(args, "--AutoRun=1 --AppName=Vek.exe --AppDirectory=/opt/my vek/ --RequestURL=http://127.0.0.1:9/ "
                  "--NetworkTimeout=60000 --DetectionTimeout=1500 --UpdateID=120");
  UpdaterOptions& again = UpdaterOptions::Read(args);
  EXPECT_EQ(again.AutoRun(), 1);
  EXPECT_EQ(again.AppDirectory(), "/opt/my vek/");
  EXPECT_EQ(again.UpdateId(), 120);
  UpdaterOptions::Destroy();
}

// Started by the product (no address named), the updater asks the production service over TLS;
// an address a test build names is used as given.
TEST(UpdaterOptionsTest, TheQueryGoesOverHttpsUnlessTheCommandLineNamesItsAddress) {
  EXPECT_EQ(UpdaterOptions::Read("--AppName=Vek.exe --AppDirectory=/opt/vek/ --DetectionTimeout=1500").RequestUrl(),
            "https://api.norvanevek.cn");
  EXPECT_EQ(UpdaterOptions::Read("--AppName=Vek.exe --RequestURL=http://127.0.0.1:9/").RequestUrl(),
            "http://127.0.0.1:9/");
  UpdaterOptions::Destroy();
}

namespace {

// A program folder whose client is the dummy companion under the name "Vek".
class ClientFolder {
 public:
  ClientFolder() {
    fs::copy_file(VEK_TEST_BIN_DIR "/dummycompanion", dir_ / name_);
    env_ = std::make_unique<testutil::ScopedEnv>("DUMMY_RECORD_DIR", dir_.path());
    life_ = std::make_unique<testutil::ScopedEnv>("DUMMY_LIFETIME_MS", "20000");
  }
  // Waits for the killed clients to be gone: a process just killed is still listed for a moment,
  // and the next case's restart would take it for a running client and start none.
  ~ClientFolder() {
    for (DWORD pid : win::FindProcessesByName(name_)) win::KillProcess(pid);
    WaitRunning(0);
    UpdaterOptions::Destroy();
  }
  void Options(const char* extra) {
    UpdaterOptions::Read("--AppName=" + name_ + ".exe --AppDirectory=" + dir_.path() + "/" + (*extra ? " " : "") + extra);
  }
  int Running() const { return static_cast<int>(win::FindProcessesByName(name_).size()); }
  // Up to 30 s: a sanitised program started on a loaded two-core machine can take seconds to show.
  bool WaitRunning(int n) const {
    for (int i = 0; i < 3000 && Running() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return Running() == n;
  }
  const testutil::ScratchDir& dir() const { return dir_; }

 private:
  testutil::ScratchDir dir_{"/tmp/vek-update-client-XXXXXX"};
  std::string name_ = "VekClient" + std::to_string(::getpid());
  std::unique_ptr<testutil::ScopedEnv> env_, life_;
};

}  // namespace

TEST(UpdaterExitCodeTest, ExitCodesRestartLeaveOrEndTheClient) {
  struct Case {
    int code;
    const char* extra;
    bool runningBefore;
    int runningAfter;
  } cases[] = {
      {10, "", false, 0}, {0, "", false, 0}, {3, "--DisAllowLaunch=1", false, 0},
      {2, "", false, 1},  {1, "", true, 1},  {8, "", true, 0},
  };
  for (const Case& c : cases) {
    ClientFolder client;
    client.Options(c.extra);
    if (c.runningBefore) {
      RestartClient();
      ASSERT_TRUE(client.WaitRunning(1)) << c.code;
    }
    HandleExitCode(c.code);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(client.WaitRunning(c.runningAfter)) << "exit code " << c.code << " " << c.extra;
  }
}

TEST(UpdaterExitCodeTest, RebootRunsTheRebootCommand) {
  ClientFolder client;
  client.Options("");
  const std::string mark = client.dir() / "rebooted";
  SetRebootCommand({"/bin/sh", "-c", "touch '" + mark + "'"});
  HandleExitCode(9);
  EXPECT_TRUE(win::PathExists(mark));
  EXPECT_EQ(client.Running(), 0) << "a reboot starts no client";
  SetRebootCommand({"/bin/false"});
  EXPECT_EQ(RebootComputer(), 0);
  SetRebootCommand({"/nonexistent/reboot"});
  EXPECT_EQ(RebootComputer(), 0);
  SetRebootCommand({"systemctl", "reboot"});
}
