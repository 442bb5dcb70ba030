// The message tab against the fake service: the first page and the badge, opening a
// notification (once lowering the count, account lists, the record handed to the main window),
// marking all read, stale and empty pages, Refresh's max id, and a reply after the tab is gone.
#include "client/mainframe/message_wnd_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/core/message_window.h"
#include "client/db/user_tables.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/server/srv_interface.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/frame_makers.h"
#include "client/ui/own_controls.h"
#include "tools/fakeservice/notify_routes.h"

using namespace DuiLib;

namespace {

// Stands in for the main window: records what the tab posts to it and frees the 1250 records.
class PostSink : public CWindowWnd {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    std::string detail;  // for 1250: kind and homework ids
  };
  static PostSink* Open() {
    auto* sink = new PostSink;
    sink->Create(nullptr, "PostSink", WS_POPUP, 0, 0, 0, 10, 10);
    return sink;
  }
  std::vector<Posted> posted;
  std::vector<WPARAM> Of(UINT message) const {
    std::vector<WPARAM> out;
    for (const Posted& p : posted) {
      if (p.message == message) out.push_back(p.wParam);
    }
    return out;
  }

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekPostSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == 1248 || uMsg == 1129) posted.push_back({uMsg, wParam, ""});
    if (uMsg == 1250) {
      std::unique_ptr<MSG_Detail> d(reinterpret_cast<MSG_Detail*>(wParam));
      std::string text = std::to_string(d->kind) + ":" + d->id.GetString() + ":";
      for (const CString& id : d->homeworkIds) text += std::string(id.GetString()) + ",";
      posted.push_back({uMsg, 1, text});
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

class MessageTabTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    RegisterOwnControls();
    CMessageWindow::Instance();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    routes_ = std::make_unique<fake::NotifyRoutes>(*service_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    frame_ = OpenMain();
    sink_ = PostSink::Open();
    mainWindow_.Set(sink_->GetHWND());
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(new CCommonControlUI("Message"));
    ui_.PumpUntilIdle();
  }
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    ui_.PumpUntilIdle();
    ::DestroyWindow(sink_->GetHWND());
    mainWindow_.Set(nullptr);
    server_.Stop();
    routes_.reset();
    service_.reset();
    MainFrameFixture::TearDown();
  }
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ui_.PumpUntilIdle();
    return true;
  }
  void AddNotes(int n, int unread) {
    for (int i = 0; i < n; ++i) {
      fake::Notification note;
      note.id = std::to_string(900 - i);
      note.title = "title";
      note.text = "text";
      note.create = "2026-12-01";
      note.status = i < unread ? 0 : 1;
      note.action = i == 1 ? "account_list" : "homework_unfinished";
      note.detail = R"({"homework_id":"h)" + std::to_string(i) + R"("})";
      routes_->Add(note);
    }
  }
  CMessageWndController* Open() {
    auto* c = new CMessageWndController(&frame_->PaintManager(), MainOpeners(), &services_);
    frame_->Pages().SetController(c);
    TNotifyUI init;
    init.sType = "InitMessage";
    c->Notify(CString(), 0, init);
    return c;
  }
  int TabPage() { return static_cast<CTabLayoutUI*>(Find(frame_, "TabMessageLayout")->GetInterface("TabLayout"))->GetCurSel(); }
  CContainerUI* List() { return static_cast<CContainerUI*>(Find(frame_, "Message_MainLayout")); }
  CControlUI* RowPart(int row, const char* name) {
    return frame_->PaintManager().FindSubControlByName(List()->GetItemAt(row), name);
  }
  void Click(CMessageWndController* c, CControlUI* sender) {
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = sender;
    c->Notify(CString(), 0, msg);
  }
  bool Unread(int row) { return static_cast<COptionUI*>(RowPart(row, "OptReadIcon")->GetInterface("Option"))->IsSelected(); }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::NotifyRoutes> routes_;
  CMainFrameWnd* frame_ = nullptr;
  PostSink* sink_ = nullptr;
};

TEST_F(MessageTabTest, FirstPageOpeningAndMarkingAllRead) {
  AddNotes(12, 3);
  CMessageWndController* c = Open();
  EXPECT_EQ(TabPage(), 1);  // waiting
  ASSERT_TRUE(PumpUntil([&] { return !sink_->Of(1248).empty(); }));
  EXPECT_EQ(sink_->Of(1248), std::vector<WPARAM>{3});
  EXPECT_EQ(TabPage(), 2);
  ASSERT_EQ(List()->GetCount(), 10);
  EXPECT_EQ(c->MaxId(), "900");
  EXPECT_TRUE(Unread(0));
  EXPECT_FALSE(Unread(5));
  EXPECT_EQ(service_->Calls("m/notify/list")[0].Param("max_id"), "0");

  // An unread homework notification: marked read once, handed over on every click.
  Click(c, RowPart(0, "BtnDetail"));
  Click(c, RowPart(0, "BtnDetail"));
  ASSERT_TRUE(PumpUntil([&] { return service_->CallCount("m/notify/read") == 2; }));
  EXPECT_EQ(sink_->Of(1248), (std::vector<WPARAM>{3, 2}));
  EXPECT_FALSE(Unread(0));
  std::vector<std::string> opened;
  for (const auto& p : sink_->posted) {
    if (p.message == 1250) opened.push_back(p.detail);
  }
  EXPECT_EQ(opened, (std::vector<std::string>{"1:900:h0,", "1:900:h0,"}));
  EXPECT_EQ(service_->Calls("m/notify/read")[0].Param("id"), "900");

  // An account list: 1129, no record.
  Click(c, RowPart(1, "BtnDetail"));
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->Of(1129).size(), 1u);
  EXPECT_EQ(sink_->Of(1248), (std::vector<WPARAM>{3, 2, 1}));
  EXPECT_EQ(sink_->Of(1250).size(), 2u);

  // Mark all read, then a click: the count stays at 0.
  Click(c, Find(frame_, "BtnAllRead"));
  Click(c, RowPart(2, "BtnDetail"));
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->Of(1248), (std::vector<WPARAM>{3, 2, 1, 0}));
  for (int i = 0; i < List()->GetCount(); ++i) EXPECT_FALSE(Unread(i)) << i;
  EXPECT_EQ(c->CurrentGroup()->newCount, 0);
  ASSERT_FALSE(frames_.calls.empty());
  EXPECT_EQ(frames_.calls.back(), "ShowWarning 所有消息已被标记为已读 3000");
  ASSERT_TRUE(PumpUntil([&] { return routes_->Unread() == 0; }));

  // A stale row (an id not on the page) does nothing.
  CButtonUI stale;
  stale.SetName("BtnDetail");
  stale.SetUserData("1");
  std::size_t before = sink_->posted.size();
  Click(c, &stale);
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->posted.size(), before);
}

TEST_F(MessageTabTest, RefreshStalePagesEmptyPagesAndLeavingTheTab) {
  AddNotes(3, 1);
  CMessageWndController* c = Open();
  ASSERT_TRUE(PumpUntil([&] { return !sink_->Of(1248).empty(); }));
  EXPECT_EQ(c->MaxId(), "900");

  // A result for another page than the current one is dropped.
  auto other = std::make_shared<MSG_Group>();
  other->pageIndex = 1;
  other->list.push_back(std::make_shared<MSG_Detail>());
  c->OnPage(other);
  EXPECT_EQ(sink_->Of(1248).size(), 1u);
  EXPECT_EQ(List()->GetCount(), 3);

  // Refresh asks with "0" and keeps the max id for later pages.
  routes_->Clear();
  Click(c, Find(frame_, "BtnRefresh"));
  EXPECT_EQ(TabPage(), 1);
  ASSERT_TRUE(PumpUntil([&] { return sink_->Of(1248).size() == 2; }));
  EXPECT_EQ(service_->Calls("m/notify/list").back().Param("max_id"), "0");
  EXPECT_EQ(TabPage(), 0);  // nothing there now
  EXPECT_EQ(sink_->Of(1248).back(), 0u);
  EXPECT_EQ(c->MaxId(), "900");

  // A reply that arrives after the tab was left touches nothing.
  fake::ServiceReply slow = fake::ServiceReply::Ok(R"({"count":1,"new_count":1,"list":[]})");
  slow.delayMs = 300;
  service_->Script("m/notify/list", {slow});
  Click(c, Find(frame_, "BtnRefresh"));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  frame_->Pages().SetController(nullptr);  // deletes the controller
  PumpUntil([] { return false; }, 600);
  EXPECT_EQ(sink_->Of(1248).size(), 2u);
}

TEST_F(MessageTabTest, BadgeQueryOfTheMainWindowShowsTheDot) {
  AddNotes(2, 1);
  CControlUI* dot = Find(frame_, "Main_Message_Dot");
  ASSERT_NE(dot, nullptr);
  ::SendMessage(frame_->GetHWND(), 1249, 0, 1);  // the message tab shown
  dot->SetVisible(false);
  ::SendMessage(frame_->GetHWND(), 1248, 0, 1);  // lParam != 0: ask the service
  ASSERT_TRUE(PumpUntil([&] { return dot->IsVisible(); }));
  EXPECT_EQ(service_->CallCount("m/notify/list"), 1);
  routes_->Clear();
  ::SendMessage(frame_->GetHWND(), 1248, 0, 1);
  ASSERT_TRUE(PumpUntil([&] { return !dot->IsVisible(); }));
}

TEST_F(MessageTabTest, LayoutNamesEveryControlTheTabUses) {
  for (const char* name : {"TabMessageLayout", "Message_MainLayout", "PagMessageLayout", "BtnAllRead", "BtnRefresh"}) {
    EXPECT_NE(Find(frame_, name), nullptr) << name;
  }
  EXPECT_NE(Find(frame_, "PagMessageLayout")->GetInterface("PagingLayout"), nullptr);
  EXPECT_NE(Find(frame_, "TabMessageLayout")->GetInterface("TabLayout"), nullptr);
}

TEST_F(MessageTabTest, MessageWindowShowsBoxesForWhatThePcCannotOpen) {
  AddNotes(3, 3);
  routes_->Add([] {
    fake::Notification n;
    n.id = "500";
    n.title = "分级阅读";
    n.status = 0;
    n.action = "lv_read";
    return n;
  }());
  routes_->Add([] {
    fake::Notification n;
    n.id = "501";
    n.status = 1;
    n.action = "something_new";
    return n;
  }());
  // The main window's place and size on the screen.
  ::SetWindowPos(mainWindow_.Get(), nullptr, 480, 205, 960, 630, SWP_NOZORDER | SWP_NOACTIVATE);
  // The start-up's maker: the window's notices open through the run's openers.
  const WindowOpeners openers = MainOpeners();
  RegisterMessageFrameMaker(makers_, openers, services_);
  MadeFrame made = makers_.Make("CMessageFrame", FrameArgs());
  ASSERT_NE(made.window, nullptr);
  auto* frame = static_cast<CMessageFrame*>(made.window);
  HWND hwnd = frame->Create(frame_->GetHWND(), "messages", WS_POPUP, 0, 0, 0, 0, 0);
  ASSERT_NE(hwnd, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !sink_->Of(1248).empty(); }));
  EXPECT_EQ(sink_->Of(1248), std::vector<WPARAM>{4});
  // It stands inside the main window, at its right edge under its title bar.
  RECT main{}, own{};
  ::GetWindowRect(mainWindow_.Get(), &main);
  ::GetWindowRect(hwnd, &own);
  EXPECT_EQ(own.right, main.right);
  EXPECT_EQ(own.top, main.top + CMessageFrame::kBelowMainTop);
  EXPECT_LE(own.bottom, main.bottom) << "the panel spills below the main window";
  EXPECT_GT(own.bottom - own.top, 400);
  CPaintManagerUI& pm = frame->PaintManager();
  auto* list = static_cast<CContainerUI*>(pm.FindControl("Message_MainLayout"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 5);
  // The window's button floats over the whole row and the other parts let the mouse through.
  CControlUI* row = list->GetItemAt(3);
  CControlUI* button = pm.FindSubControlByName(row, "BtnDetail");
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->IsFloat());
  EXPECT_FALSE(pm.FindSubControlByName(row, "OptReadIcon")->IsMouseEnabled());

  TNotifyUI click;
  click.sType = "click";
  click.pSender = button;  // graded reading, unread
  frame->Notify(click);
  click.pSender = pm.FindSubControlByName(list->GetItemAt(4), "BtnDetail");  // unknown kind
  frame->Notify(click);
  click.pSender = pm.FindSubControlByName(list->GetItemAt(0), "BtnDetail");  // homework
  frame->Notify(click);
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->Of(1248), (std::vector<WPARAM>{4, 3, 2}));
  EXPECT_EQ(sink_->Of(1250).size(), 1u);  // only the homework
  int boxes = 0;
  for (const std::string& call : frames_.calls) boxes += call.rfind("ShowInfo ", 0) == 0 ? 1 : 0;
  EXPECT_EQ(boxes, 2);

  // A page that arrives after the window is gone touches nothing.
  fake::ServiceReply slow = fake::ServiceReply::Ok(R"({"count":1,"new_count":1,"list":[]})");
  slow.delayMs = 300;
  service_->Script("m/notify/list", {slow});
  click.pSender = pm.FindControl("BtnRefresh");
  frame->Notify(click);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ::DestroyWindow(hwnd);
  PumpUntil([] { return false; }, 600);
  EXPECT_EQ(sink_->Of(1248).size(), 3u);
}

}  // namespace
