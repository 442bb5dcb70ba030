// The demo school's wrongbook: each student's book as school.json starts it, listed and counted,
// a mistake revised by the student's correction once its synchronised answer passes by the item
// page's line (a reading from 80 % of the item's marks, an answer in the student's own words from
// 60 %), an item answered below it added, for that student only, and the book kept across a
// restart of the school.
#include <cJSON.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/fakeservice/demo_school.h"
#include "tools/fakeservice/testutil/signed_ask.h"

namespace {

using fake_test::Json;

// Two listening mistakes of set 5201 (items E1, kept per unit and read at 40 %, and E2, 5 marks
// each) and a reading-writing one.
constexpr const char* kBook = R"({"base_url":"{{base}}/","mistakes":[
  {"entity_id":"E1","full_marks":5,"mistake":{"id":9101,"status":0,"update_time":"2026-12-16 18:20:00",
   "entity_type":"5","score_detail":[{"entity_id":"E1","order":1,"score_rate":40}],
   "struct":{"set_id":"5201","contents":[{"real_id":"E1","min_unit":2}]}}},
  {"entity_id":"E2","full_marks":5,"mistake":{"id":9102,"status":0,"update_time":"2026-12-11 19:05:00",
   "entity_type":"5","struct":{"set_id":"5201","contents":[{"real_id":"E2"}]}}},
  {"entity_id":"Q1","full_marks":10,"mistake":{"id":9201,"type":2,"status":0,"set_id":"R1"}}]})";

class DemoWrongbookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    Start(false);
  }
  // The school, knowing the shape of set 5201 (three items of 5 marks: E1, E2, E3) or not.
  void Start(bool sets) {
    school_.reset();
    fake::DemoData data;
    if (sets) {
      data.setsJson = R"({"data":[{"id":"5201","type":"5","name":"Unit 1 听说练习","structs":[{"template":{"id":"T1"},)"
                      R"("contents":[{"real_id":"E1","min_unit":1},{"real_id":"E2","min_unit":1},{"real_id":"E3","min_unit":1}]}]}]})";
      data.setProgress["5201"] = {3, 15};
    }
    data.students.push_back({"13800000001", "demo1234", "tok-1", "{}", {}});
    data.students.push_back({"13800000002", "demo1234", "tok-2", "{}", {}});
    // One student of each case of a table.
    for (int n = 0; n < 10; ++n) data.students.push_back({"1390000000" + std::to_string(n), "x", "case-" + std::to_string(n), "{}", {}});
    std::string error;
    ASSERT_TRUE(fake::DemoWrongbook::Parse(kBook, &data.mistakes, &data.mistakesBaseUrl, &error)) << error;
    school_ = std::make_unique<fake::DemoSchool>(server_, std::move(data));
  }
  std::pair<int, Json> Ask(const std::string& route, const std::string& params) {
    return fake_test::AskSigned(server_.Port(), route, params, 10);
  }
  // The student's answer of an item of set 5201, as the recording upload synchronises it.
  // `category` the engine's, as the score detail names it.
  void Answer(const std::string& token, const std::string& entity, double score,
              const std::string& category = "read_sentence", const std::string& set = "5201") {
    const std::string detail = R"({\"total_score\":\")" + std::to_string(score) + R"(\",\"category\":\")" + category + R"(\"})";
    auto [code, body] = Ask("m/audio/sync-v2", R"({"token":")" + token + R"(","set_id":")" + set + R"(","entity_id":")" +
                                                    entity + R"(","order":"1","score":")" + std::to_string(score) +
                                                    R"(","score_detail":")" + detail + R"(","mistake_id":"","homework_id":"0"})");
    ASSERT_EQ(code, 0);
  }
  // The correction's report, as the upload sends it after the answer.
  int Update(const std::string& token, const std::string& mistake, const std::string& entity) {
    auto [code, body] = Ask("m/mistake/update", R"({"token":")" + token + R"(","type":"1","set_id":"5201","entity_id":")" +
                                                     entity + R"(","mistake_id":")" + mistake + R"("})");
    EXPECT_EQ(code, 0);
    const cJSON* count = cJSON_GetObjectItem(body.get(), "correct_count");
    return cJSON_IsNumber(count) ? count->valueint : -1;
  }
  // The ids of the student's listed mistakes of a type and status.
  std::string Listed(const std::string& token, int type, int status, int limit = 10, int offset = 0) {
    auto [code, body] = Ask("m/mistake/list", R"({"token":")" + token + R"(","type":")" + std::to_string(type) +
                                                   R"(","status":")" + std::to_string(status) + R"(","limit":")" +
                                                   std::to_string(limit) + R"(","offset":")" + std::to_string(offset) +
                                                   R"(","random":"0","max_id":"0","max_update_time":""})");
    EXPECT_EQ(code, 0);
    std::string ids;
    const cJSON* m = nullptr;
    cJSON_ArrayForEach(m, cJSON_GetObjectItem(body.get(), "mistake")) {
      EXPECT_EQ(cJSON_GetObjectItem(m, "status")->valueint, status);
      ids += (ids.empty() ? "" : ",") + std::to_string(cJSON_GetObjectItem(m, "id")->valueint);
    }
    const cJSON* total = cJSON_GetObjectItem(body.get(), "total_count");
    return ids + " of " + std::to_string(cJSON_IsNumber(total) ? total->valueint : -1);
  }
  // "to correct listening, to correct reading-writing / corrected listening, corrected reading-writing".
  std::string Summary(const std::string& token) {
    auto reply = Ask("m/mistake/summary", R"({"token":")" + token + R"("})");
    EXPECT_EQ(reply.first, 0);
    const cJSON* body = reply.second.get();
    auto n = [body](const char* group, const char* kind) {
      const cJSON* count = cJSON_GetObjectItem(cJSON_GetObjectItem(body, group), kind);
      return cJSON_IsNumber(count) ? std::to_string(count->valueint) : std::string("?");
    };
    return n("to_correct_count", "audio") + "," + n("to_correct_count", "read_write") + "/" +
           n("corrected_count", "audio") + "," + n("corrected_count", "read_write");
  }

  fake::HttpServer server_;
  std::unique_ptr<fake::DemoSchool> school_;
};

TEST_F(DemoWrongbookTest, TheBookListsAndCountsTheMistakesAsSchoolJsonStartsIt) {
  EXPECT_EQ(Listed("tok-1", 1, 0), "9101,9102 of 2");
  EXPECT_EQ(Listed("tok-1", 2, 0), "9201 of 1");
  EXPECT_EQ(Listed("tok-1", 1, 1), " of 0");
  EXPECT_EQ(Summary("tok-1"), "2,1/0,0");
  // Pages of one: the second page holds the second mistake, the total stays.
  EXPECT_EQ(Listed("tok-1", 1, 0, 1, 1), "9102 of 2");
  // The base address is the school's own.
  auto [code, body] = Ask("m/mistake/list", R"({"token":"tok-1","type":"1","status":"0","limit":"10","offset":"0"})");
  ASSERT_EQ(code, 0);
  EXPECT_EQ(std::string(cJSON_GetObjectItem(body.get(), "base_url")->valuestring), school_->BaseUrl() + "/");
  // A login the school does not know.
  EXPECT_EQ(Ask("m/mistake/list", R"({"token":"nobody","type":"1","status":"0"})").first, 20004);
  EXPECT_EQ(Ask("m/mistake/summary", R"({"token":"nobody"})").first, 20004);
  EXPECT_EQ(Ask("m/mistake/update", R"({"token":"nobody","mistake_id":"9101"})").first, 20004);
}

// The pass line: a reading is right from 80 % of the item's marks (4 of 5) on, an answer in the
// student's own words from 60 % (3 of 5); the report names its mistake, or (without a mistake id)
// the set and entity of an open one; a revised mistake's unit reads at the correction's rate.
// (The sentence "Good morning, everyone. Today is a sunny day." with two of its five words read
// as others scored 68.2 % on the staged engine and was let out of the book at the old 60 %.)
TEST_F(DemoWrongbookTest, ACorrectionRevisesItsMistakeOnceItPassesByItsPagesLine) {
  const struct Case {
    const char* name;
    double score;  // < 0: no answer synchronised
    const char* category;
    const char* mistakeId;
    bool revised;
    const char* unitRate;  // the listed "score_rate" of its unit
  } cases[] = {
      {"no answer", -1, "read_sentence", "9101", false, "40"},
      {"two of five words misread", 3.41, "read_sentence", "9101", false, "40"},
      {"a reading just below the line", 3.95, "read_sentence", "9101", false, "40"},
      {"a reading at the line", 4.0, "read_sentence", "9101", true, "80"},
      {"full marks", 5.0, "read_chapter", "9101", true, "100"},
      {"an own answer below its line", 2.95, "topic", "9101", false, "40"},
      {"an own answer at its line", 3.0, "topic", "9101", true, "60"},
      {"by set and entity", 4.5, "read_sentence", "", true, "90"},
      {"mistake id 0", 4.5, "", "0", true, "90"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string student = "case-" + std::to_string(n++);
    if (c.score >= 0) ASSERT_NO_FATAL_FAILURE(Answer(student, "E1", c.score, c.category));
    const int corrected = Update(student, c.mistakeId, "E1");
    EXPECT_EQ(corrected, c.revised ? 1 : 0);
    EXPECT_EQ(Listed(student, 1, 0), c.revised ? "9102 of 1" : "9101,9102 of 2");
    EXPECT_EQ(Listed(student, 1, 1), c.revised ? "9101 of 1" : " of 0");
    EXPECT_EQ(Summary(student), c.revised ? "1,1/1,0" : "2,1/0,0");
    const std::vector<fake::DemoWrongbook::Mistake> book = school_->Wrongbook()->BookOf(student);
    ASSERT_FALSE(book.empty());
    EXPECT_EQ(book.front().entry.json.find("2026-12-16 18:20:00") == std::string::npos, c.revised) << "revised now";
    EXPECT_NE(book.front().entry.json.find(std::string("\"score_rate\":") + c.unitRate + "}"), std::string::npos)
        << book.front().entry.json;
  }
}

TEST_F(DemoWrongbookTest, TheLastAnswerCountsAndEachStudentKeepsOwnBook) {
  // A right answer, then a wrong one again: the last answer is the correction's.
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E1", 4.5));
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E1", 1.0));
  EXPECT_EQ(Update("tok-1", "9101", "E1"), 0);
  // Both revised one after the other; the list ends empty (the correction's end).
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E1", 4.5));
  EXPECT_EQ(Update("tok-1", "9101", "E1"), 1);
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E2", 4.25));
  EXPECT_EQ(Update("tok-1", "9102", "E2"), 2);
  EXPECT_EQ(Listed("tok-1", 1, 0), " of 0");
  EXPECT_EQ(Listed("tok-1", 1, 1), "9101,9102 of 2");
  // A revised mistake stays revised; the other student's book is untouched.
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E1", 0.5));
  EXPECT_EQ(Update("tok-1", "9101", "E1"), 2);
  EXPECT_EQ(Summary("tok-2"), "2,1/0,0");
  // Another student's right answer revises nothing of the first one's.
  ASSERT_NO_FATAL_FAILURE(Answer("tok-2", "E1", 5));
  EXPECT_EQ(Update("tok-2", "9101", "E1"), 1);
  EXPECT_EQ(Summary("tok-1"), "0,1/2,0");
}

// An item answered below its line is added to the student's book, the newest first, kept per
// unit in its set's shape (the item last, by its unit); not again while it is to correct, again
// once corrected; the paper's check names the items to correct; a pass adds nothing.
TEST_F(DemoWrongbookTest, AnItemAnsweredBelowItsLineIsAdded) {
  Start(true);
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E3", 4.5));  // a right reading
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E3", 3.0, "topic"));  // an answer at its own line
  EXPECT_EQ(Listed("tok-1", 1, 0), "9101,9102 of 2");
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E3", 1.5));
  EXPECT_EQ(Listed("tok-1", 1, 0), "9501,9101,9102 of 3");
  EXPECT_EQ(Summary("tok-1"), "3,1/0,0");
  EXPECT_EQ(Listed("tok-2", 1, 0), "9101,9102 of 2") << "another student's book";
  auto [code, body] = Ask("m/mistake/list", R"({"token":"tok-1","type":"1","status":"0","limit":"1","offset":"0"})");
  ASSERT_EQ(code, 0);
  const cJSON* added = cJSON_GetArrayItem(cJSON_GetObjectItem(body.get(), "mistake"), 0);
  EXPECT_STREQ(cJSON_GetObjectItem(added, "entity_type")->valuestring, "5");
  const cJSON* unit = cJSON_GetArrayItem(cJSON_GetObjectItem(added, "score_detail"), 0);
  EXPECT_STREQ(cJSON_GetObjectItem(unit, "entity_id")->valuestring, "E3");
  EXPECT_DOUBLE_EQ(cJSON_GetObjectItem(unit, "score_rate")->valuedouble, 30);
  const cJSON* shape = cJSON_GetObjectItem(added, "struct");
  EXPECT_STREQ(cJSON_GetObjectItem(shape, "set_id")->valuestring, "5201");
  const cJSON* contents = cJSON_GetObjectItem(shape, "contents");
  ASSERT_EQ(cJSON_GetArraySize(contents), 3);
  const cJSON* last = cJSON_GetArrayItem(contents, 2);
  EXPECT_STREQ(cJSON_GetObjectItem(last, "real_id")->valuestring, "E3");
  EXPECT_EQ(cJSON_GetObjectItem(last, "min_unit")->valueint, 2);
  // Not twice while it is to correct; the check names the items to correct.
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E3", 0.5));
  EXPECT_EQ(Listed("tok-1", 1, 0), "9501,9101,9102 of 3");
  auto [checked, check] = Ask("m/mistake/check", R"({"token":"tok-1","entity_id":"[{\"id\":\"E1\"},{\"id\":\"E3\"},{\"id\":\"E9\"}]"})");
  ASSERT_EQ(checked, 0);
  std::string open;
  const cJSON* e = nullptr;
  cJSON_ArrayForEach(e, cJSON_GetObjectItem(check.get(), "entity")) open += std::to_string(cJSON_GetObjectItem(e, "is_mistake")->valueint);
  EXPECT_EQ(open, "110");
  // Corrected, then answered below the line again: a mistake again.
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E3", 4.75));
  EXPECT_EQ(Update("tok-1", "9501", "E3"), 1);
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "E3", 2.0));
  EXPECT_EQ(Listed("tok-1", 1, 0), "9502,9101,9102 of 3");
  EXPECT_EQ(Listed("tok-1", 1, 1), "9501 of 1");
  // A set whose shape the school does not know adds nothing.
  ASSERT_NO_FATAL_FAILURE(Answer("tok-1", "X1", 0.5, "read_sentence", "5999"));
  EXPECT_EQ(Listed("tok-1", 1, 0), "9502,9101,9102 of 3");
}

TEST(DemoWrongbookParse, AMistakeLacksWhatTheBookNeeds) {
  const struct Case {
    const char* name;
    const char* json;
    bool ok;
    size_t mistakes;
  } cases[] = {
      {"none", "", true, 0},
      {"empty", R"({"mistakes":[]})", true, 0},
      {"whole", R"({"mistakes":[{"entity_id":"E","full_marks":5,"mistake":{"id":"7","set_id":"S"}}]})", true, 1},
      {"no id", R"({"mistakes":[{"entity_id":"E","full_marks":5,"mistake":{"set_id":"S"}}]})", false, 0},
      {"no set", R"({"mistakes":[{"entity_id":"E","full_marks":5,"mistake":{"id":"7"}}]})", false, 0},
      {"no entity", R"({"mistakes":[{"full_marks":5,"mistake":{"id":"7","set_id":"S"}}]})", false, 0},
      {"no marks", R"({"mistakes":[{"entity_id":"E","mistake":{"id":"7","set_id":"S"}}]})", false, 0},
  };
  for (const Case& c : cases) {
    std::vector<fake::DemoWrongbook::Mistake> book;
    std::string base, error;
    EXPECT_EQ(fake::DemoWrongbook::Parse(c.json, &book, &base, &error), c.ok) << c.name;
    if (c.ok) EXPECT_EQ(book.size(), c.mistakes) << c.name;
    if (!c.ok) EXPECT_NE(error.find("wrongbook"), std::string::npos) << c.name;
  }
}

}  // namespace
