// The classroom's lesson window on a generated lesson (PptPage rows, the fake service's user
// records, a main window that records its messages): the page tree with its placeholder parent,
// resuming at the stored page, turning pages by buttons, keys and "classPage", folding, the first
// and last page rules, leaving by "CloseBtn" and "classReturn", the progress saved and 1272 when
// the window goes, the system menu's close ending the client, and the way on to the next lesson.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "client/app/homework_prepare.h"
#include "client/app/page_windows.h"
#include "client/core/message_payload.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/ppt_page_table.h"
#include "client/mainframe/listen_class_rates.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/practice/homework/classroom_main_frame.h"
#include "client/practice/homework/homework_frames.h"
#include "client/practice/homework/listen_class_record.h"
#include "client/practice/homework/listen_class_util.h"
#include "client/practice/homework/testutil/homework_fixture.h"
#include "client/server/net_check.h"
#include "client/server/package_check.h"
#include "client/ui/own_controls.h"
#include "platform/win/testutil/scratch.h"

using namespace DuiLib;

namespace {

class ClassroomTest : public hwtest::HomeworkFixture {
 protected:
  void SetUp() override {
    HomeworkFixture::SetUp();
    RegisterOwnControls();
    SetOwnControlFactory("Cef", nullptr);  // the page needs the browser loop these tests do not run
    GetListenClassState() = ListenClassState{};
    InstallListenClassServices();
    CCommonUtil::SetTrackEventHandler([this](const CString& type, const CString&, const CString& setId,
                                             const CString&, const CString&) {
      events_.push_back(std::string(type.GetString()) + " " + setId.GetString());
    });
  }
  void TearDown() override {
    CCommonUtil::SetTrackEventHandler(nullptr);
    CListenClassSteps::Install({});
    ListenClassRates::SetCompleteRateSource(nullptr);
    GetListenClassState() = ListenClassState{};
    HomeworkFixture::TearDown();
  }
  static void Row(const char* id, const char* parent, const char* caption) {
    PptPageRow row;
    row.PptID = "L1";
    row.Id = id;
    row.PId = parent;
    row.Caption = caption;
    row.Html = CString(id) + ".html";
    ASSERT_EQ(CPptPageTable::insertPage(row), 1);
  }
  // The lesson as the main window's 1271 opens it.
  CClassroomMainFrame* Open() {
    RegisterHomeworkFrames();
    CWindowWnd* window = PageWindows::OpenClassroom("L1");
    auto* frame = dynamic_cast<CClassroomMainFrame*>(window);
    if (frame != nullptr) frames().push_back(frame->GetHWND());
    ui_.PumpUntilIdle();
    return frame;
  }
  std::vector<std::string> Items(CClassroomMainFrame* frame) {
    std::vector<std::string> items;
    auto* list = static_cast<CListUI*>(frame->PaintManager().FindControl("LstPages")->GetInterface("List"));
    for (int i = 0; i < list->GetCount(); ++i) {
      CControlUI* item = list->GetItemAt(i);
      CControlUI* title = frame->PaintManager().FindSubControlByName(item, "LbTitle");
      items.push_back(std::string(item->GetUserData()) + ":" + std::string(title->GetText()) +
                      (item->IsVisible() ? "" : " hidden"));
    }
    return items;
  }
  DWORD TitleColour(CClassroomMainFrame* frame, int index) {
    auto* list = static_cast<CListUI*>(frame->PaintManager().FindControl("LstPages")->GetInterface("List"));
    auto* title = static_cast<CLabelUI*>(frame->PaintManager().FindSubControlByName(list->GetItemAt(index), "LbTitle"));
    return title->GetTextColor();
  }
  bool Enabled(CClassroomMainFrame* frame, const char* name) {
    return frame->PaintManager().FindControl(name)->IsEnabled();
  }
  void Key(CClassroomMainFrame* frame, WPARAM key) { ::SendMessage(frame->GetHWND(), WM_KEYUP, key, 0); }
  void Click(CClassroomMainFrame* frame, const char* name) {
    frame->PaintManager().SendNotify(frame->PaintManager().FindControl(name), DUI_MSGTYPE_CLICK);
  }
  int Count(const std::string& event) {
    int n = 0;
    for (const std::string& e : events_) n += e == event;
    return n;
  }
  std::vector<std::string> events_;
};

TEST_F(ClassroomTest, PagesResumeTurnAndFold) {
  Row("A", "", "Warm-up");
  Row("A1", "A", "Words");
  Row("A2", "A", "Listen");
  Row("B", "", "Speak");
  Row("X1", "Z", "Lost parent");  // its parent is no row of the lesson
  ASSERT_EQ(CCommonUtil::SetUserRecord("A2", "Listen_Class_Last_Page_L1", true, "r1"), 0);
  // A was shown on an earlier visit.
  ASSERT_EQ(CCommonUtil::SetUserRecord(
                R"([{"ppt_id":"L1","count":1,"complete":20,"page_list":[{"page_id":"A"}]}])",
                ListenClassUtil::kCompleteRateKey, true, "r1"),
            0);
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(Items(frame), (std::vector<std::string>{"A:Warm-up", "A1:Words", "A2:Listen", "B:Speak", "Z:", "X1:Lost parent"}));
  EXPECT_EQ(frame->PageCount(), 6u);
  // A page shown on the earlier visit is grey from the start; one never shown is not.
  EXPECT_EQ(TitleColour(frame, 0), 0xFFB2B2B2u);
  EXPECT_EQ(TitleColour(frame, 3), 0xFF333333u);
  EXPECT_EQ(frame->CurrentPage(), "A2") << "resumed at the stored page";
  EXPECT_EQ(Count("Event_Ppt_Enter_Ppt L1"), 1);

  // Turning: the button, the keys (right and down forward), "classPage" ("1" forward, else back).
  Click(frame, "BtnNextPage");
  EXPECT_EQ(frame->CurrentPage(), "B");
  Key(frame, 39);
  EXPECT_EQ(frame->CurrentPage(), "Z");
  Key(frame, 40);
  EXPECT_EQ(frame->CurrentPage(), "X1");
  EXPECT_FALSE(Enabled(frame, "BtnNextPage")) << "the last page";
  EXPECT_TRUE(Enabled(frame, "BtnPrevPage"));
  EXPECT_EQ(Count("Event_Ppt_Last_Page L1"), 1);
  Key(frame, 39);
  EXPECT_EQ(frame->CurrentPage(), "X1") << "nothing after the last page";
  ::SendMessage(frame->GetHWND(), WM_CLASS_PAGE, msgpayload::PackText<WM_CLASS_PAGE>("0"), 0);
  EXPECT_EQ(frame->CurrentPage(), "Z");
  Key(frame, 38);
  Key(frame, 37);
  EXPECT_EQ(frame->CurrentPage(), "A2");
  EXPECT_EQ(frame->VisitedPages(), (std::vector<CString>{"A2", "B", "Z", "X1"})) << "each page once";

  // Folding a top-level page hides its children only; turning into it unfolds it.
  frame->ExpandPage("A", false);
  EXPECT_EQ(Items(frame)[1], "A1:Words hidden");
  EXPECT_EQ(Items(frame)[2], "A2:Listen hidden");
  EXPECT_EQ(Items(frame)[3], "B:Speak");
  Key(frame, 37);
  Key(frame, 37);
  EXPECT_EQ(frame->CurrentPage(), "A");
  EXPECT_FALSE(Enabled(frame, "BtnPrevPage")) << "the first page";
  Key(frame, 37);
  EXPECT_EQ(frame->CurrentPage(), "A");
  Key(frame, 39);
  EXPECT_EQ(frame->CurrentPage(), "A1");
  EXPECT_EQ(Items(frame)[1], "A1:Words") << "unfolded to show the page";

  // The left banner folds away and comes back.
  auto shown = [frame](const char* name) { return frame->PaintManager().FindControl(name)->IsVisible(); };
  Click(frame, "LeftBannerCollapseBtn");
  EXPECT_FALSE(shown("LeftBannerLayout"));
  EXPECT_TRUE(shown("LeftBannerExpandBtn"));
  Click(frame, "LeftBannerExpandBtn");
  EXPECT_TRUE(shown("LeftBannerLayout"));
  EXPECT_FALSE(shown("LeftBannerExpandBtn"));
}

TEST_F(ClassroomTest, AOnePageLessonHasNoWayOnAndCountsNoLastPage) {
  Row("P", "", "Only page");
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->CurrentPage(), "P");
  EXPECT_FALSE(Enabled(frame, "BtnPrevPage"));
  EXPECT_TRUE(Enabled(frame, "BtnNextPage"));
  frame->NextPage();
  EXPECT_EQ(frame->CurrentPage(), "P");
  EXPECT_EQ(Count("Event_Ppt_Last_Page L1"), 0);
}

TEST_F(ClassroomTest, LeavingStoresThePageAndTheWindowsEndSavesTheProgress) {
  Row("A", "", "One");
  Row("B", "", "Two");
  Row("C", "", "Three");
  Row("D", "", "Four");
  // A page the lesson no longer has: the lesson starts at its first page.
  ASSERT_EQ(CCommonUtil::SetUserRecord("gone", "Listen_Class_Last_Page_L1", true, "r1"), 0);
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->CurrentPage(), "A");
  frame->NextPage();
  frame->NextPage();

  // "CloseBtn" stores the selected page, "classReturn" the first; both hand back to the main window.
  Click(frame, "CloseBtn");
  WaitPoolIdle();
  EXPECT_EQ(records_->Content("r1", "Listen_Class_Last_Page_L1", "4"), "C");
  ::SendMessage(frame->GetHWND(), WM_CLASS_RETURN, 0, 0);
  WaitPoolIdle();
  EXPECT_EQ(records_->Content("r1", "Listen_Class_Last_Page_L1", "4"), "A");
  ui_.PumpUntilIdle();
  EXPECT_EQ(Posts(WM_RETURN_TO_MAIN).size(), 2u);

  // The system menu's close ends the client.
  int ended = 0;
  MainFrameFeeds::forceClose = [&ended] { ++ended; };
  ::SendMessage(frame->GetHWND(), WM_SYSCOMMAND, win::SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  MainFrameFeeds::forceClose = nullptr;
  EXPECT_EQ(ended, 1);
  ASSERT_TRUE(::IsWindow(frame->GetHWND()));

  // The window goes: three of four pages shown, the tab told.
  ::DestroyWindow(frame->GetHWND());
  ui_.PumpUntilIdle();
  WaitPoolIdle();
  ClassProgressMap stored;
  ASSERT_TRUE(ListenClassRecord::Read(records_->Content("r1", ListenClassUtil::kCompleteRateKey, "4").c_str(), stored));
  ASSERT_EQ(stored.count("L1"), 1u);
  EXPECT_DOUBLE_EQ(stored["L1"].complete, 75);
  EXPECT_EQ(stored["L1"].pages, (std::set<CString>{"A", "B", "C"}));
  EXPECT_EQ(Posts(WM_CLASSROOM_REFRESH).size(), 1u);
}

// "classNext": the next lesson of the column opens when its package is in place and unpacks;
// without network, with a link that is no web address, or when unpacking fails, this lesson stays.
TEST_F(ClassroomTest, TheNextLessonOpensOnlyWhenItsPackageIsReady) {
  Row("A", "", "One");
  Row("B", "", "Two");
  CBaseOpr::execSql("insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, [Order], Hide, IsPaperNew, "
                    "Link) values ('r1', 'L1', '108', 'c', 'Lesson 1', 0, 0, 0, ''), ('r1', 'L2', '108', 'c', 'Lesson 2', "
                    "1, 0, 1, 'ftp://files.example/L2.zip')");
  testutil::ScratchDir app("/tmp/vek-classroom-app-XXXXXX");
  CCommonUtil::SetAppDirectoryForTest(app.path().c_str());
  CCommonUtil::SetDataFolder(app.path().c_str());
  std::filesystem::create_directories(app.path() + "/load");
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  frame->NextPage();
  auto classNext = [&] {
    ::SendMessage(frame->GetHWND(), WM_CLASS_NEXT, 0, 0);
    ui_.PumpUntilIdle();
  };

  // The package must be fetched: without network a warning, nothing else.
  CNetCheck::SetNetworkTestForTest([] { return false; });
  classNext();
  ASSERT_FALSE(frames_.Calls("warn").empty());
  EXPECT_EQ(frames_.Calls("warn").back(), "warn 请检查网络 2000 100");
  // With network, a link that is no web address is not downloaded.
  CNetCheck::SetNetworkTestForTest([] { return true; });
  classNext();
  EXPECT_TRUE(frames_.Calls("loading").empty());
  WaitPoolIdle();
  EXPECT_EQ(records_->Content("r1", "Listen_Class_Last_Page_L1", "4"), "A") << "the first page is stored";

  // A download that ended badly (1158 from the download job): a warning, the lesson stays.
  ::SendMessage(frame->GetHWND(), WM_PAPER_DONE, 0, 1);
  EXPECT_EQ(frames_.Calls("warn").back(), "warn 下载失败! 2000 100");
  EXPECT_TRUE(Posts(WM_RETURN_TO_MAIN).empty());

  // The package in place but not unpacked, and the unpacking fails: the lesson stays.
  CBaseOpr::execSql("update ResourceDetail set IsPaperNew = 0 where PaperPubNo = 'L2'");
  std::ofstream(app.path() + "/load/L2.zip") << "not a zip";
  classNext();
  EXPECT_EQ(frames_.Calls("warn").back(), "warn 解压ppt失败, 请重试 2000 100");
  EXPECT_TRUE(Posts(WM_RETURN_TO_MAIN).empty());
  EXPECT_TRUE(::IsWindow(frame->GetHWND()));

  // Unpacked: this lesson closes (1228) and the next opens (1271).
  PaperImportJobs jobs;
  jobs.startPptUnzip = [](const CString&, const CString& folder, int) {
    CPathUtil::CreateDirectories(folder);
    FrameUtil::CloseLoading(0);
  };
  SetPaperImportJobs(jobs);
  classNext();
  SetPaperImportJobs({});
  ASSERT_EQ(Posts(WM_RETURN_TO_MAIN).size(), 1u);
  ASSERT_EQ(Posts(WM_OPEN_PPT_COURSE).size(), 1u);
  EXPECT_EQ(Posts(WM_OPEN_PPT_COURSE)[0].lesson, "L2");
  CNetCheck::SetNetworkTestForTest(nullptr);
  CCommonUtil::SetDataFolder("");
  CCommonUtil::SetAppDirectoryForTest("");
}

}  // namespace
