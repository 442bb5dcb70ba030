// The frame makers with their handed-over values, and the window factory's helpers over a
// frame's controls.
#include "client/ui/frame_makers.h"

#include <gtest/gtest.h>

#include "client/ui/frame_controls.h"
#include "tests/platform/dui/testutil/kit.h"

using namespace DuiLib;

namespace {

// Checks the path from a class name to a usable frame. FrameArgs carries typed values by position,
// FrameMakers looks up the callable registered for a class and passes it those values, and the
// callable returns a MadeFrame with the window and its paint manager. The fixture further down
// builds a live frame for the helpers that walk up the parent chain or look at the options of a
// named container. Lookups that find nothing are expected to give null, false or a fallback
// instead of failing.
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
  // Numbers are not converted: 20004 would turn into true, so false shows that the stored type has
  // to match. Without a given fallback the result is the type's zero value.
  EXPECT_EQ(args.Get<bool>(0), false);
  EXPECT_EQ(args.Get<CString>(9, "none"), "none");
}

TEST(FrameMakers, MakersByClassReplaceableAndNothingWithoutOne) {
  FrameMakers makers;
  EXPECT_FALSE(makers.IsRegistered("CLoginFrame"));
  // An unregistered class gives an empty MadeFrame, so callers have to test window before using
  // it.
  EXPECT_EQ(makers.Make("CLoginFrame", {}).window, nullptr);
  int made = 0;
  makers.Register("CLoginFrame", [&](const FrameArgs& args) {
    made = args.Get<int>(0);
    return MadeFrame{};
  });
  makers.Make("CLoginFrame", FrameArgs::Of(7));
  EXPECT_EQ(made, 7);
  // Registering the same class again replaces the first maker, so the next Make no longer writes
  // to made.
  makers.Register("CLoginFrame", [](const FrameArgs& args) {
    // The maker and its caller agree on positions only: here index 1 is the layout text, and index
    // 0 goes unread.
    auto* frame = new duitest::TestFrame(args.Get<CString>(1).str());
    return MadeFrame{frame, &frame->pm};
  });
  MadeFrame built = makers.Make("CLoginFrame", FrameArgs::Of(1, "<Window/>"));
  ASSERT_NE(built.window, nullptr);
  EXPECT_EQ(built.paintManager, &static_cast<duitest::TestFrame*>(built.window)->pm);
  // The caller owns what a maker built. Create was never called on this frame, so there is no
  // window to destroy first.
  delete built.window;
}

// Each registry holds its own makers: what one registers, another neither has nor makes.
TEST(FrameMakers, RegistriesAreSeparate) {
  FrameMakers first;
  FrameMakers second;
  int made = 0;
  first.Register("CLoginFrame", [&](const FrameArgs&) {
    ++made;
    return MadeFrame{};
  });
  EXPECT_TRUE(first.IsRegistered("CLoginFrame"));
  EXPECT_FALSE(second.IsRegistered("CLoginFrame"));
  // The class is known to the other registry only, so this makes nothing and the counter stays at
  // 0.
  second.Make("CLoginFrame", {});
  EXPECT_EQ(made, 0);
  first.Make("CLoginFrame", {});
  EXPECT_EQ(made, 1);
}

// A maker may register another class in the registry that runs it (the factory's overlay is
// registered on first use while a frame is being made).
TEST(FrameMakers, AMakerMayRegisterInItsOwnRegistry) {
  FrameMakers makers;
  // Register is called while Make is still running the outer callable. Make must therefore not
  // depend on a table position that an insertion can move, nor hold a lock that Register needs.
  makers.Register("COuter", [&makers](const FrameArgs&) {
    makers.Register("CInner", [](const FrameArgs&) { return MadeFrame{}; });
    return MadeFrame{};
  });
  makers.Make("COuter", {});
  EXPECT_TRUE(makers.IsRegistered("CInner"));
}

// A live frame with two grouped options and a label in "tabs", where "b" starts out selected, plus
// a container without children.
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
    // The messages left by the destruction are handled while the frame object still exists; it is
    // deleted only after that.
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
  // Mode 0 compares class names and mode 1 control names. The search goes upwards, and "tabs" is
  // the direct parent of "a".
  EXPECT_EQ(FindParentControl(a, "HorizontalLayoutUI", 0), frame_->pm.FindControl("tabs"));
  EXPECT_EQ(FindParentControl(a, "root", 1), frame_->pm.FindControl("root"));
  EXPECT_EQ(FindParentControl(a, "a", 1), a) << "the control itself is the first of the chain";
  EXPECT_EQ(FindParentControl(a, "nowhere", 1), nullptr);
  EXPECT_EQ(FindParentControl(a, "root", 2), nullptr) << "another mode finds nothing";
}

TEST_F(FrameControlsTest, OptionsOfAContainer) {
  CPaintManagerUI* pm = &frame_->pm;
  EXPECT_EQ(FrameUtil::FindSelectedOption(pm, "tabs"), pm->FindControl("b"));
  // The first child goes by position and not by selection, so this is "a" although "b" is
  // selected.
  EXPECT_EQ(FrameUtil::GetFirstChild(pm, "tabs"), pm->FindControl("a"));
  EXPECT_EQ(FrameUtil::GetFirstChild(pm, "empty"), nullptr);
  EXPECT_EQ(FrameUtil::GetFirstChild(pm, "missing"), nullptr);
  // The result tells whether the container was found; the selection itself is checked on the next
  // line.
  EXPECT_TRUE(FrameUtil::UnselectAllOptions(pm, "tabs"));
  EXPECT_EQ(FrameUtil::FindSelectedOption(pm, "tabs"), nullptr);
  EXPECT_FALSE(FrameUtil::UnselectAllOptions(pm, "missing"));
  EXPECT_EQ(FrameUtil::FindSelectedOption(pm, "missing"), nullptr);
  EXPECT_EQ(FrameUtil::FindSelectedOption(nullptr, "tabs"), nullptr);
  // Only an entry for "b" would matter, since it was the one option that lost its selection. Other
  // entries in the log are allowed.
  EXPECT_TRUE(frame_->log.empty() || frame_->Count("selectchanged:b") == 0) << "unselecting sends no notification";
}

}  // namespace
