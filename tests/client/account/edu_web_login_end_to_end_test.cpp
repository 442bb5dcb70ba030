// The education platform's web login as the program runs it: the login window's choice page opens
// the web login window through the window factory, the headless browser engine loads the sign-in
// address in its "CefContent", and the test, as the page the platform returns to, calls the bridge
// function "EduExtLogin". The login window then signs in at the fake service. Calls from another
// origin, or from a browser outside the web login window, change nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/account/account_frame_makers.h"
#include "client/frame/message_frame_makers.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "tests/client/account/testutil/login_fixture.h"
#include "client/app/frame_factory.h"
#include "client/server/signed_requester.h"
#include "tests/client/server/testutil/signed_requests.h"
#include "client/ui/frame_makers.h"
#include "tests/client/ui/testutil/browser_fixture.h"

using namespace DuiLib;

namespace {

constexpr char kSignInPage[] = "https://sso.example.cn/sso/login";
constexpr char kReturnPage[] = "https://return.example.cn/edu/back.html?region=vz";
// Another page the bridge serves (a product page), which is no sign-in return page.
constexpr char kOtherPage[] = "https://web.example.cn/edu/back.html?region=vz";

class EduWebLoginEndToEndTest : public logintest::LoginFixture {
 protected:
  void SetUp() override {
    LoginFixture::SetUp();
    frameFactory_.UseFrameMakers(&makers_);
    openers_ = WindowOpeners(&frameFactory_);
    // The requests on the UI thread wait in the loading window of the test's factory, as the
    // run's requester's do.
    requester_ = SignedRequester({&session_, &config_, openers_});
    services_.requests = RequesterRequests(requester_);
    RegisterMessageFrameMakers(makers_);
    CLoginFrame::RegisterMaker(makers_, services_, run_, session_, openers_, facts_, config_, signInOrigins_,
                               KeepStartupJobs());
    RegisterAccountFrameMakers(makers_, session_, openers_, services_.requests, services_);
    makers_.Register("CStartupFrameWnd", [this](const FrameArgs&) {
      ++startupOpened_;
      return MadeFrame{};
    });
    config_.Update([](ProgramConfig& c) {
      c.loginPages.eduLoginProduction = kSignInPage;
      c.loginPages.eduNextPage[0] = kReturnPage;
      c.loginPages.eduNextPage[1] = "https://return.example.cn/edu/back.html?region=kq";
    });

    auto engine = std::make_unique<cef::HeadlessEngine>();
    engine_ = engine.get();
    ASSERT_TRUE(cef::InstallEngine(std::move(engine)));
    cef::SetPageSideApp(new browsertest::PageApp);
    // Both hosts are product web hosts the bridge serves; only one is a sign-in return origin.
    cef::SetBridgeOrigins({"", {"https://return.example.cn", "https://web.example.cn"}});
    cef::SetLogSink([](cef_log_severity_t, const std::string&) {});
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    engineUp_ = true;
    RegisterOwnControls(nullptr, nullptr, nullptr, &signInOrigins_);  // the origins the login window sets
    // The browser controls' UI-thread loop is this thread's (its messages run in the pumps).
    loop_ = std::make_unique<CMainMessageLoopWin>();
  }
  void TearDown() override {
    StopTicking();
    if (::IsWindow(outside_)) ::DestroyWindow(outside_);
    if (HWND web = ::FindWindow("CEduExtLoginFrame", nullptr)) ::DestroyWindow(web);
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    outsideFrame_.reset();
    if (engineUp_) CefShutdown();
    loop_.reset();
    cef::SetBridgeOrigins({});
    cef::SetLogSink(nullptr);
    SetOwnControlFactory("Cef", nullptr);
    CSrvInterface::uiStarted = false;
    LoginFixture::TearDown();
  }

  // The sign-in's worker waits on the manual clock while the UI thread sits in the loading
  // window's own loop: from here on the clock moves by itself (10 ms a real millisecond, for at
  // most 20 s of real time).
  void StartTicking() {
    if (ticker_.joinable()) return;
    ticking_.store(true);
    ticker_ = std::thread([this] {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (ticking_.load() && std::chrono::steady_clock::now() < until) {
        ui_.Clock().Advance(10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  void StopTicking() {
    ticking_.store(false);
    if (ticker_.joinable()) ticker_.join();
  }

  // Runs body inside the UI thread's loop (the browser controls hand their events to it).
  void OnUi(const std::function<void()>& body) {
    loop_->PostClosure([&] {
      body();
      ::PostQuitMessage(0);
    });
    loop_->Run();
  }

  // Handles the UI thread's messages, and what the engine sent back, until pred holds (at most ms
  // of real time).
  bool PumpUntil(const std::function<bool()>& pred, int ms = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      engine_->Flush();
      ui_.PumpUntilIdle();
      ui_.Clock().Advance(10);
    }
    return true;
  }

  // The login window as the program opens it, on its choice page.
  void OpenLoginOnChoicePage() {
    SetSettings(R"({"pc_device_number":"0","mobile_login_education":"1","mobile_login_education_vz":"1"})");
    openers_.OpenLogin(0, "");
    ui_.PumpUntilIdle();
    hwnd_ = ::FindWindow("NorvLoginWnd", nullptr);
    ASSERT_NE(hwnd_, nullptr);
    frame_ = dynamic_cast<CLoginFrame*>(frametest::FrameOf(hwnd_));
    ASSERT_NE(frame_, nullptr);
    RunStartupJobs();
    FollowLink("login_frame", "reg_link", 1);
    ASSERT_EQ(frame_->CurrentTab(), 10);
    ASSERT_TRUE(Visible("login_edu_vz"));
  }

  // "login_edu_vz": the web login window opens with its browser on the sign-in address; returns
  // the browser's id (0 on failure).
  int OpenWebLogin() {
    Click("login_edu_vz");
    web_ = ::FindWindow("CEduExtLoginFrame", nullptr);
    EXPECT_NE(web_, nullptr);
    if (web_ == nullptr) return 0;
    FrameSkeleton* skeleton = frametest::FrameOf(web_);
    EXPECT_NE(skeleton, nullptr);
    if (skeleton == nullptr) return 0;
    CControlUI* content = skeleton->PaintManager().FindControl("CefContent");
    auto* browser = content != nullptr ? static_cast<CCefBrowserUI*>(content->GetInterface("CefBrowser")) : nullptr;
    EXPECT_NE(browser, nullptr) << "the layout's CefContent is a browser";
    if (browser == nullptr) return 0;
    const std::string wanted = std::string(kSignInPage) + "?nextpage=";
    EXPECT_TRUE(PumpUntil([&] {
      return browser->GetBrowser() != nullptr && engine_->State(browser->GetBrowser()->GetIdentifier()).url.rfind(wanted, 0) == 0;
    })) << "the sign-in address is loaded";
    StartTicking();
    controls_.push_back(browser);
    return browser->GetBrowser() != nullptr ? browser->GetBrowser()->GetIdentifier() : 0;
  }

  // The page in browser id, at address, calls "EduExtLogin".
  cef::PageCall::Outcome SignInFromPage(int id, const std::string& address) {
    // The page moves on to address, as the platform sends the student back.
    CefRefPtr<CefBrowser> browser = Browser(id);
    EXPECT_TRUE(browser != nullptr);
    if (browser == nullptr) return cef::PageCall::kNoContext;
    browser->GetMainFrame()->LoadURL(address);
    EXPECT_TRUE(PumpUntil([&] { return engine_->State(id).url == address && engine_->State(id).pendingLoads == 0; }));
    return engine_->CallFunction(id, 0, "EduExtLogin",
                                 {CefV8Value::CreateString("uid-7"), CefV8Value::CreateString("zt-login"),
                                  CefV8Value::CreateString("suc-token")})
        .outcome;
  }

  CefRefPtr<CefBrowser> Browser(int id) {
    for (CCefBrowserUI* control : controls_) {
      if (control->GetBrowser() != nullptr && control->GetBrowser()->GetIdentifier() == id) return control->GetBrowser();
    }
    return nullptr;
  }

  // A browser in a plain window of the program (no web login window), showing address.
  int OutsideBrowser() {
    outsideFrame_ = std::make_unique<duitest::TestFrame>(R"(<VerticalLayout><Cef name="web"/></VerticalLayout>)",
                                                         &callback_);
    outside_ = outsideFrame_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 300);
    EXPECT_NE(outside_, nullptr);
    auto* browser = static_cast<CCefBrowserUI*>(outsideFrame_->pm.FindControl("web"));
    EXPECT_NE(browser, nullptr);
    if (browser == nullptr) return 0;
    EXPECT_TRUE(PumpUntil([&] { return browser->GetBrowser() != nullptr; }));
    controls_.push_back(browser);
    return browser->GetBrowser() != nullptr ? browser->GetBrowser()->GetIdentifier() : 0;
  }

  cef::HeadlessEngine* engine_ = nullptr;
  bool engineUp_ = false;
  std::atomic<bool> ticking_{false};
  std::thread ticker_;
  std::vector<CCefBrowserUI*> controls_;
  std::unique_ptr<CMainMessageLoopWin> loop_;
  // The test's own registry of frame makers and window factory: the windows and the requests'
  // loading windows open in it.
  FrameMakers makers_;
  CFrameFactory frameFactory_;
  SignedRequester requester_;  // the login's requests
  // The openers over the real factory the makers keep by reference.
  WindowOpeners openers_;
  int startupOpened_ = 0;
  HWND web_ = nullptr;
  HWND outside_ = nullptr;
  std::atomic<int> loginShownAtRequest_{-1};  // the login window's visibility when "user/login-zt" came
  std::unique_ptr<duitest::TestFrame> outsideFrame_;
  CDialogBuilderCallbackEx callback_;
};

TEST_F(EduWebLoginEndToEndTest, ReturnPageSignsInAndTheLoginWindowComesBack) {
  OnUi([&] {
    service_->AddRoute("user/login-zt", [this](const fake::ServiceCall&) {
      // The web window has closed by now: the login window is back.
      loginShownAtRequest_.store(::IsWindowVisible(hwnd_) ? 1 : 0);
      return fake::ServiceReply::Ok(R"({"token":"acc-1","expire":3600})");
    });
    service_->Script("user/info", {fake::ServiceReply::Ok(R"({"raw_phone":"13900002222","name":"小刚","user_type":7})")});
    ASSERT_NO_FATAL_FAILURE(OpenLoginOnChoicePage());
    ASSERT_TRUE(::IsWindowVisible(hwnd_));

    const int id = OpenWebLogin();
    ASSERT_NE(id, 0);
    EXPECT_TRUE(::IsWindowVisible(web_));
    EXPECT_FALSE(::IsWindowVisible(hwnd_)) << "the login window hides behind the web login";
    FrameSkeleton* web = frametest::FrameOf(web_);
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(std::string(web->PaintManager().FindControl("Title")->GetText()), "第三方账号登录");

    EXPECT_EQ(SignInFromPage(id, kReturnPage), cef::PageCall::kRan);
    ASSERT_TRUE(PumpUntil([&] { return service_->CallCount("user/info") >= 1 && startupOpened_ >= 1; }));
    ui_.PumpUntilIdle();

    auto calls = service_->Calls("user/login-zt");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].Param("user_id"), "uid-7");
    EXPECT_EQ(calls[0].Param("login"), "zt-login");
    EXPECT_EQ(calls[0].Param("suc_user_token"), "suc-token");
    EXPECT_EQ(loginShownAtRequest_.load(), 1);
    EXPECT_FALSE(::IsWindow(web_));
    EXPECT_EQ(service_->CallCount("user/info"), 1);
    EXPECT_EQ(startupOpened_, 1);
    UserRow stored = CUserTable::getUser("13900002222");
    EXPECT_EQ(stored.Account, "13900002222");
    EXPECT_EQ(stored.AutoLogin, 1);
    EXPECT_TRUE(stored.Password.IsEmpty());
    EXPECT_EQ(session_.Token(), "acc-1");
  });
}

TEST_F(EduWebLoginEndToEndTest, OtherOriginsAndOtherBrowsersChangeNothing) {
  OnUi([&] {
    service_->Script("user/login-zt", {fake::ServiceReply::Ok(R"({"token":"acc-1","expire":3600})")});
    service_->Script("user/info", {fake::ServiceReply::Ok(R"({"raw_phone":"13900002222","user_type":7})")});
    ASSERT_NO_FATAL_FAILURE(OpenLoginOnChoicePage());
    const int id = OpenWebLogin();
    ASSERT_NE(id, 0);

    struct Case {
      const char* what;
      bool outside;
      const char* page;
    } cases[] = {
        {"another origin in the web login window", false, kOtherPage},
        {"the return origin in a browser outside the web login window", true, kReturnPage},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const int browser = c.outside ? OutsideBrowser() : id;
      ASSERT_NE(browser, 0);
      // The bridge serves both pages; the call itself goes nowhere.
      EXPECT_EQ(SignInFromPage(browser, c.page), cef::PageCall::kRan);
      PumpUntil([] { return false; }, 300);  // everything it could have caused has run
      EXPECT_EQ(service_->CallCount("user/login-zt"), 0);
      EXPECT_TRUE(::IsWindow(web_));
      EXPECT_FALSE(::IsWindowVisible(hwnd_));
      EXPECT_TRUE(session_.Account().Account.IsEmpty());
      EXPECT_EQ(startupOpened_, 0);
      EXPECT_EQ(frame_->CurrentTab(), 10);
    }

    // The web login window itself, back on the return page, still signs in.
    EXPECT_EQ(SignInFromPage(id, kReturnPage), cef::PageCall::kRan);
    ASSERT_TRUE(PumpUntil([&] { return startupOpened_ >= 1; }));
    EXPECT_EQ(service_->CallCount("user/login-zt"), 1);
    EXPECT_FALSE(::IsWindow(web_));
  });
}

}  // namespace
