#pragma once
// Test-only fixture of the page and homework openers: the program folder with its database, the
// factory installed, an owner window 800 x 600 at 100, 100 that records the messages posted to it
// (their heap records are freed afterwards), and recording shells in place of the frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/core/frame_state.h"
#include "client/frame/shell_frame.h"
#include "client/app/frame_factory.h"
#include "client/app/homework_windows.h"
#include "client/app/page_windows.h"
#include "client/app/paper_readiness.h"
#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "platform/dui/harness.h"

namespace apptest {


struct Posted {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
inline std::vector<Posted>* g_posted = nullptr;

inline LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER && g_posted != nullptr) g_posted->push_back({msg, wParam, lParam});
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

inline HWND PlainWindow(const char* title, int x, int y, int w, int h) {
  WNDCLASS wc;
  wc.lpfnWndProc = &RecordingProc;
  wc.lpszClassName = "HomeworkOwnerTest";
  ::RegisterClass(&wc);
  return ::CreateWindowEx(0, "HomeworkOwnerTest", title, WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

struct Opened {
  std::string frameClass;
  FrameArgs args;
  HWND window = nullptr;
};

class OpenerFixture : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    CMessageWindow::Instance();  // the UI thread's task window
    factory_ = &frameFactory_;
    factory_->UseFrameMakers(&makers_);
    factory_->UseConfig(&config_);
    factory_->UseMainWindow(&mainWindow_);
    factory_->UseHomeworkSteps(&homeworkSteps_);
    factory_->UseListenClassSteps(&listenClassSteps_);
    factory_->UsePaperReadiness(&readiness_);
    factory_->UseWriteShared(&writeShared_);
    g_posted = &posted_;
    owner_ = PlainWindow("practice", 100, 100, 800, 600);
  }
  void TearDown() override {
    if (::IsWindow(owner_)) ::DestroyWindow(owner_);
    ui_.PumpUntilIdle();
    for (const Posted& p : posted_) {
      if (p.msg == WM_MAIN_PAGE_JUMP || p.msg == WM_MAIN_OPEN_MODULE_WORK)
        delete reinterpret_cast<PageJumpRequest*>(p.wParam);
      if (p.msg == WM_OPEN_WRITE_REPORT) delete reinterpret_cast<MainWndMsgParam*>(p.wParam);
    }
    g_posted = nullptr;
    factory_->UseConfig(nullptr);
    factory_->UseMainWindow(nullptr);
    FrameState::homeworkLaunched = false;
    FrameState::skipHomeworkTiming = false;
    DbFixture::TearDown();
  }
  void Shell(const char* frameClass, int closeWith = -100) {
    FrameMaker shell = CShellFrame::Maker({std::string(frameClass) + "Probe", "", false});
    makers_.Register(frameClass, [this, shell, frameClass, closeWith](const FrameArgs& args) {
      MadeFrame made = shell(args);
      opened_.push_back({frameClass, args});
      DuiLib::CWindowWnd* window = made.window;
      if (closeWith != -100) CMessageWindow::Post(nullptr, [window, closeWith] { window->Close(closeWith); });
      return made;
    });
  }
  void Homework(const std::string& values) {
    ASSERT_GT(Exec("insert into homeworklist (HomeworkID, FirstColumnID, Type, Complete, PractiseCount, "
                   "CompleteCount, AvgPoint, DifficultyRate, Pass, ParentHWID, Expire) values " +
                   values),
              0);
  }
  int Posts(UINT msg) const {
    int n = 0;
    for (const Posted& p : posted_) n += p.msg == msg ? 1 : 0;
    return n;
  }

  DuiLib::CUiHarness ui_;
  // The run's configuration the factory's openers read.
  ProgramConfigRecord config_;
  // The run's main window's record the factory's openers read.
  MainWindowRecord mainWindow_;
  // The run's step tables and paper checks the factory hands its openers (empty unless a test
  // fills them).
  HomeworkSteps homeworkSteps_;
  WriteSharedData writeShared_;  // the run's shared read-write record of the test
  ListenClassSteps listenClassSteps_;
  PaperReadiness readiness_;
  FrameMakers makers_;  // the test's own registry of frame makers, the factory's
  CFrameFactory frameFactory_;  // the test's own window factory
  CFrameFactory* factory_ = nullptr;
  HWND owner_ = nullptr;
  std::vector<Opened> opened_;
  std::vector<Posted> posted_;
};

}  // namespace apptest
