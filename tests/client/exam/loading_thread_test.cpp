// The history file loading job against the fake service's file host: which entries download,
// what lands in the score table, the result file parsed and removed, and the loading window's
// close code for every way a run ends.
#include "client/exam/loading_thread.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "client/core/window_openers_front.h"
#include "client/core/vek_global.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "platform/win/window.h"
#include "tools/fakeservice/file_host.h"

namespace {

// Records the codes the loading window is closed with.
class LoadingRecorder : public IWindowOpeners {
 public:
  int ShowLoading(HWND, int, int) override { return -1; }
  int CloseLoading(int code) override {
    // The code comes from the job while the test thread polls Codes(), so both sides take the
    // lock.
    std::lock_guard<std::mutex> lock(m);
    codes.push_back(code);
    return 0;
  }
  void CloseTransLayoutFrame() override {}
  int ShowScoreBestTips(HWND, int, double, bool) override { return 0; }
  void ShowWarning(HWND, int, const std::string&, int, int, int) override {}
  void ShowTranslationGuide(HWND) override {}
  // Returns a copy made under the lock, so a caller can compare the list while a late close is
  // still being recorded.
  std::vector<int> Codes() {
    std::lock_guard<std::mutex> lock(m);
    return codes;
  }
  std::mutex m;
  std::vector<int> codes;
};

// The result tests compare against these numbers: the word's 4.5, the fluency of 4.25 and the
// total of 4.1. Change them together with the expected texts.
const char* kChapterXml =
    "<?xml version=\"1.0\"?><xml_result><read_chapter version=\"7.1\"><rec_paper><read_chapter "
    "accuracy_score=\"3.5\" fluency_score=\"4.25\" integrity_score=\"5\" total_score=\"4.1\">"
    "<sentence><word content=\"apple\" total_score=\"4.5\"/></sentence>"
    "</read_chapter></rec_paper></read_chapter></xml_result>";

class LoadingThreadTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    ::SetMessageBoxPresenter([this](HWND, const std::string& text, const std::string&, UINT) {
      // Borrows the recorder's mutex to guard boxes_, since the warning may be raised off the test
      // thread.
      std::lock_guard<std::mutex> lock(loading_.m);
      boxes_.push_back(text);
      return IDOK;
    });
    // Both download flags start at 0, so a 1 read back later can only come from the job.
    for (int id : {11, 12, 13}) {
      Exec("insert into Item (ItemID, PaperID, SecID, Category) values (" + std::to_string(id) +
           ", 1, 2, 'read_chapter')");
      Exec("insert into HistoryScore (PaperID, SecID, ItemID, IsRecordDownload, IsXmlDownload) values (1, 2, " +
           std::to_string(id) + ", 0, 0)");
    }
    files_.AddFile("/r/12.wav", "RIFF-bytes");
    files_.AddFile("/x/13.xml", kChapterXml);
    files_.AddFile("/x/bad.xml", "<not a result");
    files_.AddFile("/missing", "", fake::FileOptions{404});
  }
  // The presenter captures this fixture, so it is removed before the fixture goes away.
  void TearDown() override {
    ::SetMessageBoxPresenter(nullptr);
    NetFixture::TearDown();
  }
  std::string Url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(server_.Port()) + path; }
  // Joins four fields with the byte 1: item id, address, name prefix and kind. Entry(12, u, "p12",
  // "record") gives 12, u, p12 and record with that byte between them.
  static CString Entry(int id, const std::string& url, const char* pubId, const char* kind) {
    CString e;
    e.Format("%d%c%s%c%s%c%s", id, 1, url.c_str(), 1, pubId, 1, kind);
    return e;
  }
  // Posts the entries to the pool and waits (bounded) until the job closed the loading window.
  void Run(const std::vector<CString>& entries) {
    JobServices::Tables tables;
    tables.homeworkScoreTables = &homeworkTables_;  // the run's switch (the database fixture's)
    (new CLoadingThread(JobServices::Scores(), WindowOpeners(&loading_), tables))->Post(entries);
    // On a timeout Run returns without failing by itself; the code list is then still empty and
    // each test's comparison with it fails. The tests read tables and folders straight after Run,
    // so they rely on the close coming after those writes.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (loading_.Codes().empty() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<std::string> Files(const std::string& kind) {
    std::vector<std::string> names;
    for (const std::string& n : win::ListFolder(dir_ + "/userdata/" + kind)) names.push_back(n);
    return names;
  }

  LoadingRecorder loading_;
  fake::FileHost files_{server_};
  std::vector<std::string> boxes_;
};

TEST_F(LoadingThreadTest, EmptyListLogsSizeZeroAndClosesWithMinusOne) {
  Run({});
  // Comparing the whole list also proves that the window was closed just once.
  EXPECT_EQ(loading_.Codes(), std::vector<int>{-1});
  EXPECT_NE(Log().find("Start download file, vec size=0"), std::string::npos);
  EXPECT_NE(Log().find("PostRequest(CLoadingThread)"), std::string::npos);
}

TEST_F(LoadingThreadTest, OnlyTheDownloadedEntryIsMarkedAndTheWindowClosesWithZero) {
  // A signed address: its signature never reaches the log.
  Run({Entry(11, Url("/missing"), "p11", "record"),
       Entry(12, Url("/r/12.wav?Expires=1&Signature=sig-secret"), "p12", "record")});
  // The 404 on the first entry neither stops the run nor spoils its code: one stored file out of
  // two is enough for 0.
  EXPECT_EQ(loading_.Codes(), std::vector<int>{0});
  EXPECT_EQ(Int("select IsRecordDownload from HistoryScore where ItemID=11"), 0);
  EXPECT_EQ(Int("select IsRecordDownload from HistoryScore where ItemID=12"), 1);
  const std::string name = Text("select RecordFile from HistoryScore where ItemID=12");
  // The stored name is the prefix, an underscore and 14 more characters, here 4 + 14 = 18.
  ASSERT_EQ(name.size(), std::string("p12_").size() + 14) << name;
  EXPECT_EQ(name.rfind("p12_", 0), 0u);
  EXPECT_EQ(Files("record"), std::vector<std::string>{name});
  // The line is counted for both entries, the 404 included, so it does not tell a success from a
  // failure.
  EXPECT_EQ(Count(Log(), "Download File Completed"), 2);
  EXPECT_EQ(Log().find("sig-secret"), std::string::npos);
  EXPECT_NE(Log().find("/r/12.wav?Expires=1&Signature=***"), std::string::npos);
}

TEST_F(LoadingThreadTest, MalformedEntryWarnsStopsAndStillClosesTheWindow) {
  CString threeFields;
  // Id, address and prefix only; the fourth field, the kind, is absent.
  threeFields.Format("11%c%s%cp11", 1, Url("/r/12.wav").c_str(), 1);
  // The second entry is well formed and would download, so its zero count below shows that the run
  // stopped at the first.
  Run({threeFields, Entry(12, Url("/r/12.wav"), "p12", "record")});
  EXPECT_EQ(loading_.Codes(), std::vector<int>{-1});
  EXPECT_EQ(boxes_, std::vector<std::string>{"CLoadingThread::Execute()参数错误"});
  EXPECT_EQ(files_.DownloadCount("/r/12.wav"), 0);
  EXPECT_EQ(Int("select IsRecordDownload from HistoryScore where ItemID=12"), 0);
}

TEST_F(LoadingThreadTest, ResultFilesStoreWordsAndSubScoresAndAreRemoved) {
  Run({Entry(13, Url("/x/13.xml"), "p13", "xml"), Entry(12, Url("/x/bad.xml"), "p12", "xml")});
  EXPECT_EQ(loading_.Codes(), std::vector<int>{0});
  EXPECT_EQ(Int("select IsXmlDownload from HistoryScore where ItemID=13"), 1);
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the 4 would
  // join \x01. The score 4.5 is stored with two decimals, as 4.50.
  EXPECT_EQ(Text("select WordList from HistoryScore where ItemID=13"), "apple\x01" "4.50");
  EXPECT_EQ(Text("select Fluency from HistoryScore where ItemID=13"), "4.25");
  EXPECT_EQ(Text("select RawEngineScore from HistoryScore where ItemID=13"), "4.1");
  // Downloaded but unparsable: marked, nothing stored.
  EXPECT_EQ(Int("select IsXmlDownload from HistoryScore where ItemID=12"), 1);
  // ifnull lets the check pass for a null column as well as an empty one.
  EXPECT_EQ(Text("select ifnull(WordList, '') from HistoryScore where ItemID=12"), "");
  // The unparsable file has to be gone too, not just the one whose scores were stored.
  EXPECT_TRUE(Files("xml").empty());
}

TEST_F(LoadingThreadTest, EntriesThatWouldLeaveTheirFolderOrNameAnotherSchemeAreSkipped) {
  // Each entry is bad in one field: the prefix climbs a folder, the kind does, or the address is
  // not http. The first two point at a file the host does serve, so a count of 0 means they were
  // dropped before any request. With nothing downloaded the code is -1.
  Run({Entry(11, Url("/r/12.wav"), "../x", "record"), Entry(11, Url("/r/12.wav"), "p11", "..\\wav"),
       Entry(11, "file:///etc/passwd", "p11", "record")});
  EXPECT_EQ(loading_.Codes(), std::vector<int>{-1});
  EXPECT_EQ(files_.DownloadCount("/r/12.wav"), 0);
  EXPECT_EQ(Int("select IsRecordDownload from HistoryScore where ItemID=11"), 0);
}

}  // namespace
