// Special training against the fake service: the window's module strip from the grade's columns,
// the module's topic strip from setcolumn with the topic chosen last (per account, grade and
// module), the topic's practice sets without the hidden ones, an empty module, the essay topics'
// categories and essay page; the main window's opener of 1311; and the overview page's sections
// (completion texts, rows of tiles).
#include "client/practice/study/zxxl_detail_frame.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "client/practice/Write/write_shared_data_holder.h"
#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/user_tables.h"
#include "client/db/resource_rows.h"
#include "client/mainframe/module_cards.h"
#include "client/mainframe/page_frame_openers.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/practice/study/testutil/study_student.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "client/ui/common_control_ui.h"
#include "client/ui/float_layout_ui.h"
#include "client/ui/own_controls.h"
#include "platform/dui/harness.h"

namespace {

using namespace DuiLib;

class ZxxlTest : public NetFixture {
 protected:
  // The run's signed-in session (bound for the helpers not handed it) and the services the
  // windows are handed, which carry it.
  JobServices services_ = [this] {
    JobServices s;
    s.requests = requests_;  // the fixture's signed request to the fake service, with its session
    s.accounts.rows = &resourceRows_;  // the fixture's resource rows (the request services carry them too)
    return s;
  }();
  void SetUp() override {
    NetFixture::SetUp();
    CPaintManagerUI::SetResourcePath(VEK_SOURCE_DIR "/data/Skin");
    RegisterOwnControls();
    SetOwnControlFactory("Cef", [](CPaintManagerUI*) -> CControlUI* { return new CControlUI; });
    SignInStudyStudent(session_, resourceRows_);
    CMessageWindow::Instance();
    CStudyContext* context = &study_;
    context->SetZxGradeResId("G7");
    std::vector<ColumnPtr> modules;
    for (const auto& [id, name] : std::vector<std::pair<int, const char*>>{{2, "听力"}, {5, "口语"}, {3, "读写"}, {9, "空"}}) {
      auto column = std::make_shared<SetColV2>();
      column->column_id = id;
      column->column_name = name;
      column->column_set_complete = 40;
      column->column_score_average = 80;
      modules.push_back(column);
    }
    context->SetColumns(2, "G7", modules);
    for (const char* row : {"('5','口语','51','朗读',1,'G7',0.5,90)", "('5','口语','52','情景问答',2,'G7',0,0)",
                            "('5','口语','11','书面表达',3,'G7',37.6,70)", "('2','听力','21','听后选择',1,'G7',100,95)"}) {
      CBaseOpr::execSql(
          (std::string("insert into setcolumn (L1_id, L1_name, L2_id, L2_name, [Order], ResID, Complete, AvgPoint) "
                       "values ") +
           row)
              .c_str());
    }
    for (const char* row : {"('G7','P1','52','情景问答一',1,0)", "('G7','P2','52','情景问答二',2,0)",
                            "('G7','P3','52','隐藏的',3,1)", "('X9','P4','52','别的年级',4,0)"}) {
      CBaseOpr::execSql(
          (std::string("insert into ResourceDetail (ResID, PaperPubNo, Type, PaperName, [Order], Hide) values ") + row)
              .c_str());
    }
    CBaseOpr::execSql("insert into essay (EssayID, Name, [Column]) values ('e1', 'My Day', '看图作文')");
  }
  void TearDown() override {
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
    SignOutStudyStudent(session_, resourceRows_);
    SetOwnControlFactory("Cef", nullptr);
    NetFixture::TearDown();
  }
  CZxxlDetailFrame* Open(int module) {
    if (frame_ != nullptr && ::IsWindow(frame_->GetHWND())) ::DestroyWindow(frame_->GetHWND());
    ui_.PumpUntilIdle();
    frame_ = new CZxxlDetailFrame(module, services_, study_, WindowOpeners(&frames_), writeShared_);
    frame_->Create(nullptr, "Vek", WS_POPUP, 0, 0, 0, 1000, 680);
    Settle();
    return frame_;
  }
  // The set refresh runs on a thread of its own: until its callback has landed.
  void Settle() {
    for (int i = 0; i < 200; ++i) {
      ui_.PumpUntilIdle();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  CControlUI* Find(const char* name) { return frame_->PaintManager().FindControl(name); }
  CFloatLayoutUI* Strip(const char* name) { return static_cast<CFloatLayoutUI*>(Find(name)->GetInterface("FloatLayout")); }
  std::string Selected(const char* strip) {
    COptionUI* option = Strip(strip)->GetSelectedOption();
    return option != nullptr ? std::string(option->GetUserData()) : "";
  }
  void Choose(COptionUI* option) {
    option->Selected(true);
    Settle();
  }

  DuiLib::CUiHarness ui_;
  RecordingOpeners frames_;
  CStudyContext study_;  // the run's study context of the test (outlives the window and its jobs)
  WriteSharedData writeShared_;  // the run's shared read-write record (a read-write set's exam)
  CZxxlDetailFrame* frame_ = nullptr;
};

TEST_F(ZxxlTest, TheWindowShowsTheModulesTheTopicsAndTheTopicsSetsWithoutTheHiddenOnes) {
  CZxxlDetailFrame* f = Open(5);
  auto* modules = static_cast<CContainerUI*>(Find("LyOptionGrp")->GetInterface("Container"));
  ASSERT_EQ(modules->GetCount(), 4);
  EXPECT_EQ(std::string(modules->GetItemAt(1)->GetText()), "口语");
  EXPECT_TRUE(static_cast<COptionUI*>(modules->GetItemAt(1)->GetInterface("Option"))->IsSelected());
  EXPECT_EQ(std::string(Find("LbModuleName")->GetText()), "口语");
  EXPECT_EQ(f->SelectedModule(), 5);
  EXPECT_EQ(Selected("FloatSortItems"), "51") << "nothing remembered: the first topic";
  EXPECT_EQ(f->SelectedColumn(), "51");
  // The second topic: its two sets of this grade, the hidden one left out.
  for (COptionUI* option = Strip("FloatSortItems")->GetSelectedOption(); option != nullptr;) {
    auto* parent = static_cast<CContainerUI*>(option->GetParent()->GetInterface("Container"));
    for (int i = 0; i < parent->GetCount(); ++i) {
      auto* o = static_cast<COptionUI*>(parent->GetItemAt(i)->GetInterface("Option"));
      if (o != nullptr && std::string(o->GetUserData()) == "52") Choose(o);
    }
    break;
  }
  EXPECT_EQ(f->SelectedColumn(), "52");
  auto* list = static_cast<CContainerUI*>(Find("LyList")->GetInterface("Container"));
  EXPECT_EQ(list->GetCount(), 2);
  EXPECT_TRUE(Find("LyList")->IsVisible());
  EXPECT_FALSE(Find("FloatSortItems_2")->IsVisible());
  CString remembered;
  CConfigTable::GetValue("zxxl_last_col", CZxxlDetailFrame::RememberedColumnKey("stu1", "G7", "5"), remembered);
  EXPECT_EQ(remembered, "52");
  EXPECT_GE(service_->CallCount("g/set/list"), 1) << "the topic's sets are asked for";

  // Reopened on the same module: the topic chosen last.
  Open(5);
  EXPECT_EQ(Selected("FloatSortItems"), "52");
}

// Two modules clicked before the window's next turn: the first one's topics are gone when its
// deferred selection would have run; the second module's topic is the one selected.
TEST_F(ZxxlTest, AModuleClickedBeforeTheLastOnesTopicsWereSelectedLeavesNoSelectionBehind) {
  CZxxlDetailFrame* f = Open(5);
  auto* modules = static_cast<CContainerUI*>(Find("LyOptionGrp")->GetInterface("Container"));
  ASSERT_EQ(modules->GetCount(), 4);
  frame_->PaintManager().LayoutNow();
  auto click = [&](CControlUI* option) {
    const RECT& rc = option->GetPos();
    ASSERT_FALSE(IsRectEmpty(rc));
    const LPARAM at =
        MAKELPARAM(static_cast<WORD>((rc.left + rc.right) / 2), static_cast<WORD>((rc.top + rc.bottom) / 2));
    ::SendMessage(f->GetHWND(), WM_MOUSEMOVE, 0, at);
    ::SendMessage(f->GetHWND(), WM_LBUTTONDOWN, 0, at);
    ::SendMessage(f->GetHWND(), WM_LBUTTONUP, 0, at);
  };
  click(modules->GetItemAt(0));  // 听力: its topic "21" to be selected on the next turn
  click(modules->GetItemAt(1));  // 口语 at once: the listening topics are freed
  ASSERT_EQ(f->SelectedModule(), 5);
  Settle();
  EXPECT_EQ(f->SelectedModule(), 5);
  EXPECT_EQ(Selected("FloatSortItems"), "51");
  EXPECT_EQ(f->SelectedColumn(), "51");
}

TEST_F(ZxxlTest, AModuleWithoutTopicsSelectsNothingAndAnEssayTopicShowsItsCategories) {
  CZxxlDetailFrame* f = Open(9);
  EXPECT_EQ(Selected("FloatSortItems"), "");
  EXPECT_EQ(f->SelectedColumn(), "");
  Open(5);
  f = frame_;
  f->SelectColumn("11");
  Settle();
  EXPECT_TRUE(Find("FloatSortItems_2")->IsVisible());
  EXPECT_FALSE(Find("LyList")->IsVisible());
  EXPECT_TRUE(Find("LyList2")->IsVisible());
  COptionUI* category = Strip("FloatSortItems_2")->GetSelectedOption();
  ASSERT_NE(category, nullptr) << "the first category selected";
  EXPECT_EQ(std::string(category->GetText()), "看图作文");
  EXPECT_NE(Find("HorLstEssay"), nullptr) << "the essay page below";
}

TEST_F(ZxxlTest, TheMainWindowOpensTheWindowFor1311) {
  EXPECT_TRUE(static_cast<bool>(PageFrameOpeners::Find(WM_OPEN_ZXXL_DETAIL, WindowOpeners())));
}

TEST_F(ZxxlTest, TheOverviewShowsCompletionsAndCountsRowsOfTiles) {
  // A host page for the overview: the layout on a paint manager of its own window.
  CPaintManagerUI pm;
  struct Host : CWindowWnd {
    LPCTSTR GetWindowClassName() const override { return "VekZxxlHost"; }
  } window;
  HWND hwnd = window.Create(nullptr, "host", WS_POPUP, 0, 0, 0, 960, 800);
  pm.Init(hwnd);
  auto* page = new CCommonControlUI("Zxxl");
  pm.AttachDialog(page);
  for (const char* extra : {"('5','口语','53','转述',4,'G7',0,0)"}) {
    CBaseOpr::execSql(
        (std::string("insert into setcolumn (L1_id, L1_name, L2_id, L2_name, [Order], ResID, Complete, AvgPoint) "
                     "values ") +
         extra)
            .c_str());
  }
  SignedInSessionRecord session;
  ResourceRows resources(&session);
  resources.SetCurrentUserInfo([] {
    ResourceRow row;
    row.ID = "item1";
    row.ResID = "G7";
    return row;
  }());
  CZxxlWndController controller(resources);
  TNotifyUI init;
  init.sType = "init";
  init.pSender = page;
  ASSERT_EQ(controller.BuildOverview(init), 0);
  auto* items = static_cast<CContainerUI*>(pm.FindControl("Zxxl_Item")->GetInterface("Container"));
  ASSERT_EQ(items->GetCount(), 2) << "sections of modules 2 and 5 (3 has no topics)";
  CControlUI* speaking = items->GetItemAt(1);
  auto* tiles = static_cast<CContainerUI*>(pm.FindSubControlByName(speaking, "Zxxl_List")->GetInterface("Container"));
  ASSERT_EQ(tiles->GetCount(), 4);
  const char* rates[] = {"完成度: 1%", "完成度: 0%", "完成度: 38%", "完成度: 0%"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(pm.FindSubControlByName(tiles->GetItemAt(i), "comp_rate")->GetText()), rates[i]) << i;
  }
  EXPECT_EQ(std::string(pm.FindSubControlByName(tiles->GetItemAt(0), "work_module")->GetUserData()), "5_51");
  // Four tiles make two rows: the section's height counts two tile heights and a padding.
  const int tile = tiles->GetItemAt(0)->GetFixedHeight();
  const int name = pm.FindSubControlByName(speaking, "Zxxl_Name")->GetFixedHeight();
  const RECT listInset = tiles->GetInset();
  const RECT mainInset =
      static_cast<CContainerUI*>(pm.FindSubControlByName(speaking, "Zxxl_Item_Main")->GetInterface("Container"))->GetInset();
  EXPECT_EQ(speaking->GetFixedHeight(), 2 * tile + tiles->GetChildPadding() + name + listInset.top + listInset.bottom +
                                            mainInset.top + mainInset.bottom);
  ::DestroyWindow(hwnd);
}

}  // namespace
