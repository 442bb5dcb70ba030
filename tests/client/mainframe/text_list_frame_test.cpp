// The text list window of a unit: texts with a visible practice only, the practices of a text
// with stars or status, the item layouts read once, and the refill on 1310.
#include "client/core/window_messages.h"
#include "client/mainframe/text_list_frame.h"

#include <gtest/gtest.h>

#include "client/db/base_opr.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/ui/frame_makers.h"

using namespace DuiLib;

namespace {

// Runs the list window against rows the test writes to ResourceDetail itself. Rows go in through
// Row before Open builds the window through its registered maker, and the test then reads the
// controls back by name through the frame's paint manager. A later database change is followed by
// WM_REFRESH_LIST before the controls are checked again.
class TextListFrameTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    // The run's study context, which the window's maker hands it.
    mainFeeds_->study.SetCurrentResource("R1", 0);
  }
  // The window goes first, because its maker was handed references to the fixture's services,
  // study context and openers. IsWindow also covers a null hwnd_, left when Open was not reached
  // or the maker returned no window.
  void TearDown() override {
    if (::IsWindow(hwnd_)) ::DestroyWindow(hwnd_);
    ui_.PumpUntilIdle();
    MainFrameFixture::TearDown();
  }
  // Inserts one practice row; rows with the same parent end up in one entry of the list. The SQL
  // takes hide before show, the reverse of the parameter order. A type starting with '9' also gets
  // the module name, other types an empty one.
  static void Row(const char* pub, const char* type, const char* parent, int show, int order, double complete = 0,
                  double avg = 0, int followType = 0, const char* unit = "Unit 1", int hide = 0) {
    char sql[640];
    std::snprintf(sql, sizeof sql,
                  "insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,UnitName,ParentID,Hide,Lock,"
                  "Show,[Order],UnitID,BookID,CompleteRate,AvgPoint,FollowType,ModuleName) values ('R1','%s','%s','C',"
                  "'text %s','%s','%s',%d,0,%d,%d,7,3,%f,%f,%d,'%s')",
                  pub, type, pub, unit, parent, hide, show, order, complete, avg, followType, *type == '9' ? "跟读" : "");
    // A failure here leaves Row but not the calling test, which goes on with the row missing.
    ASSERT_EQ(CBaseOpr::execSql(sql), 1) << sql;
  }
  CTextListFrame* Open(const char* paper) {
    listOpeners_ = MainOpeners();
    RegisterTextListFrameMaker(makers_, services_, mainFeeds_->study, listOpeners_);
    MadeFrame made = makers_.Make("CTextListFrame", FrameArgs::Of(CString(paper)));
    auto* frame = static_cast<CTextListFrame*>(made.window);
    if (frame == nullptr) return nullptr;
    hwnd_ = frame->Create(nullptr, "texts", WS_POPUP, 0, 0, 0, 0, 0);
    // Handles whatever creation left in the queue, so the test sees the filled window.
    ui_.PumpUntilIdle();
    return frame;
  }
  std::string Text(CPaintManagerUI& pm, CControlUI* parent, const char* name) {
    CControlUI* c = pm.FindSubControlByName(parent, name);
    return c != nullptr ? std::string(c->GetText()) : "<none>";
  }
  HWND hwnd_ = nullptr;
  // The main window's openers, which the list's maker keeps by reference.
  WindowOpeners listOpeners_;
};

// Four parents give two entries: G1 with T1 and F1, and G3 with T3. G2 drops out through Show 0
// and G4 through Hide 1.
TEST_F(TextListFrameTest, TextsOfTheUnitWithTheirPractices) {
  Row("T1", "4", "G1", 1, 1);
  Row("F1", "9", "G1", 1, 2, 99.99, 0, 2);
  Row("T2", "4", "G2", 0, 3);  // every practice hidden: no entry
  Row("T3", "4", "G3", 1, 4, 100, 80);
  Row("T4", "4", "G4", 1, 5, 0, 0, 0, "Unit 1", 1);  // hidden text
  CTextListFrame* frame = Open("T1");
  ASSERT_NE(frame, nullptr);
  CPaintManagerUI& pm = frame->PaintManager();
  auto* main = static_cast<CContainerUI*>(pm.FindControl("MainFrame"));
  ASSERT_NE(main, nullptr);
  ASSERT_EQ(main->GetCount(), 2);
  EXPECT_EQ(std::string(pm.FindControl("UnitName")->GetText()), "Unit 1");

  CControlUI* first = main->GetItemAt(0);
  // The dialogue label and the module name can come from F1 alone, since T1 has follow type 0 and
  // no module name; the title and the user data below are T1's.
  EXPECT_EQ(Text(pm, first, "FollowType"), "对话");
  EXPECT_EQ(Text(pm, first, "ModuleName"), "跟读");
  EXPECT_EQ(Text(pm, first, "PaperName"), "text T1");
  EXPECT_EQ(pm.FindSubControlByName(first, "BtnListItem")->GetUserData(), "T1");
  auto* buttons = static_cast<CContainerUI*>(pm.FindSubControlByName(first, "BtnItemList"));
  ASSERT_EQ(buttons->GetCount(), 2);
  CControlUI* follow = buttons->GetItemAt(0);  // by type, descending
  EXPECT_EQ(Text(pm, follow, "ItemName"), "逐句跟读");
  // Page 1 carries the status text. The label rounds 99.99 to 100%, yet the page stays 1, so the
  // choice rests on the stored value; T3 with exactly 100 gets page 0 below.
  EXPECT_EQ(static_cast<CTabLayoutUI*>(pm.FindSubControlByName(follow, "TabScore"))->GetCurSel(), 1);
  EXPECT_EQ(Text(pm, follow, "LblStatus"), "完成度: 100%");  // 99.99 is not complete yet
  EXPECT_EQ(pm.FindSubControlByName(follow, "BtnItem")->GetUserData(), "F1");
  // T1 has completion 0, which reads as a waiting text and not as a percentage.
  EXPECT_EQ(Text(pm, buttons->GetItemAt(1), "LblStatus"), "待完成");

  CControlUI* done = static_cast<CContainerUI*>(pm.FindSubControlByName(main->GetItemAt(1), "BtnItemList"))->GetItemAt(0);
  EXPECT_EQ(Text(pm, done, "ItemName"), "朗读");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(pm.FindSubControlByName(done, "TabScore"))->GetCurSel(), 0);

  // 1310 fills the window again from the parsed layouts.
  CBaseOpr::execSql("update ResourceDetail set Show=0 where PaperPubNo in ('T3')");
  ::SendMessage(hwnd_, WM_REFRESH_LIST, 0, 0);
  // SendMessage returns after the refill, so no pumping is needed. With T3 hidden, G3 has no
  // visible practice left and G1 alone remains.
  EXPECT_EQ(main->GetCount(), 1);
  EXPECT_EQ(frame->LayoutReads(), 2);

  // Hovering colours the item's frame and the practice's background.
  TNotifyUI hover;
  hover.sType = "mouseenter";
  // Looked up after the refill, because the entries found earlier belong to the first fill.
  hover.pSender = pm.FindSubControlByName(main->GetItemAt(0), "BtnItem");
  frame->Notify(hover);
  // The colour is set on the button's parent, not on the button that sent the event.
  EXPECT_EQ(hover.pSender->GetParent()->GetBkColor(), 0xFFE8FFEEu);
  hover.sType = "mouseleave";
  frame->Notify(hover);
  EXPECT_EQ(hover.pSender->GetParent()->GetBkColor(), 0xFFF8FFFAu);
}

}  // namespace
