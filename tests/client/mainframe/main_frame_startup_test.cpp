// The start-up continuation: its notices, the first page, and the updater watch on its own
// thread, which ends with the window.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/mainframe/update_launch.h"
#include "client/server/common_package.h"
#include "platform/win/process.h"
#include "platform/win/shm.h"
#include "platform/win/sync.h"

using namespace DuiLib;

namespace {

class StartupTest : public mainframetest::MainFrameFixture {
 protected:
  void TearDown() override {
    MainFrameFixture::TearDown();
    CommonPackage::commonPackageReady.store(false);
    session_.SetAccount(UserRow{});
  }
  // Runs the start-up timer (1037) and waits, pumping, until the condition holds.
  template <class Condition>
  bool RunStartupUntil(Condition done) {
    ::SetTimer(main_, 1037, 100, nullptr);
    for (int i = 0; i < 400; ++i) {
      ui_.Advance(50);
      ui_.PumpUntilIdle();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
};

TEST_F(StartupTest, NoAccountShowsBothNoticesHidesTrackAndMessages) {
  CMainFrameWnd* frame = OpenMain();
  ASSERT_TRUE(Visible(frame, "LyMain"));
  Find(frame, "Track")->SetVisible(true);
  auto notices = [&] {
    int n = 0;
    for (const std::string& line : frames_.calls) {
      n += line.find("程序异常，请重启Vek中学！") != std::string::npos;
      n += line.find("网页资源下载失败") != std::string::npos;
    }
    return n;
  };
  ASSERT_TRUE(RunStartupUntil([&] { return notices() == 2; }));
  EXPECT_FALSE(Visible(frame, "Track"));
  EXPECT_FALSE(Visible(frame, "MessageLayout"));
}

// A signed-in student finds the message entry beside the title bar's buttons after start-up
// (without an account it is hidden, above).
TEST_F(StartupTest, ASignedInStudentHasTheMessageEntry) {
  UserRow user;
  user.Account = "13800000001";
  session_.SetAccount(user);
  CMainFrameWnd* frame = OpenMain();
  ASSERT_TRUE(RunStartupUntil([&] {
    for (const std::string& line : frames_.calls) {
      if (line.find("网页资源下载失败") != std::string::npos) return true;
    }
    return false;
  }));
  EXPECT_TRUE(Visible(frame, "MessageLayout"));
  EXPECT_TRUE(Visible(frame, "Main_Message"));
  CControlUI* entry = Find(frame, "Main_Message");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(std::string(entry->GetText()), "消息");
}

// The window closed while the first notice shows (its box is modal, so the close is handled
// inside it): the continuation stops there instead of going on in the deleted frame.
TEST_F(StartupTest, WindowClosedDuringANoticeEndsTheContinuation) {
  CMainFrameWnd* frame = OpenMain();
  ASSERT_TRUE(Visible(frame, "LyMain"));
  const HWND window = main_;
  frames_.duringInfo = [window] { ::DestroyWindow(window); };
  auto infos = [&] {
    int n = 0;
    for (const std::string& line : frames_.calls) n += line.rfind("ShowInfo ", 0) == 0;
    return n;
  };
  ASSERT_TRUE(RunStartupUntil([&] { return infos() > 0; }));
  frames_.duringInfo = nullptr;
  EXPECT_FALSE(::IsWindow(window));
  ui_.Advance(1000);
  EXPECT_EQ(infos(), 1) << "no second notice from a closed window";
}

TEST_F(StartupTest, UpdaterWatchPostsTheIdAndEndsWithTheWindow) {
  HANDLE block = ::CreateFileMapping(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, SharedUpdateState::kBlockSize,
                                     SharedUpdateState::kBlockName);
  void* view = ::MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, SharedUpdateState::kBlockSize);
  // The updater's process is this one: it does not end, so the watch waits its 30 s.
  const std::string text = R"({"new_update_id":5,"update_pid":)" + std::to_string(::GetCurrentProcessId()) + "}";
  std::memcpy(view, text.c_str(), text.size() + 1);
  ::UnmapViewOfFile(view);
  CommonPackage::commonPackageReady.store(true);
  CMainFrameWnd* frame = OpenMain();
  ASSERT_TRUE(RunStartupUntil([&] { return Visible(frame, "RedDot_DropmenuBtn"); })) << "1161 with id 5";
  const auto start = std::chrono::steady_clock::now();
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();
  // The destructor joined the watch long before its 30 s wait ran out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  ::CloseHandle(block);
}

}  // namespace
