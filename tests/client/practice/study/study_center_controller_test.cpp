// The study centre tab on its real layout against the fake service's catalogue routes: the
// textbook header by the stored and available books, the unit's score and arrows, the module
// tiles and what opening each module type does, the mock-test and special-training columns, the
// misc row and the predicted score, the banner script, the refresh after a practice and the
// classroom column's reselection; and the book selector's preselection, unit rows and buttons.
#include "client/practice/study/study_center_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/practice/Write/write_shared_data_holder.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/run_state.h"
#include "client/core/study_context.h"
#include "client/core/window_messages.h"
#include "client/db/user_tables.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_frame_feeds.h"
#include "client/paper/controller_mgr.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/study/item_select_frame.h"
#include "client/practice/study/study_center_handler.h"
#include "client/server/study_plan.h"
#include "client/server/advert_store.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/practice/study/testutil/study_centre_page.h"
#include "tests/client/practice/study/testutil/study_student.h"
#include "client/server/advert_info.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/server/user_account.h"
#include "client/ui/dialog_builder_callback.h"
#include "platform/dui/builder.h"
#include "platform/dui/dui.h"
#include "platform/dui/harness.h"
#include "tools/fakeservice/http_server.h"

namespace {

using namespace DuiLib;
using fake::ServiceReply;

// The frames the page opens: recorded under a lock (the handler's worker closes the loading
// window from its own thread).
class PageFrames : public RecordingOpeners {
 public:
  int ShowLoading(HWND, int, int) override { return 0; }
  int CloseLoading(int) override { return 0; }
  DuiLib::CWindowWnd* ShowInfo(HWND, const std::string& text, const RECT*, const std::string& button, int, int, int,
                               bool, bool) override {
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back("info " + text + " " + button);
    return nullptr;
  }
  int ShowSimple(const std::string& name, HWND, const std::vector<std::string>&, const std::vector<int>&,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    std::lock_guard<std::mutex> lock(mutex);
    opened.push_back(name);
    return selectResult;
  }
  std::mutex mutex;
  std::vector<std::string> opened;
  int selectResult = 0;
};


std::string UnitsReply(const std::string& items) { return R"({"data":[)" + items + "]}"; }
std::string Unit(int id, int complete, int score = 0) {
  return R"({"unit_id":)" + std::to_string(id) + R"(,"unit_name":"Unit )" + std::to_string(id) +
         R"(","unit_set_complete":)" + std::to_string(complete) + R"(,"unit_score_average":)" +
         std::to_string(score) + "}";
}
std::string Module(int type, int complete, const std::string& tag = "", const std::string& set = "s") {
  return R"({"module_id":)" + std::to_string(type) + R"(,"module_name":"M)" + std::to_string(type) +
         R"(","module_tag":")" + tag + R"(","module_set_complete":)" + std::to_string(complete) +
         R"(,"module_score_average":90,"module_set_infos":[{"set_ids":[")" + set + std::to_string(type) + R"("]}]})";
}
std::string Columns(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) {
    if (i > 0) items += ",";
    items += R"({"column_id":)" + std::to_string(i == 0 ? 1 : 88 + i) + R"(,"column_name":"C)" + std::to_string(i) +
             R"(","column_set_complete_count":2,"column_set_count":5,"column_score_average":70})";
  }
  return R"({"data":[)" + items + "]}";
}

class StudyCenterControllerTest : public NetFixture {
 protected:
  // The test's registry of page controller makers.
  ControllerMakers controllerMakers_;
  // The run's signed-in session (bound for the helpers not handed it) and the services the
  // windows are handed, which carry it.
  JobServices services_ = [this] {
    JobServices s;
    s.requests = requests_;  // the fixture's signed request to the fake service, with its session
    s.accounts.rows = &resourceRows_;  // the fixture's resource rows (the request services carry them too)
    return s;
  }();
  void SetUp() override {
    NetFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    // The banner's browser stands as a plain control (the page's script is checked as text).
    SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new CControlUI; });
    SignInStudyStudent(session_, resourceRows_);
    CMessageWindow::Instance();
    NewHost();
    service_->Script("g/set/unit-list", {ServiceReply::Ok(UnitsReply(Unit(31, 0) + "," + Unit(32, 50) + "," + Unit(33, 100, 88)))});
    service_->Script("g/set/module-list", {ServiceReply::Ok(UnitsReply(Module(5, 100) + "," + Module(8, 40, "新")))});
    service_->Script("g/set/column-v2", {ServiceReply::Ok(Columns(2))});
    service_->Script("m/set/column", {ServiceReply::Ok(R"({"column":[]})")});
    ASSERT_TRUE(predict_.Start());
    predict_.AddRoute("POST", "/point-service/account/trail",
                      [this](const fake::Request&) { return fake::Reply::Json(200, predictReply_); });
    // Only the test host answers: the page asks it because the run's configuration it is handed
    // is a test version's.
    const CString predict = predict_.BaseUrl().c_str();  // the run's hosts the request services carry
    serviceConfig_.Update([&predict](ProgramConfig& c) {
      c.hosts.predictScoreTestHost = predict;
      c.hosts.predictScoreHost = "http://127.0.0.1:9/";
    });
    config_.Update([](ProgramConfig& c) { c.testVersion = true; });
  }
  void TearDown() override {
    Leave();
    ::DestroyWindow(host_->GetHWND());
    ui_.PumpUntilIdle();
    mainWindow_.Set(nullptr);
    SignOutStudyStudent(session_, resourceRows_);
    predict_.Stop();
    SetOwnControlFactory("Cef", nullptr);
    NetFixture::TearDown();
  }
  void Books(const std::vector<int>& ids) {
    context_->ClearBooks();
    for (int id : ids) {
      BookItem book;
      book.id = id;
      book.name = id < 10 ? "人教版" : "外研版";
      book.display_name = ("七年级" + std::to_string(id)).c_str();
      book.resource_id = ("B" + std::to_string(id)).c_str();
      context_->AddOrReplaceBook(book);
    }
  }
  void Grades() {
    for (int id : {7, 8}) {
      GradeItem grade;
      grade.id = id;
      grade.name = (std::to_string(id) + "年级").c_str();
      grade.resource_id = ("G" + std::to_string(id)).c_str();
      context_->AddGrade(grade);
    }
  }
  // A fresh page in a fresh main window.
  void NewHost() {
    if (host_ != nullptr) ::DestroyWindow(host_->GetHWND());
    host_ = new PageHost;
    host_->Create(nullptr, "Vek", WS_POPUP, 0, 0, 0, 960, 1400);
    mainWindow_.Set(host_->GetHWND());
  }
  // The page as the main window makes it: the layout, the controller, then "init" from the
  // page's root.
  void Enter() {
    NewHost();
    controller_ = std::make_unique<CStudyCenterController>(&host_->pm, controllers_, services_, plans_,
                                                           run_.mistakesToCorrect, *context_,
                                                           WindowOpeners(&frames_, &mainWindow_),
                                                           CWordShareHandler(words_,
                                                                             WindowOpeners(&frames_, &mainWindow_),
                                                                             services_.requests),
                                                           writeShared_, &adverts_, &config_, &classroom_);
    host_->controller = controller_.get();
    TNotifyUI msg;
    msg.sType = "init";
    msg.pSender = host_->pm.GetRoot();
    controller_->Notify("", 0, msg);
    Settle();
  }
  void Leave() {
    host_->controller = nullptr;
    controller_.reset();
  }
  // Runs the handler's worker dry and the UI thread's tasks, until nothing more comes.
  void Settle() {
    for (int i = 0; i < 6; ++i) {
      if (controller_) {
        ASSERT_TRUE(controller_->StudyHandler()->WaitIdleForTest(10000));
      }
      ui_.PumpUntilIdle();
    }
  }
  CControlUI* Find(const char* name) { return host_->pm.FindControl(name); }
  std::string Text(const char* name) {
    CControlUI* c = Find(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  int Page(const char* name) {
    auto* tab = static_cast<CTabLayoutUI*>(Find(name)->GetInterface("TabLayout"));
    return tab != nullptr ? tab->GetCurSel() : -9;
  }
  CContainerUI* Box(const char* name) { return static_cast<CContainerUI*>(Find(name)->GetInterface("IContainer")); }
  CControlUI* In(CControlUI* root, const char* name) { return host_->pm.FindSubControlByName(root, name); }
  // A click on the control as its window hands it to the notifier (the page's by default).
  void Click(CControlUI* control, INotifyUI* to = nullptr) {
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = control;
    (to != nullptr ? to : host_)->Notify(msg);
    Settle();
  }

  DuiLib::CUiHarness ui_;
  PageFrames frames_;
  // The run's main window's handle the page reads through its openers (the page's host).
  MainWindowRecord mainWindow_;
  WordListStore words_;  // the run's unit word list the word units open into
  WriteSharedData writeShared_;  // the run's shared read-write record a read-write set is published in
  ListenClassState classroom_;  // the run's classroom record the lessons' rates come from
  AdvertStore adverts_;  // the run's advert lists (the banner's)
  PageHost* host_ = nullptr;
  CControllerMgr controllers_;  // the run's registry of this test (outlives the controllers)
  SPCache plans_;               // the run's study plan cache of this test (outlives them too)
  RunState run_;                // the run's shared flags of this test (the wrongbook's count)
  ProgramConfigRecord config_;  // the run's configuration of this test (its test switch)
  CStudyContext own_;           // the run's study context of this test (outlives them too)
  CStudyContext* context_ = &own_;
  std::unique_ptr<CStudyCenterController> controller_;
  fake::HttpServer predict_;
  std::string predictReply_ = R"({"code":0,"data":[{"predict_score":81.6,"account_id":"7"}]})";
};

// The header by the books there are and the stored choice; with a book, its stored unit or the
// first, the unit's score by its completion, and the arrows at the ends.
TEST_F(StudyCenterControllerTest, TextbookHeaderByTheBooksAndTheUnit) {
  const struct {
    const char* name;
    std::vector<int> books;
    int stored;
    const char* button;  // "" : the book's name
  } cases[] = {
      {"no books", {}, 0, "请选择年级教材"},
      {"two books, none stored", {3, 4}, 0, "请选择年级教材"},
      {"two books, a stale stored id", {3, 4}, 9, "请选择年级教材"},
      {"one book", {3}, 0, "人教版七年级3"},
      {"two books, one stored", {3, 4}, 4, "人教版七年级4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Leave();
    Books(c.books);
    CUserUtil::SetCurrentBook(c.stored, session_.AccountName());
    Enter();
    EXPECT_EQ(Text("BtnTbBook"), c.button);
    const bool chosen = std::string(c.button) != "请选择年级教材";
    EXPECT_EQ(Find("BtnTbUnitLeft")->IsVisible(), chosen);
    if (!chosen) {
      EXPECT_EQ(Text("LblTbUnitList"), "尚未选择单元");
      EXPECT_EQ(Text("LblTbScore"), "需要先选择教材，才能开始学习哦");
      EXPECT_EQ(Page("LyTbModuleContent"), 3);
      continue;
    }
    EXPECT_EQ(Text("LblTbUnitList"), "Unit 31") << "no stored unit: the first";
    EXPECT_EQ(Text("LblTbScore"), "单元尚未学习, 赶紧开始吧");
    EXPECT_EQ(Page("TabUnitScore"), 2);
    EXPECT_FALSE(Find("BtnTbUnitLeft")->IsEnabled()) << "left arrow on the first unit";
    EXPECT_TRUE(Find("BtnTbUnitRight")->IsEnabled());
  }

  // Walking right: 50 % shows the completion and the bar, 100 the score rate and stars; the
  // right arrow stops at the last unit and the choice is stored.
  Click(Find("BtnTbUnitRight"));
  EXPECT_EQ(Text("LblTbUnitList"), "Unit 32");
  EXPECT_EQ(Text("LblTbScore"), "完成度: 50%");
  EXPECT_EQ(Page("TabUnitScore"), 1);
  EXPECT_EQ(static_cast<CProgressUI*>(Find("ProTbUnitPercent"))->GetValue(), 50);
  Click(Find("BtnTbUnitRight"));
  EXPECT_EQ(Text("LblTbScore"), "得分率: 88%");
  EXPECT_EQ(Page("TabUnitScore"), 0);
  EXPECT_FALSE(Find("BtnTbUnitRight")->IsEnabled());
  EXPECT_TRUE(Find("BtnTbUnitLeft")->IsEnabled());
  EXPECT_EQ(CUserUtil::GetCurrentUnit(4, session_.AccountName()), 33);
  const int calls = service_->CallCount("g/set/unit-info");
  Click(Find("BtnTbUnitRight"));
  EXPECT_EQ(service_->CallCount("g/set/unit-info"), calls) << "nothing past the last unit";

  // An empty unit list leaves the label empty and both arrows disabled.
  service_->Script("g/set/unit-list", {ServiceReply::Ok(UnitsReply(""))});
  Leave();
  Enter();
  EXPECT_EQ(Text("LblTbUnitList"), "");
  EXPECT_FALSE(Find("BtnTbUnitLeft")->IsEnabled());
  EXPECT_FALSE(Find("BtnTbUnitRight")->IsEnabled());
}

// Module tiles by completion and tag; what each module type opens.
TEST_F(StudyCenterControllerTest, ModuleTilesAndOpeningEachType) {
  Books({3});
  Enter();
  CContainerUI* list = Box("LyTongbuList");
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(Page("LyTbModuleContent"), 0);
  CControlUI* listen = list->GetItemAt(0);
  CControlUI* essay = list->GetItemAt(1);
  EXPECT_EQ(std::string(In(listen, "LblName")->GetText()), "M5");
  EXPECT_EQ(std::string(In(listen, "BtnWorkItem")->GetUserData()), "5_s5");
  EXPECT_EQ(std::string(In(listen, "LblBg")->GetBkImage()), "Main5\\Icon_Module_Listen.png");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(In(listen, "TabStatus"))->GetCurSel(), 1) << "100: stars";
  EXPECT_FALSE(In(listen, "LblTag")->IsVisible());
  EXPECT_EQ(static_cast<CTabLayoutUI*>(In(essay, "TabStatus"))->GetCurSel(), 0) << "40: progress";
  EXPECT_TRUE(In(essay, "LblTag")->IsVisible());

  service_->Script("g/set/list-v2", {ServiceReply::Ok("{}")});
  const struct {
    const char* data;
    const char* posted;  // "" nothing posted
    const char* info;    // "" no box
  } cases[] = {
      {"5_s5", "1211 s5| modal 1 l0", ""},
      {"8_s8", "1196 |s8 modal 0 l0", ""},
      {"159_s9", "1301 s9| modal 0 l0", ""},
      {"109_x", "", "info {p 10}{g 1}配音不支持在电脑端练习\n请在手机端查看练习{/g}{/p} 我知道了"},
      {"92_x", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data);
    host_->posted.clear();
    frames_.opened.clear();
    context_->SetCurrentResource("", 9);
    CControlUI* button = In(listen, "BtnWorkItem");
    button->SetUserData(c.data);
    Click(button);
    EXPECT_EQ(host_->posted, *c.posted ? std::vector<std::string>{c.posted} : std::vector<std::string>{});
    EXPECT_EQ(frames_.opened, *c.info ? std::vector<std::string>{c.info} : std::vector<std::string>{});
    EXPECT_EQ(context_->GetCurrentKind(), 0) << "the textbook section is recorded";
  }

  // No module: the empty page with its message.
  service_->Script("g/set/module-list", {ServiceReply::Ok(UnitsReply(""))});
  Leave();
  Enter();
  EXPECT_EQ(Page("LyTbModuleContent"), 2);
  EXPECT_EQ(Text("LblMsg"), "资源正在努力建设中, 敬请期待!");
}

// Mock-test columns: two long, three short, none the no-content label; the special-training
// buttons carry their column; the sections swap for a graduation grade; the grade combo takes the
// stored grade, else the resource's, and stores a change.
TEST_F(StudyCenterControllerTest, GradeColumnsAndSections) {
  Grades();
  Enter();
  CContainerUI* mnks = Box("HorMnksList");
  ASSERT_EQ(mnks->GetCount(), 2);
  auto* item = static_cast<CTabLayoutUI*>(In(mnks->GetItemAt(0), "LyItem"));
  EXPECT_EQ(item->GetCurSel(), 0) << "two columns: long";
  EXPECT_EQ(std::string(item->GetItemAt(0)->GetBkImage()), "Main5\\Bg_Sim_Long.png");
  EXPECT_EQ(std::string(static_cast<CContainerUI*>(item->GetItemAt(0))->GetItemAt(2)->GetText()), "进度: 2/5");
  EXPECT_NE(In(mnks->GetItemAt(0), "work_module_sc_mnks"), nullptr);
  EXPECT_EQ(context_->GetMnksGradeResId(), "G7") << "the resource's grade";
  CControlUI* zx = In(Box("HorZxxlList")->GetItemAt(0), "BtnZxxlModule");
  ASSERT_NE(zx, nullptr);
  EXPECT_EQ(std::string(zx->GetUserData()), "1");
  EXPECT_EQ(Box("Ly_1")->GetItemAt(0)->GetName(), "LyTongbu") << "not a graduation grade: the textbook first";

  service_->Script("g/set/column-v2", {ServiceReply::Ok(Columns(3))});
  auto* combo = static_cast<CComboUI*>(Find("CbMnksGrade"));
  combo->SelectItem(1);
  Settle();
  EXPECT_EQ(CUserUtil::GetMnksGradeMapRes(session_.AccountName(), resourceRows_), "G8");
  ASSERT_EQ(mnks->GetCount(), 3);
  item = static_cast<CTabLayoutUI*>(In(mnks->GetItemAt(0), "LyItem"));
  EXPECT_EQ(item->GetCurSel(), 1) << "three columns: short";
  EXPECT_EQ(std::string(item->GetItemAt(1)->GetBkImage()), "Main5\\Bg_Sim_Short.png");

  service_->Script("g/set/column-v2", {ServiceReply::Ok(Columns(0))});
  Leave();
  context_->ClearGrades();
  GradeItem graduate;
  graduate.id = 7;
  graduate.name = "九年级";
  graduate.resource_id = "G7";
  graduate.is_graduate = 1;
  context_->AddGrade(graduate);
  GradeItem next;
  next.id = 8;
  next.resource_id = "G8";
  context_->AddGrade(next);
  Enter();
  EXPECT_EQ(static_cast<CContainerUI*>(Find("Ly_1"))->GetItemAt(0)->GetName(), "LyMnks");
  EXPECT_EQ(static_cast<CComboUI*>(Find("CbMnksGrade"))->GetCurSel(), 1) << "the stored grade G8";
  ASSERT_EQ(Box("HorMnksList")->GetCount(), 1);
  EXPECT_EQ(Box("HorMnksList")->GetItemAt(0)->GetName(), "LblNoContent");
}

// The misc row: two or three entries; the predicted score by its code.
TEST_F(StudyCenterControllerTest, MiscRowAndPredictedScore) {
  const struct {
    const char* name;
    bool plan;
    bool cls;
    std::vector<std::string> actions;
    int page;
  } cases[] = {
      {"no plan, no class", false, false, {"Btn_SC_Misc_Predict", "Btn_SC_Misc_Wrongbook"}, 1},
      {"a class", false, true, {"Btn_SC_Misc_Predict", "Btn_SC_Misc_Homework", "Btn_SC_Misc_Wrongbook"}, 0},
      {"a plan", true, true, {"Btn_SC_Misc_Predict", "work_module", "Btn_SC_Misc_Wrongbook"}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Leave();
    ExpandModule modules;
    modules.study_plan = c.plan ? 1 : 0;
    context_->SetExpandModule(modules);
    context_->ClearClasses();
    if (c.cls) context_->AddClass(ClassItem{});
    Enter();
    CContainerUI* row = Box("LyMisc");
    ASSERT_EQ(row->GetCount(), static_cast<int>(c.actions.size()));
    for (int i = 0; i < row->GetCount(); ++i) {
      auto* tab = static_cast<CTabLayoutUI*>(In(row->GetItemAt(i), "TabMisc"));
      EXPECT_EQ(tab->GetCurSel(), c.page);
      EXPECT_NE(host_->pm.FindSubControlByName(tab->GetItemAt(c.page), c.actions[i].c_str()), nullptr) << i;
    }
  }

  // The predicted score by the service's answer (the last entry set: a plan, so three entries).
  const struct {
    const char* name;
    const char* reply;
    const char* count;
    bool enabled;
    bool track;
  } scores[] = {
      {"a score below 60", R"({"code":0,"data":[{"predict_score":59.4,"account_id":"7"}]})", "59", true, true},
      {"no region", R"({"code":30001})", "该地区未开通预测分", false, false},
      {"none yet", R"({"code":0,"data":[]})", "练习次数太少，暂无预测分", true, true},
  };
  for (const auto& c : scores) {
    SCOPED_TRACE(c.name);
    predictReply_ = c.reply;
    Leave();
    Enter();
    CControlUI* page = In(Box("LyMisc")->GetItemAt(0), "TabMisc");
    page = static_cast<CTabLayoutUI*>(page)->GetItemAt(0);
    EXPECT_EQ(std::string(In(page, "LblTitle")->GetText()), "北京预测分");
    EXPECT_EQ(std::string(In(page, "LblCount")->GetText()), c.count);
    EXPECT_EQ(In(page, "Btn_SC_Misc_Predict")->IsEnabled(), c.enabled);
    EXPECT_EQ(In(page, "LblMiscItemArrow")->IsVisible(), c.enabled);
    EXPECT_EQ(Find("Track")->IsVisible(), c.track);
  }

  // The 错题本 card: the count the wrongbook tab's summary and the periodic job last stored, so the
  // mistakes revised there are gone from the card when the student comes back to the page.
  for (int count : {2, 0}) {
    SCOPED_TRACE(count);
    run_.mistakesToCorrect.store(count);
    Leave();
    Enter();
    CControlUI* page = static_cast<CTabLayoutUI*>(In(Box("LyMisc")->GetItemAt(2), "TabMisc"))->GetItemAt(0);
    EXPECT_EQ(std::string(In(page, "LblTitle")->GetText()), "错题本");
    EXPECT_EQ(std::string(In(page, "LblCount")->GetText()), std::to_string(count));
  }
}

// The 错题本 card while the page stays shown: an item window that closed with new mistakes has the
// count refreshed and 1268 posted to the main window, whose dispatch (installed with the page's
// maker) shows the new count on the card; another page's controller is handed to the dispatch
// installed before.
TEST_F(StudyCenterControllerTest, TheWrongbookCardFollowsTheRefreshedCount) {
  MainFrameFeeds feeds;
  std::vector<CWndController*> handedOn;
  feeds.wrongbookCount = [&handedOn](CWndController* current) { handedOn.push_back(current); };
  RegisterStudyCenterController(controllerMakers_, feeds, words_, writeShared_, classroom_);
  ASSERT_TRUE(feeds.wrongbookCount);
  run_.mistakesToCorrect.store(0);
  Enter();
  const auto card = [this]() -> std::string {
    CContainerUI* row = Box("LyMisc");
    for (int i = 0; row != nullptr && i < row->GetCount(); ++i) {
      auto* tab = static_cast<CTabLayoutUI*>(In(row->GetItemAt(i), "TabMisc"));
      CControlUI* page = tab->GetItemAt(tab->GetCurSel());
      if (In(page, "Btn_SC_Misc_Wrongbook") != nullptr) return std::string(In(page, "LblCount")->GetText());
    }
    return "no card";
  };
  EXPECT_EQ(card(), "0");
  for (int count : {3, 1}) {
    run_.mistakesToCorrect.store(count);
    feeds.wrongbookCount(controller_.get());
    EXPECT_EQ(card(), std::to_string(count));
  }
  EXPECT_TRUE(handedOn.empty());
  CWndController other;
  feeds.wrongbookCount(&other);
  ASSERT_EQ(handedOn.size(), 1u);
  EXPECT_EQ(handedOn[0], &other);
  EXPECT_EQ(card(), "1");
  run_.mistakesToCorrect.store(0);
}

// The banner: hidden without adverts; the script with each value a string literal, the comma
// after every element kept, and a cover that is neither a web address nor a local file left out.
TEST_F(StudyCenterControllerTest, BannerByTheAdverts) {
  Enter();
  EXPECT_FALSE(Find("TabBannerLayout")->IsVisible());
  Leave();
  service_->Script("m/advertisement/list",
                   {ServiceReply::Ok(R"({"advertisement":[{"id":"i1","cover":"https://a/c1.png","url":"https://a/u1"},)"
                                     R"j({"id":"i'2","cover":"/data/c2.png","url":"javascript:alert(1)"},)j"
                                     R"({"id":"i3","cover":"ftp://x/c3.png","url":"https://a/u3"}]})")});
  ASSERT_EQ(adverts_.FetchList(requests_, "1"), 0);
  Enter();
  EXPECT_EQ(controller_->BannerScript(),
            R"(cppSetBanner(5000,[["https://a/c1.png","https://a/u1","i1"],["file:///data/c2.png","","i'2"],]))");
  EXPECT_TRUE(Find("TabBannerLayout")->IsVisible());
}

// A result after leaving the tab changes nothing; returning from a textbook module refreshes
// the unit; returning from a mock test reloads the recorded grade's columns.
TEST_F(StudyCenterControllerTest, RefreshAfterPracticeAndLateResults) {
  Books({3});
  Grades();
  Enter();
  ASSERT_EQ(Text("LblTbUnitList"), "Unit 31");
  service_->Script("g/set/unit-info", {ServiceReply::Ok(R"({"data":)" + Unit(31, 60) + "}")});
  context_->SetCurrentResource("B3", 0);
  controller_->Refresh();
  Settle();
  EXPECT_EQ(Text("LblTbScore"), "完成度: 60%") << "the unit's completion refreshed";

  const int columns = service_->CallCount("g/set/column-v2");
  context_->SetCurrentResource("G8", 2);
  controller_->Refresh();
  Settle();
  ASSERT_EQ(service_->CallCount("g/set/column-v2"), columns + 1);
  EXPECT_EQ(service_->Calls("g/set/column-v2").back().Param("resource_id"), "G8") << "the recorded grade";
  EXPECT_EQ(service_->Calls("g/set/column-v2").back().Param("tag_id"), "1");
  EXPECT_EQ(CUserUtil::GetMnksGradeMapRes(session_.AccountName(), resourceRows_), "G7") << "the stored grade is not changed";

  // Leaving while the unit list is on its way: the page's controls are not touched.
  Box("LyTongbuList")->RemoveAll();
  std::shared_ptr<CStudyCenterHandler> handler = controller_->StudyHandler();
  controller_->ShowUnit(32);
  ASSERT_TRUE(handler->WaitIdleForTest(10000));
  Leave();
  ui_.PumpUntilIdle();
  EXPECT_EQ(Text("LblTbUnitList"), "Unit 31");
}

// Classroom lessons: one option per column, the first column's lessons with the completion the
// progress map holds in memory; 1272 reselects the column and shows the rates recorded since.
TEST_F(StudyCenterControllerTest, ClassroomColumnsAndTheirReselection) {
  Enter();
  EXPECT_FALSE(Find("LyTskt")->IsVisible()) << "no lessons: no section";
  const struct {
    const char* no;
    const char* column;
  } lessons[] = {{"8101", "八年级上"}, {"8102", "八年级上"}, {"8201", "八年级下"}};
  int order = 0;
  for (const auto& l : lessons) {
    Exec("insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, CompleteRate, [Order], Hide, "
         "Lock, Show) values ('R1', '" + std::string(l.no) + "', '108', '" + l.column + "', 'L" + l.no +
         "', 0, " + std::to_string(++order) + ", 0, 0, 1)");
  }
  ClassProgress progress;
  progress.pptId = "8102";
  progress.complete = 40;
  classroom_.progress["8102"] = progress;
  Enter();
  EXPECT_TRUE(Find("LyTskt")->IsVisible());
  CContainerUI* columns = Box("LyTsktColList");
  ASSERT_EQ(columns->GetCount(), 2);
  EXPECT_TRUE(static_cast<COptionUI*>(columns->GetItemAt(0))->IsSelected());
  CContainerUI* rows = Box("LyTsktPaperList");
  auto percent = [&](int row) {
    return static_cast<CProgressUI*>(In(rows->GetItemAt(row), "ItemPercent"))->GetValue();
  };
  ASSERT_EQ(rows->GetCount(), 2) << "the first column's lessons";
  EXPECT_EQ(percent(1), 40) << "the rate held in memory";

  classroom_.progress["8101"] = progress;
  classroom_.progress["8101"].complete = 75;
  controller_->ReloadClassColumn();
  ui_.PumpUntilIdle();
  rows = Box("LyTsktPaperList");
  ASSERT_EQ(rows->GetCount(), 2);
  EXPECT_EQ(percent(0), 75) << "reselected with the fresh rates";
}

// The book selector over the real layout: preselection with and without a current book, the
// unit rows, "BtnOK" without units, and "BtnClose" reloading the current book's units.
class ItemSelectFrameTest : public StudyCenterControllerTest {
 protected:
  CItemSelectFrame* Open(const std::shared_ptr<CStudyCenterHandler>& handler) {
    frame_ = new CItemSelectFrame(handler);
    EXPECT_NE(frame_->Create(nullptr, "Vek", WS_POPUP | WS_VISIBLE, 0, 0, 0, 640, 460), nullptr);
    ui_.PumpUntilIdle();
    return frame_;
  }
  CControlUI* F(const char* name) { return frame_->PaintManager().FindControl(name); }
  void FrameClick(CControlUI* c) { Click(c, frame_); }
  std::vector<std::string> Texts(const char* box) {
    std::vector<std::string> out;
    auto* b = static_cast<CContainerUI*>(F(box)->GetInterface("IContainer"));
    for (int i = 0; i < b->GetCount(); ++i) {
      auto* o = static_cast<COptionUI*>(b->GetItemAt(i)->GetInterface("Option"));
      out.push_back(std::string(o->GetText()) + (o->IsSelected() ? "*" : ""));
    }
    return out;
  }
  CItemSelectFrame* frame_ = nullptr;
};

TEST_F(ItemSelectFrameTest, PreselectionUnitsAndButtons) {
  Books({3, 4, 12});
  context_->AddOrReplaceBook([] {
    BookItem b;
    b.id = 13;
    b.name = "外研版";
    return b;
  }());
  Enter();  // two series, no current book
  auto handler = controller_->StudyHandler();
  Open(handler);
  EXPECT_EQ(Texts("LyBook"), (std::vector<std::string>{"人教版*", "外研版"}));
  EXPECT_EQ(Texts("LyGrade"), (std::vector<std::string>{"七年级3*", "七年级4"}));
  EXPECT_EQ(frame_->ChosenBookId(), 3);
  FrameClick(F("BtnOK"));
  EXPECT_TRUE(::IsWindow(frame_->GetHWND())) << "no units yet: nothing";
  FrameClick(static_cast<CContainerUI*>(F("LyBook"))->GetItemAt(1));
  EXPECT_EQ(Texts("LyGrade"), (std::vector<std::string>{"七年级12*", "外研版"})) << "empty display_name: the series";

  // The units of the chosen volume: the first selected without a current unit.
  FrameClick(F("BtnNext"));
  auto* units = static_cast<CContainerUI*>(F("VerUnitList"));
  ASSERT_EQ(units->GetCount(), 3);
  EXPECT_EQ(std::string(units->GetItemAt(0)->GetBkImage()), "StudyCenter\\Icon_Item_Long_Selected.png");
  CControlUI* done = units->GetItemAt(2);
  CControlUI* notStarted = units->GetItemAt(0);
  auto in = [&](CControlUI* row, const char* name) { return frame_->PaintManager().FindSubControlByName(row, name); };
  EXPECT_EQ(std::string(in(done, "LbUnitStatus")->GetText()), "得分率:");
  EXPECT_EQ(std::string(in(done, "LbUnitData")->GetText()), "88");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(in(done, "LyTab2"))->GetCurSel(), 0);
  EXPECT_EQ(std::string(in(units->GetItemAt(1), "LbUnitData")->GetText()), "50%");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(in(notStarted, "LyTab1"))->GetCurSel(), 1);
  FrameClick(in(units->GetItemAt(1), "BtnUnit"));
  EXPECT_EQ(std::string(units->GetItemAt(0)->GetBkImage()), "StudyCenter\\Icon_Item_Long_Normal.png");
  EXPECT_EQ(frame_->ChosenUnitId(), 32);
  FrameClick(F("BtnOK"));
  EXPECT_EQ(handler->GetCurrentBookId(), 12);
  EXPECT_EQ(handler->GetCurrentUnitId(), 32);
  ui_.PumpUntilIdle();

  // With a current book and unit: its series, volume and unit are preselected; "BtnClose" asks
  // for the current book's units again before it closes.
  Open(handler);
  EXPECT_EQ(Texts("LyBook"), (std::vector<std::string>{"人教版", "外研版*"}));
  EXPECT_EQ(Texts("LyGrade"), (std::vector<std::string>{"七年级12*", "外研版"}));
  FrameClick(F("BtnNext"));
  units = static_cast<CContainerUI*>(F("VerUnitList"));
  EXPECT_EQ(std::string(units->GetItemAt(1)->GetBkImage()), "StudyCenter\\Icon_Item_Long_Selected.png");
  const int lists = service_->CallCount("g/set/unit-list");
  HWND window = frame_->GetHWND();
  FrameClick(F("BtnClose"));
  EXPECT_EQ(service_->CallCount("g/set/unit-list"), lists + 1);
  EXPECT_EQ(service_->Calls("g/set/unit-list").back().Param("book_id"), "12");
  EXPECT_FALSE(::IsWindow(window));
}

}  // namespace
