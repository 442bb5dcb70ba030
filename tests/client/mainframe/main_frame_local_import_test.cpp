// Import of paper packages from disk: the choice of the zip files (1212) and the job's steps
// (1213) driving the progress window and the result.
#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstring>
#include <string>
#include <vector>

#include <chrono>
#include <fstream>
#include <thread>

#include "client/core/add_local_paper_thread.h"
#include "client/core/job_services.h"
#include "client/core/md5.h"
#include "client/core/vek_global.h"
#include "tests/platform/win/testutil/scratch.h"
#include "tests/client/mainframe/testutil/main_frame_fixture.h"
#include "tests/client/mainframe/testutil/test_frame.h"
#include "platform/win/file_dialog.h"

using mainframetest::MainFrameFixture;
using mainframetest::TestFrame;

namespace {

// The window factory with the import windows: the progress window is a bare frame that stays
// open (the real one runs modally), the failure list is recorded.
class ImportFrames : public mainframetest::RecordingFrames {
 public:
  int ShowImportProgress(const std::vector<std::string>& papers, HWND* window) override {
    calls.push_back("ShowImportProgress " + std::to_string(papers.size()));
    progress = TestFrame::Open();
    progressWnd = progress->GetHWND();
    if (window != nullptr) *window = progressWnd;
    return 0;
  }
  int ShowImportFailList(const std::vector<std::string>& list) override {
    std::string line = "ShowImportFailList";
    for (const std::string& name : list) line += " " + name;
    calls.push_back(line);
    return 0;
  }
  TestFrame* progress = nullptr;  // valid only while progressWnd is a window
  HWND progressWnd = nullptr;
};

class LocalImportTest : public MainFrameFixture {
 protected:
  void SetUp() override {
    MainFrameFixture::SetUp();
    mainOpeners_ = &import_;
    OpenMain();
    import_.calls.clear();  // the window's initialisation
  }
  void TearDown() override {
    SetOpenFileChooser(nullptr);
    if (::IsWindow(import_.progressWnd)) ::DestroyWindow(import_.progressWnd);
    MainFrameFixture::TearDown();
  }
  static WPARAM Step(const char* text) {
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return reinterpret_cast<WPARAM>(copy);
  }
  LRESULT Send(WPARAM step, LPARAM value) { return ::SendMessage(main_, 1213, step, value); }
  bool ProgressOpen() const { return import_.progressWnd != nullptr && ::IsWindow(import_.progressWnd); }

  ImportFrames import_;
};

TEST_F(LocalImportTest, ChooserCancelledOrHeadlessQueuesNothing) {
  EXPECT_EQ(::SendMessage(main_, 1212, 0, 0), 1);
  std::vector<std::string> asked;
  SetOpenFileChooser([&](const OpenFileRequest& r, std::vector<std::string>&) {
    asked.push_back(r.filterName + " " + r.pattern + " " + r.defaultExt + " " +
                    std::to_string((r.flags & OFN_ALLOWMULTISELECT) != 0));
    return false;
  });
  CAddLocalPaperThread::cancel.store(true);
  EXPECT_EQ(::SendMessage(main_, 1212, 0, 0), 1);
  EXPECT_EQ(asked, std::vector<std::string>{"Zip压缩包(*.zip) *.zip zip 1"});
  // No job was given files, so the cancel flag was not cleared.
  EXPECT_TRUE(CAddLocalPaperThread::cancel.load());
  CAddLocalPaperThread::cancel.store(false);
  EXPECT_TRUE(import_.calls.empty());
}

TEST_F(LocalImportTest, ProgressWindowFollowsTheStepsAndSuccessShowsTheCount) {
  EXPECT_EQ(Send(Step("showProgress"), 0), 1);
  EXPECT_FALSE(ProgressOpen());
  EXPECT_TRUE(import_.calls.empty());

  EXPECT_EQ(Send(Step("showProgress"), 3), 1);
  ASSERT_TRUE(ProgressOpen());
  for (int i = 0; i < 3; ++i) Send(Step("UpdateProgress"), 0);
  ui_.PumpUntilIdle();
  EXPECT_EQ(import_.progress->received, (std::vector<UINT>{1214, 1214, 1214}));

  Send(Step("endProgress"), reinterpret_cast<LPARAM>(new std::vector<CString>));
  ui_.PumpUntilIdle();
  EXPECT_FALSE(ProgressOpen());
  ASSERT_EQ(import_.calls.size(), 2u);
  EXPECT_EQ(import_.calls[0], "ShowImportProgress 3");
  EXPECT_EQ(import_.calls[1],
            "ShowInfo {l 12}{c #323232}{f 2}试题导入成功(100%)\n{f}{c}{f 1}{c #a7a7a7}新增3套新的试题{c}{f}{l} 确定 modal");
}

TEST_F(LocalImportTest, FailedNamesOpenTheListAndAClosedWindowShowsNothing) {
  Send(Step("showProgress"), 2);
  auto* failed = new std::vector<CString>{"/papers/b.zip", "/papers/c.zip"};
  Send(Step("endProgress"), reinterpret_cast<LPARAM>(failed));
  ui_.PumpUntilIdle();
  ASSERT_EQ(import_.calls.size(), 2u);
  EXPECT_EQ(import_.calls[1], "ShowImportFailList /papers/b.zip /papers/c.zip");

  // The student closed the progress window: a late end only frees its list.
  import_.calls.clear();
  Send(Step("showProgress"), 2);
  ::DestroyWindow(import_.progressWnd);
  ui_.PumpUntilIdle();
  Send(Step("updateProgress"), 0);
  Send(Step("endProgress"), reinterpret_cast<LPARAM>(new std::vector<CString>{"/papers/d.zip"}));
  Send(Step("other"), 0);
  EXPECT_EQ(import_.calls, std::vector<std::string>{"ShowImportProgress 2"});
}

// The real import job on the pool: a valid paper zip and a damaged one (its content does not
// match the published digest) chosen together. The valid paper is recorded, the progress window
// opens for both and closes, the failure list names the other.
TEST_F(LocalImportTest, ChosenZipsAreImportedOnThePoolAndTheDamagedOneListed) {
  ASSERT_EQ(mainWindow_.Get(), main_);
  testutil::ScratchDir picks("/tmp/vek_import_XXXXXX");
  const std::string good = picks.path() + "/701.zip", bad = picks.path() + "/702.zip";
  for (const std::string& path : {good, bad}) {
    zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zf, nullptr);
    zip_fileinfo info{};
    info.external_fa = 32;
    const std::string entry = path == good ? "701.or" : "702.or";
    ASSERT_EQ(zipOpenNewFileInZip64(zf, entry.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                    Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    zipWriteInFileInZip(zf, entry.data(), static_cast<unsigned>(entry.size()));
    zipCloseFileInZip(zf);
    zipClose(zf, nullptr);
  }

  const std::string md5 = CFileHash::FileMD5(good);
  std::vector<std::string> recorded;
  std::mutex recordLock;
  // The main window's services, which its import job gets.
  JobServices& services = services_;
  services.papers.getResourceLink = [&](const CString& no, CString& link) {
    link = ("http://cdn/p/" + (no == "701" ? md5 : std::string(32, 'f')) + ".zip").c_str();
    return true;
  };
  services.papers.getFileMD5 = [](const CString&) { return CString(); };
  services.papers.insertFileMD5 = [&](const CString& no, const CString&) {
    std::lock_guard<std::mutex> lock(recordLock);
    recorded.push_back(std::string("insert ") + no.GetString());
    return 1;
  };
  services.papers.updateFileMD5 = [](const CString&, const CString&) { return 1; };
  services.papers.clearPaperNew = [](const CString&) {};
  services.papers.reloadPaper = [](const CString&) {};
  SetOpenFileChooser([&](const OpenFileRequest&, std::vector<std::string>& out) {
    out = {good, bad};
    return true;
  });

  EXPECT_EQ(::SendMessage(main_, 1212, 0, 0), 1);
  for (int i = 0; i < 1000 && import_.calls.size() < 2; ++i) {
    ui_.PumpUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ui_.PumpUntilIdle();
  ASSERT_EQ(import_.calls.size(), 2u);
  EXPECT_EQ(import_.calls[0], "ShowImportProgress 2");
  EXPECT_EQ(import_.calls[1], "ShowImportFailList 702");
  EXPECT_FALSE(ProgressOpen());
  std::lock_guard<std::mutex> lock(recordLock);
  EXPECT_EQ(recorded, std::vector<std::string>{"insert 701"});
}

}  // namespace
