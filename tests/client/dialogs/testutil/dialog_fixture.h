#pragma once
// The dialogs' tests: a copy of the shipped database (DbFixture), the window kit's harness and
// manual clock, the shipped skin, the frame openers recorded, and an owner window that records
// what it is posted.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "client/frame/frame_skeleton.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/media_player.h"
#include "client/core/message_window.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "platform/dui/harness.h"
#include "platform/win/file.h"
#include "platform/win/process.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/win/window.h"

// Published windows, mutexes and the user's folders stay private to this test program: closing
// the engine host's window by its title (turning to the local engine) must never reach a window
// of another test program running beside this one, which would not answer. Ending the relay and
// the updater by name (a dialog's system close ends the program) reaches only processes this
// program started.
inline const bool kDialogTestsIsolated = [] {
  ::testing::AddGlobalTestEnvironment(new apptest::IsolatedUserFolders);
  return true;
}();

namespace dialogtest {

// The telemetry relay and the updater as another program of this user runs them: copies of the
// companion stand-in named "TLM" and "VekUpdate", started from a scratch folder by this process
// (in a death test, the parent, not the child that ends; the child starts its own copies, which
// are its to end). Ended by their ids at the end.
class OtherProgramsCompanions {
 public:
  OtherProgramsCompanions() {
    for (const char* name : {"TLM", "VekUpdate"}) {
      std::filesystem::copy_file(VEK_TEST_BIN_DIR "/dummycompanion", dir_ / name);
      const DWORD pid = win::StartProcess(dir_ / name, {});
      EXPECT_NE(pid, 0u) << name;
      if (pid == 0) continue;
      pids_.push_back(pid);
      const std::string ready = dir_ / (std::string(name) + "." + std::to_string(pid) + ".ready");
      for (int i = 0; i < 2000 && !std::filesystem::exists(ready); ++i) ::usleep(5000);
      EXPECT_TRUE(std::filesystem::exists(ready)) << name << " started";
    }
  }
  ~OtherProgramsCompanions() {
    for (DWORD pid : pids_) {
      ::kill(static_cast<pid_t>(pid), SIGKILL);
      win::WaitForProcessExit(pid, 10000);
    }
  }
  OtherProgramsCompanions(const OtherProgramsCompanions&) = delete;
  OtherProgramsCompanions& operator=(const OtherProgramsCompanions&) = delete;

  // Whether both still run (looked at a little after the end under test, which ends them at once
  // when it does).
  bool BothAlive() const {
    ::usleep(200000);
    int alive = 0;
    for (DWORD pid : pids_) alive += win::IsProcessAlive(pid) ? 1 : 0;
    return pids_.size() == 2 && alive == 2;
  }

 private:
  // Inside the test program's private root, which a death test's child (running the test's
  // start again) shares with its parent, and the parent removes.
  static std::string Template() {
    const char* root = std::getenv("VEK_APPTEST_ROOT");
    return std::string(root != nullptr ? root : "/tmp") + "/companions-XXXXXX";
  }
  testutil::ScratchDir dir_{Template()};
  std::vector<DWORD> pids_;
};

struct Posted {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

class DialogTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    DuiLib::CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    CMessageWindow::Instance();
    ownerProc_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m >= WM_USER) posted_.push_back({m, w, l});
      return ::DefWindowProc(h, m, w, l);
    };
    owner_ = wintest::MakeWindow(&ownerProc_, "owner", nullptr, WS_OVERLAPPEDWINDOW);
  }
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    if (::IsWindow(owner_)) ::DestroyWindow(owner_);
    DbFixture::TearDown();
  }
  HWND Create(FrameSkeleton* frame, int width = 0, int height = 0) {
    hwnd_ = frame->Create(owner_, "", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, width, height);
    EXPECT_NE(hwnd_, nullptr);
    ui_.PumpUntilIdle();
    return hwnd_;
  }
  static std::string TextOf(FrameSkeleton* frame, const char* name) {
    DuiLib::CControlUI* control = frame->PaintManager().FindControl(name);
    return control != nullptr ? std::string(control->GetText()) : "<missing>";
  }
  // libVLC's dummy outputs: no sound device in tests.
  static void UseDummyMediaOutputs() {
    CMediaPlayer::SetInstanceArgumentsForTest({"--aout=adummy", "--vout=vdummy", "--no-video", "--quiet"});
  }
  // The program folder: the staged recorder module (MicTap) and staged files of "load" (each as
  // the name given, from the staged file of the same name unless "name=staged" says otherwise),
  // and a test.ini that keeps the voice tests windowed.
  void StageProgramFiles(std::initializer_list<const char*> loadFiles) {
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", dir_ + "/libMicTap.so");
    win::CreateDirectories(dir_ + "/load");
    for (const std::string file : loadFiles) {
      const std::size_t eq = file.find('=');
      const std::string name = file.substr(0, eq);
      const std::string staged = eq == std::string::npos ? name : file.substr(eq + 1);
      std::filesystem::copy_file(VEK_STAGE_DIR "/load/" + staged, dir_ + "/load/" + name);
    }
    ASSERT_TRUE(win::WriteFileBytes(dir_ + "/test.ini", "[UI]\nexam_sim_full_screen=0\n"));
  }
  // Clicks a control of the frame and handles what follows.
  bool Click(FrameSkeleton* frame, const char* name) {
    const bool ok = ui_.Click(frame->PaintManager(), name);
    ui_.PumpUntilIdle();
    return ok;
  }
  // Pumps in real time (the recorder's and the player's threads post to the windows) until pred
  // holds (bounded).
  template <class Pred>
  bool PumpUntil(Pred pred, int ms = 15000) {
    for (int i = 0; i < ms / 5; ++i) {
      ui_.PumpUntilIdle();
      if (pred()) return true;
      usleep(5000);
    }
    return pred();
  }
  static bool Visible(FrameSkeleton* frame, const char* name) {
    DuiLib::CControlUI* control = frame->PaintManager().FindControl(name);
    return control != nullptr && control->IsVisible();
  }
  static bool Enabled(FrameSkeleton* frame, const char* name) {
    DuiLib::CControlUI* control = frame->PaintManager().FindControl(name);
    return control != nullptr && control->IsEnabled();
  }
  static int Page(FrameSkeleton* frame, const char* tab) {
    auto* control = frame->PaintManager().FindControl(tab);
    auto* layout = control != nullptr ? static_cast<DuiLib::CTabLayoutUI*>(control->GetInterface("TabLayout")) : nullptr;
    return layout != nullptr ? layout->GetCurSel() : -1;
  }
  // Messages of this number the owner was posted, in order.
  std::vector<Posted> PostedOf(UINT message) const {
    std::vector<Posted> out;
    for (const Posted& p : posted_) {
      if (p.message == message) out.push_back(p);
    }
    return out;
  }
  int CallsNamed(const std::string& name) const {
    int n = 0;
    for (const auto& call : frames_.calls) n += call.name == name ? 1 : 0;
    return n;
  }

  DuiLib::CUiHarness ui_;
  RecordingOpeners frames_;
  // The run's main window's record (a test sets the window its dialogs treat as the main one).
  MainWindowRecord mainWindow_;
  // The openers the dialogs are handed, over the recorder and the record.
  WindowOpeners openers_{&frames_, &mainWindow_};
  wintest::Handler ownerProc_;
  HWND owner_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<Posted> posted_;
};

}  // namespace dialogtest
