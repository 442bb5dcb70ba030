// The package import jobs: older double archives, follow-reading papers and coursewares, each
// opened with the password of its trailer; and the controller registry.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

#include "client/core/program_config.h"
#include "client/core/event_reports.h"
#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "tests/client/core/testutil/inbox.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/ppt_page_table.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/paper/controller_mgr.h"
#include "client/paper/paper_util.h"
#include "client/paper/ppt_util.h"
#include "tools/paperfixture/package_zip.h"
#include "tools/paperfixture/paper_fixture.h"

namespace {

using testutil::Inbox;

// Hands the code of the loading window's close to the test thread.
class ClosingFrames : public RecordingOpeners {
 public:
  int CloseLoading(int result) override {
    std::lock_guard<std::mutex> lock(m);
    codes.push_back(result);
    return 0;
  }
  void ShowWarning(HWND, int kind, const std::string& text, int displayMs, int width, int) override {
    std::lock_guard<std::mutex> lock(m);
    warnings.push_back(text + "/" + std::to_string(kind) + "/" + std::to_string(displayMs) + "/" +
                       std::to_string(width));
  }
  std::mutex m;
  std::vector<int> codes;
  std::vector<std::string> warnings;
};

class PackageJobTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    data_ = dir_ + "/data";
    mainWindow_.Set(inbox_.hwnd);
    reports_.Bind([this](const CString& type, const CString& error, const CString& id, const CString&, const CString&) {
      std::lock_guard<std::mutex> lock(frames_.m);
      events_.push_back(type.str() + ":" + error.str() + ":" + id.str());
    });
  }
  void TearDown() override {
    mainWindow_.Set(nullptr);
    DbFixture::TearDown();
  }
  // Runs the job through the pool as the import does and waits for its loading-window code.
  int Run(std::shared_ptr<CPackageJob> job, const std::string& number) {
    job->PostRequest(number.c_str(), (CString(data_.c_str()) + "\\" + number.c_str()), Openers());
    job.reset();  // the caller lets go at once: the pool keeps the job alive
    bool done = testutil::WaitUntil([&] {
      std::lock_guard<std::mutex> lock(frames_.m);
      return !frames_.codes.empty();
    });
    EXPECT_TRUE(done);
    EXPECT_TRUE(inbox_.WaitFor(WM_RELOAD_PAGE));
    std::lock_guard<std::mutex> lock(frames_.m);
    int code = frames_.codes.empty() ? -999 : frames_.codes.back();
    frames_.codes.clear();
    inbox_.got.clear();
    return code;
  }
  static std::string PaperRes(const std::string& no) {
    paperfix::Package p;
    p.publishNo = no;
    p.sections = {{"Read", "read", {{"subitem", "2", "A_1"}, {"subitem", "3", "B_1"}}}};
    return paperfix::ResText(p);
  }
  std::string LoadZip(const std::string& name) const { return dir_ + "/load/" + name; }

  std::string data_;
  ClosingFrames frames_;
  Inbox inbox_;
  // The run's main window's record (the inbox while the test runs) the openers carry.
  MainWindowRecord mainWindow_;
  WindowOpeners Openers() { return WindowOpeners(&frames_, &mainWindow_); }
  std::vector<std::string> events_;
  // The test's event reports, which the jobs are made with: they go to events_.
  EventReports reports_;
};

TEST_F(PackageJobTest, OlderDoubleArchives) {
  const std::string no = "5001";
  auto innerWith = [&](const std::string& seed, const paperfix::ZipEntries& files) {
    return paperfix::PackageBytes(files, seed);
  };
  const paperfix::ZipEntries paper = {{"paper.res", PaperRes(no)}, {"A_1/x.txt", "x"}};
  const std::string outerSeed = "outer-seed";
  struct Case {
    const char* name;
    std::string outer;
    int code;  // -1000: an unzip error code (non-zero, not -1)
    int papers;
    const char* event;
  } cases[] = {
      {"both trailers", paperfix::PackageBytes({{no + ".zip", innerWith("inner-seed", paper)}}, outerSeed), 0, 1, ""},
      {"inner without trailer uses the outer password",
       paperfix::PackageBytes({{no + ".zip", paperfix::ZipBytes(paper, paperfix::TrailerPassword(outerSeed))}},
                              outerSeed),
       0, 1, ""},
      {"no paper.res imports nothing", paperfix::PackageBytes({{no + ".zip", innerWith("s", {{"other", "o"}})}}, outerSeed),
       0, 0, ""},
      {"inner missing", paperfix::PackageBytes({{"other.zip", "x"}}, outerSeed), -1, 0, "Paper 2nd Zip not exist"},
      {"outer without a trailer", paperfix::ZipBytes({{no + ".zip", "x"}}, "secret"), -1000, 0,
       "Paper 1st unzip fail, errCode="},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from Paper");
    std::filesystem::remove_all(data_ + "/" + no);
    events_.clear();
    paperfix::WriteFile(LoadZip(no + ".zip"), c.outer);
    int code = Run(std::make_shared<CPaperUtil>(&reports_, data_.c_str()), no);
    if (c.code == -1000) {
      EXPECT_NE(code, 0);
      EXPECT_NE(code, -1);
    } else {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(Int("select count(*) from Paper where Publish_no = '" + no + "'"), c.papers);
    if (*c.event) {
      ASSERT_EQ(events_.size(), 1u);
      EXPECT_EQ(events_[0].rfind(std::string("Event_Unzip_Paper_Fail_Reason:") + c.event, 0), 0u) << events_[0];
    } else {
      EXPECT_TRUE(events_.empty());
    }
  }
  EXPECT_NE(Log().find("ImportAPaper success, sPaperPubNo=5001"), std::string::npos);

  // A paper number that is not a plain name never becomes a path.
  events_.clear();
  EXPECT_EQ(Run(std::make_shared<CPaperUtil>(&reports_, data_.c_str()), "../x"), -1);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0], "Event_Unzip_Paper_Fail_Reason:Paper number is not a plain name: ../x:../x");
}

TEST_F(PackageJobTest, FailingOlderImportKeepsTheEarlierCopy) {
  const std::string no = "5002";
  paperfix::WriteFile(LoadZip(no + ".zip"),
                      paperfix::PackageBytes({{no + ".zip", paperfix::PackageBytes({{"paper.res", PaperRes(no)}}, "i")}}, "o"));
  ASSERT_EQ(Run(std::make_shared<CPaperUtil>(&reports_, data_.c_str()), no), 0);
  ASSERT_EQ(Int("select count(*) from Item"), 2);
  // A choice item whose answer file is missing fails the structure import.
  paperfix::Package bad;
  bad.publishNo = no;
  bad.sections = {{"Choose", "choose", {{"subitem", "2", "Q_1"}}}};
  paperfix::WriteFile(LoadZip(no + ".zip"),
                      paperfix::PackageBytes({{no + ".zip", paperfix::PackageBytes({{"paper.res", paperfix::ResText(bad)}}, "i")}}, "o"));
  EXPECT_EQ(Run(std::make_shared<CPaperUtil>(&reports_, data_.c_str()), no), -1);
  EXPECT_EQ(Int("select count(*) from Item"), 2);
  EXPECT_EQ(Int("select count(*) from Paper where Publish_no = '5002'"), 1);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back(), "Event_Unzip_Paper_Fail_Reason:ImportAPaper fail:5002");
}

TEST_F(PackageJobTest, FollowReadingPaperFromTwoArchives) {
  ResourceDetailRow row;
  row.ResID = "r";
  row.PaperPubNo = "6001";
  row.Type = "9";
  row.Struct = R"({"set_id":"6001","contents":[{"url":"/p.zip","ppr":"/q.zip"}]})";
  CResourceDetailTable::saveRow(&row);
  paperfix::WriteFile(LoadZip("6001_paper.zip"), paperfix::PackageBytes({{"paper.res", PaperRes("6001")}}, "paper"));
  paperfix::WriteFile(LoadZip("6001_ppr.zip"), paperfix::PackageBytes({{"ppr/1.ppr", "p"}}, "ppr"));
  EXPECT_EQ(CPaperUtil::ImportFollowPaper(inbox_.hwnd, data_.c_str(), "6001", &reports_), 0);
  EXPECT_TRUE(inbox_.WaitFor(WM_RELOAD_PAGE, 1000));
  EXPECT_EQ(Int("select count(*) from Paper where Publish_no = '6001'"), 1);
  EXPECT_EQ(testutil::ReadText(data_ + "/6001/ppr/1.ppr"), "p");

  // A paper that does not unpack or import is not reported as ready: the download window
  // closes with the unpack failure and its callers ask again.
  paperfix::WriteFile(LoadZip("6001_ppr.zip"), "not a zip");
  EXPECT_EQ(CPaperUtil::ImportFollowPaper(inbox_.hwnd, data_.c_str(), "6001", &reports_), -2);
  EXPECT_NE(Log().find("Fail in unzip #follow, paper[0], ppr["), std::string::npos);
  EXPECT_TRUE(inbox_.WaitFor(WM_RELOAD_PAGE, 1000)) << "the page reloads whatever the outcome";

  paperfix::WriteFile(LoadZip("6001_ppr.zip"), paperfix::PackageBytes({{"ppr/1.ppr", "p"}}, "ppr"));
  paperfix::Package bad;
  bad.publishNo = "6001";
  bad.sections = {{"Choose", "choose", {{"subitem", "2", "Q_1"}}}};  // its answer file is missing
  paperfix::WriteFile(LoadZip("6001_paper.zip"), paperfix::PackageBytes({{"paper.res", paperfix::ResText(bad)}}, "paper"));
  EXPECT_EQ(CPaperUtil::ImportFollowPaper(inbox_.hwnd, data_.c_str(), "6001", &reports_), -2);
  EXPECT_EQ(CPaperUtil::ImportFollowPaper(nullptr, data_.c_str(), "../6001", &reports_), -2)
      << "a number that is not a plain name";
}

TEST_F(PackageJobTest, Coursewares) {
  auto package = [](const std::string& id, const std::string& mapping, const std::string& captionSuffix) {
    std::string res = "<ppt id=\"" + id + "\"><section id=\"s1\" caption=\"第一" + captionSuffix +
                      "\"><item id=\"i1\" caption=\"one\"/><item id=\"i2\"/></section><section id=\"s2\" caption=\"two\"/></ppt>";
    std::string pages = paperfix::PackageBytes({{"index.html", "<html/>"}}, "pages");
    return paperfix::PackageBytes({{"ppt.res", res}, {"mapping.json", mapping}, {"html/pc-class.zip", pages}}, "ppt");
  };
  paperfix::WriteFile(LoadZip("7001.zip"),
                      package("P1", R"([{"id":"i1","html":"a.html","ppr":{"k":[1,2]}},{"id":"i2","html":"b.html","ppr":"x"},)"
                                    R"({"id":"nobody","html":"c.html","ppr":1}])",
                              ""));
  ASSERT_EQ(Run(std::make_shared<CPptUtil>(&reports_), "7001"), 0);
  EXPECT_EQ(testutil::ReadText(data_ + "/7001/html/index.html"), "<html/>");
  std::vector<PptPageRow> pages;
  ASSERT_EQ(CPptPageTable::getPages("P1", pages), 4);
  EXPECT_EQ(pages[0].Id, "s1");
  EXPECT_EQ(pages[0].Caption, "第一");
  EXPECT_EQ(pages[1].PId, "s1");
  EXPECT_EQ(pages[1].Ppr, "{\n\t\"k\":\t[1, 2]\n}");  // indented JSON text
  EXPECT_EQ(pages[2].Ppr, "\"x\"");                    // a string keeps its quotes
  EXPECT_EQ(pages[3].Id, "s2");
  EXPECT_TRUE(pages[3].Html.IsEmpty());

  // A second courseware replaces the first; a broken mapping fails after the tree was stored.
  paperfix::WriteFile(LoadZip("7002.zip"), package("P2", "[]", "b"));
  ASSERT_EQ(Run(std::make_shared<CPptUtil>(&reports_), "7002"), 0);
  EXPECT_EQ(Int("select count(*) from PptPage where PptID = 'P1'"), 0);
  EXPECT_EQ(Int("select count(*) from PptPage where PptID = 'P2'"), 4);
  paperfix::WriteFile(LoadZip("7003.zip"), package("P3", "{not json", ""));
  EXPECT_EQ(Run(std::make_shared<CPptUtil>(&reports_), "7003"), -1);
  EXPECT_NE(Log().find("decode error ["), std::string::npos);
  EXPECT_EQ(events_.back(), "Event_Unzip_Paper_Fail_Reason:ImportAPaper fail:7003");

  // The page archive without a trailer and with a wrong password fails the second stage.
  paperfix::WriteFile(LoadZip("7004.zip"),
                      paperfix::PackageBytes({{"ppt.res", "<ppt/>"}, {"html/pc-class.zip", paperfix::ZipBytes({{"a", "b"}}, "other")}}, "ppt"));
  EXPECT_EQ(Run(std::make_shared<CPptUtil>(&reports_), "7004"), -1);
  EXPECT_NE(Log().find("ppt 2st unzip fail, errCode="), std::string::npos);
  EXPECT_EQ(events_.back(), "Event_Unzip_Paper_Fail_Reason:CException in unzip:7004");
}

TEST(ControllerMgrTest, ActiveDestroyedAndUnknown) {
  CControllerMgr mgr;
  EXPECT_FALSE(mgr.IsActive("never"));
  mgr.Active("MeWndController");
  EXPECT_TRUE(mgr.IsActive("MeWndController"));
  mgr.Destroy("MeWndController");
  EXPECT_FALSE(mgr.IsActive("MeWndController"));
  mgr.Active("MeWndController");
  EXPECT_TRUE(mgr.IsActive("MeWndController"));
}

TEST_F(PackageJobTest, CoursewareNotifications) {
  PostOpenPptCourse(inbox_.hwnd, "P9");
  ASSERT_TRUE(inbox_.WaitFor(WM_OPEN_PPT_COURSE, 1000));
  // The id asked for reaches the main window in the one message posted.
  ASSERT_EQ(inbox_.Of(WM_OPEN_PPT_COURSE).size(), 1u);
  auto* param = reinterpret_cast<MainWndMsgParam*>(inbox_.Of(WM_OPEN_PPT_COURSE)[0].wParam);
  EXPECT_EQ(param->id, "P9");
  delete param;
  CControllerMgr().IsActive("never");
  EXPECT_NE(Log().find("CControllerMgr IsActive->0, never"), std::string::npos);

  // Without an unzip job the courseware import fails: toast and event.
  EXPECT_FALSE(OnPptUnzipDone(inbox_.hwnd, data_.c_str(), "7009", Openers(), &reports_, nullptr));
  ASSERT_EQ(frames_.warnings.size(), 1u);
  EXPECT_EQ(frames_.warnings[0], "解压ppt失败, 请重试/0/2000/330");
  EXPECT_EQ(events_.back(), "Event_UnZip_Paper_Fail:Ppt unzip failed! Ppt pub NO :7009:7009");
}

}  // namespace
