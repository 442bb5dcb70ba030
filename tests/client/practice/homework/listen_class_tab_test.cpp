// The classroom tab on a real main window and the built database: one tile per lesson of the
// column, its download state (running percentage, new or missing package), name, number, "new"
// badge, completion from the progress record, the lesson used last, the list fitted to its rows,
// a tile's click (1271) and the main window's 1272 filling the list again.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "client/core/app_paths.h"
#include "client/core/main_window_record.h"
#include "client/core/main_wnd_records.h"
#include "client/core/paper_downloads.h"
#include "client/core/window_messages.h"
#include "client/db/base_opr.h"
#include "client/db/resource_rows.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/homework/listen_class_wnd_controller.h"
#include "client/ui/common_control_ui.h"
#include "tests/platform/win/testutil/scratch.h"

using namespace DuiLib;

namespace {

// The main window's part: the lessons it is asked to open.
class Sink : public CWindowWnd {
 public:
  static Sink* Open() {
    auto* s = new Sink;
    s->Create(nullptr, "ClassSink", WS_POPUP, 0, 0, 0, 10, 10);
    return s;
  }
  std::vector<std::string> opened;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekClassSink"; }
  LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
    if (uMsg == WM_OPEN_PPT_COURSE) {
      std::unique_ptr<MainWndMsgParam> p(reinterpret_cast<MainWndMsgParam*>(wParam));
      opened.push_back(p->id.GetString());
    }
    return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

void Lesson(const char* pub, int order, int isPaperNew, int isNew, double rate, const char* column = "A") {
  char sql[600];
  std::snprintf(sql, sizeof sql,
                "insert into ResourceDetail (ResID,PaperPubNo,Type,[Column],PaperName,UnitName,ModuleName,ParentID,"
                "Hide,Lock,Show,[Order],CompleteRate,IsPaperNew,IsNew) values ('R1','%s','108','%s','lesson %s','',"
                "'ListenClass','',0,0,1,%d,%f,%d,%d)",
                pub, column, pub, order, rate, isPaperNew, isNew);
  ASSERT_EQ(CBaseOpr::execSql(sql), 1) << sql;
}

class ListenClassTabTest : public mainframetest::MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    AppPaths::SetAppDirectoryForTest(app_.path().c_str());
    std::filesystem::create_directories(app_.path() + "/load");
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    resourceRows_.SetCurrentUserInfo(active);
    CListenClassWndController::RegisterMaker(controllerMakers_, feeds_, classroom_);
    frame_ = OpenMain();
    sink_ = Sink::Open();
    sinkWindow_.Set(sink_->GetHWND());
    controller_ = new CListenClassWndController(&frame_->PaintManager(), resourceRows_, classroom_, nullptr, &downloads_);
    // As the controller makers hand them: the sink is the main window its requests go to.
    controller_->HandOpeners(WindowOpeners(&frames_, &sinkWindow_));
    frame_->Pages().SetController(controller_);
    auto* page = static_cast<CContainerUI*>(Find(frame_, "SortOption"));
    ASSERT_NE(page, nullptr);
    page->Add(new CCommonControlUI("ListenClass"));
    ui_.PumpUntilIdle();
    ASSERT_NE(List(), nullptr);
  }
  void TearDown() override {
    frame_->Pages().SetController(nullptr);
    column_.reset();
    ::DestroyWindow(sink_->GetHWND());
    ui_.PumpUntilIdle();
    resourceRows_.SetCurrentUserInfo(ResourceRow());
    AppPaths::SetAppDirectoryForTest("");
    MainFrameFixture::TearDown();
  }
  void Select(const char* column) {
    column_ = std::make_unique<COptionUI>();
    column_->SetManager(&frame_->PaintManager(), nullptr, false);
    column_->SetText(column);
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_SELECTCHANGED;
    msg.pSender = column_.get();
    controller_->Notify(column, 0, msg);
  }
  void Zip(const char* pub) { std::ofstream(app_.path() + "/load/" + pub + ".zip") << "zip"; }
  CContainerUI* List() { return static_cast<CContainerUI*>(Find(frame_, "ListenClass_List")); }
  CControlUI* TileChild(int tile, const char* name) {
    CControlUI* item = List()->GetItemAt(tile);
    return item != nullptr ? frame_->PaintManager().FindSubControlByName(item, name) : nullptr;
  }

  testutil::ScratchDir app_{"/tmp/vek-class-tab-XXXXXX"};
  CMainFrameWnd* frame_ = nullptr;
  Sink* sink_ = nullptr;
  MainWindowRecord sinkWindow_;  // the controller's main window: the sink
  CListenClassWndController* controller_ = nullptr;
  std::unique_ptr<COptionUI> column_;
  ListenClassState classroom_;  // the classroom's record in memory the page reads (the run's is the context's)
  PaperDownloads downloads_;  // the running downloads the page reads (the run's is the context's)
};

TEST_F(ListenClassTabTest, TilesShowDownloadStateNumberAndCompletion) {
  EXPECT_EQ(controller_->PageKind(), 10);
  // 701 downloading at 42 %; 702 new although its package is there; 703 there; 704 missing;
  // 705's download at 100 % follows the normal rules; 706 never opened; 707 recorded at 99.6.
  Lesson("701", 0, 0, 0, 0);
  Lesson("702", 1, 1, 1, 0);
  Lesson("703", 2, 0, 0, 0);
  Lesson("704", 3, 0, 0, 0);
  Lesson("705", 4, 0, 0, 0);
  Lesson("706", 5, 0, 0, 12.7);
  Lesson("707", 6, 0, 0, 0);
  Lesson("801", 0, 0, 0, 0, "B");
  for (const char* pub : {"701", "702", "703", "705", "706", "707"}) Zip(pub);
  downloads_.SetPaperDownloadPercent("701", 42);
  downloads_.SetPaperDownloadPercent("705", 100);
  // The progress in memory is what the tab shows; its store on the service is not looked at here
  // (no request services: it is not sent).
  ListenClassUtil::SaveProgress(classroom_, JobServices::Requests(), "707", {"a", "b", "c", "d", "e"},
                                {"a", "b", "c", "d", "e"});
  classroom_.progress["707"].complete = 99.6;
  classroom_.lastUsedClass = "703";

  Select("A");
  ASSERT_EQ(List()->GetCount(), 7);
  struct Expect {
    bool downloadButton;
    bool percentShown;
    bool clickable;
    const char* desc;
    bool badge;
    const char* rate;
    int bar;
  };
  const Expect expect[] = {
      {false, true, false, "第1课", false, "完成度: 0%", 0},   {true, false, true, "第2课", true, "完成度: 0%", 0},
      {false, false, true, "第3课", false, "完成度: 0%", 0},   {true, false, true, "第4课", false, "完成度: 0%", 0},
      {false, false, true, "第5课", false, "完成度: 0%", 0},   {false, false, true, "第6课", false, "完成度: 13%", 12},
      {false, false, true, "第7课", false, "完成度: 100%", 99},
  };
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(TileChild(i, "DownloadBtn")->IsVisible(), expect[i].downloadButton);
    EXPECT_EQ(TileChild(i, "DownloadPercent")->IsVisible(), expect[i].percentShown);
    const std::string pub = "70" + std::to_string(i + 1);
    const std::string key = "ListenClass_WorkItem_" + pub;
    CControlUI* click = TileChild(i, key.c_str());
    ASSERT_NE(click, nullptr) << "the tile's button carries the download key";
    EXPECT_EQ(click->IsMouseEnabled(), expect[i].clickable);
    EXPECT_EQ(std::string(click->GetUserData()), "ListenClass");
    EXPECT_EQ(std::string(TileChild(i, "DownloadBtn")->GetUserData()), key);
    EXPECT_EQ(CWndController::SortRowName(pub.c_str()), key.c_str());
    EXPECT_EQ(std::string(TileChild(i, "paper_name")->GetText()), "lesson " + pub);
    EXPECT_EQ(std::string(TileChild(i, "paper_desc")->GetText()), expect[i].desc);
    EXPECT_EQ(TileChild(i, "New")->IsVisible(), expect[i].badge);
    EXPECT_EQ(std::string(TileChild(i, "complete_rate")->GetText()), expect[i].rate);
    auto* bar = static_cast<CProgressUI*>(TileChild(i, "progress")->GetInterface("Progress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetValue(), expect[i].bar);
    EXPECT_FALSE(TileChild(i, "paper_name")->IsMouseEnabled());
    EXPECT_TRUE(TileChild(i, "DownloadBtn")->IsMouseEnabled());
  }
  EXPECT_EQ(std::string(TileChild(0, "DownloadPercent")->GetBkImage()), "Progress\\Icon_progress_42.png");
  EXPECT_EQ(std::string(TileChild(2, "paper_image")->GetBkImage()), "ListenClass\\ClassPaperIcon_LastUsed.png");
  EXPECT_EQ(std::string(TileChild(3, "paper_image")->GetBkImage()), "ListenClass\\ClassPaperIcon.png");

  // 7 tiles of 200 in 3 columns, 20 apart, inset 10 and 10: 3 rows; the scrolling area too.
  EXPECT_EQ(List()->GetFixedHeight(), 3 * 220 + 20 - 20);
  EXPECT_EQ(List()->GetParent()->GetFixedHeight(), List()->GetFixedHeight());

  // Another column: emptied first; a column without lessons fits no rows.
  Select("B");
  EXPECT_EQ(List()->GetCount(), 1);
  EXPECT_EQ(List()->GetFixedHeight(), 220);
  Select("C");
  EXPECT_EQ(List()->GetCount(), 0);
  EXPECT_EQ(List()->GetFixedHeight(), 0);
}

TEST_F(ListenClassTabTest, ATileOpensItsLessonAndAClosedLessonRefreshesTheList) {
  Lesson("701", 0, 0, 0, 0);
  Zip("701");
  Select("A");
  TNotifyUI click;
  click.sType = DUI_MSGTYPE_CLICK;
  controller_->Notify("WorkItem", 701, click);
  controller_->Notify("DownloadBtn", 701, click);
  ui_.PumpUntilIdle();
  EXPECT_EQ(sink_->opened, std::vector<std::string>{"701"});

  // The lesson window closed with its progress saved: 1272 to the main window fills the tab again.
  ListenClassUtil::SaveProgress(classroom_, JobServices::Requests(), "701", {"a", "b"}, {"a"});
  ::SendMessage(frame_->GetHWND(), WM_CLASSROOM_REFRESH, 0, 0);
  ASSERT_EQ(List()->GetCount(), 1);
  EXPECT_EQ(std::string(TileChild(0, "complete_rate")->GetText()), "完成度: 50%");

  // The column-less start ("no_col_init"): the sender's text is cleared and lessons without a
  // column are listed.
  Lesson("901", 0, 0, 0, 0, "");
  COptionUI none;
  none.SetManager(&frame_->PaintManager(), nullptr, false);
  none.SetText("old");
  TNotifyUI init;
  init.sType = "no_col_init";
  init.pSender = &none;
  controller_->Notify("", 0, init);
  EXPECT_EQ(std::string(none.GetText()), "");
  ASSERT_EQ(List()->GetCount(), 1);
  EXPECT_EQ(std::string(TileChild(0, "paper_name")->GetText()), "lesson 901");
  controller_->RefreshClassList();  // the remembered column is the empty one
  EXPECT_EQ(List()->GetCount(), 1);
}

}  // namespace
