// The start-up's parts in this process: the command line, the browser application objects and
// the runtime, the single-instance check and the job services the start-up installs.
#include <gtest/gtest.h>

#include <cjson/cJSON.h>

#include "client/app/cef_runtime.h"
#include "client/app/client_app.h"
#include "client/app/install_services.h"
#include "client/app/single_instance.h"
#include "client/app/startup_order.h"
#include "client/app/testutil/app_test_support.h"
#include "client/core/job_services.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/server/testutil/net_fixture.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"

namespace {

TEST(CommandLine, ArgumentsJoinedAsTheSystemSplitsThem) {
  struct Case {
    std::vector<const char*> args;
    std::string line;
  } cases[] = {
      {{}, ""},
      {{"relogin"}, "relogin"},
      {{"relogin "}, "\"relogin \""},
      {{"relogin", ""}, "relogin \"\""},
      {{"VEK:ticket=T&from=web"}, "VEK:ticket=T&from=web"},
      {{"a b", "c\"d", "e\\"}, "\"a b\" \"c\\\"d\" e\\"},
      {{"x\\ y\\"}, "\"x\\ y\\\\\""},
  };
  for (const Case& c : cases) {
    // The program name takes argv[0], which JoinCommandLine leaves out, so the row without
    // arguments runs with argc 1 and expects an empty line.
    std::vector<char*> argv{const_cast<char*>("Vek")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    std::string line = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line, c.line);
    // The words come back as they were given.
    std::vector<std::string> words = win::SplitCommandLine("Vek " + line);
    // Drops the program word put in front for the splitter, which leaves the arguments alone.
    words.erase(words.begin());
    EXPECT_EQ(words, std::vector<std::string>(c.args.begin(), c.args.end())) << line;
  }
}

// The process type picks the object. For an empty type the second argument decides: false gives
// the browser object, true a plain one.
TEST(BrowserObjects, EachProcessTypeGetsItsObject) {
  CefRefPtr<CefApp> browser = ClientApp::ForProcessType("", false);
  CefRefPtr<CefApp> renderer = ClientApp::ForProcessType("renderer", true);
  CefRefPtr<CefApp> other = ClientApp::ForProcessType("gpu-process", true);
  CefRefPtr<CefApp> empty = ClientApp::ForProcessType("", true);
  EXPECT_NE(dynamic_cast<ClientAppBrowser*>(browser.get()), nullptr);
  EXPECT_NE(browser->GetBrowserProcessHandler(), nullptr);
  EXPECT_EQ(browser->GetRenderProcessHandler(), nullptr);
  EXPECT_NE(dynamic_cast<ClientAppRender*>(renderer.get()), nullptr);
  EXPECT_NE(renderer->GetRenderProcessHandler(), nullptr);
  EXPECT_EQ(renderer->GetBrowserProcessHandler(), nullptr);
  // A plain object is still a valid CefApp; it offers neither handler and is neither of the two
  // client classes.
  for (CefApp* plain : {other.get(), empty.get()}) {
    EXPECT_EQ(dynamic_cast<ClientAppBrowser*>(plain), nullptr);
    EXPECT_EQ(dynamic_cast<ClientAppRender*>(plain), nullptr);
    EXPECT_EQ(plain->GetBrowserProcessHandler(), nullptr);
    EXPECT_EQ(plain->GetRenderProcessHandler(), nullptr);
  }
}

TEST(BrowserObjects, BrowserProcessStartsWithItsSwitches) {
  CefRuntime runtime;
  const char* argv[] = {"Vek"};
  // With no type argument this process is the browser process, so the call returns true instead of
  // ending the process. The switches checked below are not in argv and therefore come from the
  // start-up itself.
  ASSERT_TRUE(runtime.RunCefProcess(CefMainArgs(1, argv), true));
  CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine();
  EXPECT_TRUE(line->HasSwitch("no-proxy-server"));
  EXPECT_TRUE(line->HasSwitch("disable-gpu"));
  EXPECT_EQ(line->GetSwitchValue("renderer-process-limit").ToString(), "1");
  EXPECT_NE(dynamic_cast<ClientAppBrowser*>(cef::BrowserSideApp().get()), nullptr);
  EXPECT_NE(dynamic_cast<ClientAppRender*>(cef::PageSideApp().get()), nullptr);
  runtime.Shutdown();
  // Shutdown must also drop the registered browser object, or a reference would outlive the
  // runtime.
  EXPECT_EQ(cef::BrowserSideApp().get(), nullptr);
}

TEST(BrowserObjects, SubProcessEndsInsideTheCall) {
  // The threadsafe style runs the test program anew for the child, so threads left by earlier
  // tests are not carried into a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* type : {"--type=renderer", "--type=gpu-process"}) {
    // If RunCefProcess returned, the child would end with code 7 and miss the expected 0, so a
    // pass shows that the process ended inside the call.
    auto run = [type] {
      CefRuntime runtime;
      const char* argv[] = {"Vek", type};
      runtime.RunCefProcess(CefMainArgs(2, argv), true);
      std::_Exit(7);  // not reached
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << type;
  }
}

// Visit gets a zero-based index and the total: with 3 cookies the reader is complete at index 2
// and not before. The repeated name keeps its last value, so three cookies leave two entries, with
// token "b".
TEST(BrowserObjects, CookieReaderKeepsValuesAndCompletesAtTheLastCookie) {
  CefRefPtr<CCefCookieHandler> reader = new CCefCookieHandler;
  const char* names[] = {"token", "uid", "token"};
  const char* values[] = {"a", "7", "b"};
  for (int i = 0; i < 3; ++i) {
    CefCookie cookie;
    cookie.name = names[i];
    cookie.value = values[i];
    bool remove = false;
    EXPECT_TRUE(reader->Visit(cookie, i, 3, remove));
    EXPECT_EQ(reader->IsComplete(), i == 2) << i;
  }
  std::map<std::string, std::string> expected{{"token", "b"}, {"uid", "7"}};
  EXPECT_EQ(reader->Cookies(), expected);
  reader->OnComplete(true);
}

// ---- single instance ---------------------------------------------------------------------------

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Records each box as caption, text and type joined by bars and answers at once, so no test
    // waits for a click.
    SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string& caption, UINT type) {
      boxes_.push_back(caption + "|" + text + "|" + std::to_string(type));
      return IDOK;
    });
  }
  void TearDown() override {
    // Runs even when an ASSERT ended the test early, so the next test finds the mutex free. The
    // presenter captures this fixture and must be removed before the fixture is destroyed.
    CloseInstanceMutex();
    SetMessageBoxPresenter(nullptr);
  }
  std::vector<std::string> boxes_;
};

TEST_F(SingleInstanceTest, SecondInstanceWarnsOrBringsTheFirstForward) {
  // The first call takes the mutex and keeps it; the later calls in this same process then play
  // the second instance.
  ASSERT_TRUE(CheckSingleInstance(30, false));
  // Held: a relogin gives up quietly after its tries.
  EXPECT_FALSE(CheckSingleInstance(3, true));
  EXPECT_TRUE(boxes_.empty());
  // Held and no visible window of the client: the warning box.
  EXPECT_FALSE(CheckSingleInstance(30, false));
  // An ASSERT, because the next line indexes the first box.
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "NorvaneVek中学|应用程序正在运行, 请关闭后台进程, 或者重启电脑|" + std::to_string(MB_ICONWARNING));
  // A visible window of the client is brought forward instead.
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "InstanceTest";
  ::RegisterClass(&wc);
  // The window needs WS_VISIBLE and a title that begins with the client's caption to count as a
  // running client.
  HWND login = ::CreateWindowEx(0, "InstanceTest", "NorvaneVek中学-登录", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  EXPECT_FALSE(CheckSingleInstance(30, false));
  // Still the one box from the step before: finding the window replaces the warning, though the
  // check again returns false.
  EXPECT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(::GetForegroundWindow(), login);
  ::DestroyWindow(login);
  // Released: taken again.
  CloseInstanceMutex();
  EXPECT_TRUE(CheckSingleInstance(1, false));
}

// ---- job services ------------------------------------------------------------------------------

class InstalledServicesTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    InstallJobServices();
  }
  void TearDown() override {
    // The installed services are process-wide, so empty ones replace them before the network
    // fixture goes away.
    CJobServices::Install(JobServices());
    NetFixture::TearDown();
  }
};

TEST_F(InstalledServicesTest, SlotsReachTheServiceAndTheTables) {
  JobServices s = CJobServices::Current();
  service_->Script("m/mistake/summary", {fake::ServiceReply::Ok("{}")});
  CString body, msg;
  // Starts at -1 so that the 0 expected below proves that the call wrote the code.
  int code = -1;
  ASSERT_TRUE(s.sendRequest);
  // The byte 1 divides name and value. A hex escape takes in every hex digit that follows, and
  // here the t of "test" ends it; a value starting with a digit or a to f would need a split
  // literal.
  EXPECT_TRUE(s.sendRequest("m/mistake/summary", {"sn\x01test"}, body, code, msg));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(service_->CallCount("m/mistake/summary"), 1);

  s.trackEvent("Event_X", "why", "P1");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].type, "Event_X");
  EXPECT_EQ(events_[0].setId, "P1");
  EXPECT_TRUE(s.isNetworkAvailable());
  EXPECT_EQ(s.envType(), 1);

  // An unknown paper reads as empty text; the insert and the update are then each checked by
  // reading back.
  EXPECT_EQ(s.getFileMD5("P9"), "");
  s.insertFileMD5("P9", "abc");
  EXPECT_EQ(s.getFileMD5("P9"), "abc");
  s.updateFileMD5("P9", "def");
  EXPECT_EQ(s.getFileMD5("P9"), "def");

  // A failed lookup must leave the caller's text alone, which a preset value makes visible.
  CString link = "unchanged";
  EXPECT_FALSE(s.getResourceLink("P9", link));
  EXPECT_EQ(link, "unchanged");
  ResourceDetailRow detail;
  detail.ResID = "R1";
  // The link is looked up by this paper number, not by ResID.
  detail.PaperPubNo = "P9";
  detail.Link = "https://cdn.example/0123456789abcdef.zip";
  CResourceDetailTable::saveRow(&detail);
  EXPECT_TRUE(s.getResourceLink("P9", link));
  EXPECT_EQ(link, detail.Link);

  ItemInfo item;
  // No row was stored under 4242, so the lookups report absence by false or an empty list.
  EXPECT_FALSE(s.getItemRow(4242, item));
  EXPECT_TRUE(s.getItemIdsOfSection(4242).empty());
  ChoiceRow choice;
  EXPECT_FALSE(s.getChoiceRow("P9", "e1", "1", choice));
  std::vector<CString> pending;
  EXPECT_TRUE(s.getPendingXmlPaths(pending));

  DownloadState::cancel = true;
  EXPECT_TRUE(s.downloadCancelRequested());
  s.clearDownloadFlags();
  EXPECT_FALSE(s.downloadCancelRequested());

  ResourceRow active;
  active.ResID = "R1";
  CUserUtil::SetCurrentUserInfo(active);
  EXPECT_EQ(s.activeResourceId(), "R1");

  UserRow user;
  user.Account = "13800000010";
  VekGlobal::SetActiveUser(user);
  // The grade change must reach both the active user in memory and the stored row, so the user is
  // put in both first. Of the arguments 3 and 7, the school year is 3 and the grade 7.
  CUserTable::saveUser(user);
  s.storeCurrentUserGrade(3, 7);
  EXPECT_EQ(VekGlobal::ActiveUser().Grade_id, 7);
  EXPECT_EQ(CUserTable::getUser("13800000010").School_year_id, 3);
  // Account changes go to the service as "user/change-info".
  service_->Script("user/change-info", {fake::ServiceReply::Error(9, "no")});
  ASSERT_TRUE(s.changeUserInfo);
  // Set only on the local row after the active user was stored, so "tok-10" in the request shows
  // that the passed row is the one sent.
  user.Token = "tok-10";
  EXPECT_EQ(s.changeUserInfo(user), 9);
  EXPECT_EQ(service_->Calls("user/change-info").back().Param("token"), "tok-10");
  // The active user is process-wide and is reset here by hand.
  VekGlobal::SetActiveUser(UserRow());
  // Slots whose features come later stay empty: their users treat them as unavailable.
  EXPECT_FALSE(s.verifyUpdaterPackage);
  // The score road fills its three.
  EXPECT_TRUE(s.syncPaperScores);
  EXPECT_TRUE(s.queueChoiceUpload);
  EXPECT_TRUE(s.resetScore);
  // The paper model fills its reload.
  EXPECT_TRUE(s.reloadPaper);
}

TEST_F(InstalledServicesTest, TicketLoginStepHandsBackTheOutcome) {
  StartupHooks hooks = InstalledStartupHooks();
  ASSERT_TRUE(hooks.loginByUrl);
  // Code 0 alone does not mean signed in: the rows without a ticket expect it too, and only
  // succeeded tells them apart from the last row. An empty login list means that no login request
  // is scripted.
  struct Case {
    const char* line;
    std::vector<fake::ServiceReply> login;
    bool given, succeeded;
    int code;
    const char* message;
  } cases[] = {
      {"", {}, false, false, 0, ""},
      {"VEK:from=web", {}, false, false, 0, ""},
      {"VEK:ticket=T1", {fake::ServiceReply::Error(30001, "票据无效")}, true, false, 30001, "票据无效"},
      {"VEK:ticket=T2", {fake::ServiceReply::Ok(R"({"token":"tok-2"})")}, true, true, 0, ""},
  };
  service_->Script("user/info", {fake::ServiceReply::Ok(R"({"raw_phone":"13900000002"})")});
  for (Case& c : cases) {
    if (!c.login.empty()) service_->Script("user/login-by-ticket", c.login);
    TicketLogin t = hooks.loginByUrl(c.line);
    EXPECT_EQ(t.ticketGiven, c.given) << c.line;
    EXPECT_EQ(t.succeeded, c.succeeded) << c.line;
    EXPECT_EQ(t.code, c.code) << c.line;
    EXPECT_EQ(t.message, c.message) << c.line;
  }
  // Holds because the successful ticket is the last row; the account is the raw_phone of the
  // scripted user info.
  EXPECT_EQ(VekGlobal::Account(), "13900000002");
  VekGlobal::loginByTicket = false;
  VekGlobal::SetActiveUser(UserRow());
}

}  // namespace
