// The shutdown steps, the relogin restart, the end of the process and the logout with its
// questions, against the staged database and the fake service.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/window_openers_front.h"
#include "client/app/app_context.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "client/app/single_instance.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/companion_programs.h"
#include "client/core/homework_time.h"
#include "client/core/message_window.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/db/upload_tables.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/dui/harness.h"
#include "platform/win/sync.h"

using namespace DuiLib;

namespace {

// Drains this thread's queue, a WM_QUIT of a closed application window included.
void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
}

class ShutdownTest : public ::testing::Test {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};  // restored after the test
  void SetUp() override {
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    factory_ = &frameFactory_;
    factory_->UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    context_.openers = WindowOpeners(factory_);
    // No companion program of this user is ended by the tests.
    CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
  }
  void TearDown() override {
    for (const char* title : {"NorvaneVek中学-启动", "LoadingFrameWnd"}) {
      while (HWND w = ::FindWindow(nullptr, title)) ::DestroyWindow(w);
    }
    Pump();
    CloseInstanceMutex();
    CSrvInterface::shuttingDown = false;
    CSrvInterface::uiStarted = false;
    CSrvInterface::startupWndCreated = false;
    CFrameFactory::SetRestartProgramForTest("");
    apptest::EndOnlyOwnProcesses();
  }

  CFrameFactory frameFactory_;  // the test's own window factory
  CFrameFactory* factory_ = nullptr;
  jobs_test::LogCapture log_;
};

TEST_F(ShutdownTest, StepsCloseTheLoadingWindowHideEveryWindowAndReleaseTheMutex) {
  ASSERT_TRUE(CheckSingleInstance(1, false));
  WindowOpeners(factory_).OpenStartup();
  HWND startup = ::FindWindow(nullptr, "NorvaneVek中学-启动");
  ASSERT_NE(startup, nullptr);
  ASSERT_TRUE(::IsWindowVisible(startup));
  bool startupVisible = true, loadingVisible = true;
  CMessageWindow::Post(nullptr, [&] {
    factory_->RunShutdownSteps(false);
    startupVisible = ::IsWindowVisible(startup);
    loadingVisible = ::IsWindowVisible(CFrameFactory::LoadingWindow());
  });
  // The loading window the shutdown found is closed with -1.
  EXPECT_EQ(WindowOpeners(factory_).ShowLoading(nullptr, 0, 0), -1);
  EXPECT_FALSE(startupVisible);
  EXPECT_FALSE(loadingVisible);
  EXPECT_TRUE(CSrvInterface::shuttingDown.load());
  // Shutting down: no further loading window.
  EXPECT_EQ(WindowOpeners(factory_).ShowLoading(nullptr, 0, 0), -1);

  ::SetLastError(ERROR_SUCCESS);
  HANDLE mutex = ::CreateMutex(nullptr, TRUE, "NorvaneVek中学");
  EXPECT_NE(::GetLastError(), ERROR_ALREADY_EXISTS) << "the instance mutex is closed";
  ::CloseHandle(mutex);
  std::string text = log_.Text();
  ASSERT_NE(text.find("Shutdown begin"), std::string::npos);
  EXPECT_GT(text.find("Shutdown end"), text.find("Shutdown begin"));
}

TEST_F(ShutdownTest, ReloginStartsOneProcessWithTheSingleArgumentRelogin) {
  testutil::ScratchDir records("/tmp/vek-relogin-XXXXXX");
  const std::string program = records / "Vek";
  std::filesystem::copy_file(VEK_TEST_BIN_DIR "/dummycompanion", program);
  testutil::ScopedEnv recordDir("DUMMY_RECORD_DIR", records.path());
  testutil::ScopedEnv lifetime("DUMMY_LIFETIME_MS", "10000");
  CFrameFactory::SetRestartProgramForTest(program);
  factory_->RunShutdownSteps(true);

  std::vector<std::string> args;
  for (int i = 0; i < 1000 && args.empty(); ++i) {
    for (const auto& entry : std::filesystem::directory_iterator(records.path())) {
      if (entry.path().extension() == ".ready") {
        std::string stem = entry.path().string();
        args.push_back(testutil::ReadText(stem.substr(0, stem.size() - 6) + ".args"));
      }
    }
    if (args.empty()) ::usleep(10000);
  }
  ASSERT_EQ(args.size(), 1u) << "one process started";
  EXPECT_EQ(args[0], "relogin\n");
  if (HWND restarted = ::FindWindow(nullptr, "Vek")) ::PostMessage(restarted, WM_CLOSE, 0, 0);
}

TEST(ShutdownEndTest, ShutdownEndsTheProcessWithZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
        AppContext context;
        InstallFrameMakers(context);
        CMessageWindow::Instance();
        CFrameFactory factory;
        factory.UseFrameMakers(&context.frameMakers);
        WindowOpeners(&factory).Shutdown(false);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- logout ----------------------------------------------------------------------------------

// The factory with the end of the process recorded instead of done.
class RecordingShutdownFactory : public CFrameFactory {
 public:
  void Shutdown(bool relogin) override { shutdowns.push_back(relogin); }
  std::vector<bool> shutdowns;
};

class LogoutTest : public NetFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};  // restored after the test
  void SetUp() override {
    NetFixture::SetUp();
    InstallFrameMakers(context_);
    CMessageWindow::Instance();
    context_.openers = WindowOpeners(&factory_);
    factory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    factory_.UseResourceRows(&context_.resourceRows);  // as the start-up hands the run's
    UserRow user;
    user.Account = "13800000009";
    user.Token = "tok-9";
    CUserTable::saveUser(user);
    CUserTable::setActiveUser(user.Account);
    session_.SetAccount(user);  // the session of the request services the factory is handed
    factory_.UseRequests(&requests_);
    ResourceRow resource;
    resource.Account = user.Account;
    context_.resourceRows.SetCurrentUserInfo(resource);
    service_->Script("user/logout", {fake::ServiceReply::Ok("{}")});
  }
  void TearDown() override {
    NetFixture::TearDown();
  }
  void PendingUpload() {
    UploadRecRow row;
    row.UserID = "13800000009";
    row.HomeworkID = "h1";
    CHomeworkTime idle;  // no homework timed
    ASSERT_GT(CRecDataForUpload::insert(row, idle), 0);
  }
  std::string ActiveAccount() { return Text("select Value from Config where Section='System' and Entry='ActiveUser'"); }

  CUiHarness ui_;
  RecordingShutdownFactory factory_;
};

TEST_F(LogoutTest, PendingUploadsAskFirst) {
  struct Case {
    const char* button;
    int result;
    int logoutCalls;
  } cases[] = {{"OKButton", 1, 0}, {"CancelButton", 0, 1}};  // "再等一会", "马上退出"
  PendingUpload();
  for (const Case& c : cases) {
    std::string question;
    CMessageWindow::Post(nullptr, [&] {
      HWND box = ::FindWindow("ConfirmFrame", nullptr);
      ASSERT_NE(box, nullptr);
      CPaintManagerUI& pm = apptest::FrameOf(box)->PaintManager();
      question = pm.FindControl("Message")->GetText();
      EXPECT_EQ(pm.FindControl("OKButton")->GetText(), "再等一会");
      apptest::PostClick(pm, c.button);
    });
    EXPECT_EQ(context_.openers.Logout(), c.result) << c.button;
    EXPECT_EQ(question, "{g 1}录音上传中...{/g}");
    EXPECT_EQ(service_->CallCount("user/logout"), c.logoutCalls) << c.button;
  }
  EXPECT_EQ(factory_.shutdowns, std::vector<bool>{true});
  EXPECT_EQ(ActiveAccount(), "");
}

TEST_F(LogoutTest, LogsOutAndRestartsIntoTheLogin) {
  EXPECT_EQ(context_.openers.Logout(), 0);
  ASSERT_EQ(service_->CallCount("user/logout"), 1);
  EXPECT_EQ(service_->Calls("user/logout").back().Param("token"), "tok-9");
  EXPECT_EQ(ActiveAccount(), "");
  EXPECT_EQ(factory_.shutdowns, std::vector<bool>{true});
}

TEST_F(LogoutTest, AfterTheAccountWasClosedNoLogoutIsSent) {
  CSrvInterface::accountClosed = true;
  EXPECT_EQ(context_.openers.Logout(), 0);
  EXPECT_EQ(service_->CallCount("user/logout"), 0);
  EXPECT_EQ(ActiveAccount(), "");
  EXPECT_EQ(factory_.shutdowns, std::vector<bool>{true});
}

TEST_F(LogoutTest, WithoutNetworkOnlyTheNoticeIsShown) {
  static const NetworkTest offline([] { return false; });  // outlives the factory's use
  requests_.network = &offline;  // the network test of the request services the factory is handed
  std::string notice;
  RECT seen{};
  CMessageWindow::Post(nullptr, [&] {
    HWND toast = ::FindWindow("NorvVekWarningWnd", "WarningFrame");
    ASSERT_NE(toast, nullptr);
    seen = apptest::RectOf(toast);
    notice = apptest::FrameOf(toast)->PaintManager().FindControl("WarnMsg")->GetText();
    ui_.Clock().Advance(2000);
  });
  EXPECT_EQ(context_.openers.Logout(), 0);
  EXPECT_EQ(notice, "无网络连接，请检查后重试");
  EXPECT_EQ(seen.right - seen.left, 370);
  EXPECT_EQ(seen.bottom - seen.top, 100);
  EXPECT_EQ(service_->CallCount("user/logout"), 0);
  EXPECT_EQ(ActiveAccount(), "13800000009");
  EXPECT_TRUE(factory_.shutdowns.empty());
}

}  // namespace
