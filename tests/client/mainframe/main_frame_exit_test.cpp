// The main window's exit: the question, what a confirmed exit stops, and the release under its
// busy window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/core/event_reports.h"
#include "client/core/release_res_thread.h"
#include "client/core/homework_time.h"
#include "client/core/thread_pool.h"
#include "client/core/vek_global.h"
#include "client/db/upload_tables.h"
#include "client/db/resource_rows.h"
#include "platform/http/http_client.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"

using namespace DuiLib;

namespace {

// A loading window that hands its (real, hidden) window to the caller and runs until closed.
class BusyFrames : public mainframetest::RecordingFrames {
 public:
  explicit BusyFrames(CUiHarness& ui) : ui_(ui) {}
  int manualMs = 0;
  HWND lastOwner = nullptr;
  int ShowLoadingFor(HWND owner, const std::function<void(HWND)>& created) override {
    lastOwner = owner;
    auto* busy = new Busy;
    HWND hwnd = busy->Create(owner, "busy", WS_POPUP, 0, 0, 0, 30, 30);
    created(hwnd);
    // Real time lets the pool job run; each round also moves the manual clock by 100 ms.
    for (int round = 0; round < 1000 && ::IsWindow(hwnd); ++round) {
      ui_.PumpUntilIdle();
      if (!::IsWindow(hwnd)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      ui_.Advance(100);
      manualMs += 100;
    }
    return ::IsWindow(hwnd) ? -1 : 0;
  }

 private:
  class Busy : public CWindowWnd {
   public:
    LPCTSTR GetWindowClassName() const override { return "BusyTest"; }
    void OnFinalMessage(HWND) override { delete this; }
  };
  CUiHarness& ui_;
};

class ExitTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    // The run's receiver of event reports, which the main window's services carry.
    reports_.Bind([this](const CString& type, const CString&, const CString&, const CString&, const CString&) {
      std::lock_guard<std::mutex> lock(eventsLock_);
      events_.push_back(type.str());
    });
    services_.requests.events = &reports_;
  }
  void TearDown() override {
    MainFrameFixture::TearDown();
    run_.closing.store(false);
    HttpClient::StopAll(false);  // an exit stops every download of the process
  }
  int Reported(const std::string& type) {
    std::lock_guard<std::mutex> lock(eventsLock_);
    return static_cast<int>(std::count(events_.begin(), events_.end(), type));
  }

  std::mutex eventsLock_;
  std::vector<std::string> events_;
  EventReports reports_;
};

TEST_F(ExitTest, DeclinedQuestionChangesNothing) {
  CMainFrameWnd* frame = OpenMain();
  frames_.confirmAnswer = 0;
  EXPECT_FALSE(frame->ExitApplication(true));
  ASSERT_EQ(frames_.calls.size(), 1u);
  EXPECT_EQ(frames_.calls[0], "ShowConfirm {g 1}确定退出Vek中学吗？{/g} 确定 取消");
  EXPECT_TRUE(::IsWindow(main_));
  EXPECT_TRUE(frame->Uploads().KeepUploading());
  EXPECT_FALSE(run_.closing.load());
  EXPECT_EQ(Reported("Event_CPU_Info"), 0);
}

TEST_F(ExitTest, PendingRowsOfflineWarnAndWaitingChangesNothing) {
  for (int i = 0; i < 2; ++i) {
    UploadRecRow row;
    row.UserID = resourceRows_.GetCurrentUserInfo().Account;
    row.HomeworkID = "H1";
    row.PaperID = "P1";
    CHomeworkTime idle;  // no homework timed
    CRecDataForUpload::insert(row, idle);
  }
  ASSERT_EQ(CRecDataForUpload::countPendingData(resourceRows_.GetCurrentUserInfo().Account), 2);
  network_ = NetworkTest([] { return false; });  // the run's network test finds none
  CMainFrameWnd* frame = OpenMain();
  frames_.confirmAnswer = 1;  // "再等一会"
  EXPECT_FALSE(frame->ExitApplication(true));
  ASSERT_EQ(frames_.calls.size(), 1u);
  EXPECT_EQ(frames_.calls[0],
            "ShowConfirm <l 15><f 2><c #FF0000>成绩录音待上传</c>,当前网络不给力,现在退出将导致老师收不到您的成绩记录"
            "</f></l> 再等一会 马上退出");
  EXPECT_TRUE(::IsWindow(main_));
  EXPECT_TRUE(frame->Uploads().KeepUploading());
}

TEST_F(ExitTest, ConfirmedExitStopsReleasesAndCloses) {
  std::atomic<int> released{0};
  services_.release = [&] { ++released; };
  CMainFrameWnd* frame = OpenMain();
  frames_.confirmAnswer = 1;
  EXPECT_TRUE(frame->ExitApplication(true));
  ui_.PumpUntilIdle();
  EXPECT_TRUE(run_.closing.load());
  EXPECT_EQ(released.load(), 1);
  EXPECT_FALSE(::IsWindow(main_));
  EXPECT_EQ(Reported("Event_CPU_Info"), 1) << "the exit reports to the run's receiver";
}

TEST_F(ExitTest, QuickReleaseClosesTheBusyWindowByItsHandle) {
  BusyFrames busy(ui_);
  std::atomic<int> released{0};
  const std::function<void()> release = [&] { ++released; };
  EXPECT_EQ(CReleaseResThread::PostAndWait(nullptr, WindowOpeners(&busy), release), 0);
  EXPECT_EQ(released.load(), 1);
}

TEST_F(ExitTest, HangingReleaseEndsTheWaitAtTwentySeconds) {
  BusyFrames busy(ui_);
  std::atomic<bool> letGo{false};
  std::atomic<bool> done{false};
  const std::function<void()> release = [&] {
    while (!letGo.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    done.store(true);
  };
  CReleaseResThread::PostAndWait(nullptr, WindowOpeners(&busy), release);
  EXPECT_GE(busy.manualMs, 20000);
  EXPECT_LE(busy.manualMs, 20200);
  EXPECT_FALSE(done.load()) << "the release still runs";
  letGo.store(true);
  for (int i = 0; i < 5000 && !done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  EXPECT_TRUE(done.load());
  // The job posts nothing to the window that is gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST_F(ExitTest, RefusedJobStillReleases) {
  BusyFrames busy(ui_);
  std::atomic<int> released{0};
  const std::function<void()> release = [&] { ++released; };
  ThreadPool& pool = VekGlobal::GetThreadPool();
  ASSERT_TRUE(pool.Destroy());
  const int result = CReleaseResThread::PostAndWait(nullptr, WindowOpeners(&busy), release);
  ASSERT_TRUE(pool.Create(20, nullptr));
  // The job ran on a thread of its own and closed the busy window well before the limit.
  EXPECT_EQ(result, 0);
  EXPECT_EQ(released.load(), 1);
  EXPECT_LT(busy.manualMs, 20000);
}

TEST_F(ExitTest, BusyWindowCoversTheLoginWindowWhenOneIsOpen) {
  BusyFrames busy(ui_);
  std::atomic<int> released{0};
  const std::function<void()> release = [&] { ++released; };
  CMainFrameWnd* frame = OpenMain();
  (void)frame;
  EXPECT_EQ(CReleaseResThread::PostAndWait(main_, WindowOpeners(&busy), release), 0);
  EXPECT_EQ(busy.lastOwner, main_);

  class Login : public CWindowWnd {
   public:
    LPCTSTR GetWindowClassName() const override { return "NorvLoginWnd"; }
  } login;
  HWND loginWnd = login.Create(nullptr, "login", WS_POPUP, 0, 0, 0, 40, 40);
  ASSERT_NE(loginWnd, nullptr);
  EXPECT_EQ(CReleaseResThread::PostAndWait(main_, WindowOpeners(&busy), release), 0);
  EXPECT_EQ(busy.lastOwner, loginWnd);
  EXPECT_EQ(released.load(), 2);
  ::DestroyWindow(loginWnd);
}

TEST_F(ExitTest, NoReleaseHandedReturnsAtOnce) {
  BusyFrames busy(ui_);
  EXPECT_EQ(CReleaseResThread::PostAndWait(nullptr, WindowOpeners(&busy), nullptr), 0);
  EXPECT_EQ(busy.lastOwner, nullptr);
  EXPECT_EQ(busy.manualMs, 0);
}

}  // namespace
