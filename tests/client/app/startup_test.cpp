// The program as it runs: a staged Vek started as a child process with its own machine store and
// user data folder, the fake service on loopback, the test holding the instance mutex when a
// case needs another instance. The first window is told by its published title.
#include <gtest/gtest.h>

#include <tuple>

#include "client/app/startup_order.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "tests/client/app/testutil/staged_vek.h"
#include "client/core/app_paths.h"
#include "client/core/companion_programs.h"
#include "client/db/user_tables.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "tools/fakeservice/codec.h"
#include "tools/fakeservice/signed_service.h"

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

using apptest::StagedVek;
using fake::ServiceReply;

constexpr const char* kLogin = "NorvaneVek中学-登录";
constexpr const char* kStartup = "NorvaneVek中学-启动";
constexpr const char* kMain = "NorvaneVek中学";
constexpr char kRequestKey[] = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
constexpr char kClosedAddress[] = "http://127.0.0.1:9";  // nothing listens there

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    // The request key is an installation setting: the service checks every sign with it.
    fake::SignedService::Options options;
    options.key = kRequestKey;
    service_ = std::make_unique<fake::SignedService>(server_, options);
    testutil::ScopedEnv hklm("VEK_HKLM_DIR", vek_.MachineStore());
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    RegSetValueEx(key, "RequestKey", 0, REG_SZ, reinterpret_cast<const BYTE*>(kRequestKey), sizeof kRequestKey);
    // The event reports go to a closed loopback port: no request of the program leaves the machine.
    for (const char* name : {"LogCollectorHost", "TestLogCollectorHost"}) {
      RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(kClosedAddress), sizeof kClosedAddress);
    }
    RegCloseKey(key);
    vek_.PointAt(service_->BaseUrl());
    vek_.WriteTestIni("[test]\nskip_announcement=1\n");
    // The test environment reaches the service at its plain address.
    vek_.WithDatabase([] { CConfigTable::SetValueNow("System", "EnvType", "1"); });
  }
  void TearDown() override {
    for (const char* title : {kLogin, kStartup, "Vek中学"}) {
      if (HWND w = ::FindWindow(nullptr, title)) ::PostMessage(w, WM_CLOSE, 0, 0);
    }
    vek_.WaitExit(10000);
    server_.Stop();
  }
  // An account that logs in by itself with its stored token.
  void ActiveUser(const char* token, const char* storedProductId = nullptr) {
    vek_.WithDatabase([&] {
      UserRow user;
      user.Account = "13800000021";
      user.Token = token;
      user.AutoLogin = 1;
      CUserTable::saveUser(user);
      CUserTable::setActiveUser(user.Account);
      if (storedProductId) CConfigTable::SetValueNow("System", "ProductID", storedProductId);
    });
  }
  // Closes the window by its title and expects a clean end.
  void CloseAndExpectCleanEnd(HWND window) {
    ::PostMessage(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(vek_.WaitExit(), 0);
    ExpectCleanEnd();
  }
  // The end line, then the forced end (the helpers stopped, no exit handler run under a thread
  // the program may still have running, such as the main window's network probe); no report of
  // the sanitizers.
  void ExpectCleanEnd() {
    const std::string log = vek_.Log();
    const size_t endLine = log.find("---------------Quenda.0 App End Logging---------------");
    EXPECT_NE(endLine, std::string::npos);
    if (endLine != std::string::npos) {
      EXPECT_NE(log.find("Force close program", endLine), std::string::npos) << log.substr(endLine);
    }
    std::string err = vek_.Stderr();
    EXPECT_EQ(err.find("Sanitizer"), std::string::npos) << err;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  StagedVek vek_;
};

TEST_F(StartupTest, FreshInstallationOpensTheLoginWindow) {
  ASSERT_TRUE(vek_.Start({}));
  HWND login = StagedVek::WaitForWindow(kLogin);
  ASSERT_NE(login, nullptr) << vek_.Stderr();
  EXPECT_EQ(::FindWindow(nullptr, kStartup), nullptr);
  EXPECT_EQ(service_->CallCount("m/resource/list"), 0) << "no token: nothing is asked";
  std::string log = vek_.Log();
  EXPECT_NE(log.find("---------------Quenda.0 App Start Logging---------------"), std::string::npos);
  EXPECT_NE(log.find("env type[1], 1-test, 2-hd, 3-production"), std::string::npos);
  // The machine's install date and the user's URL protocol class were written.
  {
    testutil::ScopedEnv hklm("VEK_HKLM_DIR", vek_.MachineStore());
    testutil::ScopedEnv data("XDG_DATA_HOME", vek_.UserData());
    for (auto [root, key, value] : {std::tuple{HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", "InstallDate"},
                                    std::tuple{HKEY_CLASSES_ROOT, "VEK", "URL Protocol"}}) {
      HKEY k = nullptr;
      ASSERT_EQ(RegOpenKeyEx(root, key, 0, KEY_QUERY_VALUE, &k), ERROR_SUCCESS) << key;
      EXPECT_EQ(RegQueryValueEx(k, value, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS) << value;
      RegCloseKey(k);
    }
  }
  CloseAndExpectCleanEnd(login);
}

TEST_F(StartupTest, AcceptedTokenOpensTheStartupWindowAndATermSignalEndsIt) {
  service_->Script("m/resource/list", {ServiceReply::Ok("{}")});
  ActiveUser("tok-21");
  ASSERT_TRUE(vek_.Start({}));
  ASSERT_NE(StagedVek::WaitForWindow(kStartup), nullptr) << vek_.Stderr();
  EXPECT_EQ(::FindWindow(nullptr, kLogin), nullptr);
  // The first list is the token check; the initialisation the window starts asks again.
  ASSERT_GE(service_->CallCount("m/resource/list"), 1);
  EXPECT_EQ(service_->Calls("m/resource/list")[0].Param("token"), "tok-21");
  EXPECT_EQ(service_->RejectedCount(), 0);
  vek_.Signal(SIGTERM);
  EXPECT_EQ(vek_.WaitExit(), 0);
  ExpectCleanEnd();
}

// The signal comes while the initialisation job is in the middle of its requests (a reply held
// back by the service): the program ends at once, after its end line, without running the exit
// handlers under the job.
TEST_F(StartupTest, ATermSignalDuringTheInitialisationEndsAtOnceAndCleanly) {
  service_->Script("m/resource/list", {ServiceReply::Ok("{}")});
  ServiceReply slowTips = ServiceReply::Ok(R"({"list":[]})");
  slowTips.delayMs = 30000;  // the stop of the service ends the wait
  service_->Script("system/tips-config", {slowTips});
  ActiveUser("tok-23");
  ASSERT_TRUE(vek_.Start({}));
  ASSERT_NE(StagedVek::WaitForWindow(kStartup), nullptr) << vek_.Stderr();
  for (int i = 0; i < 3000 && service_->CallCount("system/tips-config") == 0; ++i) ::usleep(10000);
  ASSERT_GE(service_->CallCount("system/tips-config"), 1) << vek_.Log();
  vek_.Signal(SIGTERM);
  EXPECT_EQ(vek_.WaitExit(), 0);
  ExpectCleanEnd();
  const std::string log = vek_.Log();
  EXPECT_NE(log.find("Force close program"), std::string::npos) << log;
  EXPECT_EQ(log.find("InitInstance() cost: "), std::string::npos) << "the job was still running";
}

TEST_F(StartupTest, StartupWindowRunsTheInitialisationAgainstTheService) {
  service_->Script("m/resource/list", {ServiceReply::Ok("{}")});
  service_->Script("system/tips-config", {ServiceReply::Ok(R"({"list":[]})")});
  ActiveUser("tok-22");
  ASSERT_TRUE(vek_.Start({}));
  HWND startup = StagedVek::WaitForWindow(kStartup);
  ASSERT_NE(startup, nullptr) << vek_.Stderr();
  std::string log;
  for (int i = 0; i < 3000 && log.find("InitInstance() cost: ") == std::string::npos; ++i) {
    ::usleep(10000);
    log = vek_.Log();
  }
  EXPECT_NE(log.find("InitInstance() cost: "), std::string::npos);
  EXPECT_GE(service_->CallCount("m/ecard/list"), 1) << "the resource list";
  EXPECT_GE(service_->CallCount("system/tips-config"), 1);
  EXPECT_GE(service_->CallCount("file/download"), 1);
  EXPECT_EQ(service_->Calls("file/download")[0].Param("key"), "pc_set_common_4_4_0");
  EXPECT_EQ(service_->RejectedCount(), 0);
  // The initialisation reported with 1141: the start-up window hands over to the main window.
  HWND main = StagedVek::WaitForWindow(kMain);
  ASSERT_NE(main, nullptr) << vek_.Stderr();
  CloseAndExpectCleanEnd(main);
  // The event reports of the run (when the machine counts as online) went to the closed port.
  log = vek_.Log();
  const std::string report = "UploadLogCollector, link:";
  for (size_t at = log.find(report); at != std::string::npos; at = log.find(report, at + 1)) {
    EXPECT_EQ(log.compare(at + report.size(), sizeof kClosedAddress - 1, kClosedAddress), 0)
        << log.substr(at, 120);
  }
}

TEST_F(StartupTest, RefusedTokenOrAnotherDeviceOpensTheLoginWindow) {
  struct Case {
    ServiceReply reply;
    const char* storedProductId;
  } cases[] = {{ServiceReply::Error(20004, "expired"), nullptr},
               {ServiceReply::Error(10000, "refused"), nullptr},
               {ServiceReply::Ok("{}"), "0000000000000000|1111111111111111"}};
  for (const Case& c : cases) {
    service_->Script("m/resource/list", {c.reply});
    ActiveUser("tok-21", c.storedProductId);
    ASSERT_TRUE(vek_.Start({}));
    HWND login = StagedVek::WaitForWindow(kLogin);
    ASSERT_NE(login, nullptr) << c.reply.code;
    EXPECT_EQ(::FindWindow(nullptr, kStartup), nullptr);
    CloseAndExpectCleanEnd(login);
  }
}

TEST_F(StartupTest, TicketOfTheUrlProtocolLogsInAndOpensTheStartupWindow) {
  // The deployment ships its address file scrambled.
  const std::string cfg = fake::ScrambledCfg("{\"servername\":\"" + service_->BaseUrl() + "\"}");
  testutil::WriteText(vek_.Program() + "/config/apprt.cfg", cfg);
  service_->Script("user/login-by-ticket", {ServiceReply::Ok(R"({"token":"tok-ticket-5"})")});
  service_->Script("user/info", {ServiceReply::Ok(R"({"raw_phone":"13900000005","name":"Li"})")});
  service_->Script("m/resource/list", {ServiceReply::Error(10000, "refused")});  // the ticket decides
  ASSERT_TRUE(vek_.Start({"VEK:ticket=T-77&from=web"}));
  ASSERT_NE(StagedVek::WaitForWindow(kStartup), nullptr) << vek_.Stderr();
  EXPECT_EQ(::FindWindow(nullptr, kLogin), nullptr);
  ASSERT_EQ(service_->CallCount("user/login-by-ticket"), 1);
  EXPECT_EQ(service_->Calls("user/login-by-ticket")[0].Param("ticket"), "T-77");
  EXPECT_NE(service_->Calls("user/login-by-ticket")[0].Param("device_code"), "")
      << "the machine's device id, gathered before the ticket login";
  ASSERT_GE(service_->CallCount("user/info"), 1) << "the ticket login's, then the initialisation's";
  EXPECT_EQ(service_->Calls("user/info")[0].Param("token"), "tok-ticket-5");
  EXPECT_EQ(testutil::ReadText(vek_.Program() + "/config/apprt.cfg"), cfg);
  std::string log = vek_.Log();
  EXPECT_NE(log.find("autologin param->VEK:ticket=***&from=web"), std::string::npos);
  EXPECT_EQ(log.find("T-77"), std::string::npos);
  EXPECT_EQ(log.find("tok-ticket-5"), std::string::npos);
  vek_.Signal(SIGTERM);
  EXPECT_EQ(vek_.WaitExit(), 0);
  ExpectCleanEnd();
  vek_.WithDatabase([] {
    CString active;
    CConfigTable::GetValue("System", "ActiveUser", active);
    EXPECT_EQ(active, "13900000005");
  });
}

TEST_F(StartupTest, RefusedTicketOpensTheLoginWindowWithTheReplysCode) {
  service_->Script("user/login-by-ticket", {ServiceReply::Error(30001, "票据无效")});
  ASSERT_TRUE(vek_.Start({"VEK:ticket=T-78&from=web"}));
  HWND login = StagedVek::WaitForWindow(kLogin);
  ASSERT_NE(login, nullptr) << vek_.Stderr();
  EXPECT_EQ(::FindWindow(nullptr, kStartup), nullptr);
  EXPECT_EQ(service_->CallCount("user/info"), 0);
  EXPECT_EQ(service_->CallCount("m/resource/list"), 0) << "a given ticket decides alone";
  std::string log = vek_.Log();
  EXPECT_NE(log.find("Request fail:user/login-by-ticket, Return Code = 30001, Return Message = 票据无效"),
            std::string::npos)
      << log;
  CloseAndExpectCleanEnd(login);
}

TEST_F(StartupTest, BatchTestSwitchOpensOnlyTheEngineTestWindow) {
  vek_.WriteTestIni("[test]\nskip_announcement=1\n[AICloud]\nrun_batch=1\n");
  ActiveUser("tok-21");
  ASSERT_TRUE(vek_.Start({}));
  HWND engine = StagedVek::WaitForWindow("Vek中学");
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(::FindWindow("EngineTest", nullptr), engine);
  EXPECT_EQ(::FindWindow(nullptr, kLogin), nullptr);
  EXPECT_EQ(::FindWindow(nullptr, kStartup), nullptr);
  EXPECT_EQ(service_->CallCount("m/resource/list"), 0);
  CloseAndExpectCleanEnd(engine);
}

TEST_F(StartupTest, RendererProcessEndsAtOnceWithoutLogMutexOrRegistry) {
  ASSERT_TRUE(vek_.Start({"--type=renderer"}));
  EXPECT_EQ(vek_.WaitExit(), 0);
  EXPECT_EQ(vek_.Log(), "");
  EXPECT_EQ(testutil::ReadText(vek_.MachineStore() + "/machine.reg").find("InstallDate"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(vek_.UserData() + "/Vek/registry"));
  ::SetLastError(ERROR_SUCCESS);
  HANDLE mutex = ::CreateMutex(nullptr, TRUE, "NorvaneVek中学");
  EXPECT_NE(::GetLastError(), ERROR_ALREADY_EXISTS);
  ::CloseHandle(mutex);
}

TEST_F(StartupTest, SecondInstanceWithoutAVisibleWindowGetsTheWarningBox) {
  ::SetLastError(ERROR_SUCCESS);
  HANDLE mutex = ::CreateMutex(nullptr, TRUE, "NorvaneVek中学");
  ASSERT_NE(::GetLastError(), ERROR_ALREADY_EXISTS);
  // The first instance shows only a hidden window; "relogin " is not "relogin".
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "FirstInstanceTest";
  ::RegisterClass(&wc);
  HWND hidden = ::CreateWindowEx(0, "FirstInstanceTest", kStartup, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  for (std::vector<std::string> args : {std::vector<std::string>{}, std::vector<std::string>{"relogin "}}) {
    ASSERT_TRUE(vek_.Start(args));
    EXPECT_EQ(vek_.WaitExit(), 0);
    EXPECT_NE(vek_.Stderr().find("[message box] NorvaneVek中学: 应用程序正在运行, 请关闭后台进程, 或者重启电脑"),
              std::string::npos)
        << vek_.Stderr();
    EXPECT_EQ(vek_.Log().find("App Start Logging"), std::string::npos);
  }
  ::DestroyWindow(hidden);
  ::CloseHandle(mutex);
}

TEST_F(StartupTest, ReloginWaitsForTheEndingInstance) {
  ::SetLastError(ERROR_SUCCESS);
  HANDLE mutex = ::CreateMutex(nullptr, TRUE, "NorvaneVek中学");
  ASSERT_NE(::GetLastError(), ERROR_ALREADY_EXISTS);
  // The earlier instance never ends: the new one gives up quietly.
  ASSERT_TRUE(vek_.Start({"relogin"}));
  EXPECT_EQ(vek_.WaitExit(), 0);
  EXPECT_EQ(vek_.Stderr().find("[message box]"), std::string::npos);
  EXPECT_EQ(vek_.Log().find("App Start Logging"), std::string::npos);
  // The earlier instance ends while the new one waits: it starts, into the login window even
  // with an accepted token.
  service_->Script("m/resource/list", {ServiceReply::Ok("{}")});
  ActiveUser("tok-21");
  ASSERT_TRUE(vek_.Start({"relogin"}));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  ::CloseHandle(mutex);
  HWND login = StagedVek::WaitForWindow(kLogin);
  ASSERT_NE(login, nullptr) << vek_.Stderr();
  EXPECT_EQ(service_->CallCount("m/resource/list"), 0);
  CloseAndExpectCleanEnd(login);
}

// The missing database ends the program at once, before any pool thread; run in a child of this
// test program, with the companion programs of other tests out of reach.
TEST(StartupEndTest, MissingDatabaseShowsTheBoxAndEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testutil::ScratchDir folder("/tmp/vek-nodb-XXXXXX");
  auto run = [&] {
    CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
    AppPaths::SetAppDirectoryForTest(folder.path().c_str());
    char program[] = "Vek";
    char* argv[] = {program, nullptr};
    VekMain(1, argv);
    std::_Exit(7);  // not reached
  };
  EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "程序文件缺失, 请重装程序");
}

}  // namespace
