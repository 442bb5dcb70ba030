// The start-up's parts in this process: the command line, the browser application objects and
// the runtime, the single-instance check and the job services the start-up installs.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cjson/cJSON.h>

#include "client/app/app_context.h"
#include "client/app/cef_runtime.h"
#include "client/app/client_app.h"
#include "client/app/install_services.h"
#include "client/app/single_instance.h"
#include "client/app/startup_order.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/program_config.h"
#include "client/core/job_services.h"
#include "client/core/score_adjust.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/db/resource_rows.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/ui/cef_client_handler.h"
#include "platform/cef/cef_policy.h"
#include "tests/platform/crypt/testutil/ed25519_signer.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "platform/win/registry.h"
#include "platform/win/sync.h"
#include "tests/updater/testutil/updater_key.h"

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
    // The program name takes the first place, as in a real argument vector, and the joined line
    // leaves it out: with no further arguments the line is empty.
    std::vector<char*> argv{const_cast<char*>("Vek")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    std::string line = JoinCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(line, c.line);
    // The words come back as they were given.
    std::vector<std::string> words = win::SplitCommandLine("Vek " + line);
    // "Vek " was put before the line so that the splitter finds a program word first. That word is
    // dropped here, which leaves an empty list for the case without arguments.
    words.erase(words.begin());
    EXPECT_EQ(words, std::vector<std::string>(c.args.begin(), c.args.end())) << line;
  }
}

// No type switch gives 0 and exactly "renderer" gives 1. Another value, another letter case, an
// empty value or the bare switch gives 3, so a malformed switch is not taken for the browser
// process.
TEST(BrowserObjects, EachProcessTypeGetsItsObject) {
  struct Case {
    std::vector<const char*> argv;
    int type;
  } cases[] = {{{"Vek"}, 0},
               {{"Vek", "relogin"}, 0},
               {{"Vek", "--type=renderer"}, 1},
               {{"Vek", "--type=Renderer"}, 3},
               {{"Vek", "--type=gpu-process"}, 3},
               {{"Vek", "--type="}, 3},
               {{"Vek", "--type"}, 3}};
  for (const Case& c : cases)
    EXPECT_EQ(GetCefProcessType(CefMainArgs(static_cast<int>(c.argv.size()), c.argv.data())), c.type)
        << c.argv.back();
  CefRefPtr<CefApp> browser = ClientApp::ForProcessType(0);
  CefRefPtr<CefApp> renderer = ClientApp::ForProcessType(1);
  CefRefPtr<CefApp> other = ClientApp::ForProcessType(3);
  // None of the command lines above yields 2. The factory still returns an object for it, a plain
  // one like that for 3.
  CefRefPtr<CefApp> empty = ClientApp::ForProcessType(2);
  EXPECT_NE(dynamic_cast<ClientAppBrowser*>(browser.get()), nullptr);
  EXPECT_NE(browser->GetBrowserProcessHandler(), nullptr);
  EXPECT_EQ(browser->GetRenderProcessHandler(), nullptr);
  EXPECT_NE(dynamic_cast<ClientAppRender*>(renderer.get()), nullptr);
  EXPECT_NE(renderer->GetRenderProcessHandler(), nullptr);
  EXPECT_EQ(renderer->GetBrowserProcessHandler(), nullptr);
  // A plain object hands out neither handler, so a process of another type runs neither the
  // browser's nor the renderer's callbacks.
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
  // Without a type switch the call returns true and the test goes on in this process. The switches
  // and application objects checked below exist only after this start, hence the assertion.
  ASSERT_TRUE(runtime.RunCefProcess(CefMainArgs(1, argv), true));
  CefRefPtr<CefCommandLine> line = CefCommandLine::GetGlobalCommandLine();
  EXPECT_TRUE(line->HasSwitch("no-proxy-server"));
  EXPECT_TRUE(line->HasSwitch("disable-gpu"));
  EXPECT_EQ(line->GetSwitchValue("renderer-process-limit").ToString(), "1");
  EXPECT_NE(dynamic_cast<ClientAppBrowser*>(cef::BrowserSideApp().get()), nullptr);
  // The page side's object is present in this same process next to the browser side's, although no
  // renderer process was started by the test.
  EXPECT_NE(dynamic_cast<ClientAppRender*>(cef::PageSideApp().get()), nullptr);
  runtime.Shutdown();
  // Shutdown drops the browser side's object, so code that asks for it afterwards must expect
  // null.
  EXPECT_EQ(cef::BrowserSideApp().get(), nullptr);
}

// RunCefProcess does not return for a sub process: it ends the process with code 0. The death test
// runs it in a child, and the "threadsafe" style starts the test program anew for that instead of
// going on in a forked copy.
TEST(BrowserObjects, SubProcessEndsInsideTheCall) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* type : {"--type=renderer", "--type=gpu-process"}) {
    auto run = [type] {
      CefRuntime runtime;
      const char* argv[] = {"Vek", type};
      runtime.RunCefProcess(CefMainArgs(2, argv), true);
      // If the call did return, the child would end with 7 and the expected code 0 would not
      // match, so a return cannot pass for a regular end.
      std::_Exit(7);  // not reached
    };
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << type;
  }
}

// The reader gathers cookies by name in a map. Completion follows the index and the total of the
// visit, not the size of the map: with two cookies named "token" it is complete at index 1
// although the table holds one entry.
TEST(BrowserObjects, CookieReaderKeepsValuesAndCompletesAtTheLastCookie) {
  // One visit per case: (name, value) cookies with index 0..total-1.
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, const char*>> cookies;
    std::map<CString, CString> table;
  } cases[] = {
      {"three cookies, none deleted", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
      {"a later cookie of the same name wins", {{"token", "1"}, {"token", "2"}}, {{"token", "2"}}},
      {"empty name and an unset value", {{"", "x"}, {"uid", ""}}, {{"", "x"}, {"uid", ""}}},
      {"Chinese text stays UTF-8", {{"名", "值"}}, {{"名", "值"}}},
  };
  for (const Case& c : cases) {
    CefRefPtr<CCefCookieHandler> reader = new CCefCookieHandler;
    const int total = static_cast<int>(c.cookies.size());
    for (int i = 0; i < total; ++i) {
      CefCookie cookie;
      cookie.name = c.cookies[static_cast<size_t>(i)].first;
      cookie.value = c.cookies[static_cast<size_t>(i)].second;
      // The visitor's out flag would ask for the cookie's deletion. It has to stay false, since
      // reading must leave the cookie store as it was, and the true result asks for the next
      // cookie.
      bool remove = false;
      EXPECT_TRUE(reader->Visit(cookie, i, total, remove)) << c.what;
      EXPECT_FALSE(remove) << c.what;
      EXPECT_EQ(reader->IsComplete(), i == total - 1) << c.what << " " << i;
    }
    EXPECT_EQ(reader->Cookies(), c.table) << c.what;
    reader->OnComplete(false);
    reader->OnComplete(true);
    EXPECT_EQ(reader->Cookies(), c.table) << c.what << ": the completion changes nothing";
  }
  // A second visit adds to what the first left.
  CefRefPtr<CCefCookieHandler> reader = new CCefCookieHandler;
  bool remove = false;
  CefCookie first;
  first.name = "a";
  first.value = "1";
  // Index 0 of 1 already completes this visit. The next one reports index 0 of 2, and its cookie
  // still joins the first in the table: a new visit does not clear the reader.
  reader->Visit(first, 0, 1, remove);
  CefCookie second;
  second.name = "b";
  second.value = "2";
  reader->Visit(second, 0, 2, remove);
  EXPECT_EQ(reader->Cookies(), (std::map<CString, CString>{{"a", "1"}, {"b", "2"}}));
}

// ---- single instance ---------------------------------------------------------------------------

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The presenter records "caption|text|type" and answers OK at once, so a warning neither
    // blocks the test nor needs a click.
    SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string& caption, UINT type) {
      boxes_.push_back(caption + "|" + text + "|" + std::to_string(type));
      return IDOK;
    });
  }
  void TearDown() override {
    // The mutex belongs to the process, so one left held would make the next test's first check
    // fail. The presenter captures this fixture and must be taken out before the fixture is gone.
    CloseInstanceMutex();
    SetMessageBoxPresenter(nullptr);
  }
  std::vector<std::string> boxes_;
};

TEST_F(SingleInstanceTest, SecondInstanceWarnsOrBringsTheFirstForward) {
  // The first check takes the mutex and keeps it. The later checks run in the same process and
  // still count as a second instance until CloseInstanceMutex.
  ASSERT_TRUE(CheckSingleInstance(30, false));
  // Held: a relogin gives up quietly after its tries.
  EXPECT_FALSE(CheckSingleInstance(3, true));
  EXPECT_TRUE(boxes_.empty());
  // Held and no visible window of the client: the warning box.
  EXPECT_FALSE(CheckSingleInstance(30, false));
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "NorvaneVek中学|应用程序正在运行, 请关闭后台进程, 或者重启电脑|" + std::to_string(MB_ICONWARNING));
  // A visible window of the client is brought forward instead.
  WNDCLASS wc;
  wc.lpfnWndProc = &::DefWindowProc;
  wc.lpszClassName = "InstanceTest";
  ::RegisterClass(&wc);
  // The window must be visible and carry a title of the client. The check then brings it to the
  // front and still returns false, because the mutex remains held.
  HWND login = ::CreateWindowEx(0, "InstanceTest", "NorvaneVek中学-登录", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr,
                                nullptr, nullptr);
  EXPECT_FALSE(CheckSingleInstance(30, false));
  // The count is still the one box from before: with a window to show, no warning is given.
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
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    NetFixture::SetUp();
    InstallJobServices(context_);
  }
  void TearDown() override {
    NetFixture::TearDown();
  }
};

TEST_F(InstalledServicesTest, SlotsReachTheServiceAndTheTables) {
  // This copy is taken before the rows, accounts and receiver below are set, so the checks also
  // show that the slots look up the context's state at the time of the call.
  JobServices s = context_.services;
  service_->Script("m/mistake/summary", {fake::ServiceReply::Ok("{}")});
  CString body, msg;
  // The start value -1 differs from the expected 0, which proves that the call wrote the code.
  int code = -1;
  ASSERT_TRUE(s.requests.sendRequest);
  // A parameter is one string with the name and the value parted by the character 1.
  EXPECT_TRUE(s.requests.sendRequest("m/mistake/summary", {"sn\x01test"}, body, code, msg));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(service_->CallCount("m/mistake/summary"), 1);

  // The services carry the run's receiver.
  CaptureEvents(context_.events);
  s.requests.TrackEvent("Event_X", "why", "P1");
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].type, "Event_X");
  EXPECT_EQ(events_[0].setId, "P1");
  EXPECT_TRUE(s.requests.isNetworkAvailable());
  EXPECT_EQ(s.settings.envType(), 1);

  EXPECT_EQ(s.papers.getFileMD5("P9"), "");
  s.papers.insertFileMD5("P9", "abc");
  EXPECT_EQ(s.papers.getFileMD5("P9"), "abc");
  s.papers.updateFileMD5("P9", "def");
  EXPECT_EQ(s.papers.getFileMD5("P9"), "def");

  // A miss returns false and leaves the caller's string alone, so a caller may keep a default in
  // it.
  CString link = "unchanged";
  EXPECT_FALSE(s.papers.getResourceLink("P9", link));
  EXPECT_EQ(link, "unchanged");
  ResourceDetailRow detail;
  detail.ResID = "R1";
  // The link is looked up by the paper's number: "P9" finds this row, whose own resource id is
  // "R1".
  detail.PaperPubNo = "P9";
  detail.Link = "https://cdn.example/0123456789abcdef.zip";
  CResourceDetailTable::saveRow(&detail);
  EXPECT_TRUE(s.papers.getResourceLink("P9", link));
  EXPECT_EQ(link, detail.Link);

  ItemInfo item;
  // A missing row is told by false and a section without items by an empty list. The list of
  // pending paths reports true even though this test stored no such path.
  EXPECT_FALSE(s.tables.getItemRow(4242, item));
  EXPECT_TRUE(s.tables.getItemIdsOfSection(4242).empty());
  ChoiceRow choice;
  EXPECT_FALSE(s.tables.getChoiceRow("P9", "e1", "1", choice));
  std::vector<CString> pending;
  EXPECT_TRUE(s.tables.getPendingXmlPaths(pending));

  // The flag is static and shared by the process. Clearing it through the slot also keeps the
  // request from reaching later tests.
  DownloadState::cancel = true;
  EXPECT_TRUE(s.papers.downloadCancelRequested());
  s.papers.clearDownloadFlags();
  EXPECT_FALSE(s.papers.downloadCancelRequested());

  ResourceRow active;
  active.ResID = "R1";
  context_.resourceRows.SetCurrentUserInfo(active);
  EXPECT_EQ(s.accounts.activeResourceId(), "R1");

  UserRow user;
  user.Account = "13800000010";
  // Both places need the account before the grade is stored: the session names the current user,
  // and the table needs a row of that user to change.
  context_.session.SetAccount(user);
  CUserTable::saveUser(user);
  // The first argument is the school year and the second the grade. One call updates the session
  // and the table row, as the two checks show: grade 7 in the session, year 3 in the row.
  s.accounts.storeCurrentUserGrade(3, 7);
  EXPECT_EQ(context_.session.Account().Grade_id, 7);
  EXPECT_EQ(CUserTable::getUser("13800000010").School_year_id, 3);
  // Account changes go to the service as "user/change-info".
  service_->Script("user/change-info", {fake::ServiceReply::Error(9, "no")});
  ASSERT_TRUE(s.accounts.changeUserInfo);
  // The token is set on the row just before the call, and the request carries it. The service's
  // error code 9 comes back as the result.
  user.Token = "tok-10";
  EXPECT_EQ(s.accounts.changeUserInfo(user), 9);
  EXPECT_EQ(service_->Calls("user/change-info").back().Param("token"), "tok-10");
  context_.session.SetAccount(UserRow());
  // Slots whose features come later stay empty: their users treat them as unavailable.
  EXPECT_FALSE(s.papers.verifyUpdaterPackage);
  // The score road fills its three.
  EXPECT_TRUE(s.scores.syncPaperScores);
  EXPECT_TRUE(s.tables.queueChoiceUpload);
  EXPECT_TRUE(s.scores.resetScore);
  // The paper model fills its reload.
  EXPECT_TRUE(s.papers.reloadPaper);
}

// The jobs that post to the main window read the run's record through their copy of the
// services: what the main window notes later reaches copies made before.
TEST_F(InstalledServicesTest, CopiesOfTheServicesReadTheRunsMainWindow) {
  const JobServices copy = context_.services;
  EXPECT_EQ(copy.MainWindow(), nullptr) << "no main window yet";
  // The value only marks a handle to compare. It names no real window and must not be used for a
  // window call.
  const HWND main = reinterpret_cast<HWND>(0x1234);
  context_.mainWindow.Set(main);
  EXPECT_EQ(copy.MainWindow(), main);
  context_.mainWindow.Set(nullptr);
  EXPECT_EQ(copy.MainWindow(), nullptr) << "gone with the main window";
  // Services built by default have no record to read and answer null instead of failing.
  EXPECT_EQ(JobServices().MainWindow(), nullptr) << "services not installed carry none";
}

// The settings' rule texts reach the score-adjustment store, which then serves the result
// parsers' word lists and AdjustScore with the active account's parent resource.
TEST_F(InstalledServicesTest, TheUpdatersKeyIsReadOnlyFromTheInstallationsOwnStore) {
  // A key in the machine store the environment redirects installs no check; the installation's
  // own store's key does.
  testutil::ScratchDir redirected("/tmp/vek-hklm-XXXXXX"), store("/tmp/vek-inst-XXXXXX");
  const char* before = std::getenv("VEK_HKLM_DIR");
  // The text is copied because a later setenv may invalidate the pointer that getenv returned.
  const std::string saved = before != nullptr ? before : "";
  setenv("VEK_HKLM_DIR", redirected.path().c_str(), 1);
  {
    updatertest::ScopedInstalledStore installed(store.path());
    // The same key goes to both stores, so the store alone decides between the two outcomes.
    const std::string key = testutil::Ed25519Signer().PublicKey();
    ASSERT_TRUE(updatertest::SetUpdaterKey(key));
    // The key is read while the services are installed. Each change of the stores therefore needs
    // a new install before the slot is looked at.
    InstallJobServices(context_);
    EXPECT_FALSE(context_.services.papers.verifyUpdaterPackage) << "a key from the redirected store";
    ASSERT_TRUE(updatertest::SetUpdaterKey(key, win::HKEY_INSTALLED_MACHINE));
    InstallJobServices(context_);
    EXPECT_TRUE(context_.services.papers.verifyUpdaterPackage) << "the installation's own key";
  }
  // A variable that was unset is removed again, not set to an empty text, so later tests find the
  // environment as it was.
  if (before != nullptr) {
    setenv("VEK_HKLM_DIR", saved.c_str(), 1);
  } else {
    unsetenv("VEK_HKLM_DIR");
  }
}

TEST_F(InstalledServicesTest, RuleTextsReachTheScoreAdjustmentStore) {
  JobServices s = context_.services;
  ASSERT_TRUE(s.settings.setScoreAdjustRules && s.settings.setColorAdjustRules && s.scores.adjustWordScores &&
              s.scores.adjustScore && s.scores.wordColorValue);
  // The rule is picked by parent resource "P1" and set type "4", which name rule "x". For a score
  // from 0 to 5 it multiplies by 1 and adds 1, so the 2 below becomes 2 * 1 + 1 = 3.
  s.settings.setScoreAdjustRules(R"({"score_calc_list":[{"id":"x","max_score":5,"calc_rule":[{"min":0,"max":5,"factor":1,
    "offset":1}]}],"range_list":[{"parent_res_id":"P1","range":[{"set_type_list":["4"],"default_rule_id":"x"}]}]})");
  s.settings.setColorAdjustRules(R"([{"engine_version":["v1"],"rule":{"good":80,"middle":60,"bad":0}}])");
  ResourceRow active;
  active.ResID = "R1";
  // The range list is matched against the parent's id, not against "R1", so the adjustment below
  // depends on this field.
  active.ParentResID = "P1";
  context_.resourceRows.SetCurrentUserInfo(active);
  EXPECT_DOUBLE_EQ(s.scores.adjustScore("", "4", "read", 2), 3);
  EXPECT_DOUBLE_EQ(context_.scoreAdjust.AdjustScore("", "4", "read", 2), 3) << "the context's own store";
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows: "\x014" would be read as one character, not as character 1 and "4".
  EXPECT_EQ(s.scores.adjustWordScores("v1", "a\x01" "4.5"), "a\x01" "4.05");
  EXPECT_DOUBLE_EQ(s.scores.wordColorValue("v1", 4.5), 4.05);
  context_.resourceRows.SetCurrentUserInfo(ResourceRow());
}

// The step tells three outcomes apart: no ticket in the line, a ticket the service refused and a
// login. Only the refusal carries a code and a message, so a caller must look at ticketGiven
// before it takes a missing success for an error.
TEST_F(InstalledServicesTest, TicketLoginStepHandsBackTheOutcome) {
  StartupHooks hooks = InstalledStartupHooks();
  ASSERT_TRUE(hooks.loginByUrl);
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
  // After an accepted ticket the account's name comes from this second request: its "raw_phone"
  // becomes the name in the session.
  service_->Script("user/info", {fake::ServiceReply::Ok(R"({"raw_phone":"13900000002"})")});
  for (Case& c : cases) {
    if (!c.login.empty()) service_->Script("user/login-by-ticket", c.login);
    // A fresh session for each case keeps the login of one line from showing up in the next, and a
    // failed case must leave it empty.
    SignedInSessionRecord session;
    TicketLogin t = hooks.loginByUrl(context_.services.requests, c.line, session, "d9|e8");
    EXPECT_EQ(session.Get().byTicket, c.succeeded) << c.line;
    EXPECT_EQ(session.AccountName(), c.succeeded ? "13900000002" : "") << c.line << ": the session handed";
    EXPECT_EQ(t.ticketGiven, c.given) << c.line;
    EXPECT_EQ(t.succeeded, c.succeeded) << c.line;
    EXPECT_EQ(t.code, c.code) << c.line;
    EXPECT_EQ(t.message, c.message) << c.line;
  }
  auto logins = service_->Calls("user/login-by-ticket");
  // Four lines make two requests: the empty line and the one without a ticket do not reach the
  // service.
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins.back().Param("device_code"), "d9|e8") << "the device id the start-up hands the step";
  EXPECT_EQ(context_.session.AccountName(), "") << "the run's session is not the one handed";
}

}  // namespace

// ---- page bridge origins -------------------------------------------------------------------------

TEST(BridgeOrigins, TheDataFoldersPagesAndTheServiceWebHosts) {
  // Before the data folder is settled no local page may call.
  ProgramConfigRecord config;
  InstallBridgeOrigins(config);
  // With an empty root this path would look like the root followed by
  // "/common/practice/page.html". An unset folder must therefore allow no local page at all,
  // instead of matching every path as a prefix.
  EXPECT_FALSE(cef::IsBridgeOrigin("file:///common/practice/page.html"));
  EXPECT_FALSE(cef::IsBridgeOrigin("file:///tmp/page.html"));
  config.Update([](ProgramConfig& c) { c.dataFolder = "/opt/vek/data/Vek/user"; });
  // The installed root is the resolved path, not the configured text, so the page addresses below
  // are built from the resolved one too.
  const std::string data = win::ResolvePath(config.Get().dataFolder.GetString());
  InstallBridgeOrigins(config);
  cef::BridgeOrigins origins = cef::GetBridgeOrigins();
  EXPECT_EQ(origins.localContentRoot, data);
  // These two hosts apply as long as no "WebHosts" value is set.
  EXPECT_EQ(origins.serviceOrigins, (std::vector<std::string>{"web.norvanevek.cn", "web-test.norvanevek.cn"}));
  // The common package's pages and a paper's item page (a choice hands its answer over).
  EXPECT_TRUE(cef::IsBridgeOrigin("file://" + data + "/common/practice/page.html"));
  EXPECT_TRUE(cef::IsBridgeOrigin("file://" + data + "/10001/C_1/view/view.html"));
  // The text begins with the root, but ".." leads out of it, so a plain comparison of prefixes
  // would not do.
  EXPECT_FALSE(cef::IsBridgeOrigin("file://" + data + "/../page.html"));
  // The root has to end at a path separator: a sibling folder whose name merely begins like the
  // data folder is refused.
  EXPECT_FALSE(cef::IsBridgeOrigin("file://" + data + "-other/page.html"));
  EXPECT_FALSE(cef::IsBridgeOrigin("file:///tmp/page.html"));
  EXPECT_TRUE(cef::IsBridgeOrigin("https://web.norvanevek.cn/classroom?id=1"));
  // The host is compared as a whole, so a longer host name that begins with an allowed one does
  // not pass.
  EXPECT_FALSE(cef::IsBridgeOrigin("https://web.norvanevek.cn.example.org/"));

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The list is split at commas, blanks around an entry are cut and empty entries dropped: three
  // pieces give two hosts. A scheme or a port written in an entry is kept.
  const std::string hosts = " https://pages.example.cn , ,web.example.cn:8443";
  // The size counts the terminating zero, as a REG_SZ value expects.
  RegSetValueEx(key, "WebHosts", 0, REG_SZ, reinterpret_cast<const BYTE*>(hosts.c_str()), hosts.size() + 1);
  RegCloseKey(key);
  // The value is read during this call. The key can be deleted right after it, and the origins
  // checked below stay as installed.
  InstallBridgeOrigins(config);
  RegDeleteKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\VEKKey");
  EXPECT_EQ(cef::GetBridgeOrigins().serviceOrigins,
            (std::vector<std::string>{"https://pages.example.cn", "web.example.cn:8443"}));
  // The configured list replaces the built-in hosts and is not added to them.
  EXPECT_FALSE(cef::IsBridgeOrigin("https://web.norvanevek.cn/"));
  // The origins are shared by the whole process, so they are emptied for the tests that follow.
  cef::SetBridgeOrigins({});
}
