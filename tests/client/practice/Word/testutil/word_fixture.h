#pragma once
// Fixture of the word practice and word window tests: a program folder with a copy of the built
// database and the fake word service (NetFixture, fake::WordRoutes), the shipped skin, the window
// kit's harness with its manual clock, a main-window stand-in that records the page requests it
// is posted (1297, 1298, 1299, 1300, 1228, 1140), and a window factory (WordFrames) whose loading
// window waits for the pool job's code while it moves the manual clock, so that the jobs' waits
// (1000 ms, 500 ms) pass without real time, and whose page openers answer what the test set. The
// windows are handed the fixture's openers over that factory and its own word stores.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/resource_rows.h"
#include "client/practice/Word/word_data.h"
#include "tests/client/practice/Word/testutil/word_session.h"
#include "client/practice/Word/word_handler.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/dui/harness.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tools/fakeservice/word_routes.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace wordtest {

// The window factory of these tests: every call recorded as a line; the loading window is modal
// in the sense that counts (it returns what the job closed it with, or -1 after 30 s of real
// time); the small windows' openers answer what the test set.
class WordFrames : public IWindowOpeners {
 public:
  // With a manual clock the loading window moves it while it waits; without, it only waits.
  explicit WordFrames(win::ManualClock* clock) : m_clock(clock) {}

  int ShowLoading(HWND owner, int showDelayMs, int) override {
    Record("ShowLoading " + std::to_string(showDelayMs));
    loadingOwners.push_back(owner);
    if (duringLoading) duringLoading();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_closed) {
      if (std::chrono::steady_clock::now() > end) return -1;
      if (m_clock != nullptr) {
        lock.unlock();
        m_clock->Advance(50);
        lock.lock();
      }
      m_cv.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_closed; });
    }
    m_closed = false;
    return m_code;
  }
  int CloseLoading(int code) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_closed = true;
    m_code = code;
    m_cv.notify_all();
    return code;
  }
  void ShowWarning(HWND, int kind, const std::string& text, int displayMs, int, int height) override {
    Record("ShowWarning " + std::to_string(kind) + " " + text + " " + std::to_string(displayMs) + " " +
           std::to_string(height));
  }
  int ShowConfirm(HWND, const std::string& text, const std::string& b1, const std::string& b2, int, int,
                  int) override {
    Record("ShowConfirm " + text + (b1.empty() ? "" : " " + b1) + (b2.empty() ? "" : " " + b2));
    return confirmAnswer;
  }
  int ShowSimple(const std::string& opener, HWND, const std::vector<std::string>&, const std::vector<int>& numbers,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    std::string line = opener;
    for (int n : numbers) line += " " + std::to_string(n);
    Record(line);
    if (opener == "ShowWordSel") return selAnswer;
    if (opener == "ShowWordSetting" && duringSetting) duringSetting();
    return 0;
  }
  // The page and homework openers: recorded with their texts; answered from pageResults (an
  // opener without an answer is unknown, so the caller's fall-back holds).
  bool OpenPage(const std::string& opener, PageCall& call) override {
    std::string line = opener;
    for (const std::string& t : call.texts) line += " " + t;
    Record(line);
    auto it = pageResults.find(opener);
    if (it == pageResults.end()) return false;
    call.result = it->second;
    return true;
  }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowTranslationGuide(HWND) override {}
  // Outside pages go to the test's opener when it set one, else to the desktop's.
  bool OpenWebPage(const std::string& url) override { return webPages ? webPages(url) : IWindowOpeners::OpenWebPage(url); }
  DuiLib::CWindowWnd* ShowInfo(HWND, const std::string&, const RECT*, const std::string&, int, int, int, bool,
                               bool) override {
    return nullptr;
  }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> lock(m_callsLock);
    return m_calls;
  }
  void ClearCalls() {
    std::lock_guard<std::mutex> lock(m_callsLock);
    m_calls.clear();
  }
  // The lines that begin with the text.
  std::vector<std::string> CallsOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& c : Calls())
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  std::map<std::string, int> pageResults;
  int confirmAnswer = 1;
  int selAnswer = 0;
  std::function<void()> duringLoading;
  std::function<void()> duringSetting;
  std::function<bool(const std::string& url)> webPages;
  std::vector<HWND> loadingOwners;

 private:
  void Record(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_callsLock);
    m_calls.push_back(line);
  }

  win::ManualClock* m_clock;
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_closed = false;
  int m_code = 0;
  std::mutex m_callsLock;
  std::vector<std::string> m_calls;
};

// A named control of a frame: shown (it exists and is visible), its text ("<missing>" without it).
inline bool Shown(DuiLib::CPaintManagerUI& pm, const char* name) {
  DuiLib::CControlUI* c = pm.FindControl(name);
  return c != nullptr && c->IsVisible();
}
inline std::string Text(DuiLib::CPaintManagerUI& pm, const char* name) {
  DuiLib::CControlUI* c = pm.FindControl(name);
  return c != nullptr ? std::string(c->GetText()) : "<missing>";
}

// A page request the main window stand-in received.
struct PostedRequest {
  UINT message = 0;
  MainWndMsgParam request;
};

// The main window's stand-in: the page requests (1297-1300, and the dubbing windows' 1295 and
// 1296) and returns (1228) posted to it, and the row refreshes. While it lives it is the main
// window of the record the windows' openers carry, which their requests go to.
class MainWindowStandIn {
 public:
  explicit MainWindowStandIn(MainWindowRecord* record) : record_(record) {
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_OPEN_WORD_PRAC || m == WM_OPEN_WORD_LIST || m == WM_OPEN_WORD_DETAIL ||
          m == WM_OPEN_WORD_RESULT || m == WM_OPEN_DUB_PRACTICE || m == WM_OPEN_DUB_RESULT) {
        std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(w));
        posted.push_back({m, *request});
        return 0;
      }
      if (m == WM_RETURN_TO_MAIN) {
        posted.push_back({m, MainWndMsgParam()});
        return 0;
      }
      if (m == WM_PAPER_ROW_REFRESH) {
        std::unique_ptr<CString> key(reinterpret_cast<CString*>(w));
        rowRefreshes.push_back(key ? std::string(key->GetString()) + " " + std::to_string(l) : "");
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    window = wintest::MakeWindow(&fn_);
    record_->Set(window);
  }
  ~MainWindowStandIn() {
    record_->Set(nullptr);
    ::DestroyWindow(window);
  }
  MainWindowStandIn(const MainWindowStandIn&) = delete;
  MainWindowStandIn& operator=(const MainWindowStandIn&) = delete;

  // The requests posted of that message.
  std::vector<MainWndMsgParam> Posted(UINT message) const {
    std::vector<MainWndMsgParam> out;
    for (const PostedRequest& p : posted)
      if (p.message == message) out.push_back(p.request);
    return out;
  }

  HWND window = nullptr;
  std::vector<PostedRequest> posted;
  std::vector<std::string> rowRefreshes;

 private:
  wintest::Handler fn_;
  MainWindowRecord* record_ = nullptr;
};

class WordFixture : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();
    routes_ = StartWordSession(*service_, session_, resourceRows_);
    main_ = std::make_unique<MainWindowStandIn>(&mainWindow_);
  }
  void TearDown() override {
    ui_.PumpUntilIdle();
    main_.reset();
    // Jobs still waiting on the manual clock get the time they wait for.
    for (int i = 0; i < 200 && !WordJobs::WaitIdle(5); ++i) ui_.Clock().Advance(100);
    EXPECT_TRUE(WordJobs::WaitIdle());
    server_.Stop();
    routes_.reset();
    NetFixture::TearDown();
  }

  // The requests posted to the main window of that message.
  std::vector<MainWndMsgParam> Posted(UINT message) const { return main_->Posted(message); }
  // The unit's word list from the fake service, as the tab's opener leaves it in the list store.
  void LoadUnit(int unitId) {
    CString msg;
    ASSERT_EQ(WordUtil::RequestWordList(requests_, unitId, msg, stores_.list), 0);
  }
  // Moves the clock, then gives the task window's delayed-task thread (which looks at the manual
  // clock every few milliseconds of real time) the time to hand over what fell due, and runs it.
  void Settle(std::uint64_t ms) {
    ui_.Advance(ms);
    for (int i = 0; i < 15; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      ui_.PumpUntilIdle();
    }
  }
  // Hands the frame a notification of that type from sender (as its paint manager does), then
  // runs what it posted.
  void Notify(DuiLib::INotifyUI* frame, DuiLib::CControlUI* sender, const char* type) {
    ASSERT_NE(sender, nullptr) << type;
    DuiLib::TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    frame->Notify(msg);
    ui_.PumpUntilIdle();
  }
  // Runs fn on the pool and pumps this (the UI) thread until it is done, moving the clock.
  int OnPool(std::function<int()> fn) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<std::atomic<int>>(0);
    WordJobs::Run("test", [fn, done, result] {
      result->store(fn());
      done->store(true);
      return 0;
    });
    for (int i = 0; i < 30000 && !done->load(); ++i) {
      ui_.Advance(10, 10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ui_.PumpUntilIdle();
    return result->load();
  }

  DuiLib::CUiHarness ui_;
  WordFrames frames_{&ui_.Clock()};
  // The run's main window's handle the windows read through their openers (the stand-in's).
  MainWindowRecord mainWindow_;
  WindowOpeners openers_{&frames_, &mainWindow_};
  WordStores stores_;
  ResourceRows resourceRows_{&session_};
  CStudyContext study_;  // the test's run's study context, handed to the word list window
  std::unique_ptr<fake::WordRoutes> routes_;
  std::unique_ptr<MainWindowStandIn> main_;
  // The run's signed-in session (the account's token) and the request services the windows and
  // handlers are handed: the signed request to the fake service, carrying the session.
  SignedInSessionRecord session_;  // token "tok-w", set by SetUp
  JobServices::Requests requests_ = [this] {
    JobServices::Requests requests = SignedRequests(&session_);
    requests.rows = &resourceRows_;
    return requests;
  }();
};

}  // namespace wordtest
