// The global initialisation against the fake service in this process: the engine choice, the
// common package of the "hd" environment, the primary-school period, the stream-scoring login,
// the message to the start-up window, the order of the INFO lines; and the release, which waits
// a bounded time for the upload loops on the platform clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "client/app/app_context.h"
#include "client/app/device_identity.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/app/vek_global_init.h"
#include "client/app/vek_global_thread.h"
#include "client/core/client_config.h"
#include "client/core/companion_programs.h"
#include "client/core/data_folder.h"
#include "client/core/engine_choice.h"
#include "client/core/job_services.h"
#include "client/core/md5.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/reference_lists.h"
#include "client/core/score_tips.h"
#include "client/db/failure_records.h"
#include "client/db/resource_rows.h"
#include "client/db/user_tables.h"
#include "client/server/activation.h"
#include "client/server/advert_info.h"
#include "client/server/common_package.h"
#include "client/server/srv_interface.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/client/server/testutil/tls_store.h"
#include "tests/client/server/testutil/zip_maker.h"
#include "platform/http/http_client.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/own_processes.h"
#include "platform/win/window.h"
#include "tools/fakeservice/file_host.h"

[[maybe_unused]] static ::testing::Environment* const kIsolated =
    ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);

namespace {

// The main client's initialisation with the records of the run's context.
bool InitInstanceOf(AppContext& context) {
  return VekGlobal::InitInstance(false, context.services, context.config, context.run, context.facts, context.timers,
                                 context.engineChoice, context.session, context.scoreRoute, context.startupSteps,
                                 context.activationSteps);
}

using fake::ServiceReply;
namespace fs = std::filesystem;

struct Received {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
std::vector<Received>* g_received = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && g_received != nullptr) g_received->push_back({msg, wParam, lParam});
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

struct StreamLogin {
  bool test;
  std::string account, version, mac;
  bool alternate;
};

class InitInstanceTest : public NetFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    NetFixture::SetUp();
    g_received = &received_;
    CMessageWindow::Instance();
    CompanionPrograms::SetProcessFilterForTest(
        [folder = dir_ + "/"](DWORD, const std::string& exePath) { return exePath.rfind(folder, 0) == 0; });
    context_.startupSteps.loginStreamScore = [this](bool test, const std::string& account, const std::string& version,
                                                    const std::string& mac, bool alternate) {
      logins_.push_back({test, account, version, mac, alternate});
      return 0;
    };
    InstallJobServices(context_);
    CaptureEvents(context_.events);  // the run's reports, as the start-up binds them to its collector
    UserRow user;
    user.Account = "13800000021";
    user.Token = "tok-a";
    context_.session.SetAccount(user);  // the run's session the job services carry
  }
  void TearDown() override {
    // Only what this test program started from its scratch folder, each by its id.
    testutil::EndOwnProcessesIn(dir_);
    if (startup_ != nullptr) ::DestroyWindow(startup_);
    Pump();
    g_received = nullptr;
    apptest::EndOnlyOwnProcesses();

    context_.scoreRoute.SetStreamEngineOn(false);
    context_.session.SetAccount(UserRow());
    NetFixture::TearDown();
  }
  void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }
  void OpenStartupWindow() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &RecordingProc;
    wc.lpszClassName = "StartupWndProbe";
    ::RegisterClass(&wc);
    startup_ = ::CreateWindowEx(0, "StartupWndProbe", ProductTexts::PageTitle("-启动").GetString(), WS_VISIBLE, 0, 0,
                                620, 369, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(startup_, nullptr);
  }
  void Write(const std::string& relative, const std::string& text) {
    fs::create_directories(fs::path(dir_ + "/" + relative).parent_path());
    testutil::WriteText(dir_ + "/" + relative, text);
  }
  int StartupMessages() {
    int n = 0;
    for (const Received& r : received_) n += r.message == 1141 && r.wParam == 100 && r.lParam == 0;
    return n;
  }

  std::vector<Received> received_;
  std::vector<StreamLogin> logins_;
  HWND startup_ = nullptr;
};

TEST_F(InitInstanceTest, StepsLogInOrderAndTheStartupWindowIsTold) {
  OpenStartupWindow();
  EXPECT_TRUE(InitInstanceOf(context_));
  Pump();
  EXPECT_EQ(StartupMessages(), 1);
  const std::string log = Log();
  const char* lines[] = {"Init CppSQLite3DB completed",
                         "Init CNativeLogger completed",
                         "Init ThreadPool completed",
                         "g_use_online_engine [1]",
                         "CResourceUtil::GetResListFromServer completed",
                         "CResourceUtil::DownloadConfig completed",
                         "GetAllConfig completed",
                         "ScoreTips::RefreshScoreTips completed",
                         "CompanionPrograms::CloseTLMLog completed",
                         "CompanionPrograms::StartTLMLog completed",
                         "CSrvInterface::GetServerName completed",
                         "CSrvInterface::GetOSSName completed",
                         "CSrvInterface::LoadTimerConfig completed",
                         "SystemInfo::GetSystemName()",
                         "Init CTlmInfo completed",
                         "Init CAdvertInfo completed",
                         "CUserOperTable::insert(USER_OPER_STARTUP) completed",
                         "FailureRecords::UploadTLM_Crash completed",
                         "GetPeriodInfo completed",
                         "GetAreaInfo completed",
                         "GetSchoolInfo completed",
                         "GetTipsFromServer completed",
                         "CommonPackage::DownloadFileFromBackEnd completed",
                         "DataFolder::UpdateVekUpdate completed",
                         "InitInstance() cost: "};
  std::size_t at = 0;
  for (const char* line : lines) {
    std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line << " after position " << at;
    at = found + 1;
  }
  // The machine's facts gathered go to the context's record, the system name also to the log.
  const MachineFacts facts = context_.facts.Get();
  EXPECT_FALSE(facts.osDescription.empty());
  EXPECT_EQ(facts.osDescription, SystemInfo::GetSystemName());
  EXPECT_NE(log.find("SystemInfo::GetSystemName() " + facts.osDescription), std::string::npos);
  EXPECT_GT(facts.physicalMemoryGiB, 0.0);
  // The service's addresses go to the run's configuration.
  const ProgramConfig config = context_.config.Get();
  EXPECT_FALSE(config.serverName.IsEmpty());
  EXPECT_EQ(config.serverName, CSrvInterface::GetServerName(&context_.config));
  EXPECT_FALSE(config.ossName.IsEmpty());
  EXPECT_EQ(config.ossName, CSrvInterface::GetOSSName(&context_.config));
  EXPECT_EQ(Count(log, "CompanionPrograms::ResetEngine completed"), 0) << "the online engine is not restarted";
  // A fresh installation (no stored choice) scores on the online routes from its first answer,
  // not on the engine host it did not start.
  EXPECT_EQ(Text("select Value from Config where Section='Engine' and Entry='Online'"), "1");
  EXPECT_TRUE(context_.scoreRoute.StreamScoreOn());
  EXPECT_EQ(context_.scoreRoute.ActiveWaits().read_sentence, 40000) << "the online routes' wait";
  EXPECT_EQ(Int("select count(*) from UserOper where Action='Startup'"), 1);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back().type, "Event_Engine_Online");
  EXPECT_TRUE(context_.engineChoice.Online()) << "the run's engine choice";
  ASSERT_FALSE(service_->Calls("file/download").empty());
  EXPECT_EQ(service_->Calls("file/download").back().Param("key"), "pc_set_common_4_4_0");
  EXPECT_TRUE(logins_.empty()) << "stream scoring is off";

  // Without the start-up window nothing is posted.
  ::DestroyWindow(startup_);
  startup_ = nullptr;
  received_.clear();
  InitInstanceOf(context_);
  Pump();
  EXPECT_EQ(StartupMessages(), 0);
}

TEST_F(InitInstanceTest, LocalEngineIsRestartedOnlineIsNot) {
  fs::copy_file(std::string(VEK_TEST_BIN_DIR) + "/dummycompanion", dir_ + "/EvalHost");
  fs::create_directories(dir_ + "/engine/Pexa65_EN_Study_LMT");
  CConfigTable::SetValueNow("Engine", "Online", "0");
  service_->Script("system/config", {ServiceReply::Ok(R"({"pc_use_online_engine_def":"0"})")});
  InitInstanceOf(context_);
  EXPECT_FALSE(context_.engineChoice.Online());
  EXPECT_FALSE(context_.scoreRoute.StreamScoreOn()) << "the local choice scores on the engine host";
  EXPECT_EQ(Count(Log(), "CompanionPrograms::ResetEngine completed"), 1);
  bool started = false;
  for (int i = 0; i < 3000 && !started; ++i) {
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string name = e.path().filename().string();
      if (name.rfind("EvalHost.", 0) == 0 && e.path().extension() == ".args") {
        started = testutil::ReadText(e.path().string()).rfind("RidiruVI", 0) == 0;
      }
    }
    if (!started) ::usleep(10000);
  }
  EXPECT_TRUE(started) << "the engine host was started as \"RidiruVI\"";
  EXPECT_EQ(events_.back().type, "Event_Engine_Offline");
}

// The start-up after a sign-in at the login window activates the signed-in account's item: what
// the student before kept in the local database is gone (even when the activation itself
// fails), their recordings still to send stay queued; an automatic start keeps the tables.
TEST_F(InitInstanceTest, OnlyAStartAfterASignInEmptiesThePreviousStudentsTables) {
  const struct {
    bool signedIn;
    bool columnsServed;
    int historyLeft;
  } cases[] = {{false, true, 1}, {true, true, 0}, {true, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "signed in " << c.signedIn << ", columns served " << c.columnsServed);
    Exec("delete from HistoryScore");
    Exec("delete from RecDataForUpload");
    Exec("insert into HistoryScore(PaperID, SecID, ItemID, Score) values(7, 1, 2, 3.5)");
    Exec("insert into RecDataForUpload(UserID, PaperID, IsUploadData, IsUploadXml, IsUploadRec, IsMissed) "
         "values('13800000020', 'P1', 0, 0, 0, 0)");
    service_->Script("m/set/column", {c.columnsServed ? ServiceReply::Ok(R"({"column":[]})")
                                                      : ServiceReply::Error(500, "down")});
    const size_t columnCalls = service_->Calls("m/set/column").size();
    if (c.signedIn) context_.run.signedIn.store(true);
    InitInstanceOf(context_);
    Pump();
    EXPECT_FALSE(context_.run.signedIn.load()) << "the sign-in is taken by the start-up";
    EXPECT_EQ(Int("select count(*) from HistoryScore"), c.historyLeft);
    EXPECT_EQ(service_->Calls("m/set/column").size() > columnCalls, c.signedIn) << "the item's columns asked for";
    EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1) << "the recording still to send stays";
  }
}

TEST_F(InitInstanceTest, HdEnvironmentAsksForTheHdCommonPackage) {
  // The "hd" environment reaches the service over TLS.
  fake::HttpServer tlsServer;
  tlsServer.UseTls();
  ASSERT_TRUE(tlsServer.Start());
  fake::SignedService tlsService(tlsServer);
  context_.config.requestBase.Set(tlsService.BaseUrl().c_str());
  HttpClient::SetCaFile(tlsServer.CertificateFile());
  CConfigTable::SetValueNow("System", "EnvType", "2");
  InitInstanceOf(context_);
  ASSERT_FALSE(tlsService.Calls("file/download").empty());
  EXPECT_EQ(tlsService.Calls("file/download").back().Param("key"), "pc_set_common_4_4_0_hd");
  tlsServer.Stop();
}

TEST_F(InitInstanceTest, PrimarySchoolPeriodKeptOnlyForAPrimarySchoolUser) {
  Write("config/grade_period_id.json",
        R"([{"id":1,"name":"小学","grade":[{"id":5,"name":"五年级"}]},
            {"id":2,"name":"初中","grade":[{"id":7,"name":"初一"}]}])");
  struct Case {
    int schoolYear, grade;
    std::size_t periods;
    const char* name;
  } cases[] = {{1, 5, 2, "小学"}, {2, 7, 1, "初中"}};
  for (const Case& c : cases) {
    context_.referenceLists.ClearReferenceLists();
    service_->Script("user/info", {ServiceReply::Ok(R"({"raw_phone":"13800000021","name":"李雷","school_year_id":)" +
                                                    std::to_string(c.schoolYear) + R"(,"grade_id":)" +
                                                    std::to_string(c.grade) + R"(,"old_phone":"139"})")});
    InitInstanceOf(context_);
    EXPECT_EQ(context_.referenceLists.GetPeriodList().size(), c.periods) << c.name;
    UserRow user = context_.session.Account();
    EXPECT_EQ(user.SchoolYearName, c.name);
    EXPECT_EQ(user.Name, "李雷");
    EXPECT_EQ(user.old_phone, "139");
    EXPECT_EQ(user.Account, "13800000021") << "the account stays";
  }
}

// The start-up's user/info tells what kind of account is signed in (an automatic sign-in never saw
// the login reply): an education platform's account (7 or 101) is a special one, any other not.
TEST_F(InitInstanceTest, TheAccountsKindFollowsTheServicesUserInfo) {
  const struct {
    const char* userType;  // the member as the reply gives it
    bool special;
  } cases[] = {{"7", true}, {"\"101\"", true}, {"1", false}, {"0", false}, {"102", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userType);
    context_.session.SetSpecial(!c.special);
    service_->Script("user/info", {ServiceReply::Ok(std::string(R"({"raw_phone":"13800000021","user_type":)") +
                                                    c.userType + "}")});
    InitInstanceOf(context_);
    EXPECT_EQ(context_.session.Get().special, c.special);
    EXPECT_FALSE(context_.session.Get().byTicket) << "the start-up changes nothing else of the session";
  }
}

TEST_F(InitInstanceTest, StreamScoringLoginOnlyWhenSwitchedOn) {
  for (const char* value : {"0", "1"}) {
    logins_.clear();
    context_.config.systemSettings.Set("");
    service_->Script("system/config", {ServiceReply::Ok(std::string(R"({"pc_use_vek_score_stream":")") + value + "\"}")});
    InitInstanceOf(context_);
    EXPECT_TRUE(logins_.empty()) << "the login runs as a task of the UI thread";
    Pump();
    ASSERT_EQ(logins_.size(), std::string(value) == "1" ? 1u : 0u) << value;
  }
  EXPECT_EQ(logins_[0].account, "13800000021");
  EXPECT_EQ(logins_[0].version, context_.config.Get().version) << "the run's configuration's version";
  EXPECT_FALSE(logins_[0].alternate) << "no current resource item";
}

TEST_F(InitInstanceTest, StartupJobRunsTheInitialisationAndMarksTheTelemetryFlag) {
  OpenStartupWindow();
  VekGlobal::ReleaseTlmInfo();
  VekGlobal::GetThreadPool().PostRequest(
      new CVekGlobalThread(context_.services, context_.config, context_.run, context_.facts, context_.timers,
                           context_.engineChoice, context_.session, context_.scoreRoute, context_.startupSteps,
                           context_.activationSteps));
  for (int i = 0; i < 3000 && StartupMessages() == 0; ++i) {
    Pump();
    ::usleep(10000);
  }
  EXPECT_EQ(StartupMessages(), 1);
  for (int i = 0; i < 3000 && VekGlobal::GetTlmInfo()->initFinished.load() == 0; ++i) ::usleep(10000);
  EXPECT_EQ(VekGlobal::GetTlmInfo()->initFinished.load(), 1);
}

// The periphery of the initialisation with the program's own start-up steps: the advert lists
// and the recommended adverts fetched, the active item's configuration package installed, and a
// dump planted in "Temp\crash" uploaded to the object store with its feedback and moved to
// "BackUp".
TEST_F(InitInstanceTest, ProgramStepsFetchAdvertsInstallTheConfigurationAndUploadDumps) {
  testutil::TlsObjectStore tls;
  ASSERT_TRUE(tls.Started());
  tls.FillConfig(context_.config);
  fake::ObjectStore& store = tls.Store();
  const std::string uploadUrl = tls.UploadUrl();
  server_.AddRoute("GET", "/oss/config",
                   [&](const fake::Request&) { return fake::Reply::Json(200, store.PolicyJson("dump/", uploadUrl)); });
  Write("config/apprt.cfg", "{\"servername\":\"" + service_->BaseUrl() + "\",\"configname\":\"" +
                                server_.Url("/oss/config") + "\"}");
  fake::FileHost files(server_);
  const std::string package = testutil::MakeZipBytes(dir_, {{"config.ini", "[UIConfig]\nVersionDesc=e2e\n"}});
  std::string digest = Cmd5Util::MD5(package.data(), false, package.size());
  const std::string configUrl = files.AddFile("/cfg/" + digest + ".zip", package);
  service_->Script("m/ecard/list", {ServiceReply::Ok("{\"0\":{\"id\":\"e1\",\"resource_id\":\"r1\",\"config_url\":\"" +
                                                     configUrl + "\"}}")});
  service_->Script("m/advertisement/list", {ServiceReply::Ok("{\"advertisement\":[{\"id\":\"a1\"}]}")});
  service_->Script("m/recommend-v2/config", {ServiceReply::Ok("{\"config\":[{\"id\":\"t\",\"type\":\"3\"}]}")});
  service_->Script("m/feedback/submit", {ServiceReply::Ok("{}")});
  Write("Temp/crash/r1_5.0_100.dmp", "MDMP planted");
  Write("Load/dict.json", R"([{"word":"Zebra","en_mp3":"http://d/en.mp3","us_mp3":"http://d/us.mp3"}])");
  CBaseOpr::execSql("delete from Config where Section='DictData'");
  context_.config.Update([&](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
  win::CreateDirectories(dir_ + "/data");
  UserRow user = context_.session.Account();
  user.CurResItemID = "e1";
  context_.session.SetAccount(user);
  InstallStartupSteps(context_);
  context_.startupSteps.loginStreamScore = nullptr;

  EXPECT_TRUE(InitInstanceOf(context_));
  for (int i = 0; i < 3000 && Log().find("UploadDumpThread completed") == std::string::npos; ++i) ::usleep(10000);
  const std::string log = Log();
  EXPECT_NE(log.find("UploadDumpThread completed"), std::string::npos) << log;
  const auto lists = context_.feeds.adverts.Lists();
  ASSERT_EQ(lists.count("1"), 1u);
  EXPECT_EQ(lists.at("5").size(), 1u);
  CAdvertInfo* adverts = context_.feeds.adverts.Existing();
  ASSERT_NE(adverts, nullptr);
  EXPECT_EQ(adverts->TextAdCount.load(), 1);
  EXPECT_EQ(testutil::ReadText(dir_ + "/data/config.ini"), "[UIConfig]\nVersionDesc=e2e\n");
  EXPECT_EQ(context_.config.Get().VersionDesc, "e2e") << "the package's configuration loaded into the run's record";
  ASSERT_TRUE(store.Object("dump/r1_5.0_100.dmp").has_value());
  EXPECT_EQ(store.Object("dump/r1_5.0_100.dmp")->content, "MDMP planted");
  EXPECT_EQ(service_->Calls("m/feedback/submit").size(), 1u);
  // The word dictionary was imported on the way.
  EXPECT_EQ(CBaseOpr::getFirstFieldAsString("select AudioUrl_EN from WordDict where Word='zebra'"), "http://d/en.mp3");
  EXPECT_TRUE(fs::exists(dir_ + "/Temp/crash/BackUp/r1_5.0_100.dmp"));
  EXPECT_FALSE(fs::exists(dir_ + "/Temp/crash/r1_5.0_100.dmp"));
  // The data-report object is the run's, from the steps' install to their release.
  ASSERT_NE(context_.dataReport, nullptr);
  context_.startupSteps.releaseDataReport();
  EXPECT_EQ(context_.dataReport, nullptr);

  context_.resourceRows.ClearResourceRows();
}

class ReleaseInstanceTest : public NetFixture {
 protected:
  // None but the test's resource rows: the result files' queue unknown, nothing removed.
  JobServices services_ = [this] {
    JobServices s;
    s.accounts.rows = &resourceRows_;
    return s;
  }();
  // The run's state: its upload loops not ended unless a test says so.
  RunState run_;
  // The run's start-up steps: none filled, their release steps are skipped.
  StartupSteps steps_;
  void TearDown() override {
    win::SetClock(nullptr);
    NetFixture::TearDown();
  }
  // Runs the release on another thread on a manual clock; with advance the clock moves in steps
  // of 100 ms while it runs, else it stands still. The clock's time at which the release went on
  // past its wait (its next log line appeared); -1 when it did not within the loop's bound.
  std::int64_t ReleaseAndTimeTheWait(bool advance) {
    win::ManualClock clock(1000);
    win::SetClock(&clock);
    std::atomic<bool> done{false};
    std::int64_t passed = -1;
    std::thread release([&] {
      VekGlobal::ReleaseInstance(services_, run_, steps_);
      done = true;
    });
    for (int i = 0; i < 5000 && !done.load(); ++i) {
      if (passed < 0 && Log().find("CleanAllEngineXML") != std::string::npos) {
        passed = static_cast<std::int64_t>(clock.NowMs()) - 1000;
      }
      if (advance || passed >= 0) clock.Advance(100);
      ::usleep(2000);
    }
    release.join();
    // On a loaded machine the release can go on past its wait and end within one sleep of this
    // loop, which then stops before it reads the log again: the clock has not moved since.
    if (passed < 0 && Log().find("CleanAllEngineXML") != std::string::npos) {
      passed = static_cast<std::int64_t>(clock.NowMs()) - 1000;
    }
    win::SetClock(nullptr);
    return passed;
  }
};

TEST_F(ReleaseInstanceTest, WaitsAboutFiveSecondsForUnendedLoopsThenReleasesInOrder) {
  VekGlobal::GetTlmInfo();
  resourceRows_.SetCurrentUserInfo([] {
    ResourceRow row;
    row.ID = "e1";
    return row;
  }());
  EXPECT_GE(ReleaseAndTimeTheWait(true), 5100) << "51 waits of 100 ms on the platform clock";
  const std::string log = Log();
  std::size_t at = 0;
  for (const char* line : {"CleanAllEngineXML", "g_Sqlite delete completely", "g_TlmInfo delete completely",
                           "Clean resource list", "Kill All Process", "ReleaseInstance() cost:"}) {
    std::size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found + 1;
  }
  EXPECT_EQ(resourceRows_.GetCurrentUserInfo().ID, "");
  EXPECT_EQ(Int("select count(*) from UserOper where Action='Shutdown'"), 1) << "recorded before the database closed";
}

TEST_F(ReleaseInstanceTest, EndedLoopsAreNotWaitedFor) {
  run_.scoreUploadEnded = true;
  run_.fileUploadEnded = true;
  EXPECT_EQ(ReleaseAndTimeTheWait(false), 0) << "no wait on the clock";
}

}  // namespace
