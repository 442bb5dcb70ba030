// The update prompt: the dots, the result page, and the hand-over to the updater's window (a
// dummy companion's titled window, found by its process).
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "client/db/user_tables.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/mainframe/update_launch.h"
#include "client/mainframe/update_prompt.h"
#include "platform/win/process.h"
#include "platform/win/shm.h"
#include "platform/win/sync.h"
#include "tests/platform/win/testutil/scratch.h"

using namespace DuiLib;

namespace {

// Holds what a test shares with the world outside its process, the companion and the state block,
// so that both are cleaned up even when an assertion ends the test early.
class UpdatePromptTest : public mainframetest::MainFrameFixture {
 protected:
  void TearDown() override {
    // The check for 0 matters: kill with process id 0 would signal the whole process group, the
    // test included.
    if (dummy_ != 0) ::kill(static_cast<pid_t>(dummy_), SIGKILL);
    if (block_ != nullptr) ::CloseHandle(block_);
    MainFrameFixture::TearDown();
  }
  // Meant for one call per test, since block_ keeps a single handle. The text is copied with its
  // closing NUL, and both together must fit the block.
  void Publish(const std::string& text) {
    block_ = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, SharedUpdateState::kBlockSize,
                                 SharedUpdateState::kBlockName);
    void* view = ::MapViewOfFile(block_, FILE_MAP_WRITE, 0, 0, SharedUpdateState::kBlockSize);
    std::memcpy(view, text.c_str(), text.size() + 1);
    ::UnmapViewOfFile(view);
  }

  DWORD dummy_ = 0;
  HANDLE block_ = nullptr;
};

TEST_F(UpdatePromptTest, DotsCycleAndTheResultShowsTheVersion) {
  // Clears the stored version, so the result label ends right after its "V".
  CConfigTable::SetValueNow("System", "C_Version", "");
  CWndUpdateFrame* frame = OpenUpdatePrompt(nullptr, false, nullptr);
  ASSERT_NE(frame, nullptr);
  HWND prompt = frame->GetHWND();
  // Ignores the handle it is given and returns this prompt's own manager, so it may be called just
  // while the prompt exists.
  auto Manager = [frame](HWND) { return &frame->PaintManager(); };
  CControlUI* checking = Manager(prompt)->FindControl("LabChecking");
  std::vector<std::string> seen;
  for (int tick = 0; tick < 5; ++tick) {
    // The clock is moved by hand, 500 ms a round. The first round shows the text without dots and
    // the fifth shows four.
    ui_.Advance(500);
    ui_.PumpUntilIdle();
    seen.push_back(std::string(checking->GetText()));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"正在检测中", "正在检测中.", "正在检测中..", "正在检测中...",
                                            "正在检测中...."}));
  // Brings the clock to 3500 ms in all (5 times 500 plus 1000), by which time the result is shown.
  ui_.Advance(1000);
  ui_.PumpUntilIdle();
  EXPECT_EQ(std::string(Manager(prompt)->FindControl("LabVersion")->GetText()), "当前已是最新版本：V");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(Manager(prompt)->FindControl("TabPage"))->GetCurSel(), 0);
  ::DestroyWindow(prompt);
  ui_.PumpUntilIdle();
}

TEST_F(UpdatePromptTest, UpdaterWindowTakesOverAtTheNextTick) {
  CWndUpdateFrame* frame = OpenUpdatePrompt(nullptr, false, nullptr);
  ASSERT_NE(frame, nullptr);
  // Kept apart from the frame, because after the hand-over the test asks about the handle alone.
  HWND prompt = frame->GetHWND();
  ui_.Advance(500);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(::IsWindow(prompt)) << "no updater window yet";

  testutil::ScratchDir records("/tmp/vek-update-prompt-XXXXXX");
  {
    testutil::ScopedEnv dir("DUMMY_RECORD_DIR", records.path());
    // Long enough for the window to outlast the test; TearDown ends the companion early.
    testutil::ScopedEnv life("DUMMY_LIFETIME_MS", "30000");
    testutil::ScopedEnv title("DUMMY_TITLE", "VekUpdateTestWindow");
    // Stored in the member at once, so TearDown can end the process if a later step fails.
    dummy_ = win::StartProcess(VEK_TEST_BIN_DIR "/dummycompanion", {});
  }
  ASSERT_NE(dummy_, 0u);
  const std::string ready = records.path() + "/dummycompanion." + std::to_string(dummy_) + ".ready";
  // Real sleeping, since the companion does not follow the manual clock.
  for (int i = 0; i < 1000 && !win::PathExists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(win::PathExists(ready));
  // Published once the companion is ready, so that the next tick finds both the state and a window
  // of that process.
  Publish(R"({"update_wnd":1,"update_pid":)" + std::to_string(dummy_) + "}");
  ui_.Advance(500);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(prompt)) << "handed over at the tick after the window appeared";
}

}  // namespace
