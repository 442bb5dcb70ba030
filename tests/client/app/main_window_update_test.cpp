// The update window as the program makes it, reached through the main window: the drop-down
// menu's update entry (the opener the program's makers hand it) and the title bar's "NewUpdate" both
// bring up the update prompt of the run's feeds over the main window while no updater window exists; while the real
// updater runs with its window hidden, the menu's entry shows that window instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "client/app/app_context.h"
#include "client/app/install_services.h"
#include "client/core/program_config.h"
#include "client/db/user_tables.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/mainframe/update_launch.h"
#include "client/ui/frame_makers.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/updater/testutil/fake_update.h"

using namespace DuiLib;

namespace {

class MainWindowUpdateTest : public mainframetest::MainFrameFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    MainFrameFixture::SetUp();
    // The dialogs the makers open read the run's main window: the fixture's record, which the main
    // window the test opens notes itself in.
    context_.openers = WindowOpeners(nullptr, &mainWindow_);
    InstallFrameMakers(context_);
    mainFeeds_ = &context_.feeds;
    mainMakers_ = &context_.frameMakers;
    mainControllerMakers_ = &context_.controllerMakers;
    mainHomeworkTime_ = &context_.homeworkTime;
    mainSession_ = &context_.session;
    // The prompt window would start the updater: the test's run notes its owner instead.
    context_.feeds.updatePrompt = [this](HWND owner) { prompts_.push_back(owner); };
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    context_.feeds.advertJob = nullptr;
    context_.feeds.policyAuthUrl = nullptr;
    // The menu and its overlay over the main window outlive it; the overlay is found by its
    // title, so a later test would get this one back.
    for (HWND left : {::FindWindow(nullptr, "TransLayoutFrameWnd"), ::FindWindow("NorvVekDropDownMenu", nullptr)}) {
      if (left != nullptr) ::DestroyWindow(left);
    }
  }
  // A notification of a control of the title bar, as the layout's own button sends it.
  void Click(CMainFrameWnd* frame, const char* name) {
    CControlUI control;
    control.SetName(name);
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = &control;
    frame->Notify(msg);
  }

  std::vector<HWND> prompts_;
};

TEST_F(MainWindowUpdateTest, MenuUpdateEntryAndNewUpdateOpenThePromptOverTheMainWindow) {
  CMainFrameWnd* frame = OpenMain();
  ASSERT_EQ(mainWindow_.Get(), main_);

  frametest::PostClick(frame->PaintManager(), "Main_DropmenuBtn");
  ui_.PumpUntilIdle();
  const HWND menu = ::FindWindow("NorvVekDropDownMenu", nullptr);
  ASSERT_NE(menu, nullptr) << "the menu comes from the program's makers";
  FrameSkeleton* menuFrame = frametest::FrameOf(menu);
  ASSERT_NE(menuFrame, nullptr);
  frametest::PostClick(menuFrame->PaintManager(), "UpdateBtn");
  ui_.PumpUntilIdle();
  ASSERT_EQ(prompts_.size(), 1u) << "the handed opener, not the warning of none";
  EXPECT_EQ(prompts_[0], main_);

  Click(frame, "Main_NewUpdate");
  ASSERT_EQ(prompts_.size(), 2u);
  EXPECT_EQ(prompts_[1], main_);
}

// The staged updater, started as the client starts it, against the fake update service: a version
// the user chose not to be reminded of leaves it running with its window hidden and published.
class MainWindowRealUpdaterTest : public MainWindowUpdateTest {
 protected:
  void SetUp() override {
    MainWindowUpdateTest::SetUp();
    ASSERT_TRUE(site_.Start());
    namespace fs = std::filesystem;
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/VekUpdate", dir_ + "/VekUpdate");
    updatertest::Put(data_ / "config.ini", "[Update]\nTestRequestURL=" + site_.BaseUrl() + "\n");
    context_.config.Update([this](ProgramConfig& c) { c.dataFolder = data_.path().c_str(); });
    CConfigTable::SetValueNow("System", "Update_Version", "120");
  }
  void TearDown() override {
    for (DWORD pid : {updater_, static_cast<DWORD>(SharedUpdateState().updatePid)}) {
      if (pid == 0) continue;
      HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, pid);
      if (process != nullptr) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
      }
      win::WaitForProcessExit(pid, 5000);
    }
    MainWindowUpdateTest::TearDown();
  }
  // The updater's own log says it has hidden the offer for good (its close with code 4).
  bool UpdaterHidTheOffer() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir_ + "/Temp/update/log", ec)) {
      if (e.path().filename().string().rfind("WARNING.", 0) == 0 &&
          updatertest::Slurp(e.path().string()).find("[关闭] 不再提示更新！") != std::string::npos)
        return true;
    }
    return false;
  }

  updatertest::FakeUpdateSite site_;
  testutil::ScratchDir data_{"/tmp/vek-mainupd-data-XXXXXX"};
  DWORD updater_ = 0;
};

TEST_F(MainWindowRealUpdaterTest, MenuUpdateEntryShowsTheRealUpdatersHiddenWindow) {
  CConfigTable::SetValueNow("UpdatePop", "Skip", "1");
  site_.Reply(125, {updatertest::FakeUpdateSite::Entry(125, "http://127.0.0.1:9/cdn/0123456789abcdef0123456789abcdef.zip")});
  updater_ = updater::StartUpdater(20000, true,
                                   context_.config.Get().dataFolder);  // a test run: the fake site's request address
  ASSERT_NE(updater_, 0u);
  ASSERT_TRUE(wintest::PumpUntil([&] { return UpdaterHidTheOffer(); }, 30000)) << "the skipped offer ends hidden";
  const SharedUpdateState state;
  EXPECT_EQ(state.newUpdateId, 125);
  EXPECT_EQ(state.skipNormalUpdate, 1);
  const HWND window = updater::FindUpdaterWindow(state);
  ASSERT_NE(window, nullptr) << "the hidden updater keeps its window published";
  EXPECT_FALSE(::IsWindowVisible(window));

  CMainFrameWnd* frame = OpenMain();
  frametest::PostClick(frame->PaintManager(), "Main_DropmenuBtn");
  ui_.PumpUntilIdle();
  const HWND menu = ::FindWindow("NorvVekDropDownMenu", nullptr);
  ASSERT_NE(menu, nullptr);
  FrameSkeleton* menuFrame = frametest::FrameOf(menu);
  ASSERT_NE(menuFrame, nullptr);
  frametest::PostClick(menuFrame->PaintManager(), "UpdateBtn");
  ui_.PumpUntilIdle();
  EXPECT_TRUE(wintest::PumpUntil([&] { return ::IsWindowVisible(window) != FALSE; }, 10000)) << "the updater's window shows again";
  EXPECT_TRUE(prompts_.empty()) << "no prompt while the updater's window exists";
  EXPECT_TRUE(win::IsProcessAlive(updater_));
}

}  // namespace
