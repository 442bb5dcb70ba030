// The study plan's readers, cache and requests against the fake service's plan routes: the
// parameters in order with their kinds, the cache's replace rules, the detail that refills the
// homework table, the class figures, and the questions about the cached plans.
#include <cjson/cJSON.h>

#include <string>
#include <vector>

#include "client/db/homework_list.h"
#include "client/server/study_plan.h"
#include "tests/client/server/testutil/net_fixture.h"
#include "tools/fakeservice/plan_routes.h"

namespace {

using fake::ServiceReply;

std::string Plan(const std::string& id, int completeCount, int homeworkCount, double avg = 0, long long end = 1000,
                 const std::string& extra = "") {
  char text[512];
  std::snprintf(text, sizeof text,
                R"({"id":"%s","name":"计划%s","type":1,"begin":10,"end":%lld,"remark":"","complete":50,)"
                R"("complete_count":%d,"homework_count":%d,"avg_point":%.6f%s})",
                id.c_str(), id.c_str(), end, completeCount, homeworkCount, avg, extra.c_str());
  return text;
}

std::string Homework(const std::string& id, int status, int week, double order, const std::string& extra = "") {
  return R"({"id":")" + id + R"(","name":"作业)" + id + R"(","first_column_id":"5","set_id":"S)" + id +
         R"(","status":)" + std::to_string(status) + R"(,"week":)" + std::to_string(week) + R"(,"order":)" +
         std::to_string(order) + extra + "}";
}

class StudyPlanTest : public NetFixture {
 protected:
  void SetUp() override {
    NetFixture::SetUp();
    ResourceRow row;
    row.ResID = "R1";
    row.ParentID = "PA";
    resourceRows_.SetCurrentUserInfo(row);
    UserRow user;
    user.Account = "stu1";
    session_.SetAccount(user);
    session_.SetToken("tok-plan");  // after the account, whose record holds it
    routes_ = std::make_unique<fake::PlanRoutes>(*service_);
  }
  void TearDown() override {
    routes_.reset();
    NetFixture::TearDown();
  }
  std::vector<std::string> Names(const std::string& route) {
    std::vector<std::string> names = Last(route).ParamNames();
    while (!names.empty() && (names.back() == "system" || names.back() == "global_client_version")) names.pop_back();
    return names;
  }
  void AddPlan(int status, const std::string& json, std::vector<fake::PlanHomework> homework = {}, int completed = 0,
               int excellent = 0, int classSize = 0) {
    fake::PlanEntry entry;
    entry.status = status;
    entry.json = json;
    entry.homework = std::move(homework);
    entry.completed = completed;
    entry.excellent = excellent;
    entry.classSize = classSize;
    routes_->Add(entry);
  }
  static fake::PlanHomework Row(const std::string& json, const std::string& array = "data") { return {array, json}; }

  std::unique_ptr<fake::PlanRoutes> routes_;
  // The test's own run cache, fresh for each test.
  SPCache cache_;
};

TEST_F(StudyPlanTest, ListRequestsSendTheirParametersInOrderAndOffsetOnlyAfterTheFirstPage) {
  EXPECT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 2, 0, "ignored", ""), 0);
  EXPECT_EQ(Names("g/homework/plan-list"),
            (std::vector<std::string>{"sn", "token", "resource_id", "parent_account_id", "status"}));
  EXPECT_EQ(Last("g/homework/plan-list").Param("token"), "tok-plan");
  EXPECT_EQ(Last("g/homework/plan-list").Param("resource_id"), "R1");
  EXPECT_EQ(Last("g/homework/plan-list").Param("parent_account_id"), "PA");
  EXPECT_EQ(Kind("g/homework/plan-list", "status"), "number");
  EXPECT_FALSE(Last("g/homework/plan-list").HasParam("offset")) << "page 0 sends no offset";

  EXPECT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 2, 1, "", ""), 0);
  EXPECT_EQ(Last("g/homework/plan-list").Param("offset"), "1");
  EXPECT_EQ(Kind("g/homework/plan-list", "offset"), "number");

  // By id: the id instead of the status.
  EXPECT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 0, 0, "", "p7"), 0);
  EXPECT_EQ(Names("g/homework/plan-list"),
            (std::vector<std::string>{"sn", "token", "resource_id", "parent_account_id", "plan_id"}));
  EXPECT_EQ(Kind("g/homework/plan-list", "plan_id"), "string");
}

TEST_F(StudyPlanTest, ListRepliesReplaceTheCurrentPlanOrTheHistory) {
  // Three plans with status 1: the last one is current, the history is untouched.
  AddPlan(2, Plan("h1", 1, 2, 0, 500));
  ASSERT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 2, 0, "", ""), 0);
  AddPlan(1, Plan("c1", 0, 3, 0, 900));
  AddPlan(1, Plan("c2", 0, 3, 0, 700));
  AddPlan(1, Plan("c3", 0, 3, 0, 800));
  ASSERT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 1, 0, "", ""), 0);
  ASSERT_NE(CStudyPlanHandler::GetCurrentPlan(cache_), nullptr);
  EXPECT_EQ(CStudyPlanHandler::GetCurrentPlan(cache_)->id, "c3");
  EXPECT_EQ(CStudyPlanHandler::GetCurrentPlan(cache_)->list_status, 1);
  EXPECT_EQ(CStudyPlanHandler::GetHistoryPlanCount(cache_), 1);
  EXPECT_EQ(CStudyPlanHandler::GetPlanTotalCount(cache_), 3);
  EXPECT_EQ(cache_.MinEnd(), 700) << "the smallest end of the reply";
  EXPECT_EQ(CStudyPlanHandler::GetUnfinishedCount(cache_), 3);

  // Status 2 with an empty list: the history empties, the count follows, min_end is 0.
  routes_->Clear();
  routes_->SetCount(2, 25);
  ASSERT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 2, 0, "", ""), 0);
  EXPECT_EQ(CStudyPlanHandler::GetHistoryPlanCount(cache_), 0);
  EXPECT_EQ(CStudyPlanHandler::GetPlanTotalCount(cache_), 25);
  EXPECT_EQ(cache_.MinEnd(), 0);
  EXPECT_EQ(CStudyPlanHandler::FormatMinEndTime(cache_), "1970-01-01 00:00:00");
  EXPECT_EQ(CStudyPlanHandler::GetCurrentPlan(cache_)->id, "c3") << "a history reply leaves the current plan";

  // A miss changes nothing.
  EXPECT_EQ(CStudyPlanHandler::GetPlanById(cache_, "nope"), nullptr);
  EXPECT_EQ(CStudyPlanHandler::GetHistoryPlanCount(cache_), 0);

  // A failed request and a body that is no plan list leave the cache as it was (and fail).
  service_->Script("g/homework/plan-list", {ServiceReply::Error(500, "busy"), ServiceReply::Ok("[1,2]")});
  EXPECT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 1, 0, "", ""), 500);
  EXPECT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 1, 0, "", ""), -1);
  EXPECT_EQ(CStudyPlanHandler::GetCurrentPlan(cache_)->id, "c3");
  EXPECT_EQ(CStudyPlanHandler::GetPlanTotalCount(cache_), 25);
}

TEST_F(StudyPlanTest, RecordFlagsFromTheListReply) {
  struct Case {
    int done, count;
    double avg;
    bool complete, notStarted, excellent;
  } cases[] = {
      {5, 5, 79.999995, true, false, true},   // within 0.00001 of the rate of 80
      {5, 5, 79.99, true, false, false},
      {4, 5, 95, false, false, false},         // excellent needs the whole plan
      {0, 0, 0, true, true, false},            // no homework: complete and not started
      {0, 3, 0, false, true, false},
  };
  for (const Case& c : cases) {
    SPListReply reply;
    const std::string body = R"({"class_id":12,"count":1,"plan":[)" + Plan("p", c.done, c.count, c.avg, 5,
                                                                            R"(,"allow_overtime":"1","offline":1)") +
                             "]}";
    ASSERT_TRUE(ParsePlanListReply(body, 2, 80, reply));
    ASSERT_EQ(reply.plans.size(), 1u);
    const SPStruct& plan = reply.plans[0];
    EXPECT_EQ(plan.is_complete, c.complete) << c.avg;
    EXPECT_EQ(plan.not_started, c.notStarted) << c.avg;
    EXPECT_EQ(plan.is_excellent, c.excellent) << c.avg;
    EXPECT_EQ(plan.class_id, 12);
    EXPECT_EQ(plan.allow_overtime, 1);
    EXPECT_EQ(plan.offline, 1);
    EXPECT_EQ(plan.list_status, 2);
    EXPECT_EQ(plan.name, "计划p");
  }
  SPListReply untouched;
  untouched.count = 9;
  EXPECT_FALSE(ParsePlanListReply("not json", 1, 80, untouched));
  EXPECT_EQ(untouched.count, 9);
  // A reply without "plan": no plans, min_end 0.
  ASSERT_TRUE(ParsePlanListReply(R"({"count":3,"plan":{"id":1}})", 1, 80, untouched));
  EXPECT_TRUE(untouched.plans.empty());
  EXPECT_EQ(untouched.min_end, 0);
}

TEST_F(StudyPlanTest, DetailRefillsTheHomeworkTableAndTheFiguresFollowTheCompletion) {
  Exec("insert into homeworklist(HomeworkID) values('old1')");
  // Not cached: -1, no request, the table untouched.
  EXPECT_EQ(CStudyPlanHandler::GetPlanDetailFromServer(requests_, cache_, "c1"), -1);
  EXPECT_EQ(service_->CallCount("g/homework/plan-detail"), 0);
  EXPECT_EQ(Int("select count(*) from homeworklist"), 1);

  routes_->SetClassId(12);
  AddPlan(1, Plan("c1", 1, 2),
          {Row(Homework("hw1", 1, 1, 1)), Row(Homework("hw2", 0, 2, 1)), Row(Homework("hw3", 0, 1, 2), "word")}, 9, 4,
          30);
  ASSERT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 1, 0, "", ""), 0);
  const SPPlan listed = CStudyPlanHandler::GetCurrentPlan(cache_);
  ASSERT_EQ(CStudyPlanHandler::LoadPlanDetail(requests_, cache_, "c1"), 0);
  EXPECT_EQ(Names("g/homework/plan-detail"),
            (std::vector<std::string>{"sn", "token", "resource_id", "parent_account_id", "plan_id"}));
  EXPECT_EQ(Int("select count(*) from homeworklist"), 3) << "the plan's homework only";
  EXPECT_EQ(Int("select count(*) from homeworklist where HomeworkID='old1'"), 0);

  // Not complete: the completed count is asked for, the excellent count stays 0.
  EXPECT_EQ(Names("g/es/plan-complete"),
            (std::vector<std::string>{"sn", "token", "plan_id", "class_id", "get_excellent_count"}));
  EXPECT_EQ(Last("g/es/plan-complete").Param("class_id"), "12");
  EXPECT_EQ(Kind("g/es/plan-complete", "class_id"), "number");
  EXPECT_EQ(Last("g/es/plan-complete").Param("get_excellent_count"), "0");
  const SPPlan plan = CStudyPlanHandler::GetCurrentPlan(cache_);
  EXPECT_EQ(plan->class_complete_count, 9);
  EXPECT_EQ(plan->class_account_count, 30);
  EXPECT_EQ(plan->excellent_count, 0);
  EXPECT_EQ(plan->homework_context.items.size(), 3u);
  // The record read before stays as it was read: new records are published.
  EXPECT_EQ(listed->class_complete_count, 0);
  EXPECT_TRUE(listed->homework_context.items.empty());

  // The homework by week: week 1 (hw1, hw3 by order), week 2 (hw2); the first to do is hw3.
  const auto groups = CStudyPlanHandler::GetPlanWeekGroups();
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][1].HomeworkID, "hw3");
  EXPECT_EQ(CStudyPlanHandler::FindUnfinishedHomework(), "hw3");

  // A failed figure request leaves the figures and answers its code.
  service_->Script("g/es/plan-complete", {ServiceReply::Error(7, "no")});
  EXPECT_EQ(CStudyPlanHandler::LoadPlanDetail(requests_, cache_, "c1"), 7);
  EXPECT_EQ(CStudyPlanHandler::GetCurrentPlan(cache_)->class_complete_count, 9);
}

TEST_F(StudyPlanTest, ACompletePlanAsksForItsExcellentCount) {
  AddPlan(2, Plan("h1", 2, 2, 90), {Row(Homework("hw1", 1, 0, 1))}, 20, 4, 30);
  ASSERT_EQ(CStudyPlanHandler::GetPlanListFromServer(requests_, cache_, 2, 0, "", ""), 0);
  ASSERT_EQ(CStudyPlanHandler::LoadPlanDetail(requests_, cache_, "h1"), 0);
  EXPECT_EQ(Last("g/es/plan-complete").Param("get_excellent_count"), "1");
  const SPPlan plan = CStudyPlanHandler::GetPlanById(cache_, "h1");
  EXPECT_EQ(plan->excellent_count, 4);
  EXPECT_EQ(plan->class_complete_count, 0) << "a complete plan keeps its completed count 0";
  EXPECT_EQ(plan->class_account_count, 30);

  int completed = -5, size = -5, excellent = -5;
  EXPECT_TRUE(ParsePlanCompleteReply(R"({"count":3,"class_account_count":40})", 0, completed, size, excellent));
  EXPECT_EQ(completed, 3);
  EXPECT_EQ(excellent, -5) << "the count not asked for is left";
  EXPECT_FALSE(ParsePlanCompleteReply("\"x\"", 1, completed, size, excellent));
  EXPECT_EQ(size, 40);
}

TEST_F(StudyPlanTest, LoadCurrentPlanWithoutAPlanCallsBackOnce) {
  int calls = 0;
  EXPECT_EQ(CStudyPlanHandler::LoadCurrentPlan(requests_, cache_, [&] { ++calls; }), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(CStudyPlanHandler::GetCurrentPlan(cache_), nullptr);
  EXPECT_EQ(CStudyPlanHandler::GetUnfinishedCount(cache_), 0);
  EXPECT_EQ(service_->CallCount("g/homework/plan-detail"), 0);

  // With a plan: the detail and the figures follow, no callback.
  AddPlan(1, Plan("c1", 0, 1), {Row(Homework("hw1", 0, 0, 1))});
  EXPECT_EQ(CStudyPlanHandler::LoadCurrentPlan(requests_, cache_, [&] { ++calls; }), 0);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(service_->CallCount("g/homework/plan-detail"), 1);
  EXPECT_EQ(service_->CallCount("g/es/plan-complete"), 1);
}

TEST_F(StudyPlanTest, FindUnfinishedHomeworkSkipsDoneAndMadeUpHomework) {
  struct Row {
    const char* id;
    int status, allow, overtime;
  } rows[] = {{"a", 1, 0, 0}, {"b", 2, 1, 1}, {"c", 2, 0, 0}, {"d", 0, 0, 0}};
  for (const Row& r : rows) {
    char sql[256];
    std::snprintf(sql, sizeof sql,
                  "insert into homeworklist(HomeworkID, Status, AllowOvertime, Overtime, Week, HWOrd) "
                  "values('%s', %d, %d, %d, 1, 1)",
                  r.id, r.status, r.allow, r.overtime);
    Exec(sql);
  }
  EXPECT_EQ(CStudyPlanHandler::FindUnfinishedHomework(), "d");
  Exec("insert into homeworklist(HomeworkID, Status, AllowOvertime, Overtime, Week, HWOrd) values('b2', 2, 1, 0, 1, 1)");
  EXPECT_EQ(CStudyPlanHandler::FindUnfinishedHomework(), "b2") << "a make-up still possible comes first by id";
  Exec("delete from homeworklist");
  EXPECT_EQ(CStudyPlanHandler::FindUnfinishedHomework(), "");
}

TEST_F(StudyPlanTest, ExcellentListSendsTheRateWithTwoDecimalsAndAppends) {
  serviceConfig_.clientSettings.Update([](ClientSettingValues& v) { v.homework_rank_rate = 85.5f; });
  service_->Script("g/es/plan-excellent",
                   {ServiceReply::Ok(R"({"list":[{"user_id":1,"account_id":"1001","name":"甲"},7,{"user_id":2}]})")});
  std::vector<SPExcellentItem> list(1);
  EXPECT_EQ(CStudyPlanHandler::GetPlanExcellentFromServer(requests_, "p1", 12, 1, 100, list), 0);
  EXPECT_EQ(Names("g/es/plan-excellent"), (std::vector<std::string>{"sn", "token", "plan_id", "class_id", "page_index",
                                                                     "page_size", "excellent_rate"}));
  EXPECT_EQ(Kind("g/es/plan-excellent", "excellent_rate"), "number");
  EXPECT_NE(Last("g/es/plan-excellent").paramsJson.find("\"excellent_rate\":85.5"), std::string::npos)
      << Last("g/es/plan-excellent").paramsJson;
  ASSERT_EQ(list.size(), 3u) << "appended to what the list held";
  EXPECT_EQ(list[1].account_id, 1001);
  EXPECT_EQ(list[1].name, "甲");
  EXPECT_EQ(list[2].user_id, 2);

  service_->Script("g/es/plan-excellent", {ServiceReply::Ok(R"({"list":{}})")});
  EXPECT_EQ(CStudyPlanHandler::GetPlanExcellentFromServer(requests_, "p1", 0, 1, 100, list), -1);
  EXPECT_EQ(list.size(), 3u);
}

}  // namespace
