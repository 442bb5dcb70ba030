// The classroom's blackboard: strokes of the pen on its ink (probed on the surface and on the
// painted cairo picture), never in the lesson picture; the pen pop-up's place, wipe and leave; the
// system menu that cannot close it; and the opener's private lesson picture, gone after the
// blackboard closes by the pen pop-up or by Escape.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "tests/client/app/testutil/app_test_support.h"
#include "client/core/message_window.h"
#include "client/core/window_messages.h"
#include "client/practice/homework/blackboard_frame.h"
#include "client/practice/homework/pen_popup_wnd.h"
#include "platform/dui/harness.h"
#include "platform/dui/render.h"
#include "tests/platform/win/testutil/scratch.h"

using namespace DuiLib;

namespace {

// A window standing in for the lesson window: a coloured surface of its own.
class LessonStandIn : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "VekLessonStandIn"; }

 protected:
  const char* LayoutFile() const override { return "Layout\\BoardFrame.xml"; }
};

LPARAM At(int x, int y) { return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)); }

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class BlackboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CMessageWindow::Instance();
    // A picture of the lesson, as the opener writes it.
    picture_ = scratch_.path() + "/lesson.png";
    CCairoRenderer r;
    r.BeginFrame(400, 300);
    r.FillRect(RECT{0, 0, 400, 300}, 0xFF3366CC);
    r.EndFrame();
    ASSERT_TRUE(r.WritePng(picture_));
  }
  void TearDown() override {
    if (board_ != nullptr && ::IsWindow(board_->GetHWND())) ::DestroyWindow(board_->GetHWND());
    ui_.PumpUntilIdle();
  }
  CBlackboardFrame* OpenBoard() {
    board_ = new CBlackboardFrame(picture_.c_str());
    board_->Create(nullptr, "黑板", WS_POPUP | WS_VISIBLE, 0, 100, 80, 400, 300);
    ui_.PumpUntilIdle();
    return board_;
  }
  void Send(UINT msg, LPARAM where = 0, WPARAM w = 0) { ::SendMessage(board_->GetHWND(), msg, w, where); }
  DWORD Ink(int x, int y) { return board_->Ink()->Pixel(x, y); }

  apptest::SkinFolder skin_{VEK_SOURCE_DIR "/data/Skin"};
  DuiLib::CUiHarness ui_;
  testutil::ScratchDir scratch_{"/tmp/vek-blackboard-test-XXXXXX"};
  std::string picture_;
  CBlackboardFrame* board_ = nullptr;
};

TEST_F(BlackboardTest, StrokesAreFivePixelSegmentsOnTheInkOnly) {
  OpenBoard();
  ASSERT_NE(board_->Ink(), nullptr);
  // The board's class has the skin's pen cursor.
  HCURSOR pen = LoadCursorFromFile(VEK_SOURCE_DIR "/data/Skin/ListenClass/Pen_Cursor.cur");
  ASSERT_NE(pen, nullptr);
  EXPECT_EQ(::GetClassLongPtr(board_->GetHWND(), GCLP_HCURSOR), reinterpret_cast<ULONG_PTR>(pen));
  const std::string before = FileText(picture_);

  // Without the button nothing is drawn.
  Send(WM_MOUSEMOVE, At(10, 10));
  Send(WM_MOUSEMOVE, At(60, 10));
  EXPECT_EQ(Ink(30, 10), 0u);

  // A stroke: its first point only starts it, then segments 5 pixels wide, both ends drawn.
  Send(WM_LBUTTONDOWN, At(10, 10));
  Send(WM_MOUSEMOVE, At(10, 20));
  Send(WM_MOUSEMOVE, At(60, 20));
  EXPECT_EQ(Ink(30, 20), CBoardInkUI::kInk);
  EXPECT_EQ(Ink(30, 22), CBoardInkUI::kInk);
  EXPECT_EQ(Ink(30, 18), CBoardInkUI::kInk);
  EXPECT_EQ(Ink(30, 23), 0u);
  EXPECT_EQ(Ink(62, 20), CBoardInkUI::kInk);
  EXPECT_EQ(Ink(63, 20), 0u);
  EXPECT_EQ(Ink(10, 15), 0u) << "the button's point is not part of the stroke";

  // Through the corner point: the segment into (0, 0) is drawn, the one leaving it is not.
  Send(WM_MOUSEMOVE, At(0, 0));
  Send(WM_MOUSEMOVE, At(90, 30));
  EXPECT_EQ(Ink(30, 10), CBoardInkUI::kInk) << "on the segment from (60, 20) to (0, 0)";
  EXPECT_EQ(Ink(75, 25), 0u);

  // Released: the next stroke does not join the last one.
  Send(WM_LBUTTONUP, At(90, 30));
  Send(WM_LBUTTONDOWN, At(200, 200));
  Send(WM_MOUSEMOVE, At(200, 200));
  Send(WM_MOUSEMOVE, At(210, 200));
  EXPECT_EQ(Ink(150, 115), 0u);
  EXPECT_EQ(Ink(205, 200), CBoardInkUI::kInk);

  // Painted: the ink over the picture, the picture elsewhere; the picture file is unchanged.
  CCairoRenderer painted;
  board_->PaintManager().PaintTo(painted);
  EXPECT_EQ(painted.GetPixel(30, 20), 0xFFFC694Eu);
  EXPECT_EQ(painted.GetPixel(150, 150), 0xFF3366CCu);
  EXPECT_EQ(FileText(picture_), before);

  // Wiped: the clean picture again.
  board_->ClearDrawing();
  EXPECT_EQ(Ink(30, 20), 0u);
  CCairoRenderer clean;
  board_->PaintManager().PaintTo(clean);
  EXPECT_EQ(clean.GetPixel(30, 20), 0xFF3366CCu);
}

TEST_F(BlackboardTest, ThePenPopupWipesOrLeavesAndTheSystemMenuCannotClose) {
  OpenBoard();
  board_->ShowPenPopup();
  CPenPopUpWnd* popup = board_->PenPopup();
  ASSERT_NE(popup, nullptr);
  HWND popupWindow = popup->GetHWND();
  EXPECT_TRUE(::IsWindowVisible(popupWindow));
  // Centred over the pen button, directly above it.
  RECT board{}, placed{};
  ::GetWindowRect(board_->GetHWND(), &board);
  ::GetWindowRect(popupWindow, &placed);
  const RECT button = board_->PaintManager().FindControl("BtnPen")->GetPos();
  EXPECT_EQ((placed.left + placed.right) / 2, board.left + (button.left + button.right) / 2);
  EXPECT_EQ(placed.bottom, board.top + button.top);

  // The pen button losing the focus hides it.
  TNotifyUI blur;
  blur.sType = DUI_MSGTYPE_KILLFOCUS;
  blur.pSender = board_->PaintManager().FindControl("BtnPen");
  board_->Notify(blur);
  EXPECT_FALSE(::IsWindowVisible(popupWindow));

  // Erase: the ink goes, the pop-up stays hidden, the blackboard open.
  Send(WM_LBUTTONDOWN, At(10, 10));
  Send(WM_MOUSEMOVE, At(10, 10));
  Send(WM_MOUSEMOVE, At(50, 10));
  board_->ShowPenPopup();
  popup->PaintManager().SendNotify(popup->PaintManager().FindControl("BtnErase"), DUI_MSGTYPE_CLICK);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Ink(30, 10), 0u);
  EXPECT_FALSE(::IsWindowVisible(popupWindow));
  EXPECT_TRUE(::IsWindow(board_->GetHWND()));

  // The system menu's close does nothing.
  Send(WM_SYSCOMMAND, 0, win::SC_CLOSE);
  ui_.PumpUntilIdle();
  ASSERT_TRUE(::IsWindow(board_->GetHWND()));

  // The pop-up's pen button leaves the blackboard, and the pop-up goes with it.
  HWND boardWindow = board_->GetHWND();
  board_->ShowPenPopup();
  popup->PaintManager().SendNotify(popup->PaintManager().FindControl("BtnPen"), DUI_MSGTYPE_CLICK);
  ui_.PumpUntilIdle();
  EXPECT_FALSE(::IsWindow(boardWindow));
  EXPECT_FALSE(::IsWindow(popupWindow));
  board_ = nullptr;
}

TEST(PenPopupTest, TheSystemCloseEndsTheMessageLoop) {
  BOOL handled = FALSE;
  CPenPopUpWnd::HandleSysCommand(win::SC_MINIMIZE, handled);
  EXPECT_FALSE(handled);
  CPenPopUpWnd::HandleSysCommand(win::SC_CLOSE, handled);
  EXPECT_TRUE(handled);
  MSG msg{};
  ASSERT_TRUE(::PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 0u);
}

// The opener, as the lesson window runs it: its picture is private while the blackboard is open
// and gone once it closed, by Escape or by the pop-up.
TEST_F(BlackboardTest, TheLessonPictureIsPrivateAndRemovedOnEveryClose) {
  auto* lesson = new LessonStandIn;
  lesson->Create(nullptr, "lesson", WS_POPUP | WS_VISIBLE, 0, 50, 40, 320, 240);
  ui_.PumpUntilIdle();
  for (const bool byEscape : {true, false}) {
    SCOPED_TRACE(byEscape ? "Escape" : "pen pop-up");
    struct Seen {
      std::string picture;
      unsigned mode = 0;
      RECT rect{};
    };
    auto seen = std::make_shared<Seen>();
    CMessageWindow::Post(nullptr, [seen, byEscape] {
      HWND window = ::FindWindow("NorvaneBlackBoardFrame", nullptr);
      auto* board = window != nullptr ? dynamic_cast<CBlackboardFrame*>(apptest::FrameOf(window)) : nullptr;
      if (board == nullptr) return;
      seen->picture = board->Picture().GetString();
      struct stat st {};
      if (::stat(seen->picture.c_str(), &st) == 0) seen->mode = st.st_mode & 0777;
      ::GetWindowRect(window, &seen->rect);
      if (byEscape) {
        ::PostMessage(window, WM_KEYUP, VK_ESCAPE, 0);
      } else {
        board->ShowPenPopup();
        CPenPopUpWnd* popup = board->PenPopup();
        popup->PaintManager().SendNotify(popup->PaintManager().FindControl("BtnPen"), DUI_MSGTYPE_CLICK);
      }
    });
    EXPECT_EQ(Blackboard::Open(lesson->GetHWND(), lesson->PaintManager()), 1);
    ASSERT_FALSE(seen->picture.empty()) << "the blackboard was shown";
    EXPECT_EQ(seen->mode, 0600u);
    EXPECT_EQ(seen->rect.left, 50);
    EXPECT_EQ(seen->rect.top, 40);
    EXPECT_EQ(seen->rect.right - seen->rect.left, 320);
    EXPECT_FALSE(std::filesystem::exists(seen->picture));
  }
  ::DestroyWindow(lesson->GetHWND());
}

}  // namespace
