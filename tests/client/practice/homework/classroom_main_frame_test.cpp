// The classroom's lesson window on a generated lesson (PptPage rows, the fake service's user
// records, a main window that records its messages): the page tree with its placeholder parent,
// resuming at the stored page, turning pages by buttons, keys and "classPage", folding, the first
// and last page rules, leaving by "CloseBtn" and "classReturn", the progress saved and 1272 when
// the window goes, the system menu's close ending the client, and the way on to the next lesson.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <chrono>
#include <thread>
#include <mutex>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/client/frame/testutil/frame_test_support.h"
#include "client/app/app_context.h"
#include "client/app/homework_prepare.h"
#include "client/app/install_services.h"
#include "client/app/page_windows.h"
#include "client/core/app_paths.h"
#include "client/core/base64_text.h"
#include "client/core/program_config.h"
#include "client/core/event_reports.h"
#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "client/core/md5.h"
#include "client/core/message_payload.h"
#include "client/core/paper_downloads.h"
#include "client/core/product_texts.h"
#include "client/core/string_util.h"
#include "client/db/base_opr.h"
#include "client/db/ppt_page_table.h"
#include "client/db/tbl_opr.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/practice/homework/class_task_list.h"
#include "client/practice/homework/classroom_main_frame.h"
#include "client/practice/homework/homework_frames.h"
#include "client/practice/homework/listen_class_record.h"
#include "client/practice/homework/listen_class_util.h"
#include "tests/client/practice/homework/testutil/homework_fixture.h"
#include "client/practice/homework/web_result_wnd.h"
#include "client/scoring/ai_cloud_task.h"
#include "client/scoring/engine_host_watch.h"
#include "client/scoring/engine_util.h"
#include "client/scoring/file_score_engine.h"
#include "client/scoring/pxe_handler.h"
#include "client/scoring/score_error_text.h"
#include "tests/client/scoring/testutil/stream_loopback.h"
#include "client/server/package_check.h"
#include "tests/client/server/testutil/upload_store.h"
#include "client/server/tips_records.h"
#include "client/ui/own_controls.h"
#include "livegrade/livegrade.h"
#include "livegrade/stream_settings.h"
#include "platform/http/http_client.h"
#include "platform/win/copydata.h"
#include "platform/win/file.h"
#include "tests/platform/win/testutil/scratch.h"
#include "platform/winmm/fake_device.h"
#include "tools/fakeservice/file_host.h"
#include "tools/fakeservice/online_score.h"
#include "tools/fakevcs/fake_vcs.h"
#include "tools/streamserver/fake_stream_server.h"
#include "tests/client/server/testutil/signed_requests.h"

using namespace DuiLib;

namespace {

class ClassroomTest : public hwtest::HomeworkFixture {
 protected:
  // The run's application context of the test (the makers and services keep it).
  AppContext context_;
  void SetUp() override {
    HomeworkFixture::SetUp();
    // The windows read the run's stream engine switch through the context's score services.
    context_.services.scores.route = &context_.scoreRoute;
    RegisterOwnControls();
    SetOwnControlFactory("Cef", nullptr);  // the page needs the browser loop these tests do not run
    // The lesson window's requests (its user records) and the lesson's prefetch go through the
    // context's request services over its session; they carry the context's network test.
    context_.session.SetToken("tok-class");
    servertest::FillSignedRequests(context_.services.requests, &context_.session, &config_, nullptr,
                                   &context_.networkTest);
    context_.services.requests.rows = &resourceRows_;  // the records' resource id: the active row's
    context_.services.scores.requests.config = &config_;  // as the start-up copies the requests in
    InstallListenClassServices(context_.services.requests, context_.listenClass, context_.listenClassSteps);
    // The lesson window's reports go to the run's receiver its request services carry.
    context_.services.requests.events = &context_.events;
    // The lesson window's package import runs the run's import jobs the paper services carry.
    context_.services.papers.importJobs = &context_.paperImports;
    context_.events.Bind([this](const CString& type, const CString&, const CString& setId, const CString&,
                                const CString&) {
      events_.push_back(std::string(type.GetString()) + " " + setId.GetString());
    });
  }
  void TearDown() override { HomeworkFixture::TearDown(); }
  static void Row(const char* id, const char* parent, const char* caption) {
    PptPageRow row;
    row.PptID = "L1";
    row.Id = id;
    row.PId = parent;
    row.Caption = caption;
    row.Html = CString(id) + ".html";
    ASSERT_EQ(CPptPageTable::insertPage(row), 1);
  }
  // The data folder of the run's configurations the lesson's services carry (the fixture's
  // signed requests' and the context's, which the job services' install hands).
  void UseDataFolder(const std::string& folder) {
    for (ProgramConfigRecord* config : {&config_, &context_.config}) {
      config->Update([&folder](ProgramConfig& c) { c.dataFolder = folder.c_str(); });
    }
  }
  // The lesson as the main window's 1271 opens it.
  CClassroomMainFrame* Open() {
    RegisterHomeworkFrames(context_.frameMakers, context_.feeds, context_.services, context_.homeworkTime,
                           context_.words.structure, openers_, context_.listenClass);
    context_.frameFactory.UseFrameMakers(&context_.frameMakers);
    CWindowWnd* window = PageWindows::OpenClassroom(context_.frameFactory, "L1", context_.listenClassSteps);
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
  ASSERT_EQ(TipsRecords::SetUserRecord(context_.services.requests, "A2", "Listen_Class_Last_Page_L1", true, "r1"),
            0);
  // A was shown on an earlier visit.
  ASSERT_EQ(TipsRecords::SetUserRecord(context_.services.requests,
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

  // The left banner folds away and comes back; pages still turn while it is folded.
  auto shown = [frame](const char* name) { return frame->PaintManager().FindControl(name)->IsVisible(); };
  Click(frame, "LeftBannerCollapseBtn");
  EXPECT_FALSE(shown("LeftBannerLayout"));
  EXPECT_TRUE(shown("LeftBannerExpandBtn"));
  Click(frame, "BtnNextPage");
  EXPECT_EQ(frame->CurrentPage(), "A2") << "pages turn with the banner folded";
  EXPECT_FALSE(shown("LeftBannerLayout"));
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
  ASSERT_EQ(
      TipsRecords::SetUserRecord(context_.services.requests, "gone", "Listen_Class_Last_Page_L1", true, "r1"), 0);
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
  context_.feeds.forceClose = [&ended] { ++ended; };
  ::SendMessage(frame->GetHWND(), WM_SYSCOMMAND, win::SC_CLOSE, 0);
  ui_.PumpUntilIdle();
  context_.feeds.forceClose = nullptr;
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

// Full screen: the window covers the screen and the page the window; Escape (only then) and the
// page's "quitFull" put both back, the left banner as the student left it.
TEST_F(ClassroomTest, FullScreenCoversTheScreenAndEscapeOrThePageLeavesIt) {
  Row("A", "", "One");
  Row("B", "", "Two");
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  RECT before{};
  ::GetWindowRect(frame->GetHWND(), &before);
  auto shown = [frame](const char* name) { return frame->PaintManager().FindControl(name)->IsVisible(); };
  auto rect = [frame] {
    RECT r{};
    ::GetWindowRect(frame->GetHWND(), &r);
    return std::vector<long>{r.left, r.top, r.right, r.bottom};
  };
  const std::vector<long> normal = rect();
  Key(frame, 27);
  EXPECT_FALSE(frame->IsFullScreen()) << "Escape outside full screen does nothing";
  EXPECT_EQ(rect(), normal);
  Click(frame, "LeftBannerCollapseBtn");

  const struct {
    const char* name;
    std::function<void()> leave;
  } ways[] = {{"Escape", [&] { Key(frame, 27); }},
              {"quitFull", [&] { ::SendMessage(frame->GetHWND(), WM_CLASS_QUIT_FULL, 0, 0); }}};
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    Click(frame, "BtnFullScreen");
    AdvanceAndSettle(10);
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_EQ(rect(), (std::vector<long>{0, 0, win::kScreenWidth, win::kScreenHeight}));
    for (const char* part : {"TitleBar", "PageBar", "LeftBannerLayout", "LeftBannerExpandBtn"}) {
      EXPECT_FALSE(shown(part)) << part;
    }
    CControlUI* page = frame->PaintManager().FindControl("MainContentPanel");
    EXPECT_EQ(page->GetPos().left, 0) << "the page takes the whole window";
    EXPECT_EQ(page->GetPos().top, 0);
    Key(frame, 39);
    EXPECT_EQ(frame->CurrentPage(), "B") << "the keys still turn pages";
    Key(frame, 37);
    way.leave();
    AdvanceAndSettle(10);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_EQ(rect(), normal);
    EXPECT_TRUE(shown("TitleBar"));
    EXPECT_TRUE(shown("PageBar"));
    EXPECT_FALSE(shown("LeftBannerLayout")) << "the banner stays folded";
    EXPECT_TRUE(shown("LeftBannerExpandBtn"));
  }
  ::SendMessage(frame->GetHWND(), WM_CLASS_QUIT_FULL, 0, 0);
  EXPECT_EQ(rect(), normal) << "leaving twice changes nothing";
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
  AppPaths::SetAppDirectoryForTest(app.path().c_str());
  UseDataFolder(app.path());
  std::filesystem::create_directories(app.path() + "/load");
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  frame->NextPage();
  auto classNext = [&] {
    ::SendMessage(frame->GetHWND(), WM_CLASS_NEXT, 0, 0);
    ui_.PumpUntilIdle();
  };

  // The package must be fetched: without network a warning, nothing else.
  const auto online = std::make_shared<std::atomic<bool>>(false);
  context_.networkTest = NetworkTest([online] { return online->load(); });
  classNext();
  ASSERT_FALSE(frames_.Calls("warn").empty());
  EXPECT_EQ(frames_.Calls("warn").back(), "warn 请检查网络 2000 100");
  // With network, a link that is no web address is not downloaded.
  online->store(true);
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
  jobs.startPptUnzip = [this](const CString&, const CString& folder, int) {
    CPathUtil::CreateDirectories(folder);
    openers_.CloseLoading(0);  // the loading window of the openers the lesson was handed
  };
  context_.paperImports = jobs;
  classNext();
  context_.paperImports = {};
  ASSERT_EQ(Posts(WM_RETURN_TO_MAIN).size(), 1u);
  ASSERT_EQ(Posts(WM_OPEN_PPT_COURSE).size(), 1u);
  EXPECT_EQ(Posts(WM_OPEN_PPT_COURSE)[0].lesson, "L2");
  AppPaths::SetAppDirectoryForTest("");
}

}  // namespace

namespace {

// The shield the lesson window covers itself with.
class TestShield : public CWindowWnd {
 public:
  LPCTSTR GetWindowClassName() const override { return "ClassTestShield"; }
  void OnFinalMessage(HWND) override { delete this; }
};

// The factory of the tests with a real shield window and a loading window that returns at once
// (the program's is modal until the result closes it), or, modal, runs the window's messages
// until it is closed (bounded).
class TaskFrames : public hwtest::PageFrames {
 public:
  using PageFrames::PageFrames;
  int ShowLoading(HWND, int, int) override {
    Note("loading");
    if (!modal) return 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (!codes.empty()) {
          const int code = codes.front();
          codes.pop_front();
          return code;
        }
      }
      if (std::chrono::steady_clock::now() > end) return -100;
      MSG msg;
      while (::PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessage(&msg);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  int CloseLoading(int code) override {
    Note("close " + std::to_string(code));
    std::lock_guard<std::mutex> lock(mutex);
    if (modal) codes.push_back(code);
    return 0;
  }
  int ShowSimple(const std::string& opener, HWND owner, const std::vector<std::string>& texts,
                 const std::vector<int>& numbers, const std::shared_ptr<void>& object, CWindowWnd** frame,
                 HWND* window) override {
    if (opener != "CreateBoardFrame") return PageFrames::ShowSimple(opener, owner, texts, numbers, object, frame, window);
    auto* shield = new TestShield;
    shield->Create(owner, "挡板", WS_POPUP, 0, 0, 0, 100, 100);
    shields.push_back(shield->GetHWND());
    if (frame != nullptr) *frame = shield;
    return 0;
  }
  void ShowWarning(HWND parent, int kind, const std::string& text, int displayMs, int width, int height) override {
    warningParents.push_back(parent);
    PageFrames::ShowWarning(parent, kind, text, displayMs, width, height);
  }
  void Note(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex);
    notes.push_back(line);
  }
  std::vector<std::string> Notes() {
    std::lock_guard<std::mutex> lock(mutex);
    return notes;
  }
  bool modal = false;
  std::mutex mutex;
  std::deque<int> codes;
  std::vector<std::string> notes;
  std::vector<HWND> shields;
  std::vector<HWND> warningParents;
};

}  // namespace

// "classNext" with the next lesson's package on the file host: the download thread fetches it
// (the link's name is its digest), 1158 reports it to the lesson window, the new flag is cleared,
// the package unpacks and the next lesson opens (1228, then 1271).
TEST_F(ClassroomTest, TheNextLessonIsDownloadedFromTheFileHostAndOpened) {
  Row("A", "", "One");
  const std::string package = "the next lesson's package";
  fake::FileHost files(server_);
  const std::string link = files.AddFile("/ppt/" + Cmd5Util::MD5(package.c_str()) + ".zip", package);
  CBaseOpr::execSqlWithTexts("insert into ResourceDetail (ResID, PaperPubNo, Type, [Column], PaperName, [Order], Hide, "
                             "IsPaperNew, Link) values ('r1', 'L1', '108', 'c', 'Lesson 1', 0, 0, 0, ''), ('r1', "
                             "'L2', '108', 'c', 'Lesson 2', 1, 0, 1, ?)",
                             {link});
  testutil::ScratchDir app("/tmp/vek-classroom-app-XXXXXX");
  AppPaths::SetAppDirectoryForTest(app.path().c_str());
  UseDataFolder(app.path());
  std::filesystem::create_directories(app.path() + "/load");
  InstallJobServices(context_);
  context_.networkTest = NetworkTest([] { return true; });  // the run's, which its services carry
  PaperImportJobs jobs;
  std::vector<std::string> unpacked;
  jobs.startPptUnzip = [this, &unpacked](const CString& zip, const CString& folder, int) {
    unpacked.push_back(zip.GetString());
    CPathUtil::CreateDirectories(folder);
    openers_.CloseLoading(0);  // the loading window of the openers the lesson was handed
  };
  context_.paperImports = jobs;
  TaskFrames modalFrames(ui_.Clock());
  modalFrames.modal = true;
  openers_ = WindowOpeners(&modalFrames, &mainWindow_);
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);

  ::SendMessage(frame->GetHWND(), WM_CLASS_NEXT, 0, 0);
  EXPECT_TRUE(PumpUntil([&] { return !Posts(WM_OPEN_PPT_COURSE).empty(); }, 20000));
  EXPECT_EQ(files.DownloadCount(link.substr(link.find("/ppt/"))), 1);
  const std::vector<std::string> notes = modalFrames.Notes();
  ASSERT_GE(notes.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(notes.begin(), notes.begin() + 2), (std::vector<std::string>{"loading", "close 0"}))
      << "the download ran under the loading window, which its end closed";
  EXPECT_TRUE(modalFrames.Calls("warn").empty());
  std::string zip;
  ASSERT_TRUE(win::ReadFileBytes(AppPaths::GetPaperZipPath("L2").GetString(), &zip));
  EXPECT_EQ(zip, package);
  ResourceDetailRow row;
  ASSERT_EQ(CResourceDetailTable::getRowByPubNo("L2", &row, "", false, ""), 1);
  EXPECT_EQ(row.IsPaperNew, 0) << "the new flag is cleared";
  EXPECT_EQ(unpacked.size(), 1u);
  EXPECT_FALSE(context_.paperDownloads.IsPaperDownloading("L2")) << "the ended download no longer counts";
  ASSERT_EQ(Posts(WM_RETURN_TO_MAIN).size(), 1u);
  ASSERT_EQ(Posts(WM_OPEN_PPT_COURSE).size(), 1u);
  EXPECT_EQ(Posts(WM_OPEN_PPT_COURSE)[0].lesson, "L2");

  openers_ = WindowOpeners(&frames_, &mainWindow_);
  context_.paperImports = {};
  AppPaths::SetAppDirectoryForTest("");
}

// ---- speaking tasks --------------------------------------------------------------------------------

namespace {

// The engine host stand-in: a top-level window titled "RidiruVI" keeping every task it is sent.
std::vector<std::string>* g_hostTasks = nullptr;

LRESULT HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COPYDATA && g_hostTasks != nullptr) {
    g_hostTasks->push_back(win::CopyDataText(reinterpret_cast<const COPYDATASTRUCT*>(lParam)));
    return 1;
  }
  return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

class ClassTaskTest : public ClassroomTest {
 protected:
  void SetUp() override {
    ClassroomTest::SetUp();
    openers_ = WindowOpeners(&taskFrames_, &mainWindow_);
    app_ = std::make_unique<testutil::ScratchDir>("/tmp/vek-classtask-XXXXXX");
    AppPaths::SetAppDirectoryForTest(app_->path().c_str());
    data_ = app_->path() + "/data/";
    UseDataFolder(data_);
    std::filesystem::create_directories(data_ + "L1/Score_Content");
    std::filesystem::create_directories(app_->path() + "/userdata/record");
    g_hostTasks = &hostTasks_;
  }
  void TearDown() override {
    if (host_ != nullptr) ::DestroyWindow(host_);
    g_hostTasks = nullptr;
    for (HWND s : taskFrames_.shields) {
      if (::IsWindow(s)) ::DestroyWindow(s);
    }
    WaitScoringJobs();
    context_.scoreRoute.SetStreamEngineOn(false);
    ClassroomTest::TearDown();
    AppPaths::SetAppDirectoryForTest("");
  }
  void StartHost() {
    WNDCLASS wc{};
    wc.lpfnWndProc = &HostProc;
    wc.lpszClassName = "ClassTestEngineHost";
    ::RegisterClass(&wc);
    host_ = ::CreateWindowEx(0, "ClassTestEngineHost", "RidiruVI", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
  void TaskRow(const char* id, const char* tasks) {
    PptPageRow row;
    row.PptID = "L1";
    row.Id = id;
    row.Caption = id;
    row.Html = CString(id) + ".html";
    row.Ppr = tasks;
    ASSERT_EQ(CPptPageTable::insertPage(row), 1);
  }
  void Record(CClassroomMainFrame* frame, const char* htmlId) {
    ::SendMessage(frame->GetHWND(), WM_CLASS_RECORD, msgpayload::PackText<WM_CLASS_RECORD>(htmlId), 0);
  }
  void Stop(CClassroomMainFrame* frame, const char* audio) {
    ::SendMessage(frame->GetHWND(), WM_CLASS_STOP_RECORD, msgpayload::PackText<WM_CLASS_STOP_RECORD>(audio), 0);
  }
  // Sends the reply to the lesson window; a result window it opens is read and closed by its page.
  std::vector<std::string> Reply(CClassroomMainFrame* frame, const std::string& text, bool* shown) {
    std::vector<std::string> scripts;
    *shown = false;
    CMessageWindow::Post(nullptr, [&scripts, shown] {
      HWND result = ::FindWindow("NorvVekWebResultWnd", nullptr);
      if (result == nullptr) return;
      *shown = true;
      scripts = dynamic_cast<CWebResultWnd*>(frametest::FrameOf(result))->Scripts();
      ::PostMessage(result, WM_CLASS_CLOSE_RESULT, 0, 0);
    });
    EngineUtil::SendTaskText(frame->GetHWND(), CString(text.c_str()), nullptr);
    ui_.PumpUntilIdle();
    return scripts;
  }
  static std::string ResultMark(double score, const std::string& inner) {
    return R"({"id":"","task":"resultmark","sender":"RidiruVI","content":{"msgcode":"0","msgstr":"","resultfs":")" +
           std::to_string(score) + R"(","resultxml":")" + ResultJson(inner) + R"("}})";
  }
  // The engine's JSON result with the inner result (base64) quoted for a JSON string.
  static std::string ResultJson(const std::string& inner) {
    std::string json = R"({"header":{"sid":"S1"},"payload":{"result":{"text":")" +
                       Base64Text::Base64EncodeString(inner.c_str()).str() + R"("}}})";
    std::string quoted;
    for (char c : json) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted;
  }

  TaskFrames taskFrames_{ui_.Clock()};
  std::unique_ptr<testutil::ScratchDir> app_;
  std::string data_;
  std::vector<std::string> hostTasks_;
  // A test's watch of the engine host's tasks (handed through the context's score services), and
  // whether its host lives.
  std::unique_ptr<EngineHostWatch> hostWatch_;
  bool hostAlive_ = true;
  HWND host_ = nullptr;
};

constexpr char kScores[] =
    R"({"results":{"evalution":{"total_score":4.375,"integrity_score":5,"accuracy_score":4,"fluency_score":3,)"
    R"("standard_score":2}}})";

}  // namespace

// A task recorded, stopped and scored on the engine host: the task from the page's list with its
// reference content, the "domark" the host is sent, the result page's scripts and the shield closed.
TEST_F(ClassTaskTest, ATaskIsRecordedScoredByTheEngineHostAndShownOnTheResultPage) {
  TaskRow("A", R"([{"html_id":"t0","name":"L1_E6_1.ppr","category":"read_word"},)"
               R"({"html_id":"t1","name":"L1_E7_3.ppr","category":"read_chapter"},)"
               R"({"html_id":"t2","name":"..\\x.ppr","category":"read_word"},{"html_id":"t3","category":"topic"}])");
  testutil::WriteText(data_ + "L1/Score_Content/L1_E7_3.txt", "\xEF\xBB\xBFHello world");
  StartHost();
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);

  // Entries without a name, names that are no plain names and ids the page does not list record nothing.
  for (const char* id : {"t2", "t3", "none"}) {
    SCOPED_TRACE(id);
    Record(frame, id);
    EXPECT_EQ(frame->CurrentTask(), nullptr);
    Stop(frame, "a.mp3");
  }
  EXPECT_TRUE(taskFrames_.shields.empty());

  Record(frame, "t1");
  const ClassSpeakingTask* task = frame->CurrentTask();
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->task.category, "read_chapter");
  EXPECT_EQ(task->content, "Hello world") << "the byte-order mark dropped";
  EXPECT_EQ(task->task.recordFile.Left(3), "t1_");
  EXPECT_EQ(task->task.recordFile.GetLength(), static_cast<int>(std::string("t1_20261220013000.wav").size()));
  EXPECT_EQ(task->task.wavPath, CString(app_->path().c_str()) + "\\userdata\\record\\" + task->task.recordFile);
  const CString wav = task->task.wavPath;

  // Without a text the stop is not handled.
  Stop(frame, "");
  EXPECT_TRUE(taskFrames_.shields.empty());
  Stop(frame, "a.mp3");
  ASSERT_EQ(taskFrames_.shields.size(), 1u);
  ASSERT_TRUE(PumpUntil([&] { return !hostTasks_.empty(); }));
  EXPECT_EQ(taskFrames_.Notes(), (std::vector<std::string>{"loading"}));
  const std::string domark = hostTasks_[0];
  for (const std::string& part :
       {std::string(R"("id":	"")"), std::string(R"("task":	"domark")"),
        std::string(R"("sender":	")") + std::string(ProductTexts::PageTitle("-听说课堂").GetString()) + "\"",
        std::string(R"("pprfile":	")") + data_ + R"(\\L1\\ppr\\L1_E7_3.ppr")",
        std::string(R"("category":	"read_chapter")")}) {
    EXPECT_NE(domark.find(part), std::string::npos) << part << " in " << domark;
  }

  bool shown = false;
  const std::string inner = R"({"results":{"evalution":{"total_score":4.375,"integrity_score":5,"accuracy_score":4,)"
                            R"("fluency_score":3,"standard_score":2},"detail":[{"sentence_detail":[{"word_detail":[)"
                            R"({"content":"hello","total_score":"4.375"},{"content":"world","total_score":"2"}]}]}]}})";
  const std::vector<std::string> scripts = Reply(frame, ResultMark(4.375, inner), &shown);
  EXPECT_TRUE(shown);
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0], "setData('88','100', '80', '60', '40')");
  EXPECT_EQ(scripts[1].rfind("showEssay_2(\"Hello\\u0001", 0), 0u) << scripts[1];
  EXPECT_NE(scripts[1].find("\\u000188\\u0001100\\u0001"), std::string::npos) << scripts[1];
  EXPECT_NE(scripts[1].find("\"world\\u0001"), std::string::npos) << scripts[1];
  std::string slashed = wav.GetString();
  for (char& c : slashed) c = c == '\\' ? '/' : c;
  EXPECT_EQ(scripts[2], "setResultRecord(\"" + slashed + "\",\"" + data_ + "L1/html/pc-class/audio/a.mp3\")");
  EXPECT_EQ(frame->CurrentTask(), nullptr) << "the result releases the task";
  EXPECT_EQ(taskFrames_.Notes(), (std::vector<std::string>{"loading", "close 0"}));
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(taskFrames_.shields[0]); })) << "the shield closes";
}

// The wait: a silent engine host moves the task to the online route after the first expiry of
// timer 1057 (a running stream being none, the recording goes to the online file scoring, which
// a ppr name without its three parts refuses); the second expiry ends the wait and keeps the task.
TEST_F(ClassTaskTest, ASilentEngineHostSendsTheTaskOnlineAndTheSecondExpiryEndsTheWait) {
  TaskRow("A", R"([{"html_id":"t1","name":"E7.ppr","category":"read_sentence"}])");
  context_.scoreRoute.SetStreamEngineOn(true);
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  Record(frame, "t1");
  Stop(frame, "a.mp3");
  ASSERT_EQ(taskFrames_.shields.size(), 1u);
  WaitScoringJobs();
  ui_.PumpUntilIdle();
  EXPECT_TRUE(taskFrames_.Calls("warn").empty()) << "no engine host: nothing sent, the wait goes on";

  AdvanceAndSettle(120000);
  EXPECT_TRUE(context_.scoreRoute.StreamScoreOn()) << "the client scores online from now on";
  ASSERT_TRUE(PumpUntil([&] { return !taskFrames_.Calls("warn").empty(); }));
  EXPECT_EQ(taskFrames_.Calls("warn"), (std::vector<std::string>{"warn 数据异常 3000 100"}));
  EXPECT_EQ(taskFrames_.Notes(), (std::vector<std::string>{"loading", "close -1"}));

  AdvanceAndSettle(120000);
  EXPECT_EQ(taskFrames_.Calls("warn").back(), "warn 引擎评分超时! 3000 100");
  EXPECT_EQ(taskFrames_.Notes().back(), "close 0");
  EXPECT_EQ(taskFrames_.warningParents.back(), taskFrames_.shields[0]) << "over the shield";
  EXPECT_EQ(frame->Shield(), nullptr) << "the closed shield is forgotten";
  EXPECT_NE(frame->CurrentTask(), nullptr) << "only a result releases the task";
  context_.scoreRoute.SetStreamScoreOn(false);
}

// The lesson's task, sent without an id, is watched until its reply is read: when the engine host
// ends with it, the lesson window is told at once (the watch's answer) and the task released; a
// task whose reply was read is not watched.
TEST_F(ClassTaskTest, TheLessonsTaskIsAnsweredWhenTheEngineHostEndsWithIt) {
  TaskRow("A", R"([{"html_id":"t1","name":"L1_E7_3.ppr","category":"read_chapter"}])");
  StartHost();
  EngineHostWatch::Hosts hosts;
  hosts.alive = [this](DWORD) { return hostAlive_; };
  hosts.restart = [] {};
  hostWatch_ = std::make_unique<EngineHostWatch>(std::move(hosts));
  context_.services.scores.hostWatch = hostWatch_.get();
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  Record(frame, "t1");
  Stop(frame, "a.mp3");
  ASSERT_TRUE(PumpUntil([&] { return !hostTasks_.empty(); }));
  EXPECT_EQ(hostWatch_->Outstanding(), 1);
  hostAlive_ = false;
  EXPECT_EQ(hostWatch_->Check(), 1);
  ASSERT_TRUE(PumpUntil([&] { return !taskFrames_.Calls("warn").empty(); }));
  EXPECT_EQ(taskFrames_.Calls("warn"), (std::vector<std::string>{"warn " + ScoreErrorText(-5).str() + " 3000 100"}));
  EXPECT_EQ(frame->CurrentTask(), nullptr);
  // Scored the next time: the read reply ends its watch.
  hostAlive_ = true;
  Record(frame, "t1");
  Stop(frame, "a.mp3");
  ASSERT_TRUE(PumpUntil([&] { return hostTasks_.size() == 2; }));
  EXPECT_EQ(hostWatch_->Outstanding(), 1);
  bool shown = false;
  Reply(frame, ResultMark(4.375, kScores), &shown);
  EXPECT_EQ(hostWatch_->Outstanding(), 0);
}

// What a reply comes to, by its code, its task and the task's category.
TEST_F(ClassTaskTest, RepliesGiveTheResultScriptsOrAWarning) {
  ClassSpeakingTask task;
  task.task.wavPath = "C:\\app\\userdata\\record\\t1.wav";
  task.audioName = "q1.mp3";
  const std::string choice = R"({"audio":"q1.mp3","choice":"It's \"fine\"","content":"How are you?"})";
  struct Case {
    const char* name;
    std::string reply;
    const char* category;
    std::string content;
    bool success;
    std::string warning;
    std::vector<std::string> scripts;
  };
  const std::string mark = ResultMark(4.375, kScores);
  auto code = [](int c) {
    return R"({"id":"","task":"resultmark","content":{"msgcode":")" + std::to_string(c) + R"(","resultxml":"x"}})";
  };
  const std::string record = R"(setResultRecord("C:/app/userdata/record/t1.wav")";
  const Case cases[] = {
      {"not json", "{broken", "read_word", "", false, "", {}},
      {"rejected", code(28676), "read_word", "", false, "请正常朗读!", {}},
      {"too quiet", code(28673), "read_word", "", false, "声音太小", {}},
      {"engine error", code(17), "read_word", "", false, "引擎返回错误!", {}},
      // The engine could not judge it: what happened, the recording kept, what to do.
      {"host ended with the task", code(-5), "read_word", "", false, ScoreErrorText(-5).str(), {}},
      {"network busy past its bound", code(8207), "read_word", "", false, ScoreErrorText(8207).str(), {}},
      {"another task", R"({"task":"callback","content":{"msgcode":"0"}})", "read_word", "", true, "", {}},
      {"empty result", R"({"task":"resultmark","content":{"msgcode":0,"resultxml":"  "}})", "read_word", "", false,
       "请正常朗读", {}},
      {"read_word without words", mark, "read_word", "", true, "",
       {"setData('88','100', '80', '60', '40')", record + R"(,"/data/L1/html/pc-class/audio/q1.mp3"))"}},
      {"topic without words: the content branch", mark, "topic", choice, true, "",
       {"setData('88','0', '0', '0', '0')", R"(setAnswerPart("It's \"fine\""))",
        R"(setRecordPart("How are you?","/data//L1/material/q1.mp3"))", record + ",'')"}},
      {"topic whose content is no JSON", mark, "topic", "How are you?", false, "请正常朗读", {}},
      {"sentence without words", mark, "read_sentence", "", false, "请正常朗读", {}},
  };
  UseDataFolder("/data/");
  JobServices::Scores scores;
  scores.requests.config = &config_;  // the run's configuration: the data folder of the pages
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    task.task.category = c.category;
    task.content = c.content.c_str();
    const ClassTaskOutcome out = CClassroomMainFrame::JudgeResult(c.reply.c_str(), task, "L1", scores);
    EXPECT_EQ(out.success, c.success);
    EXPECT_EQ(out.warning, c.warning);
    EXPECT_EQ(out.scripts, c.scripts);
  }
}

// Line breaks around a word become arguments of their own; a word marked at both ends loses only
// the leading marker; each word's score shows × 20.
TEST_F(ClassTaskTest, LineBreakMarkersAroundWordsBecomeArguments) {
  const CString marked("<br><tab>One\x01" "4.375\x02two<br><tab>\x01" "2\x02<br><tab>three<br><tab>\x01" "1\x02stray");
  const std::string args = CClassroomMainFrame::WordArguments(marked).GetString();
  auto entry = [](const char* word, const char* percent) {
    return std::string("\"") + word + "\\u0001\\u0001\\u0001\\u0001\\u0001" + percent + "\\u0001100\\u0001\"";
  };
  EXPECT_EQ(args, "\"<br>\",\"<tab>\"," + entry("One", "88") + "," + entry("two", "40") + ",\"<br>\",\"<tab>\",\"<br>\",\"<tab>\"," +
                      entry("three<br><tab>", "20"));
}

// The recording of a stream that ended first is scored as a file named by the ppr name's parts.
TEST_F(ClassTaskTest, TheOnlineFileScoringTakesSetEntityAndOrderFromThePprName) {
  ClassSpeakingTask task;
  task.task.id = "SCORE_1";
  task.task.wavPath = "/rec/t1.wav";
  task.task.category = "topic";
  task.pprName = "8102_E77_12.ppr";
  TaskResource file;
  ASSERT_TRUE(CClassroomMainFrame::FileScoringTask(task, "RidiruVI", JobServices::Scores(), file));
  EXPECT_EQ(file.id, "SCORE_1");
  EXPECT_EQ(file.wavPath, "/rec/t1.wav");
  EXPECT_EQ(file.category, "topic");
  EXPECT_EQ(file.setId, "8102");
  EXPECT_EQ(file.entityId, "E77");
  EXPECT_EQ(file.order, 12);
  task.pprName = "8102_E77.ppr";
  EXPECT_FALSE(CClassroomMainFrame::FileScoringTask(task, "RidiruVI", JobServices::Scores(), file));
}

TEST(ClassTaskListTest, ReadsTheTaskListAndSplitsPprNames) {
  CString name;
  CString category;
  EXPECT_TRUE(ClassTaskList::Find(R"([1,{"html_id":"a","name":"n.ppr","category":"topic"}])", "a", name, category));
  EXPECT_EQ(name, "n.ppr");
  EXPECT_EQ(category, "topic");
  for (const char* broken : {"", "{}", "[", R"([{"html_id":"b"}])"}) {
    EXPECT_FALSE(ClassTaskList::Find(broken, "a", name, category)) << broken;
    EXPECT_TRUE(name.IsEmpty() && category.IsEmpty());
  }
  const struct {
    const char* ppr;
    bool split;
    const char* parts;
  } cases[] = {{"L1_E7_3.ppr", true, "L1|E7|3"}, {"L1_E7_3_9.ppr", true, "L1|E7|3"}, {"L1_E7.ppr", false, ""}};
  for (const auto& c : cases) {
    CString set, entity, order;
    EXPECT_EQ(ClassTaskList::SplitPprName(c.ppr, set, entity, order), c.split) << c.ppr;
    if (c.split) EXPECT_EQ(set + "|" + entity + "|" + order, c.parts);
  }
}

// ---- the scoring routes end to end -----------------------------------------------------------------

namespace {

// The engine's result of "Good morning": the total 4 with its dimensions and both words marked.
constexpr char kMarkedXml[] =
    "<?xml version=\"1.0\"?><xml_result><read_chapter version=\"7.1\"><rec_paper><read_chapter total_score=\"4\" "
    "integrity_score=\"5\" accuracy_score=\"4\" fluency_score=\"3.5\" standard_score=\"4\"><sentence><word "
    "content=\"Good\" total_score=\"4.5\"/><word content=\"morning\" total_score=\"3.5\"/></sentence></read_chapter>"
    "</rec_paper></read_chapter></xml_result>";

// What the result window was given, read on the UI thread from inside its modal loop, and the
// window it was opened over.
struct ShownResult {
  std::atomic<bool> shown{false};
  std::atomic<bool> stop{false};  // the watcher gives up
  std::vector<std::string> scripts;
  HWND owner = nullptr;
};

// The routes with their real clients and the fakes they talk to: the recorder on MicTap over the
// fake microphone (a second of sound, then silence), Livegrade on the fake stream server, the
// online file scoring (upload to the object store, "audio/mark", polls) and the cloud SDK's fake.
class ClassRouteTest : public ClassTaskTest {
 protected:
  void SetUp() override {
    ClassTaskTest::SetUp();
    ASSERT_TRUE(upload_.Start(server_));
    upload_.FillConfig(context_.config);  // the run's configuration: the object store's policy address
    context_.services.requests.config = &context_.config;
    upload_.ServeStorePolicy();
    upload_.store->Script({fake::Reply::Json(200, R"({"upload_file_id":"U7","cdn":"http://cdn.test/r/a.wav.ogg"})")});
    online_ = std::make_unique<fake::OnlineScoreService>(*service_, server_);
    const CString poll = online_->PollHost().c_str();  // the run's poll hosts, the fake service's
    context_.config.Update(
        [&poll](ProgramConfig& c) { c.hosts.onlineScorePollTestHost = c.hosts.onlineScorePollHost = poll; });
    server_.AddRoute("GET", "/xml/class.xml", [](const fake::Request&) { return fake::Reply::Text(200, kMarkedXml); });
    // The engine's verdict that there was no reading: its code holds only with the rejection.
    server_.AddRoute("GET", "/xml/rejected.xml", [](const fake::Request&) {
      std::string xml = kMarkedXml;
      xml.replace(xml.find("total_score=\"4\""), 15, "total_score=\"0\" is_rejected=\"true\"");
      return fake::Reply::Text(200, xml);
    });
    ASSERT_TRUE(streamServer_.Start());
    route_test::UseLoopbackStream(streamServer_.port());
    std::filesystem::create_symlink(VEK_STAGE_DIR "/libMicTap.so", app_->path() + "/libMicTap.so");
    winmm::FakeDevice mic;
    mic.rampBytes = 32000;
    mic.holdAfterContent = true;
    winmm::UseFakeDevice(mic);
    // The lesson's page with its one task, its reference text and its paper file.
    TaskRow("A", R"([{"html_id":"t1","name":"L1_E7_3.ppr","category":"read_chapter"}])");
    testutil::WriteText(data_ + "L1/Score_Content/L1_E7_3.txt", "Good morning");
    std::filesystem::create_directories(data_ + "L1/ppr");
    testutil::WriteText(data_ + "L1/ppr/L1_E7_3.ppr", "paper");
    // The cloud route's facade of the test's context, as the start-up points the services to it.
    context_.services.scores.cloud = &context_.cloud;
    // And the request services the file scoring's "audio/mark" goes through, over its session.
    context_.services.scores.requests = SignedRequests(&context_.session, nullptr, &config_);
    context_.services.scores.requests.config = &context_.config;  // the object store's policy address
  }
  void TearDown() override {
    for (HWND w : frames()) {
      if (::IsWindow(w)) ::DestroyWindow(w);
    }
    ui_.PumpUntilIdle();
    EXPECT_TRUE(WaitScoringJobs());
    lgr::LogoutStreamScore();
    context_.cloud.Uninit();
    EXPECT_TRUE(context_.cloud.Handler().WaitLoopEnded());
    context_.scoreRoute.SetStreamScoreOn(false);
    context_.scoreRoute.SetStreamEngineOn(false);
    streamServer_.Stop();
    livegrade::SetStreamSettings(livegrade::StreamSettings{});
    winmm::UseSystemDevices();
    TearDownWatchers();
    online_.reset();
    upload_.Stop();
    HttpClient::SetCaFile("");
    ClassTaskTest::TearDown();
  }
  // Records task t1 of the lesson until the fake microphone has given its second of sound.
  CClassroomMainFrame* OpenAndRecord() {
    CClassroomMainFrame* frame = Open();
    if (frame == nullptr) return nullptr;
    Record(frame, "t1");
    for (int i = 0; i < 5000 && winmm::GetFakeStats().bytesDelivered < 32000; ++i) usleep(1000);
    return frame;
  }
  // Watches (in real time, bounded) for the result window; its scripts are read and it is closed
  // by its page on the UI thread.
  std::shared_ptr<ShownResult> WatchResult() {
    auto result = std::make_shared<ShownResult>();
    watched_.push_back(result);
    watchers_.emplace_back([result] {
      for (int i = 0; i < 30000 && !result->stop.load(); ++i) {
        if (HWND window = ::FindWindow("NorvVekWebResultWnd", nullptr)) {
          CMessageWindow::Post(nullptr, [result, window] {
            result->scripts = dynamic_cast<CWebResultWnd*>(frametest::FrameOf(window))->Scripts();
            result->owner = ::GetWindow(window, GW_OWNER);
            result->shown = true;
            ::PostMessage(window, WM_CLASS_CLOSE_RESULT, 0, 0);
          });
          return;
        }
        usleep(2000);
      }
    });
    return result;
  }
  // Stops the task and moves the clock (the file scoring's polls wait on it) until the result
  // window has been read, or a warning has been shown.
  bool StopAndWait(CClassroomMainFrame* frame, const std::shared_ptr<ShownResult>& result) {
    const std::size_t warned = taskFrames_.Calls("warn").size();
    Stop(frame, "a.mp3");
    return AdvanceUntil([&] { return result->shown.load() || taskFrames_.Calls("warn").size() > warned; }, 60000);
  }
  // The result page of "Good morning" scored 4 for the recording.
  void ExpectGoodMorning(const std::vector<std::string>& scripts, const CString& wav) {
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[0], "setData('80','100', '80', '70', '80')");
    EXPECT_EQ(scripts[1].rfind("showEssay_2(\"Good\\u0001", 0), 0u) << scripts[1];
    EXPECT_NE(scripts[1].find("\"morning\\u0001"), std::string::npos) << scripts[1];
    std::string slashed = wav.GetString();
    for (char& c : slashed) c = c == '\\' ? '/' : c;
    EXPECT_EQ(scripts[2], "setResultRecord(\"" + slashed + "\",\"" + data_ + "L1/html/pc-class/audio/a.mp3\")");
  }
  void TearDownWatchers() {
    for (const auto& w : watched_) w->stop.store(true);
    for (std::thread& t : watchers_) t.join();
    watchers_.clear();
    watched_.clear();
  }
  std::size_t StreamedBytes() {
    std::size_t bytes = 0;
    for (const streamserver::Frame& f : streamServer_.Frames()) bytes += f.body.size();
    return bytes;
  }

  uploadtest::UploadStore upload_;
  std::unique_ptr<fake::OnlineScoreService> online_;
  streamserver::FakeStreamServer streamServer_;
  fakevcs::FakeVcs sdk_;  // outlives the cloud task loop
  std::vector<std::thread> watchers_;
  std::vector<std::shared_ptr<ShownResult>> watched_;
};

}  // namespace

// The stream route: the recording streamed while the student speaks, the stream stopped with the
// recording, its final result the result page over the shield.
TEST_F(ClassRouteTest, TheStreamRouteScoresWhileRecording) {
  context_.scoreRoute.SetStreamScoreOn(true);
  context_.scoreRoute.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  streamserver::FinalResult final;
  final.score = 4.0f;
  final.xml = kMarkedXml;
  streamServer_.SetFinalResult(final);
  CClassroomMainFrame* frame = OpenAndRecord();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->CurrentTask(), nullptr);
  EXPECT_TRUE(lgr::IsStreamScoreBusy());
  const CString wav = frame->CurrentTask()->task.wavPath;
  auto result = WatchResult();
  ASSERT_TRUE(StopAndWait(frame, result)) << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  TearDownWatchers();
  EXPECT_TRUE(taskFrames_.Calls("warn").empty());
  ASSERT_TRUE(result->shown);
  ExpectGoodMorning(result->scripts, wav);
  EXPECT_EQ(result->owner, taskFrames_.shields.at(0)) << "over the shield";
  EXPECT_GE(StreamedBytes(), 24000u) << "the spoken second reached the stream server";
  bool named = false;
  for (const streamserver::Frame& f : streamServer_.Frames()) {
    named = named || (f.body.find("E7_3") != std::string::npos && f.body.find("read_chapter") != std::string::npos);
  }
  EXPECT_TRUE(named) << "the stream started for the lesson's entity key and the task's category";
  EXPECT_TRUE(online_->Marks().empty()) << "not the file route";
  EXPECT_EQ(frame->CurrentTask(), nullptr);
  EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(taskFrames_.shields[0]); })) << "the shield closes";
}

// No stream runs when the recording ends: the recording goes to the online file scoring under
// the ppr name's set, entity and order. A reply the engine rejected as no reading (28676) is a
// warning over the shield; the next recording's score is the result page.
TEST_F(ClassRouteTest, AStreamThatEndedFirstLeavesTheRecordingToTheOnlineFileScoring) {
  context_.scoreRoute.SetStreamScoreOn(true);
  context_.scoreRoute.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  // The lesson's paper file is not in place: the stream does not start, none runs at the stop.
  std::filesystem::remove(data_ + "L1/ppr/L1_E7_3.ppr");
  const struct {
    const char* name;
    int scoreCode;
    const char* xml;
    const char* warning;  // nullptr: the result page
  } rounds[] = {{"not read", 28676, "/xml/rejected.xml", "warn 请正常朗读! 3000 100"},
                {"scored", 0, "/xml/class.xml", nullptr}};
  CClassroomMainFrame* frame = Open();
  ASSERT_NE(frame, nullptr);
  std::size_t round = 0;
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.name);
    online_->ScriptPolls(
        {R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(r.scoreCode, 4.0, server_.Url(r.xml))});
    Record(frame, "t1");
    ASSERT_NE(frame->CurrentTask(), nullptr);
    const CString wav = frame->CurrentTask()->task.wavPath;
    ASSERT_FALSE(lgr::IsStreamScoreBusy());
    usleep(300000);  // some of the microphone's sound in the recording
    auto result = WatchResult();
    ASSERT_TRUE(StopAndWait(frame, result)) << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
    if (r.warning != nullptr) {
      TearDownWatchers();
      ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(taskFrames_.shields.at(round)); })) << "the shield closes";
      ASSERT_FALSE(result->shown) << ::testing::PrintToString(result->scripts);
      ASSERT_FALSE(taskFrames_.Calls("warn").empty());
      EXPECT_EQ(taskFrames_.Calls("warn").back(), r.warning);
      EXPECT_EQ(taskFrames_.warningParents.back(), taskFrames_.shields[round]);
    } else {
      TearDownWatchers();
      ASSERT_TRUE(result->shown);
      ExpectGoodMorning(result->scripts, wav);
      EXPECT_EQ(result->owner, taskFrames_.shields.at(round));
    }
    EXPECT_EQ(frame->CurrentTask(), nullptr) << "the reply releases the task";
    ASSERT_EQ(online_->Marks().size(), round + 1);
    const fake::ServiceCall mark = online_->Marks()[round];
    EXPECT_EQ(mark.Param("set_id"), "L1");
    EXPECT_EQ(mark.Param("entity_id"), "E7");
    EXPECT_EQ(mark.Param("order"), "3");
    EXPECT_EQ(mark.Param("type"), "read_chapter");
    EXPECT_EQ(mark.Param("practice"), "1") << "the engine label RidiruVI";
    EXPECT_EQ(mark.Param("upload_file_id"), "U7");
    ++round;
  }
  EXPECT_EQ(taskFrames_.Calls("warn").size(), 1u);
}

// The local route with a silent engine host: the first expiry of 1057 turns the client online
// and, no stream running, the recording goes to the online file scoring, which shows the result.
TEST_F(ClassRouteTest, ASilentEngineHostsTaskIsScoredOnlineAfterTheFirstExpiry) {
  context_.scoreRoute.SetStreamScoreOn(false);
  context_.scoreRoute.SetStreamEngineOn(true);
  CClassroomMainFrame* frame = OpenAndRecord();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->CurrentTask(), nullptr);
  const CString wav = frame->CurrentTask()->task.wavPath;
  online_->ScriptPolls({R"({"code":1,"data":""})", fake::OnlineScoreService::FinishedReply(0, 4.0, server_.Url("/xml/class.xml"))});
  Stop(frame, "a.mp3");
  WaitScoringJobs();
  ui_.PumpUntilIdle();
  EXPECT_TRUE(online_->Marks().empty()) << "the wait goes on";
  EXPECT_TRUE(streamServer_.Frames().empty());
  auto result = WatchResult();
  AdvanceAndSettle(120000);
  EXPECT_TRUE(context_.scoreRoute.StreamScoreOn());
  ASSERT_TRUE(AdvanceUntil([&] { return result->shown.load(); }, 60000))
      << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  TearDownWatchers();
  ExpectGoodMorning(result->scripts, wav);
  EXPECT_EQ(result->owner, taskFrames_.shields.at(0));
  ASSERT_EQ(online_->Marks().size(), 1u);
  EXPECT_EQ(online_->Marks()[0].Param("set_id"), "L1");
  EXPECT_EQ(online_->Marks()[0].Param("entity_id"), "E7");
  EXPECT_EQ(online_->Marks()[0].Param("order"), "3");
  EXPECT_TRUE(taskFrames_.Calls("warn").empty());
  EXPECT_EQ(frame->CurrentTask(), nullptr);
}

// The cloud route: the recording streamed to the cloud task under the page's resource id, the
// task finished with the recording, its result the result page.
TEST_F(ClassRouteTest, TheCloudRouteFinishesItsTaskWithTheRecording) {
  sdk_.Install();
  sdk_.SetResultXml(kMarkedXml);
  context_.scoreRoute.SetStreamScoreOn(true);
  context_.scoreRoute.SetStreamEngineOn(false);
  std::vector<SixFieldRow> res(1);
  res[0].Text3 = "E7";
  res[0].Int = 3;
  res[0].Text4 = "RES-C1";
  res[0].Text5 = "read_chapter";
  ASSERT_EQ(CTblOpr::savePprRes(res), 1);
  context_.cloud.Init(0);
  ASSERT_TRUE(context_.cloud.Handler().IsLoggedIn());
  CClassroomMainFrame* frame = OpenAndRecord();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->CurrentTask(), nullptr);
  const CString wav = frame->CurrentTask()->task.wavPath;
  auto result = WatchResult();
  ASSERT_TRUE(StopAndWait(frame, result)) << Log().substr(Log().size() > 3000 ? Log().size() - 3000 : 0);
  TearDownWatchers();
  ASSERT_TRUE(result->shown);
  ExpectGoodMorning(result->scripts, wav);
  ASSERT_EQ(sdk_.Calls("SessionBegin").size(), 1u);
  EXPECT_NE(sdk_.Calls("SessionBegin")[0].text.find("res_id=RES-C1"), std::string::npos);
  EXPECT_GE(sdk_.Audio("session-1").size(), 24000u) << "the spoken second reached the cloud";
  EXPECT_TRUE(online_->Marks().empty());
  EXPECT_EQ(frame->CurrentTask(), nullptr);
}

// The local route with a silent engine host and the cloud route chosen: the first expiry finishes
// a cloud task that never started (nothing comes of it), the second ends the wait and forgets
// the closed shield; a reply that comes late still shows its result page, over no shield.
TEST_F(ClassRouteTest, AfterTheWaitEndedALateReplyOpensTheResultOverNoShield) {
  sdk_.Install();
  context_.scoreRoute.SetStreamScoreOn(false);
  context_.scoreRoute.SetStreamEngineOn(false);
  context_.cloud.Init(0);
  CClassroomMainFrame* frame = OpenAndRecord();
  ASSERT_NE(frame, nullptr);
  Stop(frame, "a.mp3");
  WaitScoringJobs();
  AdvanceAndSettle(120000);
  EXPECT_TRUE(context_.scoreRoute.StreamScoreOn());
  EXPECT_TRUE(taskFrames_.Calls("warn").empty()) << "the wait goes on";
  EXPECT_EQ(sdk_.Count("SessionBegin"), 0);
  AdvanceAndSettle(120000);
  EXPECT_EQ(taskFrames_.Calls("warn").back(), "warn 引擎评分超时! 3000 100");
  EXPECT_EQ(frame->Shield(), nullptr);
  ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(taskFrames_.shields.at(0)); }));
  ASSERT_NE(frame->CurrentTask(), nullptr);

  const CString wav = frame->CurrentTask()->task.wavPath;
  std::string xml;
  for (const char* c = kMarkedXml; *c != '\0'; ++c) xml += *c == '"' ? std::string("\\\"") : std::string(1, *c);
  auto result = WatchResult();
  EngineUtil::SendTaskText(frame->GetHWND(),
                           CString((R"({"id":"","task":"resultmark","sender":"RidiruVI","content":{"msgcode":"0",)"
                                    R"("msgstr":"","resultfs":"4","resultxml":")" + xml + R"("}})").c_str()),
                           nullptr);
  ASSERT_TRUE(AdvanceUntil([&] { return result->shown.load(); }));
  TearDownWatchers();
  ExpectGoodMorning(result->scripts, wav);
  EXPECT_EQ(result->owner, nullptr) << "not the closed shield";
  EXPECT_EQ(frame->CurrentTask(), nullptr);
}

// The window goes while the student is still recording: the recording and its stream end with it,
// and no file scoring is started for the window that went.
TEST_F(ClassRouteTest, TheWindowsEndStopsARunningRecordingAndItsStream) {
  context_.scoreRoute.SetStreamScoreOn(true);
  context_.scoreRoute.SetStreamEngineOn(true);
  ASSERT_EQ(lgr::LoginStreamScore(true, "u1", "6.5", "mac", false), 1);
  CClassroomMainFrame* frame = OpenAndRecord();
  ASSERT_NE(frame, nullptr);
  ASSERT_NE(frame->CurrentTask(), nullptr);
  const std::string wav = win::ResolvePath(frame->CurrentTask()->task.wavPath.GetString());
  EXPECT_EQ(winmm::GetFakeStats().openDevices, 1);
  EXPECT_TRUE(lgr::IsStreamScoreBusy());
  ::DestroyWindow(frame->GetHWND());
  ui_.PumpUntilIdle();
  EXPECT_EQ(winmm::GetFakeStats().openDevices, 0) << "the microphone closed";
  EXPECT_FALSE(lgr::IsStreamScoreBusy()) << "the stream suspended";
  // Suspended after the window had gone: nothing is left to score the recording for.
  EXPECT_TRUE(WaitScoringJobs(2000));
  EXPECT_TRUE(online_->Marks().empty());
  std::string recorded;
  ASSERT_TRUE(win::ReadFileBytes(wav, &recorded));
  ASSERT_GE(recorded.size(), 44u + 24000u);
  std::uint32_t dataBytes = 0;
  std::memcpy(&dataBytes, recorded.data() + 40, 4);
  EXPECT_EQ(dataBytes, recorded.size() - 44) << "the wave file was finished";
}
