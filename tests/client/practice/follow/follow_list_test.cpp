// The follow tab's controller and the unit list (testutil/study_frame.h on NetFixture for the
// database copy, the recorded window factory and the kit's harness; the main window stood in for
// by testutil/page_sink.h): rows by completion and stars, the package made ready before the
// study page or the result page is asked for (also by the download window itself against the fake
// file host), and the tab's units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/dialogs/download_frame.h"
#include "client/core/program_config.h"
#include "client/core/product_texts.h"
#include "client/db/paper_tables.h"
#include "client/db/resource_rows.h"
#include "client/practice/follow/follow_list_frame.h"
#include "client/practice/follow/follow_wnd_controller.h"
#include "tests/client/practice/follow/testutil/page_sink.h"
#include "tests/client/practice/follow/testutil/study_frame.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/file_host.h"
#include "tools/paperfixture/package_zip.h"
#include "tools/paperfixture/paper_fixture.h"

namespace follow_list_test {

using namespace DuiLib;

// A window with the module page's list, as the main window shows the follow tab.
class TabHost : public CWindowWnd {
 public:
  static TabHost* Open() {
    auto* host = new TabHost;
    host->Create(nullptr, "FollowTabHost", WS_POPUP, 0, 0, 0, 800, 600);
    return host;
  }
  CPaintManagerUI pm;

 protected:
  LPCTSTR GetWindowClassName() const override { return "VekFollowTabHost"; }
  LRESULT HandleMessage(UINT m, WPARAM w, LPARAM l) override {
    if (m == WM_CREATE) {
      pm.Init(m_hWnd);
      CDialogBuilder builder;
      CControlUI* root = builder.Create(
          R"(<Window size="800,600"><VerticalLayout><VerticalLayout name="Follow_List" /></VerticalLayout></Window>)",
          nullptr, nullptr, &pm);
      pm.AttachDialog(root);
      return 0;
    }
    LRESULT r = 0;
    if (pm.MessageHandler(m, w, l, r)) return r;
    return CWindowWnd::HandleMessage(m, w, l);
  }
  void OnFinalMessage(HWND) override { delete this; }
};

class FollowListTest : public followtest::StudyFrameFixture<NetFixture> {
 protected:
  void SetUp() override {
    StudyFrameFixture::SetUp();
    // The request services' configuration holds the run's data folder too (the downloads' imports).
    this->serviceConfig_.Update([this](ProgramConfig& c) { c.dataFolder = (this->dir_ + "/Data").c_str(); });
    ResourceRow active;
    active.ID = "item1";
    active.ResID = "R1";
    this->resourceRows_.SetCurrentUserInfo(active);
    sink_ = followtest::PageSink::Open(mainWindow_);
    frames_.awaitJob = true;  // the score synchronisation's loading window waits for its job
  }
  void TearDown() override {
    if (list_ != nullptr && ::IsWindow(list_->GetHWND())) ::DestroyWindow(list_->GetHWND());
    sink_->Close();
    harness_->PumpUntilIdle();
    StudyFrameFixture::TearDown();
  }
  struct Text {
    const char* pub;
    int followType;
    double complete, avg, point, total;
    int isNew;
    const char* intro;
  };
  static void AddText(const Text& t, const char* unit = "Unit\n1", const char* column = "七年级上", int order = 0) {
    char sql[1024];
    std::snprintf(sql, sizeof sql,
                  "insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, UnitName, Introduction, "
                  "FollowType, Hide, Show, [Order], CompleteRate, AvgPoint, Point, TotalPoint, IsNew) values ('R1', "
                  "'%s', '9', '%s', 'text %s', '%s', '%s', %d, 0, 1, %d, %f, %f, %f, %f, %d)",
                  t.pub, column, t.pub, unit, t.intro, t.followType, order, t.complete, t.avg, t.point, t.total,
                  t.isNew);
    ASSERT_EQ(Exec(sql), 1) << sql;
  }
  CFollowListFrame* OpenList(const char* unitKey, const char* homework = "0") {
    list_ = new CFollowListFrame(unitKey, homework, JobServices(), openers_);
    EXPECT_NE(list_->Create(nullptr, CFollowListFrame::WindowTitle().GetString(), WS_POPUP | WS_VISIBLE, 0, 0, 0,
                            800, 560),
              nullptr);
    harness_->PumpUntilIdle();
    return list_;
  }
  CContainerUI* Rows() { return static_cast<CContainerUI*>(list_->PaintManager().FindControl("MainFrame")); }
  CControlUI* RowControl(int row, const char* name) {
    CControlUI* item = Rows()->GetItemAt(row);
    return item != nullptr ? list_->PaintManager().FindSubControlByName(item, name) : nullptr;
  }
  std::string Star(int row, int j) {
    return RowControl(row, ("ItemStar_" + std::to_string(j)).c_str())->GetBkImage();
  }
  void Click(CControlUI* control) {
    ASSERT_NE(control, nullptr);
    TNotifyUI msg;
    msg.sType = "click";
    msg.pSender = control;
    list_->Notify(msg);
  }
  std::vector<UINT> Posted() {
    harness_->PumpUntilIdle();
    return sink_->Messages();
  }

  followtest::PageSink* sink_ = nullptr;
  CFollowListFrame* list_ = nullptr;
};

TEST_F(FollowListTest, RowsShowScoreStarsOrNotPractised) {
  const std::string on = "ListItem\\Bg_ListItem_SortList_Star_On.png";
  const std::string half = "ListItem\\Bg_ListItem_SortList_Star_Half.png";
  const std::string off = "ListItem\\Bg_ListItem_SortList_Star_Off.png";
  struct Case {
    Text text;
    const char* score;
    std::vector<std::string> stars;  // empty: hidden
    DWORD colour;                    // of the shown score's band; 0: not checked
  } cases[] = {
      {{"8101", 1, 100, 95, 0, 0, 1, "A {b}day{/b}"}, "0分 / 100分", {on, on, on, on, on}, 0xFFFA4F4F},
      {{"8102", 2, 100, 94.9, 47, 50, 0, ""}, "94分 / 100分", {on, on, on, on, half}, 0xFF00CF6B},
      {{"8103", 1, 100, 70, 7, 10, 0, ""}, "70分 / 100分", {on, on, on, half, off}, 0xFFFFA70E},
      {{"8104", 1, 100, 69.9, 7, 10, 0, ""}, "70分 / 100分", {on, on, on, off, off}, 0xFFFFA70E},
      {{"8105", 2, 99.9999, 90, 9, 10, 1, ""}, "未练习", {}, 0},
      {{"8106", 1, 0, 0, 0, 0, 1, ""}, "未练习", {}, 0},
  };
  int order = 0;
  for (const Case& c : cases) AddText(c.text, "Unit\n1", "七年级上", ++order);
  OpenList("8101");
  ASSERT_EQ(Rows()->GetCount(), 6);
  EXPECT_EQ(list_->PaintManager().FindControl("UnitName")->GetText(), "Unit 1");
  EXPECT_TRUE(list_->PaintManager().FindControl("UnitName")->IsVisible());
  for (int i = 0; i < 6; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.text.pub);
    EXPECT_EQ(RowControl(i, "Score")->GetText(), c.score);
    if (c.colour != 0) EXPECT_EQ(static_cast<CLabelUI*>(RowControl(i, "Score"))->GetTextColor(), c.colour);
    EXPECT_EQ(RowControl(i, "Score")->IsEnabled(), !c.stars.empty());
    EXPECT_EQ(std::string(RowControl(i, "Score")->GetUserData()), c.text.pub);
    EXPECT_EQ(std::string(RowControl(i, "Action")->GetUserData()), c.text.pub);
    EXPECT_EQ(std::string(RowControl(i, "FollowType")->GetBkImage()),
              c.text.followType == 1 ? "Follow\\Icon_Essay.png" : "Follow\\Icon_Dialog.png");
    for (int j = 1; j <= 5; ++j) {
      EXPECT_EQ(RowControl(i, ("ItemStar_" + std::to_string(j)).c_str())->IsVisible(), !c.stars.empty()) << j;
      if (!c.stars.empty()) EXPECT_EQ(Star(i, j), c.stars[static_cast<std::size_t>(j - 1)]) << j;
    }
  }
  // New while the service marks the text new and the student has not begun it.
  EXPECT_FALSE(RowControl(0, "New")->IsVisible()) << "marked new but read to its score";
  EXPECT_FALSE(RowControl(1, "New")->IsVisible());
  EXPECT_FALSE(RowControl(4, "New")->IsVisible()) << "marked new but begun";
  EXPECT_TRUE(RowControl(5, "New")->IsVisible());
  // The introduction is shown as written.
  EXPECT_EQ(std::string(RowControl(0, "Content")->GetText()), "{p 5}A {{b}day{{/b}{/p}");
  EXPECT_DOUBLE_EQ(CFollowListFrame::StarValue(95), 5);
  EXPECT_DOUBLE_EQ(CFollowListFrame::StarValue(94.9), 4.5);
  EXPECT_DOUBLE_EQ(CFollowListFrame::StarValue(70), 3.5);
  EXPECT_DOUBLE_EQ(CFollowListFrame::StarValue(69.9), 3);
}

TEST_F(FollowListTest, AnEmptyUnitShowsNothing) {
  OpenList("9999");
  EXPECT_EQ(Rows()->GetCount(), 0);
  EXPECT_FALSE(list_->PaintManager().FindControl("UnitName")->IsVisible());
}

TEST_F(FollowListTest, TheActionMakesThePackageReadyBeforeTheStudyPage) {
  AddText({"8201", 1, 0, 0, 0, 0, 0, ""});
  OpenList("8201", "H5");
  // Cancelled: nothing asked for.
  frames_.downloadResult = 1;
  Click(RowControl(0, "Action"));
  EXPECT_TRUE(Posted().empty());
  EXPECT_EQ(Calls("CloseTransLayoutFrame"), 1);
  // An unpack failure asks; cancelled there too, nothing.
  frames_.downloadResult = -2;
  frames_.confirmResult = 0;
  Click(RowControl(0, "Action"));
  EXPECT_EQ(Last("ShowConfirm"), "{g 1}解压失败, 请重试{/g}");
  EXPECT_TRUE(Posted().empty());
  // Ready: the scores synchronised (its loading window), then the study page of the text.
  frames_.downloadResult = 0;
  Click(RowControl(0, "Action"));
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_STUDY});
  EXPECT_EQ(sink_->posted[0].request.id, "8201");
  EXPECT_EQ(sink_->posted[0].request.name, "H5");
  EXPECT_EQ(Calls("ShowLoading"), 1);

  // The score of a text not practised (only a star can be clicked there) opens the result page.
  sink_->posted.clear();
  Click(RowControl(0, "Score"));
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_RESULT});
  const followtest::PostedPage& p = sink_->posted[0];
  EXPECT_EQ(p.request.id, "8201");
  EXPECT_TRUE(p.request.recreate);
  ASSERT_TRUE(p.extra.has_value());
  EXPECT_EQ(p.extra->text, CFollowListFrame::WindowTitle());
  EXPECT_EQ(p.extra->kind, 0);
  EXPECT_EQ(p.extra->flag, 0);
  // Close: back to the main window's page.
  sink_->posted.clear();
  Click(list_->PaintManager().FindControl("CloseBtn"));
  EXPECT_EQ(Posted(), std::vector<UINT>{WM_RETURN_TO_MAIN});
}

TEST_F(FollowListTest, ATextsPackageIsDownloadedAndUnpackedBeforeItsStudyPage) {
  // The text's two archives on the file host: its paper and its reference texts.
  paperfix::Package package;
  package.publishNo = "8401";
  package.sections = {{"跟读", "read_sentence", {{"sentence", "2", "S1"}}}};
  fake::FileHost files(server_);
  const std::string url =
      files.AddFile("/follow/8401_paper.zip", paperfix::PackageBytes({{"paper.res", paperfix::ResText(package)}}, "paper"));
  files.AddFile("/follow/8401_ppr.zip", paperfix::PackageBytes({{"ppr/1.ppr", "ppr"}}, "ppr"));
  AddText({"8401", 1, 0, 0, 0, 0, 0, ""});
  Exec("update ResourceDetail set Struct='{\"set_id\":\"8401\",\"contents\":[{\"url\":\"/follow/8401_paper.zip\","
       "\"ppr\":\"/follow/8401_ppr.zip\"}]}', BaseURL='" + url.substr(0, url.find("/follow/")) + "' where PaperPubNo='8401'");
  win::CreateDirectories(dir_ + "/load");
  frames_.download = [this](HWND owner, const std::string& paper) {
    JobServices services;
    services.requests.config = &this->config_;  // the run's configuration: the folder the text unpacks in
    auto* window = new CDownloadFrame(paper.c_str(), services, openers_);
    if (window->Create(owner, "正在下载", WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 200) == nullptr) return -1;
    return static_cast<int>(window->ShowModal());
  };
  OpenList("8401");
  Click(RowControl(0, "Action"));
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_STUDY});
  EXPECT_EQ(sink_->posted[0].request.id, "8401");
  EXPECT_EQ(files.DownloadCount("/follow/8401_paper.zip"), 1);
  EXPECT_EQ(files.DownloadCount("/follow/8401_ppr.zip"), 1);
  EXPECT_EQ(CPaperTable::getPaperIDByPubNo("8401") != 0, true);
  EXPECT_TRUE(win::IsRegularFile(win::ResolvePath(this->config_.Get().dataFolder.str() + "/8401/ppr/1.ppr")));
}

TEST_F(FollowListTest, TheTabListsTheUnitsOfTheChosenColumn) {
  AddText({"8301", 1, 100, 90, 0, 0, 0, ""}, "Unit 1", "七年级上", 1);
  AddText({"8302", 1, 100, 80, 0, 0, 0, ""}, "Unit 1", "七年级上", 2);
  AddText({"8303", 2, 0, 0, 0, 0, 0, ""}, "Unit 2", "七年级上", 3);
  AddText({"8304", 2, 0, 0, 0, 0, 0, ""}, "Unit 1", "七年级下", 1);
  TabHost* host = TabHost::Open();
  CFollowWndController controller(&host->pm, this->resourceRows_);
  controller.HandOpeners(openers_);  // as the controller makers hand them: the sink is the main window
  {
    // The column's option as the module page's column tabs send it.
    COptionUI column;
    column.SetManager(&host->pm, nullptr, false);
    column.SetText("七年级上");
    TNotifyUI select;
    select.sType = "selectchanged";
    select.pSender = &column;
    controller.Notify("七年级上", 0, select);
  }
  auto* list = static_cast<CContainerUI*>(host->pm.FindControl("Follow_List"));
  ASSERT_EQ(list->GetCount(), 2);
  // A complete unit shows its texts' average (85: green, eight half stars).
  CControlUI* icon = host->pm.FindSubControlByName(list->GetItemAt(0), "SortListItem");
  EXPECT_EQ(std::string(icon->GetBkImage()), "Main5\\Icon_Paper_Green.png");
  // A unit's row opens the unit list with its first paper: its work button is named by it.
  EXPECT_NE(host->pm.FindSubControlByName(list->GetItemAt(0), "Follow_WorkItem_8301"), nullptr);
  EXPECT_NE(host->pm.FindSubControlByName(list->GetItemAt(1), "Follow_WorkItem_8303"), nullptr);
  TNotifyUI click;
  click.sType = "click";
  controller.Notify("WorkItem", 8301, click);
  ASSERT_EQ(Posted(), std::vector<UINT>{WM_OPEN_FOLLOW_LIST});
  EXPECT_EQ(sink_->posted[0].request.id, "8301");
  EXPECT_TRUE(sink_->posted[0].request.name.IsEmpty());
  // Other parts of a row open nothing.
  controller.Notify("ItemTag", 8301, click);
  EXPECT_EQ(Posted().size(), 1u);
  ::DestroyWindow(host->GetHWND());
}

}  // namespace follow_list_test
