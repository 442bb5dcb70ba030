// Page switching by navigation option, the sort list, the identity clicks and the timers of the
// main window that these pages and the start-up rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/core/client_config.h"
#include "client/core/module_names.h"
#include "client/core/service_hosts.h"
#include "client/db/homework_list.h"
#include "client/db/resource_tables.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/controller_factory.h"
#include "client/mainframe/main_handler.h"
#include "client/mainframe/teacher_wnd_controller.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/mainframe/testutil/test_frame.h"
#include "client/server/advert_info.h"
#include "client/server/srv_interface.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tools/fakeservice/signed_service.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

namespace fs = std::filesystem;

class NotedController : public CWndController {
 public:
  void Notify(const CString& suffix, int number, TNotifyUI& msg) override {
    notes.push_back(std::string(msg.sType) + "|" + std::string(suffix) + "|" + std::to_string(number));
  }
  std::vector<std::string> notes;
};
class HomeworkLike : public NotedController {};
class TrainingLike : public NotedController {};
class MessageLike : public NotedController {};

// The main window over a copy of the shipped skin with small pages of the homework tab, each
// named by its root so that the test sees which page was added.
class MainPagesTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    skin_ = fs::path(dir_) / "skin";
    fs::copy(VEK_SOURCE_DIR "/data/Skin", skin_, fs::copy_options::recursive);
    Page("Homework.xml", "<VerticalLayout name=\"PageHomework\"><Control name=\"LyRefreshHomoworkButton\"/></VerticalLayout>");
    Page("Homework/Homework_NoNetwork.xml", "<VerticalLayout name=\"PageNoNetwork\"/>");
    Page("Homework/Homework_NoTeacher.xml",
         "<VerticalLayout name=\"PageNoTeacher\"><Button name=\"Homework_AddTeacher2\"/><Label name=\"ItemText\"/>"
         "</VerticalLayout>");
    Page("Tbxl.xml", "<VerticalLayout name=\"PageTbxl\"/>");
    CPaintManagerUI::SetResourcePath(skin_.string().c_str());
    controllerMakers_.Register<HomeworkLike>("CHomeworkWndController",
                                             [](const ControllerInputs&) { return new HomeworkLike; });
    controllerMakers_.Register<TrainingLike>("CTbxlWndController", [](const ControllerInputs&) { return new TrainingLike; });
    controllerMakers_.Register<MessageLike>("CMessageWndController", [](const ControllerInputs&) { return new MessageLike; });
    frame_ = OpenMain();
  }
  void TearDown() override {
    bars_.clear();
    MainFrameFixture::TearDown();
    feeds_.forceClose = nullptr;
  }
  void Page(const std::string& file, const std::string& xml) {
    fs::create_directories((skin_ / "Layout" / file).parent_path());
    std::ofstream(skin_ / "Layout" / file) << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" << xml;
  }
  // An option of that name inside a bar of that name (outside the layout); the bar lives until
  // the test ends.
  COptionUI* Option(const char* bar, const char* name) {
    auto box = std::make_unique<CHorizontalLayoutUI>();
    box->SetName(bar);
    auto* option = new COptionUI;
    option->SetName(name);
    box->Add(option);
    bars_.push_back(std::move(box));
    return option;
  }
  void Select(CControlUI* sender) {
    TNotifyUI msg;
    msg.sType = "selectchanged";
    msg.pSender = sender;
    frame_->Notify(msg);
    if (pump_) ui_.PumpUntilIdle();
  }
  // The run's signed request answers the homework tab's list request (a page of the list) and its
  // count request (one record asked for) as told, counting each.
  struct HomeworkAnswers {
    bool listed = false, counted = false;
    int listCalls = 0, countCalls = 0;
  };
  void AnswerHomework(HomeworkAnswers& answers) {
    services_.requests.sendRequest = [&answers](const CString& route, std::vector<CString> params, CString& body,
                                                int& code, CString&) {
      if (route != "g/homework/list") return false;
      const bool oneRecord = std::any_of(params.begin(), params.end(), [](const CString& param) {
        // The item's name and value, then its type when it has one.
        const std::string text(param);
        const std::string one = std::string("limit\x01") + "1";
        return text == one || text.rfind(one + "\x01", 0) == 0;
      });
      const bool ok = oneRecord ? (++answers.countCalls, answers.counted) : (++answers.listCalls, answers.listed);
      body = "{}";
      code = ok ? 0 : 500;
      return true;
    };
  }
  CContainerUI* Pages() { return static_cast<CContainerUI*>(Find(frame_, "SortOption")); }
  // The name of the one page in the container ("" when empty).
  std::string PageName() {
    CContainerUI* pages = Pages();
    if (pages == nullptr || pages->GetCount() == 0) return "";
    auto* page = static_cast<CContainerUI*>(pages->GetItemAt(0)->GetInterface("Container"));
    return page != nullptr && page->GetCount() > 0 ? std::string(page->GetItemAt(0)->GetName()) : "<empty>";
  }

  fs::path skin_;
  bool pump_ = true;
  CMainFrameWnd* frame_ = nullptr;
  std::vector<std::unique_ptr<CContainerUI>> bars_;
};

TEST_F(MainPagesTest, HomeworkTabShowsThePageTheRequestsAllow) {
  struct Case {
    const char* what;
    bool online, listed, counted, special;
    std::string page;
    bool refreshShown;
  } cases[] = {
      {"offline", false, false, false, false, "PageNoNetwork", false},
      {"list loaded", true, true, false, false, "PageHomework", true},
      {"no list, no class, type 7", true, false, false, true, "PageNoTeacher", false},
      // 1155 asks to join a class: the class page replaces the homework page.
      {"no list, no class, type 3", true, false, false, false, "Teacher_MainFrame", false},
      {"counts but no class, type 7", true, false, true, true, "PageNoTeacher", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    online_ = c.online;
    HomeworkAnswers answers;
    answers.listed = c.listed;
    answers.counted = c.counted;
    AnswerHomework(answers);
    session_.SetSpecial(c.special);
    frames_.calls.clear();
    COptionUI* tab = Option("HomeworkLayout", "Homework");
    Select(tab);
    if (c.page == "Teacher_MainFrame") {
      EXPECT_NE(dynamic_cast<CTeacherWndController*>(frame_->Pages().Current()), nullptr);
      EXPECT_FALSE(tab->IsSelected()) << "the class page leaves the homework tab";
    } else {
      EXPECT_NE(dynamic_cast<HomeworkLike*>(frame_->Pages().Current()), nullptr) << "made whatever the page";
      EXPECT_EQ(frame_->Pages().CurrentOption(), tab);
    }
    EXPECT_EQ(PageName(), c.page);
    EXPECT_EQ(answers.listCalls, 1);
    EXPECT_EQ(answers.countCalls, c.listed ? 0 : 1) << "the counts decide only when the list failed";
    EXPECT_EQ(std::count(frames_.calls.begin(), frames_.calls.end(), "CloseLoading 0"), 1);
    if (c.page == "PageNoTeacher") {
      EXPECT_EQ(TextOf(frame_, "ItemText"), "暂未加入班级");
      EXPECT_FALSE(Visible(frame_, "Homework_AddTeacher2"));
    }
    if (c.page == "PageHomework") EXPECT_EQ(Visible(frame_, "LyRefreshHomoworkButton"), c.refreshShown);
  }
}

TEST_F(MainPagesTest, HomeworkTabWithoutClassAsksToJoinOne) {
  HomeworkAnswers answers;  // neither the list nor the counts come
  AnswerHomework(answers);
  bool joinAsked = false;
  // 1155 is taken off the queue before the window's table sees it.
  pump_ = false;
  Select(Option("HomeworkLayout", "Homework"));
  MSG pending;
  while (::PeekMessage(&pending, main_, 1155, 1155, PM_REMOVE)) joinAsked = true;
  ui_.PumpUntilIdle();
  EXPECT_TRUE(joinAsked);
  EXPECT_EQ(Pages()->GetCount(), 0);
}

TEST_F(MainPagesTest, TrainingAndMessageTabsReplaceTheControllerAndInitIt) {
  COptionUI* tbxl = Option("MainOption", "Tbxl");
  Select(tbxl);
  auto* training = dynamic_cast<TrainingLike*>(frame_->Pages().Current());
  ASSERT_NE(training, nullptr);
  EXPECT_EQ(training->notes, std::vector<std::string>{"init||0"});
  EXPECT_EQ(frame_->Pages().CurrentOption(), tbxl);
  EXPECT_EQ(PageName(), "PageTbxl");

  COptionUI* message = Option("MessageLayout", "Message");
  Select(message);
  auto* messages = dynamic_cast<MessageLike*>(frame_->Pages().Current());
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(messages->notes, std::vector<std::string>{"InitMessage||0"});
  EXPECT_EQ(frame_->Pages().CurrentOption(), message);
}

TEST_F(MainPagesTest, PeriodOptionsAndOptionMore) {
  struct Case {
    const char* name;
    int period;
  } cases[] = {{"OpPeriod2", 2}, {"OpPeriod", 0}, {"OpPeriod13", 13}};
  for (const Case& c : cases) {
    CControlUI* option = Option("Identity", c.name);
    option->GetParent()->SetName("LyPeriod");
    Select(option);
    EXPECT_EQ(frame_->Identity().SelectedPeriod(), c.period) << c.name;
  }

  Select(Option("MainOption", "Tbxl"));
  CWndController* before = frame_->Pages().Current();
  COptionUI* option = frame_->Pages().CurrentOption();
  Select(Option("MainOption", "OptionMore"));
  EXPECT_EQ(frame_->Pages().Current(), before);
  EXPECT_EQ(frame_->Pages().CurrentOption(), option);
  EXPECT_EQ(PageName(), "PageTbxl");
}

// The work-item router is asked before the page controller: a homework work item whose homework
// has no row (so no paper) is stopped there and never reaches the controller.
TEST_F(MainPagesTest, WorkItemOfTheHomeworkPageIsRoutedBeforeItsController) {
  frame_->Pages().CreateController("Homework", "");
  auto* homework = dynamic_cast<HomeworkLike*>(frame_->Pages().Current());
  ASSERT_NE(homework, nullptr);
  CControlUI item;
  item.SetName("Homework_WorkItem_3");
  TNotifyUI msg;
  msg.sType = "click";
  msg.pSender = &item;
  EXPECT_FALSE(frame_->RouteNotify(msg));
  EXPECT_TRUE(homework->notes.empty());
}

// ---- the sort list ---------------------------------------------------------------------------

TEST_F(MainPagesTest, SortListPaintsEveryRowAndFreesEveryItem) {
  Exec("delete from ResourceDetail where ResID in ('R4','R5')");
  auto unit = std::make_unique<ResourceDetailRow>();
  unit->ResID = "R4";
  unit->PaperPubNo = "9001";
  unit->Type = "4";
  unit->IsNew = 1;
  unit->CompleteRate = 0;
  ASSERT_GE(CResourceDetailTable::saveRow(unit.get()), 0);

  struct Case {
    const char* resId;
    const char* type;
    double complete, point;
    int isNew, order;
    int page;
    bool badge;
    std::string button;
  } cases[] = {
      {"R4", "4", 0, 0, 0, 0, 2, true, "Practice_WorkItem_R4"},         // new by its units
      {"R5", "4", 50, 0, 1, 0, 1, false, "Practice_WorkItem_R5"},       // the flag does not count for "4"
      {"R5", "1", 100, 88, 1, 0, 0, false, "Examine_WorkItem_9003"},    // a paper: by its publish number; begun, not new
      {"R5", "108", 100, 70, 0, 0, 1, false, "ListenClass_WorkItem_9004"},  // a lesson: by its publish number
      {"R5", "127", 0, 0, 0, 7, 2, false, "Word_WorkItem_35"},  // a word unit: by its unit id
      {"R5", "1", 0, 0, 1, 0, 2, true, "Examine_WorkItem_9006"},       // a new paper not begun
  };
  auto* list = new CVerticalLayoutUI;
  list->SetName("TestSortList");
  static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(list);
  std::vector<ResourceDetailRow*> items;
  int publishNo = 9001;
  for (const Case& c : cases) {
    auto* item = new ResourceDetailRow;
    item->ResID = c.resId;
    item->Type = c.type;
    item->PaperName = "  Unit 1 \"A\"  ";
    item->PaperPubNo = std::to_string(publishNo++).c_str();
    item->CompleteRate = c.complete;
    item->Point = c.point;
    item->IsNew = c.isNew;
    item->Order = c.order;
    item->WordStructID = 35;
    items.push_back(item);
  }
  CWndController::FillSortList(items, list);
  EXPECT_TRUE(items.empty());
  ASSERT_EQ(list->GetCount(), static_cast<int>(std::size(cases)));
  CPaintManagerUI& pm = frame_->PaintManager();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.type);
    CControlUI* row = list->GetItemAt(static_cast<int>(i));
    auto* tab = static_cast<CTabLayoutUI*>(pm.FindSubControlByName(row, "TabScoreStatus")->GetInterface("TabLayout"));
    EXPECT_EQ(tab->GetCurSel(), c.page);
    EXPECT_EQ(pm.FindSubControlByName(row, "New")->IsVisible(), c.badge);
    CControlUI* button = pm.FindSubControlByName(row, c.button.c_str());
    ASSERT_NE(button, nullptr);
    CControlUI* title = pm.FindSubControlByName(row, (std::string(ModuleNames::GetModuleNameByType(c.type)) + "_ItemTag_" + c.resId).c_str());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->GetText()), "Unit 1 \"A\"");
  }
  // Rows named by their resource id, and papers named by their publish number, are remembered
  // under the paper's publish number, which the download messages carry; rows named otherwise are
  // not remembered.
  EXPECT_EQ(std::string(CWndController::SortRowName("9001")), "Practice_WorkItem_R4");
  EXPECT_EQ(std::string(CWndController::SortRowName("9003")), "Examine_WorkItem_9003");
  EXPECT_EQ(std::string(CWndController::SortRowName("R4")), "");
  EXPECT_EQ(std::string(CWndController::SortRowName("9005")), "");
  Exec("delete from ResourceDetail where ResID in ('R4','R5')");
}

TEST_F(MainPagesTest, SortListWithoutItsRowLayoutStillFreesEveryItem) {
  fs::remove(skin_ / "Layout" / "SortListItem.xml");
  auto* list = new CVerticalLayoutUI;
  Pages()->Add(list);
  std::vector<ResourceDetailRow*> items{new ResourceDetailRow, new ResourceDetailRow};
  CWndController::FillSortList(items, list);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(MainPagesTest, HomepageMakesANewControllerEachTime) {
  controllerMakers_.Register<MessageLike>("CHomepageWndController", [](const ControllerInputs&) { return new MessageLike; });
  COptionUI* home = Option("MainOption", "Homepage");
  Select(home);
  auto* first = dynamic_cast<MessageLike*>(frame_->Pages().Current());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->notes, std::vector<std::string>{"InitHomepage||0"});
  EXPECT_EQ(frame_->Pages().CurrentOption(), home);
  Select(home);
  auto* second = dynamic_cast<MessageLike*>(frame_->Pages().Current());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->notes, std::vector<std::string>{"InitHomepage||0"});
  EXPECT_EQ(Pages()->GetCount(), 1);
}

// The study centre lends the main window's work-item router; the router exists from the window's
// construction, so a study centre opened before any work-item click gets it too.
TEST_F(MainPagesTest, StudyCentreGetsTheWorkItemRouterBeforeAnyClick) {
  controllerMakers_.Register<MessageLike>("CStudyCenterController", [](const ControllerInputs&) { return new MessageLike; });
  COptionUI* study = Option("MainOption", "OpStudyCenter");
  Select(study);
  auto* first = dynamic_cast<MessageLike*>(frame_->Pages().Current());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->notes.front(), "init||0");
  std::shared_ptr<CMainHandler> router = first->Handler();
  ASSERT_NE(router, nullptr);
  EXPECT_EQ(router->MainWindow(), main_);

  // Opened again, the page is lent the same router.
  Select(study);
  auto* second = dynamic_cast<MessageLike*>(frame_->Pages().Current());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Handler().get(), router.get());
}

// The district window is made hidden at window initialisation and shown under its button.
class DistrictFrames : public mainframetest::RecordingFrames {
 public:
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts,
                 const std::vector<int>& numbers, const std::shared_ptr<void>& object, CWindowWnd** frame,
                 HWND* window) override {
    if (opener == "ShowDistrictSelect") {
      districtTexts = texts;
      *frame = mainframetest::TestFrame::Open(200, 120, 600, 400);
      return 0;
    }
    return RecordingFrames::ShowSimple(opener, owner, texts, numbers, object, frame, window);
  }
  std::vector<std::string> districtTexts;
};

TEST_F(MainPagesTest, DistrictWindowOpensFivePixelsUnderItsButton) {
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();
  DistrictFrames district;
  mainOpeners_ = &district;
  UserRow user = session_.Account();
  user.Province_id = 11;
  user.City_id = 1101;
  session_.SetAccount(user);
  frame_ = OpenMain();
  EXPECT_EQ(district.districtTexts, (std::vector<std::string>{"11", "1101"}));
  HWND window = ::FindWindow("VekTestFrame", nullptr);
  ASSERT_NE(window, nullptr);
  EXPECT_FALSE(::IsWindowVisible(window));

  CControlUI* button = Find(frame_, "MeHeadBtn");
  ASSERT_NE(button, nullptr);
  button->SetName("BtnDistrictInfo");
  TNotifyUI msg;
  msg.sType = "click";
  msg.pSender = button;
  frame_->Notify(msg);
  RECT placed{};
  ::GetWindowRect(window, &placed);
  POINT corner{button->GetPos().left, button->GetPos().bottom + 5};
  ::ClientToScreen(main_, &corner);
  EXPECT_TRUE(::IsWindowVisible(window));
  EXPECT_EQ(placed.left, corner.x);
  EXPECT_EQ(placed.top, corner.y);
  EXPECT_EQ(placed.right - placed.left, 200) << "not resized";
  button->SetName("MeHeadBtn");
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();
}

// ---- clicks of the identity layout and the logo advert ------------------------------------------

class MainServiceTest : public MainPagesTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    MainPagesTest::SetUp();
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    // As the start-up does: the recommended adverts are made with the run's request services.
    feeds_.adverts.UseSources({services_.requests, &config_, &facts_});
  }
  void TearDown() override {
    MainPagesTest::TearDown();
    server_.Stop();
    service_.reset();
  }
  void Click(const char* name) {
    CControlUI control;
    control.SetName(name);
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = &control;
    frame_->Notify(msg);
  }
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
};

// The title bar's feedback button opens the log upload and feedback window over the main window.
TEST_F(MainServiceTest, FeedbackButtonOpensTheLogUploadOverTheMainWindow) {
  frames_.calls.clear();
  Click("Main_FeedbackBtn");
  EXPECT_EQ(frames_.calls, std::vector<std::string>{"ShowUploadLog"});
  EXPECT_EQ(frames_.simpleOwner, main_);
}

TEST_F(MainServiceTest, IdentityLogoutRestartsOrWarns) {
  struct Case {
    int code;
    std::string expected;
  } cases[] = {{0, "Shutdown relogin"}, {1, "ShowWarning 退出失败, 请重试! 2500"}};
  for (const Case& c : cases) {
    service_->Script("user/logout", {c.code == 0 ? fake::ServiceReply::Ok("{}") : fake::ServiceReply::Error(c.code, "no")});
    frames_.calls.clear();
    Click("IdCloseBtn");
    EXPECT_EQ(frames_.calls, std::vector<std::string>{c.expected});
  }
  int closed = 0;
  feeds_.forceClose = [&] { ++closed; };
  online_ = false;
  const int before = service_->CallCount("user/logout");
  Click("IdCloseBtn");
  EXPECT_EQ(closed, 1) << "offline: the program ends";
  EXPECT_EQ(service_->CallCount("user/logout"), before);
}

TEST_F(MainServiceTest, LogoAdvertOpensTheClientLoginWithEncodedTokenAndCallback) {
  fs::path bin = fs::path(dir_) / "bin";
  fs::create_directories(bin);
  const std::string record = (bin / "opened").string();
  std::ofstream(bin / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << record << "'\n";
  fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  const char* path = ::getenv("PATH");
  testutil::ScopedEnv env("PATH", bin.string() + ":" + (path ? path : "/usr/bin:/bin"));
  session_.SetToken("t k&=");
  config_.Update([](ProgramConfig& c) { c.testVersion = true; });
  Click("LogoAD");
  session_.SetToken("");
  const std::string expected =
      "https://web-test.norvanevek.cn/user/client-login?client_token=t+k%26%3D&callback_url="
      "https%3A%2F%2Fweb-test.norvanevek.cn\n";
  std::string opened;
  for (int i = 0; i < 500 && opened.size() < expected.size(); ++i) {
    ::usleep(10000);
    std::ifstream in(record);
    opened.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(opened, expected);
}

// Advert links come from the service: only http and https addresses open, in the browser; a
// program path or a file address is refused and never run.
TEST_F(MainServiceTest, AdvertLinksFromTheServiceOpenOnlyWebAddresses) {
  const std::string ran = (fs::path(dir_) / "ran").string();
  const std::string script = (fs::path(dir_) / "advert.sh").string();
  std::ofstream(script) << "#!/bin/sh\ntouch '" << ran << "'\n";
  fs::permissions(script, fs::perms::owner_all);
  std::vector<std::string> opened;
  frames_.webPages = [&opened](const std::string& url) {
    opened.push_back(url);
    return true;
  };
  struct Case {
    std::string url;
    bool opens;
  } cases[] = {{script, false}, {"file://" + script, false}, {"https://ad.example.com/p?id=7&x=y", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    service_->Script("m/recommend-v2/config",
                     {fake::ServiceReply::Ok(R"({"config":[{"id":"9","type":"2","url":")" + c.url + R"("}]})")});
    feeds_.adverts.Recommended()->Reload();
    ASSERT_EQ(feeds_.adverts.Recommended()->IconAd().size(), 1u);
    opened.clear();
    Click("Advertising");
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
  }
  ::usleep(300000);  // a program started by mistake has had time to leave its mark
  EXPECT_FALSE(fs::exists(ran)) << "the advert's program path was run";
}

// The network check runs only when the settings ask for it; its probe hides the hint.
TEST_F(MainServiceTest, NetworkCheckProbesTheContentNetworkOnlyWhenSwitchedOn) {
  server_.AddRoute("GET", "/", [](const fake::Request&) { return fake::Reply::Text(200, "ok"); });
  const CString cdn = server_.Url("/").c_str();
  config_.Update([&cdn](ProgramConfig& c) { c.hosts.cdnBaseUrl = cdn; });
  // The notice of the shipped main layout.
  CControlUI* remind = Find(frame_, "Ly_BadNetworkRemind");
  ASSERT_NE(remind, nullptr);
  for (const char* value : {"0", "1"}) {
    SCOPED_TRACE(value);
    config_.systemSettings.Set("");
    JobServices services = services_;
    const std::string body = std::string(R"({"check_network":")") + value + "\"}";
    services.requests.sendRequest = [body](const CString&, std::vector<CString>, CString& out, int& code, CString&) {
      out = body.c_str();
      code = 0;
      return true;
    };
    ClientConfig::GetSystemConfig(services);
    remind->SetVisible(true);
    ::SetTimer(main_, 1037, 100, nullptr);
    ui_.Advance(150, 10);
    // The setting is read on a thread; then 1058 ticks every 5 s on the window's clock.
    for (int i = 0; i < 100 && remind->IsVisible(); ++i) {
      ::usleep(20000);
      ui_.Advance(1000, 100);
    }
    EXPECT_EQ(remind->IsVisible(), std::string(value) == "0");
    EXPECT_EQ(server_.CallCount("GET", "/") > 0, std::string(value) == "1");
  }
  ::KillTimer(main_, 1058);
}

// ---- timers ---------------------------------------------------------------------------------

TEST_F(MainServiceTest, TextAdvertsRotateAndWaitWhileUploadsArePending) {
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();
  service_->Script("m/recommend-v2/config",
                   {fake::ServiceReply::Ok(R"({"config":[{"id":"1","type":"3","text":"A"},)"
                                           R"({"id":"2","type":"3","text":"B"},{"id":"3","type":"3","text":"C"}]})")});
  feeds_.adverts.Recommended()->TextAdCount.store(2);
  TimerConfig timers = timers_.Get();
  timers.appInterval = 100;
  timers.textAdStep = 1;
  timers_.Set(timers);
  frame_ = OpenMain();
  std::vector<std::string> shown;
  ui_.Advance(20, 10);
  shown.push_back(TextOf(frame_, "TextAD"));
  for (int i = 0; i < 3; ++i) {
    ui_.Advance(100, 10);
    shown.push_back(TextOf(frame_, "TextAD"));
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"A", "B", "A", "B"}));

  // Pending uploads: the label shows the upload state and the rotation index stays.
  ::SendMessage(main_, 1221, reinterpret_cast<WPARAM>(new int(2)), 0);
  const int index = feeds_.adverts.Recommended()->TextAdPos.load();
  ui_.Advance(300, 10);
  EXPECT_EQ(feeds_.adverts.Recommended()->TextAdPos.load(), index);
}

TEST_F(MainPagesTest, PendingUploadCountReachesTheWindowEverySecond) {
  const CString account = resourceRows_.GetCurrentUserInfo().Account;
  Exec("delete from RecDataForUpload");
  for (const char* homework : {"H1", "H2", ""}) {
    Exec("insert into RecDataForUpload (UserID, HomeworkID, IsUploadData, IsMissed) values ('" +
         std::string(account) + "', '" + homework + "', 0, 0)");
  }
  ui_.Advance(1050, 50);
  EXPECT_EQ(frame_->PendingUploads(), 2);
  Exec("delete from RecDataForUpload");
  ui_.Advance(1000, 50);
  EXPECT_EQ(frame_->PendingUploads(), 0);
}

TEST_F(MainPagesTest, StartupNoticesEndTheProgramOnAForcedAnnouncement) {
  struct Case {
    bool urgent;
    int closed;
    std::string shown;
  } cases[] = {{true, 1, "ShowAnnouncement"}, {false, 0, "ShowAnnouncement"}};
  for (const Case& c : cases) {
    int closed = 0;
    feeds_.forceClose = [&] { ++closed; };
    texts_.SetAnnouncementTexts(c.urgent, "Title", "Detail");
    frames_.calls.clear();
    ::SetTimer(main_, 1037, 100, nullptr);
    ui_.Advance(150, 10);
    EXPECT_EQ(closed, c.closed) << c.urgent;
    ASSERT_FALSE(frames_.calls.empty());
    EXPECT_EQ(frames_.calls.front().rfind(c.shown, 0), 0u) << frames_.calls.front();
    CString title, detail;
    texts_.GetAnnouncementTexts(c.urgent, title, detail);
    EXPECT_TRUE(title.IsEmpty()) << "shown once";
  }
}

}  // namespace
