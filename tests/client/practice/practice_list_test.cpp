// The practice list window of a unit (rows by score and completion, the download loop, the open
// request) and the module page's controller (units, or the papers when a unit has no name).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/core/main_wnd_records.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/practice/textbook/practice_list_frame.h"
#include "client/practice/textbook/practice_wnd_controller.h"
#include "client/server/srv_interface.h"
#include "client/ui/common_control_ui.h"

using namespace DuiLib;

namespace {

// Plays the main window: the list and the controller post their requests to its handle, and each
// recorded request becomes one string in posted, in order of arrival. Posted messages are handled
// when the queue is pumped, so a test calls PumpUntilIdle before it reads posted.
class Sink : public CWindowWnd {
 public:
  static Sink* Open() {
    // The window deletes this object in OnFinalMessage, so the pointer must not be used once the
    // window is destroyed.
    auto* s = new Sink;
    s->Create(nullptr, "PracticeSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> posted;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekPracticeSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == 1261 || uMsg == 1262) {
      // For these two messages wParam carries a heap-allocated MainWndMsgParam that the receiver
      // owns; the unique_ptr frees it once the text is built. A second reader of the same wParam
      // would touch freed memory.
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      // The number and id come first, then "first" when recreate is set, then the source title if
      // there is one: 1262 for paper 11 with recreate set and no title gives "1262 11 first".
      posted.push_back(std::to_string(uMsg) + " " + p->id.GetString() + (p->recreate ? " first" : "") +
                       (p->sourceTitle.IsEmpty() ? "" : " " + std::string(p->sourceTitle.GetString())));
    } else if (uMsg == 1228) {
      posted.push_back("1228");
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

// The download window answers from a script; the confirm box answers retry (1).
class Frames : public mainframetest::RecordingFrames {
 public:
  // Results for successive ShowDownload calls, taken from the front: 0 is success, -1 a failed
  // download, -2 a failed unpacking.
  std::deque<int> downloads;
  int ShowDownload(HWND, const std::string& paper) override {
    Record("ShowDownload " + paper);
    // An exhausted script answers 1, which ends OpenPaper without success, so a retry loop that
    // runs longer than scripted still stops.
    if (downloads.empty()) return 1;
    const int result = downloads.front();
    downloads.pop_front();
    return result;
  }
  void CloseTransLayoutFrame() override { Record("CloseTransLayoutFrame"); }
};

// Stores one paper of type '4' under resource R1, the resource SetUp makes current. The column is
// the book that the controller tests select, and order sets the paper's place among the rows. A
// failed ASSERT_EQ here leaves this helper but not the calling test.
void Paper(const char* pub, const char* unit, int order, double complete, double score, int isNew = 0,
           const char* column = "A") {
  char sql[640];
  std::snprintf(sql, sizeof sql,
                "insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,UnitName,ModuleName,ParentID,"
                "Hide,Lock,Show,[Order],CompleteRate,AvgPoint,IsNew) values ('R1','%s','4','%s','paper %s','%s',"
                "'Reading','',0,0,1,%d,%f,%f,%d)",
                pub, column, pub, unit, order, complete, score, isNew);
  ASSERT_EQ(CBaseOpr::execSql(sql), 1) << sql;
}

class PracticeListTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &myFrames_;
    // A loopback address keeps the requests built on this base on the local machine.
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
    ::DestroyWindow(sink_->GetHWND());
    // Lets messages still queued from the destroyed windows run while the fixture's services
    // exist; the base TearDown comes last for that reason.
    ui_.PumpUntilIdle();
    // Clears the current resource so that R1 does not carry over into a later test.
    resourceRows_.SetCurrentUserInfo(ResourceRow());
    MainFrameFixture::TearDown();
  }
  // Callers pass a paper's publish number, not a unit name: "101" opens the list of the unit that
  // paper belongs to, with all four of its papers in the first test.
  CPracticeListFrame* OpenList(const char* unit) {
    list_ = new CPracticeListFrame(unit, services_, WindowOpeners(&myFrames_, &mainWindow_), mainFeeds_->study);
    list_->Create(nullptr, "list", WS_POPUP, 0, 0, 0, 640, 560);
    ui_.PumpUntilIdle();
    return list_;
  }
  // The same control names recur in every row, so the search starts from the row's own item. An
  // index without an item gives null.
  CControlUI* RowControl(int row, const char* name) {
    auto* list = static_cast<CContainerUI*>(list_->PaintManager().FindControl("MainFrame"));
    CControlUI* item = list->GetItemAt(row);
    return item != nullptr ? list_->PaintManager().FindSubControlByName(item, name) : nullptr;
  }
  Frames myFrames_;
  // The run's main window's handle the list window reads through its openers (the sink).
  MainWindowRecord mainWindow_;
  Sink* sink_ = nullptr;
  CPracticeListFrame* list_ = nullptr;
};

TEST_F(PracticeListTest, RowsByScoreAndCompletion) {
  Paper("101", "Unit\n1", 1, 100, 95, 1);
  Paper("102", "Unit\n1", 2, 100, 70);
  Paper("103", "Unit\n1", 3, 50, 0);
  Paper("104", "Unit\n1", 4, 0, 0);
  OpenList("101");
  auto* list = static_cast<CContainerUI*>(list_->PaintManager().FindControl("MainFrame"));
  ASSERT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list_->PaintManager().FindControl("UnitName")->GetText(), "Unit 1");
  // Paper 101 is complete and still shows the badge because its IsNew is 1; the listening list
  // hides it in that state.
  EXPECT_TRUE(RowControl(0, "New")->IsVisible());
  EXPECT_FALSE(RowControl(1, "New")->IsVisible());
  // 95: the layout's stars stay.
  EXPECT_EQ(RowControl(0, "Score")->GetText(), "95分");
  EXPECT_EQ(static_cast<CLabelUI*>(RowControl(0, "Score"))->GetTextColor(), 0xFF00CF6Bu) << "95: good";
  EXPECT_EQ(static_cast<CLabelUI*>(RowControl(1, "Score"))->GetTextColor(), 0xFFFFA70Eu) << "70: middle";
  EXPECT_TRUE(RowControl(0, "Star")->IsVisible());
  // At twenty points to a star 95 comes to 4.75, yet the fifth star is full, not half.
  EXPECT_EQ(std::string(RowControl(0, "Star5")->GetBkImage()), "ListItem\\Bg_ListItem_SortList_Star_On.png");
  // 70: three full stars and a half.
  EXPECT_DOUBLE_EQ(CPracticeListFrame::StarRating(70), 3.5);
  EXPECT_EQ(std::string(RowControl(1, "Star3")->GetBkImage()), "ListItem\\Bg_ListItem_SortList_Star_On.png");
  EXPECT_EQ(std::string(RowControl(1, "Star4")->GetBkImage()), "ListItem\\Bg_ListItem_SortList_Star_Half.png");
  EXPECT_EQ(std::string(RowControl(1, "Star5")->GetBkImage()), "ListItem\\Bg_ListItem_SortList_Star_Off.png");
  EXPECT_EQ(RowControl(1, "Action")->GetText(), "再次练习");
  // Below 100 percent the score text gives way to progress, and the button's wording follows the
  // completion too: 50 continues, 0 starts.
  EXPECT_EQ(RowControl(2, "Score")->GetText(), "已完成50%");
  EXPECT_EQ(RowControl(2, "Action")->GetText(), "继续练习");
  EXPECT_EQ(RowControl(3, "Score")->GetText(), "未练习");
  EXPECT_EQ(RowControl(3, "Action")->GetText(), "开始练习");
  EXPECT_EQ(std::string(RowControl(2, "Action")->GetUserData()), "R1");

  // A unit without rows leaves the list as it was.
  list_->FillList();
  // The unit's four papers are still stored, so a fill that appended its rows would give 8.
  EXPECT_EQ(list->GetCount(), 4);

  ASSERT_TRUE(ui_.Click(list_->PaintManager(), "BtnClose"));
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1228"});
}

TEST_F(PracticeListTest, DownloadRetriesUntilItSucceeds) {
  Paper("101", "Unit 1", 1, 0, 0);
  OpenList("101");
  // Traced through the loop: -1 and -2 each bring a confirm box with its own text, the default
  // answer retries, and 0 ends the loop, making three downloads and two boxes.
  myFrames_.downloads = {-1, -2, 0};
  EXPECT_TRUE(list_->OpenPaper("101"));
  ui_.PumpUntilIdle();
  // The score sync runs on the pool and closes the loading window from there, before or after the
  // list's own calls: it is waited for and looked at apart from them.
  auto closings = [&] {
    std::lock_guard<std::mutex> lock(myFrames_.callsMu);
    return std::count(myFrames_.calls.begin(), myFrames_.calls.end(), "CloseLoading 0");
  };
  // Waits up to 1000 times 10 ms, about ten seconds. If the call never comes, the count of 1
  // checked below fails instead of the test hanging.
  for (int i = 0; i < 1000 && closings() == 0; ++i) ::usleep(10000);
  std::vector<std::string> calls;
  {
    // The pool thread may still be recording, so the calls are copied under the lock and examined
    // outside it.
    std::lock_guard<std::mutex> lock(myFrames_.callsMu);
    calls = myFrames_.calls;
  }
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "CloseLoading 0"), 1);
  // With the pool's call taken out, the rest has a fixed order and can be compared as a whole.
  calls.erase(std::remove(calls.begin(), calls.end(), "CloseLoading 0"), calls.end());
  const std::vector<std::string> expected{"ShowDownload 101",
                                          "ShowConfirm {g 1}下载失败, 请重试{/g} 重试 取消",
                                          "ShowDownload 101",
                                          "ShowConfirm {g 1}解压失败, 请重试{/g} 重试 取消",
                                          "ShowDownload 101",
                                          "CloseTransLayoutFrame"};
  EXPECT_EQ(calls, expected);
  ASSERT_EQ(sink_->posted.size(), 1u);
  EXPECT_EQ(sink_->posted[0], "1261 101 first " + std::string(ProductTexts::Name().GetString()) + "-同步练习-列表页");
}

TEST_F(PracticeListTest, CancelOrRefusedRetryPostsNothing) {
  Paper("101", "Unit 1", 1, 0, 0);
  OpenList("101");
  myFrames_.downloads = {1};
  EXPECT_FALSE(list_->OpenPaper("101"));
  EXPECT_EQ(myFrames_.calls.back(), "CloseTransLayoutFrame");
  myFrames_.downloads = {-1};
  myFrames_.confirmAnswer = 0;
  // Cleared so that the count of 3 covers the second attempt alone: the download, the confirm box
  // and the closing of the layout frame.
  myFrames_.calls.clear();
  EXPECT_FALSE(list_->OpenPaper("101"));
  EXPECT_EQ(myFrames_.calls.size(), 3u);
  EXPECT_EQ(myFrames_.calls.back(), "CloseTransLayoutFrame");
  // Without this pump a wrongly posted request would still be in the queue and the check for
  // emptiness would pass.
  ui_.PumpUntilIdle();
  EXPECT_TRUE(sink_->posted.empty());
}

class PracticeControllerTest : public PracticeListTest {
 protected:
  void SetUp() override {
    PracticeListTest::SetUp();
    frame_ = OpenMain();
    // The page must be in place before a book is selected, since Rows looks up its
    // "Practice_List".
    static_cast<CContainerUI*>(Find(frame_, "SortOption"))->Add(new CCommonControlUI("Practice"));
    ui_.PumpUntilIdle();
    controller_ = new CPracticeWndController(&frame_->PaintManager(), resourceRows_);
    // As the controller makers hand them: the sink is the main window its requests go to.
    controller_->HandOpeners(WindowOpeners(&myFrames_, &mainWindow_));
    frame_->Pages().SetController(controller_);
  }
  void TearDown() override {
    // The controller holds a pointer to the frame's paint manager, so it is detached before the
    // base TearDown runs.
    frame_->Pages().SetController(nullptr);
    PracticeListTest::TearDown();
  }
  // Calls the controller directly with a temporary option that carries the book's name; the sender
  // is valid only until Notify returns.
  void Select(const char* book) {
    COptionUI option;
    option.SetManager(&frame_->PaintManager(), nullptr, false);
    option.SetText(book);
    TNotifyUI msg;
    msg.sType = "selectchanged";
    msg.pSender = &option;
    controller_->Notify(book, 0, msg);
  }
  int Rows() { return static_cast<CContainerUI*>(Find(frame_, "Practice_List"))->GetCount(); }
  // No sender is set, so the name and the number alone tell the controller which row was clicked.
  void ClickRow(int number) {
    TNotifyUI click;
    click.sType = "click";
    controller_->Notify("WorkItem", number, click);
    ui_.PumpUntilIdle();
  }
  CMainFrameWnd* frame_ = nullptr;
  CPracticeWndController* controller_ = nullptr;
};

TEST_F(PracticeControllerTest, UnitsOrPapersOfABook) {
  EXPECT_EQ(controller_->PageKind(), 2);
  Paper("11", "Unit 1", 1, 0, 0, 0, "A");
  Paper("12", "Unit 1", 2, 0, 0, 0, "A");
  Paper("13", "Unit 2", 3, 0, 0, 0, "A");
  Paper("21", "Unit 1", 1, 0, 0, 0, "B");
  Paper("22", "\n", 2, 0, 0, 0, "B");
  Select("A");
  // Book A's three papers lie in two units, so there is one row per unit. Clicking one asks for
  // the unit's list with 1262, where a paper row asks for the paper itself with 1261.
  EXPECT_EQ(Rows(), 2);
  EXPECT_EQ(controller_->UnitsMode(), 1);
  ClickRow(11);
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1262 11 first"});

  // A unit named "\n": the book's papers, and a row opens its paper.
  sink_->posted.clear();
  Select("B");
  EXPECT_EQ(Rows(), 2);
  // Two rows would also fit book B's two unit names, so the mode is what shows that these rows are
  // papers.
  EXPECT_EQ(controller_->UnitsMode(), 0);
  ClickRow(22);
  EXPECT_EQ(sink_->posted, std::vector<std::string>{"1261 22 first"});
}

}  // namespace
