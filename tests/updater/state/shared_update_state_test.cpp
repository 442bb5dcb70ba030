// The published update state: its document, its reader, and the single-instance test between
// two updaters (a live one, one that has found an update, a stale one left by a crash).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/win/file.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/scratch.h"
#include "updater/app/process.h"
#include "updater/infra/shared_memory.h"
#include "updater/state/shared_update_state.h"

namespace fs = std::filesystem;
using namespace vekupdate;
using UpdateState = vekupdate::SharedUpdateState;

namespace {

std::string Pid() { return std::to_string(::GetCurrentProcessId()); }

// A document as another process left it (the block stays while this object lives).
class ForeignDocument {
 public:
  explicit ForeignDocument(const std::string& text) : memory_(UpdateState::kPrefix, UpdateState::kCapacity) {
    EXPECT_TRUE(memory_.Write(UpdateState::kKey, text));
  }

 private:
  SharedMemory memory_;
};

// A program started under the image name "name" from a scratch folder: the dummy companion
// (a window titled with its name) or, with windowless, sleep(1).
class NamedProcess {
 public:
  NamedProcess(const std::string& name, bool windowless) : dir_("/tmp/vek-update-state-XXXXXX") {
    const std::string program = dir_ / name;
    fs::copy_file(windowless ? "/bin/sleep" : VEK_TEST_BIN_DIR "/dummycompanion", program);
    testutil::ScopedEnv records("DUMMY_RECORD_DIR", dir_.path());
    testutil::ScopedEnv life("DUMMY_LIFETIME_MS", "20000");
    pid_ = win::StartProcess(program, windowless ? std::vector<std::string>{"20"} : std::vector<std::string>{});
    if (pid_ == 0 || windowless) return;
    const std::string ready = dir_ / (name + "." + std::to_string(pid_) + ".ready");
    for (int i = 0; i < 1000 && !win::PathExists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ready_ = win::PathExists(ready);
  }
  ~NamedProcess() {
    if (pid_ != 0 && win::IsProcessAlive(pid_)) win::KillProcess(pid_);
    if (pid_ != 0) win::WaitForProcessExit(pid_, 5000);
  }
  DWORD pid() const { return pid_; }
  bool ready() const { return ready_; }

 private:
  testutil::ScratchDir dir_;
  DWORD pid_ = 0;
  bool ready_ = false;
};

}  // namespace

TEST(SharedUpdateStateTest, WindowInitialisedPublishesItsHandleWithZerosElsewhere) {
  EXPECT_FALSE(UpdateState::Read().Exists()) << "no updater: no document";
  {
    UpdateState state;
    EXPECT_FALSE(UpdateState::Read().Exists()) << "nothing is written before the first setter";
    state.SetUpdateWnd(77);
    const UpdateState::Record read = UpdateState::Read();
    EXPECT_EQ(read.text, "{\"cur_update_id\":0,\"new_update_id\":0,\"update_wnd\":77,\"update_pid\":" + Pid() +
                             ",\"force_update\":0,\"skip_normal_update\":0}");
    EXPECT_EQ(read.updateWnd, 77);
    EXPECT_EQ(read.updatePid, ::GetCurrentProcessId());
    EXPECT_EQ(read.curUpdateId + read.newUpdateId + read.forceUpdate + read.skipNormalUpdate, 0);

    // After a positive check the fields arrive one after another, each setter rewriting all.
    state.SetCurUpdateId(120);
    EXPECT_EQ(UpdateState::Read().curUpdateId, 120);
    EXPECT_EQ(UpdateState::Read().newUpdateId, 0);
    state.SetNewUpdateId(125);
    state.SetForceUpdate(true);
    state.SetSkipNormalUpdate(true);
    const UpdateState::Record all = UpdateState::Read();
    EXPECT_EQ(all.text, "{\"cur_update_id\":120,\"new_update_id\":125,\"update_wnd\":77,\"update_pid\":" + Pid() +
                            ",\"force_update\":1,\"skip_normal_update\":1}");
  }
  EXPECT_FALSE(UpdateState::Read().Exists()) << "the block goes with its writer";
}

TEST(SharedUpdateStateTest, HandleAboveTwoToThe31RoundTrips) {
  const std::uint64_t handles[] = {(1ULL << 31) + 3, (1ULL << 32) + 5, (1ULL << 52) + 1};
  UpdateState state;
  for (std::uint64_t handle : handles) {
    state.SetUpdateWnd(handle);
    EXPECT_EQ(static_cast<std::uint64_t>(UpdateState::Read().updateWnd), handle);
  }
}

TEST(SharedUpdateStateTest, TextsReadAsTheirMembersAndZerosElsewhere) {
  struct Case {
    const char* text;
    bool exists;
    long long newId, wnd, pid, force;
  } cases[] = {
      {"", false, 0, 0, 0, 0},
      {"not json", true, 0, 0, 0, 0},
      {"[1,2]", true, 0, 0, 0, 0},
      {R"({"new_update_id":125})", true, 125, 0, 0, 0},
      {R"({"new_update_id":"125","update_wnd":null,"update_pid":9,"force_update":1})", true, 0, 0, 9, 1},
      {R"({"update_wnd":1e300,"update_pid":-4})", true, 0, 0, -4, 0},
      {R"({"cur_update_id":1,"new_update_id":2,"upd)", true, 0, 0, 0, 0},  // read mid-rewrite
  };
  for (const Case& c : cases) {
    const UpdateState::Record r = UpdateState::Parse(c.text);
    EXPECT_EQ(r.Exists(), c.exists) << c.text;
    EXPECT_EQ(r.newUpdateId, c.newId) << c.text;
    EXPECT_EQ(r.updateWnd, c.wnd) << c.text;
    EXPECT_EQ(r.updatePid, c.pid) << c.text;
    EXPECT_EQ(r.forceUpdate, c.force) << c.text;
  }
}

TEST(SharedUpdateStateTest, SecondUpdaterEndsWhileTheFirstOnesWindowLives) {
  EXPECT_FALSE(IsAnotherUpdaterRunning()) << "no document: this updater carries on";
  NamedProcess first("VekUpdate", false);
  ASSERT_TRUE(first.ready());
  struct Case {
    long long newId;
    const char* why;
  } cases[] = {{0, "a live window that has not found an update yet"}, {125, "a window offering an update"}};
  for (const Case& c : cases) {
    ForeignDocument doc("{\"new_update_id\":" + std::to_string(c.newId) + ",\"update_wnd\":4294967301,\"update_pid\":" +
                        std::to_string(first.pid()) + "}");
    EXPECT_TRUE(IsAnotherUpdaterRunning()) << c.why;
    EXPECT_TRUE(win::IsProcessAlive(first.pid())) << c.why << ": the first updater is left running";
  }
}

TEST(SharedUpdateStateTest, StaleUpdaterIsEndedOnlyWhenItRunsTheUpdatersImage) {
  struct Case {
    const char* image;
    bool ended;
  } cases[] = {{"VekUpdate", true}, {"NotTheUpdater", false}};
  for (const Case& c : cases) {
    // A crashed updater: its process still holds the document, its window is gone.
    NamedProcess stale(c.image, true);
    ASSERT_NE(stale.pid(), 0u);
    ForeignDocument doc("{\"new_update_id\":125,\"update_wnd\":9,\"update_pid\":" + std::to_string(stale.pid()) + "}");
    EXPECT_FALSE(IsAnotherUpdaterRunning()) << c.image << ": this updater takes over";
    EXPECT_EQ(win::WaitForProcessExit(stale.pid(), 3000), c.ended) << c.image;
  }
  // A document naming no process (or this one) ends nothing.
  ForeignDocument own("{\"update_wnd\":0,\"update_pid\":" + Pid() + "}");
  EXPECT_FALSE(IsAnotherUpdaterRunning());
  ForeignDocument none(R"({"update_pid":0})");
  EXPECT_FALSE(IsAnotherUpdaterRunning());
}

TEST(UpdaterProcessTest, PidZeroEndsNothingAndFindNeverReturnsItself) {
  EXPECT_EQ(KillProcessByPid(0), 1);
  char self[4096] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof(self) - 1);
  ASSERT_GT(n, 0);
  const std::string name = fs::path(std::string(self, n)).filename().string();
  EXPECT_NE(FindProcessByName(name), ::GetCurrentProcessId());
  EXPECT_NE(FindProcessByName(name + ".exe"), ::GetCurrentProcessId());
  // A process of a name of its own (ending processes by name must reach no other test's).
  const std::string other = "UpdaterKillTest" + Pid();
  NamedProcess process(other, true);
  EXPECT_EQ(FindProcessByName(other), process.pid()) << "another process of the image is found";
  EXPECT_EQ(FindProcessByName(other + "X"), 0u);
  EXPECT_EQ(KillProcessByName(other + ".exe"), 1);
  EXPECT_TRUE(win::WaitForProcessExit(process.pid(), 3000)) << "\"X.exe\" ends the processes of X";
}
