// Module entries: the rules of a module text, the page with its column tabs, the stored tab,
// and the clicks that end early.
#include "client/core/module_names.h"
#include "client/core/window_messages.h"
#include "client/mainframe/module_entries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>

#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/server/homework_list_load.h"
#include "client/ui/float_layout_ui.h"
#include "client/ui/own_controls.h"

using namespace DuiLib;

namespace {

// The number before the underscore isn't always the type code: "3_10" gives module "10" with type
// "10", and "2_Special" gives module "Special" with type "3". A text without a number, such as
// "Listen", is its own module name.
TEST(ModuleEntryRules, PrefixRulePageNameAndTabs) {
  struct Case {
    const char* text;
    const char* module;
    const char* type;
    const char* page;
    const char* firstTab;
  };
  // The tab prefix can't be derived from the page name alone. "ListenExam" and "WriteExam" keep
  // their own module name as prefix although their pages are "Examine" and "Write", while "3_10"
  // and "2_Special" take the prefix of the page. A changed number here also changes the tab names
  // that lastSelectCol rows refer to.
  const Case cases[] = {
      {"ListenExam", "ListenExam", "88", "Examine", "ListenExam_Tab_14000"},
      {"3_10", "10", "10", "Write", "Write_Tab_88800"},
      {"2_Special", "Special", "3", "Examine", "Examine_Tab_2000"},
      {"WriteExam", "WriteExam", nullptr, "Write", "WriteExam_Tab_13000"},
      {"Listen", "Listen", nullptr, "Listen", "Listen_Tab_8000"},
      {"Homework", "Homework", nullptr, "Homework", "Homework_Tab_99900"},
  };
  for (const Case& c : cases) {
    const ModuleEntry e = ResolveModuleEntry(c.text);
    EXPECT_EQ(e.moduleText, c.module) << c.text;
    // A null type marks a row whose type code isn't compared; its other columns still are.
    if (c.type != nullptr) EXPECT_EQ(e.typeCode, c.type) << c.text;
    EXPECT_EQ(e.pageName, c.page) << c.text;
    EXPECT_EQ(ModuleTabName(e, 0), c.firstTab) << c.text;
  }
  // The leading number also sets flags: 3 sets writeFlag and 5 sets examFlag.
  EXPECT_TRUE(ResolveModuleEntry("3_10").writeFlag);
  EXPECT_TRUE(ResolveModuleEntry("5_Listen").examFlag);
  // Ties the resolver to the name table, so the literal "88" above and GetModuleTypeByName have to
  // change together.
  EXPECT_EQ(ResolveModuleEntry("ListenExam").typeCode, ModuleNames::GetModuleTypeByName("ListenExam"));
  // Texts with path parts, markup or a blank, and the empty text, are no module names. Digits and
  // an underscore have to stay allowed, because prefixed entries such as "3_10" use them.
  for (const char* bad : {"../x", "<a/>", "", "a b", "Listen\\..\\x"}) EXPECT_FALSE(IsPlainModuleName(bad)) << bad;
  EXPECT_TRUE(IsPlainModuleName("3_10"));
}

// The loading window of the tests waits for the worker's CloseLoading.
class LoadingFrames : public mainframetest::RecordingFrames {
 public:
  // Blocks the calling thread until CloseLoading runs on another one, and returns the code given
  // there. The 20 second limit keeps a worker that never closes from hanging the run. If it is
  // reached, the code of the previous loading is returned, or -1 when there was none.
  int ShowLoading(HWND, int, int) override {
    calls.push_back("ShowLoading");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!closed_.load() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Rearms the flag for the next loading. It is cleared here and not at the start, so a
    // CloseLoading that comes before ShowLoading isn't lost: the loop then ends at once.
    closed_ = false;
    return code_.load();
  }
  int CloseLoading(int code) override {
    // The code has to be stored before closed_. The waiting thread reads code_ as soon as it sees
    // closed_ true, so the reverse order could hand it the code of an earlier loading.
    code_ = code;
    closed_ = true;
    return 0;
  }

 private:
  std::atomic<bool> closed_{false};
  // Not reset between loadings, so -1 can only come from a loading before the first CloseLoading,
  // or from a worker that passes -1 itself.
  std::atomic<int> code_{-1};
};

// Writes to a log it doesn't own. The log belongs to the fixture, so the lines stay readable after
// the controller that wrote them is replaced.
class RecordingController : public CWndController {
 public:
  explicit RecordingController(std::vector<std::string>* log) : log_(log) {}
  void Notify(const CString& suffix, int number, TNotifyUI& msg) override {
    // One line is "type suffix number sender", for example "selectchanged Tab 14001
    // ListenExam_Tab_14001". An empty suffix leaves two blanks in a row and a missing sender a
    // blank at the end, and the expected strings below contain those blanks.
    log_->push_back(msg.sType + " " + suffix.str() + " " + std::to_string(number) + " " +
                    (msg.pSender != nullptr ? std::string(msg.pSender->GetName()) : std::string()));
  }

 private:
  std::vector<std::string>* log_;
};

class ModuleEntryTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    RegisterOwnControls();
    // Set before OpenMain, so that the loading windows and warnings of the main window end up in
    // loading_.calls.
    mainOpeners_ = &loading_;
    ResourceRow row;
    row.ID = "item1";
    // "R1" is the resource that the requests and the ResourceDetail rows of Column both name; a
    // different value here would leave the pages without tabs.
    row.ResID = "R1";
    resourceRows_.SetCurrentUserInfo(row);
    // Takes the place of the service request: it notes "resource type", such as "R1 10", and
    // answers with refreshResult_. With 0 the page is built from the rows a test has inserted
    // itself; -9999 plays a failed request.
    ModuleEntryFeeds::refreshStructure = [this](const CString& resId, const CString& type) {
      requests_.push_back(resId.str() + " " + type.str());
      return refreshResult_;
    };
    // These modules get a recording controller, so a test can read what the page tells its
    // controller without the real one acting on it.
    for (const char* key : {"CExamineWndController", "CSymbolWndController", "CListenWndController"}) {
      controllerMakers_.Register<RecordingController>(
          key, [this](const ControllerInputs&) { return new RecordingController(&controllerLog_); });
    }
    frame_ = OpenMain();
    // The entry and its holder are deleted by the DuiLib containers they are added to, so the
    // fixture keeps plain pointers and never deletes them.
    entry_ = new CButtonUI;
    entry_->SetName("work_module");
    entry_->SetText("听力考试");
    holder_ = new CHorizontalLayoutUI;
    holder_->Add(entry_);
    static_cast<CContainerUI*>(Find(frame_, "LyMain"))->Add(holder_);
  }
  void TearDown() override {
    ui_.PumpUntilIdle();  // the posted 1246 and 1303 records are freed by their rows
    // The feeds are static and their functions capture this fixture, so they have to be gone
    // before it is destroyed.
    ModuleEntryFeeds::Reset();
    MainFrameFixture::TearDown();
  }
  // Calls the handler directly with the module text in the entry's user data. On return the page
  // and its tabs exist, but the tab selection is still a posted task and needs PumpUntilIdle.
  void Click(const char* moduleText) {
    entry_->SetUserData(moduleText);
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = entry_;
    frame_->OnWorkModuleClick(msg);
  }
  // Adds one visible column of resource R1, which becomes one tab. The order decides the tab's
  // place: the first gets the module's base number, the next one that number plus one. The
  // assertion ends just this helper, not the test that calls it.
  void Column(const char* type, const char* column, int order) {
    ASSERT_EQ(Exec(std::string("insert into ResourceDetail(ResID, PaperPubNo, Type, Column, Hide, [Order]) values('R1', '") +
                   column + type + "', '" + type + "', '" + column + "', 0, " + std::to_string(order) + ")"),
              1);
  }
  // Looks the control up anew on each call, because a click rebuilds the page and frees the old
  // tabs. Null means that no page with tabs is shown.
  CFloatLayoutUI* Tabs() {
    CControlUI* c = Find(frame_, "FloatSortItems");
    return c != nullptr ? static_cast<CFloatLayoutUI*>(c->GetInterface("FloatLayout")) : nullptr;
  }
  // Compares whole lines, so a warning has to be given with its text and its number as recorded.
  int Count(const std::string& line) const {
    int n = 0;
    for (const std::string& c : loading_.calls) n += c == line;
    return n;
  }

  LoadingFrames loading_;
  CMainFrameWnd* frame_ = nullptr;
  CButtonUI* entry_ = nullptr;
  CHorizontalLayoutUI* holder_ = nullptr;
  std::vector<std::string> requests_;
  std::vector<std::string> controllerLog_;
  int refreshResult_ = 0;
};

// Three columns give the tabs 14000, 14001 and 14002. The stored name ends in 14001, so "Unit B"
// has to be selected and not the first tab.
TEST_F(ModuleEntryTest, ListenExamBuildsTheExaminePageWithTabsAndRestoresTheLastTab) {
  const CString type = ModuleNames::GetModuleTypeByName("ListenExam");
  Column(type.GetString(), "Unit A", 1);
  Column(type.GetString(), "Unit B", 2);
  Column(type.GetString(), "Unit C", 3);
  ASSERT_EQ(Exec("insert into lastSelectCol values('ListenExam', 'ListenExam_Tab_14001')"), 1);
  Click("ListenExam");
  EXPECT_EQ(requests_, (std::vector<std::string>{"R1 " + type.str()}));
  CFloatLayoutUI* tabs = Tabs();
  ASSERT_NE(tabs, nullptr) << "the page of Layout\\Examine.xml";
  // Without a "module_name" control beside the entry, the title is the entry's own text.
  EXPECT_EQ(TextOf(frame_, "Content_Title"), "听力考试");
  ASSERT_NE(Find(frame_, "ListenExam_Tab_14000"), nullptr);
  EXPECT_EQ(TextOf(frame_, "ListenExam_Tab_14002"), "Unit C");
  EXPECT_EQ(tabs->GetSelectedOption(), nullptr) << "selected by a posted task";
  ui_.PumpUntilIdle();
  ASSERT_NE(tabs->GetSelectedOption(), nullptr);
  EXPECT_EQ(tabs->GetSelectedOption()->GetName(), "ListenExam_Tab_14001");
  // The tab carries the module text in its user data, so it can be traced back to its module even
  // where the page name differs.
  EXPECT_EQ(tabs->GetSelectedOption()->GetUserData(), "ListenExam");
}

// A "module_name" label in the same holder wins over the entry's text for the title. With no
// lastSelectCol row, the selection falls to the first tab.
TEST_F(ModuleEntryTest, ModuleTitleFromTheEntrysSiblingAndFirstTabWithoutStoredOne) {
  auto* label = new CLabelUI;
  label->SetName("module_name");
  label->SetText("写作");
  holder_->Add(label);
  Column("10", "Part 1", 1);  // the module text "10" lists the resource's columns of type 10
  Click("3_10");
  EXPECT_EQ(requests_, (std::vector<std::string>{"R1 10"}));
  EXPECT_EQ(TextOf(frame_, "Content_Title"), "写作");
  EXPECT_EQ(TextOf(frame_, "Write_Tab_88800"), "Part 1");
  ui_.PumpUntilIdle();
  ASSERT_NE(Tabs(), nullptr);
  ASSERT_NE(Tabs()->GetSelectedOption(), nullptr);
  EXPECT_EQ(Tabs()->GetSelectedOption()->GetName(), "Write_Tab_88800");
}

// No ResourceDetail row exists for the type, so there is no tab whose selection could start the
// controller. It gets "no_col_init" instead, with the clicked entry as sender.
TEST_F(ModuleEntryTest, ModuleWithoutColumnsHidesTheTabsAndStartsItsController) {
  Click("Listen");
  ui_.PumpUntilIdle();
  ASSERT_NE(Tabs(), nullptr);
  EXPECT_FALSE(Tabs()->IsVisible());
  EXPECT_EQ(controllerLog_, (std::vector<std::string>{"no_col_init  0 work_module"}));
}

TEST_F(ModuleEntryTest, FailedStructureRefreshWarnsAndKeepsThePage) {
  Column(ModuleNames::GetModuleTypeByName("Listen").GetString(), "Unit A", 1);
  Click("Listen");
  ui_.PumpUntilIdle();
  CControlUI* page = Find(frame_, "Listen_Page");
  ASSERT_NE(page, nullptr);
  // Changed after the first click, which has to succeed so that there is a page to keep.
  refreshResult_ = -9999;
  Click("ListenExam");
  EXPECT_EQ(Count("ShowWarning 网络异常, 请重试 3000"), 1);
  // The same pointer shows that the old page was left alone and not built again.
  EXPECT_EQ(Find(frame_, "Listen_Page"), page);
  EXPECT_EQ(Find(frame_, "Examine_Page"), nullptr);
}

// The first three clicks must end before a request or a loading window is started. "Symbol" does
// ask for its structure, and its controller gets "InitWindow" with no sender. "Dub" ends in a
// message that it isn't offered on the computer.
TEST_F(ModuleEntryTest, SpecialEntriesAndRefusedTexts) {
  Click("StudyPlan");
  Click("../x");
  Click("<a/>");
  EXPECT_TRUE(requests_.empty());
  EXPECT_EQ(Count("ShowLoading"), 0);
  EXPECT_NE(Log().find("names no module"), std::string::npos);
  Click("Symbol");
  EXPECT_EQ(requests_, (std::vector<std::string>{"R1 6"}));
  EXPECT_EQ(controllerLog_, (std::vector<std::string>{"InitWindow  0 "}));
  Click("Dub");
  bool dubInfo = false;
  // Searches within the recorded lines, since the text is only part of the line that the message
  // leaves.
  for (const std::string& c : loading_.calls) dubInfo |= c.find("配音不支持在电脑端练习") != std::string::npos;
  EXPECT_TRUE(dubInfo);
}

// The study centre's mock-test entry: the remembered mock-test grade becomes the current
// resource (section 2) before the module opens for it.
TEST_F(ModuleEntryTest, MockTestEntryOpensForTheRememberedGrade) {
  CStudyContext* context = &mainFeeds_->study;  // the run's, which the main window was handed
  context->SetMnksGradeResId("G9");
  entry_->SetName("work_module_sc_mnks");
  entry_->SetUserData("ListenExam");
  TNotifyUI msg;
  msg.sType = "click";
  msg.pSender = entry_;
  // Goes through Notify instead of the click handler, because the entry's name is what leads to
  // the mock-test branch.
  frame_->Notify(msg);
  EXPECT_EQ(context->GetCurrentValue(), "G9");
  EXPECT_EQ(context->GetCurrentKind(), 2);
  ASSERT_FALSE(requests_.empty());
  // A prefix test: rfind from position 0 can match only at the start. The type code after "G9 " is
  // left open, while a request for the account's own "R1" would fail.
  EXPECT_EQ(requests_.front().rfind("G9 ", 0), 0u) << requests_.front();
}

// No message is pumped between the clicks, so the first selection task runs when its tabs are
// already gone. It must not touch them, and the second page still has to get its first tab
// selected.
TEST_F(ModuleEntryTest, PageRebuiltBeforeThePostedSelectionRuns) {
  const CString type = ModuleNames::GetModuleTypeByName("ListenExam");
  Column(type.GetString(), "Unit A", 1);
  Click("ListenExam");
  Click("ListenExam");  // the first page and its tabs are freed before the first task runs
  ui_.PumpUntilIdle();
  ASSERT_NE(Tabs(), nullptr);
  ASSERT_NE(Tabs()->GetSelectedOption(), nullptr);
  EXPECT_EQ(Tabs()->GetSelectedOption()->GetName(), "ListenExam_Tab_14000");
}

}  // namespace

// End to end: the structure comes from the (fake) service on loopback through the real request
// on the pool, the page and tabs are built from the rows it wrote, and the stored tab's selection
// reaches a registered controller of the module.
#include "client/db/user_tables.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/server/srv_interface.h"
#include "client/core/main_wnd_records.h"
#include "client/db/essay_table.h"
#include "client/db/homework_context.h"
#include "client/server/essay_req.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/ui/common_control_ui.h"
#include "tools/fakeservice/homework_routes.h"
#include "tools/fakeservice/signed_service.h"

namespace {

class ModuleEntryServiceTest : public ModuleEntryTest {
 protected:
  void SetUp() override {
    ModuleEntryTest::SetUp();
    // Has to follow the base SetUp, which installs the recording function; with that one in place
    // nothing would reach the service.
    ModuleEntryFeeds::refreshStructure = nullptr;  // the real request
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    session_.SetToken("tok-m");  // into the main window's session, which its requests carry
    services_.requests.sendRequest = servertest::SignedSendOf(services_.requests);
    services_.requests.session = mainSession_;
    services_.requests.homeworkPage = &homeworkPage_;  // the run's page in view (the test's own)
  }
  void TearDown() override {
    // The server stops before the objects that answer for it are destroyed. The homework routes
    // were built on the service, so they go before it.
    server_.Stop();
    homework_.reset();
    service_.reset();
    HomeworkPageFeeds::Reset();
    session_.SetToken("");
    ModuleEntryTest::TearDown();
  }
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::HomeworkRoutes> homework_;
  HomeworkContext homeworkPage_;
};

TEST_F(ModuleEntryServiceTest, ListenExamStructureFromTheServiceBuildsTabsAndSelectsTheStoredOne) {
  const std::string type = ModuleNames::GetModuleTypeByName("ListenExam").str();
  // The type code is spliced between two raw strings, so with type 88 the row reads "type":"88".
  // The rows must carry the module's own code, or the page would find no columns for its tabs.
  service_->Script("g/set/list", {fake::ServiceReply::Ok(R"({"engine_area":"bj","data":[
      {"id":"s1","type":")" + type + R"(","column":"Unit 1","name":"A","hide":0},
      {"id":"s2","type":")" + type + R"(","column":"Unit 2","name":"B","hide":0}]})")});
  ASSERT_EQ(Exec("insert into lastSelectCol values('ListenExam', 'ListenExam_Tab_14001')"), 1);
  Click("ListenExam");
  // Exactly one request per click; the check also guards the back() that follows.
  ASSERT_EQ(service_->Calls("g/set/list").size(), 1u);
  EXPECT_EQ(service_->Calls("g/set/list").back().Param("first_column_id"), R"([")" + type + R"("])");
  EXPECT_EQ(TextOf(frame_, "ListenExam_Tab_14000"), "Unit 1");
  ui_.PumpUntilIdle();
  COptionUI* selected = Tabs() != nullptr ? Tabs()->GetSelectedOption() : nullptr;
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetName(), "ListenExam_Tab_14001");
  // The selection as the main window routes it: the module's controller is made and told.
  TNotifyUI msg;
  // RouteNotify finds the module from the sender's name and splits off the rest:
  // "ListenExam_Tab_14001" reaches the controller as suffix "Tab" and number 14001.
  msg.sType = "selectchanged";
  msg.pSender = selected;
  frame_->RouteNotify(msg);
  ASSERT_FALSE(controllerLog_.empty());
  EXPECT_EQ(controllerLog_.back(), "selectchanged Tab 14001 ListenExam_Tab_14001");

  // Then the homework tab: its page comes from the service through the page load on the pool, and
  // clicking the composition homework's card fetches the composition and asks for the homework's
  // page (1256) with its id and essay.
  homework_ = std::make_unique<fake::HomeworkRoutes>(*service_);
  // Two hours ahead, so the homework hasn't ended while the test runs.
  const long long end = static_cast<long long>(std::time(nullptr)) + 7200;
  homework_->Add({1, "composition", R"({"id":"hw9","composition_id":"c4","name":"作文作业","status":0,"end":)" +
                                        std::to_string(end) + "}"});
  service_->Script("m/composition/info", {fake::ServiceReply::Ok(
      R"({"name":"我的一天","description":"d","instruction":"i","total_point":20})")});
  // Reads the row, changes the class and writes it back, which keeps the ID and the resource set
  // in SetUp.
  ResourceRow account = resourceRows_.GetCurrentUserInfo();
  account.ClassName = "一班";
  account.ClassID = "c1";
  resourceRows_.SetCurrentUserInfo(account);
  HomeworkPageFeeds::postLoad = [this](int page, int status, int, int pageSize, const CString& cursor) {
    HomeworkList::PostLoad(services_.requests, page, status, pageSize, "", cursor, "", "", run_.homeworkToDo,
                           MainOpeners());
  };
  HomeworkPageFeeds::getEssayInfo = [this](const CString& essayId, int flag) {
    return EssayReq::GetEssayInfo(services_.requests, essayId, flag != 0);
  };
  RegisterHomeworkController(controllerMakers_);
  auto* sort = static_cast<CContainerUI*>(Find(frame_, "SortOption"));
  ASSERT_NE(sort, nullptr);
  // Empties the area for the homework page. Tab pointers taken from the earlier page, such as
  // selected, aren't used after this.
  sort->RemoveAll();
  sort->Add(new CCommonControlUI("Homework"));
  ui_.PumpUntilIdle();
  auto* controller = new CHomeworkWndController(&frame_->PaintManager(), MainOpeners(), session_, resourceRows_,
                                                &homeworkPage_, run_.repayHintDue);
  frame_->Pages().SetController(controller);
  TNotifyUI tab;
  tab.sType = "selectchanged";
  tab.pSender = Find(frame_, "Homework_ToBeDone");
  controller->Notify("ToBeDone", 0, tab);
  EXPECT_EQ(service_->Calls("g/homework/list").back().Param("status"), "1");
  ASSERT_EQ(controller->Rows().size(), 1u);

  CControlUI* card = nullptr;
  auto* list = static_cast<CContainerUI*>(Find(frame_, "Homework_ItemListLayout"));
  ASSERT_NE(list, nullptr);
  // Not every child of the list has to be a card: those without a "Homework_WorkItem" inside are
  // passed over, and the user data picks the one for "hw9".
  for (int i = 0; i < list->GetCount() && card == nullptr; ++i) {
    CControlUI* item = frame_->PaintManager().FindSubControlByName(list->GetItemAt(i), "Homework_WorkItem");
    if (item != nullptr && item->GetUserData() == "hw9") card = item;
  }
  ASSERT_NE(card, nullptr);
  TNotifyUI click;
  click.sType = "click";
  click.pSender = card;
  frame_->RouteNotify(click);
  MSG posted;
  // The message range lets through just the page jump and removes it from the queue, so the main
  // window never handles it. The record in wParam therefore belongs to the test, which frees it
  // through the unique_ptr.
  ASSERT_TRUE(::PeekMessage(&posted, main_, WM_MAIN_PAGE_JUMP, WM_MAIN_PAGE_JUMP, PM_REMOVE));
  std::unique_ptr<PageJumpRequest> jump(reinterpret_cast<PageJumpRequest*>(posted.wParam));
  EXPECT_EQ(jump->homeworkId, "hw9");
  EXPECT_EQ(jump->targetId, "c4");
  EXPECT_EQ(jump->moduleName, "Essay");
  EXPECT_EQ(jump->text2, "作文作业");
  EXPECT_EQ(service_->Calls("m/composition/info").back().Param("composition_id"), "c4");
  EssayRow essay;
  ASSERT_EQ(EssayTbl::GetEssay("c4", essay), 1);  // the essay row the list added, now with its details
  // The 20 is the total_point of the composition reply, which the homework list doesn't contain,
  // so it proves that the click stored the fetched details.
  EXPECT_DOUBLE_EQ(essay.MaxScore, 20);
}

}  // namespace

