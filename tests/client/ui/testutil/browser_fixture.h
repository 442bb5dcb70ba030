#pragma once
// Test fixture of the browser controls: a running headless engine with the page bridge bound on
// every page, the UI thread's loop on the test thread, frames built with the client's builder
// callback (the browser tags registered), a scratch program folder for test.ini and a "common"
// folder of local pages that may call the bridge.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/item_window_kind_record.h"
#include "client/core/main_window_record.h"
#include "client/core/program_config.h"
#include "client/ui/bridge_render.h"
#include "client/ui/cef_browser_ui.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/main_message_loop.h"
#include "client/ui/own_controls.h"
#include "platform/cef/headless_engine.h"
#include "tests/platform/dui/testutil/kit.h"
#include "tests/platform/win/testutil/scratch.h"

namespace browsertest {

// The page side as the program's render application binds it.
class PageApp : public CefApp, public CefRenderProcessHandler {
 public:
  CefRefPtr<CefRenderProcessHandler> GetRenderProcessHandler() override { return this; }
  void OnContextCreated(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<CefV8Context> context) override {
    BindBridgeFunctions(context);
  }
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, CefProcessId,
                                CefRefPtr<CefProcessMessage> message) override {
    return HandleBrowserMessage(browser, message);
  }
  IMPLEMENT_REFCOUNTING(PageApp);
};

// Records the frame window's messages of interest (a filter sees them before the kit).
class MessageLog : public DuiLib::IMessageFilterUI {
 public:
  LRESULT MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, bool&) override {
    if (msg == WM_KEYUP) keyUps.push_back({wParam, lParam});
    return 0;
  }
  std::vector<std::pair<WPARAM, LPARAM>> keyUps;
};

class BrowserFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(commonDir());
    AppPaths::SetAppDirectoryForTest(dir_.path().c_str());
    auto engine = std::make_unique<cef::HeadlessEngine>();
    engine_ = engine.get();
    ASSERT_TRUE(cef::InstallEngine(std::move(engine)));
    cef::SetPageSideApp(new PageApp);
    cef::SetBridgeOrigins({commonDir(), {"https://svc.example.com"}});
    cef::SetLogSink([](cef_log_severity_t, const std::string&) {});
    ASSERT_TRUE(CefInitialize(CefMainArgs(), CefSettings(), nullptr, nullptr));
    RegisterOwnControls(&itemWindowKind_, &mainWindow_, &config_);
    loop_ = std::make_unique<CMainMessageLoopWin>();
  }
  void TearDown() override {
    CefShutdown();
    loop_.reset();
    cef::SetBridgeOrigins({});
    cef::SetLogSink(nullptr);
    cef::SetExternalOpener(nullptr);
    SetOwnControlFactory("Cef", nullptr);
    AppPaths::SetAppDirectoryForTest("");
  }

  // Runs body on the UI thread inside the loop; the frames it opened are closed after it.
  void OnUi(const std::function<void()>& body) {
    loop_->PostClosure([&] {
      body();
      CloseFrames();
      PostQuitMessage(0);
    });
    loop_->Run();
  }

  // Handles this thread's messages until pred holds (bounded); false when it never did.
  bool PumpUntil(const std::function<bool()>& pred, int ms = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
          PostQuitMessage(static_cast<int>(msg.wParam));
          return pred();
        }
        const MSG* outer = dispatching_;
        dispatching_ = &msg;
        DispatchMessage(&msg);
        dispatching_ = outer;
      }
      if (pred()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      WaitMessageTimeout(5);
    }
  }
  // Lets everything asked of the engine so far, and what it sent back, be handled.
  void Settle() {
    engine_->Flush();
    PumpUntil([] { return false; }, 30);
  }

  // A frame (no title: private to the test process) built from layout text.
  duitest::TestFrame* OpenFrame(const std::string& layout, int cx = 400, int cy = 300) {
    auto* f = new duitest::TestFrame(layout, &callback_);
    frames_.emplace_back(f);
    EXPECT_NE(f->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, cx, cy), nullptr);
    return f;
  }
  // The browser control of a frame once its browser has arrived.
  CCefBrowserUI* WaitForBrowser(duitest::TestFrame* frame, const char* name = "web") {
    auto* control = static_cast<CCefBrowserUI*>(frame->pm.FindControl(name));
    EXPECT_NE(control, nullptr);
    if (!control) return nullptr;
    EXPECT_TRUE(PumpUntil([&] { return control->GetBrowser() != nullptr; })) << "the browser arrives";
    return control;
  }
  static int BrowserId(CCefBrowserUI* control) {
    return control && control->GetBrowser() ? control->GetBrowser()->GetIdentifier() : 0;
  }
  // The browser of a frame's named browser control, 0 before it came.
  static int BrowserOf(DuiLib::CPaintManagerUI& pm, const char* name) {
    DuiLib::CControlUI* control = pm.FindControl(name);
    return BrowserId(control != nullptr ? static_cast<CCefBrowserUI*>(control->GetInterface("CefBrowser")) : nullptr);
  }
  // The address the engine shows in that control, "" before its browser came.
  std::string LoadedIn(DuiLib::CPaintManagerUI& pm, const char* name) {
    const int id = BrowserOf(pm, name);
    return id != 0 ? engine_->State(id).url : std::string();
  }
  // The scripts run in the page of a frame's named browser control, in order.
  std::vector<std::string> ScriptsIn(DuiLib::CPaintManagerUI& pm, const char* name) {
    std::vector<std::string> out;
    if (const int id = BrowserOf(pm, name)) {
      for (const auto& s : engine_->State(id).scripts) out.push_back(s.code);
    }
    return out;
  }
  void CloseFrames() {
    for (auto& f : frames_)
      if (IsWindow(f->GetHWND())) DestroyWindow(f->GetHWND());
    frames_.clear();
  }
  void WriteTestIni(const std::string& text) { testutil::WriteText(dir_.path() + "/test.ini", text); }
  std::string commonDir() const { return dir_.path() + "/common"; }
  std::string PageUrl(const std::string& name) const { return "file://" + commonDir() + "/" + name; }

  // Whether a window procedure runs for a posted message (dispatched by PumpUntil) rather than a
  // sent one.
  bool IsPosted(HWND hwnd, UINT msg) const {
    return dispatching_ && dispatching_->hwnd == hwnd && dispatching_->message == msg;
  }

  const MSG* dispatching_ = nullptr;
  testutil::ScratchDir dir_{"/tmp/vek-browser-XXXXXX"};
  cef::HeadlessEngine* engine_ = nullptr;
  std::unique_ptr<CMainMessageLoopWin> loop_;
  // The test's run's item-window kind, by which the browser controls route their pages' calls.
  ItemWindowKindRecord itemWindowKind_;
  // The test's run's main window's record, which the browser controls' calls to the main window
  // go to (a test names its stand-in there).
  MainWindowRecord mainWindow_;
  // The run's configuration the browser controls are made with (its test switch: the test port).
  ProgramConfigRecord config_;
  CDialogBuilderCallbackEx callback_;
  std::vector<std::unique_ptr<duitest::TestFrame>> frames_;
};

}  // namespace browsertest
