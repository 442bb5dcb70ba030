// The update window as the program installs it, reached through the main window: the drop-down
// menu's update entry (the opener the start-up installs) and the title bar's "NewUpdate" both bring
// up the update prompt over the main window while no updater window exists.
#include <gtest/gtest.h>

#include <vector>

#include "client/account/dialogs/app_config_frame.h"
#include "client/app/install_services.h"
#include "client/core/release_res_thread.h"
#include "client/mainframe/testutil/main_frame_fixture.h"
#include "client/mainframe/update_launch.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

class MainWindowUpdateTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    InstallFrameMakers();
    // The prompt window would start the updater: the test notes its owner instead.
    updater::openPrompt = [this](HWND owner) { prompts_.push_back(owner); };
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    updater::openPrompt = nullptr;
    SetUpdateWindowOpener(nullptr);
    FrameMakers::Clear();
    MainFrameFeeds::advertJob = nullptr;
    MainFrameFeeds::policyAuthUrl = nullptr;
    CReleaseResThread::SetRelease(nullptr);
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
  ASSERT_EQ(VekGlobal::mainWindow.load(), main_);

  frametest::PostClick(frame->PaintManager(), "Main_DropmenuBtn");
  ui_.PumpUntilIdle();
  const HWND menu = ::FindWindow("NorvVekDropDownMenu", nullptr);
  ASSERT_NE(menu, nullptr) << "the menu comes from the program's makers";
  FrameSkeleton* menuFrame = frametest::FrameOf(menu);
  ASSERT_NE(menuFrame, nullptr);
  frametest::PostClick(menuFrame->PaintManager(), "UpdateBtn");
  ui_.PumpUntilIdle();
  ASSERT_EQ(prompts_.size(), 1u) << "the installed opener, not the warning of none";
  EXPECT_EQ(prompts_[0], main_);

  Click(frame, "Main_NewUpdate");
  ASSERT_EQ(prompts_.size(), 2u);
  EXPECT_EQ(prompts_[1], main_);
}

}  // namespace
