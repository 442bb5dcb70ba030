// Acquisition of version-2 papers from the fake file host: check, download with progress, the
// file-host retry, MD5 and trailer, unzip, import into the tables and the stored reader.
#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

#include "client/core/program_config.h"
#include "client/core/download_file_thread.h"
#include "client/core/window_openers_front.h"
#include "client/core/job_services.h"
#include "tests/client/core/testutil/inbox.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/db/testutil/db_fixture.h"
#include "client/paper/paper_download_mgr.h"
#include "client/paper/paper_util.h"
#include "tests/client/paper/testutil/v2_paper.h"
#include "client/server/curl_ex.h"
#include "platform/win/clock.h"
#include "tools/fakeservice/http_server.h"

namespace {

using testutil::Inbox;
using testutil::WaitUntil;

class AcquireTest : public DbFixture {
 protected:
  void SetUp() override {
    DbFixture::SetUp();
    config_.Update([this](ProgramConfig& c) { c.dataFolder = (dir_ + "/data").c_str(); });
    mainWindow_.Set(inbox_.hwnd);
    served_ = paperfix::BuildV2(v2test::Paper());
    server_.AddRoute("GET", "/pkg/*", [this](const fake::Request& r) {
      std::string host = r.Header("Host");
      bool cdn = host.rfind("cdn.", 0) == 0;
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[(cdn ? "cdn:" : "file:") + r.path];
      fake::Reply reply;
      reply.contentType = "application/octet-stream";
      reply.delayMs = slow_ ? 1500 : 0;
      if (cdn && cdnDown_) return fake::Reply::Text(503, "down");
      auto it = served_.files.find(r.path);
      if (it == served_.files.end()) return fake::Reply::Text(404, "none");
      reply.body = damaged_ == r.path ? it->second + "x" : it->second;
      return reply;
    });
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    WaitUntil([] { return GetPaperDownloadMgr().InFlight() == 0; });
    server_.Stop();
    mainWindow_.Set(nullptr);
    DbFixture::TearDown();
  }
  void SaveRow(const std::string& pubNo, const std::string& base) {
    ResourceDetailRow row = v2test::Row(pubNo, served_.structs, base);
    ASSERT_GE(CResourceDetailTable::saveRow(&row), 0);
  }
  std::string Base(bool cdnHost = false) const {
    return "http://" + std::string(cdnHost ? "cdn.localhost" : "127.0.0.1") + ":" + std::to_string(server_.Port());
  }
  int Requests(const std::string& kind) {
    std::lock_guard<std::mutex> lock(mutex_);
    int n = 0;
    for (auto& [key, count] : requests_) {
      if (key.rfind(kind, 0) == 0) n += count;
    }
    return n;
  }
  // Acquires in the PPR check mode and waits for its end: the done message's lParam.
  long AcquireAndWait(const char* pubNo) {
    inbox_.got.clear();
    JobServices services = Services();
    services.papers.states = &states_;  // the test's run's paper state cache
    EXPECT_EQ(GetPaperDownloadMgr().Acquire(inbox_.hwnd, pubNo, 3, "", "", {}, services, Openers()), 0);
    EXPECT_TRUE(inbox_.WaitFor(WM_PAPER_DONE));
    auto done = inbox_.Of(WM_PAPER_DONE);
    return done.empty() ? -1 : static_cast<long>(done[0].lParam);
  }

  // The services of an acquisition: the run's configuration (its data folder) and nothing else.
  JobServices Services() const {
    JobServices services;
    services.requests.config = &config_;
    return services;
  }

  // The run's configuration, whose data folder the packages unpack under.
  ProgramConfigRecord config_;
  RecordingOpeners frames_;
  Inbox inbox_;
  // The run's main window's record (the inbox while the test runs) the openers carry.
  MainWindowRecord mainWindow_;
  PaperStateCache states_;  // the test's run's paper state cache, handed to its acquisitions
  WindowOpeners Openers() { return WindowOpeners(&frames_, &mainWindow_); }
  paperfix::V2Served served_;
  fake::HttpServer server_;
  std::mutex mutex_;
  std::map<std::string, int> requests_;
  std::atomic<bool> cdnDown_{false};
  std::atomic<bool> slow_{false};
  std::string damaged_;
};

TEST_F(AcquireTest, DownloadsUnzipsImportsAndKeepsTheReader) {
  SaveRow("900", Base());
  ASSERT_EQ(AcquireAndWait("900"), 0) << Log();
  const int packages = static_cast<int>(served_.files.size());
  EXPECT_EQ(Requests("file:"), packages);
  // Progress never reaches 100 before the end and ends near it.
  auto progress = inbox_.Of(WM_PAPER_PROGRESS);
  ASSERT_FALSE(progress.empty());
  for (auto& p : progress) EXPECT_LE(p.lParam, 99);
  EXPECT_EQ(progress.back().lParam, 99);
  EXPECT_EQ(progress.back().wParam, 900u);

  EXPECT_EQ(Text("select Publish_no || ':' || Paper_mc || ':' || Score_max || ':' || Lev2_mc from Paper"),
            "900:Paper V2:20.0:Unit 1");
  EXPECT_EQ(Text("select group_concat(Item_order || '=' || PublishID || '/' || Item_mc, ' ') from Item"),
            "1=r7_0/mainitem 2=r7_1/subitem 3=r7_2/subitem 4=r7_3/subitem 5=r8_1/subitem 6=r9_1/subitem");
  EXPECT_EQ(Text("select group_concat(Serial || '=' || PublishID, ' ') from ItemCtrl"),
            "1=r7_0 2=r7_1 3=r8_1 4=r7_2 5=r7_3");
  // Word content: r7 and r9 from Content.json (no or an empty "value" code).
  EXPECT_EQ(Text("select group_concat(Publishid || '=' || Content, ' ') from Word"),
            "r7_1=read aloud r7_2=read aloud r7_3=read aloud r8_1= r9_1=word three");
  EXPECT_EQ(Text("select group_concat(EntityID || '_' || [Order] || ':' || Answer || ':' || MaxScore, ' ') "
                 "from ScoreForChoose"),
            "r8_1:A:2.0 r8_2:B:2.0 r8_3:C:2.0");
  EXPECT_EQ(Int("select count(*) from ScoreForChoose_HW"), 3);

  auto reader = GetPaperDownloadMgr().GetReader("900");
  ASSERT_TRUE(reader);
  CString path, page, data, materials;
  ASSERT_TRUE(reader->GetPprPath(2, path));
  EXPECT_EQ(testutil::ReadText(win::ResolvePath(path.str())), "ppr one");
  EXPECT_TRUE(reader->GetItemView(1, page, data, materials));
  EXPECT_FALSE(GetPaperDownloadMgr().GetReader("unknown"));

  // Every package intact: no download, no progress; the import replaces the rows under a new
  // PaperID when another paper took the next one in between.
  Exec("insert into Paper(PaperID, Publish_no) values(2, 'other')");
  ASSERT_EQ(AcquireAndWait("900"), 0);
  EXPECT_EQ(Requests("file:"), packages);
  EXPECT_TRUE(inbox_.Of(WM_PAPER_PROGRESS).empty());
  EXPECT_EQ(Text("select group_concat(PaperID) from Paper where Publish_no = '900'"), "3");
  EXPECT_EQ(Int("select count(*) from Item"), 6);
}

// The wrongbook lists a set before the student ever opened its list: its structure (the mistaken
// item alone, or every item with the mistaken one last) becomes the paper's row and a correction
// is acquired with it. Then the list stores the paper's own structure and the paper opens from it
// in the same run: each place holds its own item, id and text, in the set's order, and each
// content folder its own package (the folders are named by place in the structure).
TEST_F(AcquireTest, AWrongbookCorrectionNeverTurnsThePaperIntoAnotherOne) {
  paperfix::V2Paper paper = v2test::Paper();
  paper.templates.resize(1);  // one template: contents c1 (r7, a repeated reading) and c2 (r8, a choice)
  {
    std::lock_guard<std::mutex> lock(mutex_);
    served_ = paperfix::BuildV2(paper);
  }
  using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;
  Json structs(cJSON_Parse(served_.structs.c_str()), &cJSON_Delete);
  const cJSON* listed = cJSON_GetArrayItem(structs.get(), 0);
  ASSERT_NE(listed, nullptr);
  // The wrongbook's "struct" of the set: its contents in the given order, the last kept per unit.
  auto wrongbookStruct = [&](const char* pubNo, const std::vector<int>& order) {
    Json set(cJSON_CreateObject(), &cJSON_Delete);
    cJSON_AddStringToObject(set.get(), "set_id", pubNo);
    cJSON_AddStringToObject(set.get(), "set_name", "Paper V2");
    cJSON_AddItemToObject(set.get(), "template", cJSON_Duplicate(cJSON_GetObjectItem(listed, "template"), true));
    cJSON* contents = cJSON_AddArrayToObject(set.get(), "contents");
    for (int i : order) {
      cJSON* c = cJSON_Duplicate(cJSON_GetArrayItem(cJSON_GetObjectItem(listed, "contents"), i), true);
      if (i == order.back()) cJSON_ReplaceItemInObject(c, "min_unit", cJSON_CreateNumber(2));
      cJSON_AddItemToArray(contents, c);
    }
    char* text = cJSON_PrintUnformatted(set.get());
    std::string out = text;
    cJSON_free(text);
    return out;
  };
  const struct Case {
    const char* name;
    const char* pubNo;
    std::vector<int> order;
    const char* entity;     // the mistaken unit
    const char* corrected;  // the items the correction opens (null: not looked at; the template
                            // names both items, so a structure of one opens none)
  } cases[] = {
      {"the second item alone", "931", {1}, "r8_1", nullptr},
      {"every item, the first mistaken and listed last", "932", {1, 0}, "r7_1", "r7_1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Exec("delete from Word; delete from ScoreForChoose");  // kept by item id: the cases share them
    const std::string paperOf = std::string("(select PaperID from Paper where Publish_no = '") + c.pubNo + "')";
    ResourceDetailRow mistake = v2test::Row(c.pubNo, "", Base());
    mistake.Struct = wrongbookStruct(c.pubNo, c.order).c_str();
    ASSERT_GE(CResourceDetailTable::saveRow(&mistake), 0);
    inbox_.got.clear();
    GetPaperDownloadMgr().Acquire(inbox_.hwnd, c.pubNo, 2, "", "9101", {c.entity}, Services(), Openers());
    ASSERT_TRUE(inbox_.WaitFor(WM_PAPER_DONE));
    ASSERT_EQ(inbox_.Of(WM_PAPER_DONE).at(0).lParam, 0) << Log();
    if (c.corrected != nullptr) {
      EXPECT_EQ(Text("select group_concat(PublishID) from Item where Item_mc = 'subitem' and PaperID = " + paperOf),
                c.corrected);
    }

    // The list's row replaces the wrongbook's; the paper opens from the list.
    SaveRow(c.pubNo, Base());
    ASSERT_EQ(AcquireAndWait(c.pubNo), 0) << Log();
    EXPECT_EQ(Text("select group_concat(Item_order || '=' || PublishID || '/' || Item_mc, ' ') from Item where PaperID = " +
                   paperOf),
              "1=r7_0/mainitem 2=r7_1/subitem 3=r7_2/subitem 4=r7_3/subitem 5=r8_1/subitem");
    // Each place's text is its own item's: r7 reads aloud, r8 is the choice with its answers.
    EXPECT_EQ(Text("select group_concat(Publishid || '=' || Content, ' ') from Word where Publishid in "
                   "(select PublishID from Item where PaperID = " + paperOf + ")"),
              "r7_1=read aloud r7_2=read aloud r7_3=read aloud r8_1=");
    EXPECT_EQ(Text("select group_concat(EntityID || '_' || [Order] || ':' || Answer, ' ') from ScoreForChoose "
                   "where EntityID = 'r8'"),
              "r8_1:A r8_2:B r8_3:C");
    ResourceDetailRow row;
    CResourceDetailTable::getRowByPubNo(c.pubNo, &row, "", true, "");
    PaperV2::PaperStruct listedPaper;
    CPaperV2Acquire::ReadDescription(row, config_.Get().dataFolder, listedPaper);
    for (std::size_t n = 0; n < paper.templates[0].contents.size(); ++n) {
      const auto& content = *listedPaper.templates[0]->contents[n];
      for (const auto& [name, bytes] : paper.templates[0].contents[n].files) {
        EXPECT_EQ(testutil::ReadText(win::ResolvePath((content.folder + "\\" + name.c_str()).str())), bytes)
            << content.name.str() << "/" << name << " is not its own package's";
      }
    }
  }
}

TEST_F(AcquireTest, OnlyMissingPackagesAreFetchedAndTheCdnFallsBackOnce) {
  SaveRow("900", Base(true));
  cdnDown_ = true;
  ASSERT_EQ(AcquireAndWait("900"), 0) << Log();
  const int packages = static_cast<int>(served_.files.size());
  EXPECT_EQ(Requests("cdn:"), packages);
  EXPECT_EQ(Requests("file:"), packages);  // one retry each, on the file host
  EXPECT_NE(Log().find("[paperv2 acquire failed], change cdn to file, url->http://file.localhost:"), std::string::npos);

  // One content package and its folder go missing: only it is fetched again.
  cdnDown_ = false;
  auto paper = std::make_shared<PaperV2::PaperStruct>();
  ResourceDetailRow row;
  CResourceDetailTable::getRowByPubNo("900", &row, "", true, "");
  CPaperV2Acquire::ReadDescription(row, config_.Get().dataFolder, *paper);
  auto& content = *paper->templates[0]->contents[1];
  win::RemoveFile(win::ResolvePath(content.zipPath.str()));
  states_.Clear();
  EXPECT_EQ(CPaperV2Acquire::CheckPaper(states_, config_.Get().dataFolder, "900", false), 1);
  ASSERT_EQ(AcquireAndWait("900"), 0);
  EXPECT_EQ(Requests("cdn:"), packages + 1);
  auto progress = inbox_.Of(WM_PAPER_PROGRESS);
  EXPECT_FALSE(progress.empty());
}

TEST_F(AcquireTest, DamagedPackageOrDamagedFilesFail) {
  SaveRow("950", Base());
  damaged_ = served_.files.begin()->first;  // its MD5 no longer matches its name
  EXPECT_EQ(AcquireAndWait("950"), 1);
  EXPECT_NE(Log().find("Download fail"), std::string::npos);
  EXPECT_NE(Log().find("[paperv2 acquire failed] localpath->"), std::string::npos);
  EXPECT_EQ(Int("select count(*) from Paper"), 0);
  EXPECT_FALSE(GetPaperDownloadMgr().GetReader("950"));
  // Neither the damaged package nor a failed transfer stays in the paper folder.
  auto paper = std::make_shared<PaperV2::PaperStruct>();
  ResourceDetailRow stored;
  CResourceDetailTable::getRowByPubNo("950", &stored, "", true, "");
  CPaperV2Acquire::ReadDescription(stored, config_.Get().dataFolder, *paper);
  auto zipOf = [&](const std::string& served) {
    for (auto& tpl : paper->templates) {
      if (tpl->url.str().find(served) != std::string::npos) return tpl->zipPath.str();
      for (auto& c : tpl->contents) {
        if (c->url.str().find(served) != std::string::npos) return c->zipPath.str();
      }
    }
    return std::string();
  };
  const std::string damagedZip = zipOf(damaged_);
  ASSERT_FALSE(damagedZip.empty()) << damaged_;
  EXPECT_FALSE(win::PathExists(damagedZip));
  damaged_.clear();
  cdnDown_ = true;
  served_.files.erase(served_.files.begin());  // neither host has it now
  states_.Clear();
  EXPECT_EQ(AcquireAndWait("950"), 1);
  EXPECT_FALSE(win::PathExists(damagedZip)) << "nothing of a failed transfer";

  // A set id that is not a plain name fails the paper.
  ResourceDetailRow row = v2test::Row("../x", served_.structs, Base());
  CResourceDetailTable::saveRow(&row);
  EXPECT_EQ(AcquireAndWait("../x"), 1);
  EXPECT_NE(Log().find("set id is not a plain name: ../x"), std::string::npos);
}

TEST_F(AcquireTest, FailingImportKeepsTheEarlierCopy) {
  SaveRow("900", Base());
  ASSERT_EQ(AcquireAndWait("900"), 0);
  int paperId = Int("select PaperID from Paper where Publish_no = '900'");
  Exec("drop table Word");  // every later Word insert fails
  EXPECT_EQ(AcquireAndWait("900"), 1);
  EXPECT_EQ(Int("select PaperID from Paper where Publish_no = '900'"), paperId);
  EXPECT_EQ(Int("select count(*) from Item"), 6);
  EXPECT_EQ(Int("select count(*) from ScoreForChoose"), 3);
}

TEST_F(AcquireTest, ParallelLimitOfTheMainWindowRows) {
  for (const char* no : {"901", "902", "903", "904", "905"}) SaveRow(no, Base());
  slow_ = true;
  auto& mgr = GetPaperDownloadMgr();
  EXPECT_EQ(mgr.Acquire(inbox_.hwnd, "901", 3, "", "", {}, Services(), Openers()), 0);
  EXPECT_EQ(mgr.Acquire(inbox_.hwnd, "902", 3, "", "", {}, Services(), Openers()), 0);
  EXPECT_EQ(mgr.InFlight(), 2);
  // The third runs in the background.
  EXPECT_EQ(mgr.Acquire(inbox_.hwnd, "903", 0, "", "", {}, Services(), Openers()), 0);
  EXPECT_EQ(mgr.InFlight(), 3);
  // The fourth is refused.
  EXPECT_EQ(mgr.Acquire(inbox_.hwnd, "904", 0, "", "", {}, Services(), Openers()), 0);
  EXPECT_EQ(mgr.InFlight(), 3);
  // Other modes are never refused.
  EXPECT_EQ(mgr.Acquire(inbox_.hwnd, "905", 2, "", "", {}, Services(), Openers()), 0);
  EXPECT_EQ(mgr.InFlight(), 4);
  int warnings = 0;
  for (auto& c : frames_.calls) {
    if (c.name != "ShowWarning") continue;
    ++warnings;
    EXPECT_EQ(c.text, "只能同时下载3套试题, 请稍后再试");
    EXPECT_EQ(c.b, 2000);
  }
  EXPECT_EQ(warnings, 1);
  slow_ = false;
  ASSERT_TRUE(WaitUntil([&] { return mgr.InFlight() == 0; }));
  // The background paper reported its end to the main window (the inbox).
  ASSERT_TRUE(inbox_.WaitFor(WM_PAPER_DONE));
  EXPECT_EQ(Int("select count(*) from Paper where Publish_no in ('901','902','903','905')"), 4);
  EXPECT_EQ(Int("select count(*) from Paper where Publish_no = '904'"), 0);
}

// The download window of windows that open a paper themselves: a real window, remembered in the
// download state as the factory's is, that closes with the lParam of the done message.
class DownloadFrames : public RecordingOpeners {
 public:
  int ShowDownload(HWND, const std::string& paperId) override {
    downloads.push_back(paperId);
    Inbox window;
    DownloadState::downloadWindow = window.hwnd;
    window.WaitFor(WM_PAPER_DONE);
    auto done = window.Of(WM_PAPER_DONE);
    for (auto& p : window.Of(WM_PAPER_PROGRESS)) percents.push_back(static_cast<int>(p.lParam));
    return done.empty() ? -1 : static_cast<int>(done[0].lParam);
  }
  int ShowConfirm(HWND, const std::string& text, const std::string& b1, const std::string& b2, int, int, int) override {
    confirms.push_back(text + "|" + b1 + "|" + b2);
    if (onConfirm) onConfirm();
    return confirmAnswer;
  }
  std::vector<std::string> downloads, confirms;
  std::vector<int> percents;
  int confirmAnswer = 1;
  std::function<void()> onConfirm;
};

TEST_F(AcquireTest, RetryInTheDownloadWindowRunsAgainWithoutTheExtraList) {
  DownloadFrames frames;
  SaveRow("960", Base());
  damaged_ = served_.files.begin()->first;
  // The first attempt fails on the damaged package; the retry finds it repaired.
  frames.onConfirm = [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    damaged_.clear();
  };
  int result =
      GetPaperDownloadMgr().Acquire(inbox_.hwnd, "960", 1, "", "", {"r8_2"}, Services(), WindowOpeners(&frames));
  EXPECT_EQ(result, 1);
  ASSERT_EQ(frames.confirms.size(), 1u);
  EXPECT_EQ(frames.confirms[0], "{g 1}获取试题失败, 请重试{/g}|重试|取消");
  EXPECT_EQ(frames.downloads.size(), 2u);
  for (int p : frames.percents) EXPECT_LE(p, 100);
  // Without the list every item was imported.
  ASSERT_TRUE(WaitUntil([] { return GetPaperDownloadMgr().InFlight() == 0; }));
  EXPECT_EQ(Int("select count(*) from Item where PaperID = (select PaperID from Paper where Publish_no = '960')"), 6);
}

TEST_F(AcquireTest, FetchWithTheRetryBox) {
  struct ScriptedFrames : public RecordingOpeners {
    int ShowDownload(HWND, const std::string&) override { return results.at(shown++); }
    int ShowConfirm(HWND, const std::string& text, const std::string&, const std::string&, int, int, int) override {
      texts.push_back(text);
      return answer;
    }
    std::vector<int> results;
    std::size_t shown = 0;
    std::vector<std::string> texts;
    int answer = 1;
  };
  struct Case {
    const char* name;
    std::vector<int> results;
    int answer;
    bool ok;
    std::vector<std::string> texts;
  } cases[] = {
      {"ready", {0}, 1, true, {}},
      {"stopped by the user", {1}, 1, false, {}},
      {"download failed, retried", {-1, 0}, 1, true, {"{g 1}下载失败, 请重试{/g}"}},
      {"unpacking failed, given up", {-2}, 0, false, {"{g 1}解压失败, 请重试{/g}"}},
      {"other failure", {-5}, 0, false, {""}},
  };
  for (const Case& c : cases) {
    ScriptedFrames frames;
    frames.results = c.results;
    frames.answer = c.answer;
    EXPECT_EQ(CPaperUtil::AskRetryOnFailure(inbox_.hwnd, "970", false, Services(), WindowOpeners(&frames)), c.ok)
        << c.name;
    EXPECT_EQ(frames.texts, c.texts) << c.name;
  }
  // A homework of an exam type needs no paper.
  Exec("insert into homeworklist(HomeworkID, Set_ID, Type) values('hw1', '970', 3)");
  EXPECT_TRUE(CPaperUtil::PrepareHomeworkPaper(inbox_.hwnd, "hw1", JobServices(), Openers()));
}

// A window that opens a paper itself (mode 1) waits in the loading window until the paper is
// ready; one that is not ready opens nothing and tells the student why, the log saying so; a
// loading window closed by another task's close while the paper is still prepared is shown again
// and the paper opens.
TEST_F(AcquireTest, APaperNotReadyBehindTheLoadingWindowTellsTheStudentWhy) {
  // The loading window runs until a close reaches it; the first `stray` shows end at once with 0
  // (a close meant for another window).
  struct LoadingFrames : public RecordingOpeners {
    std::mutex lock;
    std::condition_variable changed;
    bool open = false, closed = false;
    int code = 0, stray = 0;
    HWND OpenLoadingWindow() override {
      std::lock_guard<std::mutex> g(lock);
      return open ? reinterpret_cast<HWND>(1) : nullptr;
    }
    int ShowLoading(HWND, int, int) override {
      Record({"ShowLoading"});
      std::unique_lock<std::mutex> g(lock);
      if (stray > 0) {
        --stray;
        return 0;
      }
      open = true;
      closed = false;
      const bool ended = changed.wait_for(g, std::chrono::seconds(30), [this] { return closed; });
      open = false;
      return ended ? code : -1;
    }
    int CloseLoading(int result) override {
      std::lock_guard<std::mutex> g(lock);
      code = result;
      closed = true;
      changed.notify_all();
      return 0;
    }
    std::vector<std::string> Warnings() const {
      std::vector<std::string> out;
      for (const Call& c : Snapshot()) {
        if (c.name == "ShowWarning") out.push_back(c.text);
      }
      return out;
    }
  };
  SaveRow("900", Base());
  ASSERT_EQ(AcquireAndWait("900"), 0) << Log();  // every package on the disk
  ResourceDetailRow empty = v2test::Row("901", "", Base());  // no package description
  ASSERT_GE(CResourceDetailTable::saveRow(&empty), 0);
  const struct Case {
    const char* name;
    const char* paper;
    int stray;
    int synced;  // the score synchronisation's result
    int opened;  // Acquire's result
    std::vector<std::string> warnings;
    const char* logged;
  } cases[] = {
      {"ready", "900", 0, 0, 1, {}, nullptr},
      {"closed early by another task", "900", 1, 0, 1, {}, "closed before the paper was ready, shown again"},
      {"scores refused", "900", 0, -1, 0, {"分数同步失败, 请重试"}, "paper 900 not opened: its scores were not synchronised"},
      {"packages not prepared", "901", 0, 0, 0, {"获取试题失败, 请重试"}, "paper 901 not opened: its packages could not be prepared"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadingFrames frames;
    frames.stray = c.stray;
    JobServices services = Services();
    services.scores.syncPaperScores = [&c](const CString&, const CString&) { return c.synced; };
    EXPECT_EQ(GetPaperDownloadMgr().Acquire(inbox_.hwnd, c.paper, 1, "", "", {}, services, WindowOpeners(&frames)),
              c.opened);
    EXPECT_EQ(frames.Warnings(), c.warnings);
    if (c.logged != nullptr) EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
    EXPECT_TRUE(WaitUntil([] { return GetPaperDownloadMgr().InFlight() == 0; }));
  }
}

// A listener that never comes alive: the worker gives up after the bound, with OnFail.
class DeadListener : public IPaperV2Listener {
 public:
  int OnStart(int) override { return 0; }
  void OnSuccess() override { ++successes; }
  void OnProgress(float) override {}
  void OnFail() override { ++failures; }
  bool IsAlive() override { return false; }
  std::atomic<int> successes{0}, failures{0};
};

TEST_F(AcquireTest, ListenerNeverAliveFailsAfterTheBound) {
  SaveRow("900", Base());
  win::ManualClock clock(1000);
  win::SetClock(&clock);
  auto listener = std::make_shared<DeadListener>();
  CPaperV2Performer performer("900", "", {}, listener, &states_, config_.Get().dataFolder);
  ASSERT_TRUE(performer.Prepare());
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    performer.Run();
    finished = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(finished);
  clock.Advance(CPaperDownloadMgr::kListenerWaitMs);
  worker.join();
  win::SetClock(nullptr);
  EXPECT_EQ(listener->failures, 1);
  EXPECT_EQ(listener->successes, 0);

  // A stopping manager ends the wait too.
  std::atomic<bool> stopping{false};
  CPaperV2Performer second("900", "", {}, listener, &states_, config_.Get().dataFolder);
  second.SetStopCheck([&] { return stopping.load(); });
  ASSERT_TRUE(second.Prepare());
  std::thread w2([&] { second.Run(); });
  stopping = true;
  w2.join();
  EXPECT_EQ(listener->failures, 2);
}

}  // namespace
