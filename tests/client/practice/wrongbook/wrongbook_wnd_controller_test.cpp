// The wrongbook tab on the main window against the fake service's wrongbook: the first page of
// each subject (spacers, item kinds, dates, buttons), the corrected view's pager row, the page
// anchor of later pages, the web view heights by read type, the teacher page addresses, the
// summary's counts and badge, correcting with nothing left, and a page that comes back after the
// tab was left. Opening a mistake: the entity list handed to the download manager, the window of
// each entity type with its request record, the follow-reading download's answers, and the
// reading-writing mistake's shared state and the window the main window is asked for.
#include "client/practice/wrongbook/wrongbook_wnd_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/db/read_write_table.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/mainframe/testutil/test_frame.h"
#include "tests/client/practice/follow/testutil/awaited_loading.h"
#include "client/practice/Write/write_shared_data_holder.h"
#include "client/server/srv_interface.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/own_controls.h"
#include "tools/fakeservice/write_routes.h"

using namespace DuiLib;

namespace {

// The loading window as the program has it: ShowLoading returns once CloseLoading was called
// (by a task of the tab, from its own thread), with that code; downloads answer scripted codes.
class WaitingFrames : public mainframetest::RecordingFrames {
 public:
  int ShowLoading(HWND, int, int) override {
    Record("ShowLoading");
    return loading_.Wait(std::chrono::seconds(20));
  }
  int CloseLoading(int code) override {
    Record("CloseLoading " + std::to_string(code));
    loading_.Close(code);
    return 0;
  }
  int ShowDownload(HWND, const std::string& paper) override {
    Record("ShowDownload " + paper);
    if (downloads.empty()) return 1;
    const int code = downloads.front();
    downloads.pop_front();
    return code;
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(callsMu);
    return calls;
  }
  std::deque<int> downloads;

 private:
  followtest::AwaitedLoading loading_;
};

// Stands in for the process's main window: records the messages the tab posts to it and frees
// the page requests.
class MainSink : public CWindowWnd {
 public:
  struct Posted {
    UINT message;
    WPARAM wParam;
    bool recreate = false;
    UINT followUp = 0;
    std::uintptr_t followUpValue = 0;
  };
  static MainSink* Open() {
    auto* sink = new MainSink;
    sink->Create(nullptr, "WrongbookMainSink", WS_POPUP, 0, 0, 0, 10, 10);
    return sink;
  }
  std::vector<Posted> posted;
  std::vector<Posted> Of(UINT message) const {
    std::vector<Posted> out;
    for (const Posted& p : posted) {
      if (p.message == message) out.push_back(p);
    }
    return out;
  }

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekWrongbookSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_OPEN_WRITE_ITEM || uMsg == WM_OPEN_WRITE_ANSWER || uMsg == WM_OPEN_WRITE_REPORT) {
      std::unique_ptr<MainWndMsgParam> r(reinterpret_cast<MainWndMsgParam*>(wParam));
      posted.push_back({uMsg, 0, r->recreate, r->followUpMsg, r->followUpWParam});
      return 0;
    }
    if (uMsg == WM_WRONGBOOK_BADGES || uMsg == WM_PAPER_DONE) posted.push_back({uMsg, wParam});
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

std::string Listening(const std::string& id, const std::string& set, int readType, const std::string& entityType) {
  return R"({"id":)" + id + R"(,"update_time":"2026-11-0)" + id.substr(id.size() - 1) +
         R"( 08:09:10","zip_url":"https://z/)" + set + R"(.zip","entity_type":")" + entityType +
         R"(","question_type":"朗读","read_type":)" + std::to_string(readType) + R"(,"struct":{"set_id":")" + set +
         R"(","set_name":"Unit )" + set + R"(","contents":[{"real_id":"R)" + id + R"(","min_unit":1}]}})";
}

std::string ReadWrite(const std::string& id, int type, int isChapter) {
  return R"({"id":)" + id + R"(,"type":)" + std::to_string(type) + R"(,"is_chapter":)" + std::to_string(isChapter) +
         R"(,"update_time":"2026-10-12 10:00:00","question_type":"阅读理解"})";
}

class WrongbookTabTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    RegisterOwnControls();
    // The items' web views need a browser loop these tests do not run: a plain control of the
    // layout's size stands in.
    SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new CControlUI; });
    CMessageWindow::Instance();
    mainOpeners_ = &waiting_;
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    routes_ = std::make_unique<fake::WriteRoutes>(*service_, server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    ResourceRow account;
    account.ID = "u1";
    account.ResID = "r1";
    account.ParentID = "p9";
    resourceRows_.SetCurrentUserInfo(account);
    frame_ = OpenMain();
    mainOpeners_ = &waiting_;
    sink_ = MainSink::Open();
    // The sink is the main window the page reads through its openers and posts its badges and page
    // requests to.
    mainWindow_.Set(sink_->GetHWND());
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(new CCommonControlUI("Wrongbook"));
    ui_.PumpUntilIdle();
  }
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    ui_.PumpUntilIdle();
    ::DestroyWindow(sink_->GetHWND());
    server_.Stop();
    routes_.reset();
    service_.reset();
    run_.mistakesToCorrect.store(0);
    mainOpeners_ = &frames_;
    MainFrameFixture::TearDown();
  }
  fake::MistakeRoutes& Mistakes() { return routes_->Mistakes(); }
  bool PumpUntil(const std::function<bool()>& done, int ms = 20000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ui_.PumpUntilIdle();
    return true;
  }
  CWrongbookWndController* Open(bool readWrite) {
    // The page is handed the waiting factory, as the main window hands its openers.
    auto* c = new CWrongbookWndController(&frame_->PaintManager(), readWrite, SignedJobServices(&session_, &config_),
                                          run_.mistakesToCorrect, WindowOpeners(&waiting_, &mainWindow_), writeShared_);
    c->SetSummaryHoldMs(0);
    frame_->Pages().SetController(c);
    TNotifyUI init;
    init.sType = "InitMessage";
    c->Notify(CString(), 0, init);
    return c;
  }
  int TabPage() { return static_cast<CTabLayoutUI*>(Find(frame_, "wrongbook_tab")->GetInterface("TabLayout"))->GetCurSel(); }
  CContainerUI* List(const char* name) { return static_cast<CContainerUI*>(Find(frame_, name)); }
  CControlUI* Part(CControlUI* item, const char* name) { return frame_->PaintManager().FindSubControlByName(item, name); }
  std::size_t ListCalls() { return service_->Calls("m/mistake/list").size(); }
  void Click(CWrongbookWndController* c, CControlUI* sender) {
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = sender;
    c->Notify(CString(), 0, msg);
  }
  std::string Param(const fake::ServiceCall& call, const char* name) {
    cJSON* params = cJSON_Parse(call.paramsJson.c_str());
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(params, name);
    std::string value = cJSON_IsString(item) ? item->valuestring : "<none>";
    cJSON_Delete(params);
    return value;
  }
  static std::shared_ptr<Wrongbook_Group> Group(int offset, int total, const std::vector<std::string>& ids) {
    auto g = std::make_shared<Wrongbook_Group>();
    g->offset = offset;
    g->total_count = total;
    for (const std::string& id : ids) {
      auto d = std::make_shared<Wrongbook_Detail>();
      d->id = id.c_str();
      d->update_time = ("2026-12-0" + id.substr(id.size() - 1) + " 10:00:00").c_str();
      g->details.push_back(d);
    }
    return g;
  }

  WaitingFrames waiting_;
  WriteSharedData writeShared_;  // the run's shared read-write record the page publishes in
  // The run's main window's handle the page reads through its openers (the sink).
  MainWindowRecord mainWindow_;
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::WriteRoutes> routes_;
  PageFrameOpeners pageFrames_;
  CMainFrameWnd* frame_ = nullptr;
  MainSink* sink_ = nullptr;
};

TEST_F(WrongbookTabTest, AReadWritePageHoldsItsItemsBetweenTwoSpacersWithTheirKindsAndButtons) {
  Mistakes().Add({2, 0, ReadWrite("31", 2, 1)});
  Mistakes().Add({2, 0, ReadWrite("32", 2, 0)});
  Mistakes().Add({4, 0, ReadWrite("33", 4, 0)});
  Mistakes().Add({1, 1, Listening("41", "S4", 2, "5")});
  CWrongbookWndController* c = Open(true);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() == CWrongbookWndController::kTabReadWrite; }));
  CContainerUI* list = List("readwrite_list");
  ASSERT_EQ(list->GetCount(), 5);
  EXPECT_EQ(list->GetItemAt(0)->GetFixedHeight(), 1);
  EXPECT_EQ(list->GetItemAt(4)->GetFixedHeight(), 1);
  const char* kinds[] = {"RW_Chapter", "RW_NoChapter", "RW_Essay"};
  for (int i = 0; i < 3; ++i) {
    CControlUI* item = list->GetItemAt(i + 1);
    EXPECT_EQ(std::string(item->GetUserData()), kinds[i]);
    EXPECT_EQ(std::string(item->GetName()), std::to_string(31 + i));
    EXPECT_EQ(std::string(Part(item, "date")->GetText()), "2026-10-12");
    EXPECT_EQ(std::string(Part(item, "paper_type")->GetText()), "阅读理解");
    // The button is named after the set (none on a read-write mistake) and carries the mistake.
    CControlUI* detail = Part(item, "wrongbook_wrong_");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(std::string(detail->GetUserData()), std::to_string(31 + i));
  }
  // The summary: 3 to correct (read-write), 1 corrected listening.
  EXPECT_EQ(c->Count(1), 3);
  EXPECT_EQ(c->Count(2), 1);
  EXPECT_EQ(TextOf(frame_, "wrong_count"), "3");
  EXPECT_EQ(TextOf(frame_, "readwrite_op"), "读写 (3)");
  EXPECT_EQ(TextOf(frame_, "listen_op"), "听力/听说 (0)");
  EXPECT_TRUE(Visible(frame_, "correct_count"));
  EXPECT_EQ(TextOf(frame_, "correct_count"), "已订正错题(1)>");
  EXPECT_EQ(TextOf(frame_, "clean_wrong"), "订正读写错题");
  EXPECT_EQ(run_.mistakesToCorrect.load(), 3);
  EXPECT_FALSE(sink_->Of(WM_WRONGBOOK_BADGES).empty());
  const fake::ServiceCall first = service_->Calls("m/mistake/list").front();
  EXPECT_EQ(Param(first, "type"), "2");
  EXPECT_EQ(Param(first, "status"), "0");
  EXPECT_EQ(Param(first, "limit"), "10");
}

TEST_F(WrongbookTabTest, TheSummaryAloneSetsTheCountsTheBadgeAndHidesTheCorrectedLink) {
  for (const char* id : {"51", "52", "53"}) Mistakes().Add({1, 0, Listening(id, "S5", 1, "5")});
  CWrongbookWndController* c = Open(false);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() == CWrongbookWndController::kTabListen; }));
  EXPECT_EQ(TextOf(frame_, "wrong_count"), "3");
  EXPECT_FALSE(Visible(frame_, "correct_count"));
  EXPECT_EQ(run_.mistakesToCorrect.load(), 3);
  EXPECT_TRUE(c->ListenSelected());
  // A failed summary reads every count as 0 and takes the badge away.
  service_->Script("m/mistake/summary", {fake::ServiceReply::Raw(500, "down")});
  c->RefreshSummary();
  c->UpdateOptionTexts();
  EXPECT_EQ(TextOf(frame_, "wrong_count"), "0");
  EXPECT_EQ(run_.mistakesToCorrect.load(), 0);
}

TEST_F(WrongbookTabTest, TheCorrectedViewShowsThePagerRowOnlyForMoreThanOnePage) {
  CWrongbookWndController* c = Open(false);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() == CWrongbookWndController::kTabEmpty; }));
  struct Case {
    int total;
    bool pagerRow;
  } cases[] = {{10, false}, {11, true}, {25, true}};
  for (const Case& k : cases) {
    c->ShowList(1, 1, Group(0, k.total, {"61", "62"}));
    // The tab's row (the items' lower bars have the same name).
    EXPECT_EQ(Find(frame_, "wrongbook_page_layout")->GetParent()->IsVisible(), k.pagerRow) << k.total;
    EXPECT_FALSE(Find(frame_, "clean_wrong")->IsVisible()) << k.total;
    EXPECT_EQ(TabPage(), CWrongbookWndController::kTabListen);
  }
  // An empty page shows the no-items page and keeps the cached page.
  c->ShowList(1, 0, Group(0, 0, {}));
  EXPECT_EQ(TabPage(), CWrongbookWndController::kTabEmpty);
  EXPECT_EQ(TextOf(frame_, "no_wrong_tip"), "暂无听力/听说错误");
}

TEST_F(WrongbookTabTest, LaterPagesAreAskedWithTheFirstMistakeOfTheLastFirstPage) {
  CWrongbookWndController* c = Open(false);
  ASSERT_TRUE(PumpUntil([&] { return ListCalls() >= 1 && TabPage() != CWrongbookWndController::kTabLoading; }));
  c->ShowList(1, 0, Group(0, 30, {"71", "72"}));
  c->ShowList(1, 0, Group(1, 30, {"81", "82"}));  // page 1 does not move the anchor
  const std::size_t before = ListCalls();
  c->PageChanged(2);
  ASSERT_TRUE(PumpUntil([&] { return ListCalls() == before + 1; }));
  const fake::ServiceCall page2 = service_->Calls("m/mistake/list").back();
  EXPECT_EQ(Param(page2, "offset"), "2");
  EXPECT_EQ(Param(page2, "max_id"), "71");
  EXPECT_EQ(Param(page2, "max_update_time"), "2026-12-01 10:00:00");
  c->PageChanged(0);
  ASSERT_TRUE(PumpUntil([&] { return ListCalls() == before + 2; }));
  const fake::ServiceCall page0 = service_->Calls("m/mistake/list").back();
  EXPECT_EQ(Param(page0, "max_id"), "0");
  EXPECT_EQ(Param(page0, "max_update_time"), "");
  // The requests go out one after another: the open asked for its page once (a second request of
  // the same page, answered after the pages above were set, moved the anchor under them).
  EXPECT_EQ(ListCalls(), 3u);
}

TEST_F(WrongbookTabTest, TheReadTypeSetsTheHeightOfAListeningItemsPage) {
  Open(false);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() != CWrongbookWndController::kTabLoading; }));
  auto* c = static_cast<CWrongbookWndController*>(frame_->Pages().Current());
  struct Case {
    int readType;
    int page;
  } cases[] = {{1, 52}, {2, 52}, {3, 70}, {0, 120}, {4, 120}};
  for (const Case& k : cases) {
    const CString name = CString("h") + std::to_string(k.readType).c_str();
    c->AddAudioItem(name, k.readType);
    CContainerUI* list = List("listen_list");
    CControlUI* item = list->GetItemAt(list->GetCount() - 1);
    EXPECT_EQ(Part(item, "cef")->GetFixedHeight(), k.page) << k.readType;
    EXPECT_EQ(item->GetFixedHeight(), k.page + 40) << k.readType;
    EXPECT_EQ(std::string(item->GetUserData()), "Audio");
  }
}

TEST_F(WrongbookTabTest, TeacherPageAddressesCarryTheIdsAndTheOrdersOfTheView) {
  Wrongbook_Detail d;
  d.id = "91";
  d.real_id = "R7";
  d.min_unit = 2;
  d.wrong_orders = "2,5";
  d.correct_orders = "1,3,4";
  struct Case {
    const char* data;
    int status;
    const char* query;
  } cases[] = {
      {"Audio", 0, "id=R7&order=2,5"},
      {"Audio", 1, "id=R7&order=1,3,4"},
      {"RW_Essay", 0, "composition_id=91&parent_account_id=p9&order=2,5"},
      {"RW_Chapter", 1, "question_id=91&parent_account_id=p9&order=1,3,4"},
  };
  for (const Case& k : cases) {
    d.status = k.status;
    const std::string url = CWrongbookWndController::ItemUrl(d, k.data, ProgramConfig(), resourceRows_).GetString();
    const std::string query = url.substr(url.find('?') + 1);
    EXPECT_EQ(query, k.query) << k.data << " " << k.status;
    EXPECT_NE(url.find("pc-entity.html?"), std::string::npos);
  }
  d.min_unit = 1;
  d.status = 0;
  const std::string plain = CWrongbookWndController::ItemUrl(d, "Audio", ProgramConfig(), resourceRows_).GetString();
  EXPECT_EQ(plain.substr(plain.find('?') + 1), "id=R7");
}

TEST_F(WrongbookTabTest, CorrectingWithNothingLeftClosesTheTabsWindowsAndReloads) {
  CWrongbookWndController* c = Open(false);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() == CWrongbookWndController::kTabEmpty; }));
  // A window this tab opened earlier.
  auto* opened = mainframetest::TestFrame::Open();
  const HWND openedHwnd = opened->GetHWND();
  c->RememberFrame(WM_OPEN_LISTEN_ITEM, opened);
  const std::size_t lists = ListCalls();
  const std::size_t summaries = service_->Calls("m/mistake/summary").size();
  Click(c, Find(frame_, "clean_wrong"));
  // The keep request, then the reload's summary and page.
  ASSERT_TRUE(PumpUntil([&] { return ListCalls() == lists + 2; }));
  EXPECT_FALSE(::IsWindow(openedHwnd));
  EXPECT_EQ(service_->Calls("m/mistake/summary").size(), summaries + 1);
  const auto calls = service_->Calls("m/mistake/list");
  EXPECT_EQ(Param(calls[lists], "max_id"), "") << "the next-mistake request asks without an anchor";
  EXPECT_EQ(Param(calls[lists + 1], "max_id"), "0");
}

TEST_F(WrongbookTabTest, APageThatComesBackAfterTheTabWasLeftReachesNoController) {
  fake::ServiceReply slow = fake::ServiceReply::Ok(R"({"total_count":1,"mistake":[)" + Listening("95", "S9", 1, "5") + "]}");
  slow.delayMs = 300;
  service_->Script("m/mistake/list", {slow});
  Open(false);
  frame_->Pages().SetController(nullptr);  // the tab is left while its page is on the way
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ui_.PumpUntilIdle();
  EXPECT_EQ(List("listen_list")->GetCount(), 0);
}

// ---- opening a mistake ----------------------------------------------------------------------

TEST(WrongbookEntities, TheDownloadManagerGetsOneEntityPerOrderOfTheView) {
  Wrongbook_Detail d;
  d.real_id = "R7";
  d.min_unit = 2;
  d.wrong_orders = "2,5";
  d.correct_orders = "1,3";
  struct Case {
    int minUnit;
    int openKind;
    std::vector<std::string> entities;
  } cases[] = {
      {2, 1, {"R7_2", "R7_5"}}, {2, 2, {"R7_2", "R7_5"}}, {2, 3, {"R7_1", "R7_3"}}, {1, 1, {}}, {1, 3, {}}};
  for (const Case& k : cases) {
    d.min_unit = k.minUnit;
    std::vector<std::string> got;
    for (const CString& e : CWrongbookWndController::AudioEntities(d, k.openKind)) got.push_back(e.GetString());
    EXPECT_EQ(got, k.entities) << k.minUnit << " " << k.openKind;
  }
}

TEST_F(WrongbookTabTest, EachEntityTypeOpensItsWindowWithTheMistakesRecord) {
  CWrongbookWndController* c = Open(false);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() != CWrongbookWndController::kTabLoading; }));
  struct Opened {
    UINT message = 0;
    MainWndMsgParam request;
    bool hasExtra = false;
    MainWndMsgExtra extra;
  } opened;
  c->HandOpeners(c->FrameOpeners(), &pageFrames_);  // a table whose rows the test replaces
  for (UINT m : {WM_OPEN_PRACTICE_ITEM, WM_OPEN_LISTEN_ITEM, WM_OPEN_FOLLOW_RESULT, WM_OPEN_FOLLOW_ITEM,
                 WM_OPEN_EXAMINE_ITEM}) {
    pageFrames_.Set(m, [&opened, m](const MainWndMsgParam& r, const MainWndMsgExtra* e, LPARAM) {
      opened.message = m;
      opened.request = r;
      opened.hasExtra = e != nullptr;
      if (e != nullptr) opened.extra = *e;
      return static_cast<CWindowWnd*>(nullptr);
    });
  }
  struct Case {
    const char* entity;
    int openKind;
    UINT message;
    const char* title;
    int mode;
    const char* extraText;  // nullptr: no extra record
    int extraKind;
  } cases[] = {
      {"4", 2, WM_OPEN_PRACTICE_ITEM, "错题订正", 4, nullptr, 0},
      {"5", 1, WM_OPEN_LISTEN_ITEM, "错题详情", 5, nullptr, 0},
      {"9", 1, WM_OPEN_FOLLOW_RESULT, "错题详情", 5, "NorvaneVek中学", 0},
      {"9", 2, WM_OPEN_FOLLOW_ITEM, "错题订正", 4, nullptr, 0},
      {"7", 3, WM_OPEN_EXAMINE_ITEM, "已订正错题详情", 5, "no", 5},
      {"7", 2, WM_OPEN_EXAMINE_ITEM, "错题订正", 4, "no", 4},
  };
  for (const Case& k : cases) {
    auto m = std::make_shared<Wrongbook_Detail>();
    m->id = "77";
    m->set_id = "S7";
    m->entity_type = k.entity;
    m->open_kind = k.openKind;
    m->status = k.openKind == 3 ? 1 : 0;
    m->update_time = "2026-12-07 09:00:00";
    m->follow_type = 3;
    opened = Opened{};
    c->OpenAudioCorrection(m);
    EXPECT_EQ(opened.message, k.message) << k.entity << " " << k.openKind;
    EXPECT_EQ(opened.request.id, "S7");
    EXPECT_EQ(opened.request.subId, k.title) << k.entity << " " << k.openKind;
    EXPECT_EQ(opened.request.text4, "77");
    EXPECT_EQ(opened.request.number1, m->status);
    EXPECT_EQ(opened.request.text5, k.openKind == 2 ? "" : "2026-12-07");
    EXPECT_EQ(opened.request.number2, 3);
    EXPECT_EQ(opened.request.mode, k.mode);
    EXPECT_EQ(opened.hasExtra, k.extraText != nullptr);
    if (k.extraText != nullptr) {
      EXPECT_EQ(opened.extra.text, k.extraText);
      EXPECT_EQ(opened.extra.kind, k.extraKind);
    }
  }
  // Viewing brings the mistake's scores into the local history under the loading window first.
  const auto calls = waiting_.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "ShowLoading"), calls.end());
}

TEST_F(WrongbookTabTest, AFollowReadingDownloadRetriesOrEndsWithItsToast) {
  CWrongbookWndController* c = Open(false);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() != CWrongbookWndController::kTabLoading; }));
  auto mistake = std::make_shared<Wrongbook_Detail>();
  mistake->id = "123";
  mistake->set_id = "F1";
  mistake->entity_type = "9";
  auto group = std::make_shared<Wrongbook_Group>();
  group->details.push_back(mistake);
  struct Case {
    std::deque<int> downloads;
    int confirmAnswer;
    bool ready;  // 1158 posted with the mistake id
    bool toast;
    int shown;   // download windows
  } cases[] = {
      {{0}, 1, true, false, 1},       // downloaded
      {{1}, 1, false, false, 1},      // the student cancelled: nothing at all
      {{-1, 0}, 1, true, false, 2},   // failed, retried, downloaded
      {{-2}, 2, false, true, 1},      // unzip failed, "取消"
  };
  for (const Case& k : cases) {
    waiting_.downloads = k.downloads;
    waiting_.confirmAnswer = k.confirmAnswer;
    {
      std::lock_guard<std::mutex> lock(waiting_.callsMu);
      waiting_.calls.clear();
    }
    sink_->posted.clear();
    c->OpenNext(group);
    ui_.PumpUntilIdle();
    const auto ready = sink_->Of(WM_PAPER_DONE);
    EXPECT_EQ(!ready.empty(), k.ready);
    if (!ready.empty()) EXPECT_EQ(ready.front().wParam, 123u);
    const auto calls = waiting_.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShowWarning 分数同步失败, 请重试 3000"), k.toast ? 1 : 0);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "ShowDownload F1"), k.shown);
  }
  // A failed acquisition says so and leaves nothing selected.
  c->OpenNext(group);
  c->OnPaperReady("", true);
  const auto calls = waiting_.Calls();
  EXPECT_EQ(calls.back(), "ShowWarning 获取数据失败, 请重试 3000");
  EXPECT_FALSE(c->Selected());
}

TEST_F(WrongbookTabTest, AReadWriteMistakeFillsTheSharedStateAndAsksForItsWindow) {
  Mistakes().Add({2, 0, ReadWrite("31", 2, 1)});
  Mistakes().Add({2, 0, ReadWrite("32", 2, 0)});
  Mistakes().Add({4, 0, ReadWrite("33", 4, 0)});
  CWrongbookWndController* c = Open(true);
  ASSERT_TRUE(PumpUntil([&] { return TabPage() == CWrongbookWndController::kTabReadWrite; }));
  struct Case {
    const char* id;
    UINT message;
    UINT followUp;
    std::uintptr_t followUpValue;
    int kind;
  } cases[] = {
      {"31", WM_OPEN_WRITE_REPORT, WM_WRITE_REPORT_VIEW, 16, 1},
      {"32", WM_OPEN_WRITE_ANSWER, WM_WRITE_FIRST_PAGE, 0, 2},
      {"33", WM_OPEN_WRITE_ANSWER, WM_WRITE_FIRST_PAGE, 0, 0},
  };
  for (const Case& k : cases) {
    sink_->posted.clear();
    c->OpenItem(1, k.id);
    ui_.PumpUntilIdle();
    ASSERT_EQ(sink_->Of(k.message).size(), 1u) << k.id;
    const MainSink::Posted posted = sink_->Of(k.message).front();
    EXPECT_EQ(posted.followUp, k.followUp) << k.id;
    EXPECT_EQ(posted.followUpValue, k.followUpValue) << k.id;
    const auto shared = writeShared_.Current(false);
    EXPECT_EQ(shared->mode, WriteMode::kCorrection);
    EXPECT_EQ(shared->homeworkId, k.id);
    ASSERT_TRUE(shared->mistake);
    EXPECT_EQ(shared->mistake->kind, k.kind) << k.id;
    EXPECT_TRUE(shared->mistake->notCorrected);
    EXPECT_FALSE(shared->mistake->correctedBefore);
  }
  // As the next mistake to correct: the practice window.
  sink_->posted.clear();
  c->NextMistake("");
  ASSERT_TRUE(PumpUntil([&] { return !sink_->Of(WM_OPEN_WRITE_ITEM).empty(); }));
  EXPECT_TRUE(sink_->Of(WM_OPEN_WRITE_ITEM).front().recreate);
  EXPECT_EQ(writeShared_.Current(false)->homeworkId, "31");
  // A refused request says so and leaves the shared state as it was.
  service_->Script("m/mistake/detail", {fake::ServiceReply::Error(20001, "refused")});
  sink_->posted.clear();
  c->OpenItem(1, "32");
  ui_.PumpUntilIdle();
  EXPECT_TRUE(sink_->Of(WM_OPEN_WRITE_ANSWER).empty());
  EXPECT_EQ(waiting_.Calls().back(), "ShowWarning 获取读写错题信息失败 3000");
  EXPECT_EQ(writeShared_.Current(false)->homeworkId, "31");
}

}  // namespace
