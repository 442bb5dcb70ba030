// The "Track" tab: the page addresses of the three kinds, the web window's place over the page
// area, the controller's life with its window, and the page's requests (1242, 1243).
#include <gtest/gtest.h>

#include "client/core/program_config.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/prediction_controller.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"

using namespace DuiLib;

namespace {

class PredictionTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    RegisterPredictionController(controllerMakers_);
    ResourceRow row;
    row.ID = "item 7";
    row.ResID = "R&1";
    row.Account = "acc 9";
    row.ClassID = "c/3";
    resourceRows_.SetCurrentUserInfo(row);
    session_.SetToken("t k&=");
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    resourceRows_.ClearCurrentUserInfo();
  }
  std::string Common(const char* page) const {
    CString folder = config_.Get().dataFolder;
    folder.Replace("\\", "/");
    return "file://" + std::string(folder.GetString()) + "/common/" + page;
  }
  // Selects "Track" as the student's click does (with the kind 1244 attached, when given).
  void SelectTrack(CMainFrameWnd* frame, int attachedKind) {
    auto* track = static_cast<COptionUI*>(Find(frame, "Track"));
    ASSERT_NE(track, nullptr);
    track->SetVisible(true);
    track->Selected(false);
    ui_.PumpUntilIdle();
    if (attachedKind != 0) {
      ::SendMessage(main_, 1244, static_cast<WPARAM>(attachedKind), 0);
    } else {
      track->Selected(true);
    }
    ui_.PumpUntilIdle();
  }
  // Whether a message of the number waits in this thread's queue for the main window (taken).
  bool Posted(UINT message) {
    MSG msg;
    return ::PeekMessage(&msg, main_, message, message, PM_REMOVE) != 0;
  }
};

TEST_F(PredictionTest, PageAddressesByKindAndService) {
  const std::string query = "?token=t%20k%26%3D&account_id=acc%209&resource_id=R%261&class_id=c%2F3";
  const std::string study = "?token=t%20k%26%3D&account_id=item%207&resource_id=R%261&class_id=c%2F3";
  struct Case {
    int kind;
    bool test;
    std::string expected;
  } cases[] = {
      {1, false, Common("pc-v5-grow.html") + query},
      {0, false, Common("pc-v5-grow.html") + query},
      {9, true, Common("pc-v5-grow.html") + query + "&test=1"},
      {2, false, Common("pc-score-study.html") + study},
      {2, true, Common("pc-score-study.html") + study + "&test=1&god=1"},
      {3, true, Common("pc-score-rank.html") + study + "&test=1&god=1"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        std::string(CPredictionWeb::PageUrl(c.kind, c.test, config_.Get().dataFolder, session_.Account(), resourceRows_)
                        .GetString()),
        c.expected)
        << c.kind << " " << c.test;
  }
  resourceRows_.ClearCurrentUserInfo();
  EXPECT_TRUE(CPredictionWeb::PageUrl(1, false, config_.Get().dataFolder, session_.Account(), resourceRows_).IsEmpty())
      << "no current record: nothing to load";
}

TEST_F(PredictionTest, TrackOpensTheWebWindowOverThePageAreaWithItsKind) {
  CMainFrameWnd* frame = OpenMain();
  RECT client{};
  ::GetClientRect(main_, &client);
  ASSERT_EQ(client.right, 960);
  ASSERT_EQ(client.bottom, 630);
  auto* sort = static_cast<CContainerUI*>(Find(frame, "SortOption"));
  ASSERT_NE(sort, nullptr);
  sort->Add(new CControlUI);
  // The page area below the title bar and its tabs, where the layout puts the pages.
  const RECT area = sort->GetPos();
  ASSERT_GT(area.top, 33) << "the page area lies below the title bar";

  SelectTrack(frame, 0);
  auto* prediction = dynamic_cast<CPredictionController*>(frame->Pages().Current());
  ASSERT_NE(prediction, nullptr);
  EXPECT_EQ(prediction->PageKind(), 8);
  CPredictionWeb* web = prediction->WebWindow();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->Kind(), 1) << "no kind attached: the forecast";
  EXPECT_EQ(sort->GetCount(), 0);
  HWND hwnd = web->GetHWND();
  EXPECT_EQ(::GetParent(hwnd), main_);
  RECT r{};
  ::GetWindowRect(hwnd, &r);
  POINT topLeft{r.left, r.top};
  ::ScreenToClient(main_, &topLeft);
  // Over the page area, not over the title bar's tabs.
  EXPECT_EQ(topLeft.x, area.left);
  EXPECT_EQ(topLeft.y, area.top);
  EXPECT_EQ(r.right - r.left, area.right - area.left);
  EXPECT_EQ(r.bottom - r.top, area.bottom - area.top);
  EXPECT_TRUE(::IsWindowVisible(hwnd));
  EXPECT_NE(web->PaintManager().FindControl("Ly_BadNetworkRemind"), nullptr);

  // The page's "JumpToRank": a new window of kind 3; the controller remembers only the newest.
  SelectTrack(frame, 3);
  ASSERT_EQ(frame->Pages().Current(), prediction);
  ASSERT_NE(prediction->WebWindow(), nullptr);
  EXPECT_EQ(prediction->WebWindow()->Kind(), 3);
  HWND newest = prediction->WebWindow()->GetHWND();
  EXPECT_NE(newest, hwnd);
  EXPECT_TRUE(::IsWindow(hwnd)) << "the earlier window stays behind";

  // Leaving the tab closes the newest window.
  frame->Pages().SetController(nullptr);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(newest));
  ::DestroyWindow(hwnd);
}

TEST_F(PredictionTest, PageRequestsActOnlyWhileThePredictionPageIsCurrent) {
  CMainFrameWnd* frame = OpenMain();
  ui_.PumpUntilIdle();
  // Not current: nothing posted.
  EXPECT_EQ(::SendMessage(main_, 1242, 0, 0), 1);
  EXPECT_FALSE(Posted(1155));

  ControllerInputs inputs{"", &frame->PaintManager()};
  inputs.session = &session_;
  frame->Pages().SetController(controllerMakers_.Make("CPredictionController", inputs));
  EXPECT_EQ(::SendMessage(main_, 1242, 0, 0), 1);
  EXPECT_TRUE(Posted(1155)) << "JoinClass asks for the teacher page";

  resourceRows_.ClearCurrentUserInfo();
  EXPECT_EQ(::SendMessage(main_, 1242, 0, 0), 1);
  EXPECT_FALSE(Posted(1155)) << "no current record";
}

TEST_F(PredictionTest, HelpPageIsOnTheServiceWebSite) {
  ProgramConfig config;
  EXPECT_EQ(CPredictionController::HelpPageUrl(config), "https://web.norvanevek.cn/home/help.html");
  config.testVersion = true;
  EXPECT_EQ(CPredictionController::HelpPageUrl(config), "https://web-test.norvanevek.cn/home/help.html");
}

}  // namespace
