// The word list, detail and share handlers against the fake word service: a unit's groups and
// counts, the detail window's three word lists, a spoken word's score reported and written back,
// and a unit's word list opened behind the loading window (1299 or the toast).
#include "client/practice/Word/word_handlers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "client/core/window_openers_front.h"
#include "client/core/main_wnd_records.h"
#include "client/core/message_window.h"
#include "client/core/study_context.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/vek_global.h"
#include "client/core/window_messages.h"
#include "client/db/word_prac_hist_table.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tests/platform/win/testutil/fn_window.h"
#include "tests/client/practice/Word/testutil/word_session.h"
#include "tools/fakeservice/word_routes.h"

namespace {

using fake::ServiceReply;

// The loading window's contract without a window: ShowLoading waits (bounded) for the code
// CloseLoading gives from the pool job.
struct ModalLoading : RecordingOpeners {
  // Guards closed and code, which the test thread reads in ShowLoading while a pool job writes
  // them in CloseLoading.
  std::mutex m;
  std::condition_variable cv;
  // A one-shot latch: CloseLoading sets it and the ShowLoading that consumes it clears it, so a
  // close that comes before the wait starts is kept, not lost.
  bool closed = false;
  int code = 0;
  // Records the call first, so that it is listed even when the wait runs out. timeoutMs is only
  // recorded; the wait has its own bound of 30 seconds, after which -1 is returned in place of a
  // close code.
  int ShowLoading(HWND, int mode, int timeoutMs) override {
    calls.push_back({"ShowLoading", "", mode, timeoutMs});
    std::unique_lock<std::mutex> lock(m);
    // The predicate covers both a close that has already happened, where the wait returns at once,
    // and a spurious wake-up, where it goes on waiting.
    if (!cv.wait_for(lock, std::chrono::seconds(30), [this] { return closed; })) return -1;
    // Cleared under the lock so that the next ShowLoading waits for its own close; left set, a
    // second load would return at once with the code of the first.
    closed = false;
    return code;
  }
  // Flag and code change under one lock, so the waiter that sees closed also sees the code
  // belonging to it.
  int CloseLoading(int result) override {
    std::lock_guard<std::mutex> lock(m);
    closed = true;
    code = result;
    cv.notify_all();
    return result;
  }
};

// The ids go both into the word and into its nested ex, so code reading either place finds the
// same word. The material id stays 0 where a test only counts.
WordPracData Word(int id, int grasp, int materialId = 0) {
  WordPracData w;
  w.id = id;
  w.grasp = grasp;
  w.material_id = materialId;
  w.ex.id = id;
  w.ex.material_id = materialId;
  return w;
}

class WordHandlersTest : public NetFixture {
 protected:
  // The test's run's study context, handed to the list handler.
  CStudyContext study_;
  void SetUp() override {
    NetFixture::SetUp();
    CMessageWindow::Instance();
    routes_ = wordtest::StartWordSession(*service_, session_, resourceRows_, "http://files");
  }
  // The order matters: pool jobs may still be talking to the service, so they finish first; then
  // the server stops, and only then are the routes it serves from released.
  void TearDown() override {
    EXPECT_TRUE(WordJobs::WaitIdle());
    server_.Stop();
    routes_.reset();
    NetFixture::TearDown();
  }

  WordStores stores_;
  std::unique_ptr<fake::WordRoutes> routes_;
};

TEST_F(WordHandlersTest, ListHandlerCountsTheUnitItWasBuiltWith) {
  {
    CWordListHandler empty(stores_.list, study_);
    // Starting at -1 shows that an empty store makes CountWords write zeros, not leave its outputs
    // alone.
    int notMastered = -1, total = -1;
    empty.CountWords(notMastered, total);
    EXPECT_EQ(notMastered, 0);
    EXPECT_EQ(total, 0);
  }
  stores_.list.Replace({WordListCatalog{1, "A", {Word(1, 0), Word(2, 1)}},
                                     WordListCatalog{2, "B", {Word(3, 0)}}},
                                    7, {});
  CWordListHandler handler(stores_.list, study_);
  // Words 1 and 3 are the two with grasp 0, so a handler reading the live store would now count 0
  // not mastered. The 2 expected below shows it works on what it took when it was built.
  stores_.list.MarkGrasped({1, 3});  // later changes are not seen
  int notMastered = 0, total = 0;
  handler.CountWords(notMastered, total);
  EXPECT_EQ(total, 3);
  EXPECT_EQ(notMastered, 2);
  std::vector<WordPracData> words;
  handler.GetUnmasteredWords(words);
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0].id, 1);
  EXPECT_EQ(words[1].id, 3);
  // Emptied so that the 3 below comes from GetAllWords alone, whether it appends or replaces.
  words.clear();
  handler.GetAllWords(words);
  EXPECT_EQ(words.size(), 3u);

  // The unit's name: its row's, else the study context's; in progress while a saved question is
  // unfinished.
  WordStructRow row;
  row.ID = 7;
  row.Name = "Unit 7";
  ASSERT_EQ(CWordStructTable::insertRow(row), 1);
  handler.SetUnit(7);
  EXPECT_EQ(handler.GetUnitId(), 7);
  EXPECT_EQ(handler.GetUnitName(), "Unit 7");
  UnitItem unit;
  unit.unit_id = 8;
  unit.unit_name = "第八单元";
  // Unit 8 gets no row in the table, so its name can only come from the study context.
  study_.AddOrReplaceUnit(unit);
  handler.SetUnit(8);
  EXPECT_EQ(handler.GetUnitName(), "第八单元");
  study_.ClearUnits();

  EXPECT_FALSE(handler.IsUnitInProgress());
  // Both are saved under 8, the unit the handler was last set to. One finished question leaves the
  // unit not in progress; adding one whose Finish was never set turns the answer to true.
  WordPracHistRow done, open;
  done.QuesID = 1;
  done.Finish = 1;
  open.QuesID = 2;
  CWordPracHistTable::saveQuestions({done}, 8, 0, 0);
  EXPECT_FALSE(handler.IsUnitInProgress());
  CWordPracHistTable::saveQuestions({open}, 8, 1, 0);
  EXPECT_TRUE(handler.IsUnitInProgress());
}

TEST_F(WordHandlersTest, DetailHandlerListsByKind) {
  // Word id 1 is in both catalogs with different material ids, 51 and 91, so the material id of
  // the loaded entry tells which catalog it came from.
  stores_.list.Replace({WordListCatalog{1, "A", {Word(1, 0, 51), Word(2, 0, 52)}},
                                     WordListCatalog{2, "B", {Word(3, 0, 53), Word(1, 1, 91)}}},
                                    7, {});
  WordExData r1, r2;
  r1.material_id = 61;
  r1.content = "one";
  r2.material_id = 62;
  r2.content = "two";
  stores_.structure.SetWords({r1, r2});
  auto page = std::make_shared<WordNotebookData_Group>();
  ASSERT_EQ(WordUtil::SetNotebookWords(requests_, {5101, 5102, 5103}, 1), 0);
  ASSERT_EQ(WordUtil::RequestNewNotebook(requests_, 0, 20, "", page), 0);
  ASSERT_EQ(page->items.size(), 3u);

  // What the ids mean depends on the kind: word ids for "WordList" (3 gives material 53), material
  // ids for "WordResult" (70 matches nothing and is dropped), and unused for "NewNotebook", which
  // takes the page. The last case shows that the kind is matched with its case: "wordlist" loads
  // nothing, though ids 1 and 2 exist.
  const struct {
    const char* kind;
    std::vector<int> ids;
    std::vector<int> materials;  // the entries' material ids in position order
  } cases[] = {
      {"WordList", {3, 1, 99}, {53, 51}},  // id 1 from the first catalog only; 99 skipped
      {"WordResult", {62, 61, 70}, {62, 61}},
      {"NewNotebook", {}, {5103, 5102, 5101}},  // the page's order: newest first
      {"wordlist", {1, 2}, {}},
  };
  for (const auto& c : cases) {
    CWordDetailHandler handler(stores_);
    handler.LoadWords(page, c.ids, c.kind, {{61, 1}});
    // Fatal on purpose: the loop below looks up one entry for each expected material.
    ASSERT_EQ(handler.Count(), static_cast<int>(c.materials.size())) << c.kind;
    for (size_t i = 0; i < c.materials.size(); ++i) {
      auto entry = handler.GetEntryAt(static_cast<int>(i));
      ASSERT_NE(entry, nullptr) << c.kind;
      EXPECT_EQ(entry->material_id, c.materials[i]) << c.kind;
      EXPECT_EQ(entry->position, static_cast<int>(i)) << c.kind;
      EXPECT_EQ(handler.GetEntry(c.materials[i]), entry) << c.kind;
    }
  }
  CWordDetailHandler result(stores_);
  result.LoadWords(nullptr, {61, 62}, "WordResult", {{61, 1}});
  // The last argument of LoadWords maps material ids to the collect mark; 62 is absent from it and
  // reads 0.
  EXPECT_EQ(result.GetEntry(61)->collect, 1);
  EXPECT_EQ(result.GetEntry(62)->collect, 0);
  EXPECT_EQ(result.GetWordExData(62).content, "two");
  // An unknown material id gives an empty record, recognised by its material id of 0.
  EXPECT_EQ(result.GetWordExData(99).material_id, 0);
}

TEST_F(WordHandlersTest, ReportedScoresReachTheListOrTheNotebookPage) {
  CString msg;
  ASSERT_EQ(WordUtil::RequestWordList(requests_, 1, msg, stores_.list), 0);
  CWordDetailHandler list(stores_);
  list.SetRequestServices(requests_);
  list.LoadWords(nullptr, {101, 102}, "WordList", {});
  ScoreReport report;
  report.materialId = 5101;
  report.point = 85.5;
  report.recordLink = "http://rec/a.wav";
  report.audioFileUrl = "http://cdn/a.ogg";
  report.xmlFileUrl = "http://cdn/a.xml";
  ASSERT_EQ(list.ReportScore(report, false), 0);
  // The newest call is the one just sent. The entry for material 5101 knows its word id, so 101
  // goes out and material_id stays empty; the point is written with two decimals, 85.5 as "85.50".
  fake::ServiceCall call = service_->Calls("g/word/score-report").back();
  EXPECT_EQ(call.Param("word_id"), "101");
  EXPECT_EQ(call.Param("material_id"), "");
  EXPECT_EQ(call.Param("point"), "85.50");
  EXPECT_EQ(list.GetEntry(5101)->xml_link, "http://cdn/a.xml");
  // Copied after the report, since a copy taken earlier could not show the score written back. The
  // list's link takes recordLink, not the audio file's address.
  const auto catalogs = stores_.list.CopyCatalogs();
  EXPECT_DOUBLE_EQ(catalogs[0].words[0].point, 85.5);
  EXPECT_EQ(catalogs[0].words[0].link, "http://rec/a.wav");

  // A result's word goes by its word id too.
  ASSERT_EQ(WordUtil::RequestWordStruct(requests_, {103}, msg, stores_.structure), 0);
  CWordDetailHandler result(stores_);
  result.SetRequestServices(requests_);
  result.LoadWords(nullptr, {5103}, "WordResult", {});
  report.materialId = 5103;
  ASSERT_EQ(result.ReportScore(report, false), 0);
  EXPECT_EQ(service_->Calls("g/word/score-report").back().Param("word_id"), "103");
  EXPECT_EQ(service_->Calls("g/word/score-report").back().Param("material_id"), "");

  // A notebook word has no word id: the material id goes, the page's item takes the score.
  ASSERT_EQ(WordUtil::SetNotebookWords(requests_, {5102}, 1), 0);
  auto page = std::make_shared<WordNotebookData_Group>();
  ASSERT_EQ(WordUtil::RequestNewNotebook(requests_, 0, 20, "", page), 0);
  CWordDetailHandler notebook(stores_);
  notebook.SetRequestServices(requests_);
  notebook.LoadWords(page, {}, "NewNotebook", {});
  report.materialId = 5102;
  report.point = 70;
  ASSERT_EQ(notebook.ReportScore(report, false), 0);
  call = service_->Calls("g/word/score-report").back();
  EXPECT_EQ(call.Param("word_id"), "");
  EXPECT_EQ(call.Param("material_id"), "5102");
  EXPECT_DOUBLE_EQ(page->items[0]->point, 70);
  EXPECT_EQ(page->items[0]->link, "http://rec/a.wav");
  EXPECT_DOUBLE_EQ(stores_.list.CopyCatalogs()[0].words[1].point, 0) << "the list is untouched";

  // A failed report changes nothing; a material id without entry sends nothing.
  service_->Script("g/word/score-report", {ServiceReply::Error(500, "down")});
  // Differs from the 70 stored before, so a score written in spite of the error would show.
  report.point = 10;
  EXPECT_EQ(notebook.ReportScore(report, false), -1);
  EXPECT_DOUBLE_EQ(page->items[0]->point, 70);
  EXPECT_DOUBLE_EQ(notebook.GetEntry(5102)->point, 70);
  // Counted after the failed report, which did reach the service; an unchanged count then proves
  // that the unknown material id sent nothing.
  const size_t sent = service_->Calls("g/word/score-report").size();
  jobs_test::LogCapture log;
  report.materialId = 4242;
  EXPECT_EQ(notebook.ReportScore(report, false), -1);
  EXPECT_EQ(service_->Calls("g/word/score-report").size(), sent);
  EXPECT_EQ(log.Count("fail to find materialid [4242]"), 1u);

  notebook.SetNotebookAsync(5102, 0);
  // The request runs as a pool job, so the service's calls can be read only once the pool is idle.
  ASSERT_TRUE(WordJobs::WaitIdle());
  EXPECT_EQ(service_->Calls("g/word/add-new").back().Param("material_id"), "[5102]");
}

class WordShareTest : public WordHandlersTest {
 protected:
  void SetUp() override {
    WordHandlersTest::SetUp();
    // Assigned before MakeWindow, which is given the address of fn_ and may deliver messages
    // during creation.
    fn_ = [this](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
      if (m == WM_OPEN_WORD_LIST) {
        // The message carries a heap object in its WPARAM and the receiver owns it: unique_ptr
        // frees it after the unit id has been copied out.
        std::unique_ptr<MainWndMsgParam> request(reinterpret_cast<MainWndMsgParam*>(w));
        opened.push_back(request->wordContext.unitId);
        return 0;
      }
      return DefWindowProc(h, m, w, l);
    };
    main_ = wintest::MakeWindow(&fn_);
    mainWindow_.Set(main_);
  }
  void TearDown() override {
    DestroyWindow(main_);
    WordHandlersTest::TearDown();
  }
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const auto& c : frames_.calls)
      if (c.name == "ShowWarning") out.push_back(c.text);
    return out;
  }

  ModalLoading frames_;
  // The run's main window's handle the handler reads through its openers (the loading window's owner).
  MainWindowRecord mainWindow_;
  // Holds the addresses of the two members above, so they are declared first and live longer.
  const WindowOpeners openers_{&frames_, &mainWindow_};
  wintest::Handler fn_;
  HWND main_ = nullptr;
  std::vector<int> opened;
};

TEST_F(WordShareTest, OpenWordListOpensTheListWindowOrWarns) {
  service_->Script("g/set/material-res",
                   {ServiceReply::Ok(R"({"batch":[{"material_id":"5201","res_id":"RES-5201","mark_type":"read_word"}]})")});
  CWordShareHandler share(stores_.list, openers_, requests_);
  // Blocks in ModalLoading::ShowLoading until the pool job calls CloseLoading, and succeeds with
  // 0.
  EXPECT_EQ(share.OpenWordList(2), 0);
  // Lets the main window's handler run, which fills opened; a message still in the queue would not
  // be counted.
  wintest::Pump();
  EXPECT_EQ(opened, std::vector<int>{2});
  EXPECT_EQ(stores_.list.GetUnitId(), 2);
  EXPECT_EQ(Int("select count(*) from PPRResMtl where MaterialID='5201' and resid='RES-5201'"), 1);
  EXPECT_TRUE(Warnings().empty());

  service_->Script("g/set/word-list", {ServiceReply::Error(500, "down")});
  // A second load on the same ModalLoading: it must wait for its own close code, as the 0 left
  // from the first would hide the failure.
  EXPECT_NE(share.OpenWordList(3), 0);
  wintest::Pump();
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(Warnings(), std::vector<std::string>{"数据异常, 请重试"});
  EXPECT_EQ(stores_.list.GetUnitId(), 2) << "a failed load keeps the list";
}

}  // namespace
