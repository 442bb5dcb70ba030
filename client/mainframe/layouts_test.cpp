// The shipped layouts hold every control the main window and the start-up window look up.
#include <gtest/gtest.h>

#include "client/mainframe/startup_frame_wnd.h"
#include "client/mainframe/testutil/main_frame_fixture.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

class LayoutsTest : public MainFrameFixture {};

TEST_F(LayoutsTest, MainIdentityAndDistrictLayoutsNameEveryControlUsed) {
  CMainFrameWnd* frame = OpenMain();
  const char* names[] = {
      // Main.xml
      "LyMain", "LyIdentity", "LyDistrictSelect", "SortOption", "HomeworkStatus", "GradeIcon", "Return", "CloseBtn",
      "MaxBtn", "RestoreBtn", "MinBtn", "MeHeadBtn", "TextAD", "LogoAD", "Advertising", "Main_FeedbackBtn", "NickName",
      "Homework_Dot", "Message_Dot", "Wrongbook_New", "Wrongbook_Dot", "Main_NewVersion", "Main_ExamineBtn",
      "RedDot_DropmenuBtn", "MessageLayout", "Main_Message", "Main_Message_Dot", "Main_Mail", "Track",
      "HrAudioUpload", "BtnAudioUpload", "GifAudioUpload", "LbAudioUpload",
      // Identity.xml, DistrictSelect.xml (built into their places)
      "lyPeriodSelect", "BtnIdentifyNext", "BtnReturnToID", "LyPeriod", "tbPeriod", "PeriodPicture", "IdCloseBtn",
      "BtnJumpIdentity", "BtnDistrictInfo", "LbFuture", "BtnStartToLearn", "BtnJumpDistrict"};
  // EXPECT rather than ASSERT, so one run reports every missing control by name.
  for (const char* name : names) EXPECT_NE(Find(frame, name), nullptr) << name;
  CControlUI* track = Find(frame, "Track");
  // Stops the test here, because the next check calls through the pointer.
  ASSERT_NE(track, nullptr);
  EXPECT_NE(track->GetInterface("Option"), nullptr) << "Track is a tab option";
  // Finding these two by name doesn't show where they were built, so their place in the tree is
  // checked as well.
  for (const char* name : {"lyPeriodSelect", "BtnIdentifyNext"}) {
    CControlUI* c = Find(frame, name);
    bool inIdentity = false;
    // The walk starts at the control itself and climbs to the root. A missing control skips the
    // loop and fails the check below without a null access.
    for (CControlUI* p = c; p != nullptr; p = p->GetParent()) inIdentity |= std::string(p->GetName()) == "LyIdentity";
    EXPECT_TRUE(inIdentity) << name;
  }
  const RECT caption = frame->PaintManager().GetCaptionRect();
  EXPECT_GT(caption.bottom, 0) << "the title bar drags the window";
}

TEST_F(LayoutsTest, StartupLayoutHasItsPictureAndDrags) {
  auto* frame = new CStartupFrameWnd(nullptr);
  HWND hwnd = frame->Create(nullptr, "startup layout", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 0, 620, 369);
  // Lets the messages queued by the creation run before the layout is searched.
  ui_.PumpUntilIdle();
  EXPECT_NE(frame->PaintManager().FindControl("Bg_Startup"), nullptr);
  // A point near the middle of the 620 by 369 window, in client coordinates. WM_NCHITTEST expects
  // screen coordinates, hence the conversion.
  POINT pt{310, 180};
  ::ClientToScreen(hwnd, &pt);
  // Windows treats a press on HTCAPTION as one on the title bar, which is what lets the picture
  // drag the window.
  EXPECT_EQ(::SendMessage(hwnd, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y)), HTCAPTION);
  ::DestroyWindow(hwnd);
  ui_.PumpUntilIdle();
}

}  // namespace
