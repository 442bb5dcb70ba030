// The frame makers with their handed-over values, the shell frame, and the window factory's
// helpers over a frame's controls.
#include "client/ui/frame_makers.h"

#include <gtest/gtest.h>

#include "client/ui/frame_controls.h"
#include "client/ui/shell_frame.h"
#include "platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

TEST(FrameArgs, ValuesInOrderWithTheirTypes) {
  FrameArgs args = FrameArgs::Of(20004, std::string("失效"), "text", true, 2.5);
  EXPECT_EQ(args.size(), 5u);
  EXPECT_EQ(args.Get<int>(0), 20004);
  EXPECT_EQ(args.Get<CString>(1), "失效");
  EXPECT_EQ(args.Get<CString>(2), "text") << "character texts are kept as CString";
  EXPECT_TRUE(args.Get<bool>(3));
  EXPECT_EQ(args.Get<double>(4), 2.5);
  // Another type or a missing value gives the fallback.
  EXPECT_EQ(args.Get<int>(1, -1), -1);
  EXPECT_EQ(args.Get<bool>(0), false);
  EXPECT_EQ(args.Get<CString>(9, "none"), "none");
}

TEST(FrameMakers, MakersByClassReplaceableAndNothingWithoutOne) {
  FrameMakers::Clear();
  EXPECT_FALSE(FrameMakers::IsRegistered("CLoginFrame"));
  EXPECT_EQ(FrameMakers::Make("CLoginFrame", {}).window, nullptr);
  int made = 0;
  FrameMakers::Register("CLoginFrame", [&](const FrameArgs& args) {
    made = args.Get<int>(0);
    return MadeFrame{};
  });
  FrameMakers::Make("CLoginFrame", FrameArgs::Of(7));
  EXPECT_EQ(made, 7);
  FrameMakers::Register("CLoginFrame", CShellFrame::Maker({"NorvLoginWnd", "", true}));
  MadeFrame shell = FrameMakers::Make("CLoginFrame", FrameArgs::Of(1, "m"));
  ASSERT_NE(shell.window, nullptr);
  EXPECT_EQ(shell.paintManager, &static_cast<CShellFrame*>(shell.window)->PaintManager());
  EXPECT_EQ(static_cast<CShellFrame*>(shell.window)->Args().Get<CString>(1), "m");
  delete shell.window;
  FrameMakers::Clear();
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

class FrameControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = new duitest::TestFrame(
        "<Window size=\"400,300\"><VerticalLayout name=\"root\">"
        "<HorizontalLayout name=\"tabs\"><Option name=\"a\" group=\"g\"/><Option name=\"b\" group=\"g\" "
        "selected=\"true\"/><Label name=\"c\"/></HorizontalLayout>"
        "<HorizontalLayout name=\"empty\"/></VerticalLayout></Window>");
    hwnd_ = frame_->Create(nullptr, "", WS_VISIBLE, 0, 0, 0, 400, 300);
    ui_.PumpUntilIdle();
  }
  void TearDown() override {
    ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    delete frame_;
  }
  CUiHarness ui_;
  duitest::TestFrame* frame_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(FrameControlsTest, ParentChainByClassOrName) {
  CControlUI* a = frame_->pm.FindControl("a");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(FindParentControl(a, "HorizontalLayoutUI", 0), frame_->pm.FindControl("tabs"));
  EXPECT_EQ(FindParentControl(a, "root", 1), frame_->pm.FindControl("root"));
  EXPECT_EQ(FindParentControl(a, "a", 1), a) << "the control itself is the first of the chain";
  EXPECT_EQ(FindParentControl(a, "nowhere", 1), nullptr);
  EXPECT_EQ(FindParentControl(a, "root", 2), nullptr) << "another mode finds nothing";
}

TEST_F(FrameControlsTest, OptionsOfAContainer) {
  CPaintManagerUI* pm = &frame_->pm;
  EXPECT_EQ(FrameUtil::FindSelectedOption(pm, "tabs"), pm->FindControl("b"));
  EXPECT_EQ(FrameUtil::GetFirstChild(pm, "tabs"), pm->FindControl("a"));
  EXPECT_EQ(FrameUtil::GetFirstChild(pm, "empty"), nullptr);
  EXPECT_EQ(FrameUtil::GetFirstChild(pm, "missing"), nullptr);
  EXPECT_TRUE(FrameUtil::UnselectAllOptions(pm, "tabs"));
  EXPECT_EQ(FrameUtil::FindSelectedOption(pm, "tabs"), nullptr);
  EXPECT_FALSE(FrameUtil::UnselectAllOptions(pm, "missing"));
  EXPECT_EQ(FrameUtil::FindSelectedOption(pm, "missing"), nullptr);
  EXPECT_EQ(FrameUtil::FindSelectedOption(nullptr, "tabs"), nullptr);
  EXPECT_TRUE(frame_->log.empty() || frame_->Count("selectchanged:b") == 0) << "unselecting sends no notification";
}

}  // namespace
