// The skill-advance page on its real layout against the fake service: the dubbing tiles (at most
// six, lengths, the complete tag, hidden by the switch with no request), the symbol levels from
// the local table, the study plan's line, the articles and their clicks, the banner by its switch
// and adverts, the refresh after a practice, and answers that come after the page was left.
#include "client/practice/study/skill_advance_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "client/core/dub_data.h"
#include "client/paper/controller_mgr.h"
#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/db/base_opr.h"
#include "client/practice/study/skill_advance_handler.h"
#include "client/server/study_plan.h"
#include "client/server/advert_store.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/practice/study/testutil/study_centre_page.h"
#include "tests/client/practice/study/testutil/study_student.h"
#include "client/server/advert_info.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "platform/dui/harness.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace {

using namespace DuiLib;
using fake::ServiceReply;

class SkillPageFrames : public RecordingOpeners {
 public:
  int ShowSimple(const std::string& name, HWND, const std::vector<std::string>& texts, const std::vector<int>&,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    std::lock_guard<std::mutex> lock(mutex);
    std::string line = name;
    for (const std::string& t : texts) line += " " + t;
    opened.push_back(line);
    return 0;
  }
  std::mutex mutex;
  std::vector<std::string> opened;
};

std::string DubWorksReply(int count) {
  std::string items;
  for (int i = 0; i < count; ++i) {
    if (i > 0) items += ",";
    const int duration = i == 0 ? 65000 : i == 1 ? 0 : 30000;
    items += R"({"id":)" + std::to_string(100 + i) + R"(,"name":"Dub )" + std::to_string(i) + R"(","cover":"","duration":)" +
             std::to_string(duration) + (i == 0 ? R"(,"score":{"complete_rate":100,"avg_point":90})" : "") + "}";
  }
  return R"({"total_count":)" + std::to_string(count) + R"(,"dub":[)" + items + "]}";
}

class SkillAdvanceTest : public NetFixture {
 protected:
  // The run's signed-in session (bound for the helpers not handed it) and the services the
  // page is handed, which carry it.
  SignedInSessionRecord session_;
  // The run's resource rows (their active item the session's), which the services carry.
  ResourceRows studentRows_{&session_};
  JobServices services_ = [this] {
    JobServices s = SignedJobServices(&session_);  // the signed request to the fake service
    s.requests.rows = &studentRows_;
    s.accounts.rows = &studentRows_;
    return s;
  }();
  void SetUp() override {
    NetFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new CControlUI; });
    SignInStudyStudent(session_, studentRows_);
    CMessageWindow::Instance();
    Switches(1, 1, 1, 1);
    service_->Script("m/dub/list", {ServiceReply::Ok(DubWorksReply(10))});
    service_->Script("m/info/list",
                     {ServiceReply::Ok(R"({"total_count":2,"info":[{"id":"1","title":"备考指南","wechat_url":"https://v/i/1"},)"
                                       R"({"id":"2","title":"连读和弱读","wechat_url":"https://v/i/2"}]})")});
    service_->Script("g/homework/plan-list", {ServiceReply::Ok(R"({"total_count":0,"plan":[]})")});
  }
  void TearDown() override {
    Leave();
    if (host_ != nullptr) ::DestroyWindow(host_->GetHWND());
    ui_.PumpUntilIdle();
    mainWindow_.Set(nullptr);
    SignOutStudyStudent(session_, studentRows_);
    SetOwnControlFactory("Cef", nullptr);
    NetFixture::TearDown();
  }
  void Switches(int banner, int plan, int level, int dub) {
    ExpandModule m;
    m.banner = banner;
    m.study_plan = plan;
    m.level_read = level;
    m.fun_dub = dub;
    study_.SetExpandModule(m);
  }
  void Enter() {
    if (host_ != nullptr) ::DestroyWindow(host_->GetHWND());
    host_ = new PageHost;
    host_->layout = "Layout\\SkillAdvance.xml";
    host_->Create(nullptr, "Vek", WS_POPUP, 0, 0, 0, 960, 1200);
    mainWindow_.Set(host_->GetHWND());
    controller_ = std::make_unique<CSkillAdvanceController>(&host_->pm, controllers_, plans_, dubs_, study_,
                                                            WindowOpeners(&frames_, &mainWindow_), services_.requests, &adverts_);
    Init();
  }
  // The main window's "init" to the page's current controller.
  void Init() {
    host_->controller = controller_.get();
    TNotifyUI msg;
    msg.sType = "init";
    msg.pSender = host_->pm.GetRoot();
    controller_->Notify("", 0, msg);
    Settle();
  }
  void Leave() {
    if (host_ != nullptr) host_->controller = nullptr;
    controller_.reset();
  }
  void Settle() {
    for (int i = 0; i < 4; ++i) {
      if (controller_) {
        ASSERT_TRUE(controller_->SkillHandler()->WaitIdleForTest(10000));
      }
      ui_.PumpUntilIdle();
    }
  }
  CControlUI* Find(const char* name) { return host_->pm.FindControl(name); }
  std::string Text(const char* name) {
    CControlUI* c = Find(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  CContainerUI* Box(const char* name) { return static_cast<CContainerUI*>(Find(name)->GetInterface("IContainer")); }
  CControlUI* In(CControlUI* root, const char* name) { return host_->pm.FindSubControlByName(root, name); }
  void Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = control;
    host_->Notify(msg);
    Settle();
  }

  DuiLib::CUiHarness ui_;
  SkillPageFrames frames_;
  // The run's main window's handle the page reads through its openers (the page's host).
  MainWindowRecord mainWindow_;
  PageHost* host_ = nullptr;
  CControllerMgr controllers_;  // the run's registry of this test (outlives the controllers)
  SPCache plans_;               // the run's study plan cache of this test (outlives them too)
  DubData dubs_;                // the run's dubbing data of this test (outlives them too)
  AdvertStore adverts_;         // the run's advert lists of this test (the banner's)
  CStudyContext study_;         // the run's study context of this test (outlives them too)
  std::unique_ptr<CSkillAdvanceController> controller_;
};

TEST_F(SkillAdvanceTest, DubbingShowsSixTilesWithLengthsAndTheCompleteTag) {
  Enter();
  CContainerUI* tiles = Box("LyTileList");
  ASSERT_EQ(tiles->GetCount(), 6) << "ten works, six tiles";
  struct Case {
    int tile;
    const char* time;
    bool tag;
  } cases[] = {{0, "01:05", true}, {1, "00:00", false}, {2, "00:30", false}};
  for (const Case& c : cases) {
    CControlUI* tile = tiles->GetItemAt(c.tile);
    EXPECT_EQ(std::string(In(tile, "LblDubTime")->GetText()), c.time);
    EXPECT_EQ(In(tile, "LblTag")->IsVisible(), c.tag) << c.tile;
    EXPECT_EQ(std::string(In(tile, "BtnDubGo")->GetUserData()), std::to_string(100 + c.tile));
  }
  EXPECT_EQ(std::string(In(tiles->GetItemAt(3), "LblDubName")->GetText()), "Dub 3");
  const auto calls = service_->Calls("m/dub/list");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].paramsJson.find(R"("module":5)"), std::string::npos) << calls[0].paramsJson;
  EXPECT_EQ(Find("LyContent")->GetFixedHeight(), 1);

  // A tile opens its work in the dubbing practice with module 5.
  Click(In(tiles->GetItemAt(2), "BtnDubGo"));
  const auto opened = dubs_.OpenCalls();  // the run's dubbing data notes the opening
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].dubId, "102");
  EXPECT_EQ(opened[0].module, 5);
  // The opening job posts its practice request to this window: it is taken before the window goes.
  for (int i = 0; i < 1000 && !VekGlobal::GetThreadPool().Idle(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ui_.PumpUntilIdle();
  Click(Find("BtnDubCheckAll"));
  ASSERT_EQ(host_->posted.size(), 1u);
  EXPECT_EQ(host_->posted[0].rfind("1312 ", 0), 0u);
}

TEST_F(SkillAdvanceTest, TheSwitchesHideTheirAreasAndAskNothingForThem) {
  Switches(0, 0, 0, 0);
  Enter();
  EXPECT_FALSE(Find("LyDub")->IsVisible());
  EXPECT_FALSE(Find("LyStudyPlan")->IsVisible());
  EXPECT_FALSE(Find("LyLevel")->IsVisible());
  EXPECT_FALSE(Find("TabBannerLayout")->IsVisible());
  EXPECT_EQ(service_->CallCount("m/dub/list"), 0);
  EXPECT_EQ(service_->CallCount("g/homework/plan-list"), 0);
  // The articles and the symbol levels show whatever the switches.
  EXPECT_TRUE(Find("LySymbol")->IsVisible());
  EXPECT_EQ(Box("InfoList")->GetCount(), 2);
}

TEST_F(SkillAdvanceTest, SymbolLevelsCountTheStudentsSymbolSets) {
  Enter();
  EXPECT_EQ(Text("LbSymbolMission"), "关卡: 0/0");
  EXPECT_GT(service_->CallCount("g/set/list"), 0) << "the symbol sets are asked for";
  Leave();
  for (const char* row : {"('R1','S1','6',100)", "('R1','S2','6',99.99995)", "('R1','S3','6',40)",
                          "('R2','S4','6',100)", "('R1','P5','1',100)"}) {
    CBaseOpr::execSql((std::string("insert into ResourceDetail (ResID, PaperPubNo, Type, CompleteRate) values ") + row).c_str());
  }
  Enter();
  EXPECT_EQ(Text("LbSymbolMission"), "关卡: 2/3");
}

TEST_F(SkillAdvanceTest, TheStudyPlanLineAndTheArticles) {
  Enter();
  EXPECT_TRUE(Find("LyStudyPlanInfo")->IsVisible());
  EXPECT_EQ(Text("LbStudyPlanTodo"), "暂无待完成练习");
  CContainerUI* list = Box("InfoList");
  ASSERT_EQ(list->GetCount(), 2);
  EXPECT_EQ(std::string(list->GetItemAt(1)->GetText()), "连读和弱读");
  EXPECT_EQ(list->GetItemAt(1)->GetFixedHeight(), 25);
  Click(list->GetItemAt(1));
  Click(Find("BtnLevel"));
  std::lock_guard<std::mutex> lock(frames_.mutex);
  ASSERT_EQ(frames_.opened.size(), 2u);
  EXPECT_EQ(frames_.opened[0], "ShowStudyInfoItem 连读和弱读 https://v/i/2");
  EXPECT_EQ(frames_.opened[1], "ShowLevelTips");
}

TEST_F(SkillAdvanceTest, TheBannerShowsByItsSwitchAndTheAdvertsOfItsPosition) {
  service_->Script("m/advertisement/list",
                   {ServiceReply::Ok(R"({"advertisement":[{"id":"a5","cover":"https://a/c.png","url":"https://a/u"}]})")});
  ASSERT_EQ(adverts_.FetchList(requests_, "5"), 0);
  Enter();
  EXPECT_TRUE(Find("TabBannerLayout")->IsVisible());
  Leave();
  Switches(0, 1, 1, 1);
  Enter();
  EXPECT_FALSE(Find("TabBannerLayout")->IsVisible());
}

TEST_F(SkillAdvanceTest, APracticeThatClosedRefreshesLevelsPlanAndDubbingButNotTheArticles) {
  Enter();
  const int sets = service_->CallCount("g/set/list");
  const int plans = service_->CallCount("g/homework/plan-list");
  const int dubs = service_->CallCount("m/dub/list");
  const int infos = service_->CallCount("m/info/list");
  controller_->Refresh();
  Settle();
  EXPECT_GT(service_->CallCount("g/set/list"), sets);
  EXPECT_EQ(service_->CallCount("g/homework/plan-list"), plans + 1);
  EXPECT_EQ(service_->CallCount("m/dub/list"), dubs + 1);
  EXPECT_EQ(service_->CallCount("m/info/list"), infos);
  EXPECT_EQ(Box("LyTileList")->GetCount(), 6);
}

TEST_F(SkillAdvanceTest, AnswersAfterThePageWasLeftChangeNothing) {
  ServiceReply slow = ServiceReply::Ok(DubWorksReply(3));
  slow.delayMs = 300;
  service_->Script("m/dub/list", {slow});
  Enter();  // settles: the answers are in
  ASSERT_EQ(Box("LyTileList")->GetCount(), 3);
  controller_->Refresh();
  Leave();  // the refresh's answers come back to nobody
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  ui_.PumpUntilIdle();
  EXPECT_EQ(Box("LyTileList")->GetCount(), 0) << "emptied by the refresh, never filled again";
}

// An answer belongs to the controller that asked: left and entered again before an earlier
// answer ran, the page's new controller is not the one that answer was for (it finds its asker
// gone and does nothing); and a controller made before the page's earlier one is gone (the page
// selected again) still gets its own answers.
TEST_F(SkillAdvanceTest, AnAnswerReachesOnlyTheControllerThatAskedForIt) {
  Enter();
  ASSERT_EQ(Text("LbSymbolMission").rfind("关卡: ", 0), 0u);
  controller_->LoadSymbolMission();
  ASSERT_TRUE(controller_->SkillHandler()->WaitIdleForTest(10000));  // its answer waits on the UI thread
  Leave();
  Find("LbSymbolMission")->SetText("left");
  controller_ = std::make_unique<CSkillAdvanceController>(&host_->pm, controllers_, plans_, dubs_, study_,
                                                          WindowOpeners(&frames_, &mainWindow_), services_.requests);  // entered again
  host_->controller = controller_.get();
  ui_.PumpUntilIdle();
  EXPECT_EQ(Text("LbSymbolMission"), "left") << "the answer of the controller that was left runs nowhere";

  // Selected again: the newer controller is made before the page's current one goes.
  auto newer = std::make_unique<CSkillAdvanceController>(&host_->pm, controllers_, plans_, dubs_, study_,
                                                         WindowOpeners(&frames_, &mainWindow_), services_.requests);
  controller_.reset();
  controller_ = std::move(newer);
  Init();
  EXPECT_EQ(Text("LbSymbolMission").rfind("关卡: ", 0), 0u) << Text("LbSymbolMission");
  EXPECT_EQ(Box("LyTileList")->GetCount(), 6);
}

}  // namespace
