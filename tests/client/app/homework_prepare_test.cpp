// The homework services the start-up wires into the pages, against the fake service: the homework
// tab's list and counts, the page load on the pool, a work item's refresh and composition, the
// essay columns, the use-time start and end, and the preparations before a homework opens.
#include "client/app/app_context.h"
#include "client/app/homework_prepare.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "client/app/homework_windows.h"
#include "client/core/frame_state.h"
#include "client/core/homework_time.h"
#include "client/db/essay_table.h"
#include "client/db/homework_context.h"
#include "client/db/homework_list.h"
#include "client/mainframe/homework_wnd_controller.h"
#include "client/mainframe/main_frame_wnd.h"
#include "client/mainframe/module_entries.h"
#include "client/mainframe/module_work.h"
#include "client/mainframe/work_item_opener.h"
#include "client/practice/Word/word_data.h"
#include "client/server/homework_list_load.h"
#include "client/server/homework_struct.h"
#include "tests/client/core/testutil/recording_openers.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/homework_routes.h"
#include "tests/client/server/testutil/signed_requests.h"

namespace {

using fake::ServiceReply;

// Counts the loading window's closes (the pool's worker closes it).
struct LoadingCloses : RecordingOpeners {
  // The pool's worker writes both fields while the test thread polls them, so they are atomic.
  // lastCode starts at -100, a code no preparation in these tests closes with, so reading 0 later
  // proves that a close really happened.
  std::atomic<int> closes{0};
  std::atomic<int> lastCode{-100};
  int CloseLoading(int code) override {
    // The code is stored before the counter rises. A thread that sees closes above 0 therefore
    // also sees the code that belongs to that close; the other order could show the count with the
    // previous code.
    lastCode = code;
    ++closes;
    return 0;
  }
};

// Runs the installed homework services of one AppContext against the fake service on a real test
// database. The tests call either the static feeds, as the pages do, or the steps in context_, and
// then check the tables, the shared records and the calls the service received.
class HomeworkServicesTest : public NetFixture {
 protected:
  AppContext context_;  // the run's context of the test (the badge's counts)
  // The account row, openers, token and request services are filled in first and
  // InstallHomeworkServices runs last, so the install finds a complete context. A new service the
  // install reads has to be set above that call.
  void SetUp() override {
    NetFixture::SetUp();
    ResourceRow account;
    account.ID = "e1";
    account.ResID = "r1";
    account.ClassName = "二班";
    context_.resourceRows.SetCurrentUserInfo(account);
    routes_ = std::make_unique<fake::HomeworkRoutes>(*service_);
    context_.openers = WindowOpeners(&frames_);  // what the start-up hands the homework services
    // The run's request services: the signed request with the run's session and resource rows.
    context_.session.SetToken("tok");
    context_.services.requests = SignedRequests(&context_.session, &context_.resourceRows);
    context_.services.requests.homeworkPage = &context_.homeworkPage;  // as the job services' install does
    InstallHomeworkServices(context_);
  }
  // The server stops before the routes go, so no request can still reach a route that is being
  // destroyed. The feeds are static members: without the resets, what the install put there for
  // this test's context_ would still be there when the next test starts.
  void TearDown() override {
    server_.Stop();
    routes_.reset();
    context_.feeds.homeworkNewCount.store(0);
    context_.feeds.homeworkSecondCount.store(0);
    HomeworkPageFeeds::Reset();
    WorkItemFeeds::Reset();
    ModuleEntryFeeds::Reset();
    ModuleWorkFeeds::Reset();
    NetFixture::TearDown();
  }
  // Adds one homework to the fake service under the given status. Homework("1", 0) yields id "1",
  // set_id "s-1", complete 0.000000 and use_time 40; the set id and the 40 are what the refresh
  // and timing test looks for later.
  void Homework(const char* id, double complete, int status = 1) {
    std::string json = std::string(R"({"id":")") + id + R"(","set_id":"s-)" + id + R"(","complete":)" +
                       std::to_string(complete) + R"(,"use_time":40})";
    routes_->Add({status, "data", json});
  }

  std::unique_ptr<fake::HomeworkRoutes> routes_;
  LoadingCloses frames_;
};

TEST_F(HomeworkServicesTest, TabListAndCountsComeFromTheService) {
  Homework("1", 0);
  Homework("2", 0, 2);
  routes_->SetOvertimeCount(2);
  // Of the two homeworks only the one with status 1 reaches the table, hence one row. The list
  // request alone already sets both badge counts: 1 from the listed homework and 2 from the
  // overtime count set above. The separate counts request runs only afterwards.
  EXPECT_TRUE(RequestHomeworkListNow(context_.services.requests, context_.run.homeworkToDo));
  EXPECT_EQ(Int("select count(*) from homeworklist"), 1);
  EXPECT_EQ(context_.feeds.homeworkNewCount.load(), 1);  // the badge's counts of the first to-do page
  EXPECT_EQ(context_.feeds.homeworkSecondCount.load(), 2);
  EXPECT_TRUE(RequestHomeworkCountsNow(context_.services.requests, context_.run.homeworkToDo));
  // Only the list path is made to fail, and both requests then answer false, so the counts depend
  // on that path as well.
  service_->Script("g/homework/list", {ServiceReply::Error(500, "down")});
  EXPECT_FALSE(RequestHomeworkListNow(context_.services.requests, context_.run.homeworkToDo));
  EXPECT_FALSE(RequestHomeworkCountsNow(context_.services.requests, context_.run.homeworkToDo));
  service_->Script("g/homework/list", {});
}

TEST_F(HomeworkServicesTest, TheEssayOpenerReadsTheEssaysTaskAndTopics) {
  // The listed row has a name but no topics. The service answers with the different name "other",
  // so the test can tell a merge from an overwrite: the topics are added while the stored name
  // wins.
  EssayRow listed;
  listed.EssayID = "E1";
  listed.Name = "A Day Out";
  ASSERT_EQ(EssayTbl::AddEssay(listed), 1);
  service_->Script("m/composition/info",
                   {ServiceReply::Ok(R"({"name":"other","description":"Choose one.","instruction":"80 words",)"
                                     R"("total_point":100,"children":[{"id":"E11","description":"A park."},)"
                                     R"({"id":"E12","description":"A museum."}]})")});
  const HomeworkSteps& steps = context_.homeworkSteps;
  ASSERT_TRUE(steps.getEssayInfo);
  steps.getEssayInfo("E1");
  ASSERT_EQ(service_->Calls("m/composition/info").size(), 1u);
  EXPECT_EQ(service_->Calls("m/composition/info").back().Param("composition_id"), "E1");
  EssayRow stored;
  ASSERT_GT(EssayTbl::GetEssay("E1", stored), 0);
  // The two children of the reply become HasChild 1 and a comma-separated list of their ids in the
  // order of the reply.
  EXPECT_EQ(stored.HasChild, 1);
  EXPECT_EQ(std::string(stored.ChildIDList), "E11,E12");
  EXPECT_EQ(std::string(stored.Name), "A Day Out") << "the listed name stays";
}

TEST_F(HomeworkServicesTest, PageLoadRunsOnThePoolAndClosesTheLoadingWindow) {
  for (int i = 0; i < 12; ++i) Homework(std::to_string(i).c_str(), 0);
  ASSERT_TRUE(HomeworkPageFeeds::postLoad);
  // The offset counts pages, not items: with twelve homeworks and a limit of 10, offset 1 leaves
  // the last two. The time 1709251200 is 19783 times 86400 seconds, a midnight in UTC, and it
  // reaches the service as date and time text without a shift to another zone.
  HomeworkPageFeeds::postLoad(1, 1, 0, 10, "1709251200");
  // The load finishes on a pool thread, so the test polls for the close, with a limit of 20
  // seconds that turns a lost close into a failed assertion instead of a hang. The steady clock
  // keeps the limit independent of changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (frames_.closes.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(frames_.closes.load(), 1);
  EXPECT_EQ(frames_.lastCode.load(), 0);
  const fake::ServiceCall call = service_->Calls("g/homework/list").back();
  EXPECT_EQ(call.Param("offset"), "1");
  EXPECT_EQ(call.Param("limit"), "10");
  EXPECT_EQ(call.Param("min_end_time"), "2024-03-01 00:00:00");
  HomeworkContext& g = context_.homeworkPage;
  // The worker fills this page context on its own thread, so its fields are read under its lock,
  // as any other reader must do.
  vek::MutexLock lock(g.lock);
  EXPECT_EQ(g.offset, 1);
  EXPECT_EQ(g.status, 1);
  EXPECT_EQ(g.items.size(), 2u);  // the second page of twelve
}

TEST_F(HomeworkServicesTest, WorkItemRefreshEssayColumnsAndTiming) {
  Homework("7", 0);
  HomeworkContext fetched;
  // One refresh has two results: the homework goes into the context passed in, and its row goes
  // into the local list, where the next line finds the set id.
  ASSERT_EQ(WorkItemFeeds::refreshHomework("7", fetched), 0);
  ASSERT_EQ(fetched.items.size(), 1u);
  EXPECT_EQ(HomeworkList::GetHomework("7").SetID, "s-7");

  // Column and Order are SQL keywords and need the brackets. The row has no name, so the service's
  // "n" is stored below; the essay opener's test shows the opposite case, where a listed name is
  // kept.
  ASSERT_EQ(Exec("insert into essay (EssayID, [Column], [Order]) values ('c1', '记叙文', 1)"), 1);
  EXPECT_EQ(ModuleEntryFeeds::essayColumns(), std::vector<CString>{"记叙文"});
  service_->Script("m/composition/info", {ServiceReply::Ok(R"({"name":"n","description":"d","instruction":"i",)"
                                                           R"("total_point":10})")});
  EXPECT_EQ(WorkItemFeeds::getEssayInfo("c1", 1), 0);
  EssayRow row;
  ASSERT_EQ(EssayTbl::GetEssay("c1", row), 1);
  EXPECT_EQ(row.Name, "n");

  // With 0 as the second argument the timing goes on from the stored use time of 40, and with 1 it
  // starts over. The checks are bounds rather than equalities because the running clock may add
  // time between the start and the reading.
  ModuleWorkFeeds::startHomeworkTime("7", 0, 0);
  EXPECT_EQ(context_.homeworkTime.TimedHomework(), "7");
  EXPECT_GE(context_.homeworkTime.GetCostNow("7"), 40);  // on from the stored use time
  ModuleWorkFeeds::startHomeworkTime("7", 1, 0);
  EXPECT_LT(context_.homeworkTime.GetCostNow("7"), 40);  // killed: from 0
}

// A homework page opened by id (an item window's way back) ends the homework's use timing in the
// keeper, as the final end; a skipped timing ends nothing.
TEST_F(HomeworkServicesTest, OpenedHomeworkPageEndsTheUseTimingInTheKeeper) {
  ASSERT_EQ(Exec("insert into homeworklist (HomeworkID, FirstColumnID) values ('hp', '103')"), 1);
  struct End {
    CString id;
    bool reset, updateLastUse, final;
  };
  std::vector<End> ends;
  // The sink writes into a local vector, so it is removed again before the vector goes out of
  // scope; an end reported during the teardown would otherwise write to a dead object.
  context_.homeworkTime.SetEndSink([&ends](const CString& id, bool reset, bool updateLastUse, bool final) {
    ends.push_back({id, reset, updateLastUse, final});
  });
  // The flag works once: the first opening uses it up and ends nothing, and the second, with the
  // flag cleared, reports exactly one end. Both openings succeed, so skipping the timing does not
  // stop the page.
  FrameState::skipHomeworkTiming = true;
  EXPECT_TRUE(HomeworkWindows::OpenHomeworkById(context_.frameFactory, "hp", false, nullptr, context_.homeworkSteps));
  EXPECT_TRUE(ends.empty()) << "skipped once";
  EXPECT_TRUE(HomeworkWindows::OpenHomeworkById(context_.frameFactory, "hp", true, nullptr, context_.homeworkSteps));
  context_.homeworkTime.SetEndSink(nullptr);
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].id, "hp");
  EXPECT_FALSE(ends[0].reset);
  EXPECT_FALSE(ends[0].updateLastUse);
  EXPECT_TRUE(ends[0].final);
}

TEST_F(HomeworkServicesTest, PreparationsFollowTheStructureRequest) {
  Homework("h1", 100);
  Homework("h2", 50);
  ASSERT_TRUE(RequestHomeworkListNow(context_.services.requests, context_.run.homeworkToDo));
  int structCalls = 0;
  int structAnswer = -1;
  HomeworkSteps steps;
  // Both counters are captured by reference, so changing structAnswer further down changes what
  // the installed step answers without installing it again.
  steps.requestStruct = [&](const CString&) {
    ++structCalls;
    return structAnswer;
  };
  steps.reloadHomeworkInfo = [](const CString&, tag_HomeworkItem&) { return 3; };
  context_.homeworkSteps = steps;

  // All three preparations hand back the failed structure request's -1. The read-write one would
  // answer 3 if it went on to the information request, so the -1 also shows that it stops at the
  // first failure.
  EXPECT_EQ(HomeworkPageFeeds::prepareReadWrite("h1", false), -1);
  EXPECT_EQ(HomeworkPageFeeds::prepareDubbing("h1", false), -1);
  EXPECT_EQ(HomeworkPageFeeds::prepareScoreDetails("h1"), -1);
  EXPECT_EQ(structCalls, 3);

  structAnswer = 0;
  // The structure request now succeeds and the information request fails with 3. The answer is 3,
  // yet the shared record already holds h1: a failed information request does not take the
  // homework out again.
  EXPECT_EQ(HomeworkPageFeeds::prepareReadWrite("h1", false), 3);  // the information request's answer
  std::shared_ptr<RWDataStruct::UISharedData> shared = context_.writeShared.Current(false);
  ASSERT_TRUE(shared->homework);
  EXPECT_EQ(shared->homework->HomeworkID, "h1");

  // A record published while the information is requested (a window's change on the UI thread)
  // keeps its change and gets the homework; the record a reader took before is not written.
  std::shared_ptr<RWDataStruct::UISharedData> taken;
  // This step plays a window that changes the record in the middle of a preparation. It first
  // takes a pointer as a reader would and then publishes a selection key, so the checks below can
  // tell the old copy, the published change and the added homework apart.
  context_.homeworkSteps.reloadHomeworkInfo = [this, &taken](const CString&, tag_HomeworkItem&) {
    taken = context_.writeShared.Current(false);
    context_.writeShared.Update([](RWDataStruct::UISharedData& d) { d.selectionKey = "c1"; });
    return 0;
  };
  EXPECT_EQ(HomeworkPageFeeds::prepareReadWrite("h2", false), 0);
  shared = context_.writeShared.Current(false);
  EXPECT_EQ(shared->selectionKey, "c1");
  ASSERT_TRUE(shared->homework) << "the homework went into the record in place, not a replaced one";
  EXPECT_EQ(shared->homework->HomeworkID, "h2");
  ASSERT_TRUE(taken);
  EXPECT_FALSE(taken->homework) << "a reader's copy is never changed under it";
  EXPECT_EQ(taken->homeworkId, "");

  // A completed dubbing homework needs its dub's score details; an unfinished one does not.
  service_->Script("m/score/detail", {ServiceReply::Error(500, "down")});
  // h1 is at 100 and needs the score details, so the service's error makes it fail; h2 is at 50
  // and answers 0 without asking. The call count of 1 covers both preparations.
  EXPECT_EQ(HomeworkPageFeeds::prepareDubbing("h1", false), -1);
  EXPECT_EQ(HomeworkPageFeeds::prepareDubbing("h2", false), 0);
  EXPECT_EQ(service_->CallCount("m/score/detail"), 1);

  // The word homework's attempts go to the word set's passes; a failed request leaves them empty.
  service_->Script("g/homework/score-detail",
                   {ServiceReply::Ok(R"({"details":[{"seq_id":"q1","use_time":5},{"seq_id":"q2"}]})"),
                    ServiceReply::Error(500, "down")});
  EXPECT_EQ(HomeworkPageFeeds::prepareScoreDetails("h1"), 0);
  auto passes = context_.words.structure.CopyScoreLists();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_EQ(passes[0]->seq_id, "q1");
  EXPECT_EQ(passes[1]->seq_id, "q2");
  // The second reply is the error, but the preparation still answers 0. The two passes of the
  // first call are replaced by empty ones, so attempts of an earlier preparation cannot remain
  // visible.
  EXPECT_EQ(HomeworkPageFeeds::prepareScoreDetails("h1"), 0);
  passes = context_.words.structure.CopyScoreLists();
  ASSERT_EQ(passes.size(), 2u);
  EXPECT_TRUE(passes[0]->seq_id.IsEmpty());
  EXPECT_TRUE(passes[1]->seq_id.IsEmpty());

  // A score request that raises the expired-login code answers it instead of ending the worker.
  service_->Script("m/score/detail", {ServiceReply::Error(91007, "login")});
  EXPECT_EQ(HomeworkPageFeeds::prepareDubbing("h1", false), 91007);
  service_->Script("g/homework/score-detail", {ServiceReply::Error(91007, "login")});
  EXPECT_EQ(HomeworkPageFeeds::prepareScoreDetails("h1"), 91007);
}

// A word homework's preparation fills the word set: the structure's words and questions, then
// the two passes with the attempts merged; a failed detail request leaves two empty passes.
TEST_F(HomeworkServicesTest, WordHomeworkPreparationFillsTheWordSet) {
  WordStructStore& store = context_.words.structure;
  store.ResetForTest();
  ASSERT_EQ(Exec("insert into homeworklist (HomeworkID, FirstColumnID) values ('w1', '127')"), 1);
  // The structure has two questions, 70 and 72, for word 7, and the only attempt answers question
  // 72. One pass can thus show an answered and an unanswered question side by side.
  service_->Script("m/homework/struct",
                   {ServiceReply::Ok(R"({"word":[{"id":7,"material_id":57}],"word_question":[
                       {"id":70,"word_id":7,"question_type":19},{"id":72,"word_id":7,"question_type":17}]})")});
  service_->Script("g/homework/score-detail",
                   {ServiceReply::Ok(R"({"details":[{"seq_id":"q1","complete_rate":1,"word":[
                       {"question_id":72,"word_id":7,"score_rate":0.9}]}]})"),
                    ServiceReply::Error(500, "down")});
  ASSERT_EQ(HomeworkPageFeeds::prepareScoreDetails("w1"), 0);
  ASSERT_EQ(store.CopyQuestions().size(), 2u);
  EXPECT_EQ(store.HomeworkId(), "w1") << "the set is the homework's (its home page lists it)";
  auto lists = store.CopyScoreLists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0]->seq_id, "q1");
  // A pass gets an entry for every question of the structure, not only for those in the attempt:
  // 72 is answered, 70 is present but unanswered. The second pass has no attempt and still holds
  // both entries.
  ASSERT_EQ(lists[0]->answers.size(), 2u);
  EXPECT_TRUE(lists[0]->answers[72]->answered);
  EXPECT_FALSE(lists[0]->answers[70]->answered);
  EXPECT_EQ(lists[1]->answers.size(), 2u);
  EXPECT_EQ(store.SelectScoreList(true), lists[0]);

  // The detail request fails this time. The passes are built anew from the structure, so question
  // 72, answered a moment ago, is unanswered again.
  ASSERT_EQ(HomeworkPageFeeds::prepareScoreDetails("w1"), 0);
  lists = store.CopyScoreLists();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_TRUE(lists[0]->seq_id.IsEmpty());
  EXPECT_FALSE(lists[0]->answers[72]->answered);
  store.ResetForTest();
}

TEST_F(HomeworkServicesTest, ReadWritePreparationStoresTheServiceStructureAndAnswers) {
  Homework("31", 40);
  ASSERT_TRUE(RequestHomeworkListNow(context_.services.requests, context_.run.homeworkToDo));
  // The structure gives question q1 two blanks, and the information scores only the one with order
  // 2. That makes two rows in rw_info and two in rw_result, of which just one is handled and
  // carries the input "B".
  service_->Script("m/homework/struct", {ServiceReply::Ok(R"({"combination":[{"id":"c1","name":"C","question":[
      {"id":"q1","type":1,"info":[{"order":1,"answer":"A","point":2},{"order":2,"answer":"B","point":2}]}]}]})")});
  service_->Script("m/homework/info", {ServiceReply::Ok(R"({"seq_id":"s","use_time":70,"score":[
      {"combination_id":"c1","question_id":"q1","order":2,"timestamp":1,"client_time":0,"real_score":2,
       "answer":"B"}]})")});
  HomeworkWindows::PrepareReadWriteHomework("31", context_.openers, context_.homeworkSteps, context_.writeShared);
  EXPECT_EQ(frames_.lastCode.load(), 0);
  EXPECT_EQ(service_->Calls("m/homework/struct").back().Param("id"), "31");
  EXPECT_EQ(Int("select count(*) from rw_info where CombID='c1'"), 2);
  EXPECT_EQ(Int("select count(*) from rw_result where HomeworkID='31'"), 2);
  EXPECT_EQ(Int("select count(*) from rw_result where HomeworkID='31' and Input='B' and IsHandled=1"), 1);
  std::shared_ptr<RWDataStruct::UISharedData> shared = context_.writeShared.Current(false);
  ASSERT_TRUE(shared->homework);
  EXPECT_EQ(shared->homework->HomeworkID, "31");

  // A failed structure request closes the loading window with a failure; the stored structure stays.
  service_->Script("m/homework/struct", {ServiceReply::Error(5, "no")});
  // The code of this close is the preparation's own -2, not the service's 5. The two rw_info rows
  // of the first run are still there, so a failed request does not clear a structure stored
  // before.
  HomeworkWindows::PrepareReadWriteHomework("31", context_.openers, context_.homeworkSteps, context_.writeShared);
  EXPECT_EQ(frames_.lastCode.load(), -2);
  EXPECT_EQ(Int("select count(*) from rw_info where CombID='c1'"), 2);
}

}  // namespace
