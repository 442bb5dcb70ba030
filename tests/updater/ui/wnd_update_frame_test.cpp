// The update window against the fake update service on a manual clock: the offer and its pages
// through download and installation, the forced and the skipped offer, a scheduled resumption,
// download and installation failures, the time-outs, and the exit codes they end with.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/dui/harness.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "updater/app/options.h"
#include "updater/app/process.h"
#include "updater/run/run_updater.h"
#include "updater/db/local_db.h"
#include "updater/handler/update_handler.h"
#include "updater/infra/request_pool.h"
#include "updater/infra/ui_task_window.h"
#include "updater/infra/work_dirs.h"
#include "updater/query/update_request.h"
#include "updater/state/shared_update_state.h"
#include "tests/updater/testutil/fake_update.h"
#include "tests/updater/testutil/updater_key.h"
#include "updater/ui/wnd_update_frame.h"

namespace fs = std::filesystem;
using namespace DuiLib;
using namespace vekupdate;

namespace {

using updatertest::Put;
using updatertest::Slurp;

class UpdateFrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    UpdateQuerySettings settings = GetUpdateQuerySettings();
    settings.requestUrl = site_.BaseUrl();
    SetUpdateQuerySettings(settings);
    StartRequestPool(2);
    UiTaskWindow::Instance();
    InitSkinResources();
    updatertest::InstallDatabase(app_.path(), VEK_STAGED_DB, 120);
    ASSERT_TRUE(updatertest::SetUpdaterKey(site_.PublicKey()));
    // The stand-in client under a name of this test alone: the installation ends it by name.
    fs::copy_file(VEK_TEST_BIN_DIR "/dummycompanion", app_ / client_);
    UpdateHandler::SetAutostartFolder(autostart_.path());
    UpdateHandler::ClearRunOnce();
    Options("");
    SetExitCode(0);
  }
  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
    ui_.PumpUntilIdle();
    StopClient();
    UpdateHandler::ClearRunOnce();
    StopRequestPool();
    SetUpdateQuerySettings(saved_);
    UpdaterOptions::Destroy();
    SetAppDir("");
  }
  void Options(const std::string& extra) {
    UpdaterOptions::Read("VekUpdate --AppName=" + client_ + ".exe --AppDirectory=" + app_.path() + "/ --RequestURL=" +
                         site_.BaseUrl() + extra);
    SetAppDir(app_.path());
  }
  CWndUpdateFrame* Open() {
    frame_ = new CWndUpdateFrame;
    frame_->Handler().SetCompanionNames({});
    window_ = frame_->CreateFrame();
    EXPECT_NE(window_, nullptr);
    ui_.PumpUntilIdle();
    return frame_;
  }
  CPaintManagerUI& Pm() { return frame_->PaintManager(); }
  // Pumps (real time: the service and the installer run on other threads) until pred holds.
  template <typename Pred>
  bool Until(Pred pred, int ms = 30000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      ui_.PumpUntilIdle();
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
  bool Closed() { return !::IsWindow(window_); }
  std::string Text(const char* name) { return std::string(Pm().FindControl(name)->GetText()); }
  bool Visible(const char* name) {
    CControlUI* c = Pm().FindControl(name);
    return c != nullptr && c->IsVisible();
  }
  DWORD Client() { return FindProcessByName(client_ + ".exe"); }
  void StopClient() {
    for (DWORD pid = Client(); pid != 0; pid = Client()) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      win::WaitForProcessExit(pid, 5000);
    }
  }

  CUiHarness ui_;
  testutil::ScratchDir app_{"/tmp/vek-upd-ui-app-XXXXXX"};
  testutil::ScratchDir hklm_{"/tmp/vek-upd-ui-hklm-XXXXXX"};
  testutil::ScratchDir user_{"/tmp/vek-upd-ui-user-XXXXXX"};
  testutil::ScratchDir autostart_{"/tmp/vek-upd-ui-auto-XXXXXX"};
  testutil::ScopedEnv hklmEnv_{"VEK_HKLM_DIR", hklm_.path()};
  // The installation's own store is the same scratch folder.
  updatertest::ScopedInstalledStore installed_{hklm_.path()};
  testutil::ScopedEnv userEnv_{"XDG_DATA_HOME", user_.path()};
  testutil::ScopedEnv records_{"DUMMY_RECORD_DIR", user_.path()};
  testutil::ScopedEnv lifetime_{"DUMMY_LIFETIME_MS", "60000"};
  const std::string client_ = "VekUiStandIn" + std::to_string(::getpid());
  UpdateQuerySettings saved_ = GetUpdateQuerySettings();
  updatertest::FakeUpdateSite site_;
  CWndUpdateFrame* frame_ = nullptr;
  HWND window_ = nullptr;
};

TEST_F(UpdateFrameTest, OfferDownloadInstallAndRunStartTheUpdatedClient) {
  const std::string link = site_.Serve(125, {{"data/words.txt", "words 125"}});
  site_.Reply(125, {site_.Entry(125, link)});
  Open();
  ASSERT_TRUE(Until([&] { return ::IsWindowVisible(window_) != 0; })) << "shown once the update is known";
  EXPECT_EQ(frame_->CurrentPage(), 1);
  EXPECT_EQ(Text("LabTitle"), "检测到新版本：V2.0.125");
  EXPECT_EQ(Text("TxtContent"), "{f 1}{p 5}修复");
  EXPECT_TRUE(Visible("BtnCancel"));
  EXPECT_TRUE(Visible("OpSkip"));
  EXPECT_FALSE(Pm().FindSubControlByName(Pm().FindControl("LyUpdateFrame"), "BtnClose")->IsVisible());
  const SharedUpdateState::Record published = SharedUpdateState::Read();
  EXPECT_EQ(published.curUpdateId, 120);
  EXPECT_EQ(published.newUpdateId, 125);
  EXPECT_EQ(published.updatePid, ::getpid());
  EXPECT_EQ(published.updateWnd, static_cast<long long>(reinterpret_cast<std::uintptr_t>(window_)));
  // The time-outs no longer apply once the offer shows.
  ui_.Advance(70000, 1000);
  EXPECT_FALSE(Closed());
  EXPECT_EQ(Client(), 0u) << "the detection time-out starts no client while the offer shows";

  ASSERT_TRUE(ui_.Click(Pm(), "BtnDownload"));
  EXPECT_EQ(frame_->CurrentPage(), 2);
  ASSERT_TRUE(Until([&] { return frame_->CurrentPage() == 3; }));
  EXPECT_EQ(Text("LabPercent"), "100.00%");
  ASSERT_TRUE(ui_.Click(Pm(), "BtnInstall"));
  EXPECT_EQ(frame_->CurrentPage(), 4);
  ASSERT_TRUE(Until([&] { return frame_->CurrentPage() == 5; }, 60000));
  EXPECT_EQ(Slurp(app_ / "data/words.txt"), "words 125");
  EXPECT_EQ(updatertest::DbValue(app_ / "localdata/VEK.db", "SELECT Value FROM Config WHERE Entry='Update_Version'"),
            "125");
  ASSERT_TRUE(ui_.Click(Pm(), "BtnRun"));
  ASSERT_TRUE(Until([&] { return Closed(); }));
  EXPECT_EQ(GetExitCode(), 2);
  HandleExitCode(GetExitCode());
  EXPECT_TRUE(Until([&] { return Client() != 0; }, 10000)) << "the updated client is started";
}

TEST_F(UpdateFrameTest, ForcedOfferHasOnlyTheCrossAndItEndsWithEight) {
  site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"a.txt", "a"}}), 1)});
  Open();
  ASSERT_TRUE(Until([&] { return ::IsWindowVisible(window_) != 0; }));
  EXPECT_FALSE(Visible("BtnCancel"));
  EXPECT_FALSE(Visible("OpSkip"));
  EXPECT_EQ(SharedUpdateState::Read().forceUpdate, 1);
  ASSERT_TRUE(ui_.Click(Pm(), "BtnClose"));
  ASSERT_TRUE(Until([&] { return Closed(); }));
  EXPECT_EQ(GetExitCode(), 8);
}

TEST_F(UpdateFrameTest, SkippedOfferStaysHiddenAndEndsTheHiddenWay) {
  ASSERT_TRUE(WriteConfigEntry("UpdatePop", "Skip", "1"));
  site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"a.txt", "a"}}))});
  Open();
  ASSERT_TRUE(Until([&] { return SharedUpdateState::Read().newUpdateId == 125; }));
  EXPECT_FALSE(::IsWindowVisible(window_));
  EXPECT_EQ(SharedUpdateState::Read().skipNormalUpdate, 1);
  ui_.Advance(100);
  ui_.PumpUntilIdle();
  EXPECT_EQ(GetExitCode(), 4);
  EXPECT_FALSE(Closed()) << "the updater stays, hidden, for the client to show it again";
  EXPECT_FALSE(::IsWindowVisible(window_));
  EXPECT_TRUE(Until([&] { return Client() != 0; }, 10000)) << "and the client is started";
}

TEST_F(UpdateFrameTest, ChoicesOfTheOfferAreStoredAndPostponeHides) {
  struct Case {
    bool tick;
    const char* stored;
  } cases[] = {{false, "0"}, {true, "1"}};
  for (const Case& c : cases) {
    site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"a.txt", "a"}}))});
    Open();
    ASSERT_TRUE(Until([&] { return ::IsWindowVisible(window_) != 0; }));
    if (c.tick) ASSERT_TRUE(ui_.Click(Pm(), "OpSkip"));
    ASSERT_TRUE(ui_.Click(Pm(), "BtnCancel"));
    ui_.PumpUntilIdle();
    std::string stored;
    ASSERT_TRUE(ReadConfigEntry("UpdatePop", "Skip", &stored));
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(GetExitCode(), 4);
    EXPECT_FALSE(Closed());
    EXPECT_FALSE(::IsWindowVisible(window_));
    ::DestroyWindow(window_);
    ui_.PumpUntilIdle();
    WriteConfigEntry("UpdatePop", "Skip", "0");
  }
}

TEST_F(UpdateFrameTest, ScheduledResumptionEndsAnInteractiveRunWithSeven) {
  UpdateHandler handler;
  ASSERT_EQ(handler.SetRunOnce(UpdaterOptions::Instance().BuildRelaunchArguments(1)), 0);
  site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"a.txt", "a"}}))});
  Open();
  ASSERT_TRUE(Until([&] { return Closed(); }));
  EXPECT_EQ(GetExitCode(), 7);
}

TEST_F(UpdateFrameTest, NoUpdateEndsWithOneAndSilentTimeOutsStartTheClientThenEnd) {
  site_.Reply(120, {});
  Open();
  ASSERT_TRUE(Until([&] { return Closed(); }));
  EXPECT_EQ(GetExitCode(), 1);

  // A check that answers late: 1500 ms start the client, 60000 ms end the run with 3.
  site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"a.txt", "a"}}))}, 4000);
  Open();
  ui_.Advance(1500);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(Closed());
  EXPECT_TRUE(Until([&] { return Client() != 0; }, 10000)) << "detection time-out: the client starts";
  ui_.Advance(58500, 500);
  ASSERT_TRUE(Until([&] { return Closed(); }));
  EXPECT_EQ(GetExitCode(), 3);
}

TEST_F(UpdateFrameTest, DownloadAndInstallFailuresShowTheirPages) {
  site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"@exit", "3"}, {"a.txt", "a"}}))});
  Open();
  ASSERT_TRUE(Until([&] { return ::IsWindowVisible(window_) != 0; }));
  frame_->ShowDownloadFailed(28);
  EXPECT_EQ(frame_->CurrentPage(), 0);
  EXPECT_EQ(Text("LabError"), "下载失败[errCode:28]");
  ASSERT_TRUE(ui_.Click(Pm(), "BtnRetry"));
  EXPECT_EQ(frame_->CurrentPage(), 2) << "retry downloads again";
  ASSERT_TRUE(Until([&] { return frame_->CurrentPage() == 3; }));
  ASSERT_TRUE(ui_.Click(Pm(), "BtnInstall"));
  // The installer ends with 3: the restart page with the installation's code.
  ASSERT_TRUE(Until([&] { return frame_->CurrentPage() == 6; }, 60000));
  EXPECT_EQ(Text("LabTip"), "请重启电脑，以完成升级操作！（-2）");
  EXPECT_FALSE(fs::exists(app_ / "a.txt"));
  ASSERT_TRUE(ui_.Click(Pm(), "BtnLater"));
  ASSERT_TRUE(Until([&] { return Closed(); }));
  EXPECT_EQ(GetExitCode(), 6);
  EXPECT_TRUE(UpdateHandler::ReadRunOnce()) << "the update resumes at the next login";
}

TEST_F(UpdateFrameTest, ErrorPageClosesWithFiveOrTenAndTheLinkOpensTheSite) {
  struct Case {
    bool install;
    int code;
  } cases[] = {{false, 5}, {true, 10}};
  for (const Case& c : cases) {
    site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"a.txt", "a"}}))});
    Open();
    ASSERT_TRUE(Until([&] { return ::IsWindowVisible(window_) != 0; }));
    if (c.install) {
      frame_->ShowInstallFailed("更新数据库失败");
      EXPECT_EQ(Text("LabError"), "安装失败：更新数据库失败");
    } else {
      frame_->ShowDownloadFailed(22);
    }
    std::string opened;
    CWndUpdateFrame::openSite = [&](const std::string& url) { opened = url; };
    ASSERT_TRUE(ui_.Click(Pm(), "BtnLink"));
    EXPECT_EQ(opened, CWndUpdateFrame::SiteUrl());
    ASSERT_TRUE(ui_.Click(Pm(), "BtnFailed"));
    ASSERT_TRUE(Until([&] { return Closed(); }));
    EXPECT_EQ(GetExitCode(), c.code);
  }
}

}  // namespace

// Its frame never looks inactive while it shows (a minimised one gets the default answer), and a
// round-corner size gives it a rounded region on every resize but while minimised (its own skin
// gives none: no region).
TEST_F(UpdateFrameTest, FrameStaysActiveAndFollowsRoundCornersButWhileMinimised) {
  site_.Reply(125, {site_.Entry(125, site_.Serve(125, {{"data/words.txt", "words 125"}}))});
  Open();
  ASSERT_TRUE(Until([&] { return ::IsWindowVisible(window_) != FALSE; })) << "the offer shows";
  win::WindowRegion region;
  EXPECT_FALSE(win::GetWindowRegion(window_, &region)) << "the skin gives no round corners";
  EXPECT_EQ(::SendMessage(window_, WM_NCACTIVATE, FALSE, 0), TRUE);
  Pm().SetRoundCorner(6, 6);
  ::SetWindowPos(window_, nullptr, 0, 0, 600, 480, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(win::GetWindowRegion(window_, &region));
  EXPECT_EQ(region.box.right, 601);
  EXPECT_EQ(region.box.bottom, 481);
  EXPECT_EQ(region.corners.cx, 6);
  ::ShowWindow(window_, SW_MINIMIZE);
  ASSERT_TRUE(::IsIconic(window_));
  EXPECT_EQ(::SendMessage(window_, WM_NCACTIVATE, FALSE, 0), 0) << "default processing while minimised";
  ::SetWindowPos(window_, nullptr, 0, 0, 500, 400, SWP_NOMOVE | SWP_NOZORDER);
  ASSERT_TRUE(win::GetWindowRegion(window_, &region));
  EXPECT_EQ(region.box.right, 601) << "no region is made while minimised";
  ::ShowWindow(window_, SW_RESTORE);
  ASSERT_TRUE(win::GetWindowRegion(window_, &region));
  EXPECT_EQ(region.box.right, 501) << "restored: the region follows the size again";
}
