// The word tab's page controller on a database copy: a column's word units with their completion,
// a column switch, the resource rows of a click and of a page without columns, and a unit's work
// button loading its word list (1299, or the toast).
#include "client/practice/Word/word_wnd_controller.h"

#include <gtest/gtest.h>

#include "client/frame/frame_skeleton.h"
#include "client/db/base_opr.h"
#include "client/db/word_struct_table.h"
#include "client/mainframe/controller_factory.h"
#include "tests/client/practice/Word/testutil/word_fixture.h"

using namespace DuiLib;

namespace word_wnd_controller_test {

using fake::ServiceReply;

// The tab's page as the main window shows it (its list and a column tab).
class PageFrame : public FrameSkeleton {
 public:
  explicit PageFrame(std::string layout) : m_layout(std::move(layout)) {}
  LPCTSTR GetWindowClassName() const override { return "WordPageProbe"; }

 protected:
  const char* LayoutFile() const override { return m_layout.c_str(); }

 private:
  std::string m_layout;
};

WordStructRow Unit(int id, const char* column, int order, int complete, int hide = 0) {
  WordStructRow row;
  row.ID = id;
  row.Column = column;
  row.Name.Format("Unit %d", id);
  row.Order = order;
  row.Complete = complete;
  row.Hide = hide;
  row.Type = 127;
  row.FirstColumnID = "127";
  return row;
}

class WordWndControllerTest : public wordtest::WordFixture {
 protected:
  // The test's registry of page controller makers.
  ControllerMakers controllerMakers_;
  void SetUp() override {
    WordFixture::SetUp();
    CWordStructTable::saveRows({Unit(2, "七年级上", 2, 0), Unit(1, "七年级上", 1, 50), Unit(3, "七年级上", 3, 100, 1),
                                Unit(5, "七年级下", 1, 30)});
    page_ = new PageFrame(R"(<Window size="600,400"><VerticalLayout>
        <Option name="OpColumn" text="七年级上" height="30" userdata="127"/>
        <VerticalLayout name="Word_List" vscrollbar="true"/></VerticalLayout></Window>)");
    hwnd_ = page_->Create(nullptr, "", WS_POPUP | WS_VISIBLE, 0, 0, 0, 0, 0);
    ui_.PumpUntilIdle();
    RegisterWordController(controllerMakers_, stores_.list);
    ControllerInputs inputs{"", &page_->PaintManager()};
    inputs.openers = openers_;
    services_.requests = requests_;  // the main window's services: the unit's list requests
    services_.accounts.rows = &resourceRows_;  // the page reads the active item's resource
    inputs.services = &services_;
    controller_.reset(controllerMakers_.Make("CWordWndController", inputs));
    ASSERT_NE(controller_, nullptr);
  }
  void TearDown() override {
    controller_.reset();
    ::DestroyWindow(hwnd_);
    WordFixture::TearDown();
  }
  // A notification from the page's column tab showing that column.
  TNotifyUI Note(const char* type, const char* column) {
    CControlUI* tab = page_->PaintManager().FindControl("OpColumn");
    tab->SetText(column);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = tab;
    return msg;
  }
  CContainerUI* List() { return static_cast<CContainerUI*>(page_->PaintManager().FindControl("Word_List")); }
  // Each row's work button name and its completion (the progress page's value, -1 when not started).
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    for (int i = 0; i < List()->GetCount(); ++i) {
      CControlUI* row = List()->GetItemAt(i);
      CControlUI* button = page_->PaintManager().FindSubControlByClass(row, "ButtonUI", 0);
      auto* tab = static_cast<CTabLayoutUI*>(page_->PaintManager().FindSubControlByName(row, "TabScoreStatus"));
      auto* percent = static_cast<CProgressUI*>(page_->PaintManager().FindSubControlByName(row, "ItemPercent"));
      const int value = tab->GetCurSel() == 2 ? -1 : percent->GetValue();
      rows.push_back(std::string(button != nullptr ? button->GetName() : "?") + " " + std::to_string(value));
    }
    return rows;
  }

  PageFrame* page_ = nullptr;
  HWND hwnd_ = nullptr;
  JobServices services_;  // the main window's services the controller is made with
  std::unique_ptr<CWndController> controller_;
};

TEST_F(WordWndControllerTest, AColumnListsItsShownUnitsWithTheirCompletion) {
  TNotifyUI select = Note("selectchanged", "七年级上");
  controller_->Notify("", 0, select);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Word_WorkItem_1 50", "Word_WorkItem_2 -1"})) << "by order, hidden out";
  TNotifyUI other = Note("selectchanged", "七年级下");
  controller_->Notify("", 0, other);
  EXPECT_EQ(Rows(), std::vector<std::string>{"Word_WorkItem_5 30"}) << "the list is refilled";

  // The main window repaints a unit's row after a report (1140): the same name, the new rate.
  CWordStructTable::setComplete(5, 75);
  CWndController::FillSortListItem(List()->GetItemAt(0), std::unique_ptr<ResourceDetailRow>(
                                                             CResourceDetailTable::rowFromWordStruct(
                                                                 CWordStructTable::getById(5)))
                                                             .get());
  EXPECT_EQ(Rows(), std::vector<std::string>{"Word_WorkItem_5 75"});
}

TEST_F(WordWndControllerTest, ClicksAndPagesWithoutColumnsListResourceRows) {
  CBaseOpr::execSql("insert into ResourceDetail(ResID, Type, Column, PaperPubNo, PaperName, [Order], Hide) "
                    "values('r1', '1', '七年级上', '9001', 'Paper A', 1, 0)");
  CBaseOpr::execSql("insert into ResourceDetail(ResID, Type, Column, PaperPubNo, PaperName, [Order], Hide) "
                    "values('r1', '127', '', '9002', 'Word paper', 1, 0)");
  TNotifyUI click = Note("click", "七年级上");
  controller_->OnListItemClick("", 0, click);
  EXPECT_EQ(List()->GetCount(), 1);
  TNotifyUI init = Note("no_col_init", "");
  controller_->Notify("", 0, init);
  EXPECT_EQ(List()->GetCount(), 1) << "the rows of the sender's type, any column";

  // A page without the list: nothing changes and nothing is lost.
  ::DestroyWindow(hwnd_);
  page_ = new PageFrame(R"(<Window size="200,100"><VerticalLayout><Option name="OpColumn" userdata="127"/>
      </VerticalLayout></Window>)");
  hwnd_ = page_->Create(nullptr, "", WS_POPUP, 0, 0, 0, 0, 0);
  TNotifyUI select = Note("selectchanged", "七年级上");
  controller_->Notify("", 0, select);
}

TEST_F(WordWndControllerTest, AUnitsWorkButtonOpensItsWordListOrSaysTheLoadFailed) {
  TNotifyUI click = Note("click", "");
  controller_->Notify("WorkItem", 2, click);
  ui_.PumpUntilIdle();
  const std::vector<MainWndMsgParam> opened = Posted(WM_OPEN_WORD_LIST);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].wordContext.unitId, 2);
  EXPECT_EQ(stores_.list.GetUnitId(), 2);

  service_->Script("g/set/word-list", {ServiceReply::Error(500, "down")});
  controller_->Notify("WorkItem", 3, click);
  ui_.PumpUntilIdle();
  EXPECT_EQ(Posted(WM_OPEN_WORD_LIST).size(), 1u) << "nothing opens";
  EXPECT_EQ(frames_.CallsOf("ShowWarning"), std::vector<std::string>{"ShowWarning 0 数据异常, 请重试 3000 100"});
  controller_->Notify("ItemTag", 3, click);  // another control of the row: nothing
  EXPECT_EQ(service_->Calls("g/set/word-list").size(), 2u);
}

}  // namespace word_wnd_controller_test
