// The main window's hover pop-ups: the remark window under a homework's remark, the account
// card opened once, and the homework row highlight.
#include <gtest/gtest.h>

#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/popups/remark_wnd.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

// A stand-in account card: a window of the card's class.
class FakeMeInfo : public FrameSkeleton {
 public:
  DuiLib::LPCTSTR GetWindowClassName() const override { return "MeInfoFrame"; }
  void OnSelectChanged(DuiLib::TNotifyUI&) override {}

 protected:
  const char* LayoutFile() const override { return "Layout\\BoardFrame.xml"; }
};

// The recording factory, with a real remark window and a stand-in account card.
class HoverFrames : public mainframetest::RecordingFrames {
 public:
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts,
                 const std::vector<int>& numbers, const std::shared_ptr<void>& object, CWindowWnd** frame,
                 HWND* window) override {
    if (opener != "CreateRemarkWnd") return RecordingFrames::ShowSimple(opener, owner, texts, numbers, object, frame, window);
    auto* remark = new CRemarkWnd;
    HWND hwnd = remark->Create(owner, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    remark->CenterWindow();
    remark->ShowWindow(false, false);
    ++remarksMade;
    if (frame != nullptr) *frame = remark;
    if (window != nullptr) *window = hwnd;
    return 0;
  }
  HWND ShowMeInfo(HWND, CControlUI*) override {
    ++cardsOpened;
    auto* card = new FakeMeInfo;
    return card->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 100);
  }
  int remarksMade = 0;
  int cardsOpened = 0;
};

class MainFrameHoverTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &hover_;
  }
  void TearDown() override {
    if (HWND card = ::FindWindow("MeInfoFrame", nullptr)) ::DestroyWindow(card);
    MainFrameFixture::TearDown();
  }
  void Send(CMainFrameWnd* frame, const char* type, CControlUI* sender) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    frame->Notify(msg);
    ui_.PumpUntilIdle();
  }
  HoverFrames hover_;
};

TEST_F(MainFrameHoverTest, RemarkWindowSitsUnderTheRemarkAndIsReusedWhileOpen) {
  CMainFrameWnd* frame = OpenMain();
  CControlUI remark;
  remark.SetName("Homework_Remark");
  remark.SetUserData("请注意发音");
  remark.SetPos(RECT{100, 50, 140, 70}, false);
  Send(frame, "mouseenter", &remark);
  HWND popup = ::FindWindow("RemarkWnd", nullptr);
  ASSERT_NE(popup, nullptr);
  EXPECT_TRUE(::IsWindowVisible(popup));
  RECT rc{};
  ::GetWindowRect(popup, &rc);
  EXPECT_EQ(rc.top, 70);
  EXPECT_EQ(rc.right - rc.left, 272);
  EXPECT_EQ(rc.left, 100 - 272 / 2) << "half the created width (the layout's 272) left of the remark";
  EXPECT_GT(rc.bottom - rc.top, 0);
  Send(frame, "mouseenter", &remark);
  EXPECT_EQ(hover_.remarksMade, 1) << "an enter while one is open reuses it";
  Send(frame, "mouseleave", &remark);
  EXPECT_FALSE(::IsWindow(popup)) << "hidden and closed; it deleted itself";
  Send(frame, "mouseenter", &remark);
  EXPECT_EQ(hover_.remarksMade, 2);
  // The main window goes with a remark window open: the remark window is not freed twice.
  ::DestroyWindow(main_);
  ui_.PumpUntilIdle();
}

TEST_F(MainFrameHoverTest, AccountCardOpensOnceAndRowsHighlight) {
  CMainFrameWnd* frame = OpenMain();
  CControlUI button;
  button.SetName("BtnJumpToMeInfo");
  Send(frame, "mouseenter", &button);
  Send(frame, "mouseenter", &button);
  EXPECT_EQ(hover_.cardsOpened, 1);

  auto* row = new CHorizontalLayoutUI;
  auto* item = new CControlUI;
  item->SetName("Homework_WorkItem");
  auto* under = new CControlUI;
  under->SetName("TbUnderLayout");
  row->Add(item);
  row->Add(under);
  row->SetManager(&frame->PaintManager(), nullptr, false);
  Send(frame, "mouseenter", item);
  EXPECT_EQ(row->GetBorderColor(), 0xFFAAF1B1u);
  EXPECT_EQ(under->GetBkColor(), 0xFFF5FDF5u);
  Send(frame, "mouseleave", item);
  EXPECT_EQ(row->GetBorderColor(), 0xFFF5F5F5u);
  EXPECT_EQ(under->GetBkColor(), 0xFFF8FAFCu);
  row->SetManager(nullptr, nullptr, false);
  delete row;
}

}  // namespace
