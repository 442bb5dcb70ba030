#pragma once
// Fixture of the read-write windows' tests: the writing fixture (fake service, logged-in student)
// with the program's frame makers and window factory (the real loading window), the boxes and
// toasts recorded instead of shown, and a stand-in of the main window that records the page
// requests it gets and hands the exam's window requests (1227, 1252) to the main window's rows,
// which open the windows through the factory.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "client/app/app_context.h"
#include "client/frame/frame_skeleton.h"
#include "client/app/frame_factory.h"
#include "client/app/install_services.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/mainframe/page_frame_openers.h"
#include "client/practice/Write/write_shared_data.h"
#include "tests/client/server/testutil/write_fixture.h"
#include "client/db/user_tables.h"
#include "platform/dui/dui.h"

namespace writetest {

// The program's window factory with the information boxes and toasts recorded as lines
// ("info <text> <button>[ over-main]", "warning <text> <ms>").
class RecordingFactory : public CFrameFactory {
 public:
  DuiLib::CWindowWnd* ShowInfo(HWND owner, const std::string& text, const RECT*, const std::string& button, int, int,
                               int, bool, bool) override {
    shown.push_back("info " + text + " " + button + (owner != nullptr ? " over-main" : ""));
    return nullptr;
  }
  void ShowWarning(HWND, int, const std::string& text, int displayMs, int, int) override {
    shown.push_back("warning " + text + " " + std::to_string(displayMs));
  }
  // The confirm boxes as "confirm <text>", answered from `answers` in turn (1 when it ran out).
  int ShowConfirm(HWND, const std::string& text, const std::string&, const std::string&, int, int, int) override {
    shown.push_back("confirm " + text);
    if (answers.empty()) return 1;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  // The time-limit notices as "limit-reached" and "limit-tip <homework id>" (not shown).
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts,
                 const std::vector<int>& numbers, const std::shared_ptr<void>& object, DuiLib::CWindowWnd** frame,
                 HWND* window) override {
    if (opener == "ShowLimitReached") {
      shown.push_back("limit-reached");
      return 0;
    }
    return CFrameFactory::ShowSimple(opener, owner, texts, numbers, object, frame, window);
  }
  bool OpenPage(const std::string& opener, PageCall& call) override {
    if (opener == "ShowLimitTimeTip") {
      shown.push_back("limit-tip " + (call.texts.empty() ? std::string() : call.texts[0]));
      call.result = 0;
      return true;
    }
    return CFrameFactory::OpenPage(opener, call);
  }
  std::vector<std::string> shown;
  std::vector<int> answers;
};

// The main window's stand-in: one line per page request ("<message>[ first][ origin=<text>]
// [ part=<id> exam=<id>][ then <follow-up>/<value>][ l=<lParam>]", "<message> raise" without a
// request, "1228", "1255 <id>", "1266", "1286 <value>", "1287 <id>").
class MainSink : public DuiLib::CWindowWnd {
 public:
  static MainSink* Open() {
    auto* s = new MainSink;
    s->Create(nullptr, "MainSink", WS_POPUP, 0, 0, 0, 960, 630);
    return s;
  }
  std::vector<std::string> got;
  // What the main window's page-frame table opens its frames through.
  WindowOpeners openers;

 protected:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VekWriteMainSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    switch (uMsg) {
      case WM_OPEN_WRITE_HOME:
      case WM_OPEN_WRITE_SELECT:
      case WM_OPEN_WRITE_ITEM:
      case WM_OPEN_WRITE_ANSWER:
      case WM_OPEN_WRITE_SHEET:
      case WM_OPEN_WRITE_REPORT:
      case WM_OPEN_ESSAY_WRITING:
      case WM_OPEN_ZXXL_DETAIL: {
        std::unique_ptr<MainWndMsgParam> r(reinterpret_cast<MainWndMsgParam*>(wParam));
        if (!r) {
          // A window raised as it is.
          got.push_back(std::to_string(uMsg) + " raise");
          return 0;
        }
        std::string line = std::to_string(uMsg) + (r->recreate ? " first" : "") + (r->closeCurrent ? " close" : "");
        if (!r->sourceTitle.IsEmpty()) line += " origin=" + r->sourceTitle.str();
        if (!r->subId.IsEmpty()) line += " part=" + r->subId.str() + " exam=" + r->text3.str();
        if (r->followUpMsg != 0) line += " then " + std::to_string(r->followUpMsg) + "/" + std::to_string(r->followUpWParam);
        if (lParam != 0) line += " l=" + std::to_string(lParam);
        got.push_back(line);
        if (uMsg == WM_OPEN_WRITE_HOME || uMsg == WM_OPEN_WRITE_SELECT) PageFrameOpeners::Find(uMsg, openers)(*r, nullptr, lParam);
        return 0;
      }
      case WM_RETURN_TO_MAIN:
        got.push_back("1228");
        return 0;
      case WM_WRITE_TEXT: {
        std::unique_ptr<CString> id(reinterpret_cast<CString*>(wParam));
        got.push_back("1255 " + (id ? id->str() : std::string()));
        return 0;
      }
      case WM_HOMEWORK_EXPIRED:
        got.push_back("1266");
        return 0;
      case WM_MAIN_WRONGBOOK:
        got.push_back("1286 " + std::to_string(wParam));
        return 0;
      case WM_WRONGBOOK_TEXT: {
        std::unique_ptr<CString> id(reinterpret_cast<CString*>(wParam));
        got.push_back("1287 " + (id ? id->str() : std::string()));
        return 0;
      }
      default:
        return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
    }
  }
  void OnFinalMessage(HWND) override { delete this; }
};

class WriteWindowFixture : public WriteFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    WriteFixture::SetUp();
    // The windows' requests go through the context's request services, as the start-up fills them.
    context_.services.requests = requests_;
    InstallFrameMakers(context_);
    // The windows are handed the recorder through the makers; the program's own factory is
    // installed for the main window's page rows (client/mainframe) the stand-in runs.
    CMessageWindow::Instance();  // the UI thread's task window
    frames_.UseFrameMakers(&context_.frameMakers);  // the makers the test's context registered
    context_.openers = WindowOpeners(&frames_, &context_.mainWindow);
    main_ = MainSink::Open();
    main_->openers = WindowOpeners(&frames_);
    // The stand-in is the context's main window, which the page requests go to.
    context_.mainWindow.Set(main_->GetHWND());
    context_.writeShared.Current(true);
    CConfigTable::SetGuideShown("Translate");  // the window's one-time guide is seen already
  }
  void TearDown() override {
    ::DestroyWindow(main_->GetHWND());
    Pump();
    context_.mainWindow.Set(nullptr);
    WriteFixture::TearDown();
  }
  static void Pump() {
    MSG msg;
    while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  }
  // Pumps in real time until done (bounded).
  static bool PumpUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      Pump();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // A window's control by name: its text ("<missing>" without it), whether it shows, a click.
  static std::string TextOf(FrameSkeleton* f, const char* name) {
    DuiLib::CControlUI* c = f->PaintManager().FindControl(name);
    return c != nullptr ? std::string(c->GetText()) : "<missing>";
  }
  static bool Visible(FrameSkeleton* f, const char* name) {
    DuiLib::CControlUI* c = f->PaintManager().FindControl(name);
    return c != nullptr && c->IsVisible();
  }
  static void Click(FrameSkeleton* f, const std::string& name) {
    DuiLib::TNotifyUI click;
    click.sType = "click";
    click.pSender = f->PaintManager().FindControl(name.c_str());
    ASSERT_NE(click.pSender, nullptr) << name;
    f->Notify(click);
    Pump();
  }

  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};
  RecordingFactory frames_;
  MainSink* main_ = nullptr;
};

}  // namespace writetest
