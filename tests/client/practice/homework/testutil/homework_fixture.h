#pragma once
// Test fixture of the homework windows: a copy of the built database, the shipped skin, the
// window kit's harness with its manual clock, the fake service (homework list, user records,
// the point service's rank), a main window that records what is posted to it, and a window
// factory that records the toasts, boxes and small windows the homework windows ask for. Its
// loading window is modal as the program's is: it waits (in real time, bounded) until the
// window's job closes it, moving the manual clock meanwhile so that a job's waits end.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/program_config.h"
#include "client/core/frame_state.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/core/signed_in_session.h"
#include "client/core/window_messages.h"
#include "client/db/homework_list.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/db/resource_rows.h"
#include "client/server/homework_list_load.h"
#include "client/server/srv_interface.h"
#include "client/ui/dialog_builder_callback.h"
#include "client/ui/frame_makers.h"
#include "platform/dui/harness.h"
#include "tools/fakeservice/homework_routes.h"
#include "tools/fakeservice/signed_service.h"
#include "tools/fakeservice/user_record_routes.h"

namespace hwtest {

inline const bool kIsolatedUserFolders = [] {
  ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);
  return true;
}();

// The window factory of the tests: every call is a line of `calls`.
class PageFrames : public IWindowOpeners {
 public:
  explicit PageFrames(win::ManualClock& clock) : clock_(clock) {}

  int ShowLoading(HWND owner, int showDelayMs, int) override {
    std::unique_lock<std::mutex> lock(mutex_);
    calls.push_back("loading " + std::to_string(showDelayMs));
    loadingOwners.push_back(owner);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (codes_.empty()) {
      if (std::chrono::steady_clock::now() > end) return -100;
      lock.unlock();
      clock_.Advance(50);
      lock.lock();
      closed_.wait_for(lock, std::chrono::milliseconds(2), [this] { return !codes_.empty(); });
    }
    const int code = codes_.front();
    codes_.pop_front();
    return code;
  }
  int CloseLoading(int code) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      codes_.push_back(code);
    }
    closed_.notify_all();
    return 0;
  }
  // The run's main window, as the factory's owner of last resort is.
  HWND GetActiveOwnerWindow() override { return mainWindow != nullptr ? mainWindow->Get() : nullptr; }
  const MainWindowRecord* mainWindow = nullptr;
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowWarning(HWND, int, const std::string& text, int displayMs, int, int height) override {
    Add("warn " + text + " " + std::to_string(displayMs) + " " + std::to_string(height));
  }
  void ShowTranslationGuide(HWND) override {}
  int ShowConfirm(HWND, const std::string& text, const std::string& b1, const std::string& b2, int, int,
                  int) override {
    Add("confirm " + text + " " + b1 + "/" + b2);
    return confirmAnswer;
  }
  DuiLib::CWindowWnd* ShowInfo(HWND, const std::string& text, const RECT*, const std::string& button, int, int, int,
                               bool, bool) override {
    Add("info " + text + " " + button);
    return nullptr;
  }
  bool AskRetryDownload(HWND, const std::string& paper) override {
    Add("retry " + paper);
    return retryAnswer;
  }
  int ShowSimple(const std::string& opener, HWND, const std::vector<std::string>& texts, const std::vector<int>&,
                 const std::shared_ptr<void>&, DuiLib::CWindowWnd**, HWND*) override {
    std::string line = opener;
    for (const std::string& t : texts) line += " [" + t + "]";
    Add(line);
    return 0;
  }
  // The calls that start with the prefix.
  std::vector<std::string> Calls(const std::string& prefix) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const std::string& c : calls) {
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    }
    return out;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls.clear();
    loadingOwners.clear();
  }

  std::vector<std::string> calls;
  std::vector<HWND> loadingOwners;
  int confirmAnswer = 1;
  bool retryAnswer = true;

 private:
  void Add(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    calls.push_back(line);
  }
  win::ManualClock& clock_;
  std::mutex mutex_;
  std::condition_variable closed_;
  std::deque<int> codes_;
};

// What the main window stand-in was posted: the module works and home page requests it got
// (their records copied and freed), the lessons it was asked to open (1271, freed likewise) and
// every other message number.
struct MainPost {
  UINT msg = 0;
  PageJumpRequest request;
  LPARAM lParam = 0;
  CString lesson;  // 1271: the lesson to open
};
inline std::vector<MainPost>* g_mainPosts = nullptr;

inline LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && g_mainPosts != nullptr) {
    MainPost post;
    post.msg = msg;
    post.lParam = lParam;
    if ((msg == WM_MAIN_OPEN_MODULE_WORK || msg == WM_MAIN_PAGE_JUMP) && wParam != 0) {
      auto* request = reinterpret_cast<PageJumpRequest*>(wParam);
      post.request = *request;
      delete request;
    }
    if (msg == WM_OPEN_PPT_COURSE && wParam != 0) {
      auto* request = reinterpret_cast<MainWndMsgParam*>(wParam);
      post.lesson = request->id;
      delete request;
    }
    g_mainPosts->push_back(post);
    return 0;
  }
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

class HomeworkFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    // The task window belongs to the UI thread (the program makes it at start-up).
    CMessageWindow::Instance();
    ASSERT_TRUE(server_.Start());
    service_ = std::make_unique<fake::SignedService>(server_);
    homeworkRoutes_ = std::make_unique<fake::HomeworkRoutes>(*service_);
    records_ = std::make_unique<fake::UserRecordRoutes>(*service_);
    config_.requestBase.Set(service_->BaseUrl().c_str());
    ResourceRow account;
    account.ID = "e1";
    account.ResID = "r1";
    account.ClassID = "c1";
    account.ClassName = "3";
    resourceRows_.SetCurrentUserInfo(account);
    g_mainPosts = &mainPosts_;
    WNDCLASS wc{};
    wc.lpfnWndProc = &MainProc;
    wc.lpszClassName = "HomeworkMainStandIn";
    ::RegisterClass(&wc);
    main_ = ::CreateWindowEx(0, "HomeworkMainStandIn", "main", WS_VISIBLE, 0, 0, 960, 630, nullptr, nullptr, nullptr,
                             nullptr);
    // The stand-in is the main window the windows read through their openers and post their page
    // requests to, and the factory stand-in's owner above.
    mainWindow_.Set(main_);
    frames_.mainWindow = &mainWindow_;
  }
  void TearDown() override {
    for (HWND w : frames()) {
      if (::IsWindow(w)) ::DestroyWindow(w);
    }
    ui_.PumpUntilIdle();
    WaitPoolIdle();
    if (::IsWindow(main_)) ::DestroyWindow(main_);
    ui_.PumpUntilIdle();
    g_mainPosts = nullptr;
    mainWindow_.Set(nullptr);
    FrameState::homeworkResultView = false;
    FrameState::homeworkLaunched = false;
    server_.Stop();
    records_.reset();
    homeworkRoutes_.reset();
    service_.reset();
    DbFixture::TearDown();
  }
  // Pumps the UI thread in real time until done (bounded): delayed tasks of the task window are
  // handed over by its timer thread, which looks at the manual clock every few milliseconds.
  bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      ui_.PumpUntilIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Moves the manual clock in small steps until done (bounded in real time): for results that
  // come from another thread and then wait on the clock.
  bool AdvanceUntil(const std::function<bool()>& done, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      ui_.PumpUntilIdle();
      if (done()) return true;
      if (std::chrono::steady_clock::now() > end) return false;
      ui_.Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Moves the manual clock and lets what fell due run.
  void AdvanceAndSettle(std::uint64_t ms) {
    ui_.Advance(ms);
    PumpUntil([] { return false; }, 60);
  }
  // The windows a test made, destroyed at its end.
  std::vector<HWND>& frames() { return frames_made_; }
  static void WaitPoolIdle() {
    for (int i = 0; i < 2000 && !VekGlobal::GetThreadPool().Idle(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Stores the homework rows (replacing rows of the same id) under the session's account.
  void Store(const std::vector<tag_HomeworkItem>& items) {
    ASSERT_EQ(SaveHomeworkList(items, true, CString(rowsSession_.AccountName().c_str())), 0);
  }
  static tag_HomeworkItem Record(const char* id, const char* module, int type = 1) {
    tag_HomeworkItem h;
    h.HomeworkID = id;
    h.SetID = CString("S") + id;
    h.FirstColumnID = module;
    h.Type = type;
    h.Name = "作业";
    h.Operation = 2;
    h.End = 4102444800;  // 2100
    h.PassLine = -1;
    h.DifficultyRate = -1;
    return h;
  }
  std::vector<MainPost> Posts(UINT msg) const {
    std::vector<MainPost> out;
    for (const MainPost& p : mainPosts_) {
      if (p.msg == msg) out.push_back(p);
    }
    return out;
  }

  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};
  DuiLib::CUiHarness ui_;
  PageFrames frames_{ui_.Clock()};
  // The window openers the homework windows are handed (their makers keep this by reference and
  // copy it into each window they make): over the recorder, or another a test puts here, and the
  // run's main window's record (the stand-in's).
  MainWindowRecord mainWindow_;
  WindowOpeners openers_{&frames_, &mainWindow_};
  // The test's own registry of frame makers, in which the homework windows' makers are registered.
  FrameMakers makers_;
  // The run's resource rows (the account "e1" of resource "r1" active in their own session), which
  // the request services the tests make carry.
  SignedInSessionRecord rowsSession_;
  ResourceRows resourceRows_{&rowsSession_};
  // The run's configuration, whose base address (the fake service) and client settings (the rank's
  // switch and rate, which a test seeds) the request services the tests make carry.
  ProgramConfigRecord config_;
  fake::HttpServer server_;
  std::unique_ptr<fake::SignedService> service_;
  std::unique_ptr<fake::HomeworkRoutes> homeworkRoutes_;
  std::unique_ptr<fake::UserRecordRoutes> records_;
  std::vector<MainPost> mainPosts_;
  HWND main_ = nullptr;

 private:
  std::vector<HWND> frames_made_;
};

}  // namespace hwtest
