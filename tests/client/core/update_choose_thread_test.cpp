// Grading of choice answers: the five modes, malformed entries, duplicate ids, the
// confirmation for empty answers and the message to the item window found by title.
#include "client/core/update_choose_thread.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>

#include "client/core/choose_scores.h"
#include "client/core/job_services.h"
#include "tests/client/core/testutil/jobs.h"
#include "client/core/vek_global.h"
#include "platform/win/window.h"

namespace {

using namespace jobs_test;

// What updateChoice last received for one key: the answer text as stored and the points given.
struct Stored {
  std::string choose;
  double score;
};

// Replaces the choice tables with in-memory maps and counters, reached through callbacks in the
// services. A job can run on a second thread, so the callbacks that record results lock the mutex;
// tests read the results once the job has ended.
class GradingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "GradingTestWindow";
    // Runs for every test in the process. After the first, the class already exists and the call
    // fails harmlessly, so its result is not checked.
    RegisterClass(&wc);
    // Created without a title, so a search for an item window by title does not match it.
    main_ = Make(nullptr);
    mainRecord_.Set(main_);
    services_.mainWindow = &mainRecord_;
    JobServices& s = services_;
    s.tables.getChoiceRow = [this](const CString& pubNo, const CString& entity, const CString& order, ChoiceRow& out) {
      EXPECT_EQ(pubNo, "P1");
      // Rows are keyed as entity_order, such as "11_1"; returning false for an absent key is how
      // an unknown question is simulated.
      auto it = table_.find(std::string(entity.GetString()) + "_" + order.GetString());
      if (it == table_.end()) return false;
      out = it->second;
      return true;
    };
    s.tables.updateChoice = [this](const ChoiceRow& row) {
      std::lock_guard<std::mutex> lock(m_);
      // A later update of the same key overwrites the earlier one, so the upload counter is what
      // would reveal a question stored twice.
      updates_[std::string(row.EntityID.GetString()) + "_" + row.Order.GetString()] = {row.Choose.GetString(),
                                                                                        row.Score};
      EXPECT_EQ(row.IsUpdated, 1);
      EXPECT_EQ(row.HomeworkID, "H9");
      EXPECT_EQ(row.MistakeID, "M3");
      EXPECT_FALSE(row.RecordTime.IsEmpty());
    };
    s.tables.queueChoiceUpload = [this](const ChoiceRow&) {
      std::lock_guard<std::mutex> lock(m_);
      ++uploads_;
    };
    s.tables.syncChooseToHistory = [this](const CString& hw) {
      std::lock_guard<std::mutex> lock(m_);
      EXPECT_EQ(hw, "H9");
      ++historyCopies_;
    };
    Row("11", "1", "B", 5);
    Row("11", "2", "A", 3);
    // The slash separates accepted answers. "  Hello,   world " earns the 2 points through the
    // second one, despite its capital letter, extra spaces and the different comma.
    Row("12", "1", "x/hello， world", 2);
    Row("13", "1", "A", 1);
    Row("14", "1", "it's", 4);
  }
  void TearDown() override {
    // Some tests destroy a window themselves while its handle stays in this list; destroying it
    // again just fails.
    for (HWND w : windows_) DestroyWindow(w);
  }
  HWND Make(const char* title) {
    HWND w = CreateWindowEx(0, "GradingTestWindow", title, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(w);
    return w;
  }
  void Row(const char* entity, const char* order, const char* answer, double max) {
    ChoiceRow r;
    r.ItemID = 100 + static_cast<int>(table_.size());
    r.EntityID = entity;
    r.Order = order;
    r.Answer = answer;
    r.MaxScore = max;
    table_[std::string(entity) + "_" + order] = r;
  }
  CUpdateChooseThread* Job(int mode, const char* answers) {
    auto* job = new CUpdateChooseThread(services_.tables);
    job->mode = mode;
    job->answerText = answers;
    job->paperPubNo = "P1";
    job->homeworkId = "H9";
    job->mistakeId = "M3";
    job->mainWindow = services_.mainWindow;
    return job;
  }
  // Removes and returns all messages waiting for one window. It must run on the thread that
  // created the window, since PeekMessage sees only the calling thread's queue.
  static std::vector<MSG> Take(HWND w) {
    std::vector<MSG> got;
    MSG m;
    while (PeekMessage(&m, w, 0, 0, PM_REMOVE)) got.push_back(m);
    return got;
  }

  LogCapture log_;
  Scratch runtime_;
  // Declared after the scratch folder because it takes its path from there.
  ScopedEnv runtimeEnv_{"XDG_RUNTIME_DIR", runtime_.path()};
  HWND main_ = nullptr;
  // The run's main window's record the services carry.
  MainWindowRecord mainRecord_;
  std::vector<HWND> windows_;
  std::map<std::string, ChoiceRow> table_;
  std::mutex m_;
  std::map<std::string, Stored> updates_;
  int uploads_ = 0;
  int historyCopies_ = 0;
  // The grading job's services: the fixture's choice table and its records.
  JobServices services_;
};

TEST_F(GradingTest, ModesMalformedEntriesAndDuplicates) {
  // In mode 0 an entry is entity_order_choice. 11_1_2 means letter B and earns 5, 11_2_0 stores an
  // empty answer with 0, 11_1 lacks the choice and is logged, and 99_1_1 has no row, so two
  // updates remain.
  struct Case {
    const char* name;
    // Mode 2 ignores outer spaces but not case: " A " earns 3, "b" earns 0. Mode 3 decodes %27
    // before it stores and compares. Mode 4 ignores the row's reference answer: B for 11_1 earns 0
    // although the row says B. The stored text keeps its spaces.
    int mode;
    const char* answers;
    std::map<std::string, Stored> expected;
    // Null where no log line is checked. The log is not cleared between cases, so a line given
    // here must not also come from an earlier case.
    const char* logLine;
  } cases[] = {
      {"choice list", 0, "11_1_2,11_2_0,11_1,99_1_1",
       {{"11_1", {"B", 5}}, {"11_2", {"", 0}}}, "invalid format for choose return : 11_1"},
      {"accepted answers", 1, R"([{"id":"12_1","answer":"  Hello,   world "}])",
       {{"12_1", {"  Hello,   world ", 2}}}, nullptr},
      {"exact text, case matters", 2, R"([{"id":"11_1","answer":"b"},{"id":"11_2","answer":" A "}])",
       {{"11_1", {"b", 0}}, {"11_2", {" A ", 3}}}, nullptr},
      {"percent-encoded", 3, R"([{"id":"14_1","answer":"it%27s"}])", {{"14_1", {"it's", 4}}}, nullptr},
      {"A is right", 4, R"([{"id":"13_1","answer":" A"},{"id":"11_1","answer":"B"}])",
       {{"13_1", {" A", 1}}, {"11_1", {"B", 0}}}, nullptr},
      {"first of duplicate ids", 2, R"([{"id":"11_1","answer":"B"},{"id":"11_1","answer":"C"}])",
       {{"11_1", {"B", 5}}}, nullptr},
      {"id without _", 2, R"([{"id":"111","answer":"B"},{"id":"11_1","answer":"B"}])", {{"11_1", {"B", 5}}},
       "Invalid id, id=111"},
      {"not JSON", 1, "{oops", {}, "No answer!"},
  };
  for (const Case& c : cases) {
    updates_.clear();
    uploads_ = 0;
    historyCopies_ = 0;
    Job(c.mode, c.answers)->Execute();
    // The size has to be compared before the loop: indexing the map below inserts a missing key as
    // an empty answer with score 0, which could pass for an expected wrong answer.
    EXPECT_EQ(updates_.size(), c.expected.size()) << c.name;
    for (const auto& [key, want] : c.expected) {
      EXPECT_EQ(updates_[key].choose, want.choose) << c.name << " " << key;
      EXPECT_DOUBLE_EQ(updates_[key].score, want.score) << c.name << " " << key;
    }
    EXPECT_EQ(uploads_, static_cast<int>(c.expected.size())) << c.name;
    // The history copy is made once per run, even when the answers could not be parsed and no row
    // was stored.
    EXPECT_EQ(historyCopies_, 1) << c.name;
    if (c.logLine) {
      EXPECT_NE(log_.Text().find(c.logLine), std::string::npos) << c.name;
    }
  }
  EXPECT_TRUE(Take(main_).empty()) << "no item window: nothing posted";
}

TEST_F(GradingTest, ItemWindowIsToldByItsTitle) {
  HWND special = Make("NorvaneVek中学-专项训练");
  // Execute runs on the test's own thread here, so its message is already waiting when the call
  // returns.
  Job(0, "11_1_2")->Execute();
  std::vector<MSG> got = Take(special);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, 1135u);
  EXPECT_EQ(got[0].lParam, 1);
  // Removed before the next window is made, so that the following job cannot find this one by its
  // title.
  DestroyWindow(special);

  // The symbol item window's choice items: told that their answers are stored.
  HWND symbol = Make("NorvaneVek中学-音标练习-练习页");
  Job(0, "11_1_2")->Execute();
  got = Take(symbol);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, 1172u);
  DestroyWindow(symbol);

  HWND sync = Make("NorvaneVek中学-听说同步");
  // The result is true only when the answers are all right: B matches 11_1, but C does not match
  // the A of 11_2, and an empty list counts as false.
  struct Case {
    const char* answers;
    bool result;
  } cases[] = {{R"([{"id":"11_1","answer":"B"}])", true},
               {R"([{"id":"11_1","answer":"B"},{"id":"11_2","answer":"C"}])", false},
               {"[]", false}};
  for (const Case& c : cases) {
    Job(2, c.answers)->Execute();
    got = Take(sync);
    ASSERT_EQ(got.size(), 1u) << c.answers;
    EXPECT_EQ(got[0].message, 1175u);
    // The message carries a pointer to a heap-allocated bool that the receiver owns, hence the
    // delete after reading it.
    bool* flag = reinterpret_cast<bool*>(got[0].wParam);
    EXPECT_EQ(*flag, c.result) << c.answers;
    delete flag;
  }
}

TEST_F(GradingTest, EmptyAnswerAsksForConfirmation) {
  HWND practice = Make("NorvaneVek中学-练习模式");
  const char* answers = R"([{"id":"11_1","answer":"B"},{"id":"11_2","answer":""}])";
  for (bool submit : {false, true}) {
    updates_.clear();
    CUpdateChooseThread* job = Job(2, answers);
    // Execute blocks until the confirmation is answered, so it needs its own thread while this one
    // plays the main window.
    std::thread worker([job] { job->Execute(); });
    CUpdateChooseThread* asked = nullptr;
    // Waits at most 500 * 10 ms, about five seconds, for the question to arrive.
    for (int i = 0; i < 500 && !asked; ++i) {
      for (const MSG& m : Take(main_)) {
        if (m.message == 1178u) asked = reinterpret_cast<CUpdateChooseThread*>(m.wParam);
      }
      if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(asked, job);
    EXPECT_EQ(asked->GetTargetWindow(), practice);
    // Must come before the join, because the worker waits for this answer and would otherwise not
    // end.
    asked->SetConfirmResult(submit);
    // After the join the worker has finished, so the maps can be read without the mutex and its
    // messages have been posted.
    worker.join();
    std::vector<MSG> got = Take(practice);
    if (submit) {
      EXPECT_EQ(updates_.size(), 2u);
      EXPECT_DOUBLE_EQ(updates_["11_2"].score, 0) << "the empty answer is wrong";
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].message, 1172u);
    } else {
      EXPECT_TRUE(updates_.empty()) << "cancel stores nothing";
      EXPECT_TRUE(got.empty()) << "cancel posts nothing";
    }
  }
}

TEST_F(GradingTest, UnansweredConfirmationEndsAsCancelOnceTheMainWindowCloses) {
  // No item window exists in this test, yet the empty answer still leads to a question sent to the
  // main window.
  CUpdateChooseThread* job = Job(3, R"([{"id":"14_1","answer":""}])");
  std::thread worker([job] { job->Execute(); });
  bool asked = false;
  for (int i = 0; i < 500 && !asked; ++i) {
    for (const MSG& m : Take(main_)) asked = asked || m.message == 1178u;
    if (!asked) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(asked);
  // Nobody answers the question: the loss of the main window is what must end the wait. The call
  // belongs on this thread, as a window can be destroyed only by the thread that created it.
  DestroyWindow(main_);
  worker.join();
  EXPECT_TRUE(updates_.empty());
  // A cancelled run skips the history copy too, unlike a run that merely stores no rows.
  EXPECT_EQ(historyCopies_, 0);
}

TEST(ChooseEntryTest, ResetOfASectionQueuesZeroScores) {
  LogCapture log;
  std::vector<ChoiceRow> queued;
  JobServices s;
  s.tables.getItemIdsOfSection = [](int secId) { return secId == 5 ? std::vector<int>{1, 2, 3} : std::vector<int>{}; };
  s.tables.getItemRow = [](int id, ItemInfo& out) {
    // Item 2 has no row and is skipped with a log line, leaving two of the three items to be
    // queued.
    if (id == 2) return false;
    out.ItemID = id;
    out.PaperID = 7;
    out.SecID = 5;
    // "E1_3" splits into entity E1 and order 3. The id of item 3 has no separator, so its row is
    // still queued, but with both parts empty and a log line.
    out.PublishID = id == 1 ? "E1_3" : "nounderscore";
    return true;
  };
  s.tables.queueChoiceUpload = [&](const ChoiceRow& row) { queued.push_back(row); };

  ChooseScores::resetChooseScoreBySecForBackend(6, "H", "M", s);
  EXPECT_TRUE(queued.empty());
  EXPECT_EQ(log.Text(), "") << "a section without items logs nothing";

  ChooseScores::resetChooseScoreBySecForBackend(5, "H", "M", s);
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0].EntityID, "E1");
  EXPECT_EQ(queued[0].Order, "3");
  EXPECT_EQ(queued[0].Score, 0);
  EXPECT_EQ(queued[0].IsUpdated, 1);
  EXPECT_EQ(queued[0].HomeworkID, "H");
  EXPECT_EQ(queued[0].MistakeID, "M");
  EXPECT_EQ(queued[1].EntityID, "");
  EXPECT_EQ(queued[1].Order, "");
  EXPECT_EQ(log.Count("CItemTable::getItemRowByID, itemid(2) not found"), 1u);
  EXPECT_EQ(log.Count("parse publishid fail, itemid=3,pulish_id=nounderscore"), 1u);
}

TEST(ChooseEntryTest, AnswerTypesMapToModes) {
  std::mutex m;
  std::vector<CString> seen;
  JobServices s;
  // Each mode reads the answers differently; the reference answer "A" tells them apart.
  s.tables.getChoiceRow = [](const CString&, const CString&, const CString&, ChoiceRow& out) {
    out.ItemID = 1;
    out.Answer = "A";
    out.MaxScore = 1;
    return true;
  };
  // Collects the stored answers under the mutex, as the posted jobs may call this from other
  // threads.
  s.tables.updateChoice = [&](const ChoiceRow& row) {
    std::lock_guard<std::mutex> lock(m);
    seen.push_back(row.Choose);
  };
  ChooseScores::GetChooseScore("P", "", "1_1_1", 1, "", s);                           // mode 0: letter A
  ChooseScores::PostUpdateChoose(3, R"([{"id":"1_1","answer":"x%41"}])", "P", "", 4, "", s);  // mode 3: decoded
  // The first argument is 3 as in the call above, so the type makes the difference: 4 led to mode
  // 3, while 6 leaves mode 0 and 1_1_2 is read as letter B.
  ChooseScores::PostUpdateChoose(3, "1_1_2", "P", "", 6, "", s);                       // type 6: mode 0 stays
  // The posted jobs may finish after the calls return, so this waits up to five seconds for three
  // answers. The inner scope frees the mutex before each sleep and before it is locked again
  // below.
  for (int i = 0; i < 500; ++i) {
    {
      std::lock_guard<std::mutex> lock(m);
      if (seen.size() == 3) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard<std::mutex> lock(m);
  // Sorted because the order in which the jobs finish is not fixed.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<CString>{"A", "B", "xA"}));
}

}  // namespace
