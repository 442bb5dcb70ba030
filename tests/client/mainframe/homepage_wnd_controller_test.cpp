// The home tab on the fake service: papers with and without the prediction, classroom-paper
// columns, module entries, study information, the banner script, the page addresses and the
// clicks on a paper row.
#include "client/mainframe/homepage_wnd_controller.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "client/core/cc_paper_items.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/homepage_handler.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/server/srv_interface.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/own_controls.h"
#include "tools/fakeservice/signed_service.h"

using namespace DuiLib;

namespace {

// Stands in for the main window: records what the page posts and frees the payloads.
class Sink : public CWindowWnd {
 public:
  static Sink* Open() {
    // Not deleted by the test: OnFinalMessage frees the object when TearDown destroys its window.
    auto* s = new Sink;
    s->Create(nullptr, "HomeSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> posted;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekHomeSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    // Carries a plain number in wParam, 1 with the prediction and 0 without, so there is no
    // payload to free.
    if (uMsg == 1241) posted.push_back("1241 " + std::to_string(wParam));
    if (uMsg == 1264 || uMsg == 1265 || uMsg == 1306) {
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      // An empty subId leaves a blank at the end of the line, which is why the 1306 line is
      // expected as "1306 7 ".
      std::string line = std::to_string(uMsg) + " " + p->id.GetString() + " " + p->subId.GetString();
      // For these two, lParam holds a second payload that is taken over as well. For 1306 lParam
      // is left alone. A null extra only leaves its text and kind out of the line.
      if (uMsg == 1264 || uMsg == 1265) {
        std::unique_ptr<MainWndMsgExtra> e(reinterpret_cast<MainWndMsgExtra*>(lParam));
        if (e) line += std::string(" ") + e->text.GetString() + " " + std::to_string(e->kind);
        if (!p->sourceTitle.IsEmpty()) line += std::string(" host=") + p->sourceTitle.GetString();
      }
      posted.push_back(line);
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

class ResumeFrames : public mainframetest::RecordingFrames {
 public:
  // The question is recorded before the answer is given, so a cancelled one is in calls too. The
  // test sets the answer and mode between clicks.
  std::string AskResumePractice(const std::string& paper, int& mode, const std::string&) override {
    calls.push_back("AskResumePractice " + paper);
    mode = resumeMode;
    return resumeAnswer;
  }
  int resumeMode = 3;
  std::string resumeAnswer = "yes";
};

class HomepageTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &resume_;
    CMessageWindow::Instance();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    // The account holds a space and the class an ampersand, so an address built without encoding
    // would differ from the expected "acc%201" and "c%261".
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    active.Account = "acc 1";
    active.ClassID = "c&1";
    resourceRows_.SetCurrentUserInfo(active);
    // Ten papers are more than either layout shows, four with the prediction and eight without, so
    // the counts below test the page's limit and not the end of the data. Paper number 100 + i is
    // named "paper i".
    for (int i = 1; i <= 10; ++i) {
      CBaseOpr::execSql(("insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,Hide,Lock,Show) values "
                         "('R1','" + std::to_string(100 + i) + "','1','C','paper " + std::to_string(i) + "',0,0,1)").c_str());
    }
    // Its L2_id is the one Home recommends. Without this row the column group would have nothing
    // to show.
    SetColumnRow column;
    column.L1_id = "3";
    column.L2_id = "10";
    column.L2_name = "训练";
    column.ResID = "R1";
    CSetColumnTable::insertRow(column);
    service_->Script("m/info/list", {fake::ServiceReply::Ok(
                                        R"({"total_count":2,"info":[{"id":"1","title":"第一","wechat_url":"https://w/1"},)"
                                        R"({"id":"2","title":"第二","wechat_url":"https://w/2"}]})")});
    frame_ = OpenMain();
    mainOpeners_ = &resume_;
    sink_ = Sink::Open();
    mainWindow_.Set(sink_->GetHWND());
    // Must be set before the handler is made from these services on the next line.
    services_.requests.ccPaper = &ccPaper_;
    // Shared with each controller that Open makes, so what was loaded outlives a change of
    // controller.
    handler_ = std::make_shared<CHomepageHandler>(services_.requests, resourceRows_);
    auto* page = new CCommonControlUI("Homepage");
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(page);
    handler_->SetPage(page);
    ui_.PumpUntilIdle();
  }
  // The controller lets go of the handler first, then the fixture does, and the pump delivers what
  // is still queued while the sink exists. The server is stopped before the service built on it is
  // freed.
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    handler_.reset();
    ui_.PumpUntilIdle();
    ::DestroyWindow(sink_->GetHWND());
    mainWindow_.Set(nullptr);
    server_.Stop();
    service_.reset();
    resourceRows_.SetCurrentUserInfo(ResourceRow());
    MainFrameFixture::TearDown();
  }
  // Call this before Open, because the new controller asks for the home data as soon as it is in
  // place.
  void Home(bool predict) {
    service_->Script("m/resource/home",
                     {fake::ServiceReply::Ok(std::string(R"({"advertisement":[],"recommend_column":[{"id":"10"}],)") +
                                             R"("predict_available":)" + (predict ? "1" : "0") + "}")});
  }
  // The pages take the controller, and a second call replaces the first one while handler_ and its
  // data stay.
  CHomepageWndController* Open() {
    auto* c = new CHomepageWndController(&frame_->PaintManager(), handler_, MainOpeners(), &config_, &session_, resourceRows_, ccPaper_);
    frame_->Pages().SetController(c);
    return c;
  }
  bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One more round after the condition holds, so messages queued alongside the awaited one
    // arrive before the test compares the full list.
    ui_.PumpUntilIdle();
    return true;
  }
  // Gives -1 for a control that is not a container, which matches no expected count. The name
  // itself must exist, since the result of Find is used directly.
  int Count(const char* name) {
    auto* box = static_cast<CContainerUI*>(Find(frame_, name)->GetInterface("Container"));
    return box != nullptr ? box->GetCount() : -1;
  }

  ResumeFrames resume_;
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  CMainFrameWnd* frame_ = nullptr;
  Sink* sink_ = nullptr;
  std::shared_ptr<CHomepageHandler> handler_;
  CcPaperItemList ccPaper_;  // the run's grade-and-unit practice data, handed to the handler and the page
};

TEST_F(HomepageTest, PredictionListsFourPapersAndShowsTheGrowthTab) {
  Home(true);
  Open();
  // The 1241 message serves as the sign that the page has been filled; the controls are checked
  // only after it.
  ASSERT_TRUE(PumpUntil([&] { return !sink_->posted.empty(); }));
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1241 1"});
  EXPECT_EQ(Count("Recommand_SortListItemCtrl"), 4);
  EXPECT_TRUE(Find(frame_, "TabGrowthLayout")->IsVisible());
  EXPECT_TRUE(Find(frame_, "RankingList")->IsVisible());
  // No classroom columns have been set in ccPaper_, so that block stays hidden and the ranking
  // list shows.
  EXPECT_FALSE(Find(frame_, "VerCcPaper")->IsVisible());
  EXPECT_EQ(Count("Recommand_ColumnGroup"), 1);
  EXPECT_EQ(Count("InfoList"), 2);
  auto* info = static_cast<CContainerUI*>(Find(frame_, "InfoList"));
  EXPECT_EQ(info->GetItemAt(0)->GetName(), "Homepage_StudyInfoDetail");
  EXPECT_EQ(info->GetItemAt(1)->GetUserData(), "https://w/2");

  // An article opens with its title, then its address (the opener's order).
  TNotifyUI click;
  click.sType = "click";
  // The article is taken from the sender: its text is the title and its user data the address.
  click.pSender = info->GetItemAt(1);
  const std::string title = info->GetItemAt(1)->GetText().c_str();
  ASSERT_FALSE(title.empty());
  // The tag is the control's name without the "Homepage_" in front. The controller is called
  // directly, so the test passes the short form itself.
  frame_->Pages().Current()->Notify("StudyInfoDetail", 0, click);
  ui_.PumpUntilIdle();
  ASSERT_FALSE(resume_.calls.empty());
  EXPECT_EQ(resume_.calls.back(), "ShowStudyInfoItem " + title + " https://w/2");
}

TEST_F(HomepageTest, WithoutPredictionEightPapersAndClassroomColumnsReplaceThem) {
  Home(false);
  Open();
  ASSERT_TRUE(PumpUntil([&] { return !sink_->posted.empty(); }));
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1241 0"});
  EXPECT_EQ(Count("Recommand_SortListItemCtrl"), 8);
  EXPECT_FALSE(Find(frame_, "TabGrowthLayout")->IsVisible());

  // A second controller on the same resource: no home request, the page rebuilt from the data.
  CcPaperColumn a;
  a.name = "听说";
  a.id = 3;
  CcPaperColumn b;
  b.name = "阅读";
  b.id = 7;
  // Set before the second controller is made, because the choice between the ranking list and the
  // classroom columns is made while the page is built.
  ccPaper_.SetColumns({a, b});
  // Emptied so that the wait below ends on the second controller's message and not on the one
  // already there.
  sink_->posted.clear();
  Open();
  ASSERT_TRUE(PumpUntil([&] { return !sink_->posted.empty(); }));
  // Still the single request of the first controller: the shared handler already holds R1.
  EXPECT_EQ(service_->CallCount("m/resource/home"), 1);
  EXPECT_FALSE(Find(frame_, "RankingList")->IsVisible());
  EXPECT_TRUE(Find(frame_, "VerCcPaper")->IsVisible());
  auto* row = static_cast<CContainerUI*>(Find(frame_, "HorCcPaperCol"));
  ASSERT_EQ(row->GetCount(), 2);
  CControlUI* button = frame_->PaintManager().FindSubControlByName(row->GetItemAt(1), "Homepage_BtnCcPaperCol");
  ASSERT_NE(button, nullptr);
  // The button carries the column's id as text, and the click below sends it on as the id of 1306.
  EXPECT_EQ(button->GetUserData(), "7");
  EXPECT_EQ(frame_->PaintManager().FindSubControlByName(row->GetItemAt(0), "Homepage_LblText")->GetText(), "听说");

  TNotifyUI click;
  click.sType = "click";
  click.pSender = button;
  frame_->Pages().Current()->Notify("BtnCcPaperCol", 0, click);
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->posted.back(), "1306 7 ");
}

TEST_F(HomepageTest, PaperClicksAskToResumeAndOpenTheExam) {
  Home(false);
  CHomepageWndController* c = Open();
  ASSERT_TRUE(PumpUntil([&] { return !sink_->posted.empty(); }));
  TNotifyUI click;
  click.sType = "click";
  // A cancelled question must open nothing, so 101 is missing from the list at the end.
  resume_.resumeAnswer = "cancel";
  c->Notify("WorkItem", 101, click);
  resume_.resumeAnswer = "yes";
  // Mode 2 goes out as 1264 and mode 3, set next, as 1265. The mode is also the number at the end
  // of each line.
  resume_.resumeMode = 2;
  c->Notify("WorkItem", 102, click);
  resume_.resumeMode = 3;
  c->Notify("WorkItem", 103, click);
  click.sType = "dbclick";
  c->Notify("WorkItem", 104, click);  // only clicks count
  ui_.PumpUntilIdle();
  // The first entry comes from the page load. Of the four notifications only 102 and 103 follow,
  // as the double click on 104 is ignored.
  EXPECT_EQ(sink_->posted, (std::vector<std::string>{"1241 0", "1264 102 paper 2 yes 2", "1265 103 paper 3 yes 3"}));
}

TEST_F(HomepageTest, BannerScriptKeepsEveryTextOneStringAndPageAddressesAreEncoded) {
  // Holds quotes, a backslash and a closing script tag, each able to end a string or a script
  // early. The doubled backslash stands for a single one here, and so does the one in the JSON
  // below once it is parsed.
  const std::string link = "http://l/?a='x'\\y</script><script>alert(1)//";
  // The J delimiter is needed because the text contains a bracket followed by a quote, which would
  // end a plain raw string.
  service_->Script("m/resource/home",
                   {fake::ServiceReply::Ok(R"J({"advertisement":[)J"
                                           R"J({"id":"a1","jump_type":1,"type":"1","url":"http://l/?a='x'\\y</script><script>alert(1)//","cover":"https://cdn/c%20d.png?v=1"},)J"
                                           R"J({"id":"a2","jump_type":1,"type":"1","url":"u","cover":"javascript:alert(1)"}],)J"
                                           R"J("recommend_column":[],"predict_available":0})J")});
  CHomepageWndController* c = Open();
  ASSERT_TRUE(PumpUntil([&] { return !sink_->posted.empty(); }));
  const std::string script = c->BannerScript().GetString();
  const std::string head = "cppSetBanner(5000,";
  ASSERT_EQ(script.rfind(head, 0), 0u) << script;
  ASSERT_EQ(script.back(), ')');
  // Cuts off the call's head and its closing bracket, leaving the array argument alone.
  const std::string array = script.substr(head.size(), script.size() - head.size() - 1);
  // Parsing the argument as JSON is the real check: a text that broke out of its string would make
  // the parse fail or change the number of entries.
  cJSON* json = cJSON_Parse(array.c_str());
  ASSERT_TRUE(cJSON_IsArray(json)) << script;
  ASSERT_EQ(cJSON_GetArraySize(json), 1);  // the javascript: cover is left out
  cJSON* entry = cJSON_GetArrayItem(json, 0);
  // An entry is cover, link and advert id, in that order, and it is read by position.
  ASSERT_EQ(cJSON_GetArraySize(entry), 3);
  EXPECT_STREQ(cJSON_GetArrayItem(entry, 1)->valuestring, link.c_str());
  EXPECT_STREQ(cJSON_GetArrayItem(entry, 2)->valuestring, "a1");
  // The "%20" must stay as it is; encoding the address again would turn it into "%2520".
  EXPECT_STREQ(cJSON_GetArrayItem(entry, 0)->valuestring, "https://cdn/c%20d.png?v=1");  // not stored: its own address
  cJSON_Delete(json);

  // The token holds an ampersand and an equals sign, which unencoded would start a new parameter.
  // It has to come out as "t%26k%3D1".
  const std::string token = "t&k=1";
  for (const bool test : {false, true}) {
    const std::string flags = test ? "&test=1&god=1" : "&test=0&god=0";
    const std::string forecast = CHomepageWndController::ForecastUrl("file:///c/p.html", test, token, resourceRows_).GetString();
    EXPECT_EQ(forecast, "file:///c/p.html?token=t%26k%3D1&account_id=acc%201&resource_id=R1&class_id=c%261" + flags);
    const std::string growth = CHomepageWndController::GrowthUrl("p.html", test, token, resourceRows_).GetString();
    // Unlike the forecast address, this one has no class_id.
    EXPECT_EQ(growth, "p.html?token=t%26k%3D1&account_id=acc%201&resource_id=R1" + flags);
  }
}

TEST_F(HomepageTest, HomeLayoutNamesEveryControlThePageUses) {
  // The page looks these controls up by name, so renaming one in the layout without changing the
  // code shows up here, with the missing name in the failure text.
  for (const char* name : {"Recommand_SortListItemCtrl", "TabBannerLayout", "TabGrowthLayout", "TabForecastLayout",
                           "Homepage_MainLayout", "Recommand_ColumnGroup", "RankingList", "title1", "RightLayout",
                           "VerCcPaper", "HorCcPaperCol", "InfoList"}) {
    EXPECT_NE(Find(frame_, name), nullptr) << name;
  }
  // This layout is built on its own and never joins a container, so the unique_ptr has to free it.
  std::unique_ptr<CControlUI> col(BuildControlWithCallback("Layout\\Homepage\\CcPaperCol.xml"));
  ASSERT_NE(col, nullptr);
  for (const char* name : {"Homepage_LblIcon", "Homepage_LblText", "Homepage_BtnCcPaperCol"}) {
    EXPECT_NE(frame_->PaintManager().FindSubControlByName(col.get(), name), nullptr) << name;
  }
}

}  // namespace
