#pragma once
// Test-only support of the client/app tests: the folders of the user and the machine kept apart
// from every other process of this user for the whole test program, and the frame helpers of
// client/frame/testutil.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/companion_programs.h"
#include "platform/dui/paint_manager.h"
#include "tests/platform/win/testutil/own_processes.h"
#include "tests/platform/win/testutil/scratch.h"

namespace apptest {

// Ending processes by name (the relay, the updater: closing the relay, stopping the helpers, the
// forced end) reaches only the processes this test program started itself, never the companions
// of another program of this user running beside it. Tests that set a narrower filter put this
// one back when they end.
inline void EndOnlyOwnProcesses() {
  CompanionPrograms::SetProcessFilterForTest([](DWORD pid, const std::string&) { return testutil::IsOwnProcess(pid); });
}

// The runtime folder (published windows, mutexes), the user's data folder and the machine store
// of the test program: private scratch folders, so that no window, mutex or registry value of
// another program of this user is seen or touched. Several test files of one program register
// it: the first instance of a process makes the folders. A death test's child (a new process
// that ends without tearing down) makes its own inside the parent's, which the parent removes.
// Processes are ended by name only among the program's own (EndOnlyOwnProcesses).
class IsolatedUserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    if (MadeInThisProcess()) return;
    MadeInThisProcess() = true;
    const char* parent = std::getenv("VEK_APPTEST_ROOT");
    root_.emplace(parent != nullptr ? std::string(parent) + "/child-XXXXXX" : std::string("/tmp/vek-apptest-XXXXXX"));
    marker_.emplace("VEK_APPTEST_ROOT", root_->path());
    for (const char* sub : {"/runtime", "/data", "/hklm"}) ::mkdir((root_->path() + sub).c_str(), 0700);
    runtime_.emplace("XDG_RUNTIME_DIR", root_->path() + "/runtime");
    data_.emplace("XDG_DATA_HOME", root_->path() + "/data");
    hklm_.emplace("VEK_HKLM_DIR", root_->path() + "/hklm");
    EndOnlyOwnProcesses();
  }
  void TearDown() override {
    if (root_) CompanionPrograms::SetProcessFilterForTest(nullptr);
    hklm_.reset();
    data_.reset();
    runtime_.reset();
    marker_.reset();
    if (root_) MadeInThisProcess() = false;
    root_.reset();
  }

 private:
  static bool& MadeInThisProcess() {
    static bool made = false;
    return made;
  }
  std::optional<testutil::ScratchDir> root_;
  std::optional<testutil::ScopedEnv> marker_, runtime_, data_, hklm_;
};

// A skin folder as the resource path for one test; the path set before comes back at its end,
// so a later test of the program sees what it would see alone.
class SkinFolder {
 public:
  explicit SkinFolder(const char* folder) : saved_(DuiLib::CPaintManagerUI::GetResourcePath()) {
    DuiLib::CPaintManagerUI::SetResourcePath(folder);
  }
  ~SkinFolder() { DuiLib::CPaintManagerUI::SetResourcePath(saved_.c_str()); }
  SkinFolder(const SkinFolder&) = delete;
  SkinFolder& operator=(const SkinFolder&) = delete;

 private:
  std::string saved_;
};

using frametest::FrameOf;
using frametest::PostClick;
using frametest::RectOf;

}  // namespace apptest
