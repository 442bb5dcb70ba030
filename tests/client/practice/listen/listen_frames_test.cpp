// The listening tab's windows on the built database: the paper list of a unit (rows by
// completion and score, stars, the section button, clicks), its opener (the download or the
// version-2 acquisition, the score synchronisation, 1173), the section selector (rows, size,
// the chosen type in 1173) and the tab's controller (columns, units, "WorkItem" to 1211).
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_payload.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/practice/listen/listen_handler.h"
#include "client/practice/listen/listen_list_frame.h"
#include "client/practice/listen/listen_select_frame.h"
#include "client/practice/listen/listen_wnd_controller.h"
#include "client/server/srv_interface.h"
#include "client/ui/common_control_ui.h"
#include "platform/dui/builder.h"

using namespace DuiLib;

namespace {

// The main window's part: what the listening windows post to it.
class Sink : public CWindowWnd {
 public:
  static Sink* Open() {
    auto* s = new Sink;
    s->Create(nullptr, "ListenSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> posted;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekListenSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_OPEN_LISTEN_ITEM || uMsg == WM_OPEN_LISTEN_LIST) {
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      posted.push_back(std::to_string(uMsg) + " id=" + p->id.GetString() + " name=" + p->name.GetString() +
                       " section=" + std::to_string(p->number2) + (p->modal ? " second" : ""));
    } else if (uMsg == WM_OPEN_LISTEN_SELECT) {
      posted.push_back("1182 " + std::string(msgpayload::TakeText<WM_OPEN_LISTEN_SELECT>(wParam).GetString()));
    } else if (uMsg == WM_RETURN_TO_MAIN) {
      posted.push_back("1228");
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

class Frames : public mainframetest::RecordingFrames {
 public:
  bool paperReady = true;
  int downloadResult = 1;
  bool AskRetryDownload(HWND, const std::string& paper) override {
    Record("AskRetryDownload " + paper);
    return paperReady;
  }
  int ShowDownload(HWND, const std::string& paper) override {
    Record("ShowDownload " + paper);
    return downloadResult;
  }
  void CloseTransLayoutFrame() override { Record("CloseTransLayoutFrame"); }
};

// A listening paper of unit "Unit 1" (type "5", resource R1).
void Paper(const char* pub, int order, double complete, double avg, double point = 0, double total = 0,
           int isNew = 0, const char* column = "A", const char* unit = "Unit\n1", int newStruct = 0) {
  char sql[700];
  std::snprintf(sql, sizeof sql,
                "insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,UnitName,ModuleName,ParentID,"
                "Hide,Lock,Show,[Order],CompleteRate,AvgPoint,Point,TotalPoint,IsNew,NewStruct) values ('R1','%s','5',"
                "'%s','paper %s','%s','Listen','',0,0,1,%d,%f,%f,%f,%f,%d,%d)",
                pub, column, pub, unit, order, complete, avg, point, total, isNew, newStruct);
  ASSERT_EQ(CBaseOpr::execSql(sql), 1) << sql;
}

// The paper's sections: one section per type name, each of one sub-item.
void SectionTypes(const char* pub, int paperId, const std::vector<std::string>& names) {
  CBaseOpr::execSql(("insert into Paper (PaperID, Publish_no, Paper_mc) values (" + std::to_string(paperId) + ", '" +
                     pub + "', 'paper')")
                        .c_str());
  int n = 0;
  for (const std::string& name : names) {
    const int id = paperId * 10 + ++n;
    CBaseOpr::execSql(("insert into SecType (SecTypeID, SecTypeName, PaperID) values (" + std::to_string(id) + ", '" +
                       name + "', " + std::to_string(paperId) + ")")
                          .c_str());
    CBaseOpr::execSql(("insert into Section (SecID, PaperID, Sec_mc, Score_max, SecTypeID) values (" +
                       std::to_string(id) + ", " + std::to_string(paperId) + ", '" + name + "', 5, " +
                       std::to_string(id) + ")")
                          .c_str());
    CBaseOpr::execSql(("insert into Item (ItemID, PaperID, SecID, Item_mc, Publish_no) values (" + std::to_string(id) +
                       ", " + std::to_string(paperId) + ", " + std::to_string(id) + ", 'subitem', 'P" +
                       std::to_string(id) + "')")
                          .c_str());
  }
}

class ListenFramesTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &myFrames_;
    config_.requestBase.Set("http://127.0.0.1:9");
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    resourceRows_.SetCurrentUserInfo(active);
    sink_ = Sink::Open();
    // The sink is the main window the pages read through their openers and post their requests to.
    mainWindow_.Set(sink_->GetHWND());
  }
  void TearDown() override {
    if (list_ != nullptr && ::IsWindow(list_->GetHWND())) ::DestroyWindow(list_->GetHWND());
    if (select_ != nullptr && ::IsWindow(select_->GetHWND())) ::DestroyWindow(select_->GetHWND());
    ::DestroyWindow(sink_->GetHWND());
    ui_.PumpUntilIdle();
    resourceRows_.SetCurrentUserInfo(ResourceRow());
    MainFrameFixture::TearDown();
  }
  CListenListFrame* OpenList(const char* unit, const char* homework = "") {
    list_ = new CListenListFrame(unit, homework, services_, WindowOpeners(&myFrames_, &mainWindow_));
    list_->Create(nullptr, "list", WS_POPUP, 0, 40, 30, 640, 560);
    ui_.PumpUntilIdle();
    return list_;
  }
  CListenSelectFrame* OpenSelect(const char* paper) {
    select_ = new CListenSelectFrame(paper, "paper\nname", WindowOpeners(&myFrames_, &mainWindow_), services_.tables);
    select_->Create(nullptr, "select", WS_POPUP, 0, 0, 0, 250, 330);
    ui_.PumpUntilIdle();
    return select_;
  }
  CControlUI* RowControl(CPaintManagerUI& pm, int row, const char* name) {
    auto* list = static_cast<CContainerUI*>(pm.FindControl("MainFrame"));
    CControlUI* item = list != nullptr ? list->GetItemAt(row) : nullptr;
    return item != nullptr ? pm.FindSubControlByName(item, name) : nullptr;
  }
  std::string Star(int row, int n) {
    CControlUI* star = RowControl(list_->PaintManager(), row, ("ItemStar_" + std::to_string(n)).c_str());
    if (star == nullptr || !star->IsVisible()) return "-";
    const std::string image = star->GetBkImage();
    return image.find("_On") != std::string::npos ? "on" : image.find("_Half") != std::string::npos ? "half" : "off";
  }
  void ClickIn(CPaintManagerUI& pm, CControlUI* control, CWindowWnd* frame) {
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = control;
    dynamic_cast<INotifyUI*>(frame)->Notify(msg);
    ui_.PumpUntilIdle();
  }
  Frames myFrames_;
  // The run's main window's handle the list window reads through its openers (the sink).
  MainWindowRecord mainWindow_;
  Sink* sink_ = nullptr;
  CListenListFrame* list_ = nullptr;
  CListenSelectFrame* select_ = nullptr;
};

// Every control the windows look up is in their layouts.
TEST_F(ListenFramesTest, LayoutsHoldTheNamesTheWindowsFind) {
  const struct {
    const char* layout;
    std::vector<const char*> names;
  } layouts[] = {
      {"Layout\\Listen\\ListenListFrame.xml", {"MainFrame", "UnitName", "CloseBtn"}},
      {"Layout\\Listen\\ListenListItem.xml",
       {"PaperName", "Score", "Action", "New", "BtnSection", "ItemStar_1", "ItemStar_2", "ItemStar_3", "ItemStar_4",
        "ItemStar_5"}},
      {"Layout\\Listen\\ListenSelect.xml", {"MainFrame", "PaperName", "CloseBtn"}},
      {"Layout\\Listen\\ListenSelectItem.xml",
       {"Sec", "Item", "SecName", "ItemStar_1", "ItemStar_2", "ItemStar_3", "ItemStar_4", "ItemStar_5"}},
  };
  for (const auto& l : layouts) {
    std::string text;
    ASSERT_TRUE(CDialogBuilder::ReadLayoutText(l.layout, &text)) << l.layout;
    for (const char* name : l.names) {
      EXPECT_NE(text.find(std::string("name=\"") + name + "\""), std::string::npos) << l.layout << " " << name;
    }
  }
}

// Rows by completion: 100 (the percentage of the points in place of "$point$", the stars), 50
// ("已完成50%", "继续练习"), 0 ("未练习", "开始练习", no stars); stars of 95, 94.9, 70 and 9.9.
TEST_F(ListenFramesTest, RowsByCompletionAndStars) {
  Paper("101", 1, 100, 95, 8, 10, 1);
  Paper("102", 2, 100, 94.9, 0, 0);
  Paper("103", 3, 100, 70, 3, 4);
  Paper("104", 4, 100, 9.9, 1, 8);
  Paper("105", 5, 50, 0);
  Paper("106", 6, 0, 0);
  OpenList("101");
  CPaintManagerUI& pm = list_->PaintManager();
  auto* list = static_cast<CContainerUI*>(pm.FindControl("MainFrame"));
  ASSERT_EQ(list->GetCount(), 6);
  EXPECT_EQ(std::string(pm.FindControl("UnitName")->GetText()), "Unit 1");
  EXPECT_FALSE(pm.FindControl("UnitName")->IsMouseEnabled());
  EXPECT_EQ(std::string(RowControl(pm, 0, "PaperName")->GetText()), "paper 101");
  EXPECT_EQ(std::string(RowControl(pm, 0, "Score")->GetText()), "80分");
  EXPECT_EQ(std::string(RowControl(pm, 1, "Score")->GetText()), "0分");  // no full point
  EXPECT_EQ(std::string(RowControl(pm, 2, "Score")->GetText()), "75分");
  // Each score in its band's colour: 80 good, 0 poor, 75 middle, 12 poor.
  const DWORD colours[] = {0xFF00CF6B, 0xFFFA4F4F, 0xFFFFA70E, 0xFFFA4F4F};
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(static_cast<CLabelUI*>(RowControl(pm, row, "Score"))->GetTextColor(), colours[row]) << "row " << row;
  }
  EXPECT_FALSE(RowControl(pm, 0, "New")->IsVisible()) << "marked new by the service, but done";
  EXPECT_FALSE(RowControl(pm, 1, "New")->IsVisible());
  const struct {
    int row;
    const char* stars;
  } stars[] = {{0, "on on on on on"}, {1, "on on on on half"}, {2, "on on on half off"}, {3, "off off off off off"},
               {4, "- - - - -"}, {5, "- - - - -"}};
  for (const auto& s : stars) {
    std::string got;
    for (int n = 1; n <= 5; ++n) got += (n > 1 ? " " : "") + Star(s.row, n);
    EXPECT_EQ(got, s.stars) << "row " << s.row;
  }
  EXPECT_EQ(std::string(RowControl(pm, 4, "Score")->GetText()), "已完成50%");
  EXPECT_EQ(std::string(RowControl(pm, 4, "Action")->GetText()), "继续练习");
  EXPECT_EQ(std::string(RowControl(pm, 5, "Score")->GetText()), "未练习");
  EXPECT_EQ(std::string(RowControl(pm, 5, "Action")->GetText()), "开始练习");
  EXPECT_FALSE(RowControl(pm, 0, "Score")->IsMouseEnabled());  // a click reaches what lies beneath
  EXPECT_EQ(std::string(RowControl(pm, 3, "ItemStar_2")->GetUserData()), "104");
}

// The "New" badge: a paper the service marks new while the student has not begun it. The list is
// filled from the local copy of the service's list, whose mark stays until the list is fetched
// again, so a paper begun (a completion or points stored from the student's answers) shows none
// when the student comes back to the list.
TEST_F(ListenFramesTest, TheNewBadgeGoesOnceThePaperIsBegun) {
  const struct {
    const char* pub;
    int isNew;
    double complete, point;
    bool shown;
  } rows[] = {{"301", 1, 0, 0, true},   {"302", 1, 50, 2, false}, {"303", 1, 100, 5, false},
              {"304", 1, 0, 1.5, false}, {"305", 0, 0, 0, false}};
  int order = 0;
  for (const auto& r : rows) Paper(r.pub, ++order, r.complete, 0, r.point, 10, r.isNew);
  OpenList("301");
  CPaintManagerUI& pm = list_->PaintManager();
  for (int n = 0; n < static_cast<int>(std::size(rows)); ++n) {
    EXPECT_EQ(RowControl(pm, n, "New")->IsVisible(), rows[n].shown) << "paper " << rows[n].pub;
  }
  // Answered meanwhile (the practice stores its completion): the list opened again has no badge.
  ::DestroyWindow(list_->GetHWND());
  ui_.PumpUntilIdle();
  ASSERT_EQ(CBaseOpr::execSql("update ResourceDetail set CompleteRate = 25, Point = 1 where PaperPubNo = '301'"), 1);
  OpenList("301");
  EXPECT_FALSE(RowControl(list_->PaintManager(), 0, "New")->IsVisible());
}

// Clicks: a star opens the paper exactly as its "Action" does; the section button (only for a
// paper of two or more section types) asks for the selector; "CloseBtn" posts 1228; others
// nothing.
TEST_F(ListenFramesTest, ClicksOfTheList) {
  Paper("201", 1, 100, 95, 5, 5);
  Paper("202", 2, 0, 0);
  SectionTypes("201", 1, {"听力", "朗读"});
  SectionTypes("202", 2, {"听力"});
  OpenList("201", "H9");
  CPaintManagerUI& pm = list_->PaintManager();
  EXPECT_TRUE(RowControl(pm, 0, "BtnSection")->IsVisible());
  EXPECT_FALSE(RowControl(pm, 1, "BtnSection")->IsVisible());
  ClickIn(pm, RowControl(pm, 0, "ItemStar_3"), list_);
  ClickIn(pm, RowControl(pm, 0, "Action"), list_);
  ASSERT_EQ(sink_->posted.size(), 2u);
  EXPECT_EQ(sink_->posted[0], "1173 id=201 name=H9 section=0");
  EXPECT_EQ(sink_->posted[1], sink_->posted[0]);
  ClickIn(pm, RowControl(pm, 0, "BtnSection"), list_);
  ClickIn(pm, RowControl(pm, 0, "PaperName"), list_);
  ClickIn(pm, pm.FindControl("CloseBtn"), list_);
  EXPECT_EQ(sink_->posted, (std::vector<std::string>{sink_->posted[0], sink_->posted[0], "1182 201", "1228"}));
  // The list's place is where the paper's window opens.
  const RECT page = mainWindow_.PageRect();
  EXPECT_EQ(page.left, 40);
  EXPECT_EQ(page.top, 30);
}

// The opener: a paper not ready (the student declined the download) opens nothing; a ready one
// synchronises its scores and opens; a version-2 paper whose acquisition does not finish now
// opens nothing, shows no older download and tells the student (a click never does nothing
// unexplained).
TEST_F(ListenFramesTest, TheOpenerOpensOnlyAPaperInPlace) {
  Paper("301", 1, 0, 0);
  Paper("302", 2, 0, 0, 0, 0, 0, "A", "Unit\n1", 1);
  // The new-structure paper's download worker waits on for its loading window after the test
  // ends: the factory its openers answer through and their main window's record outlive the
  // test, as the run's outlive the jobs they are handed to.
  static Frames& frames = *new Frames;
  static MainWindowRecord& mainWindow = *new MainWindowRecord;
  mainWindow.Set(sink_->GetHWND());
  CListenHandler handler(services_, WindowOpeners(&frames, &mainWindow));
  frames.paperReady = false;
  EXPECT_FALSE(handler.OpenPaper(sink_->GetHWND(), "301", ""));
  frames.paperReady = true;
  EXPECT_TRUE(handler.OpenPaper(sink_->GetHWND(), "301", "H1", true));
  frames.calls.clear();
  EXPECT_FALSE(handler.OpenPaper(sink_->GetHWND(), "302", ""));
  bool told = false;
  for (const std::string& call : frames.calls) {
    EXPECT_EQ(call.find("AskRetryDownload"), std::string::npos) << call;
    told = told || call.rfind("ShowWarning ", 0) == 0;
  }
  EXPECT_TRUE(told) << "the list's click opened nothing and said nothing";
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1173 id=301 name=H1 section=0"});
}

// The selector: six section types give a window 330 high with four rows, each "<type>(<done>/
// <total>)" with the stars of its score; a row asks for the paper at its type and ends the
// selector.
TEST_F(ListenFramesTest, TheSectionSelector) {
  EXPECT_EQ(WindowOpeners(&myFrames_).ListenSelectHeight(6), 330);
  EXPECT_EQ(WindowOpeners(&myFrames_).ListenSelectHeight(2), 194);
  SectionTypes("401", 4, {"一", "二", "三", "四", "五", "六"});
  CBaseOpr::execSql("insert into HistoryScore (PaperID, SecID, ItemID, Score, MaxScore) values (4, 41, 41, 3.5, 5)");
  OpenSelect("401");
  CPaintManagerUI& pm = select_->PaintManager();
  auto* rows = static_cast<CContainerUI*>(pm.FindControl("MainFrame"));
  ASSERT_EQ(rows->GetCount(), 4);
  EXPECT_EQ(std::string(pm.FindControl("PaperName")->GetText()), "paper name");
  CControlUI* first = pm.FindControl("Item_41");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::string(first->GetText()), "一(1/1)");
  EXPECT_EQ(std::string(first->GetUserData()), "一");
  EXPECT_EQ(std::string(pm.FindControl("Item_42")->GetText()), "二(0/1)");
  EXPECT_NE(pm.FindControl("Sec_44"), nullptr);
  EXPECT_EQ(pm.FindControl("Item_45"), nullptr);
  // 70 %: three and a half stars.
  EXPECT_NE(std::string(RowControl(pm, 0, "ItemStar_4")->GetBkImage()).find("_Half"), std::string::npos);
  EXPECT_FALSE(RowControl(pm, 0, "ItemStar_4")->IsMouseEnabled());
  const struct {
    const char* name;
    int type;
  } names[] = {{"Item_7", 7}, {"Item", 0}, {"Item_x", 0}, {"Item_7_2", 0}};
  for (const auto& n : names) EXPECT_EQ(CListenSelectFrame::SectionTypeOf(n.name), n.type) << n.name;
  const HWND selector = select_->GetHWND();
  ClickIn(pm, pm.FindControl("Item_42"), select_);
  select_ = nullptr;  // ended: the frame is gone
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1173 id=401 name= section=42"});
  EXPECT_FALSE(::IsWindow(selector));
}

// The tab's controller: a column fills the list with its units (the work button named by the
// unit's paper publish number, which the click hands on), "WorkItem" asks for the paper list
// (1211), other clicks post nothing, a column without units leaves the list empty.
class ListenControllerTest : public ListenFramesTest {
 protected:
  void SetUp() override {
    ListenFramesTest::SetUp();
    frame_ = OpenMain();
    ui_.PumpUntilIdle();
    controller_ = new CListenWndController(&frame_->PaintManager(), resourceRows_);
    // As the controller makers hand them: the sink is the main window its requests go to.
    controller_->HandOpeners(WindowOpeners(&myFrames_, &mainWindow_));
    frame_->Pages().SetController(controller_);
  }
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    ListenFramesTest::TearDown();
  }
  void Select(const char* column) {
    COptionUI option;
    option.SetManager(&frame_->PaintManager(), nullptr, false);
    option.SetText(column);
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_SELECTCHANGED;
    msg.pSender = &option;
    controller_->Notify(column, 0, msg);
  }
  void ClickNamed(const char* suffix, int number) {
    TNotifyUI click;
    click.sType = DUI_MSGTYPE_CLICK;
    controller_->Notify(suffix, number, click);
    ui_.PumpUntilIdle();
  }
  CContainerUI* List() { return static_cast<CContainerUI*>(Find(frame_, "Listen_List")); }
  CMainFrameWnd* frame_ = nullptr;
  CListenWndController* controller_ = nullptr;
};

TEST_F(ListenControllerTest, ColumnsUnitsAndTheWorkButton) {
  EXPECT_EQ(controller_->PageKind(), 5);
  auto* page = static_cast<CContainerUI*>(Find(frame_, "SortOption"));
  ASSERT_NE(page, nullptr);
  page->Add(new CCommonControlUI("Listen"));
  ui_.PumpUntilIdle();
  ASSERT_NE(List(), nullptr);
  Paper("511", 1, 0, 0, 0, 0, 0, "A", "Unit 1");
  Paper("512", 2, 0, 0, 0, 0, 0, "A", "Unit 1");
  Paper("521", 3, 0, 0, 0, 0, 0, "A", "Unit 2");
  Paper("531", 1, 0, 0, 0, 0, 0, "B", "Unit 3");
  Select("A");
  ASSERT_EQ(List()->GetCount(), 2);
  // The list grows to hold its rows.
  EXPECT_EQ(List()->GetFixedHeight(), 2 * List()->GetItemAt(0)->GetFixedHeight());
  EXPECT_EQ(CWndController::SortRowName("511"), "Listen_WorkItem_511");
  EXPECT_NE(frame_->PaintManager().FindControl("Listen_WorkItem_521"), nullptr);
  Select("B");
  EXPECT_EQ(List()->GetCount(), 1);  // emptied before the column's units
  Select("C");
  EXPECT_EQ(List()->GetCount(), 0);
  ClickNamed("WorkItem", 531);
  ClickNamed("ItemTag", 531);
  ClickNamed("Other", 0);
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1211 id=531 name= section=0 second"});
}

}  // namespace
