// The grade-and-unit selection page against the fake service's catalogue
// (testutil/ccpaper_fixture.h): the unit view and the grade view with their tiles, the column
// groups, the unit chooser, opening a set (structure and scoring resources, then the practice
// page) and the failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/db/base_opr.h"
#include "client/db/resource_util.h"
#include "client/practice/ccpaper/ccpaper_frame.h"
#include "client/practice/ccpaper/ccpaper_select_unit_frame.h"
#include "tests/client/practice/ccpaper/testutil/ccpaper_fixture.h"
#include "client/server/catalogue.h"
#include "client/server/catalogue_reply.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace ccpaper_frame_test {

using namespace DuiLib;

// Runs the selection page in a live window against scripted service replies. SelectionPage
// replaces choosing a unit and acquiring a paper with preset answers and records what it was
// asked. The fixture's Open creates the window and pumps messages until the first load settles, so
// replies have to be scripted before it. Tests then send notifications straight to the page and
// read the result from its controls, the warnings in frames_, the messages in sink_ and the
// service's call log. The chooser window is tested on its own at the end.
class SelectionPage : public CCcPaperFrame {
 public:
  using CCcPaperFrame::CCcPaperFrame;
  // The unit id ChooseUnit returns, so it has to be set before the click on BtnUnit.
  std::int64_t chooserAnswer = -1;
  // The current unit passed in at each request, in order.
  std::vector<std::int64_t> chooserAsked;
  // 0 makes OpenSet warn and post nothing; 1 lets it go on to the resume question.
  int acquireAnswer = 0;
  std::vector<std::string> acquired;
  CControlUI* Find(const char* name) { return PaintManager().FindControl(name); }

 protected:
  std::int64_t ChooseUnit(std::int64_t current) override {
    chooserAsked.push_back(current);
    return chooserAnswer;
  }
  int AcquirePaper(const CString& setId) override {
    acquired.push_back(setId.str());
    return acquireAnswer;
  }
};

class CcPaperFrameTest : public cctest::CcPaperFixture {
 protected:
  void TearDown() override {
    // The page holds pointers to frames_ and mainWindow_, so its window goes before the base
    // fixture is torn down. page_ stays null in tests that never call Open.
    if (page_ != nullptr && ::IsWindow(page_->GetHWND())) ::DestroyWindow(page_->GetHWND());
    CcPaperFixture::TearDown();
  }
  // The column decides the view: "3", for example, leads to tab page 1, the grade view.
  SelectionPage* Open(const char* column) {
    JobServices services;  // the catalogue requests go to the fake service with the test's session
    services.requests = requests_;
    page_ = new SelectionPage(column, services, WindowOpeners(&frames_, &mainWindow_));
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value.
    EXPECT_NE(page_->Create(nullptr, "cc", WS_POPUP | WS_VISIBLE, 0, 0, 0, 1000, 680), nullptr);
    harness_->PumpUntilIdle();  // the first load, posted at creation
    return page_;
  }
  int TabPage() { return static_cast<CTabLayoutUI*>(page_->Find("TabMain"))->GetCurSel(); }
  CControlUI* TileControl(std::size_t tile, const char* name) {
    // Every tile has controls of the same names, so the search is confined to one tile's subtree.
    // at() throws if the tile does not exist.
    return page_->PaintManager().FindSubControlByName(page_->Tiles().at(tile), name);
  }
  std::string TileName(std::size_t tile) { return TileControl(tile, "LbPaperName")->GetText(); }
  // Calls the page's handler directly, without mouse input. The null check leaves only this
  // helper, so after a failure the calling test still runs on.
  void Send(const char* type, CControlUI* control) {
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    page_->Notify(msg);
  }
  std::size_t SetListCalls() { return service_->Calls("g/resource/set-list").size(); }
  // Builds sets from a reply body, so the grouping and tile rules can be tested without a window
  // or a request.
  static std::vector<CcPaperSetPtr> Sets(const char* body) {
    std::vector<CcPaperSetPtr> sets;
    catalogue::ReadCcSets(body, sets);
    return sets;
  }

  SelectionPage* page_ = nullptr;
};

TEST_F(CcPaperFrameTest, NoUnitsShowsTheUnitViewWithoutTiles) {
  service_->Script("g/resource/unit/list", {fake::ServiceReply::Ok(R"({"units":[]})")});
  Open("");
  EXPECT_EQ(TabPage(), 0);
  EXPECT_TRUE(page_->Tiles().empty());
  EXPECT_EQ(page_->CurrentUnit(), 0);
  // With no unit there is nothing to list sets for, so the request is not made at all.
  EXPECT_EQ(SetListCalls(), 0u);
  const fake::ServiceCall call = service_->Calls("g/resource/unit/list").back();
  EXPECT_EQ(call.Param("project"), "1");
  EXPECT_EQ(call.Param("resource_id"), "R1");
}

TEST_F(CcPaperFrameTest, TheGradeViewShowsTheGradesSetsWithTheirScores) {
  ServeCatalogue();
  Open("3");
  EXPECT_EQ(TabPage(), 1);
  EXPECT_EQ(service_->Calls("g/resource/set-list").back().Param("column_id"), "3");
  auto* grades = static_cast<CContainerUI*>(page_->Find("HorGrade"));
  ASSERT_EQ(grades->GetCount(), 2);
  EXPECT_EQ(grades->GetItemAt(0)->GetText(), "七年级");
  EXPECT_TRUE(static_cast<COptionUI*>(grades->GetItemAt(0))->IsSelected());
  // The first grade's sets of this column, as tiles: complete 100 (stars), 99, 0.
  ASSERT_EQ(page_->Tiles().size(), 3u);
  EXPECT_EQ(TileName(0), "Unit 1 朗读短文");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(TileControl(0, "LyScore"))->GetCurSel(), 0);
  // Index 4 is the fifth star, which is drawn half filled here.
  EXPECT_EQ(std::string(static_cast<CContainerUI*>(TileControl(0, "HistScoreLayout"))->GetItemAt(4)->GetBkImage()),
            "ListItem\\Bg_ListItem_SortList_Star_Half.png");
  EXPECT_EQ(static_cast<CTabLayoutUI*>(TileControl(1, "LyScore"))->GetCurSel(), 1);
  EXPECT_EQ(TileControl(1, "LbScoreStatus")->GetText(), "完成度 99%");
  EXPECT_EQ(TileControl(2, "LbScoreStatus")->GetText(), "未练习");
  // Another grade.
  auto* second = static_cast<COptionUI*>(grades->GetItemAt(1));
  // Selected before the notification, so the option already reads as chosen when the handler runs.
  second->Selected(true);
  Send("selectchanged", second);
  // Down from three tiles to one: the new grade's tiles replace the old ones and are not appended.
  ASSERT_EQ(page_->Tiles().size(), 1u);
  EXPECT_EQ(TileControl(0, "LbScoreStatus")->GetText(), "未练习");  // no scores at all

  // Hover: the tile under the mouse, every other tile normal.
  Send("mouseenter", TileControl(0, "BtnCcPaper"));
  // The event comes from the button inside the tile, but the background that changes is the tile's
  // own.
  EXPECT_EQ(std::string(page_->Tiles()[0]->GetBkImage()), "CcPaper\\Bg_Paper_Hover.png");
  Send("mouseleave", TileControl(0, "BtnCcPaper"));
  EXPECT_EQ(std::string(page_->Tiles()[0]->GetBkImage()), "CcPaper\\Bg_Paper_Normal.png");
}

TEST_F(CcPaperFrameTest, TheUnitViewGroupsTheCurrentUnitsSetsByColumn) {
  ServeCatalogue();
  page_ = Open("");
  EXPECT_EQ(TabPage(), 0);
  // The set list can be requested only once the unit list has supplied a unit id, so the test
  // waits for the tiles themselves.
  ASSERT_TRUE(Until([&] { return page_->Tiles().size() == 3u; }));
  EXPECT_EQ(page_->Find("BtnUnit")->GetText(), "七年级-Unit 1 Hello");
  // The button carries the unit id as text in its user data, next to the caption shown to the
  // user.
  EXPECT_EQ(std::string(page_->Find("BtnUnit")->GetUserData()), "301");
  EXPECT_EQ(service_->Calls("g/resource/set-list").back().Param("unit_id"), "301");
  auto* groups = static_cast<CContainerUI*>(page_->Find("LyMainList"));
  ASSERT_EQ(groups->GetCount(), 2);
  EXPECT_EQ(page_->PaintManager().FindSubControlByName(groups->GetItemAt(1), "LbColName")->GetText(), "模考");

  // The chooser answering the current unit changes nothing; another unit is fetched and shown.
  page_->chooserAnswer = 301;
  Send("click", page_->Find("BtnUnit"));
  harness_->PumpUntilIdle();
  // Still the single call from the first load.
  EXPECT_EQ(SetListCalls(), 1u);
  page_->chooserAnswer = 302;
  Send("click", page_->Find("BtnUnit"));
  ASSERT_TRUE(Until([&] { return page_->Tiles().size() == 1u; }));
  // Both clicks passed 301, because the second was made before the page had moved to 302.
  EXPECT_EQ(page_->chooserAsked, (std::vector<std::int64_t>{301, 301}));
  EXPECT_EQ(page_->Find("BtnUnit")->GetText(), "七年级-Unit 2 My family");
  EXPECT_EQ(page_->CurrentUnit(), 302);
  // A failed fetch warns and keeps the list.
  service_->Script("g/resource/set-list", {fake::ServiceReply::Error(500, "busy")});
  page_->chooserAnswer = 401;
  Send("click", page_->Find("BtnUnit"));
  ASSERT_TRUE(Until([&] { return frames_.LastWarning() == "网络异常, 请重试"; }));
  // The remaining tile is the one of unit 302.
  EXPECT_EQ(page_->Tiles().size(), 1u);
}

TEST_F(CcPaperFrameTest, ColumnGroupsFollowConsecutiveColumnIds) {
  const std::vector<CcPaperSetPtr> sets = Sets(
      R"({"set":[{"id":"a","column_id":"1","column_name":"First"},{"id":"b","column_id":"1","column_name":"Renamed"},)"
      R"({"id":"c","column_id":"2","column_name":"Second"},{"id":"d","column_id":"1","column_name":"First"}]})");
  // A group ends where column_id differs from the set before. The ids 1, 1, 2, 1 give {a, b}, {c}
  // and {d}, in input order, and a group is named after its first set.
  const std::vector<CcPaperColumnGroup> groups = CCcPaperFrame::ColumnGroups(sets);
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].columnName, "First");
  EXPECT_EQ(groups[0].sets.size(), 2u);  // same id, another name: one group
  EXPECT_EQ(groups[1].columnName, "Second");
  EXPECT_EQ(groups[2].sets.front()->id, "d");  // the id of two sets back: a new group
  EXPECT_TRUE(CCcPaperFrame::ColumnGroups({}).empty());

  // The completion rate alone picks the page: with the same score of 80, 100 gives page 0 and 99
  // gives page 1 with the percentage as text. A rate of 0 and an empty score list both read as not
  // practised.
  struct Case {
    const char* scores;
    int page;
    const char* status;
  } cases[] = {{R"([{"score_rate":80,"complete_rate":100}])", 0, ""},
               {R"([{"score_rate":80,"complete_rate":99}])", 1, "完成度 99%"},
               {R"([{"score_rate":0,"complete_rate":0}])", 1, "未练习"},
               {R"([])", 1, "未练习"}};
  for (const Case& c : cases) {
    const std::vector<CcPaperSetPtr> one = Sets((std::string(R"({"set":[{"id":"x","score":)") + c.scores + "}]}").c_str());
    ASSERT_EQ(one.size(), 1u);
    const CcPaperTileState state = CCcPaperFrame::TileState(*one.front());
    EXPECT_EQ(state.page, c.page) << c.scores;
    EXPECT_EQ(state.status, c.status) << c.scores;
  }
}

TEST_F(CcPaperFrameTest, AFailedFirstLoadWarnsAndReturns) {
  service_->Script("g/resource/unit/list", {fake::ServiceReply::Error(500, "busy")});
  Open("3");
  EXPECT_EQ(frames_.LastWarning(), "网络异常, 请重试");
  // The grade view depends on the unit list too, so without it the page posts the return to the
  // main window.
  EXPECT_EQ(Posted(), std::vector<UINT>{WM_RETURN_TO_MAIN});
}

TEST_F(CcPaperFrameTest, OpeningASetFetchesItsStructureAndResourcesFirst) {
  ServeCatalogue();
  Open("3");
  page_->OpenSet("cc-1001");
  // Comparing the whole list also proves that nothing else was posted.
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_CC_PAPER_PRAC});
  EXPECT_EQ(sink_->posted[0].request.setId, "cc-1001");
  EXPECT_EQ(service_->Calls("g/set/struct-v2").back().Param("set_id"), "cc-1001");
  // The questions' scoring resources: one row per question with parts.
  EXPECT_EQ(Int("select count(*) from PPRRes where entityid like '500%'"), 5);
  EXPECT_EQ(Text("select resid from PPRRes where entityid='5001' and ord=1"), "ppr-5001-1");
  bool structured = false;
  // The flag is set only if one and the same set has both the id and its five questions.
  for (const auto& set : ccPaper_.Sets()) structured |= set->id == "cc-1001" && set->questions.size() == 5;
  EXPECT_TRUE(structured);

  // A set the store does not hold.
  sink_->posted.clear();
  page_->OpenSet("cc-none");
  EXPECT_EQ(frames_.LastWarning(), "试题下载失败, 请重试");
  EXPECT_TRUE(Posted().empty());
}

TEST_F(CcPaperFrameTest, ASetOfColumnSevenIsAPaperPackage) {
  ServeCatalogue();
  Open("7");
  ASSERT_EQ(page_->Tiles().size(), 1u);
  // Listed in ResourceDetail by the set list.
  EXPECT_EQ(Int("select count(*) from ResourceDetail where PaperPubNo='cc-1003' and Type='1' and Show=0"), 1);
  // The package refused.
  page_->OpenSet("cc-1003");
  // acquireAnswer is still 0 here, so the set is asked for once and then refused.
  EXPECT_EQ(page_->acquired, std::vector<std::string>{"cc-1003"});
  EXPECT_EQ(frames_.LastWarning(), "试题下载失败, 请重试");
  EXPECT_TRUE(Posted().empty());
  // Acquired: the resume question's answer and mode go to the practice-mode window; "cancel" stops.
  page_->acquireAnswer = 1;
  frames_.resumeAnswer = "yes";
  frames_.resumeKind = 2;
  page_->OpenSet("cc-1003");
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_EXAMINE_ITEM});
  // Refers into sink_->posted, so it must not be read once that list is cleared below.
  const followtest::PostedPage& p = sink_->posted[0];
  EXPECT_EQ(p.request.id, "cc-1003");
  EXPECT_TRUE(p.request.name.IsEmpty());
  ASSERT_TRUE(p.extra.has_value());
  EXPECT_EQ(p.extra->text, "yes");
  EXPECT_EQ(p.extra->kind, 2);
  sink_->posted.clear();
  frames_.resumeAnswer = "cancel";
  page_->OpenSet("cc-1003");
  EXPECT_TRUE(Posted().empty());
}

TEST_F(CcPaperFrameTest, TheUnitChooserListsGradesAndEndsWithTheChosenUnit) {
  ServeCatalogue();
  // The chooser is given no request object, so the units have to be loaded before it is created.
  ASSERT_EQ(CResourceUtil::GetUnitList(requests_, 1), 0);
  auto* chooser = new CCcSelectUnitFrame(302, ccPaper_);
  ASSERT_NE(chooser->Create(nullptr, "chooser", WS_POPUP | WS_VISIBLE, 0, 0, 0, 600, 460), nullptr);
  CPaintManagerUI& pm = chooser->PaintManager();
  auto* grades = static_cast<CContainerUI*>(pm.FindControl("LstGrade"));
  auto* units = static_cast<CContainerUI*>(pm.FindControl("LstUnit"));
  ASSERT_EQ(grades->GetCount(), 2);
  // The grade shown first is the one that holds the current unit, 302.
  EXPECT_EQ(chooser->ShownGrade(), "七年级");
  ASSERT_EQ(units->GetCount(), 2);
  // Unit 302 is second in its grade, so the tick is on index 1 and the other row has no image.
  EXPECT_EQ(std::string(units->GetItemAt(1)->GetBkImage()), "file='Word\\Icon_Green_Tick.png' dest='250,10,265,25'");
  EXPECT_TRUE(std::string(units->GetItemAt(0)->GetBkImage()).empty());
  // Another grade's units, then a unit: the modal run ends with its id.
  TNotifyUI click;
  click.sType = "click";
  click.pSender = grades->GetItemAt(1);
  chooser->Notify(click);
  ASSERT_EQ(units->GetCount(), 1);
  CControlUI* unit = units->GetItemAt(0);
  // ShowModal blocks, so the pick is queued beforehand and runs inside its message loop. The unit
  // pointer is taken after the grade click, which refills the list.
  CMessageWindow::Post(chooser->GetHWND(), [chooser, unit] {
    TNotifyUI pick;
    pick.sType = "click";
    pick.pSender = unit;
    chooser->Notify(pick);
  });
  EXPECT_EQ(static_cast<int>(chooser->ShowModal()), 401);
}

}  // namespace ccpaper_frame_test
