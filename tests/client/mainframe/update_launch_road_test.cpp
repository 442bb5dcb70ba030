// The client's start-up with the real updater: the staged VekUpdate copied into the program
// folder is copied to "Temp" and started with the client's command line against the fake update
// service. Without a newer version it ends and the start-up goes on; with one it publishes the
// update state, shows its window and the start-up waits until that window is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/core/app_paths.h"
#include "client/core/program_config.h"
#include "client/core/vek_global.h"
#include "client/mainframe/update_launch.h"
#include "platform/win/clock.h"
#include "platform/win/process.h"
#include "platform/win/sync.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"
#include "tests/updater/testutil/fake_update.h"

namespace {

namespace fs = std::filesystem;

class UpdaterStartupRoadTest : public ::testing::Test {
 protected:
  // The run's test switch: the updater asks the test request address (the fake site).
  static constexpr bool kTestVersion = true;
  void SetUp() override {
    ASSERT_TRUE(site_.Start());
    fs::copy_file(std::string(VEK_STAGE_DIR) + "/VekUpdate", prog_ / "VekUpdate");
    updatertest::InstallDatabase(prog_.path(), VEK_STAGED_DB, 120);
    updatertest::Put(data_ / "config.ini", "[Update]\nTestRequestURL=" + site_.BaseUrl() + "\n");
    AppPaths::SetAppDirectoryForTest(prog_.path().c_str());
  }
  void TearDown() override {
    // An updater still offering its version (its window was never closed) is ended, so no copy
    // outlives the test.
    const SharedUpdateState state;
    if (state.Exists() && state.updatePid > 0 && state.updatePid <= 0xFFFFFFFFLL) {
      HANDLE process = ::OpenProcess(PROCESS_TERMINATE, FALSE, static_cast<DWORD>(state.updatePid));
      if (process != nullptr) {
        ::TerminateProcess(process, 1);
        ::CloseHandle(process);
      }
      win::WaitForProcessExit(static_cast<DWORD>(state.updatePid), 5000);
    }
    updater::sleep = [](DWORD ms) { ::Sleep(ms); };
    AppPaths::SetAppDirectoryForTest("");
  }

  testutil::ScratchDir prog_{"/tmp/vek-upd-start-XXXXXX"};
  testutil::ScratchDir data_{"/tmp/vek-upd-start-data-XXXXXX"};
  testutil::ScratchDir user_{"/tmp/vek-upd-start-user-XXXXXX"};
  testutil::ScopedEnv userEnv_{"XDG_DATA_HOME", user_.path()};
  updatertest::FakeUpdateSite site_;
};

TEST_F(UpdaterStartupRoadTest, WithoutANewerVersionTheUpdaterEndsAndTheStartUpGoesOn) {
  site_.Reply(120, {});
  EXPECT_EQ(updater::RunUpdaterAtStartup(20000, kTestVersion, data_.path().c_str(), nullptr), 0);
  EXPECT_FALSE(SharedUpdateState().Exists());
  EXPECT_TRUE(fs::exists(prog_ / "Temp/VekUpdate")) << "the copy in Temp is the one that ran";
}

TEST_F(UpdaterStartupRoadTest, AnOfferIsPublishedShownAndAwaited) {
  site_.Reply(125, {updatertest::FakeUpdateSite::Entry(125, site_.Serve(125, {{"a.txt", "a"}}))});
  int sleeps = 0;
  long long seenNewId = 0;
  updater::sleep = [&](DWORD ms) {
    // The offer shows: the user closes it (the window's own close, exit code 0); asked again at
    // every wait until the window is gone.
    if (++sleeps == 1) seenNewId = updater::GetNewUpdateId();
    HWND window = updater::FindUpdaterWindow(SharedUpdateState());
    if (window != nullptr) ::PostMessage(window, WM_CLOSE, 0, 0);
    ::Sleep(ms);
  };
  // The detection time-out the start-up waits for the updater's end: the offer keeps it running,
  // so the start-up waits all of it. It is also the updater's own time to start, ask for the list
  // and publish the offer, which the sanitised build on a loaded two-core machine needs seconds for.
  constexpr int kDetectionMs = 30000;
  EXPECT_EQ(updater::RunUpdaterAtStartup(kDetectionMs, kTestVersion, data_.path().c_str(), nullptr), 1)
      << "no offer within " << kDetectionMs << " ms: the update list was asked for " << site_.ListRequests()
      << " times, the update state " << (SharedUpdateState().Exists() ? "published" : "not published");
  EXPECT_EQ(seenNewId, 125) << "the client reads the new update id while the updater runs";
  EXPECT_GE(sleeps, 1);
  const SharedUpdateState state;
  if (state.Exists() && state.updatePid > 0) win::WaitForProcessExit(static_cast<DWORD>(state.updatePid), 20000);
  EXPECT_FALSE(SharedUpdateState().Exists()) << "the updater ended once its window was closed";
}

}  // namespace
