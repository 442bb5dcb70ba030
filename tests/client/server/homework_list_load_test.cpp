// The homework list from the service against the fake homework route: the request's parameters,
// a page stored and published (order, counters, the rules of the item reading), single and
// several homework refreshed with replace, and failures that keep the process-wide page.
#include <cjson/cJSON.h>

#include "client/core/vek_global.h"
#include "client/db/dub_video_table.h"
#include "client/db/essay_table.h"
#include "client/server/essay_req.h"
#include "client/db/homework_context.h"
#include "client/db/resource_tables.h"
#include "client/db/tbl_opr.h"
#include "client/server/homework_list_load.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/homework_routes.h"

namespace {

using fake::HomeworkEntry;
using fake::ServiceReply;

constexpr long long kMarch1 = 1709251200;  // 2024-03-01 00:00:00 UTC
// Four days of 86400 seconds after kMarch1, so 2024-03-05 00:00:00 UTC.
constexpr long long kMarch5 = 1709596800;

// Loads homework lists from the fake route. Entries are put in with Add, a load stores them in
// homeworklist and publishes them into page_ and homeworkToDo_, and the tests compare the request,
// the rows and the page. EssayInfoTest below reuses the same setup.
class HomeworkListLoadTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    session_.SetToken("tok-h");  // the request services' session, none installed
    session_.SetAccountName("13800000007");
    ResourceRow account;
    account.ID = "e1";
    account.ResID = "r1";
    // ParentID goes out as the parent_account_id of the list request; the session's account name
    // above ends up as the UserNo of the stored rows.
    account.ParentID = "PA";
    account.ClassName = "一班";
    resourceRows_.SetCurrentUserInfo(account);
    routes_ = std::make_unique<fake::HomeworkRoutes>(*service_);
    requests_.homeworkPage = &page_;  // the run's page in view, the test's own
  }
  void TearDown() override {
    // As long as the server runs it may still call the routes, so it has to stop before they are
    // destroyed.
    server_.Stop();
    routes_.reset();
    NetFixture::TearDown();
  }
  // The status is the list the entry belongs to, and the array is the part of the reply it is sent
  // in. The array matters, since it helps to decide the type of the homework.
  void Add(int status, const std::string& json, const std::string& array = "data") {
    routes_->Add({status, array, json});
  }
  // Needs at least one list request before it, as back() on an empty list is undefined.
  fake::ServiceCall LastCall() { return service_->Calls("g/homework/list").back(); }

  std::unique_ptr<fake::HomeworkRoutes> routes_;
  // The run's count of homework to do, which the loads set.
  std::atomic<int> homeworkToDo_{0};
  // The run's homework list page in view, which the loads publish into.
  HomeworkContext page_;
};

TEST_F(HomeworkListLoadTest, PageRequestCarriesItsParametersInOrder) {
  CHomeworkList worker(homeworkToDo_, WindowOpeners(), requests_);
  worker.offset = 0;
  worker.status = 1;
  // The limit is given as seconds in text form and goes out as a date and time; an empty one, as
  // further down, goes out empty.
  worker.minEndTime = "1709251200";
  ASSERT_EQ(worker.GetHomeworkList(), 0);
  const fake::ServiceCall call = LastCall();
  const std::vector<std::string> names = {"sn",
                                          "token",
                                          "parent_account_id",
                                          "limit",
                                          "status",
                                          "offset",
                                          "max_end_time",
                                          "max_homework_id",
                                          "min_end_time",
                                          "min_homework_id",
                                          "get_to_do_count",
                                          "show_old_homework",
                                          "parent_homework_id",
                                          "get_all_count",
                                          "check_pass",
                                          "get_to_overtime_count",
                                          "version"};
  std::vector<std::string> sent = call.ParamNames();
  // Resizing to the smaller count avoids padding, so a request with too few parameters shows its
  // real names when the comparison fails.
  sent.resize(std::min(sent.size(), names.size()));  // the transport appends its own after these
  EXPECT_EQ(sent, names);
  EXPECT_EQ(call.Param("token"), "tok-h");
  EXPECT_EQ(call.Param("parent_account_id"), "PA");
  EXPECT_EQ(call.Param("limit"), "10");
  EXPECT_EQ(call.Param("min_end_time"), "2024-03-01 00:00:00");  // UTC, no shift
  EXPECT_EQ(call.Param("get_to_do_count"), "1");
  EXPECT_EQ(call.Param("version"), "2");

  // Only the first page asks for the count of homework to do; a later offset sends 0.
  worker.offset = 10;
  worker.minEndTime = "";
  ASSERT_EQ(worker.GetHomeworkList(), 0);
  EXPECT_EQ(LastCall().Param("get_to_do_count"), "0");
  EXPECT_EQ(LastCall().Param("min_end_time"), "");
}

TEST_F(HomeworkListLoadTest, PageIsStoredSortedAndPublished) {
  routes_->SetBaseUrl("http://cdn/");
  routes_->SetOvertimeCount(4);
  // The entries go in out of deadline order, with ids and numbers partly as numbers and partly as
  // text, so the reading must take both forms and the sorting must do real work.
  Add(1, R"({"id":101,"set_id":"p5","begin":10,"end":1709596800,"name":"五号","show_answer_time":0,"status":"0",)"
         R"("plan_begin":2147483653})");
  Add(1, R"({"id":"102","set_id":"p1","begin":20,"end":1709251200,"first_column_id":110,"show_answer_time":1})",
      "word");
  Add(1, R"({"id":"103","end":-5,"complete":"55.5","practise_count":"3","difficulty_rate":0.35})");
  // Belongs to the completed list. The load asks for status 1, so neither the page nor the table
  // may contain it.
  Add(2, R"({"id":"201","end":1709251200})");
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));

  // Nearest deadline first: the negative End counts as 0 in the table, the record keeps it.
  HomeworkContext& g = page_;
  {
    // The page is shared with the loads, so its items are read under its lock; the block gives the
    // lock back before the table is checked.
    vek::MutexLock lock(g.lock);
    ASSERT_EQ(g.items.size(), 3u);
    EXPECT_EQ(g.items[0].HomeworkID, "103");
    EXPECT_EQ(g.items[1].HomeworkID, "102");
    EXPECT_EQ(g.items[2].HomeworkID, "101");
    // The first item after sorting becomes the current one, not the first in the reply.
    EXPECT_EQ(g.current.HomeworkID, "103");
    EXPECT_EQ(g.todoCount, 3);
    EXPECT_EQ(g.allCount, 3);
    // Comes from the service's own counter, set to 4 above, and not from the three items.
    EXPECT_EQ(g.toOvertimeCount, 4);
    EXPECT_EQ(g.status, 1);
    EXPECT_EQ(g.items[1].BaseURL, "http://cdn/");
  }
  EXPECT_EQ(homeworkToDo_.load(), 3);

  tag_HomeworkItem h;
  ASSERT_TRUE(HomeworkList::LoadHomework("101", h));
  // A 0 is replaced by 2, while the 1 of homework 102 is kept.
  EXPECT_EQ(h.ShowAnswerTime, 2);  // 0 in the reply
  EXPECT_EQ(h.End, kMarch5);
  // 2147483653 is 6 above the largest signed 32-bit number, so a 32-bit step anywhere on the way
  // would turn it negative.
  EXPECT_EQ(h.PlanBegin, 2147483653LL) << "beyond 2038: stored and read as 64 bits";
  EXPECT_EQ(h.Type, 1);
  // -1 stands for "not given", so that a real rate of 0 remains possible.
  EXPECT_DOUBLE_EQ(h.DifficultyRate, -1.0) << "no rate given: not set, so none is shown (not 0.00)";
  ASSERT_TRUE(HomeworkList::LoadHomework("102", h));
  EXPECT_EQ(h.Type, 5);  // "110" from the word array
  EXPECT_EQ(h.ShowAnswerTime, 1);
  ASSERT_TRUE(HomeworkList::LoadHomework("103", h));
  EXPECT_EQ(h.End, 0);
  // The number arrives as the text "55.5" and must not be cut to 55 or read as 0.
  EXPECT_DOUBLE_EQ(h.Complete, 55.5);
  EXPECT_EQ(h.PractiseCount, 3);
  EXPECT_DOUBLE_EQ(h.DifficultyRate, 0.35);
  EXPECT_EQ(Int("select count(*) from homeworklist"), 3);
  EXPECT_EQ(Text("select UserNo from homeworklist where HomeworkID='101'"), "13800000007");  // the session's account
}

TEST_F(HomeworkListLoadTest, CompletedListRunsLatestDeadlineFirst) {
  Add(2, R"({"id":"a","end":1709251200,"begin":1})");
  Add(2, R"({"id":"b","end":1709596800,"begin":1})");
  Add(2, R"({"id":"c","end":1709596800,"begin":9})");
  CHomeworkList worker(homeworkToDo_, WindowOpeners(), requests_);
  // The status chooses the direction as well as the list: to-do homework runs by rising End,
  // completed homework by falling End.
  worker.status = 2;
  ASSERT_EQ(worker.GetHomeworkList(), 0);
  vek::MutexLock lock(page_.lock);
  const auto& items = page_.items;
  ASSERT_EQ(items.size(), 3u);
  // b and c share the End of March 5, so Begin decides, also falling: 9 comes before 1. The reply
  // has them the other way round, which shows that the order is not simply taken over.
  EXPECT_EQ(items[0].HomeworkID, "c");  // equal End: later Begin first
  EXPECT_EQ(items[1].HomeworkID, "b");
  EXPECT_EQ(items[2].HomeworkID, "a");
}

// The page goes to the page in view of the request services the load is handed, and no other;
// request services without one still store the rows.
TEST_F(HomeworkListLoadTest, PageIsPublishedInTheHandedPageOnly) {
  Add(2, R"({"id":"a","end":1709251200})");
  HomeworkContext other;
  // A copy that shares the session, configuration and database services with the fixture and
  // differs only in the page it publishes into.
  JobServices::Requests otherRun = requests_;
  otherRun.homeworkPage = &other;
  CHomeworkList worker(homeworkToDo_, WindowOpeners(), otherRun);
  worker.status = 2;
  ASSERT_EQ(worker.GetHomeworkList(), 0);
  EXPECT_EQ(other.Counters().status, 2);
  {
    vek::MutexLock lock(other.lock);
    ASSERT_EQ(other.items.size(), 1u);
    EXPECT_EQ(other.items[0].HomeworkID, "a");
  }
  {
    vek::MutexLock lock(page_.lock);
    EXPECT_TRUE(page_.items.empty());  // this run's page is untouched
  }

  JobServices::Requests none = requests_;
  // A null page is allowed: the load skips publishing and still returns 0.
  none.homeworkPage = nullptr;
  CHomeworkList unpublished(homeworkToDo_, WindowOpeners(), none);
  unpublished.status = 2;
  ASSERT_EQ(unpublished.GetHomeworkList(), 0);
  EXPECT_EQ(Int("select count(*) from homeworklist where HomeworkID='a'"), 1);
}

// The homework rows of the resource list are the page the load published, in its order: a fresh
// run's page once loaded, not an empty copy beside it.
TEST_F(HomeworkListLoadTest, HomeworkRowsAreTheLoadedPage) {
  Add(1, R"({"id":"101","end":1709596800,"first_column_id":"9"})");
  // The array outranks the column: this entry has column "6" but becomes type "11", whereas the
  // entry in "data" keeps its column "9" as the type.
  Add(1, R"({"id":"102","end":1709251200,"first_column_id":"6"})", "read_write_composition");
  std::atomic<std::int64_t> anchor{0};  // the run's service-time anchor
  std::vector<ResourceDetailRow> rows;
  // The rows are read from the page and not from the service, so before the first load there are
  // none.
  EXPECT_EQ(CTblOpr::getHomeworkResourceRows(rows, page_, anchor, nullptr), 0) << "nothing loaded yet";
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));
  ASSERT_EQ(CTblOpr::getHomeworkResourceRows(rows, page_, anchor, nullptr), 2);
  EXPECT_EQ(rows[0].Homework.HomeworkID, "102");  // nearest deadline first, as the page
  EXPECT_EQ(rows[0].Type, "11");                  // a read-write composition
  EXPECT_EQ(rows[1].Homework.HomeworkID, "101");
  EXPECT_EQ(rows[1].Type, "9");
}

TEST_F(HomeworkListLoadTest, EssayAndPaperRowsComeWithTheirHomework) {
  // An entry in "composition" fills three tables: the homework itself, the essay, and the Essay_HW
  // link between the two.
  Add(1, R"({"id":"e1","composition_id":"ess9","total_point":30,"point":20,"seq_id":"s1"})", "composition");
  // A paper homework brings its resource row along, found again by set_id. It has "structs" but no
  // link of its own.
  Add(1, R"({"id":"p1","set_id":"set7","resource_id":"r1","first_column_id":"9","set_name":"Unit 1",)"
         R"("new_struct":1,"struct":{"k":1},"structs":[{"zip_url":"http://z/1.zip"}]})");
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));
  EXPECT_EQ(Int("select count(*) from Essay_HW where HomeworkID='e1' and EssayID='ess9'"), 1);
  EXPECT_EQ(Int("select count(*) from essay where EssayID='ess9'"), 1);
  // A reload refreshes the link's scores and keeps the student's draft and chosen sub-topic.
  Exec("update Essay_HW set Draft='my draft', ActiveChildID='k1', Point=1 where HomeworkID='e1'");
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));
  // The second load must update the existing link; inserting again would give two, and deleting it
  // first would lose the draft.
  EXPECT_EQ(Int("select count(*) from Essay_HW where HomeworkID='e1' and EssayID='ess9'"), 1);
  EXPECT_EQ(Text("select Draft||'|'||ActiveChildID||'|'||Point||'|'||SeqID from Essay_HW where HomeworkID='e1'"),
            "my draft|k1|20.0|s1");
  EXPECT_EQ(HomeworkList::GetHomeworkType("e1"), 2);
  ResourceDetailRow row;
  ASSERT_NE(CResourceDetailTable::getRowByPubNo("set7", &row, "", false, ""), 0);
  EXPECT_EQ(row.PaperName, "Unit 1");
  // The link is taken from the zip_url of the first entry in "structs".
  EXPECT_EQ(row.Link, "http://z/1.zip");  // follow-reading with a new structure and no link
  EXPECT_EQ(row.Hide, 1);
}

TEST_F(HomeworkListLoadTest, RefreshSendsIdsAndReplacesTheRow) {
  Add(1, R"({"id":"7","name":"新","complete":100})");
  // Status 3 keeps this homework out of the first load, so its row at the end of the test can only
  // come from the refresh by ids.
  Add(3, R"({"id":"8"})");
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));
  // Leaves a mark in the row that the service's reply does not contain; it disappears only if the
  // row is replaced as a whole.
  HomeworkList::SaveSubmitTime("7", "2024-01-01 10:00:00");

  HomeworkContext one;
  // The refresh publishes into the page it is given, so the page in view is not disturbed by it.
  ASSERT_EQ(HomeworkList::RefreshHomework(requests_, one, "7"), 0);
  EXPECT_EQ(LastCall().Param("homework_id"), "7");
  EXPECT_FALSE(LastCall().HasParam("homework_ids"));
  EXPECT_EQ(LastCall().Param("limit"), "0");
  ASSERT_EQ(one.items.size(), 1u);
  EXPECT_EQ(HomeworkList::GetHomework("7").SubmitTime, "");  // replaced by the reply's row

  HomeworkContext two;
  // Brackets around the ids choose the other parameter: "7" goes out as homework_id, "[7,8]" as
  // homework_ids, and never both.
  ASSERT_EQ(HomeworkList::RefreshHomework(requests_, two, "[7,8]"), 0);
  EXPECT_EQ(LastCall().Param("homework_ids"), "[7,8]");
  EXPECT_FALSE(LastCall().HasParam("homework_id"));
  EXPECT_EQ(two.items.size(), 2u);
  tag_HomeworkItem eight;
  EXPECT_TRUE(HomeworkList::LoadHomework("8", eight));
}

TEST_F(HomeworkListLoadTest, FirstOccurrenceWinsWithoutReplace) {
  // The same id stands in two arrays of one reply. "data" is read before "word", and the later
  // entry neither adds a row nor changes the name.
  Add(1, R"({"id":"5","name":"first"})");
  Add(1, R"({"id":"5","name":"second"})", "word");
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));
  EXPECT_EQ(Int("select count(*) from homeworklist where HomeworkID='5'"), 1);
  EXPECT_EQ(HomeworkList::GetHomework("5").Name, "first");
}

TEST_F(HomeworkListLoadTest, FailuresKeepTheProcessWidePage) {
  Add(1, R"({"id":"1","end":5})");
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));

  struct Case {
    const char* name;
    ServiceReply reply;
    bool ok;
  };
  const Case cases[] = {
      {"service code", ServiceReply::Error(500, "busy"), false},
      {"no envelope", ServiceReply::Raw(502, "gateway"), false},
      {"body not JSON", ServiceReply::Ok("\"text\""), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    service_->Script("g/homework/list", {c.reply});
    EXPECT_EQ(RequestHomeworkListNow(requests_, homeworkToDo_), c.ok);
    // A failure keeps the stored rows; an empty page replaces them.
    EXPECT_EQ(Int("select count(*) from homeworklist"), c.ok ? 0 : 1);
    vek::MutexLock lock(page_.lock);
    EXPECT_EQ(page_.current.HomeworkID, "1");  // an empty page keeps the current one
    // items follows the table: kept on failure, emptied with an empty page. current alone survives
    // both, so it can name a homework that is no longer in items.
    EXPECT_EQ(page_.items.size(), c.ok ? 0u : 1u);
  }
  service_->Script("g/homework/list", {});
}

TEST_F(HomeworkListLoadTest, CountsAndProbes) {
  Add(1, R"({"id":"1"})");
  Add(2, R"({"id":"2"})");
  routes_->SetClassId(0);
  // Fetches the counters with a limit of 1, so hardly any homework is sent along.
  EXPECT_TRUE(RequestHomeworkCountsNow(requests_, homeworkToDo_));
  EXPECT_EQ(LastCall().Param("limit"), "1");
  // A class id of 0 means that the account is in no class; 12 below stands for any real one.
  EXPECT_FALSE(HomeworkList::HasCurrentClass(requests_));
  routes_->SetClassId(12);
  EXPECT_TRUE(HomeworkList::HasCurrentClass(requests_));
  // Homework 2, added with status 2, is what makes this true; once the routes are cleared the same
  // question gives false.
  EXPECT_TRUE(HomeworkList::HasDoneOrExpiredHomework(requests_));
  routes_->Clear();
  EXPECT_FALSE(HomeworkList::HasDoneOrExpiredHomework(requests_));
  service_->Script("g/homework/list", {ServiceReply::Error(401, "token")});
  // A refused request gives false and does not throw, so the caller learns that the counters were
  // not refreshed.
  EXPECT_FALSE(RequestHomeworkCountsNow(requests_, homeworkToDo_));
  service_->Script("g/homework/list", {});
}

TEST_F(HomeworkListLoadTest, UploadedDubVideoIsMarked) {
  // An upload_status of 1 makes the load record the video as uploaded. The record is found by the
  // homework's id and dub_id together and keeps the file's id.
  Add(1, R"({"id":"d1","first_column_id":"110","dub_video":[{"upload_status":1,"dub_id":"77","file_id":"f"}]})");
  ASSERT_TRUE(RequestHomeworkListNow(requests_, homeworkToDo_));
  EXPECT_TRUE(DubVideoTbl::IsVideoUploaded("d1", "77"));
  EXPECT_EQ(Text("select FileID from DubVideo where HomeworkID='d1'"), "f");
}

}  // namespace

namespace {

using EssayInfoTest = HomeworkListLoadTest;

TEST_F(EssayInfoTest, DetailsAndSubTopicsAreStored) {
  // The essay has to exist beforehand with a name of its own, so that the two calls below can show
  // when the name is overwritten.
  EssayRow essay;
  essay.EssayID = "c9";
  essay.Name = "旧";
  ASSERT_EQ(EssayTbl::AddEssay(essay), 1);
  // All details are present here, so the essay's row is written; one sub-topic id is a number and
  // the other a text.
  service_->Script("m/composition/info", {ServiceReply::Ok(
      R"({"name":"新题","description":"写一天","instruction":"不少于80词","total_point":15,)"
      R"("children":[{"id":31,"description":"甲"},{"id":"32","description":"乙"}]})")});
  ASSERT_EQ(EssayReq::GetEssayInfo(requests_, "c9", false), 0);
  const fake::ServiceCall call = service_->Calls("m/composition/info").back();
  EXPECT_EQ(call.Param("composition_id"), "c9");
  EXPECT_EQ(call.Param("token"), "tok-h");
  EssayRow row;
  ASSERT_EQ(EssayTbl::GetEssay("c9", row), 1);
  EXPECT_EQ(row.Name, "旧");  // the name only when asked
  EXPECT_EQ(row.Instruction, "不少于80词");
  EXPECT_EQ(row.Desc, "写一天");
  EXPECT_DOUBLE_EQ(row.MaxScore, 15);
  EXPECT_EQ(row.HasChild, 1);
  // The ids are joined with commas in the order of the reply, and HasChild is set along with them.
  EXPECT_EQ(row.ChildIDList, "31,32");
  EXPECT_EQ(Text("select [Desc] from EssayChild where EssayID='32'"), "乙");
  // The third argument decides about the name only; the scripted reply is the same as for the
  // first call.
  ASSERT_EQ(EssayReq::GetEssayInfo(requests_, "c9", true), 0);
  ASSERT_EQ(EssayTbl::GetEssay("c9", row), 1);
  EXPECT_EQ(row.Name, "新题");
}

TEST_F(EssayInfoTest, FailuresAndPartialRepliesChangeNothing) {
  EssayRow essay;
  essay.EssayID = "c1";
  essay.Instruction = "keep";
  ASSERT_EQ(EssayTbl::AddEssay(essay), 1);
  service_->Script("m/composition/info", {ServiceReply::Error(40001, "none")});
  // A service error comes back as its own code, not mapped to -1.
  EXPECT_EQ(EssayReq::GetEssayInfo(requests_, "c1", true), 40001);
  service_->Script("m/composition/info", {ServiceReply::Raw(500, "down")});
  // The body is no valid envelope, so there is no service code to pass on; the caller can rely
  // only on the result not being 0.
  EXPECT_NE(EssayReq::GetEssayInfo(requests_, "c1", true), 0);
  service_->Script("m/composition/info", {ServiceReply::Ok(R"({"name":"n","total_point":3})")});  // keys missing
  // An incomplete reply counts as success but writes nothing, not even the name that the call
  // asked for. A return of 0 therefore does not promise that the row was updated.
  EXPECT_EQ(EssayReq::GetEssayInfo(requests_, "c1", true), 0);
  EssayRow row;
  ASSERT_EQ(EssayTbl::GetEssay("c1", row), 1);
  EXPECT_EQ(row.Instruction, "keep");
  EXPECT_EQ(row.Name, "");
}

}  // namespace
