// The update state read from the shared block, the updater's command line and the start-up
// decisions that follow from the state.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/core/app_paths.h"
#include "client/server/srv_interface.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "client/core/vek_global.h"
#include "client/mainframe/update_launch.h"
#include "platform/dui/harness.h"
#include "platform/dui/window_wnd.h"
#include "platform/win/process.h"
#include "platform/win/shm.h"
#include "platform/win/sync.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "platform/win/file.h"

namespace {

// Publishes a text as the updater does, for the life of the object.
class PublishedState {
 public:
  // The block exists as long as a handle to it is open, so the object must stay in scope while the
  // state is read. Unmapping the view does not remove the text.
  explicit PublishedState(const std::string& text) {
    mapping_ = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, SharedUpdateState::kBlockSize,
                                   SharedUpdateState::kBlockName);
    void* view = ::MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, SharedUpdateState::kBlockSize);
    std::memset(view, 0, SharedUpdateState::kBlockSize);
    // The size is capped at the block. A shorter text is followed by the zeros set above and so
    // has an end; the copy goes by length, so NULs inside the text are kept.
    std::memcpy(view, text.data(), std::min<std::size_t>(text.size(), SharedUpdateState::kBlockSize));
    ::UnmapViewOfFile(view);
  }
  ~PublishedState() { ::CloseHandle(mapping_); }

 private:
  HANDLE mapping_ = nullptr;
};

class LocalWnd : public DuiLib::CWindowWnd {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "UpdateTestLocal"; }
  void OnFinalMessage(HWND) override { delete this; }
};

// Any text that is not empty counts as an existing state, even when it cannot be parsed, and then
// its fields are 0. A number given as a string ("4") and one too large for the field (1e300) also
// read as 0.
TEST(UpdateStateTest, TextsReadAsTheirFields) {
  struct Case {
    const char* text;
    bool exists;
    long long newId, wnd, pid, force, skip;
  } cases[] = {
      {R"({"cur_update_id":3,"new_update_id":4,"update_wnd":77,"update_pid":1234,"force_update":1,"skip_normal_update":1})",
       true, 4, 77, 1234, 1, 1},
      {"{not json", true, 0, 0, 0, 0, 0},
      {"[1,2]", true, 0, 0, 0, 0, 0},
      {R"({"new_update_id":"4","update_pid":1e300})", true, 0, 0, 0, 0, 0},
      {"", false, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // Parses the text directly, so this test needs no shared block.
    const SharedUpdateState state = SharedUpdateState::FromText(c.text);
    EXPECT_EQ(state.Exists(), c.exists) << c.text;
    EXPECT_EQ(state.newUpdateId, c.newId) << c.text;
    EXPECT_EQ(state.updateWnd, c.wnd) << c.text;
    EXPECT_EQ(state.updatePid, c.pid) << c.text;
    EXPECT_EQ(state.forceUpdate, c.force) << c.text;
    EXPECT_EQ(state.skipNormalUpdate, c.skip) << c.text;
  }
}

TEST(UpdateStateTest, BlockIsReadToItsFirstNul) {
  // Holds as long as nothing else on the machine has the block open, such as a running updater.
  EXPECT_FALSE(SharedUpdateState().Exists()) << "no block: no updater";
  EXPECT_EQ(updater::GetNewUpdateId(), 0);
  {
    // The NUL is added as a string of its own, because a literal converted to std::string would
    // end at it and the garbage would not reach the block.
    PublishedState block(std::string(R"({"new_update_id":9})") + std::string(1, '\0') + "garbage");
    EXPECT_TRUE(SharedUpdateState().Exists());
    EXPECT_EQ(updater::GetNewUpdateId(), 9);
  }
  // The inner scope closed the last handle, and the block went with it.
  EXPECT_FALSE(SharedUpdateState().Exists());
}

TEST(UpdateStateTest, CommandLineHasThreeOptionsOrFourForTests) {
  std::vector<std::string> args = updater::CommandLine(1500, false, "");
  ASSERT_EQ(args.size(), 3u);
  // rfind with position 0 matches at the start of the text alone, so this checks the prefix.
  EXPECT_EQ(args[0].rfind("--AppName=", 0), 0u);
  EXPECT_EQ(args[0].find_first_of("\\/"), std::string::npos) << "the file name alone";
  EXPECT_EQ(args[1].rfind("--AppDirectory=", 0), 0u);
  EXPECT_EQ(args[2], "--DetectionTimeout=1500");
  args = updater::CommandLine(1500, true, "");
  ASSERT_EQ(args.size(), 4u);
  EXPECT_EQ(args[3].rfind("--RequestURL=https://", 0), 0u);
  // An installation whose address file names its own service asks it for updates.
  testutil::ScratchDir dir("/tmp/vek-update-launch-XXXXXX");
  std::filesystem::create_directories(dir.path() + "/config");
  testutil::WriteText(dir.path() + "/config/apprt.cfg", R"({"servername":"http://127.0.0.1:5000"})");
  AppPaths::SetAppDirectoryForTest(dir.path().c_str());
  args = updater::CommandLine(1500, false, "");
  // Reset before the assertions, so that a failing one cannot leave the scratch folder as program
  // folder for later tests.
  AppPaths::SetAppDirectoryForTest("");
  ASSERT_EQ(args.size(), 4u);
  // The test switch is false here, so the fourth option comes from the servername in the address
  // file.
  EXPECT_EQ(args[3], "--RequestURL=http://127.0.0.1:5000");
}

// The state names a window and a process, but the skip flag without force decides first: the
// result is 0 and no prompt appears.
TEST(UpdateStateTest, SkippedNormalUpdateGoesOnAtOnce) {
  PublishedState block(R"({"skip_normal_update":1,"force_update":0,"update_wnd":5,"update_pid":1})");
  bool prompted = false;
  EXPECT_EQ(updater::RunUpdaterAtStartup(1500, false, "", [&](HWND) { prompted = true; }), 0);
  EXPECT_FALSE(prompted);
}

TEST(UpdateStateTest, ForeignWindowNumberTouchesNoLocalWindow) {
  DuiLib::CUiHarness ui;
  // A window of this process whose handle number the state names, with another process's id.
  auto* wnd = new LocalWnd;
  HWND local = wnd->Create(nullptr, "local", WS_POPUP, 0, 0, 0, 10, 10);
  ASSERT_NE(local, nullptr);
  // The state carries a live handle of this process together with this process's own id, and the
  // lookup must still find nothing. Otherwise a number from the shared block could show or close a
  // window of the client.
  const std::string text = R"({"force_update":1,"update_wnd":)" + std::to_string(reinterpret_cast<std::intptr_t>(local)) +
                           R"(,"update_pid":)" + std::to_string(::GetCurrentProcessId()) + "}";
  PublishedState block(text);
  EXPECT_EQ(updater::FindUpdaterWindow(SharedUpdateState()), nullptr);
  int prompts = 0;
  const auto prompt = [&](HWND) { ++prompts; };
  updater::ShowUpdaterWindow(nullptr, prompt);
  EXPECT_FALSE(::IsWindowVisible(local));
  EXPECT_EQ(prompts, 1) << "no updater window: the prompt instead";
  // Forced, but no updater window: the start-up does not wait.
  EXPECT_EQ(updater::RunUpdaterAtStartup(100, false, "", prompt), 1);
  ::DestroyWindow(local);
}

TEST(UpdateStateTest, WaitForUpdaterWithoutStateReturnsAtOnce) {
  // Without a state the result is 0 at once, in spite of the 30 second limit.
  EXPECT_EQ(updater::WaitForUpdater(30000), 0);
  PublishedState block(R"({"update_pid":0})");
  int slept = 0;
  // Adds up the requested waits instead of sleeping. With process id 0 there is no process to wait
  // for, so the full 250 ms are used and the steps must sum to exactly that.
  updater::sleep = [&](DWORD ms) { slept += static_cast<int>(ms); };
  EXPECT_EQ(updater::WaitForUpdater(250), 1);
  EXPECT_EQ(slept, 250);
  // The hook is shared by all tests and refers to the local counter, so it must be replaced before
  // the counter goes.
  updater::sleep = [](DWORD ms) { ::Sleep(ms); };
}

// A forced update: the start-up shows the updater's window and goes on only once it is gone.
TEST(UpdateStateTest, ForcedUpdateWaitsUntilTheUpdatersWindowGoes) {
  testutil::ScratchDir records("/tmp/vek-update-wait-XXXXXX");
  DWORD dummy = 0;
  {
    // The companion takes its settings from the environment it inherits at its start, so the
    // variables are needed just around StartProcess and are restored afterwards.
    testutil::ScopedEnv dir("DUMMY_RECORD_DIR", records.path());
    testutil::ScopedEnv life("DUMMY_LIFETIME_MS", "1500");
    testutil::ScopedEnv title("DUMMY_TITLE", "VekUpdateWaitWindow");
    dummy = win::StartProcess(VEK_TEST_BIN_DIR "/dummycompanion", {});
  }
  ASSERT_NE(dummy, 0u);
  const std::string ready = records.path() + "/dummycompanion." + std::to_string(dummy) + ".ready";
  // Waits up to about 10 seconds (1000 times 10 ms) for the companion to report itself ready; the
  // state is published after that.
  for (int i = 0; i < 1000 && !win::PathExists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(win::PathExists(ready));
  // The window number 1 is not the companion's; its window is found through the process id.
  PublishedState block(R"({"force_update":1,"update_wnd":1,"update_pid":)" + std::to_string(dummy) + "}");
  ASSERT_NE(updater::FindUpdaterWindow(SharedUpdateState()), nullptr) << "the updater's window is there";
  int waits = 0;
  // Counts the waits but really sleeps, since the companion is a separate process that needs real
  // time to end.
  updater::sleep = [&](DWORD ms) {
    ++waits;
    ::Sleep(ms);
  };
  // The prompt may be null because the updater's window is found. The detection limit of 100 ms is
  // much shorter than the companion's 1500 ms, so it must not cut the wait for the window short.
  EXPECT_EQ(updater::RunUpdaterAtStartup(100, false, "", nullptr), 1);
  EXPECT_GE(waits, 1) << "the start-up waited for the window";
  EXPECT_EQ(updater::FindUpdaterWindow(SharedUpdateState()), nullptr) << "and went on once it was gone";
  updater::sleep = [](DWORD ms) { ::Sleep(ms); };
  win::WaitForProcessExit(dummy, 10000);
}

}  // namespace
