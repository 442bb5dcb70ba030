// The activation of a resource item against the fake service: a failed column request keeps the
// active item, a successful one clears what belongs to the previous student but keeps the papers
// and the recordings still waiting for their upload, and the messages of the refresh after it.
#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/program_config.h"
#include "client/core/run_state.h"
#include "client/db/resource_util.h"
#include "client/server/advert_store.h"
#include "client/server/activation.h"
#include "client/server/advert_info.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/win/window.h"

namespace {

using fake::ServiceReply;

std::vector<std::pair<UINT, LPARAM>>* g_messages = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && g_messages != nullptr) g_messages->push_back({msg, lParam});
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

class ActivationTest : public NetFixture {
 protected:
  // The test's run's study context, handed to the activation, whose catalogues it reloads.
  CStudyContext study_;
  void SetUp() override {
    NetFixture::SetUp();
    UserRow user;
    user.Account = "13800000021";
    user.Token = "tok-a";
    user.CurResItemID = "old-item";
    // The activation writes the session it is handed (the run's), whose row it stores.
    session_.SetAccount(user);
    CUserTable::saveUser(user);
    ResourceRow item;
    item.ID = "item-2";
    item.ResID = "R2";
    item.ParentResID = "P2";
    resourceRows_.PutResourceRow("item-2", item);
    ResourceRow old;
    old.ID = "old-item";
    old.ResID = "R1";
    resourceRows_.PutResourceRow("old-item", old);
    ResourceDetailRow detail;
    detail.ResID = "R1";
    detail.PaperPubNo = "S1";
    CResourceDetailTable::saveRow(&detail);
    // Upload rows: waiting, done, missed, partly done.
    Exec("insert into RecDataForUpload(PaperID, IsUploadData, IsUploadXml, IsUploadRec, IsMissed) values"
         "('waiting', 0, 0, 0, 0), ('done', 1, 1, 1, 0), ('missed', 0, 0, 0, 1), ('partly', 1, 0, 1, 0)");
    Exec("insert into HistoryScore(ItemID) values(1)");
    Exec("insert into Marklog(LogID) values(1)");
    service_->Script("m/mistake/summary",
                     {ServiceReply::Ok("{\"to_correct_count\":{\"audio\":2,\"read_write\":1},"
                                       "\"corrected_count\":{\"audio\":2}}")});
    services_.requests.sendRequest = servertest::SignedSendOf(services_.requests);
  }
  void TearDown() override {
    resourceRows_.ClearResourceRows();
    NetFixture::TearDown();
  }
  std::vector<std::string> UploadRows() {
    std::vector<std::string> rows;
    for (const char* name : {"waiting", "done", "missed", "partly"}) {
      if (Int(std::string("select count(*) from RecDataForUpload where PaperID='") + name + "'") == 1) {
        rows.push_back(name);
      }
    }
    return rows;
  }
  // The run's services the activation refreshes with: the signed request to the fake service.
  JobServices services_;
  // The run's configuration the activation loads again.
  ProgramConfigRecord config_;
  RunState run_;
  ScoreRouteRecord scoreRoute_;  // the run's forced engine route the activation reads into
  ActivationSteps steps_;  // the run's activation steps: none unless a test fills them
};

TEST_F(ActivationTest, FailedColumnsKeepTheActiveItemButTheSetTablesAreEmpty) {
  service_->Script("m/set/column", {ServiceReply::Error(500, "down")});
  EXPECT_EQ(CUserUtil::ActivateUser(requests_, "item-2", config_, run_, scoreRoute_, study_, session_, steps_), -1);
  EXPECT_EQ(session_.ResourceItemId(), "old-item");
  EXPECT_EQ(Int("select count(*) from ResourceDetail"), 0);
  EXPECT_EQ(UploadRows().size(), 4u) << "nothing else was cleared";
  EXPECT_EQ(service_->Calls("m/set/column").back().Param("resource_id"), "R2");
}

TEST_F(ActivationTest, ActivationKeepsWaitingUploadsAndReloadsTheLists) {
  service_->Script("m/set/column", {ServiceReply::Ok("{\"column\":[]}")});
  service_->Script("g/class/list", {ServiceReply::Ok("{\"classes\":[{\"id\":1}]}")});
  bool activated = false;
  ActivationSteps steps;
  steps.itemActivated = [&] { activated = true; };
  AdvertStore adverts;  // the run's, whose recommended adverts the activation reloads
  adverts.UseSources({requests_, &config_, nullptr});
  steps.reloadAdverts = [&adverts] { adverts.ReloadRecommended(); };
  steps_ = steps;
  run_.homeworkToDo = 5;
  resourceRows_.SetCurrentUserInfo(*resourceRows_.FindUserInfo("item-2"));
  EXPECT_EQ(CUserUtil::ActivateUser(requests_, "item-2", config_, run_, scoreRoute_, study_, session_, steps_), 0);
  EXPECT_EQ(config_.Get().VersionDesc, "版本") << "the configuration loaded into the record handed";
  EXPECT_EQ(session_.ResourceItemId(), "item-2");
  EXPECT_EQ(Text("select CurResItemID from User where Account='13800000021'"), "item-2");
  EXPECT_EQ(UploadRows(), (std::vector<std::string>{"waiting", "partly"}));
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  EXPECT_EQ(Int("select count(*) from Marklog"), 0);
  EXPECT_EQ(run_.homeworkToDo.load(), 0);
  EXPECT_EQ(run_.mistakesToCorrect.load(), 3) << "the mistakes still to correct";
  EXPECT_TRUE(activated);
  EXPECT_NE(adverts.Existing(), nullptr) << "the recommended adverts made for the new item";
  EXPECT_TRUE(study_.HasClasses());
  for (const char* route : {"user/set-recent-resource", "m/recommend-v2/config", "g/class/list",
                            "g/resource/expand-module", "g/set/list", "g/resource/book-list", "g/resource/grade-list"}) {
    EXPECT_FALSE(service_->Calls(route).empty()) << route;
  }
  EXPECT_EQ(service_->Calls("g/resource/expand-module").back().Param("parent_resource_id"), "P2");
  EXPECT_EQ(service_->Calls("user/set-recent-resource").back().Param("account_id"), "item-2");
  study_.ClearClasses();
}

// The cloud engine's login follows the activation on the UI thread only while the run scores
// on the cloud engine; with the run's stream engine on it is not asked for.
TEST_F(ActivationTest, TheCloudLoginFollowsOnlyWithTheStreamEngineOff) {
  CMessageWindow::Instance();  // the task window of this (the UI) thread
  for (const bool stream : {false, true}) {
    service_->Script("m/set/column", {ServiceReply::Ok("{\"column\":[]}")});
    int logins = 0;
    ActivationSteps steps;
    steps.cloudEngineLogin = [&logins] { ++logins; };
    steps_ = steps;
    scoreRoute_.SetStreamEngineOn(stream);
    resourceRows_.SetCurrentUserInfo(*resourceRows_.FindUserInfo("item-2"));
    ASSERT_EQ(CUserUtil::ActivateUser(requests_, "item-2", config_, run_, scoreRoute_, study_, session_, steps_), 0) << stream;
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    EXPECT_EQ(logins, stream ? 0 : 1) << stream;
  }
}

// What one student did on this computer, in every table that keeps it, is gone when another
// student's item is activated; the papers themselves (their rows and full marks) and the
// recordings still to send stay.
TEST_F(ActivationTest, ActivationLeavesNothingOfThePreviousStudentButThePapers) {
  service_->Script("m/set/column", {ServiceReply::Ok("{\"column\":[]}")});
  const char* const kOwnRows[][2] = {
      {"HistoryScore_HW", "insert into HistoryScore_HW(PaperID, SecID, ItemID, Score) values(7, 1, 2, 3.5)"},
      {"LastAccess", "insert into LastAccess(PaperID, SecID, LastAccessItemID, HomeworkID) values(7, 1, 2, '0')"},
      {"lastselectmode", "insert into lastselectmode(PaperPubNo, lastmode, HomeworkID) values('5001', 2, '0')"},
      {"lastSelectCol", "insert into lastSelectCol(type, selcol) values('108', '3')"},
      {"WordPracHist", "insert into WordPracHist(QuesID, WordID, Ord, Finish) values(1, 2, 1, 1)"},
  };
  for (const auto& row : kOwnRows) Exec(row[1]);
  for (const char* table : {"ScoreForChoose", "ScoreForChoose_HW"}) {
    Exec(std::string("insert into ") + table +
         "(PaperID, SecID, ItemID, EntityID, [Order], Score, MaxScore, Choose, Answer, IsUpdated) "
         "values(7, 1, 2, 'E1', '1', 2, 2, 'B', 'B', 1)");
  }
  Exec("insert into Paper(PaperID, Publish_no) values(7, '5001')");
  resourceRows_.SetCurrentUserInfo(*resourceRows_.FindUserInfo("item-2"));
  ASSERT_EQ(CUserUtil::ActivateUser(requests_, "item-2", config_, run_, scoreRoute_, study_, session_, steps_), 0);
  for (const auto& row : kOwnRows) EXPECT_EQ(Int(std::string("select count(*) from ") + row[0]), 0) << row[0];
  EXPECT_EQ(Int("select count(*) from HistoryScore"), 0);
  EXPECT_EQ(Int("select count(*) from Marklog"), 0);
  for (const char* table : {"ScoreForChoose", "ScoreForChoose_HW"}) {
    EXPECT_EQ(Text(std::string("select Choose || '/' || Score || '/' || IsUpdated || '/' || MaxScore || '/' || Answer "
                               "from ") +
                   table),
              "/0.0/0/2.0/B")
        << table << ": the answer goes, the question and its full marks stay";
  }
  EXPECT_EQ(Int("select count(*) from Paper where Publish_no = '5001'"), 1);
  EXPECT_EQ(UploadRows(), (std::vector<std::string>{"waiting", "partly"}));
}

TEST_F(ActivationTest, RefreshPostsItsMessagesByMode) {
  std::vector<std::pair<UINT, LPARAM>> messages;
  g_messages = &messages;
  WNDCLASS wc{};
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = "ActivationMainProbe";
  ::RegisterClass(&wc);
  HWND main = ::CreateWindowEx(0, "ActivationMainProbe", "main", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(main, nullptr);
  MainWindowRecord mainWindow;  // the run's, which the services carry
  mainWindow.Set(main);
  services_.mainWindow = &mainWindow;
  std::vector<void*> optionPages;  // the main options' step, reached through the accounts' steps
  steps_.updateMainOptions = [&optionPages](void* page) { optionPages.push_back(page); };
  services_.accounts.activation = &steps_;
  int page = 0;
  const struct {
    int mode;
    std::vector<std::pair<UINT, LPARAM>> expected;
  } cases[] = {
      {0, {{1154, 0}, {1248, 1}, {1268, 0}, {1237, 0}, {1249, 1}, {1285, 0}}},
      {1, {{1154, 0}, {1248, 1}, {1268, 0}, {1251, 0}, {1285, 0}}},
      {2, {{1154, 0}, {1248, 1}, {1268, 0}, {1285, 0}}},
  };
  for (const auto& c : cases) {
    messages.clear();
    EXPECT_EQ(CUserUtil::RefreshAfterActivation(&page, c.mode, services_), 0);
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
    EXPECT_EQ(messages, c.expected) << "mode " << c.mode;
  }
  std::string shown;
  SetMessageBoxPresenter([&](HWND, const std::string& text, const std::string&, UINT) {
    shown = text;
    return IDOK;
  });
  EXPECT_EQ(optionPages, std::vector<void*>(3, &page));
  EXPECT_EQ(CUserUtil::RefreshAfterActivation(nullptr, 0, services_), -1);
  EXPECT_EQ(shown, "[UesResUI Fail]");
  SetMessageBoxPresenter(nullptr);
  services_.mainWindow = nullptr;
  ::DestroyWindow(main);
  g_messages = nullptr;
}

}  // namespace
