// The main window's road through the program's own window factory: it opens, its start-up notices
// ask for a newer privacy policy in the real privacy window, which the student accepts; the
// start-up continuation runs for the account; the exit runs the shared release job behind the
// real busy window and closes the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "client/core/window_openers_front.h"
#include "client/app/app_context.h"
#include "client/app/client_app.h"
#include "client/app/frame_factory.h"
#include "client/app/homework_prepare.h"
#include "client/app/install_services.h"
#include "client/app/page_windows.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/client_settings.h"
#include "client/core/companion_programs.h"
#include "client/core/data_folder.h"
#include "client/core/paper_root_record.h"
#include "client/core/job_services.h"
#include "client/core/media_player.h"
#include "client/core/message_payload.h"
#include "client/core/message_window.h"
#include "client/core/product_texts.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/ppt_page_table.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/exam/listen_item_frame.h"
#include "tests/client/exam/testutil/scripted_host.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/paper/paper_util.h"
#include "client/practice/homework/classroom_main_frame.h"
#include "client/practice/homework/listen_class_record.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/homework/listen_class_wnd_controller.h"
#include "client/practice/homework/web_result_wnd.h"
#include "client/practice/listen/listen_list_frame.h"
#include "client/practice/listen/listen_wnd_controller.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "client/server/common_package.h"
#include "client/server/curl_ex.h"
#include "client/server/srv_interface.h"
#include "client/server/tips_records.h"
#include "client/server/upload_policy.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/main_message_loop.h"
#include "client/ui/tree_navi_ui.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/cef/headless_engine.h"
#include "platform/http/http_client.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"
#include "tools/espeakset/testutil/espeak_fixtures.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/object_store.h"
#include "tools/fakeservice/online_score.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/user_record_routes.h"
#include "tools/paperfixture/listen_papers.h"
#include "tools/paperfixture/package_zip.h"
#include "tools/streamserver/fake_stream_server.h"
#include "tests/client/server/testutil/signed_requests.h"

using namespace DuiLib;

namespace {

void Pump() {
  MSG msg;
  while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message != WM_QUIT) ::DispatchMessage(&msg);
  }
}

class MainWindowRoadTest : public DbFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  CFrameFactory frameFactory_;  // the test's own window factory
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    DbFixture::SetUp();
    CConfigTable::SetValueNow("System", "EnvType", "1");
    context_.config.requestBase.Set(service_->BaseUrl().c_str());  // the run's base address
    InstallFrameMakers(context_);
    CMessageWindow::Instance();  // the UI thread's task window
    frameFactory_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    frameFactory_.UseMainWindow(&context_.mainWindow);
    // The run's step tables, as the start-up hands them (the homework services' install fills them).
    frameFactory_.UseHomeworkSteps(&context_.homeworkSteps);
    frameFactory_.UseListenClassSteps(&context_.listenClassSteps);
    // The signed requests of the run's services, as the start-up fills them (the windows send
    // through them with the context's session).
    servertest::FillSignedRequests(context_.services.requests, &context_.session, &context_.config, nullptr,
                                   &context_.networkTest);
    // The run's resource rows, as the start-up hands them.
    context_.services.accounts.rows = &context_.resourceRows;
    context_.services.requests.rows = &context_.resourceRows;
    context_.openers = WindowOpeners(&frameFactory_, &context_.mainWindow);
    context_.services.release = [this] { ++released_; };
    CompanionPrograms::SetProcessFilterForTest([](DWORD, const std::string&) { return false; });
    context_.feeds.forceClose = [this] { ++forcedClose_; };
    UserRow user;
    user.Account = "road-student";
    ASSERT_GE(CUserTable::saveUser(user), 0);
    CUserTable::setPrivacyVersion(user.Account, "2");
    context_.session.SetAccount(user);
    CConfigTable::SetValueNow(user.Account, "IdentityAndDistrict", "1");
    // The service's privacy version, newer than the student's, in the run's configuration the main
    // window's notices read.
    context_.config.clientSettings.Update([](ClientSettingValues& v) { v.pc_privacy_version = "3"; });
    CommonPackage::commonPackageReady.store(false);
  }
  void TearDown() override {
    column_.reset();  // it names the main window's paint manager
    student_->active.store(false);
    if (::IsWindow(main_)) ::DestroyWindow(main_);
    Pump();
    apptest::EndOnlyOwnProcesses();
    context_.feeds.forceClose = nullptr;
    context_.run.closing.store(false);
    DbFixture::TearDown();
    server_.Stop();
    service_.reset();
  }
  // Pumps in real time until done (bounded).
  bool PumpUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // What the student does while the windows run modally on the way: the privacy window is
  // accepted with its own button, the information boxes (missing start-up data) are closed. A
  // task on the UI thread every 20 ms, inside any modal loop, until the state is switched off;
  // the state is shared, so a tick still queued after the test finds it off.
  struct Student {
    std::atomic<bool> active{true};
    bool privacyAnswered = false;
    int infoBoxes = 0;
  };
  static void Tick(std::shared_ptr<Student> student) {
    if (!student->active.load()) return;
    if (HWND privacy = ::FindWindow("NorvPrivacyWnd", nullptr)) {
      if (::IsWindowVisible(privacy) && !student->privacyAnswered) {
        student->privacyAnswered = true;
        if (FrameSkeleton* frame = apptest::FrameOf(privacy)) apptest::PostClick(frame->PaintManager(), "btnConfirm");
      }
    }
    if (HWND info = ::FindWindow("InfoFrame", nullptr)) {
      if (::IsWindowVisible(info)) ++student->infoBoxes;
      ::PostMessage(info, WM_CLOSE, 0, 0);
    }
    CMessageWindow::PostDelayed(nullptr, 20, [student] { Tick(student); });
  }
  // A module tab of the main window as its entry opens it: the controller, the page (when the
  // main layout has none yet) and the column chosen. False when the page has no place.
  bool OpenTabColumn(CMainFrameWnd* frame, const char* module, const char* columnText) {
    frame->Pages().CreateController(module, "");
    if (frame->Pages().Current() == nullptr) return false;
    if (frame->PaintManager().FindControl((std::string(module) + "_List").c_str()) == nullptr) {
      auto* page = static_cast<DuiLib::CContainerUI*>(frame->PaintManager().FindControl("SortOption"));
      if (page == nullptr) return false;
      page->Add(new CCommonControlUI(module));
      Pump();
    }
    column_ = std::make_unique<DuiLib::COptionUI>();
    column_->SetManager(&frame->PaintManager(), nullptr, false);
    column_->SetText(columnText);
    DuiLib::TNotifyUI select;
    select.sType = DUI_MSGTYPE_SELECTCHANGED;
    select.pSender = column_.get();
    frame->Pages().Current()->OnListItemSelect(columnText, 0, select);
    return true;
  }
  void StartStudent() {
    CMessageWindow::Post(nullptr, [student = student_] { Tick(student); });
  }
  // With the student started, the main window by the window factory once its start-up has made
  // a page controller (to which it hands the module messages); null, a failure, otherwise.
  CMainFrameWnd* OpenMainWithController() {
    StartStudent();
    main_ = context_.openers.OpenMainFrame();
    auto* frame = main_ != nullptr ? dynamic_cast<CMainFrameWnd*>(apptest::FrameOf(main_)) : nullptr;
    if (frame == nullptr) {
      ADD_FAILURE() << "no main window";
      return nullptr;
    }
    if (!PumpUntil([&] { return frame->Pages().Current() != nullptr; })) {
      ADD_FAILURE() << "the main window made no page controller";
      return nullptr;
    }
    return frame;
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  HWND main_ = nullptr;
  std::atomic<int> released_{0};
  int forcedClose_ = 0;
  std::shared_ptr<Student> student_ = std::make_shared<Student>();
  std::unique_ptr<DuiLib::COptionUI> column_;  // the column last chosen
  testutil::ScratchDir scratchDir_{"/tmp/vek-road-XXXXXX"};
  std::string scratch_ = scratchDir_.path();
  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};
};

TEST_F(MainWindowRoadTest, PrivacyAcceptedStartupContinuesExitReleasesAndCloses) {
  StartStudent();
  main_ = context_.openers.OpenMainFrame();
  ASSERT_NE(main_, nullptr);
  auto* frame = dynamic_cast<CMainFrameWnd*>(apptest::FrameOf(main_));
  ASSERT_NE(frame, nullptr);

  // The start-up notices (timer 1037): the newer policy is asked for and accepted.
  EXPECT_TRUE(PumpUntil([&] { return CUserTable::getPrivacyVersion("road-student") == "3"; }))
      << "the accepted version is stored";
  EXPECT_TRUE(student_->privacyAnswered) << "the real privacy window was shown";
  EXPECT_EQ(forcedClose_, 0) << "accepted: the program goes on";
  EXPECT_EQ(::FindWindow("NorvPrivacyWnd", nullptr), nullptr);

  // The start-up continuation runs for the account: the main layout shows and the message badge
  // asks the service for the unread notifications.
  EXPECT_TRUE(PumpUntil([&] { return Log().find("send request start:m/notify/list") != std::string::npos; }))
      << Log();
  // Without modules and web resources (none in this test) both notices showed, one after the
  // other, and the continuation went on.
  EXPECT_EQ(student_->infoBoxes, 2);
  CControlUI* layout = frame->PaintManager().FindControl("LyMain");
  ASSERT_NE(layout, nullptr);
  EXPECT_TRUE(layout->IsVisible());
  student_->active.store(false);

  // The exit: the release job runs behind the real busy window, which it closes; the window goes.
  CMessageWindow::Post(main_, [frame] { frame->ExitApplication(false); });
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(main_); }));
  EXPECT_EQ(released_.load(), 1);
  EXPECT_TRUE(context_.run.closing.load());
  EXPECT_EQ(::FindWindow("NorvVekLoadingFrameWnd", nullptr), nullptr) << "the busy window is gone";
}

// A listening paper of the local database opened from the main window with 1173, as the paper
// list asks for it: the window factory makes the listening window over the paper's items.
TEST_F(MainWindowRoadTest, ListeningPaperOpensThroughTheWindowFactory) {
  const std::string data = scratch_ + "/data";
  ASSERT_TRUE(paperfix::Write(paperfix::ListenPaperV1("7301"), scratch_ + "/pkg", data));
  context_.config.Update([&](ProgramConfig& c) { c.dataFolder = data.c_str(); });
  ASSERT_EQ(
      CPaperUtil::ImportAPaper((scratch_ + "/data").c_str(), (scratch_ + "/pkg").c_str(), "Paper", "L1", "L2", ""), 0);
  CConfigTable::SetGuideShown("Translate");  // the item windows' one-time guide is not the road's
  // The main window hands 1173 to its page controller: once the start-up has made one.
  ASSERT_NE(OpenMainWithController(), nullptr);
  auto* request = new MainWndMsgParam;  // the receiver frees it
  request->id = "7301";
  ASSERT_TRUE(::PostMessage(main_, WM_OPEN_LISTEN_ITEM, reinterpret_cast<WPARAM>(request), 0));
  HWND listen = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (listen = ::FindWindow(CListenItemFrameWnd::kClassName, nullptr)) != nullptr; }));
  char title[256] = {};
  ::GetWindowText(listen, title, sizeof(title));
  EXPECT_EQ(std::string(title), std::string(ProductTexts::Name().GetString()) + "-听说同步");
  auto* window = dynamic_cast<CListenItemFrameWnd*>(apptest::FrameOf(listen));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->ItemCount(), 7);
  EXPECT_EQ(window->CurrentIndex(), 1);
  student_->active.store(false);
  ::DestroyWindow(listen);
  Pump();
}

// The listening tab's road on the program's own windows, once for each scoring route of the
// recording: the tab's column lists its unit, the unit's work button opens the paper list (1211),
// the paper's "Action" downloads its package from the file host in the real download window,
// which unpacks and imports it, and asks for the paper (1173); in the listening window the read
// item plays its material and records the fake microphone's espeak-ng answer through MicTap. The
// recording is scored by the scripted engine host ("domark"), by the stream library on the fake
// stream server (the item has its ppr file), or, with the stream idle (no ppr file), as a file by
// the online scoring service. Its "resultmark" is stored (the attempt, the score row, the upload
// row) and shown (the item's stars, "showScore" run in the item's page on the headless browser
// engine), and the main window's upload loops reserve the file ids, report the score and post
// the recording and its result to the object store, which marks the row uploaded.
enum class ListenRoute { kEngineHost, kStream, kOnlineFile };

// The engine's result of the read sentence, as the engine host and the stream server give it.
constexpr const char* kResultXml =
    "<?xml version=\"1.0\"?><xml_result><read_sentence version=\"7.1\"><rec_paper><read_chapter "
    "total_score=\"4\" accuracy_score=\"4.5\" fluency_score=\"3.5\" integrity_score=\"5\">"
    "</read_chapter></rec_paper></read_sentence></xml_result>";

struct ListenRouteCase {
  const char* name;
  ListenRoute route;
};

class ListenRoadTest : public MainWindowRoadTest, public ::testing::WithParamInterface<ListenRouteCase> {
 protected:
  void SetUp() override {
    MainWindowRoadTest::SetUp();
    if (HasFatalFailure()) return;
    // The program's browser runtime on the headless engine: item pages load (simulated) and the
    // scripts run in them are recorded.
    auto engine = std::make_unique<cef::HeadlessEngine>();
    engine_ = engine.get();
    ASSERT_TRUE(cef::InstallEngine(std::move(engine)));
    cef::SetPageSideApp(new ClientAppRender);
    cef::SetLogSink([](cef_log_severity_t, const std::string&) {});
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    cefStarted_ = true;
    loop_ = std::make_unique<CMainMessageLoopWin>();
    SetOwnControlFactory("Cef", [](DuiLib::CPaintManagerUI*) -> DuiLib::CControlUI* { return new CCefBrowserUI; });

    // The object store on TLS behind the service's policy address; the service reserves the
    // file ids and takes the score.
    storeServer_.UseTls({"localhost"});
    ASSERT_TRUE(storeServer_.Start());
    store_ = std::make_unique<fake::ObjectStore>(storeServer_);
    store_->RequireCredentials("id-1", "store-secret");
    store_->AnswerUploadIds();
    HttpClient::SetCaFile(storeServer_.CertificateFile());
    const CString policyAddress(server_.Url("/oss/config").c_str());
    context_.config.Update([&policyAddress](ProgramConfig& c) {
      c.ossName = policyAddress;
      c.hosts.objectStoreDomain = "localhost";
    });
    const std::string policy =
        store_->PolicyJson("rec/", "https://localhost:" + std::to_string(storeServer_.Port()) + "/oss");
    server_.AddRoute("GET", "/oss/config", [policy](const fake::Request&) { return fake::Reply::Json(200, policy); });
    auto reserved = std::make_shared<std::atomic<int>>(0);
    service_->AddRoute("m/file/pre-upload", [reserved](const fake::ServiceCall&) {
      return fake::ServiceReply::Ok("{\"id\":\"id-" + std::to_string(++*reserved) + "\"}");
    });
    service_->Script("m/audio/sync-v2", {fake::ServiceReply::Ok(R"({"point":4,"complete":1})")});
    context_.session.SetToken("tok-1");  // the run's session, which the request services carry

    // The engine host's route scores with stream scoring off; the stream routes: the stream
    // library signed in to the fake stream server.
    context_.scoreRoute.SetStreamScoreOn(false);
    if (GetParam().route != ListenRoute::kEngineHost) {
      ASSERT_TRUE(stream_.Start());
      route_test::UseLoopbackStream(stream_.port());
      streamserver::FinalResult final;
      final.score = 4.0f;
      final.xml = kResultXml;
      stream_.SetFinalResult(final);
      context_.scoreRoute.SetStreamScoreOn(true);
      context_.scoreRoute.SetStreamEngineOn(true);
      ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
      streamSignedIn_ = true;
    }
    if (GetParam().route == ListenRoute::kOnlineFile) {
      online_ = std::make_unique<fake::OnlineScoreService>(*service_, server_);
      const CString poll = online_->PollHost().c_str();  // the run's poll hosts, the fake service's
      context_.config.Update(
          [&poll](ProgramConfig& c) { c.hosts.onlineScorePollTestHost = c.hosts.onlineScorePollHost = poll; });
      online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.0, "")});
    }
  }
  void TearDown() override {
    if (hostPid_ != 0) itemtest::StopScriptedHost(hostPid_);
    winmm::UseSystemDevices();
    SetOwnControlFactory("TreeNavi", nullptr);
    context_.resourceRows.SetCurrentUserInfo(ResourceRow{});
    if (streamSignedIn_) lgr::LogoutStreamScore();
    context_.scoreRoute.SetStreamScoreOn(false);
    context_.scoreRoute.SetStreamEngineOn(false);
    stream_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    online_.reset();
    column_.reset();  // it names the main window's paint manager
    if (::IsWindow(main_)) ::DestroyWindow(main_);
    Pump();
    if (cefStarted_) CefShutdown();
    loop_.reset();
    cef::SetLogSink(nullptr);
    SetOwnControlFactory("Cef", nullptr);
    storeServer_.Stop();
    context_.config.Update([](ProgramConfig& c) {
      c.ossName.Empty();
      c.hosts.objectStoreDomain = kDefaultObjectStoreDomain;
    });
    HttpClient::SetCaFile("");
    context_.session.SetToken("");
    MainWindowRoadTest::TearDown();
    store_.reset();
  }
  // Runs body inside the UI thread's loop, where the browser's replies arrive as its tasks.
  void OnUi(const std::function<void()>& body) {
    loop_->PostClosure([&] {
      body();
      ::PostQuitMessage(0);
    });
    loop_->Run();
  }
  // The scripts run so far in the pages of every open browser.
  std::vector<std::string> PageScripts() {
    std::vector<std::string> scripts;
    for (int id : engine_->BrowserIds()) {
      for (const auto& s : engine_->State(id).scripts) scripts.push_back(s.code);
    }
    return scripts;
  }

  cef::HeadlessEngine* engine_ = nullptr;
  bool cefStarted_ = false;
  std::unique_ptr<CMainMessageLoopWin> loop_;
  fake::HttpServer storeServer_;
  std::unique_ptr<fake::ObjectStore> store_;
  streamserver::FakeStreamServer stream_;
  bool streamSignedIn_ = false;
  std::unique_ptr<fake::OnlineScoreService> online_;
  DWORD hostPid_ = 0;  // the scripted engine host
};

TEST_P(ListenRoadTest, ListeningTabToAScoredShownAndUploadedReadItem) {
  const ListenRoute route = GetParam().route;
  const std::vector<espeak_fixture::recording> speech = espeak_fixture::read_list("listen_paper");
  ASSERT_EQ(speech.size(), 2u) << "the espeak-ng list listen_paper was not made";
  const std::string data = scratch_ + "/data";
  context_.config.Update([&](ProgramConfig& c) { c.dataFolder = data.c_str(); });
  // The pages and material of the unpacked paper, where the item windows look for them.
  context_.paperRoot.Set(data.c_str());
  CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
  SetOwnControlFactory("TreeNavi", [](DuiLib::CPaintManagerUI* pm) -> DuiLib::CControlUI* {
    return new DuiLib::CTreeNaviUI(pm);
  });
  // Requests go out, and the network counts as up.
  context_.networkTest = NetworkTest([] { return true; });  // the run's, which its services carry
  // The program's job services; the score synchronisation of a paper is not this road's.
  InstallJobServices(context_);
  context_.services.scores.syncPaperScores = [](const CString&, const CString&) { return 0; };

  // The paper's package as the service stores it: an archive with its trailer holding the
  // archive of the paper's folder (structure, steps, answers, pages, material; on the stream
  // route the read item's ppr file, without which the stream does not start).
  const paperfix::Package package = paperfix::ListenPaperV1("7301");
  paperfix::ZipEntries folder = {{"paper.res", paperfix::ResText(package)}, {"paper.ctrl", package.ctrl}};
  for (const auto& f : package.packageFiles) folder.push_back(f);
  for (const auto& [name, bytes] : package.dataFiles) folder.emplace_back(name.substr(std::string("7301/").size()), bytes);
  for (const auto& f : paperfix::ListenPaperFiles(speech[0].wav)) folder.push_back(f);
  if (route == ListenRoute::kStream) folder.emplace_back("ppr/7301_R_1.ppr", "ppr of R_1");
  fake::FileHost host(server_);
  // Named by its MD5, as the service names packages.
  const std::string archive = paperfix::PackageBytes({{"7301.zip", paperfix::PackageBytes(folder, "inner")}}, "outer");
  const std::string archivePath = "/paper/" + paperfix::Md5Hex(archive) + ".zip";
  const std::string link = host.AddFile(archivePath, archive);
  // The program folder's "load", where downloaded packages land.
  std::filesystem::create_directories(dir_ + "/load");
  ResourceRow account;
  account.ID = "road-item";
  account.ResID = "road-res";
  account.Account = "road-student";
  context_.resourceRows.SetCurrentUserInfo(account);
  ResourceDetailRow unit;
  unit.ResID = "road-res";
  unit.PaperPubNo = "7301";
  unit.PaperName = "Listening one";
  unit.UnitName = "Unit 1";
  unit.Type = "5";
  unit.Column = "Book A";
  unit.Link = link.c_str();
  ASSERT_GE(CResourceDetailTable::saveRow(&unit), 0);

  // The result folder, as the program's start-up makes it.
  DataFolder::EnsureUserXmlFolder();
  // The fake microphone says the answer; the scripted engine host scores every "domark" 4.
  itemtest::UseFakeMicSaying(scratch_ + "/answer.wav", speech[1].wav, dir_);
  testutil::ScratchDir records("/tmp/vek-listen-road-XXXXXX");
  hostPid_ = itemtest::StartScriptedHost(records.path(), std::string("0\t4.0\tread_sentence\t") + kResultXml + "\n");
  ASSERT_NE(hostPid_, 0u);

  // The student, step by step, inside the windows' modal loops (the paper list runs modally over
  // the main window): the paper's "Action" (the real download window fetches and unpacks the
  // package, then 1173), the read item in the listening window (its material plays to the end),
  // the recording of the answer (it goes to the route), and once its score is stored and shown,
  // the windows closed.
  struct Road {
    std::atomic<int> stage{0};
    std::string actionText;
    int items = 0;
    bool stars = false;
    std::vector<std::string> scripts;  // run in the pages, when the score showed
  };
  auto road = std::make_shared<Road>();
  // However the test ends, a step still queued finds the road over.
  struct Ended {
    std::shared_ptr<Road> road;
    ~Ended() { road->stage = 5; }
  } ended{road};
  std::function<void()> drive;
  drive = [road, &drive, this] {
    HWND list = ::FindWindow("ListenListFrame", nullptr);
    HWND listen = ::FindWindow(CListenItemFrameWnd::kClassName, nullptr);
    auto* window = listen != nullptr ? dynamic_cast<CListenItemFrameWnd*>(apptest::FrameOf(listen)) : nullptr;
    switch (road->stage.load()) {
      case 0:
        if (FrameSkeleton* listFrame = list != nullptr ? apptest::FrameOf(list) : nullptr) {
          if (CControlUI* action = listFrame->PaintManager().FindControl("Action")) {
            road->actionText = action->GetText();
            road->stage = 1;
            TNotifyUI open;
            open.sType = DUI_MSGTYPE_CLICK;
            open.pSender = action;
            listFrame->Notify(open);  // runs the download window's modal loop
          }
        }
        break;
      case 1:
        if (window != nullptr) {
          road->items = window->ItemCount();
          if (CControlUI* node = window->PaintManager().FindControl("TreeChild_5")) {
            road->stage = 2;
            TNotifyUI choose;
            choose.sType = DUI_MSGTYPE_SELECTCHANGED;
            choose.pSender = node;
            window->OnSelectChanged(choose);
          }
        }
        break;
      case 2:
        if (window != nullptr) {
          CControlUI* start = window->PaintManager().FindControl("btnStartRecord");
          if (start != nullptr && start->IsVisible()) {
            road->stage = 3;
            TNotifyUI press;
            press.sType = DUI_MSGTYPE_CLICK;
            press.pSender = start;
            window->Notify(press);
          }
        }
        break;
      case 3:
        if (window != nullptr) {
          CControlUI* node = window->PaintManager().FindControl("TreeChild_5");
          const std::string stars = node != nullptr ? std::string(node->GetForeImage()) : "";
          std::vector<std::string> scripts = PageScripts();
          const bool scoreShown = std::any_of(scripts.begin(), scripts.end(), [](const std::string& s) {
            return s.rfind("showScore(", 0) == 0;
          });
          if (Int("select count(*) from HistoryScore where ItemID in (select ItemID from Item where PublishID = "
                  "'R_1')") == 1 &&
              stars.find("star_") != std::string::npos && stars.find("star_0.") == std::string::npos && scoreShown) {
            // The stars of the score, once the result view has summed the item's tasks, and the
            // score in the item's page once it has loaded.
            road->stars = true;
            road->scripts = std::move(scripts);
            road->stage = 4;
            ::DestroyWindow(listen);
            if (list != nullptr) ::PostMessage(list, WM_CLOSE, 0, 0);
          }
        }
        break;
      default:
        return;
    }
    CMessageWindow::PostDelayed(nullptr, 50, drive);
  };

  OnUi([&] {
    CConfigTable::SetGuideShown("Translate");
    CMainFrameWnd* frame = OpenMainWithController();
    ASSERT_NE(frame, nullptr);

    // The tab: its page and controller, a column, the unit's work button.
    ASSERT_TRUE(OpenTabColumn(frame, "Listen", "Book A"));
    ASSERT_NE(dynamic_cast<CListenWndController*>(frame->Pages().Current()), nullptr);
    CControlUI* work = frame->PaintManager().FindControl("Listen_WorkItem_7301");
    ASSERT_NE(work, nullptr) << "the unit row names its work button by the unit paper";
    CMessageWindow::Post(nullptr, drive);
    TNotifyUI click;
    click.sType = DUI_MSGTYPE_CLICK;
    click.pSender = work;
    frame->RouteNotify(click);
    ASSERT_TRUE(PumpUntil([&] { return road->stage.load() == 4; }, 120))
        << "stage " << road->stage.load() << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
    // The main window's upload loops: the score reported, the recording and its result stored.
    EXPECT_TRUE(PumpUntil([&] {
      return Int("select count(*) from RecDataForUpload where IsUploadRec = 1 and IsUploadData = 1 and "
                 "IsUploadXml = 1") == 1;
    }, 60))
        << Text("select IsUploadRec || ',' || IsUploadData || ',' || IsUploadXml || ' retry ' || Retry || ' ids ' || "
                "Upload_File_Id || ',' || Detail_file_id from RecDataForUpload")
        << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
    student_->active.store(false);
  });
  ASSERT_EQ(road->stage.load(), 4);
  EXPECT_EQ(road->actionText, "开始练习");
  EXPECT_EQ(host.DownloadCount(archivePath), 1);
  EXPECT_EQ(Int("select count(*) from Paper where Publish_no = '7301'"), 1);
  EXPECT_EQ(road->items, 7);
  EXPECT_EQ(Int("select count(*) from MarkLog"), 1);
  EXPECT_EQ(Int("select count(*) from RecDataForUpload"), 1);
  const double score = std::stod(Text("select Score from HistoryScore where ItemID in (select ItemID from Item where "
                                      "PublishID = 'R_1')"));
  const double full = std::stod(Text("select MaxScore from HistoryScore where ItemID in (select ItemID from Item "
                                     "where PublishID = 'R_1')"));
  EXPECT_GT(score, 0);
  EXPECT_TRUE(road->stars);
  // The page shows the stored score as a percentage of the item's full marks.
  ASSERT_GT(full, 0);
  char expected[64];
  std::snprintf(expected, sizeof(expected), "showScore( 100, %.02f, 1)", score / full * 100);
  EXPECT_NE(std::find(road->scripts.begin(), road->scripts.end(), std::string(expected)), road->scripts.end())
      << expected << " not among " << road->scripts.size() << " page scripts";

  // The route the recording took, and no other.
  int domarks = 0;
  for (const auto& entry : std::filesystem::directory_iterator(records.path())) {
    if (entry.path().filename().string().find(".copydata.") == std::string::npos) continue;
    domarks += testutil::ReadText(entry.path().string()).find("domark") != std::string::npos ? 1 : 0;
  }
  std::size_t streamed = 0;
  for (const auto& f : stream_.Frames()) streamed += f.body.size();
  switch (route) {
    case ListenRoute::kEngineHost:
      EXPECT_EQ(domarks, 1);
      EXPECT_EQ(streamed, 0u);
      break;
    case ListenRoute::kStream:
      EXPECT_EQ(domarks, 0);
      EXPECT_GT(streamed, 3200u) << "the reading reached the stream server";
      EXPECT_NE(Log().find("Send task to engine(online stream)"), std::string::npos);
      EXPECT_EQ(Log().find("Send task to engine(online file)"), std::string::npos);
      break;
    case ListenRoute::kOnlineFile:
      EXPECT_EQ(domarks, 0);
      EXPECT_NE(Log().find("Send task to engine(online file)"), std::string::npos);
      ASSERT_EQ(online_->Marks().size(), 1u);
      break;
  }

  // The upload: the score reported once, the recording in the store. The recording the upload
  // row names goes up from the upload loop with its result, under ids the service reserved; the
  // online file route had already put it there (encoded) to score it, and the report names that
  // address instead.
  const std::vector<fake::ServiceCall> syncs = service_->Calls("m/audio/sync-v2");
  ASSERT_EQ(syncs.size(), 1u);
  EXPECT_EQ(syncs[0].Param("set_id"), "7301");
  const std::string file = Text("select FilePath from RecDataForUpload");
  EXPECT_EQ(file.rfind("R_1_", 0), 0u) << file;
  const std::string recorded = testutil::ReadText(dir_ + "/userdata/record/" + file);
  ASSERT_GT(recorded.size(), 44u) << file;
  std::string objects;
  bool wavStored = false;
  for (const std::string& key : store_->Keys()) {
    const std::optional<fake::StoredObject> object = store_->Object(key);
    objects += " " + key + ":" + std::to_string(object->content.size());
    wavStored |= object->content == recorded;
  }
  if (route == ListenRoute::kOnlineFile) {
    ASSERT_EQ(store_->Keys().size(), 1u) << objects;
    const std::string key = store_->Keys()[0];
    EXPECT_EQ(store_->Object(key)->content.rfind("OggS", 0), 0u) << "the scoring route's encoded upload";
    // The address of the service's decoded copy: the stored name with ".wav" for ".ogg".
    const std::string wavKey = key.substr(0, key.size() - 4) + ".wav";
    const std::string address = syncs[0].Param("upload_file_url");
    EXPECT_EQ(address.substr(address.size() > wavKey.size() ? address.size() - wavKey.size() : 0), wavKey) << address;
  } else {
    EXPECT_TRUE(wavStored) << "the recording (" << recorded.size() << " bytes) is not in the store:" << objects;
    EXPECT_EQ(store_->Keys().size(), 2u) << "the recording and its result:" << objects;
    const std::vector<std::string> keys = store_->Keys();
    EXPECT_TRUE(std::any_of(keys.begin(), keys.end(), [this](const std::string& key) {
      return store_->Object(key)->content == kResultXml;
    })) << "the result is not in the store:" << objects;
    EXPECT_FALSE(syncs[0].Param("upload_file_id").empty());
    EXPECT_NE(syncs[0].Param("upload_file_id"), syncs[0].Param("detail_file_id"));
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, ListenRoadTest,
                         ::testing::Values(ListenRouteCase{"EngineHost", ListenRoute::kEngineHost},
                                           ListenRouteCase{"Stream", ListenRoute::kStream},
                                           ListenRouteCase{"OnlineFile", ListenRoute::kOnlineFile}),
                         [](const ::testing::TestParamInfo<ListenRouteCase>& info) { return info.param.name; });

// The classroom tab's road on the program's own windows: the tab's column shows the lesson's
// tile, its click asks the main window for the lesson (1271), which opens the real lesson window
// resumed at the page stored on the service; the student turns a page and closes it (1228): the
// main window closes the lesson, whose progress goes to "user/set-record" (two of three pages,
// at most 100), and its 1272 refills the tab with the new completion.
TEST_F(MainWindowRoadTest, ClassroomTabOpensALessonThatResumesAndReportsItsProgress) {
  fake::UserRecordRoutes records(*service_);
  context_.networkTest = NetworkTest([] { return true; });  // the run's, which its services carry
  context_.session.SetToken("tok-class");  // the run's session, which the lesson's services carry
  ResourceRow account;
  account.ID = "class-item";
  account.ResID = "class-res";
  context_.resourceRows.SetCurrentUserInfo(account);
  InstallListenClassServices(SignedRequests(&context_.session, nullptr, nullptr, &context_.networkTest),
                             context_.listenClass,
                             context_.listenClassSteps);  // the lesson's prefetch
  ASSERT_EQ(CBaseOpr::execSql("insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, [Order], "
                              "Hide, IsPaperNew, Show) values ('class-res', '7401', '108', 'Book A', 'Lesson one', 0, 0, "
                              "0, 1)"),
            1);
  // The lesson's package is in place and unpacked.
  std::filesystem::create_directories(dir_ + "/load");
  std::ofstream(dir_ + "/load/7401.zip") << "zip";
  const std::string data = scratch_ + "/data/";
  std::filesystem::create_directories(data + "7401/html");
  std::ofstream(data + "7401/html/p1.html") << "<html></html>";
  // The second page's speaking task and its reference text.
  std::filesystem::create_directories(data + "7401/Score_Content");
  std::ofstream(data + "7401/Score_Content/7401_E1_1.txt") << "Good morning";
  context_.config.Update([&](ProgramConfig& c) { c.dataFolder = data.c_str(); });
  for (const char* id : {"p1", "p2", "p3"}) {
    PptPageRow page;
    page.PptID = "7401";
    page.Id = id;
    page.Caption = id;
    page.Html = CString(id) + ".html";
    if (std::string(id) == "p2") page.Ppr = R"([{"html_id":"t1","name":"7401_E1_1.ppr","category":"read_chapter"}])";
    ASSERT_EQ(CPptPageTable::insertPage(page), 1);
  }
  // The recorder on the fake microphone; the scripted engine host scores the recording 4.
  itemtest::UseFakeMicSaying(scratch_ + "/answer.wav", itemtest::SilentWav(1500), dir_);
  testutil::ScratchDir marks("/tmp/vek-class-road-XXXXXX");
  const DWORD hostPid = itemtest::StartScriptedHost(
      marks.path(), "0\t4.0\tread_chapter\t<?xml version=\"1.0\"?><xml_result><read_chapter version=\"7.1\"><rec_paper>"
                    "<read_chapter total_score=\"4\" integrity_score=\"5\" accuracy_score=\"4\" fluency_score=\"3.5\" "
                    "standard_score=\"4\"><sentence><word content=\"Good\" total_score=\"4.5\"/><word "
                    "content=\"morning\" total_score=\"3.5\"/></sentence></read_chapter></rec_paper></read_chapter>"
                    "</xml_result>\n");
  ASSERT_NE(hostPid, 0u);
  context_.scoreRoute.SetStreamScoreOn(false);
  ASSERT_EQ(
      TipsRecords::SetUserRecord(context_.services.requests, "p2", "Listen_Class_Last_Page_7401", true, "class-res"),
      0);

  CMainFrameWnd* frame = OpenMainWithController();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(OpenTabColumn(frame, "ListenClass", "Book A"));
  ASSERT_NE(dynamic_cast<CListenClassWndController*>(frame->Pages().Current()), nullptr);
  auto rate = [frame] {
    CControlUI* tile = static_cast<CContainerUI*>(frame->PaintManager().FindControl("ListenClass_List"))->GetItemAt(0);
    CControlUI* text = tile != nullptr ? frame->PaintManager().FindSubControlByName(tile, "complete_rate") : nullptr;
    return text != nullptr ? std::string(text->GetText()) : std::string();
  };
  EXPECT_EQ(rate(), "完成度: 0%");

  CControlUI* tile = frame->PaintManager().FindControl("ListenClass_WorkItem_7401");
  ASSERT_NE(tile, nullptr);
  TNotifyUI click;
  click.sType = DUI_MSGTYPE_CLICK;
  click.pSender = tile;
  frame->RouteNotify(click);
  HWND lessonWindow = nullptr;
  ASSERT_TRUE(PumpUntil([&] { return (lessonWindow = ::FindWindow("NorvaneClassroomMainFrame", nullptr)) != nullptr; }))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  auto* lesson = dynamic_cast<CClassroomMainFrame*>(apptest::FrameOf(lessonWindow));
  ASSERT_NE(lesson, nullptr);
  EXPECT_EQ(lesson->CurrentPage(), "p2") << "resumed at the stored page";
  EXPECT_EQ(ListenClassUtil::GetLastUsedClass(context_.listenClass), "7401");

  // The page's speaking task: recorded, stopped under the shield and the loading window, scored by
  // the engine host, shown on the result page (read and closed by its page from inside its modal
  // loop), and the shield gone.
  ::SendMessage(lessonWindow, WM_CLASS_RECORD, msgpayload::PackText<WM_CLASS_RECORD>("t1"), 0);
  ASSERT_NE(lesson->CurrentTask(), nullptr);
  struct Result {
    std::vector<std::string> scripts;
    bool shown = false;
    bool over = false;
  };
  auto result = std::make_shared<Result>();
  std::function<void()> closeResult;
  closeResult = [result, &closeResult] {
    if (result->over) return;
    if (HWND page = ::FindWindow("NorvVekWebResultWnd", nullptr)) {
      result->scripts = dynamic_cast<CWebResultWnd*>(apptest::FrameOf(page))->Scripts();
      result->shown = true;
      result->over = true;
      ::PostMessage(page, WM_CLASS_CLOSE_RESULT, 0, 0);
      return;
    }
    CMessageWindow::PostDelayed(nullptr, 50, closeResult);
  };
  CMessageWindow::Post(nullptr, closeResult);
  ::SendMessage(lessonWindow, WM_CLASS_STOP_RECORD, msgpayload::PackText<WM_CLASS_STOP_RECORD>("p2.mp3"), 0);
  ASSERT_TRUE(PumpUntil([&] { return result->shown; }))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  result->over = true;
  ASSERT_EQ(result->scripts.size(), 3u);
  EXPECT_EQ(result->scripts[0], "setData('80','100', '80', '70', '80')");
  EXPECT_EQ(result->scripts[1].rfind("showEssay_2(\"Good\\u0001", 0), 0u) << result->scripts[1];
  EXPECT_EQ(result->scripts[2].rfind("setResultRecord(\"", 0), 0u) << result->scripts[2];
  EXPECT_EQ(lesson->CurrentTask(), nullptr);
  EXPECT_TRUE(PumpUntil([] { return ::FindWindow(nullptr, "挡板") == nullptr; })) << "the shield closes";
  itemtest::StopScriptedHost(hostPid);
  winmm::UseSystemDevices();
  ::SendMessage(lessonWindow, WM_KEYUP, 39, 0);
  EXPECT_EQ(lesson->CurrentPage(), "p3");

  apptest::PostClick(lesson->PaintManager(), "CloseBtn");
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(lessonWindow); })) << "the main window closes the lesson";
  ASSERT_TRUE(PumpUntil([&] { return !records.Content("class-res", "Listen_Class_Complete_Rate", "4").empty(); }));
  ClassProgressMap stored;
  ASSERT_TRUE(ListenClassRecord::Read(records.Content("class-res", "Listen_Class_Complete_Rate", "4").c_str(), stored));
  ASSERT_EQ(stored.count("7401"), 1u);
  EXPECT_NEAR(stored["7401"].complete, 200.0 / 3, 1e-9);
  EXPECT_LE(stored["7401"].complete, 100);
  EXPECT_EQ(records.Content("class-res", "Listen_Class_Last_Page_7401", "4"), "p3");
  EXPECT_TRUE(PumpUntil([&] { return rate() == "完成度: 67%"; })) << "1272 refilled the tab: " << rate();
  EXPECT_TRUE(::IsWindowVisible(main_));

  student_->active.store(false);
  context_.resourceRows.SetCurrentUserInfo(ResourceRow{});
  context_.session.SetToken("");
}

}  // namespace
