// The resume question on the shipped layout and on one without its message.
#include "client/dialogs/examine_resume_frame.h"

#include <gtest/gtest.h>

#include "tests/client/dialogs/testutil/dialog_fixture.h"
#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/core/vek_global.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"

namespace {

using dialogtest::DialogTest;

class ResumeFrameTest : public DialogTest {};

TEST_F(ResumeFrameTest, ModeTextChoosesThePracticeWordingOrKeepsTheLayouts) {
  // An empty mode counts as practice just like "0"; "1" leaves the exam wording already in the
  // layout.
  struct Case {
    const char* mode;
    const char* resume;
    const char* restart;
  } cases[] = {{"0", "继续练习", "重新练习"}, {"", "继续练习", "重新练习"}, {"1", "继续考试", "重新考试"}};
  for (const Case& c : cases) {
    auto* frame = new CExamineResumeFrame;
    frame->SetMessage("上次完成40%, 是否继续?");
    frame->SetModeText(c.mode);
    HWND hwnd = Create(frame, 252, 285);
    EXPECT_EQ(::FindWindow("NorvVekExamineResumeFrame", nullptr), hwnd);
    EXPECT_EQ(TextOf(frame, "Msg"), "上次完成40%, 是否继续?");
    EXPECT_EQ(TextOf(frame, "Resume"), c.resume) << c.mode;
    EXPECT_EQ(TextOf(frame, "Restart"), c.restart) << c.mode;
    ::DestroyWindow(hwnd);
    ui_.PumpUntilIdle();
  }
}

TEST_F(ResumeFrameTest, EachButtonClosesWithItsResult) {
  struct Case {
    const char* button;
    int result;
  } cases[] = {{"Resume", 1}, {"Restart", 0}, {"CloseBtn", -1}};
  for (const Case& c : cases) {
    auto* frame = new CExamineResumeFrame;
    Create(frame, 252, 285);
    // The click has to stay queued until ShowModal runs its loop; handled earlier, it would close
    // the window before there was a modal run to return the result.
    frametest::PostClick(frame->PaintManager(), c.button);
    // ShowModal returns an unsigned value, so the cast is needed for CloseBtn's -1 to compare
    // equal.
    EXPECT_EQ(static_cast<int>(frame->ShowModal()), c.result) << c.button;
    EXPECT_FALSE(::IsWindow(hwnd_));
  }
}

TEST_F(ResumeFrameTest, WorksWithoutAMessageControl) {
  testutil::ScratchDir skin("/tmp/vek_resume_skinXXXXXX");
  std::string layout;
  ASSERT_TRUE(win::ReadFileBytes(VEK_SOURCE_DIR "/data/Skin/Layout/Examine/ExamineResumeFrame.xml", &layout));
  const std::size_t at = layout.find("<Text name=\"Msg\"");
  ASSERT_NE(at, std::string::npos);
  // The + 2 takes in the two characters of "/>": with at = 100 and "/>" found at 140, 42
  // characters go and the rest of the layout stays well formed.
  layout.erase(at, layout.find("/>", at) + 2 - at);
  ASSERT_TRUE(win::CreateDirectories(skin.path() + "/Layout/Examine"));
  ASSERT_TRUE(win::WriteFileBytes(skin.path() + "/Layout/Examine/ExamineResumeFrame.xml", layout));
  // The path must be switched before Create, which builds the window from the layout found there.
  DuiLib::CPaintManagerUI::SetResourcePath(skin.path().c_str());
  auto* frame = new CExamineResumeFrame;
  frame->SetMessage("上次完成40%, 是否继续?");
  Create(frame, 252, 285);
  EXPECT_EQ(frame->PaintManager().FindControl("Msg"), nullptr);
  // SetModeText was not called, so an unset mode gives the practice wording too.
  EXPECT_EQ(TextOf(frame, "Resume"), "继续练习");
  frametest::PostClick(frame->PaintManager(), "Restart");
  EXPECT_EQ(static_cast<int>(frame->ShowModal()), 0);
}

TEST_F(ResumeFrameTest, TimerDisablesTheMainWindowOnlyFor1034AndEveryTimerIsHandled) {
  // MakeWindow gets the handler's address, so this local has to outlive the window, which the test
  // destroys before it returns.
  wintest::Handler mainProc = [](HWND h, UINT m, WPARAM w, LPARAM l) { return ::DefWindowProc(h, m, w, l); };
  HWND main = wintest::MakeWindow(&mainProc, "main", nullptr, WS_OVERLAPPEDWINDOW);
  mainWindow_.Set(main);
  auto* frame = new CExamineResumeFrame(openers_);
  HWND hwnd = Create(frame, 252, 285);
  // 77 is a timer the frame has no action for: the message still counts as handled (1), yet the
  // main window stays enabled.
  EXPECT_EQ(::SendMessage(hwnd, WM_TIMER, 77, 0), 1);
  EXPECT_TRUE(::IsWindowEnabled(main));
  ::SetTimer(hwnd, CExamineResumeFrame::kTimerDisableMain, 500, nullptr);
  ui_.Advance(500);
  EXPECT_FALSE(::IsWindowEnabled(main));
  ::EnableWindow(main, TRUE);
  ui_.Advance(1000);  // the timer was killed: the main window stays enabled
  EXPECT_TRUE(::IsWindowEnabled(main));
  mainWindow_.Set(nullptr);
  ::DestroyWindow(main);
}

}  // namespace
