#pragma once
// Fixture of the login window's tests: a program folder with the shipped database, the fake
// vendor service on loopback as the service address ("config/apprt.cfg" names it), the window
// kit's harness on the manual clock, and a window factory that records what the login window
// opens (toasts, the start-up window, the privacy and web login windows, the loading window).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/account/login_frame.h"
#include "client/core/client_config.h"
#include "client/core/program_config.h"
#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "client/core/message_window.h"
#include "client/core/value_scrambler.h"
#include "client/core/vek_global.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/user_tables.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/server/srv_interface.h"
#include "client/core/service_texts_record.h"
#include "platform/dui/dui.h"
#include "platform/dui/harness.h"
#include "platform/win/file.h"
#include "platform/win/window.h"
#include "tools/fakeservice/signed_service.h"

namespace logintest {

// A plain window standing in for the windows the login window opens (privacy, web login).
class StandInWindow : public DuiLib::CWindowWnd {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "LoginTestStandIn"; }
  void OnFinalMessage(HWND) override { delete this; }
};

// The window factory as the login window sees it.
class LoginFrames : public IWindowOpeners {
 public:
  explicit LoginFrames(DuiLib::CUiHarness& ui) : ui_(ui) {}
  struct Call {
    std::string name;
    std::string text;
    int number = 0;
  };
  std::vector<Call> calls;
  int privacyResult = 1;              // what the privacy window closes with
  bool openWebLogin = true;           // OpenEduExtLogin makes a window
  HWND webLogin = nullptr;
  std::function<void()> onAnnouncement;
  std::atomic<bool> closeRequested{false};
  std::atomic<int> closeCode{0};  // the code the worker closed the loading window with

  int Count(const std::string& name) const {
    int n = 0;
    for (const Call& c : calls) n += c.name == name;
    return n;
  }
  std::string LastText(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->name == name) return it->text;
    }
    return "<none>";
  }

  // The loading window: the UI thread keeps running (and the clock moving) until a worker asks
  // to close it, at most 20 s of real time.
  int ShowLoading(HWND, int, int) override {
    calls.push_back({"ShowLoading"});
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!closeRequested.load() && std::chrono::steady_clock::now() < until) {
      ui_.PumpUntilIdle();
      ui_.Clock().Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const bool closed = closeRequested.exchange(false);
    return closed ? closeCode.load() : -1;
  }
  int CloseLoading(int code) override {
    closeCode.store(code);
    closeRequested.store(true);
    return 0;
  }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowWarning(HWND, int kind, const std::string& text, int, int, int) override {
    calls.push_back({"ShowWarning", text, kind});
  }
  void ShowTranslationGuide(HWND) override {}
  int Logout() override {
    calls.push_back({"Logout"});
    return 0;
  }
  DuiLib::CWindowWnd* OpenStartup() override {
    calls.push_back({"OpenStartup"});
    return nullptr;
  }
  int ShowSimple(const std::string& name, HWND, const std::vector<std::string>& texts, const std::vector<int>& numbers,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd** frame, HWND* window) override {
    calls.push_back({name, texts.empty() ? "" : texts.back(), numbers.empty() ? 0 : numbers[0]});
    if (name == "ShowAnnouncement" && onAnnouncement) onAnnouncement();
    if (name == "ShowPrivacy" && frame != nullptr) {
      auto* privacy = new StandInWindow;
      HWND hwnd = privacy->Create(nullptr, "", WS_POPUP, 0, 0, 0, 100, 100);
      ::PostMessage(hwnd, WM_CLOSE, static_cast<WPARAM>(privacyResult), 0);
      *frame = privacy;
      return 0;
    }
    if (name == "OpenEduExtLogin" && openWebLogin && window != nullptr) {
      auto* web = new StandInWindow;
      webLogin = web->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300);
      *window = webLogin;
      return 0;
    }
    return 0;
  }

 private:
  DuiLib::CUiHarness& ui_;
};

class LoginFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    win::CreateDirectories(dir_ + "/config");
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/config/apprt.cfg", R"({"servername":")" + service_->BaseUrl() + "\"}"));
    // The test environment: plain http to the fake is allowed.
    CConfigTable::SetValueNow("System", "EnvType", "1");
    config_.requestBase.Set(service_->BaseUrl().c_str());
    CSrvInterface::uiStarted = false;
    config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/data/").c_str(); });
    win::CreateDirectories(dir_ + "/data");
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();
    services_.requests.sendRequest = servertest::SignedSendOf(services_.requests);
    services_.requests.config = &config_;  // the run's one configuration, as the frame's
    services_.requests.texts = &texts_;    // the run's tips and announcements
    service_->Script("system/tips-config", {fake::ServiceReply::Ok(R"({"data":[]})")});
    SetSettings(R"({"pc_device_number":"0"})");
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    if (::IsWindow(frames_.webLogin)) ::DestroyWindow(frames_.webLogin);
    ui_.PumpUntilIdle();
    server_.Stop();
    service_.reset();
    DbFixture::TearDown();
  }

  // The service settings "system/config" answers (values are texts, as the service sends them),
  // read into the client settings at once.
  void SetSettings(const std::string& json) {
    service_->Script("system/config", {fake::ServiceReply::Ok(json)});
    config_.systemSettings.Set("");
    ClientConfig::GetSystemConfig(services_);
  }

  // Stores an account as the active one.
  static void StoreActiveUser(const std::string& account, const std::string& password, int savePwd, int autoLogin) {
    UserRow row;
    row.Account = account.c_str();
    row.Password = ValueScrambler::ScrambleValue(password.c_str());
    row.SavePwd = savePwd;
    row.AutoLogin = autoLogin;
    CUserTable::saveUser(row);
    CConfigTable::SetValueNow("System", "ActiveUser", account.c_str());
  }

  CLoginFrame* Open(int showMessage = 0, const std::string& message = "") {
    frame_ = new CLoginFrame(services_, run_, session_, WindowOpeners(&frames_), facts_, config_, signInOrigins_,
                             KeepStartupJobs());
    frame_->SetStartMessage(showMessage, message.c_str());
    hwnd_ = frame_->Create(nullptr, "NorvaneVek-登录", 0, 0, 0, 0, 0, 0);  // style 0, WS_EX_LEFT (0)
    EXPECT_NE(hwnd_, nullptr);
    frame_->CenterWindow();
    frame_->ShowWindow(true, true);
    ui_.PumpUntilIdle();
    return frame_;
  }
  // The login windows' start-up launcher: it keeps each start-up job for RunStartupJobs.
  CLoginFrame::JobLauncher KeepStartupJobs() {
    return [this](std::function<void()> job) { startupJobs_.push_back(job); };
  }
  // Runs the start-up jobs the window queued, here on the test thread, and the tasks they left.
  void RunStartupJobs() {
    auto jobs = std::move(startupJobs_);
    startupJobs_.clear();
    for (auto& job : jobs) job();
    ui_.PumpUntilIdle();
  }

  DuiLib::CControlUI* Control(const char* name) { return frame_->PaintManager().FindControl(name); }
  DuiLib::CControlUI* InPage(const char* page, const char* name) {
    auto& pm = frame_->PaintManager();
    return pm.FindSubControlByName(pm.FindControl(page), name);
  }
  std::string Text(const char* page, const char* name) {
    DuiLib::CControlUI* c = InPage(page, name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  void SetText(const char* page, const char* name, const std::string& text) {
    DuiLib::CControlUI* c = InPage(page, name);
    ASSERT_NE(c, nullptr) << name;
    c->SetText(text.c_str());
  }
  bool Selected(const char* name) {
    auto* option = static_cast<DuiLib::COptionUI*>(Control(name)->GetInterface("Option"));
    return option != nullptr && option->IsSelected();
  }
  bool Visible(const char* name) {
    DuiLib::CControlUI* c = Control(name);
    return c != nullptr && c->IsVisible();
  }
  // Clicks the named control of a page (the first of that name in the page).
  void ClickIn(const char* page, const char* name) {
    DuiLib::CControlUI* c = InPage(page, name);
    ASSERT_NE(c, nullptr) << name;
    auto& pm = frame_->PaintManager();
    pm.LayoutNow();
    const RECT& rc = c->GetPos();
    ui_.ClickAt(pm, POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    ui_.PumpUntilIdle();
  }
  void Click(const char* name) {
    ASSERT_TRUE(ui_.Click(frame_->PaintManager(), name)) << name;
    ui_.PumpUntilIdle();
  }
  // Sends the link notification of a marked-up text's first link, as a click on it does.
  void FollowLink(const char* page, const char* name, int index = 0) {
    DuiLib::CControlUI* c = page != nullptr ? InPage(page, name) : Control(name);
    ASSERT_NE(c, nullptr) << name;
    auto* text = static_cast<DuiLib::CTextUI*>(c);
    frame_->PaintManager().LayoutNow();
    ASSERT_GT(text->GetLinkCount(), index);
    frame_->PaintManager().SendNotify(c, DUI_MSGTYPE_LINK, static_cast<WPARAM>(index));
    ui_.PumpUntilIdle();
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  // The run's services the login windows get: the signed request to the fake service.
  JobServices services_;
  // The run's state the login windows get (the upload loops' ended flags).
  RunState run_;
  // The run's signed-in session the login windows write (a new one for each test).
  SignedInSessionRecord session_;
  MachineFactsRecord facts_;  // the sign-in requests' device id
  ProgramConfigRecord config_;  // the test switch of the help and education-cloud pages
  SignInReturnOrigins signInOrigins_;  // the pages the web login may hand a sign-in back from
  ServiceTextsRecord texts_;    // the tips the pages show, the announcements the window shows
  DuiLib::CUiHarness ui_;
  LoginFrames frames_{ui_};
  CLoginFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<std::function<void()>> startupJobs_;
};

}  // namespace logintest
