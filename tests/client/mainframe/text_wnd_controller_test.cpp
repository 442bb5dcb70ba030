// The text page: units when every unit is named, the flat list otherwise, an empty column, and
// the open request of a row.
#include "client/mainframe/text_wnd_controller.h"

#include <gtest/gtest.h>

#include "client/core/main_wnd_records.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/ui/common_control_ui.h"

using namespace DuiLib;

namespace {

// Stands in for the main window, so a page's open request can be checked without opening a page.
// It is created with new and deletes itself with its window, so a test destroys the window and not
// the object.
class TextSink : public CWindowWnd {
 public:
  static TextSink* Open() {
    auto* s = new TextSink;
    s->Create(nullptr, "TextSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> posted;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekTextSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == 1301) {
      // The message hands over a heap record in wParam. The receiver owns it, so the sink frees it
      // once its fields are written down.
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      // A request for id 11 with recreate set reads "1301 11 first"; without recreate the last
      // word is missing.
      posted.push_back("1301 " + std::string(p->id.GetString()) + (p->recreate ? " first" : ""));
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

class TextPageTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    resourceRows_.SetCurrentUserInfo(active);
    frame_ = OpenMain();
    sink_ = TextSink::Open();
    // Set after OpenMain, so that requests the page posts to the main window land in the sink and
    // not in the real frame.
    mainWindow_.Set(sink_->GetHWND());
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(new CCommonControlUI("Text"));
    ui_.PumpUntilIdle();
    controller_ = new CTextWndController(&frame_->PaintManager(), resourceRows_);
    controller_->HandOpeners(MainOpeners());  // as the page's maker hands the main window's
    // The page host takes the controller over, which is why the fixture has no delete for it.
    frame_->Pages().SetController(controller_);
  }
  // The controller ends first, while the sink its requests go to still exists. The main window
  // handle is then cleared so that it does not name a destroyed window during the base teardown.
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    ::DestroyWindow(sink_->GetHWND());
    mainWindow_.Set(nullptr);
    resourceRows_.SetCurrentUserInfo(ResourceRow());
    MainFrameFixture::TearDown();
  }
  // Adds a visible, unlocked row. Its parent is "P" plus its own number, so no two texts share a
  // parent and the unit name is what can group them.
  static void Text(const char* pub, const char* column, const char* unit, int order, const char* type = "4") {
    char sql[512];
    std::snprintf(sql, sizeof sql,
                  "insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,UnitName,ParentID,Hide,Lock,"
                  "Show,[Order]) values ('R1','%s','%s','%s','text %s','%s','P%s',0,0,1,%d)",
                  pub, type, column, pub, unit, pub, order);
    ASSERT_EQ(CBaseOpr::execSql(sql), 1) << sql;
  }
  // Plays the choice of a column without a real click. The option lives on the stack with no
  // parent control, so it is valid just for the length of the Notify call.
  void Select(const char* column) {
    COptionUI option;
    option.SetManager(&frame_->PaintManager(), nullptr, false);
    option.SetText(column);
    TNotifyUI msg;
    msg.sType = "selectchanged";
    msg.pSender = &option;
    controller_->Notify(column, 0, msg);
  }
  int Rows() { return static_cast<CContainerUI*>(Find(frame_, "Text_List"))->GetCount(); }
  CMainFrameWnd* frame_ = nullptr;
  TextSink* sink_ = nullptr;
  CTextWndController* controller_ = nullptr;
};

// Column A has three type-4 texts in two named units, so two rows. In column B the blank unit of
// text 22 switches to the flat list, which gives 21, 22 and 23 a row each.
TEST_F(TextPageTest, UnitsFlatListAndEmptyColumns) {
  Text("11", "A", "Unit 1", 1);
  Text("12", "A", "Unit 1", 2);
  Text("13", "A", "Unit 2", 3);
  Text("14", "A", "Unit 2", 4, "9");  // follow reading: not a text row
  Text("21", "B", "Unit 1", 1);
  Text("22", "B", "", 2);  // one unnamed unit
  Text("23", "B", "Unit 3", 3);
  EXPECT_EQ(controller_->PageKind(), 11);

  Select("A");
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(controller_->ShowsUnits(), 1);

  Select("B");
  EXPECT_EQ(Rows(), 3);  // every type-4 text of the column
  EXPECT_EQ(controller_->ShowsUnits(), 0);

  Select("C");  // no unit rows at all: an empty list, not the flat one
  EXPECT_EQ(Rows(), 0);
  EXPECT_EQ(controller_->ShowsUnits(), 1);

  TNotifyUI click;
  click.sType = "click";
  // Column C is still selected and its list is empty, so the id comes from the 11 passed in the
  // call. Of the two clicks just one may post a request.
  controller_->Notify("ItemTag", 11, click);
  controller_->Notify("WorkItem", 11, click);
  // The request is posted, not sent, so it reaches the sink when the queue is pumped.
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1301 11 first"});
}

}  // namespace
