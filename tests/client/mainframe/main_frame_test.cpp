// The main window on the shipped layout: its version label, caption, the system close, the
// layout chosen at start and what it leaves behind.
#include <gtest/gtest.h>

#include "client/core/message_window.h"
#include "client/db/user_tables.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "platform/win/file.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

// Opens the real main window through the fixture, sends it window messages or seeds configuration
// rows beforehand, and reads back control texts, visible layouts and the run's flags. Everything
// that steers the start (test.ini, the Config table, the session account) is written before
// OpenMain. The table-driven tests open and close one window per row through CloseMain.
class MainFrameTest : public MainFrameFixture {
 protected:
  // Destroying the window leaves work in the queue, so the pump empties it before a loop opens its
  // next window.
  void CloseMain() {
    ::DestroyWindow(main_);
    ui_.PumpUntilIdle();
  }
};

TEST_F(MainFrameTest, VersionLabelNamesTheTestOrGreyVersion) {
  // The 2.0 of this file shows up only in the bracketed part of the label, the 3.1 comes from the
  // program configuration: EnvType 1 and 2 join the two, other values show 3.1 alone.
  ASSERT_TRUE(win::WriteFileBytes(dir_ + "/test.ini", "[test]\nversion = 2.0\n"));
  const struct {
    const char* envType;  // null: no Config row
    const char* version;
    const char* label;
  } cases[] = {
      {"1", "3.1", "Vek中学V3.1版(测试V2.0)"},
      {"2", "3.1", "Vek中学V3.1版(灰度V2.0)"},
      {"3", "3.1", "Vek中学V3.1版"},
      {nullptr, "3.1", "Vek中学V3.1版"},
      {"0", "3.1", "Vek中学V3.1版"},
      {"1", "", ""},
  };
  for (const auto& c : cases) {
    // The row outlives a window, so it is removed first; otherwise the null case would still read
    // the "3" written by the case before it.
    Exec("delete from Config where Section='System' and Entry='EnvType'");
    if (c.envType != nullptr) CConfigTable::SetValueNow("System", "EnvType", c.envType);
    config_.Update([&c](ProgramConfig& v) { v.version = c.version; });
    CMainFrameWnd* frame = OpenMain();
    EXPECT_EQ(TextOf(frame, "Main_NewVersion"), c.label) << (c.envType ? c.envType : "none") << " " << c.version;
    EXPECT_EQ(mainWindow_.Get(), main_);
    CloseMain();
  }
}

TEST_F(MainFrameTest, CaptionDragsOverLabelsButNotOverButtons) {
  CMainFrameWnd* frame = OpenMain();
  ui_.PumpUntilIdle();
  // The hit points are computed from control rectangles, which must be laid out before GetPos is
  // read.
  frame->PaintManager().LayoutNow();
  // An ASSERT cannot be used in a lambda that returns a value, so a missing control is reported
  // and answered with -1, which equals neither HTCAPTION nor HTCLIENT.
  auto hit = [&](const char* name) {
    CControlUI* control = Find(frame, name);
    EXPECT_NE(control, nullptr) << name;
    if (control == nullptr) return LRESULT{-1};
    const RECT& rc = control->GetPos();
    // The centre of the control, for example x = 20 for left 10 and right 30; WM_NCHITTEST takes
    // screen coordinates, hence the conversion that follows.
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    ::ClientToScreen(main_, &pt);
    return ::SendMessage(main_, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
  };
  EXPECT_EQ(hit("LogoAD"), HTCAPTION) << "a LabelUI in the caption drags";
  EXPECT_EQ(hit("CloseBtn"), HTCLIENT);
  EXPECT_EQ(hit("Homepage"), HTCLIENT) << "an option";
  EXPECT_EQ(hit("Main_NewVersion"), HTCLIENT) << "below the caption";
}

TEST_F(MainFrameTest, SystemCloseQueuesTheForcedEndWithoutAsking) {
  CMessageWindow::Instance();
  OpenMain();
  HWND tasks = CMessageWindow::Instance().window();
  // Messages left over from opening are dispatched first, so that the later peek can only find
  // what the close itself queued.
  MSG msg;
  while (::PeekMessage(&msg, tasks, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
  EXPECT_EQ(::SendMessage(main_, WM_SYSCOMMAND, SC_CLOSE, 0), 0);
  EXPECT_TRUE(frames_.calls.empty()) << "no confirmation";
  EXPECT_TRUE(::IsWindow(main_)) << "the window is not closed by the default procedure";
  // PM_NOREMOVE leaves the task in the queue; it is taken out only after the window is gone.
  EXPECT_TRUE(::PeekMessage(&msg, tasks, 0, 0, PM_NOREMOVE)) << "the task that ends the program is queued";
  // The task names the main window as its guard: with the window gone it is skipped, so the test
  // process lives on.
  CloseMain();
}

TEST_F(MainFrameTest, IdentityAndDistrictChooseTheLayout) {
  const struct {
    const char* flag;
    const char* period;
    int province, city;
    bool main, district;
  } cases[] = {
      {"1", "初中", 0, 0, true, false},   // flag set: main layout even with unset districts
      {"0", "初中", 0, 5, false, true},   // a district unset: district selection
      {"0", "高中", 3, 5, true, false},   // both set: as the layout defines it
      {"0", "小学", 0, 0, true, false},   // not a secondary school: as the layout defines it
  };
  for (const auto& c : cases) {
    UserRow user;
    user.Account = "stu01";
    user.SchoolYearName = c.period;
    user.Province_id = c.province;
    user.City_id = c.city;
    session_.SetAccount(user);
    // The flag is stored under the account's name, so it must match the Account set on the session
    // above.
    CConfigTable::SetValueNow("stu01", "IdentityAndDistrict", c.flag);
    CMainFrameWnd* frame = OpenMain();
    EXPECT_EQ(Visible(frame, "LyMain"), c.main) << c.flag << c.period;
    EXPECT_EQ(Visible(frame, "LyDistrictSelect"), c.district) << c.flag << c.period;
    EXPECT_FALSE(Visible(frame, "LyIdentity"));
    if (c.district) {
      EXPECT_FALSE(Visible(frame, "BtnReturnToID"));
    }
    CloseMain();
  }
  session_.SetAccount(UserRow{});
}

TEST_F(MainFrameTest, ShowLayoutNeedsAllThreeLayouts) {
  CMainFrameWnd* frame = OpenMain();
  // The index selects the layout: 0 shows LyIdentity, 2 LyDistrictSelect, and 1 would show LyMain.
  frame->Identity().ShowLayout(0);
  EXPECT_TRUE(Visible(frame, "LyIdentity"));
  EXPECT_FALSE(Visible(frame, "LyMain"));
  EXPECT_NE(Find(frame, "BtnIdentifyNext"), nullptr) << "Identity.xml built into LyIdentity";
  EXPECT_FALSE(Visible(frame, "lyPeriodSelect"));
  frame->Identity().ShowLayout(2);
  EXPECT_TRUE(Visible(frame, "LyDistrictSelect"));
  // Without one of the three nothing changes.
  CControlUI* identity = Find(frame, "LyIdentity");
  identity->GetParent()->GetInterface("Container");
  static_cast<CContainerUI*>(identity->GetParent())->Remove(identity);
  // With LyIdentity taken out of the tree the call leaves the district layout from ShowLayout(2)
  // in place, although LyMain itself still exists.
  frame->Identity().ShowLayout(1);
  EXPECT_TRUE(Visible(frame, "LyDistrictSelect"));
  EXPECT_FALSE(Visible(frame, "LyMain"));
}

TEST_F(MainFrameTest, ClosingEndsTheUiLoopAndTheUploadLoops) {
  OpenMain();
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();
  EXPECT_TRUE(ui_.QuitSeen()) << "WM_DESTROY posts WM_QUIT";
  // Both flags are read without waiting, so the loops must have ended by the time the destroy and
  // the pump return.
  EXPECT_TRUE(run_.scoreUploadEnded.load());
  EXPECT_TRUE(run_.fileUploadEnded.load());
}

}  // namespace
