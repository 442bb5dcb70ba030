// The demo school's grade-and-unit practice: its catalogue through the service's routes, and the
// routes the school answers itself keep their answers.
#include <cJSON.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/demo_state_file.h"
#include "tools/fakeservice/testutil/signed_ask.h"

namespace {

using Json = std::unique_ptr<cJSON, decltype(&cJSON_Delete)>;

// The body of a signed request to the school (null when there is no reply).
Json AskBody(const fake::HttpServer& server, const std::string& route, const std::string& params) {
  httplib::Client client("127.0.0.1", server.Port());
  client.set_read_timeout(10, 0);
  auto res = client.Post(("/" + route).c_str(), fake::SignedService::MakeRequest(route, params, 1700000000),
                         "application/json");
  if (!res || res->body.size() < 2) return Json(nullptr, &cJSON_Delete);
  Json envelope(cJSON_Parse(res->body.substr(1, res->body.size() - 2).c_str()), &cJSON_Delete);
  return Json(cJSON_DetachItemFromObject(envelope.get(), "body"), &cJSON_Delete);
}

class DemoCcPaperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    fake::DemoData data;
    data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
    // The school's own answer of a route the grade-and-unit practice also serves.
    data.routes["g/set/ppr-res"] = R"({"batch":[]})";
    school_ = std::make_unique<fake::DemoSchool>(server_, std::move(data));
  }
  // The code and body of a signed request.
  std::pair<int, Json> Ask(const std::string& route, const std::string& params) {
    return fake_test::AskSigned(server_.Port(), route, params, 10);
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::DemoSchool> school_;
};

TEST_F(DemoCcPaperTest, ServesOneUnitsSetOfReadAloudQuestions) {
  auto [unitsCode, units] = Ask("g/resource/unit/list", R"({"sn":"test","token":"tok-1","project":"1"})");
  ASSERT_EQ(unitsCode, 0);
  const cJSON* unitList = cJSON_GetObjectItem(units.get(), "units");
  ASSERT_EQ(cJSON_GetArraySize(unitList), 1);
  const cJSON* unit = cJSON_GetArrayItem(unitList, 0);
  const int unitId = cJSON_GetObjectItem(unit, "id")->valueint;
  EXPECT_STREQ(cJSON_GetObjectItem(unit, "grade_name")->valuestring, "八年级");

  // The unit's sets: one, of a column the practice page opens (not "7", a paper package).
  auto [setsCode, sets] = Ask("g/resource/set-list", R"({"token":"tok-1","unit_id":)" + std::to_string(unitId) +
                                                         R"(,"column_id":""})");
  ASSERT_EQ(setsCode, 0);
  const cJSON* setList = cJSON_GetObjectItem(sets.get(), "set");
  ASSERT_EQ(cJSON_GetArraySize(setList), 1);
  const cJSON* set = cJSON_GetArrayItem(setList, 0);
  EXPECT_EQ(cJSON_GetObjectItem(set, "unit_id")->valueint, unitId);
  EXPECT_STRNE(cJSON_GetObjectItem(set, "column_id")->valuestring, "7");
  const std::string setId = cJSON_GetObjectItem(set, "id")->valuestring;

  // Its structure: three read-aloud questions (category 11), each one part whose text is its
  // standard answer, on the sentence engine.
  auto [structCode, structure] = Ask("g/set/struct-v2", R"({"token":"tok-1","set_id":")" + setId + R"(","type":1})");
  ASSERT_EQ(structCode, 0);
  const cJSON* questions = cJSON_GetObjectItem(cJSON_GetObjectItem(structure.get(), "set"), "question");
  ASSERT_EQ(cJSON_GetArraySize(questions), 3);
  const cJSON* q = nullptr;
  cJSON_ArrayForEach(q, questions) {
    EXPECT_EQ(cJSON_GetObjectItem(q, "category")->valueint, 11);
    const cJSON* children = cJSON_GetObjectItem(q, "children");
    ASSERT_EQ(cJSON_GetArraySize(children), 1);
    const cJSON* part = cJSON_GetArrayItem(children, 0);
    EXPECT_EQ(cJSON_GetObjectItem(part, "question_id")->valueint, cJSON_GetObjectItem(q, "id")->valueint);
    EXPECT_STREQ(cJSON_GetObjectItem(part, "content")->valuestring,
                 cJSON_GetObjectItem(part, "standard_answer")->valuestring);
    EXPECT_STREQ(cJSON_GetObjectItem(part, "mark_type")->valuestring, "read_sentence");
  }
  EXPECT_EQ(Ask("g/set/struct-v2", R"({"token":"tok-1","set_id":"cc-none","type":1})").first, 10404);
}

TEST_F(DemoCcPaperTest, TheSchoolsOwnAnswerOfARouteStays) {
  auto [code, body] = Ask("g/set/ppr-res", R"({"token":"tok-1","batch":[{"entity_id":"80111","order":1}]})");
  ASSERT_EQ(code, 0);
  EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(body.get(), "batch")), 0);
}

}  // namespace

// The set list reports a student's progress in a set with a basis (its items and full marks) from
// the answers the student synchronised: none before the first answer, a redone answer replacing
// the earlier one, and nothing of another student's answers.
TEST(DemoSetProgressTest, TheSetListReportsTheStudentsAnswers) {
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::DemoData data;
  data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
  data.students.push_back({"13800000002", "demo1234", "tok-2", "{}", {}});
  data.setsJson = R"({"engine_area":"","base_url":"","data":[{"id":"10001","type":"6"},{"id":"10002","type":"6"}]})";
  data.setProgress["10001"] = {4, 20};
  fake::DemoSchool school(server, std::move(data));
  auto ask = [&](const std::string& route, const std::string& params) { return AskBody(server, route, params); };
  auto progress = [&](const char* token) {
    Json list = ask("g/set/list", std::string(R"({"token":")") + token + R"(","first_column_id":"[\"6\"]"})");
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(list.get(), "data")), 2);
    char* text = cJSON_PrintUnformatted(cJSON_GetObjectItem(list.get(), "score"));
    const std::string out = text != nullptr ? text : "";
    cJSON_free(text);
    return out;
  };
  auto answer = [&](const char* token, const char* set, const char* entity, const char* score) {
    ask("m/audio/sync-v2", std::string(R"({"token":")") + token + R"(","set_id":")" + set + R"(","entity_id":")" +
                               entity + R"(","order":"1","score":")" + score + R"("})");
  };
  EXPECT_EQ(progress("tok-1"), "[]");
  answer("tok-1", "10001", "S_1", "5");
  answer("tok-1", "10001", "S_2", "3");
  answer("tok-1", "10001", "S_1", "4");
  answer("tok-1", "10002", "S_1", "5");  // a set without a basis reports nothing
  answer("tok-2", "10001", "S_3", "5");
  EXPECT_EQ(progress("tok-1"), R"([{"set_id":"10001","point":7,"total_point":20,"avg_point":35,"complete":50}])");
  EXPECT_EQ(progress("tok-2"), R"([{"set_id":"10001","point":5,"total_point":20,"avg_point":25,"complete":25}])");
}

// The study centre's sections ("g/set/column-v2") count the sets of their column whose every item
// the student has answered; school.json's answer is otherwise kept as it is. The column tree
// numbers its modules apart (its 1 is the synchronised practice, as in the demo school): the mock
// tests' column still counts the mock papers, not that module's sets.
TEST(DemoSetProgressTest, TheSectionsCountTheStudentsCompletedSets) {
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::DemoData data;
  data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
  data.students.push_back({"13800000002", "demo1234", "tok-2", "{}", {}});
  data.setsJson = R"({"data":[{"id":"5001","type":"1"},{"id":"5002","type":"1"},{"id":"5201","type":"5"}]})";
  data.setProgress["5001"] = {2, 10};
  data.setProgress["5002"] = {1, 5};
  data.setProgress["5201"] = {1, 5};
  data.routes["m/set/column"] = R"({"column":[{"id":"1","name":"同步练习","first_column":[{"id":"5"}]}]})";
  data.keyed["g/set/column-v2"] = {"tag_id",
                                   {{"1", R"({"data":[{"column_id":1,"column_name":"模拟考试","column_set_count":2,)"
                                          R"("column_set_complete_count":0}]})"}}};
  fake::DemoSchool school(server, std::move(data));
  auto ask = [&](const std::string& route, const std::string& params) { return AskBody(server, route, params); };
  auto complete = [&](const char* token) {
    Json body = ask("g/set/column-v2", std::string(R"({"token":")") + token + R"(","tag_id":"1"})");
    const cJSON* column = cJSON_GetArrayItem(cJSON_GetObjectItem(body.get(), "data"), 0);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(column, "column_name")), "模拟考试");
    const cJSON* count = cJSON_GetObjectItem(column, "column_set_complete_count");
    return cJSON_IsNumber(count) ? count->valueint : -1;
  };
  auto answer = [&](const char* token, const char* set, const char* entity) {
    ask("m/audio/sync-v2", std::string(R"({"token":")") + token + R"(","set_id":")" + set + R"(","entity_id":")" +
                               entity + R"(","order":"1","score":"4"})");
  };
  EXPECT_EQ(complete("tok-1"), 0);
  answer("tok-1", "5001", "a");
  EXPECT_EQ(complete("tok-1"), 0) << "one of two items: not complete";
  answer("tok-1", "5001", "b");
  answer("tok-1", "5201", "a");  // another column's set
  EXPECT_EQ(complete("tok-1"), 1);
  answer("tok-1", "5002", "a");
  EXPECT_EQ(complete("tok-1"), 2);
  EXPECT_EQ(complete("tok-2"), 0) << "another student's answers";
  // The column's stars: the completed sets' mean rate (8 of 10, 4 of 5).
  Json body = ask("g/set/column-v2", R"({"token":"tok-1","tag_id":"1"})");
  const cJSON* column = cJSON_GetArrayItem(cJSON_GetObjectItem(body.get(), "data"), 0);
  const cJSON* average = cJSON_GetObjectItem(column, "column_score_average");
  ASSERT_TRUE(cJSON_IsNumber(average)) << "no stars' rate";
  EXPECT_EQ(average->valueint, 80);
}

// A special-training module (a level-1 column of the column tree with topics) counts the sets of
// its topics, not the synchronised module's sets of the same number.
TEST(DemoSetProgressTest, ASpecialTrainingModuleCountsTheSetsOfItsTopics) {
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::DemoData data;
  data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
  data.setsJson = R"({"data":[{"id":"5201","type":"5"},{"id":"5501","type":"501"}]})";
  data.setProgress["5201"] = {1, 5};
  data.setProgress["5501"] = {1, 5};
  data.routes["m/set/column"] = R"({"column":[{"id":"1","first_column":[{"id":"5"}]},)"
                                R"({"id":"5","name":"听力专项","first_column":[{"id":"501","name":"听后跟读"}]}]})";
  data.keyed["g/set/column-v2"] = {"tag_id", {{"2", R"({"data":[{"column_id":5,"column_name":"听力专项","column_set_count":1,)"
                                                    R"("column_set_complete_count":0}]})"}}};
  fake::DemoSchool school(server, std::move(data));
  // The sets done and their share of the column's sets (percent).
  auto complete = [&] {
    Json body = AskBody(server, "g/set/column-v2", R"({"token":"tok-1","tag_id":"2"})");
    const cJSON* column = cJSON_GetArrayItem(cJSON_GetObjectItem(body.get(), "data"), 0);
    const cJSON* count = cJSON_GetObjectItem(column, "column_set_complete_count");
    const cJSON* share = cJSON_GetObjectItem(column, "column_set_complete");
    return (cJSON_IsNumber(count) ? count->valueint : -1) * 1000 + (cJSON_IsNumber(share) ? share->valueint : -1);
  };
  auto answer = [&](const char* set) {
    AskBody(server, "m/audio/sync-v2", std::string(R"({"token":"tok-1","set_id":")") + set +
                                           R"(","entity_id":"a","order":"1","score":"4"})");
  };
  answer("5201");
  EXPECT_EQ(complete(), 0) << "the listening module's set is not special training";
  answer("5501");
  EXPECT_EQ(complete(), 1100) << "one set, all of the column";
}

// The textbook unit's modules ("g/set/module-list") and the unit ("g/set/unit-info") report the
// student's completion and average over the module's sets that have a basis, a word module's over
// its units' words.
TEST(DemoSetProgressTest, TheUnitsModulesReportTheStudentsProgress) {
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::DemoData data;
  data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
  data.setsJson = R"({"data":[{"id":"5201","type":"5"}]})";
  data.setProgress["5201"] = {2, 10};
  const std::string modules =
      R"({"data":[{"module_id":127,"module_set_complete":0,"module_set_complete_count":0,"module_score_average":0,)"
      R"("module_set_infos":[{"set_ids":["1"]}]},{"module_id":5,"module_set_complete":0,)"
      R"("module_set_complete_count":0,"module_score_average":0,"module_set_infos":[{"set_ids":["5201"]}]}]})";
  data.keyed["g/set/module-list"] = {"unit_id", {{"1", modules}}};
  data.keyed["g/set/unit-info"] = {
      "unit_id", {{"1", R"({"data":{"unit_id":1,"unit_set_complete":0,"unit_set_complete_count":0,"unit_score_average":0}})"}}};
  fake::DemoSchool school(server, std::move(data));
  auto ask = [&](const std::string& route, const std::string& params) {
    Json body = AskBody(server, route, params);
    char* text = cJSON_PrintUnformatted(body.get());
    const std::string out = text != nullptr ? text : "";
    cJSON_free(text);
    return out;
  };
  const std::string unit = R"({"token":"tok-1","unit_id":"1"})";
  EXPECT_NE(ask("g/set/module-list", unit).find(R"("module_id":5,"module_set_complete":0,)"), std::string::npos);
  ask("m/audio/sync-v2", R"({"token":"tok-1","set_id":"5201","entity_id":"a","order":"1","score":"4"})");
  EXPECT_NE(ask("g/set/module-list", unit).find(R"("module_id":5,"module_set_complete":50,"module_set_complete_count":0,)"
                                               R"("module_score_average":40)"),
            std::string::npos)
      << ask("g/set/module-list", unit);
  ask("m/audio/sync-v2", R"({"token":"tok-1","set_id":"5201","entity_id":"b","order":"1","score":"5"})");
  const std::string listed = ask("g/set/module-list", unit);
  EXPECT_NE(listed.find(R"("module_id":5,"module_set_complete":100,"module_set_complete_count":1,"module_score_average":90)"),
            std::string::npos)
      << listed;
  EXPECT_NE(listed.find(R"("module_id":127,"module_set_complete":0,"module_set_complete_count":0,"module_score_average":0)"),
            std::string::npos)
      << "no word of the unit practised";
  // The unit: over its modules.
  EXPECT_NE(ask("g/set/unit-info", unit).find(R"("unit_set_complete":50,"unit_set_complete_count":1,"unit_score_average":45)"),
            std::string::npos)
      << ask("g/set/unit-info", unit);
  // A word module's progress is its unit's words practised (12 words a unit of the word set).
  ask("g/word/score-report", R"({"token":"tok-1","word_id":101,"point":"90"})");
  ask("g/word/score-report", R"({"token":"tok-1","word_id":102,"point":"70"})");
  ask("g/word/score-report", R"({"token":"tok-1","word_id":103,"point":"80"})");
  EXPECT_NE(ask("g/set/module-list", unit).find(R"("module_id":127,"module_set_complete":25,"module_set_complete_count":0,)"
                                               R"("module_score_average":80)"),
            std::string::npos)
      << ask("g/set/module-list", unit);
}

// The school's announcement goes to each caller once in a run: a start before sign-in (no token)
// and each student see it the first time and then find it empty; a refused call marks nothing.
TEST(DemoAnnouncementTest, EachCallerSeesTheAnnouncementOnce) {
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  fake::DemoData data;
  data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
  data.students.push_back({"13800000002", "demo1234", "tok-2", "{}", {}});
  data.routes["announcement/list"] = R"({"title":"欢迎","detail":"演示学校"})";
  fake::DemoSchool school(server, std::move(data));
  const struct {
    const char* params;
    int code;
    const char* title;
  } calls[] = {
      {R"({"sn":"test","token":""})", 0, "欢迎"},     {R"({"sn":"test","token":""})", 0, ""},
      {R"({"sn":"test","token":"tok-x"})", 20004, nullptr},  // an expired login
      {R"({"sn":"test","token":"tok-1"})", 0, "欢迎"}, {R"({"sn":"test","token":"tok-1"})", 0, ""},
      {R"({"sn":"test","token":"tok-2"})", 0, "欢迎"}, {R"({"sn":"test","token":""})", 0, ""},
  };
  for (const auto& c : calls) {
    auto [code, body] = fake_test::AskSigned(server.Port(), "announcement/list", c.params);
    SCOPED_TRACE(c.params);
    EXPECT_EQ(code, c.code);
    if (c.title == nullptr) continue;
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(body.get(), "title")), c.title);
    EXPECT_STREQ(cJSON_GetStringValue(cJSON_GetObjectItem(body.get(), "detail")), *c.title ? "演示学校" : "");
  }
}

// With a state folder the announcement is not shown again at the next start: not to the start
// before sign-in, not to a student who had it; a student who did not still has it once; a fresh
// start shows it again.
TEST(DemoAnnouncementTest, AKeptSchoolShowsTheAnnouncementOnceAcrossStarts) {
  const std::string folder = ::testing::TempDir() + "/demo_announce_" + std::to_string(::getpid());
  std::filesystem::remove_all(folder);
  fake::HttpServer server;
  ASSERT_TRUE(server.Start());
  auto start = [&] {
    fake::DemoData data;
    data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
    data.students.push_back({"13800000002", "demo1234", "tok-2", "{}", {}});
    data.routes["announcement/list"] = R"({"title":"欢迎","detail":"演示学校"})";
    data.stateFolder = folder;
    return std::make_unique<fake::DemoSchool>(server, std::move(data));
  };
  auto title = [&](const char* token) {
    auto [code, body] = fake_test::AskSigned(server.Port(), "announcement/list",
                                             std::string(R"({"sn":"test","token":")") + token + "\"}");
    EXPECT_EQ(code, 0);
    return std::string(cJSON_GetStringValue(cJSON_GetObjectItem(body.get(), "title")));
  };
  auto school = start();
  EXPECT_EQ(title(""), "欢迎");
  EXPECT_EQ(title("tok-1"), "欢迎");
  school.reset();
  school = start();
  EXPECT_EQ(title(""), "");
  EXPECT_EQ(title("tok-1"), "");
  EXPECT_EQ(title("tok-2"), "欢迎");
  school.reset();
  std::string error;
  ASSERT_TRUE(fake::DemoStateFile(folder).RemoveAll(&error)) << error;
  school = start();
  EXPECT_EQ(title(""), "欢迎");
  EXPECT_EQ(title("tok-1"), "欢迎");
  school.reset();
  std::filesystem::remove_all(folder);
}
