// The privacy window: its answer as the modal result, the confirmation notice, and the page it
// loads for its layout.
#include <gtest/gtest.h>

#include "client/app/frame_factory.h"
#include "client/app/privacy_wnd.h"
#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/ui/frame_makers.h"
#include "platform/dui/harness.h"

using namespace DuiLib;

namespace {

class PrivacyWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&makers_);
    CPrivacyWnd::RegisterMaker(makers_, config_);
  }
  void TearDown() override {
    ui_.PumpUntilIdle();
  }
  CPrivacyWnd* Open(const char* layout, int confirm) {
    CWindowWnd* made = WindowOpeners(&frameFactory_).ShowPrivacy(nullptr, layout, confirm);
    auto* privacy = dynamic_cast<CPrivacyWnd*>(made);
    if (privacy != nullptr) ::SetWindowPos(privacy->GetHWND(), nullptr, 0, 0, 800, 600, SWP_NOZORDER);
    return privacy;
  }
  // Clicks the buttons in order inside the window's modal loop; the modal result.
  int RunWithClicks(CPrivacyWnd* privacy, std::vector<std::string> names) {
    CPaintManagerUI* pm = &privacy->PaintManager();
    CMessageWindow::Post(nullptr, [this, pm, names] {
      // The window's own close message must reach the modal loop: the clicks are delivered as
      // notifications and nothing is pumped here.
      for (const std::string& name : names) {
        CControlUI* button = pm->FindControl(name.c_str());
        clicked_.push_back(button != nullptr);
        if (button != nullptr) pm->SendNotify(button, "click");
      }
    });
    return static_cast<int>(privacy->ShowModal());
  }
  ProgramConfigRecord config_;  // the run's configuration, as the start-up hands it to the maker
  CUiHarness ui_;
  FrameMakers makers_;  // the test's own registry of frame makers, the factory's
  CFrameFactory frameFactory_;  // the test's own window factory
  std::vector<bool> clicked_;
};

TEST_F(PrivacyWndTest, ConfirmationRequiredCancelOnlyShowsTheNoticeAndCloseEndsWithZero) {
  CPrivacyWnd* privacy = Open("PrivacyInfoWnd.xml", 1);
  ASSERT_NE(privacy, nullptr);
  HWND hwnd = privacy->GetHWND();
  CControlUI* notice = privacy->PaintManager().FindControl("LbConfirm");
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->IsVisible());
  EXPECT_NE(privacy->PaintManager().FindControl("CefPrivacy"), nullptr);
  EXPECT_EQ(RunWithClicks(privacy, {"btnCancel", "btnClose"}), 0);
  EXPECT_EQ(clicked_, (std::vector<bool>{true, true}));
  clicked_.clear();
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(PrivacyWndTest, CancelShowsTheNoticeAndLeavesTheWindowOpen) {
  CPrivacyWnd* privacy = Open("PrivacyInfoWnd.xml", 1);
  ASSERT_NE(privacy, nullptr);
  HWND hwnd = privacy->GetHWND();
  ::ShowWindow(hwnd, SW_SHOW);
  ui_.PumpUntilIdle();
  ASSERT_TRUE(ui_.Click(privacy->PaintManager(), "btnCancel"));
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_TRUE(privacy->PaintManager().FindControl("LbConfirm")->IsVisible());
  // The page script's "showPrivacy" is taken and changes nothing.
  EXPECT_EQ(::SendMessage(hwnd, 1259, 0, 0), 0);
  EXPECT_TRUE(::IsWindow(hwnd));
  ::DestroyWindow(hwnd);
}

TEST_F(PrivacyWndTest, ConfirmAlwaysEndsWithOne) {
  for (int confirm : {0, 1}) {
    CPrivacyWnd* privacy = Open("PrivacyInfoWnd.xml", confirm);
    ASSERT_NE(privacy, nullptr);
    EXPECT_EQ(RunWithClicks(privacy, {"btnConfirm"}), 1) << confirm;
    EXPECT_EQ(clicked_, (std::vector<bool>{true}));
    clicked_.clear();
  }
}

TEST_F(PrivacyWndTest, CancelWithoutConfirmationEndsWithZero) {
  CPrivacyWnd* privacy = Open("PrivacyWnd.xml", 0);
  ASSERT_NE(privacy, nullptr);
  HWND hwnd = privacy->GetHWND();
  EXPECT_EQ(RunWithClicks(privacy, {"btnCancel"}), 0);
  EXPECT_EQ(clicked_, (std::vector<bool>{true}));
  EXPECT_FALSE(::IsWindow(hwnd));
}

TEST_F(PrivacyWndTest, LayoutChoosesThePolicyOrTheRegistrationTerms) {
  struct Case {
    const char* layout;
    bool test;
    const char* url;
  } cases[] = {
      {"PrivacyInfoWnd.xml", false, "https://web.norvanevek.cn/pc-html/privacy.html"},
      {"PrivacyWnd.xml", false, "https://web.norvanevek.cn/pc-html/privacy_reg.html"},
      {"PrivacyInfoWnd.xml", true, "https://web-test.norvanevek.cn/pc-html/privacy.html"},
      {"PrivacyWnd.xml", true, "https://web-test.norvanevek.cn/pc-html/privacy_reg.html"},
  };
  for (const Case& c : cases) {
    ProgramConfigRecord config;
    config.Update([&c](ProgramConfig& values) { values.testVersion = c.test; });
    CPrivacyWnd privacy(c.layout, 1, config);
    EXPECT_EQ(privacy.PageUrl(), c.url) << c.layout << " " << c.test;
    EXPECT_EQ(privacy.LayoutName(), c.layout);
    EXPECT_EQ(privacy.ConfirmRequired(), 1);
  }
}

}  // namespace
