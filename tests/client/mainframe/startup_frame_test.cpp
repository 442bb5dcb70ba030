// The start-up window on the manual clock: when it hands over to the main window, that it does
// so once, its job, its top-most start, its WM_COPYDATA answers and Alt+F4.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/core/program_config.h"
#include "client/core/thread_pool.h"
#include "client/core/window_messages.h"
#include "client/mainframe/startup_frame_wnd.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/server/srv_interface.h"
#include "platform/win/copydata.h"
#include "platform/win/file.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

std::atomic<int> g_jobsRun{0};      // by this test
std::atomic<int> g_jobsPending{0};  // made and not yet gone, by any test

// Counts itself as pending from construction to destruction, so a job that is deleted without
// having run also leaves the count right.
struct InitJob : ThreadRequest {
  InitJob() { ++g_jobsPending; }
  ~InitJob() override { --g_jobsPending; }
  int Execute() override {
    // Counted before the delete, since the object is gone after it. The waiting tests poll
    // g_jobsRun from their own thread, which is why the counters are atomic.
    ++g_jobsRun;
    delete this;
    return 0;
  }
};

class StartupFrameTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    g_jobsRun = 0;
    CSrvInterface::startupWndCreated.store(false);
  }
  void TearDown() override {
    // A test may have closed the window already, by the hand-over or by itself, so it is destroyed
    // just when the handle is still valid.
    if (::IsWindow(startup_)) ::DestroyWindow(startup_);
    ui_.PumpUntilIdle();
    // The window's job runs on the request pool in its own time: a loaded machine ran one after
    // its test had ended, counted by the next test. Each test waits for its own (bounded).
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (g_jobsPending.load() > 0 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    CSrvInterface::startupWndCreated.store(false);
    CStartupFrameWnd::startupPicOn.store(false);
    MainFrameFixture::TearDown();
  }
  // Creates a visible, top-most window and drains the queue, so that posted start-up work is done
  // before the test goes on. The maker decides which job the window gets; it may return null.
  CStartupFrameWnd* Open(CStartupFrameWnd::JobMaker maker = [] { return new InitJob; }) {
    auto* frame = new CStartupFrameWnd(std::move(maker), WindowOpeners(&frames_), config_.Get().dataFolder);
    startup_ = frame->Create(nullptr, ProductTexts::PageTitle("-启动").GetString(), WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             WS_EX_TOPMOST, 0, 0, 620, 369);
    EXPECT_NE(startup_, nullptr);
    ui_.PumpUntilIdle();
    return frame;
  }
  void StartupDone() {
    ::PostMessage(startup_, WM_STARTUP_DONE, 100, 0);
    ui_.PumpUntilIdle();
  }

  HWND startup_ = nullptr;
};

// The window hands over once 3000 ms have passed and the done message has come: done at 1000 opens
// at 3000, done at 4000 opens at 4000. Without the message it opens at 120000.
TEST_F(StartupFrameTest, HandsOverAtTheFirstMomentBothConditionsHold) {
  const struct {
    int doneAtMs;  // -1: never
    int opensAtMs;
  } cases[] = {{1000, 3000}, {4000, 4000}, {-1, 120000}};
  for (const auto& c : cases) {
    frames_.mainOpened = 0;
    Open();
    const std::uint64_t start = ui_.Clock().NowMs();
    auto elapsed = [&] { return static_cast<int>(ui_.Clock().NowMs() - start); };
    // The limit lies beyond the 120 seconds, so a hand-over that never comes fails the checks
    // below instead of looping forever.
    while (frames_.mainOpened == 0 && elapsed() < 130000) {
      // Equality works because the clock moves in steps of 10 and the times are multiples of 10; a
      // value such as 1005 would be stepped over. Elapsed time starts at 0, so -1 never matches.
      if (elapsed() == c.doneAtMs) StartupDone();
      ui_.Advance(10);
    }
    // Advance pumps after each step: the hand-over happened within the last step.
    EXPECT_EQ(frames_.mainOpened, 1) << c.doneAtMs;
    EXPECT_GE(elapsed(), c.opensAtMs) << c.doneAtMs;
    EXPECT_LE(elapsed(), c.opensAtMs + 10) << c.doneAtMs;
    ui_.PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(startup_)) << "closed after the hand-over";
  }
  // One line for all three cases together, so the two that got the message didn't write it.
  EXPECT_EQ(Count(Log(), "force start main frame 120 sec"), 1) << "only without the message";
}

TEST_F(StartupFrameTest, LaterTriggersOpenNothing) {
  Open();
  // Past the minimum time, so the message sent next opens the main window within the call. The
  // window is hidden by then but not yet closed, which is the gap this test uses.
  ui_.Advance(4000);
  ::SendMessage(startup_, WM_STARTUP_DONE, 100, 0);
  ASSERT_EQ(frames_.mainOpened, 1);
  EXPECT_FALSE(::IsWindowVisible(startup_));
  // Before the posted WM_CLOSE is taken: the message again, both timers.
  ::SendMessage(startup_, WM_STARTUP_DONE, 100, 0);
  ::SendMessage(startup_, WM_TIMER, CStartupFrameWnd::kTimerMinTime, 0);
  ::SendMessage(startup_, WM_TIMER, CStartupFrameWnd::kTimerForceStart, 0);
  EXPECT_EQ(frames_.mainOpened, 1);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(startup_));
  EXPECT_FALSE(ui_.QuitSeen()) << "the hand-over does not end the client";
}

TEST_F(StartupFrameTest, AltF4EndsTheClient) {
  Open();
  ::SendMessage(startup_, WM_SYSCOMMAND, SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(ui_.QuitSeen());
  EXPECT_EQ(frames_.mainOpened, 0);
}

TEST_F(StartupFrameTest, StartsTheInitialisationJobAndTheLoginExpiryCheck) {
  Open();
  EXPECT_TRUE(CSrvInterface::startupWndCreated.load());
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The job runs on a pool thread in real time, which the manual clock can't advance, so the test
  // waits with sleeps.
  while (g_jobsRun.load() == 0 && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(g_jobsRun.load(), 1);
  EXPECT_EQ(Count(Log(), "PostRequest(CVekGlobalThread)"), 1);
  ::DestroyWindow(startup_);
  // Without a job the window carries on and opens the main window after 120 s.
  Open([]() -> ThreadRequest* { return nullptr; });
  EXPECT_EQ(Count(Log(), "CVekGlobalThread Execute Fail"), 1);
  // No done message is sent, so the opening comes from the forced start. The first window was
  // destroyed before, so the count of 1 belongs to the second.
  ui_.Advance(120000);
  EXPECT_EQ(frames_.mainOpened, 1);
}

TEST_F(StartupFrameTest, TopMostOnlyForTheFirstHundredMilliseconds) {
  Open();
  EXPECT_NE(::GetWindowLongPtr(startup_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  ui_.Advance(100);
  EXPECT_EQ(::GetWindowLongPtr(startup_, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

// An envelope without "task" is answered with -1 just like text that isn't JSON, and none of the
// messages opens the main window.
TEST_F(StartupFrameTest, CopyDataAnswersWhetherTheEnvelopeParses) {
  Open();
  EXPECT_EQ(win::SendCopyDataText(startup_, "{\"id\":\"1\",\"sender\":\"RidiruVI\",\"task\":\"callback\"}"), 0);
  EXPECT_EQ(win::SendCopyDataText(startup_, "{\"id\":\"1\",\"sender\":\"RidiruVI\"}"), -1);
  EXPECT_EQ(win::SendCopyDataText(startup_, "garbage"), -1);
  EXPECT_EQ(frames_.mainOpened, 0);
}

TEST_F(StartupFrameTest, SecondPictureWhenConfigured) {
  const std::string data = dir_ + "/data";
  win::CreateDirectories(data);
  win::CreateDirectories(dir_ + "/Skin");
  // The folder has to be set before Open, which hands the configured one to the window; config.ini
  // is then found there.
  config_.Update([&data](ProgramConfig& c) { c.dataFolder = data.c_str(); });
  ASSERT_TRUE(win::WriteFileBytes(data + "/config.ini", "[UIConfig]\nStartupPic=1\n"));
  CStartupFrameWnd* frame = Open();
  EXPECT_TRUE(CStartupFrameWnd::startupPicOn.load());
  CControlUI* background = frame->PaintManager().FindControl("Bg_Startup");
  ASSERT_NE(background, nullptr);
  EXPECT_EQ(std::string(background->GetBkImage()), "") << "no picture file: the layout's own stays";
  ::DestroyWindow(startup_);
  // The content is no real picture. The test checks the path given to the background, so it is
  // enough that the file exists when the window opens again.
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/Skin/Bg_Startup_2.png", "png"));
  frame = Open();
  background = frame->PaintManager().FindControl("Bg_Startup");
  EXPECT_EQ(std::string(background->GetBkImage()), dir_ + "\\Skin\\Bg_Startup_2.png");
}

}  // namespace
