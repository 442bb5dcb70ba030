// The shell that stands in for frames still to come: what its opener handed over, its layout
// when shipped, and the end of the program when its window goes.
#include "client/frame/shell_frame.h"

#include <gtest/gtest.h>

#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

TEST(ShellFrame, MakerKeepsWhatTheOpenerHandedOver) {
  FrameMaker maker = CShellFrame::Maker({"NorvLoginWnd", "", true});
  MadeFrame shell = maker(FrameArgs::Of(1, "m"));
  ASSERT_NE(shell.window, nullptr);
  EXPECT_EQ(shell.paintManager, &static_cast<CShellFrame*>(shell.window)->PaintManager());
  EXPECT_EQ(static_cast<CShellFrame*>(shell.window)->Args().Get<CString>(1), "m");
  delete shell.window;
}

TEST(ShellFrame, BuildsItsLayoutWhenShippedAndEndsTheProgramWhenAsked) {
  duitest::TempSkin skin;
  skin.Write("Layout/Shell.xml", "<Window size=\"300,200\"><Label name=\"here\"/></Window>");
  struct Case {
    const char* layout;
    bool quit;
    bool built;
  } cases[] = {{"Layout\\Shell.xml", true, true}, {"Layout\\Missing.xml", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    CUiHarness ui;
    auto* frame = new CShellFrame({"ShellTest", c.layout, c.quit}, {});
    HWND hwnd = frame->Create(nullptr, "", WS_VISIBLE, 0, 0, 0, 50, 50);
    ASSERT_NE(hwnd, nullptr);
    ui.PumpUntilIdle();
    EXPECT_EQ(frame->PaintManager().FindControl("here") != nullptr, c.built) << c.layout;
    ::PostMessage(hwnd, WM_CLOSE, 3, 0);
    ui.PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(hwnd));
    EXPECT_EQ(ui.QuitSeen(), c.quit) << c.layout;
  }
}

}  // namespace
