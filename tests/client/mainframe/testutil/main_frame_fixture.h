#pragma once
// Test fixture of the main window and the start-up window: a program folder with a copy of the
// built database (DbFixture), the shipped skin, the window kit's harness with its manual clock,
// and a window factory that records what the windows ask of it. Every service address (the
// built-in base the signed requests read until the run's configuration holds one, the built-in
// object-store configuration, the content network probe) points at a closed loopback port; tests
// that talk to the fake service set their run's base address (config_.requestBase) after this
// SetUp.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/engine_choice_record.h"
#include "client/core/homework_time.h"
#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "client/core/machine_facts.h"
#include "client/core/main_window_timers.h"
#include "client/core/product_texts.h"
#include "client/core/service_texts_record.h"
#include "client/core/timer_config_record.h"
#include "client/core/vek_global.h"
#include "client/db/resource_rows.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/ui/dialog_builder_callback.h"
#include "tests/client/server/testutil/closed_service.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/mainframe/controller_factory.h"
#include "client/ui/frame_makers.h"
#include "platform/dui/harness.h"

namespace mainframetest {

// Published windows, mutexes and the user's folders stay private to this test program.
inline const bool kIsolatedUserFolders = [] {
  ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);
  return true;
}();

// The window factory of the tests: every call is recorded as a line. A pool job closes the
// loading window from its own thread (a score sync ends so), so lines are added under a lock.
class RecordingFrames : public IWindowOpeners {
 public:
  int ShowLoading(HWND, int, int) override { return 0; }
  int CloseLoading(int code) override {
    Record("CloseLoading " + std::to_string(code));
    return 0;
  }
  HWND OpenLoadingWindow() override { return loadingWindow; }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowWarning(HWND, int, const std::string& text, int displayMs, int, int) override {
    Record("ShowWarning " + text + " " + std::to_string(displayMs));
  }
  void ShowTranslationGuide(HWND) override {}
  int ShowConfirm(HWND owner, const std::string& text, const std::string& b1, const std::string& b2, int, int,
                  int) override {
    confirmOwner = owner;
    Record("ShowConfirm " + text + " " + b1 + " " + b2);
    return confirmAnswer;
  }
  DuiLib::CWindowWnd* ShowInfo(HWND, const std::string& text, const RECT*, const std::string& button, int, int, int,
                               bool, bool modal) override {
    Record("ShowInfo " + text + " " + button + (modal ? " modal" : ""));
    if (duringInfo) duringInfo();  // what the user does while a modal box shows
    return nullptr;
  }
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts, const std::vector<int>&,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    simpleOwner = owner;
    std::string line = opener;
    for (const std::string& t : texts) line += " " + t;
    Record(line);
    return 0;
  }
  HWND OpenMainFrame() override {
    ++mainOpened;
    Record("OpenMainFrame");
    return nullptr;
  }
  void Shutdown(bool relogin) override { Record(std::string("Shutdown ") + (relogin ? "relogin" : "")); }
  // Outside pages go to the test's opener when it set one, else to the desktop's.
  bool OpenWebPage(const std::string& url) override { return webPages ? webPages(url) : IWindowOpeners::OpenWebPage(url); }

  void Record(std::string line) {
    std::lock_guard<std::mutex> lock(callsMu);
    calls.push_back(std::move(line));
  }

  std::mutex callsMu;
  std::vector<std::string> calls;
  std::function<void()> duringInfo;
  std::function<bool(const std::string& url)> webPages;
  int mainOpened = 0;
  HWND simpleOwner = nullptr;  // the owner of the last simple frame opened
  int confirmAnswer = 1;
  HWND confirmOwner = nullptr;
  HWND loadingWindow = nullptr;
};

class MainFrameFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    SetLogLevel(0);
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    closedService_.emplace(config_);  // no request of these tests leaves the machine
    services_ = JobServices();
    services_.mainWindow = &mainWindow_;
    scoreRoute_.SetStreamScoreOn(false);
    services_.scores.route = &scoreRoute_;  // the run's route record (its score-while-recording switch)
    services_.tables.homeworkScoreTables = &homeworkTables_;  // the run's switch, as the start-up fills it
    // Pool jobs a test started may ask after the test has ended: they read the flag, not the
    // fixture.
    services_.requests.isNetworkAvailable = [flag = online_.value] { return flag->load(); };
    // The pages send their signed requests through the services, as the start-up fills them, to
    // the base address of the run's configuration (none set: the closed built-in one).
    // They carry the run's network test, which follows the same flag.
    servertest::FillSignedRequests(services_.requests, &session_, &config_, nullptr, &network_);
    services_.accounts.rows = &resourceRows_;
    services_.requests.rows = &resourceRows_;
  }
  void TearDown() override {
    if (::IsWindow(main_)) ::DestroyWindow(main_);
    ui_.PumpUntilIdle();
    // A pool job the test started (a record stored later, a list fetched) runs against this
    // test's tables: it ends before they are closed, not in the next test's (bounded: a job that
    // waits on a service fails fast on the closed one).
    for (int i = 0; i < 1000 && !VekGlobal::GetThreadPool().Idle(); ++i) {
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The browser control needs the browser loop these tests do not run: a test that registered
    // the client's own controls leaves none behind (the home page's layout holds browsers).
    SetOwnControlFactory("Cef", nullptr);
    closedService_.reset();
    DbFixture::TearDown();
  }

  // A main window as the window factory makes it: the product title, 960 x 630, with the openers
  // over mainOpeners_ (the fixture's recorder when none is set). The calls of its initialisation
  // are dropped from the record.
  CMainFrameWnd* OpenMain() {
    services_.requests.session = mainSession_;
    // The upload loops send through the score services' copy, as the start-up copies them in.
    services_.requests.config = &config_;
    services_.requests.texts = &texts_;  // the announcements its start-up notices show
    services_.scores.requests = services_.requests;
    auto* frame = new CMainFrameWnd(*mainFeeds_, services_, MainOpeners(), config_, *mainHomeworkTime_, *mainRun_,
                                    timers_, *mainSession_, *mainMakers_, *mainControllerMakers_);
    main_ = frame->Create(nullptr, ProductTexts::Name().GetString(), WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0,
                          960, 630);
    EXPECT_NE(main_, nullptr);
    // The start-up continuation (its timer) opens the home tab: a test that wants it arms the
    // timer again, the others keep the page they put in place while the clock advances.
    ::KillTimer(main_, main_timers::kStartupNotices);
    ui_.PumpUntilIdle();
    // Window initialisation opens the (hidden) district window: the tests look at what follows.
    frames_.calls.clear();
    return frame;
  }
  // The openers the main window and the pages a test makes itself get.
  WindowOpeners MainOpeners() {
    return WindowOpeners(mainOpeners_ != nullptr ? mainOpeners_ : &frames_, &mainWindow_);
  }
  // The open main window goes; a new one opens through the recorder.
  CMainFrameWnd* ReopenMain(IWindowOpeners& openers) {
    if (::IsWindow(main_)) ::DestroyWindow(main_);
    ui_.PumpUntilIdle();
    mainOpeners_ = &openers;
    return OpenMain();
  }
  DuiLib::CControlUI* Find(CMainFrameWnd* frame, const char* name) { return frame->PaintManager().FindControl(name); }
  bool Visible(CMainFrameWnd* frame, const char* name) {
    DuiLib::CControlUI* c = Find(frame, name);
    return c != nullptr && c->IsVisible();
  }
  std::string TextOf(CMainFrameWnd* frame, const char* name) {
    DuiLib::CControlUI* c = Find(frame, name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }

  DuiLib::CUiHarness ui_;
  std::optional<ClosedServiceAddresses> closedService_;
  RecordingFrames frames_;
  // The main window's openers when not the recorder above (set before OpenMain).
  IWindowOpeners* mainOpeners_ = nullptr;
  // The feeds of the test's run, handed to the main windows it opens (a test that installs the
  // program's makers points mainFeeds_ at its context's, as the program's window gets those).
  MainFrameFeeds feeds_;
  MainFrameFeeds* mainFeeds_ = &feeds_;
  // The registry of frame makers of the test's run, likewise (the context's where mainFeeds_ is):
  // the main window's menu, pages and page links use it.
  FrameMakers makers_;
  FrameMakers* mainMakers_ = &makers_;
  // The registry of page controller makers of the test's run, likewise: the main window's pages
  // are made and recognised from it, and its page links register the main window's own pages in it.
  ControllerMakers controllerMakers_;
  ControllerMakers* mainControllerMakers_ = &controllerMakers_;
  // The homework use-time keeper of the test's run, likewise (the context's where mainFeeds_ is).
  CHomeworkTime homeworkTime_;
  CHomeworkTime* mainHomeworkTime_ = &homeworkTime_;
  // The run's shared flags, likewise (the closing flag, the upload loops' ended flags, the item
  // windows' flag).
  RunState run_;
  RunState* mainRun_ = &run_;
  // The services of the test's run the main windows it opens get (their parts, pages and jobs).
  JobServices services_;
  ScoreRouteRecord scoreRoute_;
  // The run's program configuration the main window is made with.
  ProgramConfigRecord config_;
  // The run's texts from the service (the announcements the main window shows and empties).
  ServiceTextsRecord texts_;
  // The run's timer periods the main window is made with (the built-in ones unless a test sets
  // them).
  TimerConfigRecord timers_;
  // The run's machine facts the menu is handed (its log upload's feedback).
  MachineFactsRecord facts_;
  // The run's engine choice the menu's dialogs are handed.
  EngineChoiceRecord engineChoice_;
  // The run's signed-in session the main window reads (the context's where a test points it there).
  SignedInSessionRecord session_;
  SignedInSessionRecord* mainSession_ = &session_;
  // The run's resource rows (their active item the session's), which the services carry.
  ResourceRows resourceRows_{&session_};
  HWND main_ = nullptr;
  // The run's main window's record: the main window notes itself in it through its openers, and
  // the pages, parts and jobs read it (the services carry it too).
  MainWindowRecord mainWindow_;
  // Whether the network counts as available; shared with the services the fixture installs.
  struct SharedFlag {
    std::shared_ptr<std::atomic<bool>> value = std::make_shared<std::atomic<bool>>(true);
    SharedFlag& operator=(bool on) {
      value->store(on);
      return *this;
    }
    operator bool() const { return value->load(); }
  } online_;
  // The run's network test the services carry: up while the flag is.
  NetworkTest network_{[flag = online_.value] { return flag->load(); }};
};

}  // namespace mainframetest
