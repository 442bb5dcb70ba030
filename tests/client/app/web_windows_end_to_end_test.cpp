// The privacy window and the prediction page in the headless browser engine: the address each
// window's browser loads, the student's answer in the privacy window, and the prediction page's
// "JoinClass" reaching the main window.
#include <gtest/gtest.h>

#include "client/app/privacy_wnd.h"
#include "client/core/program_config.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/prediction_controller.h"
#include "tests/client/ui/testutil/browser_fixture.h"

using namespace DuiLib;

namespace {

// Records the messages the main window stand-in receives (before the kit sees them).
class MainMessages : public IMessageFilterUI {
 public:
  LRESULT MessageHandler(UINT msg, WPARAM, LPARAM, bool&) override {
    if (msg >= WM_USER) seen.push_back(msg);
    return 0;
  }
  std::vector<UINT> seen;
};

class WebWindowsEndToEndTest : public browsertest::BrowserFixture {
 protected:
  void SetUp() override {
    BrowserFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    config_.Update([&](ProgramConfig& c) { c.dataFolder = dir_.path().c_str(); });
  }
  void TearDown() override {
    resourceRows_.ClearCurrentUserInfo();
    mainWindow_.Set(nullptr);
    BrowserFixture::TearDown();
  }
  // The test's signed-in session.
  SignedInSessionRecord session_;
  ProgramConfigRecord config_;  // the run's configuration the privacy windows are made over
  // The run's resource rows the pages are handed (their active item the session's).
  ResourceRows resourceRows_{&session_};
};

TEST_F(WebWindowsEndToEndTest, PrivacyWindowLoadsThePolicyAndTheStudentAcceptsIt) {
  OnUi([&] {
    auto* privacy = new CPrivacyWnd("PrivacyInfoWnd.xml", 1, config_);
    HWND hwnd = privacy->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600);
    ASSERT_NE(hwnd, nullptr);
    CPaintManagerUI* pm = &privacy->PaintManager();
    EXPECT_TRUE(PumpUntil([&] {
      engine_->Flush();
      return LoadedIn(*pm, "CefPrivacy") == "https://web.norvanevek.cn/pc-html/privacy.html";
    })) << LoadedIn(*pm, "CefPrivacy");
    // The page's "showPrivacy" reaches the window, which stays open.
    const int id = BrowserOf(*pm, "CefPrivacy");
    engine_->CallFunction(id, 0, "showPrivacy", {});
    Settle();
    EXPECT_TRUE(::IsWindow(hwnd));
    // Declining first only shows the notice; accepting ends the window with 1.
    CMessageWindow::Post(nullptr, [pm] {
      pm->SendNotify(pm->FindControl("btnCancel"), "click");
      EXPECT_TRUE(pm->FindControl("LbConfirm")->IsVisible());
      pm->SendNotify(pm->FindControl("btnConfirm"), "click");
    });
    EXPECT_EQ(privacy->ShowModal(), 1u);
    EXPECT_FALSE(::IsWindow(hwnd));
    Settle();
  });
}

TEST_F(WebWindowsEndToEndTest, RegistrationTermsLoadTheirOwnPage) {
  OnUi([&] {
    auto* privacy = new CPrivacyWnd("PrivacyWnd.xml", 0, config_);
    HWND hwnd = privacy->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_TRUE(PumpUntil([&] {
      engine_->Flush();
      return LoadedIn(privacy->PaintManager(), "CefPrivacy") == "https://web.norvanevek.cn/pc-html/privacy_reg.html";
    })) << LoadedIn(privacy->PaintManager(), "CefPrivacy");
    ::DestroyWindow(hwnd);
    Settle();
  });
}

TEST_F(WebWindowsEndToEndTest, PredictionPageLoadsTheRankAndItsJoinClassReachesTheMainWindow) {
  ResourceRow row;
  row.ID = "item1";
  row.ResID = "R1";
  row.Account = "acc1";
  row.ClassID = "c1";
  resourceRows_.SetCurrentUserInfo(row);
  session_.SetToken("tok");
  OnUi([&] {
    // The main window's page area as the prediction controller sees it.
    duitest::TestFrame* main = OpenFrame(R"(<VerticalLayout><TabLayout name="SortOption"/></VerticalLayout>)", 960, 630);
    MainMessages messages;
    main->pm.AddMessageFilter(&messages);
    mainWindow_.Set(main->GetHWND());  // the run's main window, which the pages' calls go to
    HWND webWindow = nullptr;
    {
      ProgramConfigRecord config;  // the production service's pages, in the test's data folder
      config.Update([this](ProgramConfig& c) { c.dataFolder = dir_.path().c_str(); });
      CPredictionController prediction(&main->pm, &config, session_, resourceRows_);
      prediction.OpenWeb(3);
      CPredictionWeb* web = prediction.WebWindow();
      ASSERT_NE(web, nullptr);
      const std::string expected = PageUrl("pc-score-rank.html") + "?token=tok&account_id=item1&resource_id=R1&class_id=c1";
      EXPECT_TRUE(PumpUntil([&] {
        engine_->Flush();
        return LoadedIn(web->PaintManager(), "cef") == expected;
      })) << LoadedIn(web->PaintManager(), "cef");
      // The local page may use the bridge: its "JoinClass" is posted to the main window.
      const int id = BrowserOf(web->PaintManager(), "cef");
      EXPECT_EQ(engine_->CallFunction(id, 0, "JoinClass", {}).outcome, cef::PageCall::kRan);
      EXPECT_TRUE(PumpUntil([&] {
        for (UINT m : messages.seen) if (m == 1242) return true;
        return false;
      }));
      webWindow = web->GetHWND();
    }
    // Leaving the page (the controller goes) closes its window.
    Settle();
    EXPECT_FALSE(::IsWindow(webWindow));
    main->pm.RemoveMessageFilter(&messages);
  });
}

}  // namespace
