// The study plan window against the fake service's plan routes: the first load and its retry
// page, the history list and its pager, the navigation of "BtnClose" and 1304, and the plan view
// (header, class line, ring, remark, score area, week groups, rows, the action button and the
// homework buttons with their refusals and the one-time make-up reminder).
#include "client/practice/study/study_plan_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "tests/client/practice/follow/testutil/awaited_loading.h"
#include "client/server/srv_interface.h"
#include "client/server/study_plan.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "client/ui/current_study_plan.h"
#include "client/ui/paging_layout_ui.h"
#include "client/ui/sound_wave_ui.h"
#include "platform/dui/builder.h"
#include "platform/dui/harness.h"
#include "tools/fakeservice/http_server.h"
#include "tools/fakeservice/plan_routes.h"
#include "tools/fakeservice/signed_service.h"

using namespace DuiLib;

namespace {

using fake::ServiceReply;

// The window factory: the loading window waits (bounded) for the code its task closes it with,
// as the modal one does; the other windows are recorded.
class Frames : public RecordingOpeners {
 public:
  int ShowLoading(HWND, int, int) override {
    ++loadings;
    return loading_.Wait(std::chrono::seconds(20));
  }
  int CloseLoading(int code) override {
    loading_.Close(code);
    return 0;
  }
  int ShowSimple(const std::string& opener, HWND, const std::vector<std::string>& texts, const std::vector<int>&,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    std::string line = opener;
    for (const std::string& t : texts) line += " " + t;
    pages.push_back(line);
    return 0;
  }
  std::vector<std::string> Texts(const std::string& name) const {
    std::vector<std::string> texts;
    for (const Call& c : calls) {
      if (c.name == name) texts.push_back(c.text);
    }
    return texts;
  }
  int loadings = 0;
  std::vector<std::string> pages;

 private:
  followtest::AwaitedLoading loading_;
};

// The main window's part: what the study plan window posts to it.
class Sink : public CWindowWnd {
 public:
  static Sink* Open() {
    auto* s = new Sink;
    s->Create(nullptr, "PlanSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> posted;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekPlanSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_MAIN_OPEN_MODULE_WORK) {
      std::unique_ptr<PageJumpRequest> r(reinterpret_cast<PageJumpRequest*>(wParam));
      posted.push_back("1177 " + std::string(r->moduleName.GetString()) + " " + r->homeworkId.GetString() + " " +
                       r->text6.GetString() + " " + std::to_string(lParam));
    } else if (uMsg == WM_RETURN_TO_MAIN) {
      posted.push_back("1228");
    } else if (uMsg == WM_REBUILD_MODULE_ENTRIES) {
      posted.push_back("1305");
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

// The window with its clock: seconds since 1970 as the test sets them.
class TestPlanFrame : public CStudyPlanFrame {
 public:
  TestPlanFrame(SPCache& plans, const WindowOpeners& openers, const JobServices& services = JobServices())
      : CStudyPlanFrame(services, plans, openers) {}
  std::int64_t now = 1700000000;

 protected:
  std::int64_t Now() const override { return now; }
};

constexpr std::int64_t kNow = 1700000000;
constexpr std::int64_t kDay = 86400;

// A plan object; the reader takes the first of two equal keys, so the extra keys come first.
std::string PlanJson(const std::string& id, int done, int count, double avg = 0, std::int64_t end = kNow + 5 * kDay,
                     const std::string& extra = "") {
  char text[640];
  std::snprintf(text, sizeof text,
                R"({"id":"%s"%s,"name":"计划%s","type":1,"begin":10,"end":%lld,"remark":"","complete":%d,)"
                R"("complete_count":%d,"homework_count":%d,"avg_point":%.6f})",
                id.c_str(), extra.c_str(), id.c_str(), static_cast<long long>(end),
                count != 0 ? done * 100 / count : 0, done, count, avg);
  return text;
}

class StudyPlanFrameTest : public DbFixture {
 protected:
  // The run's signed-in session (bound for the helpers not handed it) and the services the
  // window is handed, which carry it.
  SignedInSessionRecord session_;
  // The run's configuration, whose base address (the fake service) the request services carry.
  ProgramConfigRecord config_;
  const NetworkTest network_{[] { return true; }};  // the fake service answers on the loopback
  // The run's resource rows (their active item the session's), which the request services carry.
  ResourceRows resourceRows_{&session_};
  JobServices services_ = [this] {
    JobServices s;
    s.requests.session = &session_;
    return s;
  }();
  void SetUp() override {
    DbFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    SetOwnControlFactory("PagingLayout", [](CPaintManagerUI*) -> CControlUI* { return new CPagingLayoutUI; });
    SetOwnControlFactory("Circular", [](CPaintManagerUI*) -> CControlUI* { return new CCircularUI; });
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    routes_ = std::make_unique<fake::PlanRoutes>(*service_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    ResourceRow row;
    row.ID = "item1";
    row.ResID = "R1";
    row.ParentID = "PA";
    UserRow user;
    user.Account = "stu1";
    user.Token = "tok-plan";
    // The window's services: the plan requests go to the fake service with the test's session.
    session_.SetAccount(user);
    resourceRows_.SetCurrentUserInfo(row);
    // The run's session and network test (up), bound as the start-up binds them.
    services_.requests = SignedRequests(&session_, nullptr, &config_, &network_);
    services_.requests.rows = &resourceRows_;
    sink_ = Sink::Open();
    mainWindow_.Set(sink_->GetHWND());
  }
  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ::DestroyWindow(sink_->GetHWND());
    ui_.PumpUntilIdle();
    // Page requests still running finish against the fake before it goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ui_.PumpUntilIdle();
    mainWindow_.Set(nullptr);
    routes_.reset();
    server_.Stop();
    service_.reset();
    SetOwnControlFactory("PagingLayout", nullptr);
    SetOwnControlFactory("Circular", nullptr);
    session_.SetAccount(UserRow{});
    DbFixture::TearDown();
  }

  TestPlanFrame* Open() {
    frame_ = new TestPlanFrame(plans_, WindowOpeners(&frames_, &mainWindow_), services_);
    EXPECT_NE(frame_->Create(nullptr, "Vek", WS_POPUP | WS_VISIBLE, 0, 0, 0, 960, 630), nullptr);
    ui_.PumpUntilIdle();
    return frame_;
  }
  bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
      ui_.PumpUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  CPaintManagerUI& Pm() { return frame_->PaintManager(); }
  CControlUI* Find(const char* name) { return Pm().FindControl(name); }
  std::string Text(const char* name) {
    CControlUI* c = Find(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  bool Visible(const char* name) {
    CControlUI* c = Find(name);
    return c != nullptr && c->IsVisible();
  }
  void Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = control;
    frame_->Notify(msg);
    ui_.PumpUntilIdle();
  }
  void Click(const char* name) { Click(Find(name)); }
  // A button of a homework row (group g, row r of "LyList").
  CControlUI* RowControl(int group, int row, const char* name) {
    CControlUI* g = static_cast<CContainerUI*>(Find("LyList"))->GetItemAt(group);
    auto* rows = static_cast<CContainerUI*>(Pm().FindSubControlByName(g, "WorkItemList"));
    CControlUI* r = rows != nullptr ? rows->GetItemAt(row) : nullptr;
    return r != nullptr ? Pm().FindSubControlByName(r, name) : nullptr;
  }
  CControlUI* HistoryControl(int entry, const char* name) {
    CControlUI* e = static_cast<CContainerUI*>(Find("TilePlanList"))->GetItemAt(entry);
    return e != nullptr ? Pm().FindSubControlByName(e, name) : nullptr;
  }
  DWORD EndColour() { return static_cast<CLabelUI*>(Find("LbEndTime"))->GetTextColor(); }
  static int StarsOn(CControlUI* box) {
    auto* c = static_cast<CContainerUI*>(box->GetInterface("IContainer"));
    int on = 0;
    for (int i = 0; i < c->GetCount(); ++i) on += c->GetItemAt(i)->GetBkImage().find("_On") != std::string::npos;
    return on;
  }
  // A plan as the list reader makes it, published in the cache as the current plan (status 1)
  // or the history (2).
  SPPlan Cached(const std::string& json, int status = 1, int classId = 0) {
    SPListReply reply;
    EXPECT_TRUE(ParsePlanListReply(R"({"class_id":)" + std::to_string(classId) + R"(,"count":1,"plan":[)" + json +
                                       "]}",
                                   status, 80, reply));
    plans_.ApplyListReply(reply, status);
    return plans_.Find(reply.plans.at(0).id);
  }
  SPPlan WithFigures(const SPPlan& plan, int completed, int classSize, int excellent) {
    auto copy = std::make_shared<SPStruct>(*plan);
    copy->class_complete_count = completed;
    copy->class_account_count = classSize;
    copy->excellent_count = excellent;
    return copy;
  }
  void Homework(const char* id, int week, int order, int status = 0, double complete = 0, int type = 2,
                const char* column = "8", int allow = 0, int overtime = 0, int offline = 0) {
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "insert into homeworklist(HomeworkID, Name, FirstColumnName, FirstColumnID, Type, Status, Complete, "
                  "Point, TotalPoint, AvgPoint, Week, HWOrd, AllowOvertime, Overtime, offline) values('%s', '作业%s', "
                  "'作文', '%s', %d, %d, %f, 8, 10, 80, %d, %d, %d, %d, %d)",
                  id, id, column, type, status, complete, week, order, allow, overtime, offline);
    Exec(sql);
  }
  // Shows the plan in the mode as the window's loads do.
  void Show(const SPPlan& plan, int mode) {
    frame_->SetViewMode(mode);
    frame_->ShowPlan(plan);
    ui_.PumpUntilIdle();
  }

  DuiLib::CUiHarness ui_;
  // The run's study plan cache the window is handed (it outlives the window and its jobs).
  SPCache plans_;
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::PlanRoutes> routes_;
  Frames frames_;
  // The run's main window's handle the plan window reads through its openers (the sink).
  MainWindowRecord mainWindow_;
  Sink* sink_ = nullptr;
  TestPlanFrame* frame_ = nullptr;
};

// Every control the window and its view look up is in the layouts.
TEST_F(StudyPlanFrameTest, LayoutsHoldTheNamesTheWindowFinds) {
  const struct {
    const char* layout;
    std::vector<const char*> names;
  } layouts[] = {
      {"Layout\\StudyPlan.xml",
       {"TabMain", "LyTop", "LyPlanViewType", "OpCurr", "OpHist", "LyPlanListPage", "TilePlanList", "LbErrorMsg",
        "BtnRetry", "BtnClose", "LbPlanType", "LbPlanName", "LbEndTime", "LbExInfo", "LbExInfo2", "CirComRate",
        "BtnInfo", "HorRankAndScore", "HorRank", "HorLastScore", "LblRank", "BtnRank", "BtnLastScore", "LbAvgPoint",
        "MainScoreLayout", "LyList", "BtnAction"}},
      {"Layout\\StudyPlan\\HistItem.xml",
       {"BtnHistItem", "LbHistPlanType", "LbHistPlanName", "LbHistEndTime", "SirProgress", "LbHistCompCount",
        "LbOvertime1", "LbOvertime2", "TabScoreStatus", "LbHistAvgPoint", "HistScoreLayout"}},
      {"Layout\\StudyPlan\\PlanItem.xml", {"LbPlanDesc", "WorkItemList"}},
      {"Layout\\StudyPlan\\WorkItem.xml",
       {"LbWorkName", "LbDifficult", "LbScore", "ScoreLayout", "ItemScoreLayout", "LbCompRate", "BtnCheckScore",
        "BtnCheckDetail", "CefSymbol"}},
      {"Layout\\StudyPlan\\SPExInfo.xml", {"TxtInfo", "BtnClose"}},
  };
  for (const auto& l : layouts) {
    std::string text;
    ASSERT_TRUE(CDialogBuilder::ReadLayoutText(l.layout, &text)) << l.layout;
    for (const char* name : l.names) {
      EXPECT_NE(text.find(std::string("name=\"") + name + "\""), std::string::npos) << l.layout << " " << name;
    }
  }
}

// The first load: without a current plan the message page; a failure the retry page, whose
// button repeats the current load; 1304 on the retry page asks nothing.
TEST_F(StudyPlanFrameTest, FirstLoadShowsThePlanTheMessageOrTheRetryPage) {
  Open();
  EXPECT_EQ(frame_->ViewMode(), 3);
  EXPECT_EQ(Text("LbErrorMsg"), "当前暂无学习计划");
  EXPECT_EQ(frames_.loadings, 1);
  ::DestroyWindow(frame_->GetHWND());
  ui_.PumpUntilIdle();

  service_->Script("g/homework/plan-list", {ServiceReply::Error(500, "busy")});
  Open();
  EXPECT_EQ(frame_->ViewMode(), 4);
  EXPECT_EQ(Find("BtnRetry")->GetUserData(), "OpCurr");
  const int lists = service_->CallCount("g/homework/plan-list");
  ::SendMessage(frame_->GetHWND(), WM_STUDY_PLAN_FOLLOW_UP, 0, 0);
  ui_.PumpUntilIdle();
  EXPECT_EQ(service_->CallCount("g/homework/plan-list"), lists) << "1304 on the retry page";
  EXPECT_EQ(frame_->ViewMode(), 4);

  service_->Script("g/homework/plan-list", {});
  routes_->Add({1, PlanJson("c1", 1, 2), {{"data", R"({"id":"hw1","status":0,"week":0,"order":1})"}}});
  Click("BtnRetry");
  EXPECT_EQ(frame_->ViewMode(), 0);
  ASSERT_NE(frame_->ShownPlan(), nullptr);
  EXPECT_EQ(frame_->ShownPlan()->id, "c1");
  EXPECT_EQ(Text("LbPlanName"), "计划c1");
  EXPECT_EQ(service_->CallCount("g/homework/plan-detail"), 1);
}

// The history: none gives the message page; 25 plans three pages of the pager, the second page
// asked with offset 1; entries latest end first with type, deadline (UTC+8), count, colours,
// stars and the make-up tags.
TEST_F(StudyPlanFrameTest, HistoryListEntriesAndPages) {
  Open();
  frame_->SwitchView("OpHist");
  EXPECT_EQ(frame_->ViewMode(), 3);
  EXPECT_EQ(Text("LbErrorMsg"), "当前暂无历史计划");
  EXPECT_FALSE(service_->Calls("g/homework/plan-list").back().HasParam("offset"));
  EXPECT_EQ(service_->Calls("g/homework/plan-list").back().Param("token"), "tok-plan");

  const std::string made = R"(,"allow_overtime":1,"overtime":0)";
  const std::string madeUp = R"(,"allow_overtime":1,"overtime":1)";
  routes_->Add({2, PlanJson("h85", 4, 4, 85, 1700006400)});  // 2023-11-15 08:00 in UTC+8
  routes_->Add({2, PlanJson("h60", 4, 4, 60.00005, 1700000000 - kDay)});
  routes_->Add({2, PlanJson("h59", 4, 4, 59.9, 1700000000 - 2 * kDay, madeUp)});
  routes_->Add({2, PlanJson("hopen", 1, 4, 0, 1700000000 - 3 * kDay, made)});
  routes_->SetCount(2, 25);
  frame_->SwitchView("OpHist");
  ui_.PumpUntilIdle();
  ASSERT_EQ(frame_->ViewMode(), 1);
  EXPECT_EQ(frame_->Pager()->GetPageCount(), 3);
  ASSERT_EQ(static_cast<CContainerUI*>(Find("TilePlanList"))->GetCount(), 4);
  EXPECT_EQ(std::string(HistoryControl(0, "LbHistPlanType")->GetText()), "月计划");
  EXPECT_EQ(std::string(HistoryControl(0, "LbHistEndTime")->GetText()), "2023-11-15 08:00截止");
  EXPECT_EQ(std::string(HistoryControl(0, "LbHistCompCount")->GetText()), "完成: 4/4");
  EXPECT_EQ(HistoryControl(0, "BtnHistItem")->GetUserData(), "h85");
  const struct {
    int entry;
    const char* colour;
    int stars;
  } scores[] = {{0, "#00CF6B", 4}, {1, "#FFA70E", 3}, {2, "#FA4F4F", 2}};
  for (const auto& s : scores) {
    SCOPED_TRACE(s.entry);
    EXPECT_EQ(static_cast<CTabLayoutUI*>(HistoryControl(s.entry, "TabScoreStatus"))->GetCurSel(), 0);
    EXPECT_NE(std::string(HistoryControl(s.entry, "LbHistAvgPoint")->GetText()).find(s.colour), std::string::npos);
    EXPECT_EQ(StarsOn(HistoryControl(s.entry, "HistScoreLayout")), s.stars);
  }
  EXPECT_EQ(static_cast<CTabLayoutUI*>(HistoryControl(3, "TabScoreStatus"))->GetCurSel(), 1);
  EXPECT_TRUE(HistoryControl(3, "LbOvertime1")->IsVisible());
  EXPECT_FALSE(HistoryControl(3, "LbOvertime2")->IsVisible());
  EXPECT_FALSE(HistoryControl(2, "LbOvertime1")->IsVisible());
  EXPECT_TRUE(HistoryControl(2, "LbOvertime2")->IsVisible());
  EXPECT_FALSE(HistoryControl(0, "LbOvertime1")->IsVisible());

  // The second page: offset 1, drawn when the reply has come.
  const int before = service_->CallCount("g/homework/plan-list");
  frame_->OnPageChanged(1);
  ASSERT_TRUE(PumpUntil([&] { return service_->CallCount("g/homework/plan-list") > before; }));
  EXPECT_EQ(service_->Calls("g/homework/plan-list").back().Param("offset"), "1");
}

// "BtnClose": from one history plan back to the list without a request; otherwise 1228 and
// 1305 to the main window, the window unchanged. An entry opens its plan (mode 2) even when the
// detail fails.
TEST_F(StudyPlanFrameTest, CloseButtonByModeAndOpeningAHistoryPlan) {
  routes_->Add({2, PlanJson("h1", 1, 2)});
  Open();
  frame_->SwitchView("OpHist");
  ui_.PumpUntilIdle();
  ASSERT_EQ(frame_->ViewMode(), 1);
  service_->Script("g/homework/plan-detail", {ServiceReply::Error(9, "no")});
  Click(HistoryControl(0, "BtnHistItem"));
  EXPECT_EQ(frame_->ViewMode(), 2);
  EXPECT_FALSE(Visible("LyPlanViewType"));
  EXPECT_NE(Find("LyTop")->GetBkImage().find("Bg_Homework_Homepage"), std::string::npos);
  EXPECT_EQ(Text("LbPlanName"), "计划h1");
  EXPECT_EQ(Text("BtnAction"), "计划已截止");

  // 1304 in the plan view: that plan again, by its id.
  ::SendMessage(frame_->GetHWND(), WM_STUDY_PLAN_FOLLOW_UP, 0, 0);
  ui_.PumpUntilIdle();
  EXPECT_EQ(service_->Calls("g/homework/plan-list").back().Param("plan_id"), "h1");
  EXPECT_EQ(frame_->ViewMode(), 2);
  EXPECT_EQ(frame_->ShownPlan()->id, "h1");

  const int lists = service_->CallCount("g/homework/plan-list");
  Click("BtnClose");
  EXPECT_EQ(frame_->ViewMode(), 1);
  EXPECT_EQ(service_->CallCount("g/homework/plan-list"), lists);
  EXPECT_TRUE(sink_->posted.empty());
  EXPECT_TRUE(Visible("LyPlanViewType"));

  Click("BtnClose");
  EXPECT_EQ(sink_->posted, (std::vector<std::string>{"1228", "1305"}));
  EXPECT_TRUE(::IsWindow(frame_->GetHWND()));
  EXPECT_EQ(frame_->ViewMode(), 1);

  // 1304 on the list: the history page again.
  ::SendMessage(frame_->GetHWND(), WM_STUDY_PLAN_FOLLOW_UP, 0, 0);
  ui_.PumpUntilIdle();
  EXPECT_EQ(service_->CallCount("g/homework/plan-list"), lists + 1);
  EXPECT_EQ(service_->Calls("g/homework/plan-list").back().Param("status"), "2");
  EXPECT_EQ(frame_->ViewMode(), 1);
}

// The plan's header, ring and class line by its figures, and the week groups of the homework.
TEST_F(StudyPlanFrameTest, PlanViewHeaderRingClassLineAndWeekGroups) {
  Open();
  Homework("a", 1, 1, 1);
  Homework("b", 2, 1, 0, 100);
  Homework("c", 2, 2, 0, 40);
  SPPlan plan = Cached(PlanJson("m1", 3, 8, 0, kNow + 2 * kDay + 3600), 1, 12);
  Show(plan, 0);
  EXPECT_EQ(Text("LbPlanType"), "月计划");
  EXPECT_NE(Text("LbEndTime").find("截止"), std::string::npos);
  EXPECT_EQ(EndColour(), 0xFFFA4F4Fu) << "two days left";
  auto* ring = static_cast<CCircularUI*>(Find("CirComRate")->GetInterface("Circular"));
  EXPECT_FLOAT_EQ(ring->GetPercent(), 37);
  EXPECT_NE(std::string(ring->GetText()).find("3/8"), std::string::npos);
  EXPECT_NE(std::string(ring->GetText()).find("5个未完成练习"), std::string::npos);
  EXPECT_EQ(Text("BtnAction"), "继续练习");
  EXPECT_TRUE(Find("BtnAction")->IsEnabled());

  // Month plan: a group per week; rows: score area only when done, "未交卷" at 100, the rate.
  auto* list = static_cast<CContainerUI*>(Find("LyList"));
  ASSERT_EQ(list->GetCount(), 3) << "two weeks and the spacer";
  EXPECT_EQ(std::string(Pm().FindSubControlByName(list->GetItemAt(0), "LbPlanDesc")->GetText()), "第1周练习 (共1个)");
  EXPECT_EQ(std::string(Pm().FindSubControlByName(list->GetItemAt(1), "LbPlanDesc")->GetText()), "第2周练习 (共2个)");
  EXPECT_TRUE(RowControl(0, 0, "ItemScoreLayout")->IsVisible());
  EXPECT_EQ(StarsOn(RowControl(0, 0, "ScoreLayout")), 4);
  EXPECT_EQ(std::string(RowControl(1, 0, "LbCompRate")->GetText()), "未交卷");
  EXPECT_EQ(std::string(RowControl(1, 1, "LbCompRate")->GetText()), "完成度 40%");
  EXPECT_FALSE(RowControl(1, 1, "ItemScoreLayout")->IsVisible());
  EXPECT_EQ(std::string(RowControl(0, 0, "LbWorkName")->GetText()), "作文 - 作业a");
  EXPECT_EQ(RowControl(1, 1, "BtnCheckDetail")->GetUserData(), "c");

  // Week plan with its homework in week 0: one group titled by its size; three days grey.
  Exec("update homeworklist set Week = 0");
  plan = Cached(PlanJson("w1", 8, 8, 70, kNow + 3 * kDay + 3600, R"(,"type":0)"), 1, 12);
  Show(plan, 0);
  EXPECT_EQ(Text("LbPlanType"), "周计划");
  EXPECT_EQ(EndColour(), 0xFFB2B2B2u);
  EXPECT_EQ(std::string(Pm().FindSubControlByName(list->GetItemAt(0), "LbPlanDesc")->GetText()), "练习内容 (共3个)");
  EXPECT_NE(std::string(ring->GetText()).find("计划已完成"), std::string::npos);
  EXPECT_EQ(Text("BtnAction"), "计划已完成");
  EXPECT_FALSE(Find("BtnAction")->IsEnabled());

  // In the history plan view always grey, "已截止".
  plan = Cached(PlanJson("h1", 1, 8, 0, kNow + kDay), 2, 12);
  Show(plan, 2);
  EXPECT_NE(Text("LbEndTime").find("已截止"), std::string::npos);
  EXPECT_EQ(EndColour(), 0xFFB2B2B2u);

  // The class line: class 9/30 shown, 8/30 not; without class 101 shown, 100 not; a complete
  // plan with excellent students the second line only.
  const struct {
    int classId, completed, size, excellent, done;
    bool line, excellentLine;
  } cases[] = {
      {12, 9, 30, 0, 1, true, false},  {12, 8, 30, 0, 1, false, false}, {0, 101, 0, 0, 1, true, false},
      {0, 100, 0, 0, 1, false, false}, {12, 9, 30, 4, 8, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.classId) + " " + std::to_string(c.completed) + " " + std::to_string(c.excellent));
    const SPPlan base = Cached(PlanJson("k", c.done, 8), 1, c.classId);
    Show(WithFigures(base, c.completed, c.size, c.excellent), 0);
    EXPECT_EQ(Visible("LbExInfo"), c.line);
    EXPECT_EQ(Visible("LbExInfo2"), c.excellentLine);
    if (c.line) {
      EXPECT_NE(Text("LbExInfo").find(c.classId != 0 ? "班级" : "市内"), std::string::npos);
    }
    if (c.excellentLine) {
      EXPECT_NE(Text("LbExInfo2").find("4"), std::string::npos);
    }
  }
}

// The remark opens by itself once per account and plan, only for the current plan; "BtnInfo"
// opens it every time.
TEST_F(StudyPlanFrameTest, RemarkOpensByItselfOncePerAccountAndPlan) {
  Open();
  std::vector<std::string> opened;
  // Closes the remark window from inside its modal loop, noting its text.
  auto closeRemark = [&] {
    CMessageWindow::Post(sink_->GetHWND(), [&] {
      HWND w = ::FindWindow("SPExInfoFrame", nullptr);
      if (w == nullptr) return;
      opened.push_back("remark");
      ::PostMessage(w, WM_CLOSE, 0, 0);
    });
  };
  const SPPlan plan = Cached(PlanJson("r1", 0, 2, 0, kNow + 5 * kDay, R"(,"remark":"认真完成")"));
  frame_->SetViewMode(0);
  frame_->ShowPlan(plan);
  closeRemark();
  ui_.PumpUntilIdle();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_TRUE(Visible("BtnInfo"));
  CString stored;
  CConfigTable::GetValue("SPRemarkShow", "stu1r1", stored);
  EXPECT_EQ(stored, "1");

  // Again: no window by itself; in the history view neither.
  frame_->ShowPlan(plan);
  closeRemark();
  ui_.PumpUntilIdle();
  EXPECT_EQ(opened.size(), 1u);
  const SPPlan other = Cached(PlanJson("r2", 0, 2, 0, kNow, R"(,"remark":"x")"), 2);
  Show(other, 2);
  closeRemark();
  ui_.PumpUntilIdle();
  EXPECT_EQ(opened.size(), 1u);

  // The button opens it whenever it is clicked.
  closeRemark();
  Click("BtnInfo");
  EXPECT_EQ(opened.size(), 2u);
}

// "BtnAction" opens the first homework still to do through 1177 (source "StudyPlanFrame"); the
// make-up reminder of a history plan shows once per account and plan, stored before it asks;
// refusals of the row buttons; the graded-reading box opens nothing.
TEST_F(StudyPlanFrameTest, ActionAndRowButtonsOpenHomeworkByTheirRules) {
  Open();
  Homework("done", 1, 1, 1);
  Homework("todo", 1, 2, 0, 0, 2, "8", 1, 0);
  SPPlan plan = Cached(PlanJson("c1", 1, 2));
  Show(plan, 0);
  EXPECT_EQ(Text("BtnAction"), "继续练习");
  Click("BtnAction");
  ASSERT_TRUE(PumpUntil([&] { return !sink_->posted.empty(); }));
  EXPECT_EQ(sink_->posted.back(), "1177 Essay todo StudyPlanFrame 0");

  // A history plan that allows a make-up: the reminder once, then straight on.
  sink_->posted.clear();
  plan = Cached(PlanJson("h1", 1, 2, 0, kNow - kDay, R"(,"allow_overtime":1,"overtime":0)"), 2);
  Show(plan, 2);
  EXPECT_EQ(Text("BtnAction"), "补交练习");
  frames_.confirmResult = 0;
  Click(RowControl(0, 1, "BtnCheckDetail"));
  EXPECT_EQ(frames_.Texts("ShowConfirm").size(), 1u);
  EXPECT_TRUE(sink_->posted.empty()) << "cancelled";
  CString stored;
  CConfigTable::GetValue("StudyPlanOvertimeRemind", "stu1h1", stored);
  EXPECT_EQ(stored, "1");
  Click(RowControl(0, 1, "BtnCheckDetail"));
  ASSERT_TRUE(PumpUntil([&] { return !sink_->posted.empty(); }));
  EXPECT_EQ(frames_.Texts("ShowConfirm").size(), 1u) << "asked once";
  Click("BtnAction");
  EXPECT_EQ(frames_.Texts("ShowConfirm").size(), 1u);

  // Refusals in the history view and of an offline plan.
  Click(RowControl(0, 0, "BtnCheckDetail"));
  EXPECT_EQ(frames_.Texts("ShowWarning").back(), "该练习已完成, 不能重复练习");
  Exec("update homeworklist set AllowOvertime = 0 where HomeworkID = 'todo'");
  Click(RowControl(0, 1, "BtnCheckDetail"));
  EXPECT_EQ(frames_.Texts("ShowWarning").back(), "计划已截止, 不能进行练习");
  plan = Cached(PlanJson("off", 1, 2, 0, kNow + kDay, R"(,"offline":1)"));
  Show(plan, 0);
  EXPECT_EQ(Text("BtnAction"), "计划已下线");
  Click(RowControl(0, 1, "BtnCheckDetail"));
  EXPECT_EQ(frames_.Texts("ShowWarning").back(), "练习内容已下线, 不能进行练习");
  Exec("update homeworklist set offline = 1 where HomeworkID = 'done'");
  Click(RowControl(0, 0, "BtnCheckScore"));
  EXPECT_EQ(frames_.Texts("ShowWarning").back(), "练习内容已下线，无法查看");

  // Nothing left to do.
  Exec("update homeworklist set Status = 1");
  plan = Cached(PlanJson("c2", 1, 2));
  Show(plan, 0);
  Click("BtnAction");
  EXPECT_EQ(frames_.Texts("ShowWarning").back(), "没有找到未完成的练习");

  // Graded reading ("119"): the box, nothing posted.
  sink_->posted.clear();
  Exec("update homeworklist set FirstColumnID = '119', Status = 0, offline = 0");
  Click("BtnAction");
  ASSERT_FALSE(frames_.Texts("ShowInfo").empty());
  EXPECT_NE(frames_.Texts("ShowInfo").back().find("分级阅读"), std::string::npos);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(sink_->posted.empty());

  // "BtnRank": the rank window over the plan.
  Click("BtnRank");
  ASSERT_FALSE(frames_.pages.empty());
  EXPECT_EQ(frames_.pages.back(), "ShowScoreRank  c2");
}

// The module entries read the current plan from the cache: its counts, completion and average,
// and the homework still to do as the difference of the two day counters.
TEST_F(StudyPlanFrameTest, ModuleEntriesReadTheCurrentPlan) {
  // The maker keeps the services by reference: none, for the rest of the program.
  static const JobServices kNoServices;
  FrameMakers makers;
  CurrentStudyPlan current;
  RegisterStudyPlanFrames(makers, kNoServices, plans_, WindowOpeners(), current);
  EXPECT_EQ(current.Read(), nullptr);
  Cached(PlanJson("c1", 3, 8, 72.5));
  const auto counts = current.Read();
  ASSERT_NE(counts, nullptr);
  EXPECT_EQ(counts->complete_count, 3);
  EXPECT_EQ(counts->homework_count, 8);
  EXPECT_DOUBLE_EQ(counts->completion, 37);
  EXPECT_DOUBLE_EQ(counts->avg_point, 72.5);
  EXPECT_EQ(counts->second_day_count - counts->first_day_count, CStudyPlanHandler::GetUnfinishedCount(plans_));
  EXPECT_EQ(counts->second_day_count - counts->first_day_count, 5);
}

}  // namespace
