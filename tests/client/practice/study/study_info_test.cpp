// Study information against the fake service's "m/info/list": the list window's page (bottom bar
// by the total, the pager's page index as the offset, the rows' texts and addresses), the
// article window's address rule, and the main window shown again when the list window is gone.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/practice/study/study_info_frames.h"
#include "client/practice/study/study_info_handler.h"
#include "client/practice/study/study_info_wnd_controller.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/own_controls.h"
#include "client/ui/paging_layout_ui.h"
#include "platform/dui/dui.h"
#include "platform/dui/harness.h"

namespace {

using namespace DuiLib;
using fake::ServiceReply;

class InfoFrames : public RecordingOpeners {
 public:
  int ShowSimple(const std::string& name, HWND, const std::vector<std::string>& texts, const std::vector<int>&,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    std::string line = name;
    for (const std::string& t : texts) line += "|" + t;
    opened.push_back(line);
    return 0;
  }
  std::vector<std::string> opened;
};

class InfoMain : public CWindowWnd {
 protected:
  LPCTSTR GetWindowClassName() const override { return "VekStudyInfoMain"; }
  void OnFinalMessage(HWND) override { delete this; }
};

std::string Articles(int total, int rows) {
  std::string items;
  for (int i = 0; i < rows; ++i) {
    if (i > 0) items += ",";
    items += R"({"id":)" + std::to_string(i + 1) + R"(,"title":"资讯)" + std::to_string(i + 1) +
             R"(","description":"听说考试备考指南","create":"2026-03-0)" + std::to_string(i % 9 + 1) + R"(")" +
             (i == 1 ? std::string() : R"(,"wechat_url":"https://vek.cn/i/)" + std::to_string(i + 1) + R"(")") + "}";
  }
  return R"({"total_count":)" + std::to_string(total) + R"(,"info":[)" + items + "]}";
}

class StudyInfoTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    RegisterOwnControls();
    SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new CControlUI; });
    UserRow user;
    user.Account = "stu1";
    session_.SetAccount(user);
    session_.SetToken("tok-info");
    ResourceRow row;
    row.ID = "item1";
    row.ResID = "R1";
    resourceRows_.SetCurrentUserInfo(row);
    CMessageWindow::Instance();
    main_ = new InfoMain;
    main_->Create(nullptr, "Vek", WS_POPUP, 0, 0, 0, 100, 100);
    mainWindow_.Set(main_->GetHWND());
  }
  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(frameWindow_)) ::DestroyWindow(frameWindow_);
    ui_.PumpUntilIdle();
    ::DestroyWindow(main_->GetHWND());
    ui_.PumpUntilIdle();
    mainWindow_.Set(nullptr);
    SetOwnControlFactory("Cef", nullptr);
    resourceRows_.SetCurrentUserInfo(ResourceRow());
    NetFixture::TearDown();
  }
  void Open() {
    frame_ = new CStudyInfoListFrame(WindowOpeners(&frames_, &mainWindow_), requests_);  // the maker's openers and services
    frameWindow_ = frame_->Create(nullptr, "Vek", WS_POPUP | WS_VISIBLE, 0, 0, 0, 800, 600);
    ASSERT_NE(frameWindow_, nullptr);
    Settle();
  }
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      if (frame_ != nullptr && ::IsWindow(frameWindow_)) {
        ASSERT_TRUE(frame_->Handler()->WaitIdleForTest(10000));
      }
      ui_.PumpUntilIdle();
    }
  }
  CControlUI* Find(const char* name) { return frame_->PaintManager().FindControl(name); }
  CContainerUI* List() { return static_cast<CContainerUI*>(Find("StudyList")->GetInterface("IContainer")); }

  DuiLib::CUiHarness ui_;
  // The test's signed-in student and the request services the list is asked with.
  SignedInSessionRecord session_;
  JobServices::Requests requests_ = servertest::SignedRequests(&session_);
  InfoFrames frames_;
  // The run's main window's handle the list window reads through its openers (the stand-in's).
  MainWindowRecord mainWindow_;
  InfoMain* main_ = nullptr;
  CStudyInfoListFrame* frame_ = nullptr;
  HWND frameWindow_ = nullptr;
};

// The bottom bar by the total; the first page at offset 0, the second at offset 1; the rows'
// texts (Chinese as sent) and addresses.
TEST_F(StudyInfoTest, ListPagesRowsAndTheBottomBar) {
  const struct {
    int total;
    bool bottom;
  } cases[] = {{10, false}, {11, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.total);
    service_->Script("m/info/list", {ServiceReply::Ok(Articles(c.total, 3))});
    if (frame_ != nullptr) ::DestroyWindow(frameWindow_);
    ui_.PumpUntilIdle();
    Open();
    EXPECT_EQ(Find("bottom_layout")->IsVisible(), c.bottom);
    ASSERT_EQ(List()->GetCount(), 3);
  }
  const auto first = service_->Calls("m/info/list").back();
  EXPECT_EQ(first.Param("offset"), "0");
  EXPECT_EQ(first.Param("limit"), "10");
  CControlUI* row = List()->GetItemAt(0);
  auto in = [&](const char* name) { return frame_->PaintManager().FindSubControlByName(row, name); };
  EXPECT_EQ(std::string(in("title")->GetText()), "资讯1");
  EXPECT_EQ(std::string(in("desc")->GetText()), "听说考试备考指南");
  EXPECT_EQ(std::string(in("time")->GetText()), "2026-03-01");
  EXPECT_EQ(std::string(in("action")->GetUserData()), "https://vek.cn/i/1");
  EXPECT_EQ(row->GetFixedHeight(), 104) << "the height of its main part";

  auto* pager = static_cast<CPagingLayoutUI*>(Find("page_layout")->GetInterface("PagingLayout"));
  ASSERT_NE(pager, nullptr);
  EXPECT_EQ(pager->GetPageCount(), 2);
  service_->Script("m/info/list", {ServiceReply::Ok(Articles(11, 1))});
  pager->SelectPage(1);
  EXPECT_EQ(pager->GetCurPage(), 1);
  ui_.Advance(600);
  Settle();
  ASSERT_EQ(service_->CallCount("m/info/list"), 3);
  EXPECT_EQ(service_->Calls("m/info/list").back().Param("offset"), "1");
  EXPECT_EQ(List()->GetCount(), 1);

  // A failed request empties the list and hides the bar.
  service_->Script("m/info/list", {ServiceReply::Error(500, "busy")});
  pager->SelectPage(0);
  ui_.Advance(600);
  Settle();
  EXPECT_EQ(List()->GetCount(), 0);
  EXPECT_FALSE(Find("bottom_layout")->IsVisible());
}

// Clicking a row opens the article window with its title and address; a row without an address
// opens it with an empty one, which the article window refuses to load.
TEST_F(StudyInfoTest, RowsOpenTheArticleWindow) {
  service_->Script("m/info/list", {ServiceReply::Ok(Articles(3, 3))});
  Open();
  ASSERT_EQ(List()->GetCount(), 3);
  for (int row : {0, 1}) {
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = frame_->PaintManager().FindSubControlByName(List()->GetItemAt(row), "action");
    ASSERT_NE(msg.pSender, nullptr);
    frame_->Notify(msg);
  }
  EXPECT_EQ(frames_.opened, (std::vector<std::string>{"ShowStudyInfoItem|资讯1|https://vek.cn/i/1",
                                                      "ShowStudyInfoItem|资讯2|"}));
  const struct {
    const char* address;
    bool loads;
  } cases[] = {{"https://vek.cn/i/1", true},
               {"http://vek.cn/i/1", true},
               {"", false},
               {"javascript:alert(1)", false},
               {"file:///etc/passwd", false},
               {"HTTPS://vek.cn", false}};
  for (const auto& c : cases) EXPECT_EQ(CStudyInfoItemFrame::IsLoadableAddress(c.address), c.loads) << c.address;
}

// The list window is opened over a hidden main window: once it is closed the main window shows.
TEST_F(StudyInfoTest, ClosingTheListShowsTheMainWindow) {
  service_->Script("m/info/list", {ServiceReply::Ok(Articles(1, 1))});
  ::ShowWindow(main_->GetHWND(), SW_HIDE);
  Open();
  TNotifyUI msg;
  msg.sType = "click";
  msg.pSender = Find("BtnClose");
  frame_->Notify(msg);
  ui_.PumpUntilIdle();
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(frameWindow_));
  EXPECT_TRUE(::IsWindowVisible(main_->GetHWND()));
  frame_ = nullptr;
}

}  // namespace
