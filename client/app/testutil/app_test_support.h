#pragma once
// Test-only support of the client/app tests: the folders of the user and the machine kept apart
// from every other process of this user for the whole test program, and the frame helpers of
// client/account/frame/testutil.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "client/account/frame/testutil/frame_test_support.h"
#include "platform/dui/paint_manager.h"
#include "platform/win/testutil/scratch.h"

namespace apptest {

// The runtime folder (published windows, mutexes), the user's data folder and the machine store
// of the test program: private scratch folders, so that no window, mutex or registry value of
// another program of this user is seen or touched.
class IsolatedUserFolders : public ::testing::Environment {
 public:
  void SetUp() override {
    root_.emplace("/tmp/vek-apptest-XXXXXX");
    for (const char* sub : {"/runtime", "/data", "/hklm"}) ::mkdir((root_->path() + sub).c_str(), 0700);
    runtime_.emplace("XDG_RUNTIME_DIR", root_->path() + "/runtime");
    data_.emplace("XDG_DATA_HOME", root_->path() + "/data");
    hklm_.emplace("VEK_HKLM_DIR", root_->path() + "/hklm");
  }
  void TearDown() override {
    hklm_.reset();
    data_.reset();
    runtime_.reset();
    root_.reset();
  }

 private:
  std::optional<testutil::ScratchDir> root_;
  std::optional<testutil::ScopedEnv> runtime_, data_, hklm_;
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
