// Paper rows kept current by the main window: download progress (1157), download end (1158)
// and the repaint of the clicked row (1140).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/module_names.h"
#include "client/core/paper_downloads.h"
#include "client/db/resource_tables.h"
#include "client/db/word_struct_table.h"
#include "client/mainframe/controller_factory.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "client/mainframe/wnd_controller.h"

using namespace DuiLib;
using mainframetest::MainFrameFixture;

namespace {

class HomeworkLike : public CWndController {};
class WrongbookLike : public CWndController {};

// The main window with one paper row: the row container holds the work button (named by the
// sort list's painting of resource R777, the paper published as 777), the progress picture, the
// download button and the status text. The download messages name the paper by its publish
// number, so the row is found by that number, not by the resource id.
class PaperRowsTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    controllerMakers_.Register<HomeworkLike>("CHomeworkWndController",
                                             [](const ControllerInputs&) { return new HomeworkLike; });
    controllerMakers_.Register<WrongbookLike>("CWrongbookWndController",
                                              [](const ControllerInputs&) { return new WrongbookLike; });
    services_.papers.downloads = &downloads_;  // the running downloads the window's rows leave
    frame_ = OpenMain();
    auto* root = static_cast<CContainerUI*>(frame_->PaintManager().GetRoot()->GetInterface("Container"));
    ASSERT_NE(root, nullptr);
    row_ = new CHorizontalLayoutUI;
    for (const char* name : {"New", "ItemTag", "ItemBtn", "DownloadPercent", "DownloadBtn", "DownloadStatus"}) {
      auto* child = name == std::string("DownloadBtn") ? new CButtonUI : new CControlUI;
      child->SetName(name);
      row_->Add(child);
      if (name == std::string("New")) badge_ = child;
    }
    root->Add(row_);
    ResourceDetailRow item;
    item.ResID = "R777";
    item.Type = "1";
    item.PaperPubNo = "777";
    item.PaperName = "Paper 777";
    CWndController::FillSortListItem(row_, &item);
    button_ = CString(CWndController::SortRowName("777"));
    ASSERT_FALSE(button_.IsEmpty());
    EXPECT_TRUE(CWndController::SortRowName("R777").IsEmpty()) << "rows are named by publish number only";
  }
  void TearDown() override {
    feeds_.wrongbookPaperDownloaded = nullptr;
    MainFrameFixture::TearDown();
  }
  LRESULT Send(UINT msg, WPARAM w, LPARAM l) { return ::SendMessage(main_, msg, w, l); }
  CControlUI* In(const char* name) { return frame_->PaintManager().FindSubControlByName(row_, name); }
  CControlUI* Button() { return frame_->PaintManager().FindControl(button_); }

  CMainFrameWnd* frame_ = nullptr;
  CContainerUI* row_ = nullptr;
  CControlUI* badge_ = nullptr;
  CString button_;
  PaperDownloads downloads_;
};

TEST_F(PaperRowsTest, ProgressShowsThePictureAndLocksTheRow) {
  ASSERT_NE(Button(), nullptr);
  EXPECT_EQ(Send(1157, 0, 5), 0);
  EXPECT_EQ(Send(1157, 777, 7), 1);
  EXPECT_EQ(std::string(In("DownloadPercent")->GetBkImage()), "Progress\\Icon_progress_07.png");
  EXPECT_EQ(std::string(In("DownloadStatus")->GetText()), "下载中");
  EXPECT_FALSE(In("DownloadBtn")->IsVisible());
  EXPECT_FALSE(Button()->IsMouseEnabled());
  // A paper without a row changes nothing.
  EXPECT_EQ(Send(1157, 778, 50), 1);
  EXPECT_EQ(std::string(In("DownloadPercent")->GetBkImage()), "Progress\\Icon_progress_07.png");
}

TEST_F(PaperRowsTest, RowMarkedWithoutProgressStaysUnchanged) {
  In("DownloadPercent")->SetUserData("2");
  EXPECT_EQ(Send(1157, 777, 40), 1);
  EXPECT_EQ(std::string(In("DownloadPercent")->GetBkImage()), "");
  EXPECT_EQ(std::string(In("DownloadStatus")->GetText()), "");
  EXPECT_TRUE(In("DownloadBtn")->IsVisible());
  EXPECT_TRUE(Button()->IsMouseEnabled());
}

TEST_F(PaperRowsTest, DownloadEndRestoresTheRow) {
  struct Case {
    int result;
    bool warned, buttonShown;
  } cases[] = {{0, false, false}, {2, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    frames_.calls.clear();
    downloads_.SetPaperDownloadPercent("777", 30);  // its transfer's
    Send(1157, 777, 30);
    EXPECT_EQ(Send(1158, 777, c.result), 1);
    EXPECT_TRUE(Button()->IsMouseEnabled());
    EXPECT_FALSE(In("DownloadPercent")->IsVisible());
    EXPECT_EQ(std::string(In("DownloadStatus")->GetText()), "");
    EXPECT_EQ(In("DownloadBtn")->IsVisible(), c.buttonShown);
    const bool warned = !frames_.calls.empty() && frames_.calls[0] == "ShowWarning 下载失败, 请重试 2000";
    EXPECT_EQ(warned, c.warned);
    EXPECT_FALSE(downloads_.IsPaperDownloading("777"));
  }
  EXPECT_EQ(Send(1158, 0, 0), 0);
}

TEST_F(PaperRowsTest, WrongbookPageTakesTheDownloadEndAlone) {
  std::vector<std::string> handed;
  feeds_.wrongbookPaperDownloaded = [&](CWndController*, const CString& paper, int result) {
    handed.push_back(std::string(paper) + "|" + std::to_string(result));
  };
  frame_->Pages().SetController(new WrongbookLike);
  Send(1157, 777, 30);
  EXPECT_EQ(Send(1158, 777, 2), 1);
  EXPECT_EQ(handed, std::vector<std::string>{"777|2"});
  EXPECT_TRUE(frames_.calls.empty());
  EXPECT_FALSE(Button()->IsMouseEnabled());
  EXPECT_EQ(std::string(In("DownloadStatus")->GetText()), "下载中");
  frame_->Pages().SetController(nullptr);
}

TEST_F(PaperRowsTest, RowRefreshRepaintsTheClickedRowFromItsRecord) {
  WordStructRow word;
  word.ID = 15;
  word.Name = "Word set 15";
  word.Column = "c1";
  word.New = 1;
  ASSERT_EQ(CWordStructTable::insertRow(word), 1);
  frame_->RememberClickedItem(button_);
  ASSERT_FALSE(badge_->IsVisible());  // the first painting's record was not new
  EXPECT_EQ(Send(1140, reinterpret_cast<WPARAM>(new CString("15")), 127), 1);
  EXPECT_TRUE(badge_->IsVisible());

  // On the homework page the key is only freed (the sanitizer checks the character array).
  frame_->Pages().SetController(new HomeworkLike);
  badge_->SetVisible(false);
  char* key = new char[4];
  std::strcpy(key, "777");
  EXPECT_EQ(Send(1140, reinterpret_cast<WPARAM>(key), 1), 1);
  EXPECT_FALSE(badge_->IsVisible());
  frame_->Pages().SetController(nullptr);

  // A clicked item that is gone finds no row.
  frame_->RememberClickedItem("Gone_WorkItem_1");
  EXPECT_EQ(Send(1140, reinterpret_cast<WPARAM>(new CString("15")), 127), 1);
  EXPECT_FALSE(badge_->IsVisible());
}

// The first painting renamed the title and the work button of the row; a repaint of the clicked
// row still finds them under their new names and paints the current record.
TEST_F(PaperRowsTest, RowRefreshRepaintsTheRenamedTitleAndButton) {
  CControlUI* title = row_->GetItemAt(1);
  CControlUI* button = row_->GetItemAt(2);
  ASSERT_EQ(std::string(title->GetName()), std::string(ModuleNames::GetModuleNameByType("1")) + "_ItemTag_R777");
  ASSERT_EQ(std::string(button->GetName()), std::string(button_));
  ResourceDetailRow stored;
  stored.ResID = "R777";
  stored.Type = "1";
  stored.PaperPubNo = "777";
  stored.PaperName = "  Paper 777, second edition ";
  ASSERT_GE(CResourceDetailTable::saveRow(&stored), 0);
  frame_->RememberClickedItem(button_);

  char* key = new char[4];
  std::strcpy(key, "777");
  EXPECT_EQ(Send(1140, reinterpret_cast<WPARAM>(key), 1), 1);
  EXPECT_EQ(std::string(title->GetText()), "Paper 777, second edition");
  EXPECT_EQ(std::string(title->GetToolTip()), "  Paper 777, second edition ");
  EXPECT_EQ(std::string(button->GetToolTip()), "  Paper 777, second edition ");
  EXPECT_EQ(std::string(button->GetName()), std::string(button_));
  // The row is still named under its paper for the download messages.
  EXPECT_EQ(std::string(CWndController::SortRowName("777")), std::string(button_));

  // A key under which nothing is stored (a paper's title where its publish number belongs, an
  // unknown word set) leaves the row as it was painted: its title stays.
  for (const auto& [text, type] : {std::pair<const char*, int>{"朗读示范卷 Reading Aloud", 1}, {"778", 4}}) {
    char* unknown = new char[std::strlen(text) + 1];
    std::strcpy(unknown, text);
    EXPECT_EQ(Send(1140, reinterpret_cast<WPARAM>(unknown), type), 1);
    EXPECT_EQ(std::string(title->GetText()), "Paper 777, second edition") << text;
  }
  EXPECT_EQ(Send(1140, reinterpret_cast<WPARAM>(new CString("99")), 127), 1);
  EXPECT_EQ(std::string(title->GetText()), "Paper 777, second edition");
  EXPECT_EQ(std::string(button->GetToolTip()), "  Paper 777, second edition ");
}

// A scored paper's icon and stars rate the share of its full marks it reached (the stored
// percentage), not its raw points: 29.15 of 35 is 83 %, green with eight half-stars.
TEST_F(PaperRowsTest, AScoredRowsIconAndStarsRateItsPercentage) {
  auto* row = new CHorizontalLayoutUI;
  for (const char* name : {"SortListItem", "ItemStar", "ItemTag", "ItemBtn"}) {
    auto* child = new CControlUI;
    child->SetName(name);
    row->Add(child);
  }
  static_cast<CContainerUI*>(frame_->PaintManager().GetRoot()->GetInterface("Container"))->Add(row);
  struct Case {
    const char* type;
    double point, total, avg;
    const char* colour;
    int stars;
  } cases[] = {
      {"1", 29.15, 35, 83.29, "Green", 8},   // a mock test
      {"1", 22.98, 25, 91.92, "Green", 9},   // the read-aloud paper
      {"1", 14.01, 15, 93.4, "Green", 9},    // the daily-talk paper
      {"1", 10.2, 20, 51, "Red", 5},         // half the marks
      {"1", 14, 20, 70, "Orange", 7},
      {"1", 4.8, 5, 96, "Green", 10},        // above 95 %: all of them
      {"127", 3, 10, 30, "Green", 10},       // words: always full
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.point) + "/" + std::to_string(c.total));
    ResourceDetailRow item;
    item.ResID = "R5001";
    item.Type = c.type;
    item.PaperPubNo = "5001";
    item.PaperName = "Paper";
    item.CompleteRate = 100;
    item.Point = c.point;
    item.TotalPoint = c.total;
    item.AvgPoint = c.avg;
    CWndController::FillSortListItem(row, &item);
    EXPECT_EQ(std::string(row->GetItemAt(0)->GetBkImage()), std::string("Main5\\Icon_Paper_") + c.colour + ".png");
    EXPECT_EQ(std::string(row->GetItemAt(1)->GetBkImage()), "ListItem\\Icon_Star_" + std::to_string(c.stars) + ".png");
  }
}

// After practice the page's row shows the stored state: a paper just answered is begun (its
// "new" badge gone), and a follow-reading unit's row repainted from one of its texts keeps the
// unit's title and its button, with the badge while the unit still holds a new text not begun.
TEST_F(PaperRowsTest, RowRefreshAfterPracticeShowsTheStoredStateUnderTheRowsOwnTitle) {
  ResourceDetailRow fresh;
  fresh.ResID = "R777";
  fresh.Type = "1";
  fresh.PaperPubNo = "777";
  fresh.PaperName = "Paper 777";
  fresh.IsNew = 1;
  CWndController::FillSortListItem(row_, &fresh);
  ASSERT_TRUE(badge_->IsVisible()) << "new and not begun";
  fresh.CompleteRate = 100;
  fresh.Point = 8;
  fresh.TotalPoint = 10;
  ASSERT_GE(CResourceDetailTable::saveRow(&fresh), 0);
  frame_->RememberClickedItem(button_);
  auto key = [](const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return reinterpret_cast<WPARAM>(copy);
  };
  EXPECT_EQ(Send(1140, key("777"), 0), 1);
  EXPECT_FALSE(badge_->IsVisible()) << "a paper answered is no longer new";

  // The follow tab's unit row and two texts of the unit.
  auto* unitRow = new CHorizontalLayoutUI;
  CControlUI* unitBadge = nullptr;
  for (const char* name : {"New", "ItemTag", "ItemBtn"}) {
    auto* child = new CControlUI;
    child->SetName(name);
    unitRow->Add(child);
    if (name == std::string("New")) unitBadge = child;
  }
  static_cast<CContainerUI*>(frame_->PaintManager().GetRoot()->GetInterface("Container"))->Add(unitRow);
  ResourceDetailRow unit;
  unit.ResID = "R9";
  unit.Type = "9";
  unit.Column = "c9";
  unit.UnitName = "Unit 1 My School";
  unit.PaperName = unit.UnitName;
  unit.PaperPubNo = "6101";
  struct Text {
    const char* pubNo;
    const char* name;
    double complete, avg;
    int isNew;
  };
  for (const Text& t : {Text{"6101", "Our Classroom", 0, 0, 1}, Text{"6102", "Is This Your Pen?", 0, 0, 1}}) {
    ResourceDetailRow text = unit;
    text.PaperPubNo = t.pubNo;
    text.PaperName = t.name;
    text.IsNew = t.isNew;
    ASSERT_GE(CResourceDetailTable::saveRow(&text), 0);
  }
  CWndController::FillSortListItem(unitRow, &unit);
  CControlUI* title = unitRow->GetItemAt(1);
  CControlUI* button = unitRow->GetItemAt(2);
  const std::string buttonName = button->GetName();
  ASSERT_EQ(buttonName, "Follow_WorkItem_6101");
  ASSERT_TRUE(unitBadge->IsVisible());
  // The first text read to a score: the unit still holds a new text not begun.
  Exec("update ResourceDetail set CompleteRate=100, AvgPoint=53, Point=5.3, TotalPoint=10 where PaperPubNo='6101'");
  frame_->RememberClickedItem(CString(buttonName.c_str()));
  EXPECT_EQ(Send(1140, key("6101"), 0), 1);
  EXPECT_EQ(std::string(title->GetText()), "Unit 1 My School") << "the unit's title, not the text's";
  EXPECT_EQ(std::string(button->GetName()), buttonName);
  EXPECT_TRUE(unitBadge->IsVisible());
  // Both texts begun: the unit is no longer new.
  Exec("update ResourceDetail set CompleteRate=50 where PaperPubNo='6102'");
  EXPECT_EQ(Send(1140, key("6102"), 0), 1);
  EXPECT_EQ(std::string(title->GetText()), "Unit 1 My School");
  EXPECT_FALSE(unitBadge->IsVisible());
}

}  // namespace
